/*
 * Turns the lmp2 card into an LmpCard: the words are read through one option table, thresholds are
 * converted and checked against their limits, and the settings are echoed on the output. Refusals
 * of thresholds come before most of the echo, and the relb values are read from the deck lines in
 * the middle of it. Two further functions find the first orbital the SCF localised and refuse an
 * orbital range that splits the localised set.
 */
#include "mp2/local/lmpcard.h"

#include <cmath>
#include <string>
#include <string_view>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/listread.h"
#include "framework/optcard.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr int kOut = 6;

// The order is that of the four-letter words in kTable and of its list of codes, because the
// enumerators serve as indices; a new word goes at the same place in all three, before kWords.
enum Word {
  kPrin, kNofr, kPmij, kOrbs, kThre, kCore, kEpsi, kDual, kFull, kRelb,
  kTcou, kLalb, kClim, kRest, kRedu, kNowe, kCoro, kNrem, kSmal, kEqor, kWords
};
constexpr OptTable<kWords> kTable{{.card = "lmp2", .routine = "newtransloc"},
    "prinnofrpmijorbsthrecoreepsidualfullrelb"
                                  "tcoulalbclimrestredunowecoronremsmaleqor",
                                  {1, 0, 2, 2, 13, 11, 12, 0, 0, 2, 0, 0, 11, 1, 0, 0, 0, 0, 0, 11}};

// One list-directed line (a text line gets its leading blank).
void put(std::string_view s) { io::write_line(kOut, s); }
void say(std::string_view s) { io::write_line(kOut, fmt::ld({s})); }

// The n domain values of relb from the deck lines after the card.
void read_relb(int inp, int n, std::vector<double>& dom) {
  std::string line;
  // The values may be spread over several lines, and a line without any just leads to the next.
  // With n = 0 no line is consumed.
  while (int(dom.size()) < n) {
    if (io::read_line(inp, line) != 0)
      fatalerr(1, "newtransloc",
               "Card lmp2, option relb: the input ended after " + std::to_string(dom.size()) + " of the " +
                   std::to_string(n) + " domain values");
    ListReader r(line);
    double v = 0.0;
    // Stopping at n leaves surplus numbers on the last line unread; they are dropped with that
    // line.
    while (int(dom.size()) < n) {
      const int st = r.next_real(v);
      if (st < 0) break;
      if (st > 0)
        fatalerr(1, "newtransloc", "Card lmp2, option relb: a domain value is not a number on the line: " + line);
      dom.push_back(v);
    }
  }
}

}  // namespace

// Values above 1 are negative powers of ten: 5 gives 1e-5 and 1.5 gives about 0.032, while 1e-5
// and 1 itself stay as they are. Zero and negative values also pass unchanged, so callers have to
// test for them.
double lmp_exponent(double v) { return v > 1.0 ? std::pow(10.0, -v) : v; }

