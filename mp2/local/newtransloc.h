// The module of the "lmp2" card (declared for the driver in
// driver/modules.h): newtransloc() runs the set-up of the local MP2 on the
// localized orbitals of the last closed-shell SCF.
#pragma once
#include <string>
#include <vector>

#include "mp2/local/lmpcard.h"
#include "mp2/local/lmpclass.h"
#include "mp2/local/lmsym.h"

namespace xal {

// What the set-up hands on: the range, the pair tables and the symmetry
// tables (orbital and pair numbers 1-based; see lmpclass.h, lmsym.h).
struct LmpSetup {
  LmpCard card;
  int ncf = 0, ncs = 0, nocc = 0, ncore = 0, first = 0, last = 0, ncorr = 0;
  int nsym = 0;                      // after lmsymorb (0 when it turned symmetry off)
  double escf = 0.0;
  bool weak = true;                  // weak pairs included
  std::vector<double> occu;          // ncf x ncorr, the correlated localized orbitals
  LmpPairs pairs;
  std::vector<int> orbimg;           // ncorr x nsym
  std::vector<int> pairmap;          // strong number by pair number, 0 for the others
  std::vector<std::int16_t> weaknum; // ncorr x ncorr (weak pairs included)
  std::vector<int> pairmult, pairuniq;
  EquipCounts unique;
  double frac = 1.0;
  std::vector<int> uniqmo;           // two per orbital
  std::vector<std::int16_t> ndnum;   // one per strong pair
  // the tables of the half-transformation
  std::vector<int> istab;            // ncorr x ncf: orbitals by decreasing |C| per function
  std::vector<std::int16_t> istab1;  // a x ncorr x ncf, a = maxj + 1
  int a = 0;
  std::vector<int> shell_size;       // functions of each shell
  std::vector<double> dsmx;          // ncs x ncs screening matrix
  double maxdens = 0.0, maxcoef = 0.0;
  double cpu0 = 0.0, wall0 = 0.0;    // the module's start
};

// The card, the orbitals and the pair and symmetry tables (steps up to the
// unique orbitals), printing as the module does.
LmpSetup lmpsetup();

struct LmpBins;
struct LmpDomains;
struct LmpHtrStream;
// Sizes the bins from the pool, opens the ".bins" files and runs phase 1
// of the sort (the initial domains into dom, the estimated ".kij" files
// into nkij).
LmpBins lmp_bin_sort(const LmpSetup& L, const LmpHtrStream& h, const std::string& prefix, LmpDomains& dom,
                     int& nkij);

void newtransloc();

}  // namespace xal
