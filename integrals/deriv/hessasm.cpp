/*
 * Turns the ten weighted sections of an integral batch into second derivatives by the coordinates
 * of A, B and C, with the first derivatives and plain integrals stored behind them. hessasm lays
 * out the three targets inside derframe, which supplies A - B; dershift fills the two lower orders
 * and hesscmp gives each direction pair its component number. The kernels only read the batch and
 * each call writes one component, so their order is free. Differentiating on A or C raises a
 * function under a doubled exponent and lowers it under its power; on B it raises the bra function
 * and adds A - B times it.
 */
#include "integrals/deriv/hessasm.h"

#include <cstddef>

#include "framework/pool.h"
#include "integrals/deriv/forcasm.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/datlog.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// The batch and the target of one kernel call.
struct Frame {
  const double* S;
  double* D2;
  Idx nq, nfab1, nfcd1, nfab, nfcd, xs;
  int ngcq, eb, fb;
  // eb and fb are the first functions of the lowest bra and ket shells; rows before them are left
  // unwritten in the target.
  Frame(int ngcq_, int nq_, const double* S_, int nfab1_, int nfcd1_, int nfab_, int nfcd_,
        int lmab, int lmcd, double* D2_)
      : S(S_), D2(D2_), nq(nq_), nfab1(nfab1_), nfcd1(nfcd1_), nfab(nfab_), nfcd(nfcd_),
        xs(Idx(nq_) * nfab1_ * nfcd1_ * ngcq_), ngcq(ngcq_), eb(c3(lmab - 1) + 1),
        fb(c3(lmcd - 1) + 1) {}
  // Section s (1..10) at bra f, ket g, combination u (0-based).
  const double* col(int s, int f, int g, int u) const {
    // The strides here are the raised counts, while out uses the unraised ones. A kernel may
    // therefore ask for functions up to two shells above nfab or nfcd, and nfab1 and nfcd1 must
    // cover them.
    return S + nq * ((f - 1) + nfab1 * ((g - 1) + nfcd1 * u)) + xs * (s - 1);
  }
  double* out(int m, int f, int g, int u) const {
    // The component runs fastest, so the kernels step from quartet to quartet by 45.
    return D2 + 45 * nq * ((f - 1) + nfab * ((g - 1) + nfcd * u)) + (m - 1);
  }
  // body(f, g) -> per-pair kernel (u, column pointers) over the ranges.
  template <class Body>
  void run(Body body) const {
    for (int g = fb; g <= nfcd; ++g)
      for (int f = eb; f <= nfab; ++f) body(f, g);
  }
};

const LogicTables& T() { return logtab; }
int up(int f, int d) { return T().idup[f][d]; }
// Row 0 stands for no function. Passing it through here and in pw lets a second lowering follow a
// first without indexing the tables at 0.
int low(int f, int d) { return f == 0 ? 0 : T().idlow[f][d]; }
double pw(int f, int d) { return f == 0 ? 0.0 : double(T().nxyz[f][d]); }

// The second derivative of one Gaussian centre by directions j, i: the
// sections w2 (4x^2), w1 (2x), w0 (1) of function f with the other
// function fixed (Bra: f is the bra function).
template <bool Bra>
void same_centre(const Frame& fr, int j, int i, int m, int s2, int s1, int s0) {
  fr.run([&](int f, int g) {
    const int h = Bra ? f : g;
    const int hj = up(h, j), hji = up(hj, i);
    // For i == j, h + i - j is h itself and exists even without a power along j; the factor nj = 0
    // then removes the term.
    const int hij_l = low(up(h, i), j), hji_l = low(hj, i);
    const int hl = low(h, j), hll = low(hl, i);
    // The second power belongs to the already shifted function. For x^2 differentiated twice along
    // x, nj = 2, ni_hj = 3 and ni_hl = 1, which gives 4a^2 x^4 - 2a (2 + 3) x^2 + 2.
    const double nj = pw(h, j), ni_hj = pw(hj, i), ni_hl = pw(hl, i);
    auto at = [&](int s, int x, int u) { return Bra ? fr.col(s, x, g, u) : fr.col(s, f, x, u); };
    for (int u = 0; u < fr.ngcq; ++u) {
      double* d = fr.out(m, f, g, u);
      const double* a = at(s2, hji, u);
      // This term is assigned and the later ones accumulate on it, so it has to come first and the
      // target needs no clearing.
      for (Idx q = 0; q < fr.nq; ++q) d[45 * q] = a[q];
      if (hij_l != 0) {
        const double* b = at(s1, hij_l, u);
        for (Idx q = 0; q < fr.nq; ++q) d[45 * q] -= nj * b[q];
      }
      if (hji_l != 0) {
        const double* b = at(s1, hji_l, u);
        for (Idx q = 0; q < fr.nq; ++q) d[45 * q] -= ni_hj * b[q];
      }
      if (hll != 0) {
        const double* b = at(s0, hll, u);
        const double x = nj * ni_hl;
        for (Idx q = 0; q < fr.nq; ++q) d[45 * q] += x * b[q];
      }
    }
  });
}

}  // namespace

