// zazar_uff and zazar_sybyl: one molecule from standard input optimised
// with the force field chosen at build time (ZAZAR_SYBYL).
#include <cstdio>
#include <iostream>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/sysenv.h"
#include "framework/units.h"
#include "zazar/zazar.h"

namespace {

#if ZAZAR_SYBYL
constexpr xal::zazar::Field kField = xal::zazar::Field::Sybyl;
#else
constexpr xal::zazar::Field kField = xal::zazar::Field::Uff;
#endif

int run() {
  using namespace xal;
  using namespace xal::zazar;
  blas_one_thread();  // single-threaded: no idle BLAS threads spinning beside it
  const Out out{stdout, kField == Field::Sybyl};
  if (kField == Field::Sybyl) out.line(cycle_line(0, 0.0, 0.0));
  Settings s;
  Molecule m;
  read_input(std::cin, kField, out, s, m);
  int dbg = -1;
  if (s.print > 0) {
    if (io::open(kDebugUnit, "debug", {.status = io::Status::Replace}) != 0)
      fferror(out, 10, "File IO routine <ffoptmain>", "Unable to open the file debug");
    dbg = kDebugUnit;
  }
  // The force-field kernels print on the output unit: the debug file.
  setival(key::iout, kDebugUnit);
  ffoptim(kField, s, m, out, dbg);
  io::close_all();
  return 0;
}

}  // namespace

int main() {
  try {
    return run();
  } catch (const xal::Termination& t) {
    std::fflush(stdout);
    xal::io::close_all();
    if (!t.text.empty()) std::fprintf(stderr, "STOP %s statement executed\n", t.text.c_str());
    return t.status;
  }
}
