// Contraction normalisation `basnorm` and the standard shell order
// `reorder`. Shell s (1-based) of the shell table is inx[12*(s-1) ...],
// primitive p (1-based) of the primitive table basdat[13*(p-1) ...].
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "basis/basis.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"

namespace xal {

namespace {

// Self-overlap of the contraction in word w (0-based offset in a primitive
// row) over primitives p0..p1-1 of normalised primitives of momentum l:
// S = sum_pq c_p c_q (2 sqrt(a_p a_q) / (a_p + a_q))^(l + 3/2).
double self_overlap(const double* basdat, int p0, int p1, int w, int l) {
  const double power = l + 1.5;
  double s = 0.0;
  for (int p = p0; p < p1; ++p) {
    const double ap = basdat[13 * p], cp = basdat[13 * p + w];
    for (int q = p0; q < p1; ++q) {
      const double aq = basdat[13 * q], cq = basdat[13 * q + w];
      s += cp * cq * std::pow(2.0 * std::sqrt(ap * aq) / (ap + aq), power);
    }
  }
  return s;
}

}  // namespace

double type_factor(int type, double a) {
  switch (type) {
    case 1: return 1.0;
    case 2: return 2.0 * std::sqrt(a);
    case 4:
    case 5: return 4.0 * a;
    case 6: return 1.2649110640673518 * a * std::sqrt(a);  // sqrt(8/5)
    case 7: return 1.6329931618554518 * a * std::sqrt(a);  // sqrt(8/3)
    case 8: return 4.1311822359545785 * a * a;             // 16/sqrt(15)
    case 9: return 3.1228802334353065 * a * a * std::sqrt(a);  // 32/sqrt(105)
    case 10: return 2.0819201556235374 * a * a * a;            // 64/sqrt(945)
    case 11: return a * a;
    case 12: return a * a * std::sqrt(a);
    case 13: return a * a * a;
    default: return 1.0;
  }
}

void basnorm(int ncs, const int* inx, double* basdat) {
  double acc = 0.0;
  getrval(key::acc, acc);
  for (int s = 0; s < ncs; ++s) {
    const int* row = inx + 12 * s;
    const int p0 = row[0], p1 = row[4], type = row[11];
    if (type == 3) {
      double ss = self_overlap(basdat, p0, p1, 1, 0);
      double sp = self_overlap(basdat, p0, p1, 2, 1);
      if (ss < acc) ss = 1.0;
      if (sp < acc) sp = 1.0;
      const double fs = 1.0 / std::sqrt(ss), fp = 1.0 / std::sqrt(sp);
      for (int p = p0; p < p1; ++p) {
        double* b = basdat + 13 * p;
        b[1] *= fs;
        b[2] *= fp * 2.0 * std::sqrt(b[0]);
      }
      continue;
    }
    const int l = kShellL[std::size_t(type - 1)];
    for (int c = 1; c <= row[3] + 1; ++c) {
      double sc = self_overlap(basdat, p0, p1, c, l);
      if (sc < acc) sc = 1.0;
      const double f = 1.0 / std::sqrt(sc);
      for (int p = p0; p < p1; ++p) basdat[13 * p + c] *= f * type_factor(type, basdat[13 * p]);
    }
  }
}

void reorder(int ncs, int* inx, int* map, int* iw1, int* iw2, const int* iz) {
  if (ncs < 2) {
    const int ncf = ncs == 1 ? inx[9] : 0;
    for (int i = 0; i < ncf; ++i) map[i] = i + 1;
    return;
  }
  // iw1: old position of each shell; iw2: the table as it was.
  std::iota(iw1, iw1 + ncs, 1);
  std::copy(inx, inx + 12 * ncs, iw2);
  auto z_of = [&](const int* row) { return row[1] >= 1 ? iz[row[1] - 1] : 0; };
  // Neighbour exchanges of the bubble passes happen exactly when the later
  // shell comes first under (type up, primitives down, atomic number down);
  // a stable sort on that key gives the same order.
  std::stable_sort(iw1, iw1 + ncs, [&](int a, int b) {
    const int* ra = iw2 + 12 * (a - 1);
    const int* rb = iw2 + 12 * (b - 1);
    if (ra[11] != rb[11]) return ra[11] < rb[11];
    const int na = ra[4] - ra[0], nb = rb[4] - rb[0];
    if (na != nb) return na > nb;
    return z_of(ra) > z_of(rb);
  });
  int nfun = 0;
  for (int s = 0; s < ncs; ++s) {
    int* row = inx + 12 * s;
    std::copy(iw2 + 12 * (iw1[s] - 1), iw2 + 12 * iw1[s], row);
    row[10] = nfun;
    nfun += row[2] * (row[3] + 1);
    row[9] = nfun;
  }
  for (int s = 0; s < ncs; ++s) {
    const int* now = inx + 12 * s;
    const int* old = iw2 + 12 * (iw1[s] - 1);
    if (now[9] - now[10] != old[9] - old[10])
      fatalerr(1, "reorder", "shell size wrong", s + 1, iw1[s]);
    for (int k = 0; k < now[9] - now[10]; ++k) map[old[10] + k] = now[10] + k + 1;
  }
}

}  // namespace xal
