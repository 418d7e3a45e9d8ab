// The "scf" card options of the closed-shell driver and the functional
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

// Option arrays of the closed-shell card (three integers and three reals
// per word, one string).
struct ScfCard {
  std::array<int, 3 * kScfOptCount> ival{};
  std::array<double, 3 * kScfOptCount> rval{};
  std::array<std::string, kScfOptCount> cval{};
  std::array<int, kScfOptCount> found{};
  bool given(ScfOpt w) const { return found[w] > 0; }
  int i(ScfOpt w) const { return ival[3 * w]; }
  int i2(ScfOpt w) const { return ival[3 * w + 1]; }
  double r(ScfOpt w) const { return rval[3 * w]; }
  double r2(ScfOpt w) const { return rval[3 * w + 1]; }
};

// Module-level arrays of the closed-shell driver and the grid settings that
// keep their last value for later cards of the job.
struct ScfModuleState {
  ScfCard card;
  int lrad = 0, lang = 0;
  std::string locmeth;  // 5 characters
};
ScfModuleState& scf_module_state();
void scf_module_reset();

// Reads the card through readopt into the module arrays.
void read_scf_card(int inp, ScfCard& card);

// Functional number (1-based position in the 27-entry table) of a name's
// first 6 characters, lower-cased; 0 when no entry is equal.
int dft_number(std::string_view name);
// The blank-padded 6-character entry of functional n (1..27).
std::string_view dft_name(int n);

}  // namespace xal
