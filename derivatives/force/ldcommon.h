// The module record of the larger derivative and response modules.
//
// ldcommon copies the job values those modules read on every step from the
// named-value store into one place: the basis and pool settings of the
// integral package's record (twelcom: lcore, inuc, ibas, na, nbf, nsh,
// ncf, ncs, nsym; integrals/setup/settings.h), which the integral set-up of the
// derivative passes reads, plus the module's base offset and the output
// units below. Positions are 1-based pool words.
#pragma once

namespace xal {

struct ModRec {
  long long ifree = 0;  // the module's base offset: first free pool word
  int iout = 6;         // output unit ("iout")
  int iarc = 9;         // the job's unit 9 ("iarc")
};
extern ModRec modrec;

// Loads the record from the store ("lcore", "nsym", "iout", "iarc", "na",
// "ncf", "ncs", "ibas", "inuc", "nbf", "nsh"; a missing key stops in the
// store) and returns the shell table position "ictr" in ictr. mode 1: the
// first free pool word becomes the base offset and the saved base. mode 2
// and above: when the pool has fallen below the saved base, one request of
// (saved base - first free word) words lifts it back, so the module lays
// out its arrays where the first run did. mode 0 and below: values only.
// Returns the number of pool requests made (0 or 1); they belong to the
// caller, who releases them.
int ldcommon(int mode, int& ictr);

// The basis copies of the record after a rewrite of the basis description
// (the segmentation routines of basis/, through the task layer's
// slvldbasis).
void ldcommon_basis(int ncs, int ibas, int nsh);

// Program-start state: the saved base 0 and the record's defaults (tests).
void ldcommon_reset();

}  // namespace xal
