// The storage plan of an integral task: which super-blocks ("block pairs")
// are computed once and kept, in core or on disk ("semi-direct"), and which
// are recomputed in every pass ("full-direct" when none).
#pragma once
#include <string>

#include "integrals/setup/blkprice.h"

namespace xal {

// The storage record.
struct StorCom {
  double sparse = 0.0;           // estimated sparsity of the integrals, 0 < s <= 1
  int mincost = 0, maxcost = 0;  // cost per integral over all block pairs
  int kbpairs = 0;               // position: pair count per pair block
  int kbprice = 0;               // position: cost per integral per block pair (< 0: stored)
  int kbsmall = 0;               // position: small blocks per block pair
  int incint = 0;                // first word of the in-core integrals (0: nothing in core)
  int inclab1 = 0, inclab2 = 0, inclab3 = 0, inclab4 = 0;  // in-core label regions
  int incpk1 = 0, incpk2 = 0, incpk3 = 0, incpk4 = 0;      // 2-byte tables per stored pair
  int incblk = 0;                // 4-byte table per stored block pair
  int incnblk = 0;               // entries of the per-block tables
};
extern StorCom storcom;

// Plans the storage of the task the record describes (prices: the cost
// extremes of the blocking; storage: 0 forbids storing). sparsity_only 1
// stops after the sparsity estimate. The cost table is twelcom.isbflag.
void intplan(const PriceRange& prices, int storage, std::string& intmode, int sparsity_only);

// Plans again for the quartets the plane-wave Coulomb method leaves to the
// package (per-shell flags at "ftc0"; a quartet whose four flags sum above
// 1). Without "ftc0" every shell counts as flagged. Also sets twelcom.intmode.
void intreplan(int storage, std::string& intmode);

// Sparsity estimate from the overlaps of the contracted functions.
double sparsest();

void storcom_reset();

}  // namespace xal
