// The domain check of the local MP2: the strong pairs' exchange matrices in
// the projected functions of their final domains, appended to the ".kij"
// files, and the final orbital and pair domains.
//
// Matrices are square by columns; domain lists hold 1-based function
// numbers in ascending order.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "mp2/local/lmbins.h"
#include "mp2/local/lmpfiles.h"

namespace xal {

// What the domain check adds up.
struct LmpDomCounts {
  int ndiag = 0;        // diagonalisations of the redundancy removal
  double tdiag = 0.0;   // their CPU seconds
  double tproj = 0.0;   // CPU seconds of the projections
};

// Trims the domain list(1..n) of orbital i by the negligible columns of rkc
// (n x n; no element above tau), completes it to whole shells and shrinks
// rkc to the new domain (leading dimension the new n). A domain left
// without a function stops ("writek3", "dim zero").
void writek3(std::vector<double>& rkc, int& n, std::span<std::int16_t> list, int i, double tau, int nbf,
             const int* inx, int ncs, int prin);

// Completes the domain list(1..n) to whole shells, ascending; n updated.
void lmdomshl(std::span<std::int16_t> list, int& n, int nbf, const int* inx, int ncs);

// The block of the n x n matrix a at the positions of sub in list (both
// ascending), as a sub.size() square.
std::vector<double> lmshrink(const std::vector<double>& a, int n, std::span<const std::int16_t> list,
                             std::span<const std::int16_t> sub);

// The diagonal pair (i, i): P^T K P over the domain of i, trimmed, cleaned
// of dependent functions (unique orbitals, unless nrem) and appended.
// K: the pair's exchange matrix (nbf x nbf); proj, ovl: nbf x nbf.
void lmkii(int i, const std::vector<double>& K, const double* proj, const double* ovl, const LmpSetup& L,
           LmpDomains& d, LmpSeqFiles& files, LmpDomCounts& c);

// The off-diagonal pair: P(Ds, D)^T K(Ds, Ds) P(Ds, D) appended.
void lmkij(std::span<const std::int16_t> Ds, int ns, std::span<const std::int16_t> D, int n,
           const std::vector<double>& K, const double* proj, int nbf, LmpSeqFiles& files, LmpDomCounts& c);

// The pair domains rebuilt as the unions of their orbitals' domains.
void lmpairdom(const LmpSetup& L, LmpDomains& d);

// The whole check: every strong pair with a bin, diagonal pairs first,
// the orbital and pair domains of the images, the records in order.
// proj and ovl: the named matrices of the projection.
void lmdomchk(const LmpSetup& L, LmpDomains& d, const LmpBins& bins, const double* proj, const double* ovl,
              const int* funimg, LmpSeqFiles& files, LmpDomCounts& c);

}  // namespace xal
