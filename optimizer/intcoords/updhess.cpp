// Hessian update, the primitive-space check and the carrying of the
// update's data onto a changed primitive list.
#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "framework/atoms.h"
#include "framework/fortfmt.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/transform.h"

namespace xal {
namespace {

// Keeps an approximate Hessian in step with the last move. UpdHESS corrects H from a displacement
// and the gradient change that went with it, in a form chosen by icode. For a primitive list that
// has changed, ChkPRIMSP merges the old and new lists into a map of kept, removed and new entries,
// PrimUPDV expands the vectors into primitives, and RemapPRIM walks such a map to renumber the old
// data. RemapPRIM must come after PrimUPDV, because it rearranges in place the vectors formed
// there.
double dot(int n, const double* a, const double* b) { return cblas_ddot(n, a, 1, b, 1); }

// H(i, j) += term(i, j) for i >= j, written to both triangles.
void add_sym(int n, double* H, const std::function<double(int, int)>& term) {
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i) {
      const double h = H[std::size_t(i) + std::size_t(n) * j] + term(i, j);
      H[std::size_t(i) + std::size_t(n) * j] = H[std::size_t(j) + std::size_t(n) * i] = h;
    }
}

}  // namespace

// v becomes H dx, the gradient change H predicts, and r the part it misses. A completed update
// makes the new H times dx equal g - g0. With n = 1, H = 0.5, dx = 0.1 and g - g0 = 0.06, v is
// 0.05 and r is 0.01; icode 1 adds 0.0001 / 0.001 = 0.1, and 0.6 * 0.1 is 0.06.
void UpdHESS(int n, int icode, int iprnt, const double* dx, const double* g, const double* g0,
             double* v, double* r, double* H) {
  auto say = [&](std::string_view t) {
    if (iprnt >= 2) intc::out(t);
  };
  if (icode == 0) {
    say(" Hessian Update Skipped by Request");
    return;
  }
  matxvec(n, H, dx, v);
  for (int i = 0; i < n; ++i) r[i] = (g[i] - g0[i]) - v[i];
  bool done = false;
  switch (icode) {
    case 1: {
      say(" Hessian Updated using Murtagh-Sargent Update");
      const double m = dot(n, r, dx);
      if (std::abs(m) >= 1e-8) {
        add_sym(n, H, [&](int i, int j) { return r[i] * r[j] / m; });
        done = true;
      }
      break;
    }
    case 2: {
      say(" Hessian Updated using Powell Update");
      const double t = dot(n, dx, dx);
      if (t >= 1e-8) {
        const double s = dot(n, r, dx);
        add_sym(n, H, [&](int i, int j) {
          return (r[i] * dx[j] + dx[i] * r[j] - (s / t) * dx[i] * dx[j]) / t;
        });
        done = true;
      }
      break;
    }
    case 3: {
      say(" Hessian Updated using Powell/Murtagh-Sargent Update");
      const double t = dot(n, dx, dx), s = dot(n, r, dx);
      if (t >= 1e-8 && std::abs(s) >= 1e-8) {
        const double q = dot(n, r, r);
        // Cauchy-Schwarz bounds s * s by q * t, so both weights lie between 0 and 1 up to
        // rounding. The test on s above also rules out q = 0.
        const double wp = 1.0 - s * s / (q * t), wm = 1.0 - wp;
        say(fmt::ff("('  Mixing factors: ',F12.6,' Powell',/,18X,F12.6,' Murtagh-Sargent')",
                    {wp, wm}));
        add_sym(n, H, [&](int i, int j) {
          return wp * (r[i] * dx[j] + dx[i] * r[j] - (s / t) * dx[i] * dx[j]) / t +
                 wm * r[i] * r[j] / s;
        });
        done = true;
      }
      break;
    }
    default: {
      say(" Hessian Updated using BFGS Update");
      // r becomes y = g - g0.
      for (int i = 0; i < n; ++i) r[i] += v[i];
      const double c = dot(n, r, dx);
      if (c < 1e-8) {
        say("**WARNING** Hereditary positive definiteness endangered");
        // A curvature c that is not positive would cost H its positive definiteness. icode 5
        // refuses the update; the other codes reaching this case go on if c is large enough in
        // size.
        if (icode == 5) {
          say(" Hessian Update Skipped this cycle");
          return;
        }
      }
      const double d = dot(n, v, dx);
      if (std::abs(d) >= 1e-8 && std::abs(c) >= 1e-8) {
        add_sym(n, H, [&](int i, int j) { return r[i] * r[j] / c - v[i] * v[j] / d; });
        done = true;
      }
      break;
    }
  }
  if (!done) say("**WARNING** Small Scalar Product\n Hessian Update Skipped this cycle");
}

