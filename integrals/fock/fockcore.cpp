#include "integrals/fock/fockcore.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "framework/fatal.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "integrals/engine/qrtlists.h"
#include "integrals/fock/fockupd.h"
#include "integrals/fock/intdisk.h"
#include "integrals/fock/intstore.h"
#include "integrals/setup/intplan.h"
#include "integrals/setup/settings.h"

namespace xal {

namespace {

using Pos = std::int64_t;

// The six 0-based packed positions of (a, b, c, d) in canonical order,
// handed to add(x, ij, kl, ik, jl, jk, il) (fockupd.h order).
template <class Add>
[[gnu::always_inline]] inline void add_value(double x, int a, int b, int c, int d, const int* tri,
                                            Add& add) {
  auto T = [tri](int i) { return Pos(tri[i - 1]); };
  int o[4];
  qrtorder(a, b, c, d, o);
  const int i = o[0], j = o[1], k = o[2], l = o[3];
  const Pos ij = T(i) + j - 1, kl = T(k) + l - 1, ik = T(i) + k - 1, il = T(i) + l - 1;
  const Pos jk = j >= k ? T(j) + k - 1 : T(k) + j - 1;
  const Pos jl = j >= l ? T(j) + l - 1 : T(l) + j - 1;
  add(x, ij, kl, ik, jl, jk, il);
}

// Walks every stored value in memory. Returns the number of values taken.
template <class Add>
std::int64_t walk_core(const CoreStore& st, int nblocks, const int* tri, Add add) {
  std::int64_t v = 0, q = 0;
  for (int b = 0; b < nblocks; ++b) {
    const int s1 = get16(st.size[0], b), s2 = get16(st.size[1], b);
    const int s3 = get16(st.size[2], b), s4 = get16(st.size[3], b);
    const int nq = st.counts[b];
    for (int n = 0; n < nq; ++n, ++q) {
      const int fa = get16(st.off[0], q), fb = get16(st.off[1], q);
      const int fc = get16(st.off[2], q), fd = get16(st.off[3], q);
      for (int a = fa + 1; a <= fa + s1; ++a)
        for (int bb = fb + 1; bb <= fb + s2; ++bb)
          for (int c = fc + 1; c <= fc + s3; ++c)
            for (int d = fd + 1; d <= fd + s4; ++d) add_value(st.values[v++], a, bb, c, d, tri, add);
    }
  }
  return v;
}

void convert(double A, double B, double* F) {
  if (A == B) return;
  const std::int64_t n = std::int64_t(twelcom.ncf) * (twelcom.ncf + 1) / 2;
  const double f = A / B;
  for (std::int64_t k = 0; k < n; ++k) F[k] *= f;
}

}  // namespace

void fock_corex(const CoreStore& st, std::int64_t intx, int nblocks, double A, double B,
                const int* tri, const double* D, double* F) {
  const std::int64_t taken = walk_core(st, nblocks, tri, ClosedAdd<true>{D, F, 1.0});
  convert(A, B, F);
  if (taken != intx) fatalerr(1, "fock_core", "integrals .ne. intx", intx, taken);
}

void coul_core(const CoreStore& st, int nblocks, double A, double B, const int* tri,
               const double* D, double* F) {
  walk_core(st, nblocks, tri, ClosedAdd<false>{D, F, 0.0});
  convert(A, B, F);
}

void fockx_core(double xfac, const CoreStore& st, int nblocks, double A, double B, const int* tri,
                const double* D, double* F) {
  walk_core(st, nblocks, tri, ClosedAdd<true>{D, F, xfac});
  convert(A, B, F);
}

void fock_core(const CoreStore& st, std::int64_t intx, int nblocks, double A, double B,
               const int* tri, const double* Da, const double* Db, const double* Dt, double* Fa,
               double* Fb) {
  const std::int64_t taken =
      walk_core(st, nblocks, tri, OpenAdd<true>{Da, Db, Dt, Fa, Fb, 1.0});
  convert(A, B, Fa);
  convert(A, B, Fb);
  if (taken != intx) fatalerr(1, "fock_core", "integrals NE intx", intx, taken);
}

void coul_coreU(const CoreStore& st, int nblocks, double A, double B, const int* tri,
                const double* Dt, double* Fa, double* Fb) {
  walk_core(st, nblocks, tri, OpenAdd<false>{nullptr, nullptr, Dt, Fa, Fb, 0.0});
  convert(A, B, Fa);
  convert(A, B, Fb);
}

void fockx_coreU(double xfac, const CoreStore& st, int nblocks, double A, double B,
                 const int* tri, const double* Da, const double* Db, const double* Dt, double* Fa,
                 double* Fb) {
  walk_core(st, nblocks, tri, OpenAdd<true>{Da, Db, Dt, Fa, Fb, xfac});
  convert(A, B, Fa);
  convert(A, B, Fb);
}

CoreStore core_store() {
  const StorCom& s = storcom;
  CoreStore c;
  c.values = bl(s.incint);
  const int lab[4] = {s.inclab1, s.inclab2, s.inclab3, s.inclab4};
  const int pk[4] = {s.incpk1, s.incpk2, s.incpk3, s.incpk4};
  for (int i = 0; i < 4; ++i) {
    c.off[i] = bl(lab[i]);
    c.size[i] = bl(pk[i]);
  }
  c.counts = pool_ints(s.incblk, std::max(s.incnblk, 1)).data();
  return c;
}

namespace {

// Adds the cpu and elapsed seconds since (c0, w0) to t (none when null).
void lap(double* t, double c0, double w0) {
  if (!t) return;
  t[0] += cpusecs() - c0;
  t[1] += wallsecs() - w0;
}

// Reads one record group and walks its values above the cut-off 0.5 B/A;
// the last group scales the matrices F[0..nf-1] by A/B.
template <class Add>
void walk_disk(const DiskGroup& g, double A, double B, const int* tri, Add add,
               std::initializer_list<double*> F) {
  const double m = std::min(4.0 * std::sqrt(twelcom.denmax), 1.0);
  const bool read72 = B < 1.0e-7 * m, read62 = B < 1.0e-6 * m;
  const double cut = 0.5 * B / A;
  double c0 = cpusecs(), w0 = wallsecs();
  rdi2arr(161, g.sizes, 4 * std::int64_t(g.nblk));
  rdi2arr(162, g.qcounts, g.nblk);
  rdi2arr(163, g.labels, 4 * std::int64_t(g.nquart));
  lap(g.table_time, c0, w0);
  std::int64_t q = 0;
  for (int grp = 0; grp < g.ngrp; ++grp) {
    const int* N = g.counts + 5 * grp;
    c0 = cpusecs(), w0 = wallsecs();
    if (read72 && N[kC72] > 0) rdi2arr(166, g.b16[0], N[kC72]);
    if (read62 && N[kC62] > 0) rdi2arr(167, g.b16[1], N[kC62]);
    if (N[kCI2] > 0) rdi2arr(164, g.b16[2], N[kCI2]);
    if (N[kCI4] > 0) rdi4arr(164, g.b4, N[kCI4]);
    if (N[kCR8] > 0) rdr8arr(164, g.b8, N[kCR8]);
    lap(g.value_time, c0, w0);
    std::int64_t pos[5] = {};
    for (int b = g.pairs[2 * grp]; b <= g.pairs[2 * grp + 1]; ++b) {
      const std::int16_t* sz = g.sizes + 4 * std::size_t(b - 1);
      const int nq = g.qcounts[b - 1];
      for (int n = 0; n < nq; ++n, ++q) {
        int l[4] = {g.labels[4 * q], g.labels[4 * q + 1], g.labels[4 * q + 2], g.labels[4 * q + 3]};
        int cls = kC72;
        if (N[kCR8] > 0 && l[0] < 0) cls = kCR8, l[0] = -l[0];
        else if (N[kCI4] > 0 && l[1] < 0) cls = kCI4, l[1] = -l[1];
        else if (N[kCI2] > 0 && l[2] < 0) cls = kCI2, l[2] = -l[2];
        else if (N[kC62] > 0 && l[3] < 0) cls = kC62, l[3] = -l[3];
        if (pos[cls] >= N[cls] || (cls == kC62 && !read62) || (cls == kC72 && !read72)) continue;
        std::int64_t& k = pos[cls];
        auto each = [&](auto value) {
          for (int a = l[0]; a < l[0] + sz[0]; ++a)
            for (int bb = l[1]; bb < l[1] + sz[1]; ++bb)
              for (int c = l[2]; c < l[2] + sz[2]; ++c)
                for (int d = l[3]; d < l[3] + sz[3]; ++d) {
                  const double t = value(k++);
                  if (std::abs(t) > cut) add_value(t, a, bb, c, d, tri, add);
                }
        };
        if (cls == kCR8)
          each([&g](std::int64_t i) { return g.b8[i]; });
        else if (cls == kCI4)
          each([&g](std::int64_t i) { return double(g.b4[i]); });
        else
          each([&g, cls](std::int64_t i) { return double(g.b16[cls][i]); });
      }
    }
  }
  if (g.last)
    for (double* f : F) convert(A, B, f);
}

}  // namespace

void fock_disk(const DiskGroup& g, double A, double B, const int* tri, const double* D, double* F,
               bool coulomb_only) {
  if (coulomb_only)
    walk_disk(g, A, B, tri, ClosedAdd<false>{D, F, 0.0}, {F});
  else
    walk_disk(g, A, B, tri, ClosedAdd<true>{D, F, 1.0}, {F});
}

void fockx_disk(double xfac, const DiskGroup& g, double A, double B, const int* tri,
                const double* D, double* F) {
  walk_disk(g, A, B, tri, ClosedAdd<true>{D, F, xfac}, {F});
}

void fock_diskU(const DiskGroup& g, double A, double B, const int* tri, const double* Da,
                const double* Db, const double* Dt, double* Fa, double* Fb) {
  walk_disk(g, A, B, tri, OpenAdd<true>{Da, Db, Dt, Fa, Fb, 1.0}, {Fa, Fb});
}

void fockx_diskU(double xfac, const DiskGroup& g, double A, double B, const int* tri,
                 const double* Da, const double* Db, const double* Dt, double* Fa, double* Fb) {
  walk_disk(g, A, B, tri, OpenAdd<true>{Da, Db, Dt, Fa, Fb, xfac}, {Fa, Fb});
}

void coul_diskU(const DiskGroup& g, double A, double B, const int* tri, const double* Dt,
                double* Fa, double* Fb) {
  walk_disk(g, A, B, tri, OpenAdd<false>{nullptr, nullptr, Dt, Fa, Fb, 0.0}, {Fa, Fb});
}

}  // namespace xal
