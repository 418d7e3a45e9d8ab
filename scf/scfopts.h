// The "scf" card options of the closed- and open-shell drivers and the functional
// table. The value arrays outlive the card: readopt clears the presence
// flags for each card and fills only the words given.
#pragma once
#include <string>
#include <string_view>

#include "framework/optcard.h"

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

// The plane-wave (FTC) values of the closed-shell card ("pwav", "pwgd",
// "rang", "expc"): grid points per bohr and extent levels of the final and
// the loose threshold, the classification level.
struct ScfPwavCard {
  bool on = false;
  double grid_final = 3.75, grid_loose = 2.75;
  int range_final = 7, range_loose = 6;
  int level = 6;
};

// The card's settings as the SCF run uses them (the defaults of the
// driver's table applied).
struct ScfSettings {
  double gapm = 0.3, sthr = 6.0, thre = 5.0, diis = 2.0, lvsh = 1.0, pseu = 0.0, grid = 1.25;
  double core = -3.0;  // core bound of the localisation
  double anne = 0.0;   // starting smearing width (with `anneal`)
  int nodd = 30, prin = 0, iter = 50, virt = 5, gran = 20, nbat = 50, aufb = 0;
  int lrad = 0, lang = 0;  // radial and angular grid settings (closed shell)
  bool lvsh_given = false, semi = false, loca = false, anneal = false;
  ScfPwavCard pwav;    // closed shell only
  int nfun = 0;        // functional number, 0 Hartree-Fock
  double xfac = 0.0;   // exact-exchange fraction
  std::string method;  // "RHF", "RDFT", "UHF" or "UDFT"
};

// Reads the closed-shell card into the module arrays (values out of range
// refused there) and applies it: the localisation method and lrad, lang
// are kept for later cards; `gran`, `core`; with a functional ("dft" wins
// over "dftp") its line, `dft` and XCFunSet (`dft_number_of_card` stops
// for a name not in the table). "pseu" defaults to 0.002 above 250
// functions. With "pwav" the plane-wave values (`ScfPwavCard`).
ScfSettings scf_closed_card(int inp, int ncf, int iout);
// Reads the open-shell card (its own arrays) and applies it in the
// driver's order: "anne" (level shift 1.0, no pseudo-diagonalisation)
// before the words that may override it; `gran`; the functional as above.
ScfSettings scf_open_card(int inp, int ncf, int iout);

// Functional number (1-based position in the 27-entry table) of a name's
// first 6 characters, lower-cased; 0 when no entry is equal.
int dft_number(std::string_view name);
// The number of a name given on the card; a name no entry equals stops the
// job (fatal 9, `routine`), naming the word and listing the known names;
// with `card` and `word` the stop names the card and the option too.
int dft_number_of_card(std::string_view name, std::string_view routine = "scfmain",
                       std::string_view card = {}, std::string_view word = {});
// Stops as dft_number_of_card does when the card names an unknown functional.
void check_scf_functional(const ScfCard& c);
void check_scf_functional(const UhfCard& c);
// The blank-padded 6-character entry of functional n (1..27).
std::string_view dft_name(int n);

}  // namespace xal
