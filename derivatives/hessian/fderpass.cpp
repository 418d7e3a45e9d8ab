/*
 * Splits the atoms into passes that fit the free pool, scales each finished pass, moves it between
 * the pass buffer and direct-access records, and applies symmetry to the records. The buffer runs
 * over component first, then atom, then packed pair; a record holds one atom with component 0's
 * whole triangle first, so transfers between the two transpose. FderPasses must run before the
 * buffers are taken, and the symmetry steps need the records already written.
 */
#include "derivatives/hessian/fderpass.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "integrals/onel/symovl.h"

namespace xal {

namespace {

constexpr PoolWord kReserve = 1000000;

[[noreturn]] void memory_stop(int iout, PoolWord needed, PoolWord available) {
  io::write_line(iout, " not enough memory to handle one atom in Fder");
  io::write_line(iout, fmt::ld({" needed =", needed, " available =", available}));
  io::write_line(iout, fmt::ld({" increase declared memory by  =", needed - available}));
  io::flush(iout);
  slvstop();
  fatalerr(1, "Analytical Hessian Module", "stopped because of memory problem in hess2e1",
           needed, available);
}

// 0-based packed position of functions a, b (1-based).
inline int packed(int a, int b) {
  // Ordering the two makes the argument order irrelevant: packed(2, 3) and packed(3, 2) both give
  // 3 * 2 / 2 + 2 - 1 = 4.
  const int i = std::max(a, b), j = std::min(a, b);
  return i * (i - 1) / 2 + j - 1;
}

// Component c of atom p (0-based) of packed element e in a buffer of n atoms.
inline std::size_t at(int n, int e, int p, int c) {
  return (std::size_t(e) * n + p) * 3 + c;
}

void gather(int ntri, int nat, int p, const double* F, double* rec) {
  for (int e = 0; e < ntri; ++e)
    for (int c = 0; c < 3; ++c) rec[std::size_t(c) * ntri + e] = F[at(nat, e, p, c)];
}

void write_pass(int unit, int ntri, int first, int last, const double* F, double* scratch,
                const int* list) {
  const int nat = last - first + 1;
  for (int i = first; i <= last; ++i) {
    // Without a list the record number is the atom number; with one, entry i - 1 names the record,
    // so unique atoms land on their own records.
    gather(ntri, nat, i - first, F, scratch);
    slv_targets().wrdirec(unit, list ? list[i - 1] : i, 3 * ntri, scratch);
  }
}

void axis_signs(int code, int s[3]) { symop_signs(code, s[0], s[1], s[2]); }

}  // namespace

// Assigns to out the record of the image atom, so out must not overlap in. Every element gets set
// only because the function images form a permutation.
void fder_image(int ncf, int ntri, const int* symfun, int op, const int s[3], const double* in,
                double* out) {
  int e = 0;
  for (int k = 1; k <= ncf; ++k) {
    const int K = symfun[op + 7 * (k - 1)];
    for (int l = 1; l <= k; ++l, ++e) {
      const int L = symfun[op + 7 * (l - 1)];
      // A negative entry means the image function changes sign, and two negatives cancel: K = -3,
      // L = -2 gives sig = 1 and element 4.
      const int sig = (K < 0) != (L < 0) ? -1 : 1;
      const int m = packed(std::abs(K), std::abs(L));
      for (int c = 0; c < 3; ++c)
        out[std::size_t(c) * ntri + m] = s[c] * sig * in[std::size_t(c) * ntri + e];
    }
  }
}

void fder_pass_count(const char* head, int npass) {
  const int iout = getivalf(key::iout);
  io::write_line(iout, "");
  io::write_line(iout, npass == 1 ? std::string(head) + "1 pass"
                                  : std::string(head) + fmt::I(npass, 2) + " passes");
  io::write_line(iout, "");
  io::flush(iout);
}

void fder_pass_line(const char* what, int p, int n) {
  const int iout = getivalf(key::iout);
  io::write_line(iout, std::string("  ") + what + " " + fmt::I(p, 3) + " time for " + fmt::I(n, 3) +
                           " atoms");
  io::write_line(iout, "");
  io::flush(iout);
}

void FderPasses(int idft, bool closed, int n, int ntri, int& npass, int& natpass) {
  const int iout = getivalf(key::iout);
  const PoolWord lcore = getivalf(key::lcore);
  PoolWord f = 0;
  // The empty request only reads off the next free position. The space counted is what remains
  // after the blocks now held, so callers take their lasting blocks first.
  getmem(0, f);
  relmem(1);
  const PoolWord fre = lcore - f;
  const PoolWord available = fre - kReserve;
  const PoolWord t = ntri;
  const bool symstep = getivalf(key::nsym) > 0 && idft == 0;
  // Minimum for one atom: a block of 3 ntri per spin and a record of 3 ntri as scratch. The
  // symmetry step adds its two records, 6 ntri.
  PoolWord needed = (closed ? 6 : 9) * t;
  if (symstep) needed += 6 * t;
  if (available < needed) memory_stop(iout, needed, available);
  // The 1 taken off is the scratch record. Room for 9 records leaves 8 atoms closed shell, halved
  // to 4 open shell, where each atom needs two blocks.
  PoolWord k = symstep ? (fre - 6 * t - kReserve) / (3 * t) - 1 : available / (3 * t) - 1;
  if (!closed) k /= 2;
  k = std::clamp<PoolWord>(k, 0, n);
  if (k == 0) {
    natpass = 0;
    memory_stop(iout, needed, available);
  }
  // Both divisions round up, which evens out the passes without exceeding k: n = 10, k = 6 gives 2
  // passes of 5, not 6 and 4.
  npass = int((n + k - 1) / k);
  natpass = (n + npass - 1) / npass;
}

void FderPassTab(int n, int natpass, int npass, int* table) {
  for (int p = 1; p <= npass; ++p) {
    table[2 * (p - 1)] = (p - 1) * natpass + 1;
    // The last pass takes what is left: n = 10 in 3 passes of 4 gives 1..4, 5..8 and 9..10.
    table[2 * (p - 1) + 1] = p == npass ? n : p * natpass;
  }
}

void FderScaleC(int ncf, int nat, double* F, double scale) {
  const double off = 0.5 * scale;
  int e = 0;
  for (int i = 1; i <= ncf; ++i)
    for (int j = 1; j <= i; ++j, ++e) {
      const double f = i == j ? scale : off;
      double* x = F + at(nat, e, 0, 0);
      for (int q = 0; q < 3 * nat; ++q) x[q] *= f;
    }
}

void FderScaleU(int ncf, int nat, double* FA, double* FB, double scale) {
  int e = 0;
  for (int i = 1; i <= ncf; ++i)
    for (int j = 1; j <= i; ++j, ++e) {
      // Same two-to-one ratio of diagonal to off-diagonal as in FderScaleC, with both factors
      // twice as large.
      const double f = i == j ? 2.0 * scale : scale;
      double *a = FA + at(nat, e, 0, 0), *b = FB + at(nat, e, 0, 0);
      for (int q = 0; q < 3 * nat; ++q) {
        a[q] *= f;
        b[q] *= f;
      }
    }
}

void FderWrAll(int unit, int ntri, int first, int last, const double* F, double* scratch) {
  write_pass(unit, ntri, first, last, F, scratch, nullptr);
}

void FderWrUnq(int unit, int ntri, int first, int last, const double* F, double* scratch,
               const int* list) {
  write_pass(unit, ntri, first, last, F, scratch, list);
}

void FderRdUnq(int unit, int ntri, int first, int last, double* F, double* scratch,
               const int* list) {
  const int nat = last - first + 1;
  for (int i = first; i <= last; ++i) {
    slv_targets().rddirec(unit, list[i - 1], 3 * ntri, scratch);
    for (int e = 0; e < ntri; ++e)
      for (int c = 0; c < 3; ++c) F[at(nat, e, i - first, c)] = scratch[std::size_t(c) * ntri + e];
  }
}

// Reads, adds and writes back, so the records must exist, and a repeated call adds the terms
// again.
void FderAddRec(int unit, int ntri, int first, int last, const double* F, double* scratch) {
  const int nat = last - first + 1;
  for (int i = first; i <= last; ++i) {
    slv_targets().rddirec(unit, i, 3 * ntri, scratch);
    for (int e = 0; e < ntri; ++e)
      for (int c = 0; c < 3; ++c) scratch[std::size_t(c) * ntri + e] += F[at(nat, e, i - first, c)];
    slv_targets().wrdirec(unit, i, 3 * ntri, scratch);
  }
}

void FderPrint(int unit, int iout, int atom, int ncf, int ntri, double* scratch) {
  slv_targets().rddirec(unit, atom, 3 * ntri, scratch);
  static constexpr const char* kTitle[3] = {" X-derivative Fock matrix is:",
                                            " Y-derivative Fock matrix is:",
                                            " Z-derivative Fock matrix is:"};
  std::vector<fmt::FArg> row;
  for (int c = 0; c < 3; ++c) {
    io::write_line(iout, fmt::ld({" Atom:", atom, kTitle[c]}));
    const double* x = scratch + std::size_t(c) * ntri;
    for (int i = 1; i <= ncf; ++i) {
      row.clear();
      for (int j = 1; j <= i; ++j) row.emplace_back(x[i * (i - 1) / 2 + j - 1]);
      io::write_lines(iout, fmt::ff("(1X,6(2X,F10.6))", row));
    }
  }
}

void FderSymGen(int unit, int offset, int nsym, int ncf, int ntri, int na, double* scratch,
                const int* nsyo, const int* symfun, const int* symnu, int natunq,
                const int* listunq) {
  double* in = scratch;
  double* out = scratch + 3 * std::size_t(ntri);
  for (int i = 0; i < nsym; ++i) {
    int s[3];
    axis_signs(nsyo[i], s);
    for (int j = 0; j < natunq; ++j) {
      const int A = listunq[j];
      const int B = symnu[A - 1 + std::size_t(na) * i];
      // An atom mapped onto itself already has its record. If several operations reach the same B,
      // its record is overwritten from A each time, not summed.
      if (B == A) continue;
      slv_targets().rddirec(unit, A + offset, 3 * ntri, in);
      fder_image(ncf, ntri, symfun, i, s, in, out);
      slv_targets().wrdirec(unit, B + offset, 3 * ntri, out);
    }
  }
}

// Replaces the records by their sum with their image, one generator after another, each working on
// the result of the one before. scratch must hold two records.
void FderSymAvg(int unit, int ngener, int ncf, int ntri, int na, double* scratch, const int* nsyo,
                const int* symfun, const int* symnu) {
  double* W1 = scratch;
  double* W2 = scratch + 3 * std::size_t(ntri);
  for (int g = 0; g < ngener; ++g) {
    int s[3];
    axis_signs(nsyo[g], s);
    for (int m = 1; m <= na; ++m) {
      const int a = symnu[m - 1 + std::size_t(na) * g];
      slv_targets().rddirec(unit, m, 3 * ntri, W1);
      if (a != m) slv_targets().rddirec(unit, a, 3 * ntri, W2);
      int j = 0;
      for (int k = 1; k <= ncf; ++k) {
        const int K = symfun[g + 7 * (k - 1)];
        for (int l = 1; l <= k; ++l, ++j) {
          const int L = symfun[g + 7 * (l - 1)];
          const int E = packed(std::abs(K), std::abs(L));
          const int sig = (K < 0) != (L < 0) ? -1 : 1;
          for (int c = 0; c < 3; ++c) {
            double* w1 = W1 + std::size_t(c) * ntri;
            const double f = s[c] * sig;
            if (a == m) {
              double t = f * w1[E] + w1[j];
              // For an operation that is its own inverse, a pair of elements is met twice and the
              // second visit must change nothing: 3 and 1 with f = 1 become 4 and 4, then 4 + 4 is
              // halved to 4. An element that is its own image is met once, so it doubles for f = 1
              // and vanishes for f = -1.
              if (j > E) t *= 0.5;
              w1[j] = t;
              w1[E] = f * t;
            } else {
              double* w2 = W2 + std::size_t(c) * ntri;
              double t = f * w2[E] + w1[j];
              // The pair returns when m and a change places, so here the atom numbers decide which
              // visit halves.
              if (m > a) t *= 0.5;
              w1[j] = t;
              w2[E] = f * t;
            }
          }
        }
      }
      slv_targets().wrdirec(unit, m, 3 * ntri, W1);
      if (a != m) slv_targets().wrdirec(unit, a, 3 * ntri, W2);
    }
  }
}

}  // namespace xal
