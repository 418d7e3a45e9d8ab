/*
 * Computes one atom's shielding tensor from GIAO one-electron integrals and, on request, splits
 * its paramagnetic part into orbital pairs. nmrorbcon makes one pass over shell pairs that adds to
 * the diamagnetic sums and builds h01, then contracts h01 with the first-order densities. At print
 * level 2 and above it calls nmrpart, which repeats that contraction in an orbital basis and lists
 * the leading pairs through TopList. Both work on the same S block, which holds 9 na diamagnetic
 * values followed by 9 na paramagnetic ones, in atomic units until nmrorbcon scales them at its
 * end.
 */
#include "nmr/nmrorbcon.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "basis/segbasis.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/numeric.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "jobfiles/tapes.h"
#include "nmr/giao1e.h"
#include "nmr/giaopair.h"
#include "nmr/nmrrec.h"

namespace xal {

namespace {

// The largest contributions of a partition: at most 9, in descending order
// of magnitude (a later equal one goes after the earlier).
struct TopList {
  struct Entry {
    double c;
    int q, p;
  };
  std::vector<Entry> e;
  // The new entry goes before the first one of strictly smaller magnitude, or at the end. The list
  // may hold ten entries for a moment before the smallest is dropped. With 5, -3, 1 present,
  // inserting 3 gives 5, -3, 3, 1.
  void insert(double c, int q, int p) {
    auto it = std::find_if(e.begin(), e.end(),
                           [&](const Entry& x) { return std::abs(c) > std::abs(x.c); });
    e.insert(it, {c, q, p});
    if (e.size() > 9) e.pop_back();
  }
  double sum() const {
    double s = 0.0;
    for (const Entry& x : e) s += x.c;
    return s;
  }
  void write(int unit) const {
    io::write_line(unit, "  Top contributions:");
    for (const Entry& x : e)
      io::write_line(unit, "    " + fmt::F(x.c * kPpmFactor, 8, 2) + " ppm" + fmt::I(x.q, 4) +
                               "-->" + fmt::I(x.p, 4));
  }
};

// Also the limit for the isotropic value; 0.02 a.u. is about 0.53 ppm.
constexpr double kSkip = 0.02;  // elements (a.u.) not partitioned

// The tape's overlap and orbitals follow the basis order of the SCF; a
// module that runs on a rearranged basis (sp shells split, general
// contractions segmented) holds its orbitals (rows permuted) at
// nmrarrays.lvec. The rows of both give the map, old function i -> new
// map[i-1] (1-based), by which smat (packed) and coef (square) are brought
// into the module's order. Nothing when the orders agree.
void to_module_order(int ncf, double* smat, double* coef) {
  int tape = 4, pos = 0;
  tapefind(tape, "evec_rhf", pos);
  if (nmrarrays.lvec == 0 || pos == 0) return;
  const std::size_t n = std::size_t(ncf);
  std::vector<double> E(n * n);
  REA(E.data(), ncf * ncf, 4, "evec_rhf");
  const double* L = pool_doubles(nmrarrays.lvec, PoolWord(n * n)).data();
  // Zero marks an old function without a partner yet, which is why the targets are 1-based.
  std::vector<int> map(n, 0);
  std::vector<char> used(n, 0);
  bool same = true;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n && map[i] == 0; ++j) {
      if (used[j]) continue;
      bool eq = true;
      // Rows are compared for exact equality across all orbitals, so both sets must hold
      // bit-identical coefficients. The used flags keep two equal rows from being mapped to the
      // same function.
      for (std::size_t c = 0; c < n && eq; ++c) eq = L[j + c * n] == E[i + c * n];
      if (eq) {
        map[i] = int(j) + 1;
        used[j] = 1;
      }
    }
    if (map[i] == 0) return;  // not the same orbitals: leave the tape's order
    same &= map[i] == int(i) + 1;
  }
  if (same) return;
  std::vector<double> scratch(n * n);
  // Overlap and coefficients must be permuted together, or the product S C formed afterwards would
  // mix two function orders.
  PermTri(map.data(), ncf, smat, scratch.data());
  PermRows(map.data(), ncf, coef, scratch.data());
}
constexpr double kShare = 5.0;  // per cent of an element a listed pair gives at least

}  // namespace

