// The workers, pair routines and kernels of the pseudopotential derivative
// drivers (pspderiv.h). Internal to ecp/ and its tests.
//
// Conventions: shell pair (i, j), i >= j, shell i on atom A, shell j on B,
// a centre C. The centre list icatom holds list entries (atoms for the
// forces and the Hessian, mapped positions for the derivative Fock
// matrices); rows 3(k-1)+t (k the 1-based list position, t = 1, 2, 3 for
// x, y, z) of the derivative arrays belong to entry k. Primitive and
// component indices in the routines' arguments are 1-based; arrays are
// first index fastest. First-derivative arrays hold minus the derivatives,
// second-derivative arrays the derivatives. Logical flags are integers of
// which bit 0 counts, -1 written for true.
#pragma once
#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

#include "ecp/pspprim.h"
#include "framework/pool.h"

namespace xal {

// The primitive-pair bound the drivers give the pair routines: none. Pairs
// with alpha|C - A|^2 + beta|C - B|^2 above 100 are computed, as in the
// integral matrix (pspprim takes exp(-E0) into its radial integrals there),
// so that the derivatives are those of the matrix the SCF used.
inline constexpr double kPspNoE0Bound = std::numeric_limits<double>::infinity();

// One primitive pair for a kernel: components ci0..ci1 of shell i and
// cj0..cj1 of shell j (1-based, inclusive) with their exponent triples;
// exponents alpha, beta; the C-centred table T of extents ei (A side) and ej
// (B side) with cut vectors and power tables; the primitives ia, ib and the
// extents npi, npj, nci of the output's primitive and first component index.
struct PspKern {
  int ci0 = 1, ci1 = 0, cj0 = 1, cj1 = 0;
  double alpha = 0.0, beta = 0.0;
  const std::array<int, 3>* exi = nullptr;
  const std::array<int, 3>* exj = nullptr;
  const int* limA = nullptr;
  const int* limB = nullptr;
  double* const* P = nullptr;
  int ei = 0, ej = 0;
  const double* T = nullptr;
  int ia = 1, ib = 1, npi = 1, npj = 1, nci = 1;
};

// Runs the primitive pairs of a.si x a.sj over the centre of a: a pair with
// alpha|C-A|^2 + beta|C-B|^2 above a.E0max is skipped (equal is computed);
// else a.T is cleared over (ei+1)^3 (ej+1)^3 words, pspprim fills it with
// the powers 0..ei about C on the A side and 0..ej on the B side, and
// kern(k) runs when pspprim reports a contribution.
template <class Kern>
void psp_prim_pairs(const PspPairArgs& a, int ei, int ej, Kern&& kern) {
  const PspShell &si = *a.si, &sj = *a.sj;
  const long nT = long(ei + 1) * (ei + 1) * (ei + 1) * (ej + 1) * (ej + 1) * (ej + 1);
  PspKern k{.ci1 = si.nc, .cj1 = sj.nc, .exi = si.ex, .exj = sj.ex, .limA = a.limA, .limB = a.limB,
            .P = a.P, .ei = ei, .ej = ej, .T = a.T, .npi = si.np, .npj = sj.np, .nci = si.nc};
  for (int p = 1; p <= si.np; ++p) {
    k.alpha = a.basdat[13 * (si.p0 + p - 1)];
    for (int q = 1; q <= sj.np; ++q) {
      k.beta = a.basdat[13 * (sj.p0 + q - 1)];
      const double x = k.alpha * a.dA2 + k.beta * a.dB2;
      if (x > a.E0max) continue;
      std::fill(a.T, a.T + nT, 0.0);
      bool flag = false;
      pspprim(k.alpha, 1.0, k.beta, 1.0, *a.centre, a.dA, a.dB, ei, ej, a.Lt, a.Y1, a.Y2, a.F,
              a.radwork, x, a.t, a.T, flag, *a.w);
      if (!flag) continue;
      k.ia = p;
      k.ib = q;
      kern(k);
    }
  }
}

// S(n; m): the Cartesian integral of the kernel's pair for the exponents e
// (A side x y z, B side x y z), the binomial re-expansion of T about A and B.
double psp_shifted(const PspKern& k, const int e[6]);

// First derivatives. pspdkern adds, for each component pair, -d<a|U_C|b>/dA
// to the rows of list position pA, -d/dB to those of pB and -d/dC (their
// negated sum) to those of pC (a position 0: rows not wanted) of
// G1(3q, npi, npj, nci, ncj) at (., ia, ib, ., .).
void pspdkern(const PspKern& k, int q, int pA, int pB, int pC, double* G1);
// Every primitive pair of the centre of a into G1 = a.D (T with the powers
// l + 1 of each shell).
void pspdpair(const PspPairArgs& a, int q, int pA, int pB, int pC);

// GIAO kernel: G1(3, npi, npj, nci, ncj) at (., ia, ib, ., .) += K I0 +
// (B - A) x (Ia + Ib)/2 with K = B x A, I0 = <a|U_C|b>, Ia_d the integral
// with (x_d - A_d) on a, Ib_d with (x_d - B_d) on b.
void pspgkern(const PspKern& k, const double A[3], const double B[3], double* G1);
void pspgpair(const PspPairArgs& a, const double A[3], const double B[3]);

// Second derivatives: the blocks AA, BB, CC, AB, AC, BC of the 9 x 9 second
// derivatives of each component pair into the slice (., ., ia, ib, u, v)
// of W(3q, 3q, npi, npj, nci, ncj), each stored (flag clear) or added (flag
// set; order of flags AA, BB, CC, AB, AC, BC).
void psphkern(const PspKern& k, int q, int PA, int PB, int PC, const int flags[6], double* W);
// One centre: the block flags from the centre flags (cflags, one per list
// position), every primitive pair into W = a.D (T with the powers l + 2),
// pflags(npi, npj) 1 for the pairs that reached the kernel; the blocks
// this centre was to store are cleared for the other pairs once some pair
// reached the kernel; the centre flags of PA, PB, PC are then set.
void psphpair(const PspPairArgs& a, int q, int PA, int PB, int PC, int* cflags, int* pflags);
// V(3q, 3q, ngc_a, ngc_b, nc_a, nc_b) += the contraction of W over
// primitives ((2 alpha)^(3/4) times the coefficient), over the blocks the
// centre flags mark (flagged basis positions 1..q0 among themselves; each
// flagged position c > q0 with itself and with the flagged basis
// positions).
void psphcontr(const PspShell& sa, const PspShell& sb, const double* basdat, int q, int n3q,
               const double* W, double* V, const int* cflags, int q0);

// The atom of centre k (1-based): record word 3.
inline int psp_centre_atom(const PspStore& s, int k) { return s.rec[(s.maxl + 6) * (k - 1) + 2]; }

// Position (1-based) of entry in the first n entries of list; 0: absent.
inline int psp_list_position(const int* list, int n, int entry) {
  for (int k = 0; k < n; ++k)
    if (list[k] == entry) return k + 1;
  return 0;
}

// Appends to list (n entries so far) the entry of each centre's atom that
// is not 0 and not listed yet (entry(atom) 0: out of range).
template <class Entry>
void psp_full_list(const PspStore& s, int npsp, int* list, int& n, Entry entry) {
  for (int k = 1; k <= npsp; ++k) {
    const int ek = entry(psp_centre_atom(s, k));
    if (ek != 0 && psp_list_position(list, n, ek) == 0) list[n++] = ek;
  }
}

// The pass of the centres from k0 on: the list is cut back to its b0 basis
// entries; centre k joins when its entry is 0 or listed, or by appending
// its entry while the list stays within cap; the pass ends before the
// first centre that would need more. Returns the last centre that joined;
// n the list length.
template <class Entry>
int psp_pass(const PspStore& s, int npsp, int k0, int b0, int cap, int* list, int& n,
             Entry entry) {
  n = b0;
  int k1 = k0 - 1;
  for (int k = k0; k <= npsp; ++k) {
    const int ek = entry(psp_centre_atom(s, k));
    if (ek != 0 && psp_list_position(list, n, ek) == 0) {
      if (n + 1 > cap) break;
      list[n++] = ek;
    }
    k1 = k;
  }
  return k1;
}

// Calls f(mu, nu, x) for the function pairs nu <= mu of the shell pair (mu
// of shell i, nu of j, 1-based over the basis, contraction by contraction),
// x the nrow contracted rows of (mu, nu) in G(nrow, ngc_i, ngc_j, nc_i,
// nc_j), spherical functions first.
template <class F>
void psp_function_pairs(const PspPairShells& s, long nrow, const double* G, F f) {
  const PspShell &si = s.si, &sj = s.sj;
  for (int gi = 0; gi < si.ngc; ++gi)
    for (int fi = 0; fi < si.nfun; ++fi) {
      const long mu = s.offi + long(gi) * si.nfun + fi + 1;
      for (int gj = 0; gj < sj.ngc; ++gj)
        for (int fj = 0; fj < sj.nfun; ++fj) {
          const long nu = s.offj + long(gj) * sj.nfun + fj + 1;
          if (nu > mu) continue;
          f(mu, nu, G + nrow * (gi + long(si.ngc) * (gj + long(sj.ngc) * (fi + long(si.nc) * fj))));
        }
    }
}

// Calls f(r, c) for the 3 x 3 blocks (row position, column position) that
// carry second derivatives after a batch: the flagged basis positions
// 1..q0 among themselves, then for each flagged position c > q0 the blocks
// (c, k) for the flagged k <= q0, (c, c), and (k, c).
template <class F>
void psp_hess_blocks(const int* cflags, int q, int q0, F f) {
  for (int k = 1; k <= q0; ++k)
    for (int kk = 1; kk <= q0; ++kk)
      if ((cflags[k - 1] & 1) && (cflags[kk - 1] & 1)) f(k, kk);
  for (int c = q0 + 1; c <= q; ++c) {
    if (!(cflags[c - 1] & 1)) continue;
    for (int k = 1; k <= q0; ++k)
      if (cflags[k - 1] & 1) f(c, k);
    f(c, c);
    for (int k = 1; k <= q0; ++k)
      if (cflags[k - 1] & 1) f(k, c);
  }
}

// The four memory lines of a worker ("<routine>: not enough memory.", "At
// least <shortfall> more words needed." between empty lines, list-directed
// on "iout"), then fatal 1 "Not enough memory".
[[noreturn]] void psp_memory_stop(const char* routine, PoolWord shortfall);

// The two large arrays of a worker, the centre list and Q, the words each
// large array may use.
struct PspBig {
  double* G1 = nullptr;
  double* G2 = nullptr;
  int* icatom = nullptr;
  PoolWord Q = 0;
};

// The workers: shell pair (i, j) over every centre, added into the
// caller's arrays (forces F; derivative Fock matrices; the Hessian H; the
// three GIAO matrices F3).
void Psp_Forc(const PspHead& h, int i, int j, const PspBig& g, const double* D, double thr,
              double* F);
struct PspFderTarget {
  bool closed = true;
  int natb = 1, nate = 1;
  const int* map = nullptr;  // position of each atom (1-based)
  double* fda = nullptr;
  double* fdb = nullptr;
};
void Psp_Fder(const PspHead& h, int i, int j, const PspBig& g, const PspFderTarget& t,
              double thr);
struct PspHessArrays {
  PspBig big;  // W and V
  int* cflags = nullptr;
  int* pflags = nullptr;
};
void Psp_hess(const PspHead& h, int i, int j, const PspHessArrays& g, const double* D,
              int na, double thr, double* H);
void pspgiaow(const PspHead& h, int i, int j, double* G1, double* G2, double thr, int ntri,
              double* F3);

// What a driver call did, for tests: its pool requests in order as (first
// word, words), the request of 0 words it releases at once included; Q
// (-1 for pspgiao); the bound given to Preomega; the shell pairs handed to
// the worker.
struct PspDriverTrace {
  std::vector<std::pair<PoolWord, PoolWord>> requests;
  PoolWord Q = -1;
  int bound = -1;
  std::vector<std::pair<int, int>> pairs;
};
// Records the next driver calls into t (nullptr: off).
void set_psp_driver_trace(PspDriverTrace* t);

}  // namespace xal
