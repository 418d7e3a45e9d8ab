// Test helpers of the job-file tests: a job named "job" in a fresh
// directory, file contents and the two lines of the last fatal error.
#pragma once
#include <fstream>
#include <string>

#include "framework/depot.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace jftest {

class JobDir : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    xaltest::FreshJob::SetUp();
    xal::setchval("jobname", "job");
  }
  void put(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // Opens `name` on `unit` as an existing formatted file.
  static void open_old(int unit, const std::string& name) {
    xal::io::OpenSpec spec;
    spec.status = xal::io::Status::Old;
    ASSERT_EQ(xal::io::open(unit, name, spec), 0) << name;
  }
  // Runs fn, expects it to stop, and returns "errm1|errm2" as stored.
  static std::string fatal_of(const std::function<void()>& fn) {
    xaltest::expect_termination(fn);
    xal::io::close_all();
    return xal::getchtrim("errm1") + "|" + xal::getchtrim("errm2");
  }
};

}  // namespace jftest