void nmrpart(const double* S, int u, int na, int ncf, PoolWord id1, PoolWord ih01) {
  const int out = 6;
  const PoolWord ntri = PoolWord(ncf) * (ncf + 1) / 2;
  // The paramagnetic block begins after the 9 na diamagnetic values; u is 1-based. For na = 3 and
  // u = 2 the offset is 27 + 9 = 36.
  const double* para = S + 9 * std::size_t(na) + 9 * std::size_t(u - 1);
  io::write_line(out, "Partitioning of the paramagnetic shielding of atom: " + fmt::I(u, 2));
  mmark();
  matmark();
  PoolWord iiso = 0;
  getmem(ntri, iiso);
  double* iso = pool_doubles(iiso, ntri).data();
  std::fill_n(iso, ntri, 0.0);
  matdef("smat", 's', ncf, ncf);
  matread("smat", 1, "s matrix");
  matdef("coef", 'q', ncf, ncf);
  int tape = 4, pos = 0;
  tapefind(tape, "loca_rhf", pos);
  if (pos != 0) {
    matread("coef", 4, "loca_rhf");
    io::write_line(out, fmt::ld({" Contributions from localized orbitals"}));
  } else {
    matread("coef", 4, "evec_rhf");
    io::write_line(out, fmt::ld({" Contributions from canonical orbitals"}));
  }
  to_module_order(ncf, matview("smat").data(), matview("coef").data());
  matdef("traf", 'q', ncf, ncf);
  // traf = S C. The density is transformed with it and h01 with C alone, so that for a complete
  // orthonormal orbital set the sum of products over orbital pairs equals the sum over basis
  // function pairs.
  matmult("smat", "coef", "traf");
  static constexpr char kXyz[] = "xyz";
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) {
      const double s = para[3 * k + l];
      // Besides dropping small elements this keeps the division for the percentage factor below
      // away from zero.
      if (std::abs(s) <= kSkip) continue;
      const double f = 100.0 / s;
      mmark();
      matmark();
      matconn("h01", 'a', ncf, ncf, ih01 + l * ntri);
      matconn("d1", 'a', ncf, ncf, id1 + k * ntri);
      matdef("d1mo", 'a', ncf, ncf);
      matdef("h01mo", 'a', ncf, ncf);
      matsimtr("d1", "traf", "d1mo");
      matsimtr("h01", "coef", "h01mo");
      const double* dm = matview("d1mo").data();
      const double* hm = matview("h01mo").data();
      TopList top;
      for (int p = 1, at = 0; p <= ncf; ++p)
        for (int q = 1; q <= p; ++q, ++at) {
          // The loop covers p >= q only, and the factor 2 stands for the other triangle: both
          // matrices are antisymmetric, so their product is the same at (p,q) and (q,p).
          const double c = 2.0 * dm[at] * hm[at];
          if (k == l) iso[at] += 0.333333 * c;
          // The share is judged by magnitude, so pairs of opposite sign are listed too. With s =
          // 0.5, f is 200: c = -0.03 is -6 % and is listed, c = 0.02 is 4 % and is not.
          if (std::abs(c * f) > kShare) top.insert(c, q, p);
        }
      io::write_line(out, std::string("  Tensor element ") + kXyz[k] + kXyz[l] + ": " +
                              fmt::F(s * kPpmFactor, 8, 2) + " ppm");
      top.write(out);
      io::write_line(out, fmt::F(f * top.sum(), 8, 2) + " % from these excitations");
      io::write_line(out, fmt::ld({}));
      matremark();
      relmark();
    }
  const double s = (para[0] + para[4] + para[8]) / 3.0;
  if (std::abs(s) > kSkip) {
    const double f = 100.0 / s;
    TopList top;
    for (int p = 1, at = 0; p <= ncf; ++p)
      for (int q = 1; q <= p; ++q, ++at)
        if (std::abs(iso[at] * f) > kShare) top.insert(iso[at], q, p);
    io::write_line(out, "  Isotropic shielding: " + fmt::F(s * kPpmFactor, 8, 2));
    top.write(out);
    io::write_line(out, "    " + fmt::F(f * top.sum(), 8, 2) + " % from these excitations");
    io::write_line(out, fmt::ld({}));
  }
  matremark();
  relmark();
}

