// The "scf" card options of the closed- and open-shell drivers and the functional
// table. The value arrays outlive the card: readopt clears the presence
// flags for each card and fills only the words given.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace xal {

// Word positions in the closed-shell table (0-based: position - 1).
enum ScfOpt : int {
  kOptGapm, kOptNodd, kOptPrin, kOptSthr, kOptThre, kOptDiis, kOptIpol, kOptPunc, kOptIter,
  kOptLvsh, kOptVirt, kOptPseu, kOptNfoc, kOptLoca, kOptStar, kOptGran, kOptDftp, kOptGrid,
  kOptCore, kOptDft, kOptNbat, kOptSemi, kOptAufb, kOptPwav, kOptPwgd, kOptRang, kOptRest,
  kOptLrad, kOptLang, kOptNomp, kOptExpc, kOptDmul, kOptCcdd, kOptFact, kScfOptCount
};

// Word positions in the open-shell table (0-based).
enum UhfOpt : int {
  kUoGapm, kUoNodd, kUoPrin, kUoSthr, kUoThre, kUoDiis, kUoIpol, kUoPunc, kUoIter, kUoLvsh,
  kUoVirt, kUoPseu, kUoNfoc, kUoLoca, kUoStar, kUoGran, kUoDftp, kUoGrid, kUoCore, kUoDft,
  kUoNbat, kUoSemi, kUoAufb, kUoAnne, kUoFact, kUhfOptCount
};

// Option arrays of one card (three integers and three reals per word, one
// string), word positions of table E.
template <class E, int N>
struct OptCard {
  std::array<int, 3 * N> ival{};
  std::array<double, 3 * N> rval{};
  std::array<std::string, N> cval{};
  std::array<int, N> found{};
  bool given(E w) const { return found[w] > 0; }
  int i(E w) const { return ival[3 * w]; }
  int i2(E w) const { return ival[3 * w + 1]; }
  double r(E w) const { return rval[3 * w]; }
  double r2(E w) const { return rval[3 * w + 1]; }
};
using ScfCard = OptCard<ScfOpt, kScfOptCount>;
using UhfCard = OptCard<UhfOpt, kUhfOptCount>;

// Module-level arrays of the closed-shell driver and the grid settings that
// keep their last value for later cards of the job.
struct ScfModuleState {
  ScfCard card;
  int lrad = 0, lang = 0;
  std::string locmeth;  // 5 characters
};
ScfModuleState& scf_module_state();
void scf_module_reset();

// Reads the card through readopt into the module arrays (the closed-shell
// table, or the open-shell one of 25 words) and refuses a value outside
// its accepted range (thre, sthr, iter, grid, fact, lrad, anne).
void read_scf_card(int inp, ScfCard& card);
void read_scf_card(int inp, UhfCard& card);

// Functional number (1-based position in the 27-entry table) of a name's
// first 6 characters, lower-cased; 0 when no entry is equal.
int dft_number(std::string_view name);
// The number of a name given on the card; a name no entry equals stops the
// job (fatal 9, "scfmain"), naming the word and listing the known names.
int dft_number_of_card(std::string_view name);
// The blank-padded 6-character entry of functional n (1..27).
std::string_view dft_name(int n);

}  // namespace xal