LmpCard lmpcard(int inp) {
  OptCard<Word, kWords> c;
  c.read(inp, kTable);
  LmpCard o;
  c.take(kPrin, o.prin);
  put(fmt::ld({"printlevel =", o.prin}));

  // thresholds
  if (c.given(kThre)) {
    o.thres1 = lmp_exponent(c.r(kThre, 0));
    // Written as a negation so that a NaN is refused too.
    if (!(o.thres1 > 0.0))
      option_refused("newtransloc", "lmp2", "thre",
                     option_value_text(c.r(kThre, 0)) + " is not a positive integral threshold");
    o.thr = o.thres1;
    // For the second and third values zero or less selects the default, so the limits below see a
    // positive number or a NaN.
    o.trunc_unproj = c.r(kThre, 1) > 0.0 ? lmp_exponent(c.r(kThre, 1)) : 1.0e-7;
    o.trunc_proj = c.r(kThre, 2) > 0.0 ? lmp_exponent(c.r(kThre, 2)) : 1.0e-5;
    // Thresholds beyond which the results are lost (measured on water
    // 6-31G* and formaldehyde 6-31G**): the integral unit no looser than
    // the mp2 card's 1e-5 (1e-3 gave -76.35 Eh for -76.197); the storage
    // threshold of the half-transformed integrals at most 1e-4 (1e-3 put
    // formaldehyde 0.011 Eh low, 1 left no domain at all); the projected
    // one below 1e-1 (water: a correlation energy above 0; 1: "dim zero").
    const struct {
      int k;
      double v, most;
      bool below;  // the limit itself refused
      const char* what;
      const char* exponent;
    } limits[] = {{0, o.thres1, 1.0e-5, false, "integral threshold", "5 or more"},
                  {1, o.trunc_unproj, 1.0e-4, false, "truncation threshold (unprojected)", "4 or more"},
                  {2, o.trunc_proj, 1.0e-1, true, "truncation threshold (projected)", "above 1"}};
    constexpr double kUlp = 1.0 + 1e-12;  // 10^-4 from the exponent 4 is the limit itself
    // The slack works in opposite directions. An inclusive limit is widened, so rounding in pow
    // cannot refuse exponent 4 for the unprojected threshold; the exclusive one is tightened, so a
    // value a rounding error under 0.1 still counts as 0.1. Thus 1 as third value stays 1 and is
    // refused, while 1.5 gives 0.032 and passes. Both tests are negated, which refuses NaN.
    for (const auto& l : limits)
      if (l.below ? !(l.v * kUlp < l.most) : !(l.v <= l.most * kUlp))
        option_refused("newtransloc", "lmp2", "thre",
                       option_value_text(c.r(kThre, l.k)) + " (value " + std::to_string(l.k + 1) +
                           ") makes the " + l.what + " " + option_value_text(l.v) + ", " +
                           (l.below ? "not below " : "looser than ") + option_value_text(l.most) +
                           " (a value above 1 is an exponent: " + l.exponent + ")");
  }
  if (c.given(kEpsi)) {
    // The first value has no fallback: zero stays a threshold of zero, whereas zero as second
    // value means 1e-5.
    o.eps_neg = lmp_exponent(c.r(kEpsi, 0));
    o.eps_weak = c.r(kEpsi, 1) > 0.0 ? lmp_exponent(c.r(kEpsi, 1)) : 1.0e-5;
    // A weak pair is treated by its multipole expansion, which needs the
    // centroids about three spreads apart: a pair estimate of 1e-3 or less
    // (water 6-31G* with 1: its bonded pairs weak, -11.7 Eh correlation).
    constexpr double kWeakMost = 1.0e-3;
    // Exponent 3 lands on the limit and passes; 2 gives 1e-2 and is refused.
    if (!(o.eps_weak <= kWeakMost * (1.0 + 1e-12)))
      option_refused("newtransloc", "lmp2", "epsi",
                     option_value_text(c.r(kEpsi, 1)) + " (value 2) makes the weak pair threshold " +
                         option_value_text(o.eps_weak) + ", looser than " + option_value_text(kWeakMost) +
                         " (a value above 1 is an exponent: 3 or more)");
  }
  if (c.given(kCore)) {
    // The bound is kept as typed, without the exponent rule; the flag records that the card gave
    // one, whatever its value.
    o.core_given = true;
    o.core = c.r(kCore);
  }
  if (c.given(kClim)) {
    // Taken literally, unlike the thresholds: 5 here means 5, not 1e-5.
    o.clim = c.r(kClim);
    if (!(o.clim > 0.0))
      option_refused("newtransloc", "lmp2", "clim",
                     option_value_text(o.clim) + " is not a positive convergence criterion");
  }
  if (c.given(kEqor)) o.eqor = lmp_exponent(c.r(kEqor));
  o.nofr = c.given(kNofr);
  if (c.given(kOrbs)) {
    o.orbs = true;
    o.first = c.i(kOrbs, 0);
    o.last = c.i(kOrbs, 1);
  }
  o.full = c.given(kFull);
  o.tcou = c.given(kTcou);
  o.lalb = c.given(kLalb);
  o.redu = c.given(kRedu);
  // nowe and nrem switch something off, so weak and remove are true when their words are absent.
  o.weak = !c.given(kNowe);
  o.coro = c.given(kCoro);
  o.remove = !c.given(kNrem);
  o.smal = c.given(kSmal);

  // the lines, in order
  if (c.given(kDual)) fatalerr(1, "newtransloc", "The Local MP2 module is NOT ready for dual basis set yet");
  if (o.full) say(" \"FULL\" calculation local basis not used");
  if (c.given(kRelb)) {
    o.relb = true;
    o.relb_orb = c.i(kRelb, 0);
    const int n = c.i(kRelb, 1);
    // Checked before reading, since a negative n would otherwise read nothing and pass as an empty
    // domain.
    if (n < 0) option_refused("newtransloc", "lmp2", "relb", std::to_string(n) + " is not a domain size");
    put(fmt::ld({"Local domain for orbital: ", o.relb_orb}));
    put(fmt::ld({"given as input, dimension :", n}));
    // The values follow the card directly on the same unit, so they have to be taken before
    // anything else reads from inp.
    read_relb(inp, n, o.relb_dom);
    std::vector<fmt::FArg> vals(o.relb_dom.begin(), o.relb_dom.end());
    put(fmt::ld(std::span<const fmt::FArg>(vals)));
  }
  say(o.tcou ? "Multiplication with S inside the loop" : "Multiplication with S outside the loop");
  if (o.lalb) say("large local basis will be used");
  put(fmt::ld({"convergence criterion in MP2 iterations: ", o.clim}));
  if (c.given(kRest)) {
    o.rest = true;
    o.rest_kind = c.i(kRest);
    // Every kind up to 1, zero and negatives included, restarts from the exchange matrices, and
    // every kind above 2 from the half-transformed integrals.
    if (o.rest_kind <= 1) {
      say("Restart from Internal exchange matrices");
      say("File xxxx.kij required");
    } else if (o.rest_kind == 2) {
      say("Restart from bins file xxx.bins required");
    } else {
      say("Restart from halftransformed integrals");
      say("File xxxx.hftr required");
    }
  }
  if (o.redu) say("unprojected formalism will be used");
  say(o.weak ? "weak pairs will  be included" : "weak pairs will not be included in this calculation");
  say(o.coro ? "amplitudes stored in core" : "amplitudes stored on disk");
  if (!o.remove) say(" Redundant functions will not be removed");
  if (o.smal) say(" SMAL option for integral storage forced");
  put(fmt::ld({"Threshold for symmetry equivalent orbitals:", o.eqor}));
  // These lines show the values after conversion: a first thre value of 5 appears as 1e-5, for
  // both the integral and the exit threshold.
  put(fmt::ld({"MP2 integral threshold: ", o.thr}));
  put(fmt::ld({"MP2 exit threshold: ", o.thres1}));
  put(fmt::ld({"MP2 truncation threshold(unprojected): ", o.trunc_unproj}));
  put(fmt::ld({"MP2 truncation threshold(projected): ", o.trunc_proj}));
  put(fmt::ld({"Pair neglect threshold: ", o.eps_neg}));
  put(fmt::ld({"Weak pair threshold: ", o.eps_weak}));
  return o;
}