void hessaa(int j, int i, int ngcq, int nq, const double* S, int nfab1, int nfcd1, int nfab,
            int nfcd, int lmab, int lmcd, int m, double* D2) {
  same_centre<true>(Frame(ngcq, nq, S, nfab1, nfcd1, nfab, nfcd, lmab, lmcd, D2), j, i, m, 8, 2,
                    1);
}

// The ket counterpart of hessaa: g is shifted while f stays fixed.
void hesscc(int j, int i, int ngcq, int nq, const double* S, int nfab1, int nfcd1, int nfab,
            int nfcd, int lmab, int lmcd, int m, double* D2) {
  same_centre<false>(Frame(ngcq, nq, S, nfab1, nfcd1, nfab, nfcd, lmab, lmcd, D2), j, i, m, 10, 4,
                     1);
}

void hessbb(int j, int i, int ngcq, int nq, const double* S, int nfab1, int nfcd1, int nfab,
            int nfcd, int lmab, int lmcd, int m, double* D2, const double* V) {
  const Frame fr(ngcq, nq, S, nfab1, nfcd1, nfab, nfcd, lmab, lmcd, D2);
  const double *Vi = V + fr.nq * (i - 1), *Vj = V + fr.nq * (j - 1);
  fr.run([&](int f, int g) {
    // B carries no function of its own, so each derivative brings down 2b (r - B), with r - B = (r
    // - A) + V. The product of two such factors opens into four terms, and the function raised
    // along j goes with Vi, the one raised along i with Vj.
    const int fj = up(f, j), fi = up(f, i), fji = up(fj, i);
    for (int u = 0; u < fr.ngcq; ++u) {
      double* d = fr.out(m, f, g, u);
      const double *a = fr.col(9, fji, g, u), *b = fr.col(9, fj, g, u), *c = fr.col(9, fi, g, u),
                   *e = fr.col(9, f, g, u);
      for (Idx q = 0; q < fr.nq; ++q)
        d[45 * q] = a[q] + Vi[q] * b[q] + Vj[q] * c[q] + Vi[q] * Vj[q] * e[q];
      // Along one direction the second derivative also acts on the factor r - B left by the first,
      // which contributes -2b times the plain function.
      if (i == j) {
        const double* s = fr.col(3, f, g, u);
        for (Idx q = 0; q < fr.nq; ++q) d[45 * q] -= s[q];
      }
    }
  });
}

void hessab(int j, int i, int ngcq, int nq, const double* S, int nfab1, int nfcd1, int nfab,
            int nfcd, int lmab, int lmcd, int m, double* D2, const double* V) {
  const Frame fr(ngcq, nq, S, nfab1, nfcd1, nfab, nfcd, lmab, lmcd, D2);
  const double* Vi = V + fr.nq * (i - 1);
  fr.run([&](int f, int g) {
    // Direction j acts on A's function and i on B's exponential. V only re-expresses r - B after
    // both derivatives are taken, so it is not differentiated itself.
    const int fj = up(f, j), fji = up(fj, i), fil = low(up(f, i), j), fl = low(f, j);
    const double nj = pw(f, j);
    for (int u = 0; u < fr.ngcq; ++u) {
      double* d = fr.out(m, f, g, u);
      const double *a = fr.col(5, fji, g, u), *b = fr.col(5, fj, g, u);
      for (Idx q = 0; q < fr.nq; ++q) d[45 * q] = a[q] + Vi[q] * b[q];
      // The test is on f - j, not on f + i - j: for i == j the latter is f and exists even where
      // nj is 0.
      if (fl != 0) {
        const double *c = fr.col(3, fil, g, u), *e = fr.col(3, fl, g, u);
        for (Idx q = 0; q < fr.nq; ++q) d[45 * q] -= nj * (c[q] + Vi[q] * e[q]);
      }
    }
  });
}

void hessac(int j, int i, int ngcq, int nq, const double* S, int nfab1, int nfcd1, int nfab,
            int nfcd, int lmab, int lmcd, int m, double* D2) {
  const Frame fr(ngcq, nq, S, nfab1, nfcd1, nfab, nfcd, lmab, lmcd, D2);
  fr.run([&](int f, int g) {
    // Bra and ket shifts are independent, so this is the product of two first derivatives, (2a up
    // - nj low)(2c up - ni low), and the section read in each term carries the exponents of its
    // raised sides only.
    const int fj = up(f, j), gi = up(g, i), fl = low(f, j), gl = low(g, i);
    const double nj = pw(f, j), ni = pw(g, i);
    for (int u = 0; u < fr.ngcq; ++u) {
      double* d = fr.out(m, f, g, u);
      const double* a = fr.col(6, fj, gi, u);
      for (Idx q = 0; q < fr.nq; ++q) d[45 * q] = a[q];
      if (fl != 0) {
        const double* b = fr.col(4, fl, gi, u);
        for (Idx q = 0; q < fr.nq; ++q) d[45 * q] -= nj * b[q];
      }
      if (gl != 0) {
        const double* b = fr.col(2, fj, gl, u);
        for (Idx q = 0; q < fr.nq; ++q) d[45 * q] -= ni * b[q];
      }
      // Both sides lowered: the two minus signs cancel and no exponent remains, hence the plain
      // section.
      if (fl != 0 && gl != 0) {
        const double* b = fr.col(1, fl, gl, u);
        const double x = nj * ni;
        for (Idx q = 0; q < fr.nq; ++q) d[45 * q] += x * b[q];
      }
    }
  });
}

