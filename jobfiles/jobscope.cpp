#include "jobfiles/jobscope.h"

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/control.h"

namespace xal {

JobFileScope::JobFileScope(int unit, std::string_view ext, std::string_view routine)
    : unit_(unit) {
  const std::string path = rtrim(getchvalf(key::jobname)) + std::string(ext);
  if (io::open(unit_, path, {io::Status::Old}) != 0)
    fatalerr(2, routine, "Unable to open file " + path);
}

JobFileScope::~JobFileScope() { io::close(unit_); }

namespace {
void value(int unit, std::string_view key, int type, int& i, double& r, std::string& c) {
  rdcntrl(unit, int(key.size()), key, type, i, r, c);
}
}  // namespace

int JobFileScope::ival(std::string_view key) const {
  int i = 0;
  double r = 0.0;
  std::string c;
  value(unit_, key, 1, i, r, c);
  return i;
}

double JobFileScope::rval(std::string_view key) const {
  int i = 0;
  double r = 0.0;
  std::string c;
  value(unit_, key, 2, i, r, c);
  return r;
}

std::string JobFileScope::cval(std::string_view key) const {
  int i = 0;
  double r = 0.0;
  std::string c;
  value(unit_, key, 3, i, r, c);
  return c;
}

}  // namespace xal
