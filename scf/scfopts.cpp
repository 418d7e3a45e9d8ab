#include "scf/scfopts.h"

#include "framework/fatal.h"
#include "framework/optcheck.h"
#include "framework/optread.h"
#include "framework/textutil.h"

namespace xal {

namespace {

constexpr std::string_view kWords =
    "gapmnoddprinsthrthrediisipolpunciterlvshvirtpseunfoclocastargrandftpgridcoredft "
    "nbatsemiaufbpwavpwgdrangrestlradlangnompexpcdmulccddfact";

constexpr std::array<int, kScfOptCount> kKinds = {11, 1, 1, 11, 11, 11, 11, 1, 1, 11, 1, 11,
                                                  1,  21, 1, 1, 21, 11, 11, 21, 1, 0, 1, 0,
                                                  12, 2,  0, 1, 1,  0,  1,  11, 0, 11};

constexpr std::string_view kUhfWords =
    "gapmnoddprinsthrthrediisipolpunciterlvshvirtpseunfoclocastargrandftpgridcoredft "
    "nbatsemiaufbannefact";
constexpr std::array<int, kUhfOptCount> kUhfKinds = {11, 1, 1, 11, 11, 11, 11, 1,  1,
                                                     11, 1, 11, 1, 21, 1, 1,  21, 11,
                                                     11, 21, 1, 0, 1, 11, 11};

constexpr std::array<std::string_view, 27> kDftFuncTab = {
    "hfs   ", "svwn  ", "svwn5 ", "hfb   ", "bvwn  ", "bvwn5 ", "bp86  ", "bpw91 ", "blyp  ",
    "bvp86 ", "optx  ", "ovwn  ", "ovwn5 ", "op86  ", "opw91 ", "olyp  ", "pw91  ", "pbe   ",
    "o3lyp ", "b3lyp ", "b3pw91", "wah   ", "user  ", "b97   ", "b97-1 ", "b97-2 ", "hcth  "};

// Values that parse but cannot be right are refused at the card (the
// option table of scf/README.md gives the ranges).
constexpr OptionRange kThre{"thre", 0, 2.0, 14.0, "convergence threshold 10**(-thre)"};
constexpr OptionRange kSthr{"sthr", 0, 1.0, 14.0, "linear-dependence threshold 10**(-sthr)"};
constexpr OptionRange kIter{"iter", 0, 1.0, 10000.0, "iteration limit"};
// A grid factor of 14 is the smallest round one that gives every atom,
// hydrogen too, the largest radial grid (400 shells); above it the grid
// no longer changes.
constexpr OptionRange kGrid{"grid", 0, 0.3, 14.0, "DFT grid factor"};
constexpr OptionRange kFact{"fact", 0, 0.3, 14.0, "DFT grid factor"};
constexpr OptionRange kScfRanges[] = {
    kThre, kSthr, kIter, kGrid, kFact, {"lrad", 0, 10.0, 400.0, "radial grid points"},
    {"rang", 0, 1.0, 8.0, "plane-wave extent level"},
    {"rang", 1, 0.0, 8.0, "plane-wave extent level, 0 for the default"},
    {"expc", 0, 1.0, 10.0, "plane-wave classification level"}};
constexpr OptionRange kUhfRanges[] = {
    kThre, kSthr, kIter, kGrid, kFact, {"anne", 0, 0.0, 1.0, "starting smearing width, hartree"}};

ScfModuleState g_state;

}  // namespace

ScfModuleState& scf_module_state() { return g_state; }
void scf_module_reset() { g_state = ScfModuleState{}; }

void read_scf_card(int inp, ScfCard& c) {
  static_assert(kWords.size() == 4 * kScfOptCount);
  readopt(inp, kScfOptCount, kWords, kKinds, c.ival, c.rval, c.cval, c.found);
  check_option_ranges("scfmain", "scf", kWords, kKinds, c.found, c.ival, c.rval, kScfRanges);
  // The final plane-wave grid density must be above 0.1 (a loose one not
  // above it counts as 2.75).
  if (c.given(kOptPwgd) && !(c.r(kOptPwgd) > 0.1))
    option_refused("scfmain", "scf", "pwgd",
                   option_value_text(c.r(kOptPwgd)) + " is not above 0.1 (plane-wave grid density)");
}

void read_scf_card(int inp, UhfCard& c) {
  static_assert(kUhfWords.size() == 4 * kUhfOptCount);
  readopt(inp, kUhfOptCount, kUhfWords, kUhfKinds, c.ival, c.rval, c.cval, c.found);
  check_option_ranges("scfmain", "scf", kUhfWords, kUhfKinds, c.found, c.ival, c.rval, kUhfRanges);
}

int dft_number(std::string_view name) {
  const std::string key = pad(lower(name.substr(0, std::min<std::size_t>(6, name.size()))), 6);
  for (std::size_t k = 0; k < kDftFuncTab.size(); ++k)
    if (kDftFuncTab[k] == key) return int(k) + 1;
  return 0;
}

int dft_number_of_card(std::string_view name) {
  const int n = dft_number(name);
  if (n != 0) return n;
  std::string known;
  for (std::string_view e : kDftFuncTab) known += " " + rtrim(e);
  fatalerr(9, "scfmain",
           "undefined dft XC potential \"" + rtrim(name) + "\": the known names are" + known);
}

std::string_view dft_name(int n) { return kDftFuncTab[std::size_t(n - 1)]; }

}  // namespace xal
