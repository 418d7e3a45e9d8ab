// The "lmp2" card: its 20 option words, the threshold rules and the lines
// it prints, in the order the module prints them.
#pragma once
#include <vector>

namespace xal {

struct LmpCard {
  int prin = 1;
  bool nofr = false;
  bool orbs = false;
  int first = 0, last = 0;         // orbs: the correlated range (1-based)
  double thr = 5.0e-9;             // integral threshold
  double thres1 = 5.0e-9;          // exit threshold (the first thre value)
  double trunc_unproj = 1.0e-7;    // truncation threshold, unprojected
  double trunc_proj = 1.0e-5;      // truncation threshold, projected
  bool core_given = false;
  double core = -3.0;              // core threshold (hartree), when given
  double eps_neg = 1.0e-6;         // pair neglect threshold
  double eps_weak = 1.0e-5;        // weak pair threshold
  bool full = false;
  bool relb = false;
  int relb_orb = 0;                // relb: the orbital and its domain
  std::vector<double> relb_dom;
  bool tcou = false;
  bool lalb = false;
  double clim = 3.0e-6;            // convergence criterion of the iterations
  bool rest = false;
  int rest_kind = 0;
  bool redu = false;
  bool weak = true;                // off with nowe
  bool coro = false;
  bool remove = true;              // off with nrem
  bool smal = false;
  double eqor = 1.0e-8;            // symmetry-equivalent orbital threshold
};

// The exponent rule: a value above 1 is an exponent (10^-v), else kept.
double lmp_exponent(double v);

// Reads the card from the deck unit `inp` (and, for relb, the domain
// values on the lines after it), settles the thresholds and prints
// "printlevel =" and the option lines on unit 6. Refuses dual (fatal 1 of
// "newtransloc"), a first thre value or a clim value that is not above 0,
// and a deck that ends inside the relb values.
LmpCard lmpcard(int inp);

// The orbitals the SCF localised together: those of the nocc occupied
// orbitals (canonical energies epsi, ascending) whose energy is not below
// the SCF's core bound `scf_core`; the ones below it stay canonical.
// Returns the 1-based number of the first localised orbital (nocc + 1 when
// none is).
int lmp_localised_first(int nocc, const double* epsi, double scf_core);

// Refuses a correlated range first..last (1-based) that holds some but not
// all of the localised orbitals from `loc_first` to nocc: a frozen core or
// an orbital range must not cut the localised valence, whose orbitals mix
// the canonical ones. The stop is the card's refusal of option `word`
// ("core" with the value `core`, or "orbs").
void lmp_range_check(int nocc, int loc_first, int first, int last, const char* word, double core);

}  // namespace xal
