// Prices of the super-blocks for the storage planner: an operation count
// per contracted quartet (D) and per super-block (E).
#pragma once
#include "integrals/setup/blkmem.h"

namespace xal {

struct PriceRange {
  int dmin = 1000000, dmax = 0;
  double emin = 1.0e20, emax = 0.0;
};

// Work W of one contracted quartet of a shape and its price D per quartet
// (types: the four shell-type codes).
long long quartet_work(const QuartetShape& q, const int types[4]);
int blkprice_quartet(const QuartetShape& q, const int types[4]);

// Prices every super-block (a = 1..nbl2, b = 1..a): D(s) into dprice[s-1],
// E(s) into eprice[s-1]; returns the extremes. With iprint > 3 prints the
// price table on the unit "iout". isbnpc: small blocks per super-block.
PriceRange blkprice(const int* inx, const int* iis, const int* jjs, const int* ipairs,
                    const int* inpairs, const int* isbnpc, int nbl2, int iprint, int* dprice,
                    double* eprice);

}  // namespace xal