void hessbc(int j, int i, int ngcq, int nq, const double* S, int nfab1, int nfcd1, int nfab,
            int nfcd, int lmab, int lmcd, int m, double* D2, const double* V) {
  const Frame fr(ngcq, nq, S, nfab1, nfcd1, nfab, nfcd, lmab, lmcd, D2);
  const double* Vj = V + fr.nq * (j - 1);
  fr.run([&](int f, int g) {
    // Here j belongs to B and i to C, so V enters along j, unlike in hessab.
    const int fj = up(f, j), gi = up(g, i), gl = low(g, i);
    const double ni = pw(g, i);
    for (int u = 0; u < fr.ngcq; ++u) {
      double* d = fr.out(m, f, g, u);
      const double *a = fr.col(7, fj, gi, u), *b = fr.col(7, f, gi, u);
      for (Idx q = 0; q < fr.nq; ++q) d[45 * q] = a[q] + Vj[q] * b[q];
      if (gl != 0) {
        const double *c = fr.col(3, fj, gl, u), *e = fr.col(3, f, gl, u);
        for (Idx q = 0; q < fr.nq; ++q) d[45 * q] -= ni * (c[q] + Vj[q] * e[q]);
      }
    }
  });
}

void hesscmp(int ngcq, int nq, const double* S, int nfab1, int nfcd1, int nfab, int nfcd,
             int lmab, int lmcd, double* D2, const double* V) {
  // Starts of the diagonal blocks: AA fills 1..6, BB 25..30 and CC 40..45. Only i >= j is formed,
  // because the mixed derivatives on one centre are symmetric.
  int maa = 1, mbb = 25, mcc = 40;
  for (int j = 1; j <= 3; ++j)
    for (int i = j; i <= 3; ++i, ++maa, ++mbb, ++mcc) {
      hessaa(j, i, ngcq, nq, S, nfab1, nfcd1, nfab, nfcd, lmab, lmcd, maa, D2);
      hessbb(j, i, ngcq, nq, S, nfab1, nfcd1, nfab, nfcd, lmab, lmcd, mbb, D2, V);
      hesscc(j, i, ngcq, nq, S, nfab1, nfcd1, nfab, nfcd, lmab, lmcd, mcc, D2);
    }
  // The off-diagonal blocks need all nine pairs: AB fills 7..15, AC 16..24 and BC 31..39. For y on
  // A and z on B, j = 2 and i = 3 give 7 + 3 + 2 = 12.
  int mab = 7, mac = 16, mbc = 31;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i, ++mab, ++mac, ++mbc) {
      hessab(j, i, ngcq, nq, S, nfab1, nfcd1, nfab, nfcd, lmab, lmcd, mab, D2, V);
      hessac(j, i, ngcq, nq, S, nfab1, nfcd1, nfab, nfcd, lmab, lmcd, mac, D2);
      hessbc(j, i, ngcq, nq, S, nfab1, nfcd1, nfab, nfcd, lmab, lmcd, mbc, D2, V);
    }
}

void hessasm(BlockState& st, int nq, int nfab1, int nfcd1, int nij, int ngcq) {
  const QrtClass& c = st.qrtclass;
  BlkWork& w = st.blkwork;
  // V and low are released when this body returns, so no pointer to them may be kept.
  derframe(st, nq, nij, [&](const double* V, const int* const low[6]) {
    const int nfab = c.NIJ, nfcd = c.NKL;
    const Idx N = Idx(nq) * nfab * nfcd * ngcq;
    // The targets lie back to back, 45 N, 9 N and N values, so the space from blkbuf2 must hold 55
    // N.
    w.dbat2 = w.blkbuf2;
    w.dbat1 = int(w.blkbuf2 + 45 * N);
    w.dbat0 = int(w.blkbuf2 + 54 * N);
    // dershift reads sections 1..4 only, which have the same weights and stride as in a
    // first-derivative batch.
    dershift(ngcq, nq, bl(w.blkbuf), nfab1, nfcd1, nfab, nfcd, c.MIJ, c.MKL, bl(w.dbat1),
             bl(w.dbat0), V, low);
    hesscmp(ngcq, nq, bl(w.blkbuf), nfab1, nfcd1, nfab, nfcd, c.MIJ, c.MKL, bl(w.dbat2), V);
  });
}

}  // namespace xal
