/*
 * Completes a set of second derivatives from three centres to four, spreads it into a 12 x 12
 * block and adds that block to the Hessian. The order is TrInv4C, quartet_block, then
 * hes_add_quartet for the quartet itself and HesAdd4C for its images. The placement routines rely
 * on quartet_block having filled both triangles of the off-diagonal centre blocks.
 */
#include "derivatives/force/hesadd.h"

#include "derivatives/force/symops.h"

namespace xal {

namespace {

// Offsets of the blocks (s, t), s <= t, of the four-centre set.
constexpr int kOff4[4][4] = {{0, 6, 15, 24}, {-1, 33, 39, 48}, {-1, -1, 57, 63}, {-1, -1, -1, 72}};
// Offsets of the blocks of the three-centre set.
constexpr int kOff3[3][3] = {{0, 6, 15}, {-1, 24, 30}, {-1, -1, 39}};

// Position of (u, v) in a packed upper triangle, in either order: (1, 2) and (2, 1) both give 3 -
// 0 + 1 = 4, the yz element.
constexpr int sym(int u, int v) {
  const int a = u < v ? u : v, b = u < v ? v : u;
  return a * 3 - a * (a - 1) / 2 + (b - a);
}

// Element (u, v) of block (s, t) (0-based centres) of a set with offsets off.
template <int N>
double elem(const double* set, const int (&off)[N][N], int s, int t, int u, int v) {
  if (s == t) return set[off[s][s] + sym(u, v)];
  if (s < t) return set[off[s][t] + 3 * u + v];
  return set[off[t][s] + 3 * v + u];
}

inline double& at(double* m, int ld, int r, int c) { return m[r + ld * c]; }
inline double qv(const double* qb, int r, int c) { return qb[r + 12 * c]; }

}  // namespace

// The derivatives by all four centres sum to zero, which fixes the D blocks: if all 45 inputs are
// 1, each AD, BD and CD element is -3 and each DD element 9. in and out must not overlap, since
// the copy writes BC over the place of the input's CC.
void TrInv4C(const double* in, double* out) {
  for (int s = 0; s < 3; ++s)
    for (int t = s; t < 3; ++t) {
      const int n = s == t ? 6 : 9;
      for (int e = 0; e < n; ++e) out[kOff4[s][t] + e] = in[kOff3[s][t] + e];
    }
  for (int s = 0; s < 3; ++s)
    for (int u = 0; u < 3; ++u)
      for (int v = 0; v < 3; ++v) {
        double sum = 0.0;
        for (int t = 0; t < 3; ++t) sum += elem(in, kOff3, s, t, u, v);
        out[kOff4[s][3] + 3 * u + v] = -sum;
      }
  // DD is built from the AD, BD and CD blocks, so the loop above must have finished.
  for (int u = 0; u < 3; ++u)
    for (int v = u; v < 3; ++v) {
      double sum = 0.0;
      for (int s = 0; s < 3; ++s) sum += out[kOff4[s][3] + 3 * v + u];
      out[72 + sym(u, v)] = -sum;
    }
}

void quartet_block(const double* t, double* qb, bool add) {
  for (int s = 0; s < 4; ++s)
    for (int c = s; c < 4; ++c)
      for (int u = 0; u < 3; ++u)
        for (int v = s == c ? u : 0; v < 3; ++v) {
          const double x = elem(t, kOff4, s, c, u, v);
          double& p = at(qb, 12, 3 * s + u, 3 * c + v);
          p = add ? p + x : x;
          if (s == c) continue;
          double& q = at(qb, 12, 3 * c + v, 3 * s + u);
          q = add ? q + x : x;
        }
}

void HesAddDg(double* h, int natoms, int a, const double* qb, int s, const int* sg) {
  const int ld = 3 * natoms, r = 3 * (a - 1), x = 3 * (s - 1);
  for (int u = 0; u < 3; ++u)
    for (int v = u; v < 3; ++v) {
      // An element changes sign only if exactly one of its two directions does: signs (-1, 1, 1)
      // flip xy and keep xx and yz.
      const double f = sg ? sg[u] * sg[v] : 1;
      at(h, ld, r + u, r + v) += f * qv(qb, x + u, x + v);
    }
}

void HesAddPr(double* h, int natoms, int a, int b, const double* qb, int s, int t, const int* sg) {
  const int ld = 3 * natoms, x = 3 * (s - 1), y = 3 * (t - 1);
  // Row atom the smaller one: swap the centres with the atoms.
  const bool swap = b < a;
  // For atoms a = 5, b = 2 the rows belong to atom 2 and the columns to atom 5, which keeps the
  // sum in the upper triangle.
  const int ra = 3 * ((swap ? b : a) - 1), ca = 3 * ((swap ? a : b) - 1);
  const int rx = swap ? y : x, cy = swap ? x : y;
  for (int u = 0; u < 3; ++u)
    for (int v = a == b ? u : 0; v < 3; ++v) {
      const double f = sg ? sg[u] * sg[v] : 1;
      double val = qv(qb, rx + u, cy + v);
      // With both centres on one atom, the orders (s, t) and (t, s) fall into the same diagonal
      // atom block, so both are added.
      if (a == b) val += qv(qb, y + u, x + v);
      at(h, ld, ra + u, ca + v) += f * val;
    }
}

void hes_add_quartet(double* h, int natoms, const int* a, const double* qb, const int* sg) {
  for (int s = 0; s < 4; ++s) HesAddDg(h, natoms, a[s], qb, s + 1, sg);
  for (int s = 0; s < 4; ++s)
    for (int t = s + 1; t < 4; ++t) HesAddPr(h, natoms, a[s], a[t], qb, s + 1, t + 1, sg);
}

void HesAdd4C(int natoms, int nsym, const int* image, int a1, int a2, int a3, int a4,
              const double* qb, double* h) {
  const int a[4] = {a1, a2, a3, a4};
  for (int o = 0; o < nsym; ++o) {
    const int* col = image + natoms * o;
    const int b[4] = {col[a[0] - 1], col[a[1] - 1], col[a[2] - 1], col[a[3] - 1]};
    const int sg[3] = {OpSigns.x[o], OpSigns.y[o], OpSigns.z[o]};
    hes_add_quartet(h, natoms, b, qb, sg);
  }
}

}  // namespace xal
