// First-derivative ("forc") digestion: per primitive quartet, the batch
// summed into four components, plain and weighted by the doubled primitive
// exponents of shells A, B and C (fA, fB, fC; none for D).
//
// Ranges (class record, MIJ/MKL as lowered during the primitive loops;
// positions 1-based): E0 = c3(MIJ-1)+1 .. c3(LIJ-1), E1 = c3(LIJ-1)+1 ..
// nfij (the raised top), F0 / F1 the same on the ket. Component regions:
// 1 E0xF0; 2, 3 (E0+E1)xF0; 4 E0x(F0+F1). Nothing else is written.
//
// Segmented target bufq: D(k, e, f, c) (nbls, nfij, nfkl, 4), quartet
// fastest. bufp (nlist, nfij, nfkl): row n is quartet qlist(n) (n itself
// for the complete-batch kernels). Route 2: one factor set for the batch
// (expa[ia-1], ...); route 1: qexa(n), ... per batch row.
// Store kernels assign and, when listed, zero the regions of qcompl; add
// kernels accumulate into the listed rows.
#pragma once

#include <cstddef>

#include "integrals/engine/datlog.h"
#include "integrals/engine/qrtclass.h"

namespace xal {

// The derivative digestion's component ranges of a class (1-based,
// inclusive): E0 = e0..e1-1, E1 = e1..e2; F likewise. Components go to
// E0 x F0 (all four), E0 x F1 (fC) and E1 x F0 (fA, fB).
struct ForcRanges {
  int e0, e1, e2, f0, f1, f2;
};
inline ForcRanges forc_ranges(const QrtClass& c, int nfij, int nfkl) {
  return {c3(c.MIJ - 1) + 1, c3(c.LIJ - 1) + 1, nfij, c3(c.MKL - 1) + 1, c3(c.LKL - 1) + 1, nfkl};
}
// Component bits: 1 plain, 2 fA, 4 fB, 8 fC.
constexpr int kForcAll = 15, kForcAB = 6, kForcC = 8;

void digforc2cs(const QrtClass& c, int nbls, int nlist, const double* bufp, int nfij, int nfkl,
                double* bufq, const double* expa, int ia, const double* expb, int ib,
                const double* expc, int ic);
void digforc2ca(const QrtClass& c, int nbls, int nlist, const double* bufp, int nfij, int nfkl,
                double* bufq, const double* expa, int ia, const double* expb, int ib,
                const double* expc, int ic);
void digforc2ls(const QrtClass& c, int nbls, int nlist, const double* bufp, int nfij, int nfkl,
                double* bufq, const int* qcompl, int ndrop, const int* qlist, const double* expa,
                int ia, const double* expb, int ib, const double* expc, int ic);
void digforc2la(const QrtClass& c, int nbls, int nlist, const double* bufp, int nfij, int nfkl,
                double* bufq, const int* qlist, const double* expa, int ia, const double* expb,
                int ib, const double* expc, int ic);
// Assigns when ifirst is odd (then sets it to 0), adds otherwise; qlist is
// not read.
void digforc1c(const QrtClass& c, int& ifirst, int nbls, int nlist, const double* bufp, int nfij,
               int nfkl, double* bufq, const int* qlist, const double* qexa, const double* qexb,
               const double* qexc);
void digforc1ls(const QrtClass& c, int nbls, int nlist, const double* bufp, int nfij, int nfkl,
                double* bufq, const int* qcompl, int ndrop, const int* qlist, const double* qexa,
                const double* qexb, const double* qexc);
void digforc1la(const QrtClass& c, int nbls, int nlist, const double* bufp, int nfij, int nfkl,
                double* bufq, const int* qlist, const double* qexa, const double* qexb,
                const double* qexc);

// Route 1's complete batches of one block of a few quartets, held and
// summed kForcHold passes at a time into bufq: per value and component the
// same operations in pass order as digforc1c's, each value of bufq read
// and written once per group. add holds a pass (the first of the block
// stores, then ifirst := 0), its quartet entries ld apart (0: nbls); flush
// sums what is held. A block flushes after its last pass and before any
// other digestion into bufq.
class ForcHold {
 public:
  static constexpr int kForcHold = 8;
  // Whether a block of nbls quartets of the class can be held.
  static bool fits(const QrtClass& c, int nbls, int nfij, int nfkl);
  ForcHold(const QrtClass& c, int nbls, int nfij, int nfkl, double* bufq);
  void add(int& ifirst, const double* bufp, const double* qexa, const double* qexb,
           const double* qexc, std::ptrdiff_t ld = 0);
  void flush();

 private:
  int nbls_, nfij_, nfkl_;
  ForcRanges r_;
  double* bufq_;
  std::ptrdiff_t nval_, nrep_;  // held values and factors per pass
  double *vals_, *reps_;
  int np_ = 0;
  bool store_ = false;
};

// General contraction. Weights (ngcon, nbls) of the listed quartets:
// wgta(t, q) = a qcoef(t, q), a = expa[ia-1] (route 2) or qexa(m) (route 1,
// by list position); likewise b, c.
void gwtforc2(int nlist, const int* qlist, int ngcon, const double* qcoef, const double* expa,
              const double* expb, const double* expc, int ia, int ib, int ic, double* wgta,
              double* wgtb, double* wgtc);
void gwtforc1(int nlist, const int* qlist, int ngcon, const double* qcoef, const double* qexa,
              const double* qexb, const double* qexc, double* wgta, double* wgtb, double* wgtc);
// bufg (ngcon, 4, nbls, nfij, nfkl). First call (ifirst odd): every
// component over (E0+E1)x(F0+F1), zeros for a zero integral; ifirst := 0.
// Later calls add over the component regions, skipping zero integrals. A
// NaN is multiplied in, never dropped.
void gdigforc(const QrtClass& c, int& ifirst, const double* bufp, int nfij, int nfkl, int nbls,
              double* bufg, const int* qlist, int nlist, int ngcon, const double* qcoef,
              const double* wgta, const double* wgtb, const double* wgtc);

}  // namespace xal
