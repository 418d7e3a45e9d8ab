// The integral set-up request of the SCF and MP2 modules.
#pragma once
#include <array>
#include <string>

namespace xal {

// Integral set-up request of the SCF and MP2 modules. The caller fills the
// inputs; twelopts reads the settings below from the store ("lcore", "nsym",
// "maxprice", "ncache", "iroute", "chec", "iprn", "istat"), runs the
// integral-task set-up twoinits and returns its results.
struct TwelOpts {
  // In.
  double thresh = 0.0;        // starting integral threshold of the caller
  double thresh_final = 0.0;  // final threshold (0: none); the set-up takes the tighter
  int task = 0;               // integral task code (1 Fock build, 11 plane-wave Coulomb)
  int storage_flag = 0;       // 0: integrals are never stored; else the planner may store
  int caller_arg16 = 0;       // the callers' argument 16: the set-up has no counterpart
  // What the SCF hands on besides; the set-up of this build uses none of it
  // (no DFT memory or grid sizing is part of the integral task).
  int functional = 0;         // DFT functional number, 0 Hartree-Fock
  double xfac = 0.0;          // exact-exchange fraction
  std::array<int, 2> grid_sizes{};  // the DFT grid-size values (400 and 434)
  int lrad = 0, lang = 0;     // radial and angular grid settings
  int nbat = 0;               // DFT batch size
  int closed = 0;             // -1 closed shell, 0 open shell
  int nalpha = 0, nbeta = 0;  // closed shell: doubly occupied count and 0
  int semi = 0;               // the incremental exchange-correlation state
  // Settings gathered from the store.
  int lcore = 0, nsym = 0, maxprice = 0, ncache = 0, iroute = 0, chec = 0, iprn = 0, istat = 0;
  // Out.
  std::string mode;   // storage-mode word, 11 characters
  int nblocks = 0;    // super-blocks of the task (or the plane-wave list length)
  int maxbuf = 0;     // largest integral buffer of one driver call, words
  int maxlabels = 0;  // largest label array of one driver call, ints: the Fock
                      // build's workspace (IntFockArgs::labels)
};
void twelopts(TwelOpts& args);

// The threshold the set-up receives: the tighter of the two given (> 0).
double twelopts_threshold(const TwelOpts& args);

}  // namespace xal
