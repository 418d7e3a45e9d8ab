// Shared settings of the two-electron integral package.
//
// Written at start-up (integral_defaults, the driver's intdefs, the CPU
// card) and by the integral set-up and the INTE card; read by the integral
// blocking, storage planning and Fock-build routines.
#pragma once

namespace xal {

// The integral package's settings block. Defaults are the start-up values
// that integral_defaults writes (and stores as the integers of the same
// names).
struct TwoDefs {
  int ncache = 1;        // cache factor
  int maxprice = 1;      // block price limit
  int iprn = 0;          // print level
  int istat = 91;        // statistics unit
  int limxmem = 300000;  // block memory limit (words)
  int limblks = 0;       // block count limit (0: none)
  int limpair = 150;     // pair limit per block
  int iroute = 0;        // routing word
};
extern TwoDefs twodefs;

// The four-integer settings block that intdefs and the CPU card set, in
// this order: integer packing word, accuracy, cache size, integral memory
// limit (named values "ints", "accu", "cach", "memr"). Defaults are the
// start-up values.
struct IntDefs {
  int ints = 2;
  int accu = 15;
  int cach = 16384;
  int memr = 32000000;
};
extern IntDefs intdefs_block;

// Neglect threshold of the two-electron integrals and the screening
// constants derived from it.
struct IntThresholds {
  double thresh = 0.0;    // thr
  double rthresh = 0.0;   // 1/thr
  double r8thresh = 0.0;  // 8/thr
  double thrsq = 0.0;     // thr*thr*pi/256
};
extern IntThresholds intthr;

// Makes thr the neglect threshold and sets the screening constants.
void intthres(double thr);

// Screening threshold of nuclear-attraction primitive pairs in the
// one-electron integrals: 0.01 times the named real "ithr", set by the INTE
// card and by every one-electron matrix build.
extern double onethr;

// The integral task's copy of the symmetry operation count (symoff sets it
// to 0, symon back to "nsymC").
extern int twotask_nsym;

// The start-up defaults of the integral package, run by the driver right
// after depotini: the threshold 1e-10 (intthres), twodefs, and the named
// integers "maxprice", "ncache", "iroute", "chec", "iprn", "istat", "gran",
// "limxmem", "limblks", "limpair", "stab" (chec 0, gran 20, stab 1 go to the
// store only).
void integral_defaults();

// Every block above back to its defaults (a fresh program run; tests).
void integral_settings_reset();

}  // namespace xal
