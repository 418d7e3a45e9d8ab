/*
 * Reads the options of the "hess" card and turns them into the settings of the Hessian run.
 * RdHessOpt sets defaults, overlays the words given, echoes them to the output, and stores the
 * results under named keys, in FORCOPT and in the block limits. Thresholds are entered as
 * exponents and stored as powers of ten. Before the integral thresholds are stored, HesSharpThr
 * may tighten them for a nearly linearly dependent basis, unless the card set them itself.
 */
#include "derivatives/hessian/hessopt.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/optcard.h"
#include "framework/units.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/setup/blocklimits.h"
#include "integrals/setup/settings.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"

namespace xal {

namespace {

// The order must match the four-letter words strung together in kTable: kLimi = 8 selects letters
// 32 to 35, "limi". kWords is the count and stays last.
enum Word { kPrin, kThr1, kThr2, kThre, kIter, kNcac, kNoac, kRese, kLimi, kLvsh, kRest, kSave,
            kNowd, kNodd, kScre, kGrid, kWords };

// A threshold exponent of 0 (a value left out) would make a threshold 1.0,
// one beyond 300 a threshold of 0 by which the integrals are divided.
constexpr OptionRange kRanges[] = {
    kCphfThr1,
    {"thr2", 0, 1.0, 300.0, "second-derivative integral threshold 10**(-thr2)"},
    {"thr2", 1, 1.0, 300.0, "derivative Fock integral threshold 10**(-thr2)"},
    {"thr2", 2, 1.0, 300.0, "loose CPHF integral threshold 10**(-thr2)"},
    kCphfThre, kCphfIter, kCphfRese,
};
// The codes give each word's values, in Word order: 0 a bare flag, 1 one integer, 3 three
// integers, 11 one real, 13 three reals. They must agree with the c.i and c.r reads in RdHessOpt.
constexpr OptTable<kWords> kTable{{.card = "hess", .routine = "Analytical Hessian Module"},
                                  "printhr1thr2threiterncacnoacreselimilvshrestsavenowdnoddscregrid",
                                  {1, 11, 13, 11, 1, 1, 0, 1, 3, 11, 0, 0, 0, 0, 1, 11},
                                  kRanges};

void put(int iout, const std::string& text) { io::write_line(iout, text); }

}  // namespace

CardOptions card_options_hess() { return kTable.options(); }

void HesSharpThr(double& threg2, double& thref1, double& thref2, double& thres, bool sharpen) {
  // Without a stored value 0.1 stands in, which lies above the limit, so the thresholds stay as
  // they are.
  const double x = rvalexf(key::xlows) ? getrvalf(key::xlows) : 0.1;
  if (x > 5.0e-5) return;
  const int iout = getivalf(key::iout);
  put(iout, fmt::ld({"  "}));
  put(iout, fmt::ld({"              Near Linear Dependency in the Basis Set"}));
  // With thr2 on the card the caller passes false: the output notes the dependency, but the user's
  // thresholds stand.
  if (!sharpen) {
    put(iout, fmt::ld({"                integral threshold would be sharper "}));
    put(iout, fmt::ld({"                were it not for input thresholds    "}));
    return;
  }
  // The bands tighten step by step, and what a band does not name keeps its value. For x = 3e-5
  // only thref2 changes, to 1e-9; for x = 5e-6 thref1 becomes 1e-11 and thref2 1e-10, with threg2
  // untouched. Only the last band sets thres.
  if (x > 1.0e-5) {
    thref2 = 1.0e-9;
  } else if (x > 1.0e-6) {
    thref1 = 1.0e-11;
    thref2 = 1.0e-10;
  } else if (x > 1.0e-7) {
    threg2 = 1.0e-10;
    thref1 = 1.0e-11;
    thref2 = 1.0e-11;
  } else {
    threg2 = 1.0e-11;
    thref1 = 1.0e-12;
    thref2 = 1.0e-12;
    thres = 5.0e-5;
  }
  put(iout, fmt::ff("(' Sharpen integral thresholds = ',3(1PE11.4,2X))", {threg2, thref1, thref2}));
}

// Returns the grid value of the card, or 0.0 when the word is absent. The caller must have closed
// unit 1, which is reopened here if a print level is given.
double RdHessOpt(int idft, bool closed) {
  const int iout = getivalf(key::iout);
  ForcOpt& o = FORCOPT;
  o.ncache = twelcom.ncache;

  put(iout, "");
  put(iout, std::string(72, '='));
  put(iout, fmt::ld({"                The Analytical Hessian Module "}));
  put(iout, fmt::ld({" "}));
  if (idft != 0)
    put(iout, fmt::ld({closed ? "                           RHF/DFT " : "                           UHF/DFT "}));
  else
    put(iout, fmt::ld({closed ? "                             RHF " : "                             UHF "}));
  put(iout, fmt::ld({" "}));
  io::flush(iout);

  int printh = 0, maxit = 30, noacc = 0, reset = 20, resta = 0, savef = 0, wghtd = 1, delta = 1,
      scree = 1;
  double thr1 = 1.0e-10, threg2 = 1.0e-9, thref1 = 1.0e-10, thref2 = 1.0e-8, thres = 1.0e-5;
  double grid = 0.0;
  o.nprint = 0;
  o.thr1 = thr1;
  // Set on every call, so limits from an earlier card do not carry over; the limi word replaces
  // them further down.
  set_block_limits(2000000, 0, 100);

  OptCard<Word, kWords> c;
  c.read(getivalf(key::inp), kTable);
  if (c.given(kPrin)) {
    printh = c.i(kPrin);
    o.nprint = printh;
    constexpr int kControl = 1;
    jfio::open_or_fail(kControl, jfio::job_file(".control"), io::Status::Old,
                       "Analytical Hessian Module");
    // The print level also goes into .control, where it outlasts this run's keys.
    wrcntrl(kControl, 6, "$print", 1, printh, 0.0, "");
    jfio::close(kControl);
  }
  // The card holds the positive exponent: 9 gives a threshold of 1e-9. FORCOPT and the key must
  // receive the same number.
  if (c.given(kThr1)) thr1 = o.thr1 = std::pow(10.0, -c.r(kThr1));
  // The three values come as a set, in the order second-derivative integrals, derivative Fock
  // integrals, loose CPHF integrals.
  if (c.given(kThr2)) {
    threg2 = std::pow(10.0, -c.r(kThr2, 0));
    thref1 = std::pow(10.0, -c.r(kThr2, 1));
    thref2 = std::pow(10.0, -c.r(kThr2, 2));
  }
  if (c.given(kThre)) thres = std::pow(10.0, -c.r(kThre));
  c.take(kIter, maxit);
  c.take(kNcac, o.ncache);
  c.take(kRese, reset);
  c.take(kScre, scree);
  if (c.given(kNoac)) noacc = 1;
  if (c.given(kRest)) resta = 1;
  if (c.given(kSave)) savef = 1;
  // Unlike the flags above, nowd and nodd switch a default off, so they turn 1 into 0.
  if (c.given(kNowd)) wghtd = 0;
  if (c.given(kNodd)) delta = 0;
  if (c.given(kLimi)) set_block_limits(c.i(kLimi, 0), c.i(kLimi, 1), c.i(kLimi, 2));
  c.take(kGrid, grid);

  setival(key::printh, printh);
  setrval(key::thr1, thr1);
  // Capped at 30: a card value of 50 is stored as 30, though the echo below still shows 50.
  setival(key::reset, std::min(reset, 30));
  setival(key::maxit, maxit);
  setival(key::noacc, noacc);
  // Stored as zero whatever the lvsh word carries; the echo tells the user that it has no effect.
  setrval(key::xlvsh, 0.0);
  setival(key::resta, resta);
  setival(key::savef, savef);
  setival(key::wghtd, wghtd);
  setival(key::delta, delta);
  setival(key::scree, scree);

  for (int k = 0; k < kWords; ++k) {
    const Word w = Word(k);
    if (!c.given(w)) continue;
    // Given words are not echoed where they bring nothing to report: scre below 2, or grid in a
    // run without a functional.
    if (w == kScre && scree < 2) continue;
    if (w == kGrid && idft <= 0) continue;
    std::string line = " HESS option = " + std::string(kTable.word(k));
    auto ints = [&](std::initializer_list<int> v) {
      line += "   is on ; value = ";
      for (int x : v) line += fmt::I(x, 10) + " ";
    };
    // Shows the card's own numbers, so a threshold appears as its exponent: thr1 of 10 prints as
    // 10.00000, not 1e-10.
    auto reals = [&](std::initializer_list<double> v) {
      line += "   is on ; value = ";
      for (double x : v) line += fmt::F(x, 10, 5) + " ";
    };
    auto text = [&](std::string_view t) { line += "   is on ; value =" + fmt::A(t, 35); };
    switch (w) {
      case kPrin: case kIter: case kNcac: case kRese: case kScre:
        if (w == kScre) text(" 2-particle density screening");
        else ints({c.i(w)});
        break;
      case kThr1: case kThre: case kGrid: reals({c.r(w)}); break;
      case kThr2: reals({c.r(w, 0), c.r(w, 1), c.r(w, 2)}); break;
      case kNoac: case kRest: case kSave: ints({1}); break;
      case kLimi: ints({c.i(w, 0), c.i(w, 1), c.i(w, 2)}); break;
      case kLvsh: text(" not active yet"); break;
      case kNowd: text(" No Weight Derivatives in DFT"); break;
      case kNodd: text(" No Delta Density in CPHF    "); break;
      default: break;
    }
    put(iout, line);
  }

  // Has to run before the four stores below, as it changes these variables in place.
  HesSharpThr(threg2, thref1, thref2, thres, !c.given(kThr2));
  setrval(key::threg2, threg2);
  setrval(key::thref1, thref1);
  setrval(key::thref2, thref2);
  setrval(key::thres, thres);
  put(iout, fmt::ld({" "}));
  io::flush(iout);
  return grid;
}

}  // namespace xal
