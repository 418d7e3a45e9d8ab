/*
 * Reads one input card and turns its options into run settings. Values go to two shared places,
 * the named depot entries and the twelcom record, where later integral steps look them up. The
 * basis card has to come first, because it supplies the integral threshold used when the card
 * gives none.
 */
#include "integrals/setup/intecard.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/optcard.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"

namespace xal {

namespace {

// Truncates a "lim" value to an integer; a value outside the integer range
// stops instead of wrapping.
int limit_value(double v, int which) {
  const double t = std::trunc(v);
  // The range test is negated so that a NaN, which fails both comparisons, stops here too instead
  // of reaching the cast.
  if (!(t >= double(std::numeric_limits<int>::min()) && t <= double(std::numeric_limits<int>::max())))
    fatalerr(1, "intecard", "lim value out of range", which);
  return int(t);
}

// The order must match the four-character words and the option codes of kInteTable, since these
// values index both.
enum InteWord { kThre, kOnel, kEcp, kPrin, kLim, kRout, kStab, kNcac, kInteWords };


// Integral thresholds 10**(-x) a chemist would use; the cache factor
// multiplies the package's cache size.
constexpr OptionRange kInteRanges[] = {
    {"thre", 0, 5.0, kInteThreMax, "integral threshold 10**(-thre)"},
    {"thre", 1, std::numeric_limits<double>::lowest(), kInteThreMax, "initial integral threshold"},
    {"ncac", 0, 1.0, 1000.0, "cache factor"}};
constexpr OptTable<kInteWords> kInteTable{{.card = "inte", .routine = "intecard"},
    "threonelecp prinlimiroutstabncac",
                                          {12, 0, 0, 1, 13, 1, 1, 1}, kInteRanges};

}  // namespace

void intecard(int inp) {
  OptCard<InteWord, kInteWords> c;
  c.read(inp, kInteTable);
  // The basis card sets the integral thresholds the card starts from.
  if (!c.given(kThre) && !rvalexf(key::ithr))
    fatalerr(1, "intecard",
             "No Basis Set has been Defined - the inte card needs a basis card before it");
  const int iout = getivalf(key::iout);

  if (c.given(kThre)) {
    setrval(key::ithr, std::pow(10.0, -c.r(kThre, 0)));
    setival(key::ithrcard, 1);
    // A second value of 5 or less leaves "ith1" as it was; `thre 10 6` gives 1e-10 and 1e-6.
    if (c.r(kThre, 1) > 5.0) setrval(key::ith1, std::pow(10.0, -c.r(kThre, 1)));
  }
  if (c.given(kOnel)) setival(key::onel, 1);
  // Unlike the other options, an absent print word overwrites the old setting, with 0.
  setival(key::iprn, c.given(kPrin) ? c.i(kPrin) : 0);
  if (c.given(kLim)) {
    twelcom.limxmem = limit_value(c.r(kLim, 0), 1);
    twelcom.limblks = limit_value(c.r(kLim, 1), 2);
    twelcom.limpair = limit_value(c.r(kLim, 2), 3);
    io::write_line(iout, fmt::ff("(a,i8,i5,i5)", {"Integral limits redefined, mem, blks, pairs=",
                                                   twelcom.limxmem, twelcom.limblks,
                                                   twelcom.limpair}));
  }
  // The route is held in twelcom and in the depot, so both must change together.
  if (c.given(kRout)) {
    twelcom.iroute = c.i(kRout);
    setival(key::iroute, c.i(kRout));
    setival(key::iroutesel, 0);
  }
  if (c.given(kStab)) {
    setival(key::stab, c.i(kStab));
    io::write_line(iout, fmt::ld({c.i(kStab) >= 0
                                      ? "instability overwritten : consider as stable"
                                      : "instability overwritten : consider as unstable"}));
  }
  if (c.given(kNcac)) setival(key::ncache, c.i(kNcac));
  // Runs on every call and after the threshold is stored, so it follows either source: 1e-10 gives
  // 1e-12.
  onethr = 0.01 * getrvalf(key::ithr);
}

CardOptions card_options_inte() { return kInteTable.options(); }

}  // namespace xal
