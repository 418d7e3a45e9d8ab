/*
 * Keeps one job file open for the lifetime of an object and looks up its keys through rdcntrl. The
 * unit number must not be used for another file until the destructor has closed it.
 */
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

JobFileScope::Value JobFileScope::read(std::string_view key, int type) const {
  Value v;
  // rdcntrl takes a place for each kind of value, so all three are passed and the getter picks the
  // one that matches its type code.
  rdcntrl(unit_, int(key.size()), key, type, v.i, v.r, v.c);
  return v;
}

int JobFileScope::ival(std::string_view key) const { return read(key, 1).i; }
double JobFileScope::rval(std::string_view key) const { return read(key, 2).r; }
std::string JobFileScope::cval(std::string_view key) const { return read(key, 3).c; }

}  // namespace xal
