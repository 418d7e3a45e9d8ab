#include "scf/scfopts.h"

#include <algorithm>
#include <utility>

#include "dft/xcfunset.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {

namespace {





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
    {"lang", 0, 0.0, 7.0, "Lebedev set level, 0 by distance"},
    {"rang", 0, 1.0, 8.0, "plane-wave extent level"},
    {"rang", 1, 0.0, 8.0, "plane-wave extent level, 0 for the default"},
    {"expc", 0, 1.0, 10.0, "plane-wave classification level"}};
constexpr OptTable<kScfOptCount> kScfTable{{.card = "scf", .routine = "scfmain"},
    
    "gapmnoddprinsthrthrediisipolpunciterlvshvirtpseunfoclocastargrandftpgridcoredft "
    "nbatsemiaufbpwavpwgdrangrestlradlangnompexpcdmulccddfact",
    {11, 1, 1, 11, 11, 11, 11, 1, 1, 11, 1, 11, 1, 21, 1, 1, 21,
     11, 11, 21, 1, 0, 1, 0, 12, 2, 0, 1, 1, 0, 1, 11, 0, 11}, kScfRanges};
constexpr OptionRange kUhfRanges[] = {
    kThre, kSthr, kIter, kGrid, kFact, {"anne", 0, 0.0, 1.0, "starting smearing width, hartree"}};
constexpr OptTable<kUhfOptCount> kUhfTable{{.card = "scf", .routine = "scfmain"},
    
    "gapmnoddprinsthrthrediisipolpunciterlvshvirtpseunfoclocastargrandftpgridcoredft "
    "nbatsemiaufbannefact",
    {11, 1, 1, 11, 11, 11, 11, 1, 1, 11, 1, 11, 1, 21, 1, 1, 21, 11, 11, 21, 1, 0, 1, 11, 11}, kUhfRanges};

ScfModuleState g_state;

// Words 1 to 23 stand at the same positions, with the same kinds, in both
// tables.
static_assert(int(kOptAufb) == int(kUoAufb) && int(kOptGrid) == int(kUoGrid));
constexpr std::pair<int, double ScfSettings::*> kRealWords[] = {
    {kOptGapm, &ScfSettings::gapm}, {kOptSthr, &ScfSettings::sthr}, {kOptThre, &ScfSettings::thre},
    {kOptDiis, &ScfSettings::diis}, {kOptLvsh, &ScfSettings::lvsh}, {kOptPseu, &ScfSettings::pseu},
    {kOptGrid, &ScfSettings::grid}};
constexpr std::pair<int, int ScfSettings::*> kIntWords[] = {
    {kOptNodd, &ScfSettings::nodd}, {kOptPrin, &ScfSettings::prin}, {kOptIter, &ScfSettings::iter},
    {kOptVirt, &ScfSettings::virt}, {kOptGran, &ScfSettings::gran}, {kOptNbat, &ScfSettings::nbat}};

// The words the two tables share; "aufb" given as 0 counts as 1.
template <class E, int N>
void take_shared(const OptCard<E, N>& c, ScfSettings& s) {
  for (const auto& [w, p] : kRealWords) c.take(E(w), s.*p);
  for (const auto& [w, p] : kIntWords) c.take(E(w), s.*p);
  s.lvsh_given = c.given(E(kOptLvsh));
  s.loca = c.given(E(kOptLoca));
  if (s.loca) g_state.locmeth = lower(pad(c.text(E(kOptLoca)), 5));
  s.semi = c.given(E(kOptSemi));
  if (c.given(E(kOptAufb))) s.aufb = std::max(1, c.i(E(kOptAufb)));
}

// The functional's name the card gives ("dft" wins over "dftp"); empty
// for none.
template <class E, int N>
std::string functional_name(const OptCard<E, N>& c) {
  std::string name;
  if (c.given(E(kOptDftp))) name = c.text(E(kOptDftp)).substr(0, 6);
  if (c.given(E(kOptDft))) name = c.text(E(kOptDft)).substr(0, 6);
  return name;
}

// The functional of the card; the method word becomes <prefix>DFT.
template <class E, int N>
void take_functional(const OptCard<E, N>& c, int inp, int iout, std::string_view prefix,
                     ScfSettings& s) {
  const std::string name = functional_name(c);
  if (name.empty()) return;
  s.method = std::string(prefix) + "DFT";
  s.nfun = dft_number_of_card(name);
  io::write_line(iout,
                 fmt::ld({"DFT exchange-correlation potential=", std::string(dft_name(s.nfun))}));
  setival(key::dft, s.nfun);
  XCFunSet(inp, iout, s.nfun, s.xfac);
}

