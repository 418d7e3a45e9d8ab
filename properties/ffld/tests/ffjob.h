// The fixture of the force-field tests: a fresh job (its own folder, unit 6
// on out.txt) named "job", so a bonding-data file is job.fld there.
#pragma once
#include "framework/depot.h"
#include "tests/support/xaltest.h"

namespace fftest {

class FFJob : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::setchval("jobname", "job");
  }
};

}  // namespace fftest
