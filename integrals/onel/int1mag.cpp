/*
 * Produces shifted primitive blocks that a caller can combine into operators. shifted_blocks sets
 * one shift row after another and has ghint1d evaluate each block; the three int1gh entries choose
 * the row table and the side that is shifted. int1rys takes the quadrature route instead:
 * rys1dshift prepares the work record first, and rysassem then forms the one block from it.
 */
#include "integrals/onel/int1mag.h"

#include "integrals/onel/onepair.h"
#include "integrals/onel/rysnuc.h"

namespace xal {

namespace {

// One block per row of ket shifts (or of bra shifts when bra is true).
void shifted_blocks(OneElWork& w, int La, int Lb, double a, double b, double pref, const double* A,
                    const double* B, int* sa, int* sb, const int* g, const int (*rows)[3],
                    int nrows, bool bra, double* out) {
  const int la = angl(La), lb = angl(Lb), na = ncomp(La), nb = ncomp(Lb);
  for (int r = 0; r < nrows; ++r) {
    for (int d = 0; d < 3; ++d) {
      if (bra)
        sa[d] = rows[r][d];
      else
        sb[d] = rows[r][d];
    }
    // Highest power needed per direction: la = 2 with the bra shift (1,0,0) gives 3, 2, 2; a shift
    // of -1 lowers it by one.
    const int maxA[3] = {la + sa[0], la + sa[1], la + sa[2]};
    const int maxB[3] = {lb + sb[0], lb + sb[1], lb + sb[2]};
    ghint1d(na, nb, comppow(La), comppow(Lb), sa, sb, g, a, b, A, B, maxA, maxB, pref, w.tab[0],
            w.tab[1], w.tab[2], out + r * na * nb);
  }
  if (bra) sa[0] = sa[1] = sa[2] = 0;
}

constexpr int kRowsA[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
constexpr int kRowsB[6][3] = {{0, 1, -1}, {0, -1, 1}, {-1, 0, 1},
                              {1, 0, -1}, {1, -1, 0}, {-1, 1, 0}};
constexpr int kRowsC[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

}  // namespace

void int1ghA(OneElWork& w, int La, int Lb, double a, double b, double, double, double pref,
             const double* A, const double* B, int* sa, int* sb, const int* g, double* out) {
  shifted_blocks(w, La, Lb, a, b, pref, A, B, sa, sb, g, kRowsA, 4, true, out);
}

void int1ghB(OneElWork& w, int La, int Lb, double a, double b, double, double, double pref,
             const double* A, const double* B, int* sa, int* sb, const int* g, double* out) {
  // Only sb is written in the ket mode, so a shift left in sa by the caller would otherwise enter
  // all six blocks.
  sa[0] = sa[1] = sa[2] = 0;
  shifted_blocks(w, La, Lb, a, b, pref, A, B, sa, sb, g, kRowsB, 6, false, out);
}

void int1ghC(OneElWork& w, int La, int Lb, double a, double b, double, double, double pref,
             const double* A, const double* B, int* sa, int* sb, const int* g, double* out) {
  sa[0] = sa[1] = sa[2] = 0;
  shifted_blocks(w, La, Lb, a, b, pref, A, B, sa, sb, g, kRowsC, 6, false, out);
}

void int1rys(RysNucWork& w, int La, int Lb, double a, double b, double pref, double Ax, double Ay,
             double Az, double Bx, double By, double Bz, double Cx, double Cy, double Cz,
             const int* sa, const int* sb, int, double* out) {
  const double A[3] = {Ax, Ay, Az}, B[3] = {Bx, By, Bz}, C[3] = {Cx, Cy, Cz};
  const double p = a + b;
  double P[3];
  // Exponent-weighted centre: a = 1 at 0 and b = 3 at 4 give 3.
  for (int d = 0; d < 3; ++d) P[d] = (a * A[d] + b * B[d]) / p;
  rys1dshift(w, La, Lb, pref, p, P, A, B, C, sa, sb, 2);
  rysassem(w, La, Lb, out);
}

}  // namespace xal