// The plane-wave values: "pwgd" (a second value not above 0.1 counts as
// 2.75), "rang" (a second value 0 counts as 6), "expc"; the reader has
// refused values out of range.
void take_plane_wave(const ScfCard& c, ScfPwavCard& p) {
  p.on = c.given(kOptPwav);
  if (!p.on) return;
  if (c.given(kOptPwgd)) {
    p.grid_final = c.r(kOptPwgd);
    p.grid_loose = c.r(kOptPwgd, 1) > 0.1 ? c.r(kOptPwgd, 1) : 2.75;
  }
  if (c.given(kOptRang)) {
    p.range_final = c.i(kOptRang);
    p.range_loose = c.i(kOptRang, 1) != 0 ? c.i(kOptRang, 1) : 6;
  }
  c.take(kOptExpc, p.level);
}

}  // namespace

ScfModuleState& scf_module_state() { return g_state; }

void check_scf_functional(const ScfCard& c) {
  if (const std::string name = functional_name(c); !name.empty()) dft_number_of_card(name);
}
void check_scf_functional(const UhfCard& c) {
  if (const std::string name = functional_name(c); !name.empty()) dft_number_of_card(name);
}
void scf_module_reset() { g_state = ScfModuleState{}; }

void read_scf_card(int inp, ScfCard& c) {
  c.read(inp, kScfTable);
  // The final plane-wave grid density must be above 0.1 (a loose one not
  // above it counts as 2.75).
  if (c.given(kOptPwgd) && !(c.r(kOptPwgd) > 0.1))
    option_refused("scfmain", "scf", "pwgd",
                   option_value_text(c.r(kOptPwgd)) + " is not above 0.1 (plane-wave grid density)");
}

void read_scf_card(int inp, UhfCard& c) {
  c.read(inp, kUhfTable);
}

ScfSettings scf_closed_card(int inp, int ncf, int iout) {
  ScfModuleState& m = g_state;
  read_scf_card(inp, m.card);
  const ScfCard& c = m.card;
  ScfSettings s;
  s.method = "RHF";
  if (ncf > 250) s.pseu = 0.002;
  take_shared(c, s);
  c.take(kOptCore, s.core);
  c.take(kOptFact, s.grid);  // wins over grid
  take_plane_wave(c, s.pwav);
  c.take(kOptLrad, m.lrad);
  c.take(kOptLang, m.lang);
  s.lrad = m.lrad;
  s.lang = m.lang;
  setival(key::gran, s.gran);
  setrval(key::core, s.core);
  take_functional(c, inp, iout, "R", s);
  return s;
}

ScfSettings scf_open_card(int inp, int /*ncf*/, int iout) {
  UhfCard c;
  read_scf_card(inp, c);
  ScfSettings s;
  s.method = "UHF";
  s.sthr = 5.0;
  s.anneal = c.given(kUoAnne);
  if (s.anneal) {
    s.anne = c.r(kUoAnne);
    s.lvsh = 1.0;
    s.pseu = -1.0;
  }
  take_shared(c, s);
  setival(key::gran, s.gran);
  take_functional(c, inp, iout, "U", s);
  c.take(kUoFact, s.grid);  // wins over grid
  return s;
}

int dft_number(std::string_view name) {
  const std::string key = pad(lower(name.substr(0, std::min<std::size_t>(6, name.size()))), 6);
  for (std::size_t k = 0; k < kDftFuncTab.size(); ++k)
    if (kDftFuncTab[k] == key) return int(k) + 1;
  return 0;
}

int dft_number_of_card(std::string_view name, std::string_view routine, std::string_view card,
                       std::string_view word) {
  const int n = dft_number(name);
  if (n != 0) return n;
  std::string known;
  for (std::string_view e : kDftFuncTab) known += " " + rtrim(e);
  std::string where;
  if (!card.empty()) {
    fatal_detail(last_card_context(card));
    where = "Card " + std::string(card) + ", option " + std::string(word) + ": ";
  }
  fatalerr(9, routine,
           where + "undefined dft XC potential \"" + rtrim(name) + "\": the known names are" + known);
}

std::string_view dft_name(int n) { return kDftFuncTab[std::size_t(n - 1)]; }

CardOptions card_options_scf() { return kScfTable.options(); }

CardOptions card_options_uhf() { return kUhfTable.options(); }

}  // namespace xal
