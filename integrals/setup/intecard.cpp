#include "integrals/setup/intecard.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/optcheck.h"
#include "framework/optread.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"

namespace xal {

namespace {

// Truncates a "lim" value to an integer; a value outside the integer range
// stops instead of wrapping.
int limit_value(double v, int which) {
  const double t = std::trunc(v);
  if (!(t >= double(std::numeric_limits<int>::min()) && t <= double(std::numeric_limits<int>::max())))
    fatalerr(1, "intecard", "lim value out of range", which);
  return int(t);
}

// Integral thresholds 10**(-x) a chemist would use; the cache factor
// multiplies the package's cache size.
constexpr OptionRange kInteRanges[] = {
    {"thre", 0, 5.0, 20.0, "integral threshold 10**(-thre)"},
    {"thre", 1, std::numeric_limits<double>::lowest(), 20.0, "initial integral threshold"},
    {"ncac", 0, 1.0, 1000.0, "cache factor"}};

}  // namespace

void intecard(int inp) {
  constexpr int kNopt = 8;
  enum { kThre, kOnel, kEcp, kPrin, kLim, kRout, kStab, kNcac };
  constexpr std::string_view kWords = "threonelecp prinlimiroutstabncac";
  constexpr int kTypes[kNopt] = {12, 0, 0, 1, 13, 1, 1, 1};
  int ivals[3 * kNopt] = {};
  double rvals[3 * kNopt] = {};
  std::string cvals[kNopt];
  int found[kNopt] = {};
  readopt(inp, kNopt, kWords, kTypes, ivals, rvals, cvals, found);
  check_option_ranges("intecard", "inte", kWords, kTypes, found, ivals, rvals, kInteRanges);
  // The basis card sets the integral thresholds the card starts from.
  if (!found[kThre] && !rvalexf(key::ithr))
    fatalerr(1, "intecard",
             "No Basis Set has been Defined - the inte card needs a basis card before it");
  const int iout = getivalf(key::iout);
  auto ival = [&](int k) { return ivals[3 * k]; };
  auto rval = [&](int k, int m) { return rvals[3 * k + m]; };

  if (found[kThre]) {
    setrval(key::ithr, std::pow(10.0, -rval(kThre, 0)));
    if (rval(kThre, 1) > 5.0) setrval(key::ith1, std::pow(10.0, -rval(kThre, 1)));
  }
  if (found[kOnel]) setival(key::onel, 1);
  setival(key::iprn, found[kPrin] ? ival(kPrin) : 0);
  if (found[kLim]) {
    twelcom.limxmem = limit_value(rval(kLim, 0), 1);
    twelcom.limblks = limit_value(rval(kLim, 1), 2);
    twelcom.limpair = limit_value(rval(kLim, 2), 3);
    io::write_line(iout, fmt::ff("(a,i8,i5,i5)", {"Integral limits redefined, mem, blks, pairs=",
                                                   twelcom.limxmem, twelcom.limblks,
                                                   twelcom.limpair}));
  }
  if (found[kRout]) {
    twelcom.iroute = ival(kRout);
    setival(key::iroute, ival(kRout));
  }
  if (found[kStab]) {
    setival(key::stab, ival(kStab));
    io::write_line(iout, fmt::ld({ival(kStab) >= 0
                                      ? "instability overwritten : consider as stable"
                                      : "instability overwritten : consider as unstable"}));
  }
  if (found[kNcac]) setival(key::ncache, ival(kNcac));
  onethr = 0.01 * getrvalf(key::ithr);
}

}  // namespace xal
