// The window "Job Parameters": GTK controls mirroring the settings record
// and the window state of rules.h; every change goes through the rules.
#pragma once
#include <string>

#include "inpmaker/geominput.h"
#include "inpmaker/jobsettings.h"
#include "inpmaker/rules.h"

namespace inpmaker {

struct Session {
  JobSettings js;
  WindowState ws;
  Geometry g;
  BasisList basis;
  std::string builder_path;  // empty without a builder file
  std::string deck_path;
};

// Builds and shows the window; the main loop ends on Cancel, close or a
// successful save.
void create_job_window(Session& s);

}  // namespace inpmaker
