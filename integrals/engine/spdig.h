// sp-shell step of the digestion: for every non-empty set S of the class's
// sp shells, the primitive batch (which carries the sp shells' p
// coefficients) times the product over S of the s/p coefficient ratios of
// the current primitives, summed into S's target over the components the s
// functions of S need. Store on an odd flag (the places of unlisted
// quartets in those components set to zero), add otherwise; the flag is 0
// after an odd call.
//
// Targets (quartet position fastest, then bra, then ket component) and
// their places in the block state's blkwork: bufs1, bufs2 (nbls, nsij, nfkl) spk1, spk2;
// bufs3, bufs4 (nbls, nfij, nskl) spb1, spb2; bufs12 (nbls, 1, nfkl) spfk;
// bufs34 (nbls, nfij, 1) spfb; bufs13, bufs14, bufs23, bufs24 (nbls, nsij,
// nskl) spbk1..spbk4; bufs123, bufs124 (nbls, 1, nsmax) spm1, spm2;
// bufs134, bufs234 (nbls, nsmax, 1) spm3, spm4; bufs1234 (nbls) sp4.
// nsij = c3(MIJ), nskl = c3(MKL) ("fock").
// Factors: spf1..spf4 the s/p ratios per primitive (blkwork primb2a,
// primb2b, primk2c, primk2d), spf12, spf34 their products per primitive
// pair (ppsij, ppskl); route 2 one value per primitive (pair), route 1
// (pairs, primitives) with the pair fastest, read at the quartet's pair
// qpij / qpkl (blkwork qi3, qi4).
#pragma once

namespace xal {

struct BlkWork;
struct BlockState;
struct ListRun;
struct QrtClass;

struct SpTargets {
  double* s[16] = {};  // by case number 1..15 (index 0 unused)
};

struct SpFactors {
  const double* f1 = nullptr;
  const double* f2 = nullptr;
  const double* f3 = nullptr;
  const double* f4 = nullptr;
  const double* f12 = nullptr;
  const double* f34 = nullptr;
  int nij = 1, nkl = 1;              // route 1 leading dimensions
  const int* qpij = nullptr;         // route 1
  const int* qpkl = nullptr;
};

// The fifteen cases of one batch ("fock") of class c. route 1: per-quartet factors
// gathered through qlist, qpij, qpkl; otherwise one factor per case.
void spdig(const QrtClass& c, int route, int& flag, int nbls, int nlist, const double* bufp,
           int nfij, int nfkl, const int* qlist, int ia, int ib, int ic, int id, int ijord,
           int klord, const SpTargets& t, const SpFactors& f);

// The entries of the two routes, with the arrays at the blkwork positions
// and the nr runs of the list at blkwork.qi5 (list_runs, qrtlists.h).
void spdig2(const BlockState& st, int& flag, int nbls, int nlist, int nfij, int nfkl, int ia,
            int ib, int ic, int id, int ijord, int klord, const ListRun* runs, int nr);
void spdig1(const BlockState& st, int& flag, int nbls, int nlist, int nfij, int nfkl, int ia,
            int ib, int ic, int id, int ijord, int klord, int nij, int nkl, const ListRun* runs,
            int nr);

// The targets and factors at the blkwork positions.
SpTargets sptargets(const BlkWork& b);
SpFactors spfactors(const BlkWork& b, int nbls, int nij, int nkl);

}  // namespace xal
