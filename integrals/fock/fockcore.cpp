/*
 * Adds stored two-electron integrals to packed Fock matrices, from the store in memory or from one
 * disk record group per call. Each entry point picks an adder of fockupd.h (closed or open shell,
 * with or without exchange), and a shared walker expands the quartets into function quadruples and
 * hands the adder six packed positions per value. Sums are gathered in units of the storage
 * threshold A and brought to the current threshold B by one scaling of the whole matrix, so F must
 * hold nothing else on entry.
 */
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
#include "integrals/fock/storewalk.h"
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
  // tri[i - 1] is i(i - 1)/2, so the 0-based position of (3, 2) is 3 + 2 - 1 = 4.
  auto T = [tri](int i) { return Pos(tri[i - 1]); };
  int o[4];
  qrtorder(a, b, c, d, o);
  const int i = o[0], j = o[1], k = o[2], l = o[3];
  const Pos ij = T(i) + j - 1, kl = T(k) + l - 1, ik = T(i) + k - 1, il = T(i) + l - 1;
  // Canonical order puts i first but leaves j unordered against k and l, so these two pairs need a
  // test. For (4, 1, 3, 2), jk becomes T(3) + 1 - 1 = 3 and jl becomes T(2) + 1 - 1 = 1.
  const Pos jk = j >= k ? T(j) + k - 1 : T(k) + j - 1;
  const Pos jl = j >= l ? T(j) + l - 1 : T(l) + j - 1;
  add(x, ij, kl, ik, jl, jk, il);
}

// Walks every stored value in memory. Returns the number of values taken.
template <class Add>
std::int64_t walk_core(const CoreStore& st, int nblocks, const int* tri, Add add) {
  return walk_core_quartets(st, nblocks, [&](const int* o, const int* n, const double* x) {
    // The loops must run with d fastest, as the values are stored; x is advanced once per
    // quadruple and carries no index of its own.
    for (int a = o[0] + 1; a <= o[0] + n[0]; ++a)
      for (int b = o[1] + 1; b <= o[1] + n[1]; ++b)
        for (int c = o[2] + 1; c <= o[2] + n[2]; ++c)
          for (int d = o[3] + 1; d <= o[3] + n[3]; ++d) add_value(*x++, a, b, c, d, tri, add);
  });
}

// Scales F from units of A to units of B; with A = 1e-10 and B = 1e-9 each element is multiplied
// by 0.1. The length comes from twelcom.ncf, widened before the product because ncf (ncf + 1) can
// exceed an int.
void convert(double A, double B, double* F) {
  if (A == B) return;
  const std::int64_t n = std::int64_t(twelcom.ncf) * (twelcom.ncf + 1) / 2;
  const double f = A / B;
  for (std::int64_t k = 0; k < n; ++k) F[k] *= f;
}

}  // namespace

// The count is compared only after F has been updated and scaled; a store that yields a different
// number of values than intx stops the program.
void fock_corex(const CoreStore& st, std::int64_t intx, int nblocks, double A, double B,
                const int* tri, const double* D, double* F) {
  const std::int64_t taken = walk_core(st, nblocks, tri, ClosedAdd<true>{D, F, 1.0});
  convert(A, B, F);
  if (taken != intx) fatalerr(1, "fock_core", "integrals .ne. intx", intx, taken);
}

// Coulomb part alone: the adder is built without exchange, so its factor of 0 is a placeholder.
// The number of values walked is not compared with an expected count.
void coul_core(const CoreStore& st, int nblocks, double A, double B, const int* tri,
               const double* D, double* F) {
  walk_core(st, nblocks, tri, ClosedAdd<false>{D, F, 0.0});
  convert(A, B, F);
}

// As fock_corex with the exchange weighted by xfac, but without the count check.
void fockx_core(double xfac, const CoreStore& st, int nblocks, double A, double B, const int* tri,
                const double* D, double* F) {
  walk_core(st, nblocks, tri, ClosedAdd<true>{D, F, xfac});
  convert(A, B, F);
}

// Both spin matrices are filled in one walk and must both be scaled, since each holds sums in
// units of A.
void fock_core(const CoreStore& st, std::int64_t intx, int nblocks, double A, double B,
               const int* tri, const double* Da, const double* Db, const double* Dt, double* Fa,
               double* Fb) {
  const std::int64_t taken =
      walk_core(st, nblocks, tri, OpenAdd<true>{Da, Db, Dt, Fa, Fb, 1.0});
  convert(A, B, Fa);
  convert(A, B, Fb);
  if (taken != intx) fatalerr(1, "fock_core", "integrals NE intx", intx, taken);
}

// The spin densities are null because the adder without exchange works from Dt alone.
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

// Turns the 1-based pool offsets held in storcom into pointers. At least one word is requested for
// the block counts, so an empty store still asks for a valid length.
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

// Walks the values of one record group above the cut-off 0.5 B/A; the last
// group scales the matrices F by A/B.
template <class Add>
void walk_disk(const DiskGroup& g, double A, double B, const int* tri, Add add,
               std::initializer_list<double*> F) {
  // A stored value t is worth t A/B in current units, so this keeps what exceeds 0.5 there. With A
  // = 1e-10 and B = 1e-9 the cut is 5: a value of 7 counts as 0.7 and stays, 4 counts as 0.4 and
  // is dropped.
  const double cut = 0.5 * B / A;
  walk_disk_group(g, B, [&](const int* o, const int* n, const auto* x) {
    for (int a = o[0] + 1; a <= o[0] + n[0]; ++a)
      for (int b = o[1] + 1; b <= o[1] + n[1]; ++b)
        for (int c = o[2] + 1; c <= o[2] + n[2]; ++c)
          for (int d = o[3] + 1; d <= o[3] + n[3]; ++d) {
            // The pointer moves before the test, so a dropped value still uses up its place and
            // later values keep their labels.
            const double t = double(*x++);
            if (std::abs(t) > cut) add_value(t, a, b, c, d, tri, add);
          }
  });
  // Earlier groups leave F in units of A; scaling after each one would shrink or grow the first
  // contributions repeatedly.
  if (g.last)
    for (double* f : F) convert(A, B, f);
}

}  // namespace

// Call once per record group with the same F, A and B, the group flagged last at the end, or F
// stays in storage units.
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