void ChkPRIMSP(int np0, const primint& old, const primint& cur, bool& changed, int& nmap,
               std::span<int> map) {
  const int nold = old.np, nnew = cur.np;
  memneed(std::int64_t(map.size()), std::int64_t(nold) + nnew - np0, 9, "ChkPRIMSP");
  int k = 0;
  for (; k < np0; ++k) map[std::size_t(k)] = 0;
  int i = np0 + 1, j = np0 + 1;
  // A merge of two lists that must both be sorted by (atom 1, atom 2) after the first np0 entries.
  // With np0 = 2, an old tail (1,5), (2,6) and a new tail (1,5), (3,4), the map is 0, 0, 0, -1, 1.
  while (i <= nold && j <= nnew) {
    const int o1 = old.atom(i, 1), o2 = old.atom(i, 2), n1 = cur.atom(j, 1), n2 = cur.atom(j, 2);
    if (o1 < n1 || (o1 == n1 && o2 < n2)) {
      map[std::size_t(k++)] = -1;
      ++i;
    } else if (n1 < o1 || (n1 == o1 && n2 < o2)) {
      map[std::size_t(k++)] = 1;
      ++j;
    } else {
      map[std::size_t(k++)] = 0;
      ++i;
      ++j;
    }
  }
  for (; i <= nold; ++i) map[std::size_t(k++)] = -1;
  for (; j <= nnew; ++j) map[std::size_t(k++)] = 1;
  nmap = k;
  int sum = 0;
  changed = false;
  for (int m = 0; m < nmap; ++m) {
    sum += map[std::size_t(m)];
    changed = changed || map[std::size_t(m)] != 0;
  }
  if (nold + sum != nnew) intc::stop9("\n  ***ERROR*** Problem with Dimension of Primitive Space");
  intc::out(changed ? " Change in Underlying Primitive Space" : " Underlying Primitive Space Unchanged");
}

// The old gradient and step go through U0 and have np0 entries, the current gradient goes through
// U and has np, so their lengths may differ until RemapPRIM has run.
void PrimUPDV(int nd, int np, int np0, const double* gold, const double* dqold, const double* g,
              const double* U, const double* U0, double* goldp, double* dqp, double* gp) {
  std::fill_n(goldp, np0, 0.0);
  std::fill_n(dqp, np0, 0.0);
  std::fill_n(gp, np, 0.0);
  if (nd <= 0) return;
  cblas_dgemv(CblasColMajor, CblasNoTrans, np0, nd, 1.0, U0, np0, gold, 1, 0.0, goldp, 1);
  cblas_dgemv(CblasColMajor, CblasNoTrans, np0, nd, 1.0, U0, np0, dqold, 1, 0.0, dqp, 1);
  cblas_dgemv(CblasColMajor, CblasNoTrans, np, nd, 1.0, U, np, g, 1, 0.0, gp, 1);
}

void RemapPRIM(int np, int np0, int nmap, int iunit, const int* map, double* c1, double* c2,
               double* M, double* goldp, double* dqp, double* Hp, double* gp) {
  // An inserted primitive shifts later entries up, which would overwrite old values not yet read;
  // hence the copies.
  std::copy_n(goldp, np0, c1);
  std::copy_n(dqp, np0, c2);
  // The walk of the map: f(new index, old index or -1 for a new primitive).
  auto walk = [&](const auto& f) {
    int j = 0, k = 0;
    for (int m = 0; m < nmap; ++m) {
      if (map[m] == 0) f(k++, j++);
      else if (map[m] == 1) f(k++, -1);
      else ++j;
    }
  };
  walk([&](int k, int j) {
    goldp[k] = j < 0 ? 0.0 : c1[j];
    dqp[k] = j < 0 ? 0.0 : c2[j];
  });
  const std::size_t n0 = std::size_t(np0), n = std::size_t(np);
  // Columns are renumbered first, into M (np0 by np), then rows on the way back, so Hp needs room
  // for the larger of the two sizes.
  walk([&](int k, int j) {
    double* col = M + n0 * std::size_t(k);
    if (j < 0) std::fill_n(col, n0, 0.0);
    else std::copy_n(Hp + n0 * std::size_t(j), n0, col);
  });
  for (int c = 0; c < np; ++c) {
    const double* from = M + n0 * std::size_t(c);
    double* to = Hp + n * std::size_t(c);
    walk([&](int k, int j) { to[k] = j < 0 ? 0.0 : from[j]; });
  }
  walk([&](int k, int j) {
    if (j >= 0) return;
    // A new primitive starts uncoupled, with just this diagonal element. Its old gradient, step
    // and current gradient are 0, so UpdHESS given these arrays finds r = 0 there and leaves its
    // row alone.
    Hp[std::size_t(k) * (n + 1)] = iunit == 1 ? 1.0 : 0.2;
    gp[k] = 0.0;
  });
}

}  // namespace xal
