/*
 * Runs a job on its own thread and publishes progress through atomics; done_ is stored with
 * release once run returns, so an owner that reads it true also sees the job's writes.
 */
#include "viewer/surf/gridworker.h"

#include <cstring>
#include <utility>

namespace orvane {

GridWorker::GridWorker(std::unique_ptr<GridJob> job) : job_(std::move(job)) {
  total_ = job_->total_steps();
  steps_ = job_->first_step();
  GridJob* j = job_.get();
  thread_ = std::jthread([this, j](std::stop_token stop) {
    j->run([this, &stop](const char* label) {
      if (std::strcmp(label, "Grid values") == 0) values_stage_ = true;
      steps_.fetch_add(1, std::memory_order_relaxed);
      return !stop.stop_requested();
    });
    done_.store(true, std::memory_order_release);
  });
}

GridWorker::~GridWorker() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

// Moves job_ out, so a second call returns null.
std::unique_ptr<GridJob> GridWorker::finish() {
  if (thread_.joinable()) thread_.join();
  return std::move(job_);
}

}  // namespace orvane
