// The integral task set-up: the provisional and final pair blockings, the
// task banner and route choice, the set-up proper (twotask) and its front
// ends for the SCF and MP2 (twoinits) and the derivative and response
// modules (twoinit).
#pragma once
#include <array>
#include <functional>
#include <string>

#include "integrals/setup/blkprice.h"

namespace xal {

// Automatic integral route from the nuclear data (5 reals per atom, the
// first the charge): 1 or 2.
int routesel(const double* xnuc, int na);

// Banner and limits on istat; sets iroute by routesel when it is 0.
void taskprt(int iforwhat, int na, const double* xnuc, int& iroute);

// a[i-1] = i(i-1)/2 for i = 1..n.
void trioff(int* a, int n);

// Provisional blocking without screening (every pair), with the block
// memory check, block sizes, pair images and prices; sets the record's
// block positions and nbl2 and returns the price extremes.
PriceRange blksym(int lcore, int iprint, int ncs, const int* inx, int nbl1, int& nbl2);

// Final blocking with Schwarz screening (matrix at depot "schwarz"), sorted
// by Schwarz value, with block sizes, pair images, prices and the
// plane-wave list when "ftc0" is nonzero.
PriceRange blkschw(int lcore, int iprint, int ncs, const int* inx, int nbl1, int& nbl2);

// The Schwarz step of the set-up: fills the ncs x ncs matrix (column-major)
// over the provisional blocking with a work area of twelcom.maxsize words
// at pool position work. The default (an empty step) is schwint over the
// block driver; tests may install a fixture.
using SchwarzStep = std::function<void(double* schwarz, int ncs, int work)>;
void set_schwarz_step(SchwarzStep step);

// Highest angular code over the four index sets of getbas4 (table position
// and shell count at 6n and 6n + 2). The blocking needs each set's codes in
// rising shell order; a set whose codes fall stops (fatal error 1,
// "twotask"). Sets are checked one by one: a set may start low again.
int sets_lmax(const std::array<int, 24>& sets);

// The set-up proper. inx: pool position of the shell table. option: the
// storage flag handed to the planner. intmode: the storage-mode word out.
void twotask(double thr, int inuc, int ibas, int na, int nbf, int nsh, int ncf, int ncs, int inx,
             int lcore, int nsym, int option, std::string& intmode);

// Results of a set-up entry.
struct TaskResult {
  int nblocks = 0;    // super-blocks (or the plane-wave list length)
  int maxbuf = 0;     // largest integral buffer, words
  int maxlabels = 0;  // largest label array, ints
  std::string intmode;
};

// Set-up from the given settings (reads "na", "ncf", "ncs", "ibas",
// "inuc", "nbf", "nsh", "ictr"); the cache size is the CPU card's
// (cachcard) times ncache for the set-up only.
TaskResult twoinits(int lcore, int nsym, int maxprice, int ncache, int iroute, int chec, int iprn,
                    double thr, int istat, int iforwhat, int storage);

// Whether route 2 cuts the shell list into no more blocks of alike
// neighbours than route 1: its pair blocks then as full, each quartet
// cheaper (caffeine 6-31G*: 14 blocks against 6, the MP2 integrals faster
// on route 1; (H2O)16: 6 and 6, faster on route 2).
bool route2_fills(int ncs, const int* inx, const double* xnuc, const double* basdat);

// Set-up of the MP2 family (canonical MP2, MP2 gradient, local MP2): the
// store's "lcore", "nsym", "maxprice", "ncache", "iroute", "chec", "iprn"
// and "istat" with thr, the task code (every caller passes 5) and storage
// 0, so always "full-direct". The MP2 records hold function numbers in 16
// bits: a basis of more than 32767 functions stops first (fatal 1,
// "twoinitm"), before the set-up. An automatic route ("iroute" 0, or the
// one routesel chose, "iroutesel" 1) is routesel's, lowered to 1 when
// route 2 does not fill its blocks (route2_fills); the store's "iroute"
// is left as it was.
TaskResult twoinitm(double thr, int iforwhat);

// Set-up of the derivative and response modules from the record's basis
// and pool settings; leaves the cache size at the CPU card's (cachcard)
// times ncache. The next set-up starts from the card's value again, so
// the caller restores nothing.
TaskResult twoinit(int inx, int ncache, int iprint, double thr, int iforwhat, int storage);

// Program-start state of the set-up (the last task name, the Schwarz step).
void twotask_reset();

}  // namespace xal