void nmrorbcon(NmrOrbconArgs& a) {
  // u addresses S and must lie in 1..na. Atom numbers of 0 or less pass on purpose, since they
  // select the origin as centre.
  if (a.u < 1 || a.u > a.na || a.a > a.na)
    fatalerr(1, "nmrorbcon", "atom or its unique-list position outside 1..na, atom, position=", a.a,
             a.u);
  const std::size_t ntri = std::size_t(a.ntri);
  // The integrals are added into h01, so what the previous atom left must be cleared first.
  std::fill_n(a.h01, 3 * ntri, 0.0);
  double C[3] = {0.0, 0.0, 0.0};
  if (a.a > 0) std::copy_n(a.xnuc + 5 * (a.a - 1) + 1, 3, C);
  const auto w = std::make_unique<GiaoWork>();
  giao_settings(*w);
  double* dia = a.S + 9 * std::size_t(a.u - 1);
  double* para = a.S + 9 * std::size_t(a.na) + 9 * std::size_t(a.u - 1);
  // Room for twelve components per function pair: nine of the diamagnetic tensor, then three of
  // the moment matrices.
  std::vector<double> res(12 * std::size_t(kGiaoMaxComp));
  double sum[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 1; i <= a.ncs; ++i) {
    const int* ei = a.inx + 12 * (i - 1);
    const int nfi = ei[2];
    for (int j = 1; j <= i; ++j) {
      const int* ej = a.inx + 12 * (j - 1);
      const int nfj = ej[2], n = nfi * nfj;
      for (int gi = 0; gi <= ei[3]; ++gi)
        for (int gj = 0; gj <= (j == i ? gi : ej[3]); ++gj) {
          giaopair(*w, i, j, gi, gj, a.basdat, res.data(), a.inx, 4, 0, 0, C, 12);
          for (int p = 0; p < nfi; ++p) {
            // Function number, 1-based: with ei[10] = 4, nfi = 3, gi = 1 and p = 0, mu is 8 and
            // its packed row starts at offset 28.
            const int mu = ei[10] + gi * nfi + p + 1;
            const std::size_t row = std::size_t(mu) * (mu - 1) / 2;
            for (int q = 0; q < nfj; ++q) {
              const int nu = ej[10] + gj * nfj + q + 1;
              // A block on the diagonal comes back as a full square; its upper half is left out
              // here, as packed storage holds mu >= nu only.
              if (nu > mu) continue;
              const std::size_t at = row + nu - 1;
              const double wt = mu == nu ? a.D0[at] : 2.0 * a.D0[at];
              const int e = p * nfj + q;
              for (int c = 0; c < 9; ++c) sum[c] += wt * res[std::size_t(c * n + e)];
              for (int l = 0; l < 3; ++l) a.h01[l * ntri + at] += res[std::size_t((9 + l) * n + e)];
            }
          }
        }
    }
  }
  // The diamagnetic part is added to S, so the caller must have zeroed it; the paramagnetic part
  // further down is assigned.
  for (int c = 0; c < 9; ++c) dia[c] += sum[c];
  if (a.iprint > 2) {
    io::write_line(a.iout, "*******************************");
    io::write_line(a.iout, "");
    io::write_line(a.iout, "***  total matrix h01 for atom number  " + fmt::I(a.a, 2) + "     ***");
    prntsq(a.h01, a.ncf, a.iout, "h01mat x ");
    prntsq(a.h01 + ntri, a.ncf, a.iout, "h01mat y");
    prntsq(a.h01 + 2 * ntri, a.ncf, a.iout, "h01mat z");
  }
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l)
      para[3 * k + l] = 2.0 * cblas_ddot(a.ntri, a.D1 + k * ntri, 1, a.h01 + l * ntri, 1);
  // Must come before the scaling: nmrpart compares with limits in atomic units and converts to ppm
  // itself when it prints.
  if (a.iprint >= 2) nmrpart(a.S, a.u, a.na, a.ncf, a.id1, a.ih01);
  cblas_dscal(9, kPpmFactor, dia, 1);
  cblas_dscal(9, kPpmFactor, para, 1);
}

}  // namespace xal
