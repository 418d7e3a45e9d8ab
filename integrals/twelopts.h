// The integral set-up request of the SCF and MP2 modules.
#pragma once
#include <string>

namespace xal {

// Integral set-up request of the SCF and MP2 modules. The caller fills the
// inputs; twelopts reads the settings below from the store ("lcore", "nsym",
// "maxprice", "ncache", "iroute", "chec", "iprn", "istat"), runs the
// integral-task set-up and returns its results. Until the set-up exists it
// stops after gathering, with "twoinits is not available in this build". Argument positions of the
// set-up call are noted per field.
struct TwelOpts {
  // In.
  double thresh = 0.0;  // integral threshold of the task
  int task = 0;         // integral task code (1 Fock build, 11 plane-wave Coulomb)
  int setup_arg11 = 0;  // handed to the set-up unchanged (its argument 11)
  int setup_arg16 = 0;  // handed to the set-up unchanged (its argument 16)
  // Settings gathered from the store.
  int lcore = 0, nsym = 0, maxprice = 0, ncache = 0, iroute = 0, chec = 0, iprn = 0, istat = 0;
  // Out.
  std::string mode;  // storage-mode word, 11 characters
  int nblocks = 0;   // super-block pairs (or the FTC block count)
  int result2 = 0, result3 = 0;
};
void twelopts(TwelOpts& args);

}  // namespace xal
