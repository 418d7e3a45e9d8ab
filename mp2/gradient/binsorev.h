// The first phase of the reversed sort of the MP2 gradient: every pair's
// amplitudes back-transformed to the basis functions, Tao_ij = virt T_ij
// virt^T, and sorted into one bin per function pair (mu, nu), mu >= nu,
// bin k = mu(mu-1)/2 + nu (value 1 = Tao(mu, nu), value 2 = Tao(nu, mu)).
#pragma once

#include <cstdint>
#include <span>

namespace xal {

// The sort over .Tij (unit tij) into the AO-pair bins on unit bins (records
// of 10 f bytes, npass records per bin, nbp = ncf(ncf+1)/2 bins), with the
// shell table at the store's "ictr" and "ncs" shells; the named matrix
// "virt" (ncf x nvirt) exists.
void BinSoRev(int ncf, int nact, int iprint, int tij, int bins, double thresh, int nvirt, int nbp, int f,
              int npass);

// The pass itself, over the shell table inx of ncs shells; returns the
// number of records written.
std::int64_t tijaosort(int ncf, int nact, int nbp, int tij, int bins, int f, int npass, int nvirt,
                       double thresh, int iprint, const int* inx, int ncs);

// One pair: the nvirt^2 packed amplitudes in codes/ints, unpacked into
// "tmo", transformed into "tao" = tvir^T tmo tvir and packed again as ncf^2
// values in units of thresh over the same buffers.
void tijtoao(int ncf, int nvirt, std::span<std::int32_t> ints, std::span<std::int8_t> codes, double thresh);

}  // namespace xal
