// Whole runs of the program for the population and NBO tests.
#pragma once
#include <string>

#include "tests/support/driver_run.h"

namespace poptest {

// A DriverRun whose runs each start from the program's load-time state.
class FreshRun : public drvtest::DriverRun {
 protected:
  xal::Termination fresh_run(const std::string& deck) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    return run(deck);
  }
};

}  // namespace poptest