int lmp_localised_first(int nocc, const double* epsi, double scf_core) {
  int n = 0;  // as the SCF counts them: every energy below the bound
  // The count is over all occupied orbitals, so n + 1 is the first localised one only when the
  // energies ascend. Energies -20.5, -1.3, -0.7 with the bound -3 give 2. An energy equal to the
  // bound counts as localised, and with all energies below it the result is nocc + 1.
  for (int k = 0; k < nocc; ++k) n += epsi[k] < scf_core ? 1 : 0;
  return n + 1;
}

void lmp_range_check(int nocc, int loc_first, int first, int last, const char* word, double core) {
  // Accepted are ranges wholly below the localised set and ranges holding all of it. With nocc = 5
  // and loc_first = 2, the ranges 1-1, 1-5 and 2-5 pass, while 3-5 and 2-4 are refused. If nothing
  // was localised, loc_first is nocc + 1 and any last up to nocc passes.
  if (last < loc_first || (first <= loc_first && last == nocc)) return;
  const std::string range = "the valence orbitals " + std::to_string(loc_first) + " to " +
                            std::to_string(nocc) + " that the SCF localised together";
  // The view makes this compare the text, not the pointers. The core message takes first - 1 as
  // the number of frozen orbitals, so first must be the one right after them.
  if (std::string_view(word) == "core")
    option_refused("newtransloc", "lmp2", "core",
                   option_value_text(core) + " freezes orbitals 1 to " + std::to_string(first - 1) +
                       " and so cuts " + range +
                       ": leave out core to freeze the orbitals the SCF kept canonical, or give "
                       "the SCF card the same core bound");
  option_refused("newtransloc", "lmp2", "orbs",
                 std::to_string(first) + " " + std::to_string(last) + " cuts " + range +
                     ": a range holds all of them or none");
}

// Hands out the options of the very table lmpcard reads with, so the two cannot disagree.
CardOptions card_options_lmp2() { return kTable.options(); }

}  // namespace xal
