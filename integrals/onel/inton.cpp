/*
 * Builds one-electron matrices shell pair by shell pair. inton turns the kind into a list of
 * operator terms, has pair_block sum and contract their primitive blocks, and places the result in
 * the packed lower triangle; intonsp and ovl2bsp give the block of one pair directly, the latter
 * across two basis sets. Work space comes from the pool and is released in the same routine.
 * onethr, which inton sets, is the screening threshold that pair_block uses.
 */
#include "integrals/onel/inton.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/shelltypes.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "integrals/onel/onepair.h"
#include "integrals/onel/sphtr.h"
#include "integrals/setup/settings.h"
#include "framework/shlang.h"

namespace xal {

namespace {

constexpr int kMaxCart = kMaxCartComp;
constexpr int kMaxContr = 9;  // contractions of one shell (words 2..10)

// One operator term of a pair block: kernel code, centre of code 6, factor,
// and the screening weight of code 6 (below 0: no screening).
struct Term {
  int code;
  int centre;
  double factor;
  double weight;
};

// Per-component contraction coefficients of primitive p of a shell of
// `type` with g+1 contractions and nc Cartesian components: out[c*nc + k].
void prim_coefs(const double* row, int type, int g, int nc, double* out) {
  // An SP shell takes its s coefficient for component 0 and its p coefficient for the rest, so nc
  // = 4 gives row[1], row[2], row[2], row[2]; other shells repeat one coefficient over all
  // components of a contraction.
  if (type == kShellSP) {
    out[0] = row[1];
    for (int k = 1; k < nc; ++k) out[k] = row[2];
    return;
  }
  for (int c = 0; c <= g; ++c)
    for (int k = 0; k < nc; ++k) out[c * nc + k] = row[1 + c];
}

// The contracted block of bra shell i of (inxA, basA) and ket shell j of
// (inxB, basB): the primitive blocks of the terms summed with their
// factors, contracted over the Cartesian components into cart (at least
// kOnelBlock reals), then reduced to spherical components and stored in
// the pair-block order.
void pair_block(OneElWork& w, const int* inxA, const double* basA, int i, const int* inxB,
                const double* basB, int j, const double* nuclei, const Term* terms, int nterm,
                int dir1, int dir2, double* block, double* cart) {
  // A shell entry has 12 integers, and i and j are 1-based. Used here: the primitives run from [0]
  // + 1 to [4], [2] is the size, [3] the number of contractions less one, [11] the type.
  const int* eA = inxA + 12 * (i - 1);
  const int* eB = inxB + 12 * (j - 1);
  const int ti = eA[11], tj = eB[11];
  if (ti == kShellSphericalI || tj == kShellSphericalI)
    fatalerr(1, "intonsp", "spherical i shells (type 13) have no spherical transformation", i, j);
  const int li = shlang(inxA, i), lj = shlang(inxB, j);
  const int nci = ncomp(li), ncj = ncomp(lj);
  const int ni = eA[2], nj = eB[2];
  const int gi = eA[3], gj = eB[3];
  const int na = gi + 1, nb = gj + 1;
  const int csize = nci * ncj;
  // Contraction adds into cart, and a pair with all its primitives screened away must come out as
  // zeros.
  std::fill_n(cart, std::size_t(na) * nb * csize, 0.0);

  bool any_term = false;
  for (int t = 0; t < nterm; ++t)
    if (terms[t].code != 7 && terms[t].code != 8) any_term = true;

  if (any_term) {
    double ca[kMaxContr * kMaxCart], cb[kMaxContr * kMaxCart];
    double prim[kMaxCart * kMaxCart], sum[kMaxCart * kMaxCart];
    constexpr double kTwoOverPi = 0.6366197723675814;
    for (int p = eA[0] + 1; p <= eA[4]; ++p) {
      // A primitive row has 13 reals: the exponent, up to nine coefficients, then the centre from
      // [10].
      const double* rp = basA + 13 * (p - 1);
      const double a = rp[0], sqa = std::sqrt(a);
      const double* A = rp + 10;
      prim_coefs(rp, ti, gi, nci, ca);
      for (int q = eB[0] + 1; q <= eB[4]; ++q) {
        const double* rq = basB + 13 * (q - 1);
        const double b = rq[0], sqb = std::sqrt(b);
        const double* B = rq + 10;
        const double mu = a * b / (a + b);
        const double dx = A[0] - B[0], dy = A[1] - B[1], dz = A[2] - B[2];
        const double r2 = dx * dx + dy * dy + dz * dz;
        // mu / sqrt(ab) equals sqrt(ab) / (a + b), so pref is the overlap of two normalised s
        // Gaussians divided by pi^1.5: for a = b on one centre s^2 = 1/pi and pref is about 0.18.
        const double s = std::sqrt(kTwoOverPi * mu / (sqa * sqb));
        const double pref = s * s * s * std::exp(-mu * r2);
        const double smax = std::max(sqa, sqb);
        bool have = false;
        for (int t = 0; t < nterm; ++t) {
          const Term& tm = terms[t];
          if (tm.code == 7 || tm.code == 8) continue;
          // With onethr = 1e-12, weight 8, pref 1e-14 and smax 2 the estimate is 1.6e-13 and the
          // term is skipped; a weight below 0 is computed whatever the estimate.
          if (tm.code == 6 && tm.weight >= 0.0 && onethr > tm.weight * pref * smax) continue;
          incons(w, li, lj, tm.code, tm.centre, dir1, dir2, a, b, pref, A, B, prim, nuclei);
          // The first term that survives overwrites sum, which therefore needs no clearing; with
          // no survivor the primitive pair is skipped before contraction.
          if (!have) {
            for (int k = 0; k < csize; ++k) sum[k] = tm.factor * prim[k];
            have = true;
          } else {
            for (int k = 0; k < csize; ++k) sum[k] += tm.factor * prim[k];
          }
        }
        if (!have) continue;
        prim_coefs(rq, tj, gj, ncj, cb);
        for (int ci = 0; ci < na; ++ci)
          for (int cj = 0; cj < nb; ++cj) {
            double* out = cart + std::size_t(ci * nb + cj) * csize;
            const double* cbv = cb + cj * ncj;
            for (int x = 0; x < nci; ++x) {
              const double f = ca[ci * nci + x];
              const double* srow = sum + x * ncj;
              double* orow = out + x * ncj;
              for (int y = 0; y < ncj; ++y) orow[y] += f * cbv[y] * srow[y];
            }
          }
      }
    }
  }

  // Spherical reduction of every contraction pair, then the pair-block order.
  double work[kMaxCart * kMaxCart];
  for (int ci = 0; ci < na; ++ci)
    for (int cj = 0; cj < nb; ++cj) {
      double* c = cart + std::size_t(ci * nb + cj) * csize;
      // The bra goes first, while rows are still ncj long; the ket step then works on the ni rows
      // that are left. The lengths passed depend on this order.
      sphtr_slow(ti, work, c, ncj);
      sphtr_fast(tj, work, c, ni);
      // Source blocks stay csize apart, while the results are packed ni * nj apart: 36 against 25
      // for two d shells with 6 Cartesian and 5 spherical components.
      std::memcpy(block + std::size_t(ci * nb + cj) * ni * nj, c, sizeof(double) * ni * nj);
    }
}

// Kernel code of a kind.
int kernel_code(int kind) {
  // Kinds 1 and 9 share code 2 with kind 2; what sets them apart is the attraction terms that
  // inton adds.
  if (kind == 0 || kind == 1) return kind + 1;
  if (kind == 9) return 2;
  return kind;
}

// Letters of a direction argument: blank for 0, x, y, z for 1..3; a
// two-digit code gives the letters of its digits.
std::string dir_letters(int d) {
  auto one = [](int v) { return v >= 1 && v <= 3 ? std::string(1, "xyz"[v - 1]) : " "; };
  if (d > 10) return one(d / 10) + one(d % 10);
  return one(d);
}

void print_heading(int iout, int kind, int n, int dir1, int dir2) {
  static constexpr const char* kNames[10] = {"ovrlap", "h0-mtx", "kinetic", "dipole", "rsquare",
                                             "secmms", "nucpot", "efield",  "fdgrad", "h0-str"};
  const std::string name = kind >= 0 && kind <= 9 ? std::string(kNames[kind]).substr(0, 6) : "";
  io::write_line(iout,
                 rtrim(fmt::ff("(a6,i6,3x,a,a)", {name, n, dir_letters(dir1), dir_letters(dir2)})));
}

}  // namespace

void print_onel_matrix(int iout, std::string_view title, const double* result) {
  const int ncf = getivalf(key::ncf);
  io::write_line(iout, std::string(title));
  std::vector<fmt::FArg> row;
  for (int mu = 1; mu <= ncf; ++mu) {
    row.clear();
    // Row mu starts after the mu(mu-1)/2 elements of the rows before it: row 3 is at 3, 4 and 5.
    const double* r = result + std::size_t(mu) * (mu - 1) / 2;
    for (int nu = 0; nu < mu; ++nu) row.emplace_back(r[nu]);
    io::write_line(iout, fmt::ff("(2x,5f14.9)", std::span<const fmt::FArg>(row)));
  }
}

void refuse_spherical_i(const int* inx, int ncs, std::string_view routine) {
  for (int s = 1; s <= ncs; ++s)
    if (inx[12 * (s - 1) + 11] == kShellSphericalI)
      fatalerr(1, routine,
               "spherical i shells (type 13) are not supported: they have no spherical "
               "transformation",
               s);
}

void inton(int kind, int n, double* result, const int* inx, int dir1, int dir2,
           const double* basis, const double* nuclei, int ncs) {
  const int iprn = getivalf(key::iprn);
  const int iout = getivalf(key::iout);
  onethr = 0.01 * getrvalf(key::ithr);
  refuse_spherical_i(inx, ncs, "inton");
  if (kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 6) dir1 = 0;
  const int code = kernel_code(kind);
  if (iprn == 1) print_heading(iout, kind, n, dir1, dir2);

  PoolWord ipair = 0, icart = 0;
  getmem(kOnelBlock, ipair);
  getmem(kOnelBlock, icart);
  double* pairblk = pool_doubles(ipair, kOnelBlock).data();
  double* cart = pool_doubles(icart, kOnelBlock).data();

  // The operator terms: kind 1 all centres, kind 9 the pair's atoms (filled
  // per pair), kind 6 its centre; attraction weighted by -Z under 1 and 9.
  const int ncentre = (kind == 1 || kind == 9) ? std::max(n, 0) : 0;
  std::vector<Term> terms;
  terms.reserve(std::size_t(ncentre) + 3);
  terms.push_back({code, 0, 1.0, -1.0});
  if (kind == 6) {
    if (n < 1) fatalerr(2, "inton", "the centre of the potential must be 1 or more", n);
    // The operator carries no charge: screen by at least weight 1, so that
    // a centre of charge 0 still gets its potential.
    terms[0] = {6, n, 1.0, std::max(std::abs(nuclei[5 * (n - 1)]), 1.0)};
  }
  auto attraction = [&](int c) {
    const double z = nuclei[5 * (c - 1)];
    terms.push_back({6, c, -z, std::abs(z)});
  };
  // For kind 1 the list is complete before the pair loop, n being the number of centres; n of 0 or
  // less leaves the code 2 term alone.
  if (kind == 1)
    for (int c = 1; c <= ncentre; ++c) attraction(c);

  OneElWork w;  // the kernels' tables, reused for every pair
  bool stored = false;
  for (int i = 1; i <= ncs; ++i) {
    const int* ei = inx + 12 * (i - 1);
    const int ni = ei[2], gi = ei[3], fi = ei[10];
    for (int j = 1; j <= i; ++j) {
      const int* ej = inx + 12 * (j - 1);
      const int nj = ej[2], gj = ej[3], fj = ej[10];
      if (kind == 9) {
        // Drops the previous pair's attraction terms and keeps the operator in terms[0]; the aj !=
        // ai test below then adds a shared atom just once.
        terms.resize(1);
        const int ai = ei[1], aj = ej[1];
        if (ai >= 1 && ai <= ncentre) attraction(ai);
        if (aj >= 1 && aj <= ncentre && aj != ai) attraction(aj);
      }
      pair_block(w, inx, basis, i, inx, basis, j, nuclei, terms.data(), int(terms.size()), dir1,
                 dir2, pairblk, cart);
      const double* blk = pairblk;
      for (int ci = 0; ci <= gi; ++ci)
        for (int cj = 0; cj <= gj; ++cj)
          for (int a = 1; a <= ni; ++a) {
            const int mu = fi + ci * ni + a;
            // The extra - 1 lets nu stay 1-based: mu = 3, nu = 2 lands at 3 + 2 - 1 = 4.
            double* row = result + std::size_t(mu) * (mu - 1) / 2 - 1;
            // blk advances even for elements that are not stored: on a diagonal shell pair the
            // part above the diagonal is passed over in step, so the elements after it keep their
            // places.
            for (int b = 1; b <= nj; ++b, ++blk) {
              const int nu = fj + cj * nj + b;
              if (nu <= mu) {
                row[nu] = *blk;
                stored = true;
              }
            }
          }
    }
  }
  if (iprn == 1 && stored) print_onel_matrix(iout, " Matrix  from inton", result);
  relmem(2);
}

void inton(IntonArgs& a) {
  inton(a.kind, a.n, a.result, a.inx, a.dir1, a.dir2, a.basis, a.nuclei, a.ncs);
}

void intonsp(int i, int j, int nj, int ni, int gj, int gi, const double* basis,
             const double* nuclei, double* block, const int* inx, int code, int centre, int dir1,
             int dir2) {
  // onethr is not set here, so a code 6 term is screened with the value it already holds. Sizes
  // and contraction counts come from the shell table.
  const Term t{code, centre, 1.0, code == 6 ? std::abs(nuclei[5 * (centre - 1)]) : -1.0};
  PoolWord icart = 0;
  getmem(kOnelBlock, icart);
  OneElWork w;
  pair_block(w, inx, basis, i, inx, basis, j, nuclei, &t, 1, dir1, dir2, block,
             pool_doubles(icart, kOnelBlock).data());
  relmem(1);
}

void ovl2bsp(int i, int j, int nj, int ni, int gj, int gi, const double* basis1,
             const double* basis2, const double* nuclei, double* block, const int* inx1,
             const int* inx2, int code, int centre, int dir1, int dir2) {
  // The weight of -1 switches screening off for every code. Bra shells come from the first basis
  // and ket shells from the second, so i and j number separate lists and need no order.
  const Term t{code, centre, 1.0, -1.0};
  PoolWord icart = 0;
  getmem(kOnelBlock, icart);
  OneElWork w;
  pair_block(w, inx1, basis1, i, inx2, basis2, j, nuclei, &t, 1, dir1, dir2, block,
             pool_doubles(icart, kOnelBlock).data());
  relmem(1);
}

}  // namespace xal
