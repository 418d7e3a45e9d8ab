// A grid computation (GridJob) on a thread of its own, so that the main
// loop goes on while it runs and nothing the loop does can change what it
// reads or writes. The owner polls it, may ask it to stop, and takes the
// job back to apply it on its own thread.
#pragma once
#include <atomic>
#include <memory>
#include <thread>

#include "viewer/surf/gridvalues.h"

namespace orvane {

class GridWorker {
 public:
  // Starts the job's run.
  explicit GridWorker(std::unique_ptr<GridJob> job);
  // Stops the run and waits for it; the job is dropped.
  ~GridWorker();
  GridWorker(const GridWorker&) = delete;
  GridWorker& operator=(const GridWorker&) = delete;

  int total_steps() const { return total_; }
  // Planes done (the job's first step included), and the stage under way.
  int steps() const { return steps_.load(std::memory_order_relaxed); }
  const char* label() const { return values_stage_.load() ? "Grid values" : "Basis functions"; }
  // The run has ended (finished or stopped).
  bool done() const { return done_.load(std::memory_order_acquire); }
  // Asks the run to end after the plane under way.
  void stop() { thread_.request_stop(); }
  // Waits for the run's end and gives the job back, to be applied.
  std::unique_ptr<GridJob> finish();

 private:
  std::unique_ptr<GridJob> job_;
  int total_ = 0;
  std::atomic<int> steps_{0};
  std::atomic<bool> values_stage_{false}, done_{false};
  std::jthread thread_;  // last: started once the rest is set
};

}  // namespace orvane
