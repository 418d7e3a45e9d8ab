// The GIAO field-derivative pieces of a block.
//  ShifPairs.Table      pairprep: cross products and same-centre flags of
//      one-centre pairs, pairs on a line through the origin and others;
//      diagonal super-blocks (ket data the bra data, triangular flags);
//      only quartets of two one-centre pairs lose their flag
//  ShifValues.Table     shifder against the rule written per element over
//      (ss|ss), (ps|ps) and (dp|ds) ranges with two contraction parts; a
//      one-centre bra pair (sum = difference), zero pair data (all zero),
//      nothing written outside the ranges
//  ShifValues.BlockStep shifasm: the values right behind the batch, the
//      position moved onto them, the pool given back
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/pool.h"
#include "integrals/deriv/shifasm.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/datlog.h"
#include "integrals/setup/blocking.h"
#include "tests/support/blockfix.h"
#include "tests/support/gauss_ref.h"
#include "tests/support/xaltest.h"

namespace {

using V3 = std::array<double, 3>;

V3 cross(const V3& a, const V3& b) {
  V3 c{};
  for (int u = 0; u < 3; ++u)
    for (int v = 0; v < 3; ++v)
      for (int w = 0; w < 3; ++w) {
        const int e = (v - u + 3) % 3 == 1 && (w - v + 3) % 3 == 1   ? 1
                      : (u - v + 3) % 3 == 1 && (v - w + 3) % 3 == 1 ? -1
                                                                     : 0;
        c[size_t(u)] += e * a[size_t(v)] * b[size_t(w)];
      }
  return c;
}

TEST(ShifPairs, Table) {
  // Shells 1, 2 on centre 1, shell 3 on centre 2 = 2 x centre 1 (one line
  // through the origin), shell 4 on centre 3.
  const std::vector<V3> cen = {{0.3, -0.2, 0.5}, {0.6, -0.4, 1.0}, {1.0, 0.4, -0.7}};
  const int atom[5] = {0, 1, 1, 2, 3};
  std::vector<double> nuc;
  for (const V3& c : cen) nuc.insert(nuc.end(), {1.0, c[0], c[1], c[2], 0.0});
  std::vector<int> inx(48, 0);
  for (int s = 1; s <= 4; ++s) inx[size_t(12 * (s - 1) + 1)] = atom[s];
  std::vector<int> iis(10), jjs(10);
  xal::pairijs(4, iis.data(), jjs.data());
  auto pr = [](int i, int j) { return i * (i - 1) / 2 + j; };
  const struct {
    const char* what;
    std::vector<int> bra, ket;  // ket empty: diagonal super-block
  } cases[] = {
      {"diagonal super-block", {pr(1, 1), pr(2, 1), pr(3, 1), pr(4, 3), pr(2, 2)}, {}},
      {"bra and ket rows", {pr(2, 2), pr(3, 2), pr(4, 4)}, {pr(1, 1), pr(4, 1), pr(3, 3), pr(4, 2)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool diag = c.ket.empty();
    const std::vector<int>& kr = diag ? c.bra : c.ket;
    const xaltest::PairBlocks b = xaltest::make_pair_blocks({c.bra, kr});
    const int npij = int(c.bra.size()), npkl = int(kr.size()), nkl = diag ? 0 : npkl;
    const int T = diag ? npij * (npij + 1) / 2 : npij * npkl;
    std::vector<double> Xij(size_t(3 * npij), -9.0), Xkl(size_t(3 * npkl), -9.0);
    std::vector<int> flags(size_t(T), 1), bs(static_cast<size_t>(npij)), ks(static_cast<size_t>(npkl));
    flags[1] = 7;  // kept values are not rewritten
    xal::pairprep(nuc.data(), iis.data(), jjs.data(), inx.data(), npij, npkl, nkl, 1, diag ? 1 : 2,
                  b.table.data(), b.ldb, 1, npij, 1, diag ? 0 : npkl, Xij.data(), Xkl.data(),
                  flags.data(), bs.data(), ks.data());
    auto check_side = [&](const std::vector<int>& pairs, const std::vector<double>& X,
                          const std::vector<int>& same) {
      const size_t n = pairs.size();
      for (size_t u = 0; u < n; ++u) {
        const int i = iis[size_t(pairs[u] - 1)], j = jjs[size_t(pairs[u] - 1)];
        const V3 want = cross(cen[size_t(atom[i] - 1)], cen[size_t(atom[j] - 1)]);
        for (size_t d = 0; d < 3; ++d) EXPECT_NEAR(X[u + n * d], want[d], 1e-15) << u << d;
        EXPECT_EQ(same[u], atom[i] == atom[j] ? 1 : 2) << u;
      }
    };
    check_side(c.bra, Xij, bs);
    check_side(kr, Xkl, ks);
    if (diag) EXPECT_EQ(Xkl, Xij);
    // The colinear pair (3, 1): two centres, zero cross product.
    if (diag) {
      EXPECT_EQ(bs[2], 2);
      for (int d = 0; d < 3; ++d) EXPECT_NEAR(Xij[size_t(2 + npij * d)], 0.0, 1e-16);
    }
    size_t t = 0;
    for (int u = 0; u < npij; ++u)
      for (int v = 0; v < (diag ? u + 1 : npkl); ++v, ++t) {
        auto one = [&](int p) { return atom[iis[size_t(p - 1)]] == atom[jjs[size_t(p - 1)]]; };
        const int was = t == 1 ? 7 : 1;
        EXPECT_EQ(flags[t], one(c.bra[size_t(u)]) && one(kr[size_t(v)]) ? 0 : was) << u << " " << v;
      }
  }
}

class ShifValues : public xaltest::StateJob {
 protected:
  void SetUp() override {
    StateJob::SetUp();
    xal::datlog(6);
  }
};

// A class of bra range lb..la+lb and ket range ld..lc+ld (l of the larger
// shell first), as the block routine leaves it after angdrop(1, 1).
struct Shape {
  const char* what;
  int lab, lmij, lcd, lmkl;  // top l of the bra, its larger shell's l, the same for the ket
};

// The rule of one element: T_b = Xb I0 + Rb x rho, T_k = Xk I0 + Rk x sigma.
std::array<double, 6> rule(const double* I, int nq, int NB, int ND, int q, int b, int d, int m,
                           const int up_b[3], const int up_d[3], const double* Rb,
                           const double* Rk, const double* Xb, const double* Xk) {
  auto at = [&](int bb, int dd) {
    return I[size_t(q) + size_t(nq) * (size_t(bb - 1) + size_t(NB) * (size_t(dd - 1) + size_t(ND) * m))];
  };
  const double i0 = at(b, d);
  std::array<double, 6> o{};
  for (int u = 0; u < 3; ++u) {
    const int v = (u + 1) % 3, w = (u + 2) % 3;
    const double tb = Xb[q + nq * u] * i0 + Rb[q + nq * v] * at(up_b[w], d) -
                      Rb[q + nq * w] * at(up_b[v], d);
    const double tk = Xk[q + nq * u] * i0 + Rk[q + nq * v] * at(b, up_d[w]) -
                      Rk[q + nq * w] * at(b, up_d[v]);
    o[size_t(2 * u)] = tb + tk;
    o[size_t(2 * u + 1)] = tk - tb;
  }
  return o;
}

// Running number (1-based) of Cartesian powers p in the program's order.
int fnum(const std::array<int, 3>& p) {
  const int l = p[0] + p[1] + p[2];
  const auto v = xaltest::cart_powers(l);
  return xal::c3(l) + 1 + int(std::find(v.begin(), v.end(), p) - v.begin());
}

TEST_F(ShifValues, Table) {
  const Shape shapes[] = {
      {"(ss|ss)", 0, 0, 0, 0}, {"(ps|ps)", 1, 1, 1, 1}, {"(dp|ds)", 3, 2, 2, 2}};
  enum Pairs { random, one_centre_bra, zero };
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const Shape& s : shapes)
    for (Pairs pd : {random, one_centre_bra, zero}) {
      SCOPED_TRACE(std::string(s.what) + " pair data " + std::to_string(int(pd)));
      const int nq = 3, gc = 2;
      const int NB = xal::c3(s.lab + 2), ND = xal::c3(s.lcd + 2);
      const int MB = xal::c3(s.lab + 1), MD = xal::c3(s.lcd + 1);
      const int b1 = xal::c3(s.lmij) + 1, d1 = xal::c3(s.lmkl) + 1;
      std::vector<double> I(size_t(nq) * NB * ND * gc);
      for (double& x : I) x = u(rng);
      std::vector<double> R[4];
      for (auto& r : R) {
        r.resize(3 * nq);
        for (double& x : r) x = pd == zero ? 0.0 : u(rng);
      }
      if (pd == one_centre_bra) {
        std::fill(R[0].begin(), R[0].end(), 0.0);
        std::fill(R[2].begin(), R[2].end(), 0.0);
      }
      std::vector<double> O(6 * size_t(nq) * MB * MD * gc, 42.0);
      xal::shifder(gc, nq, I.data(), NB, ND, MB, MD, b1, MB, d1, MD, O.data(), R[0].data(),
                   R[1].data(), R[2].data(), R[3].data());
      for (int m = 0; m < gc; ++m)
        for (int d = 1; d <= MD; ++d)
          for (int b = 1; b <= MB; ++b)
            for (int q = 0; q < nq; ++q) {
              const double* got = &O[6 * (size_t(q) + size_t(nq) * (size_t(b - 1) + size_t(MB) * (size_t(d - 1) + size_t(MD) * m)))];
              if (b < b1 || d < d1) {
                for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], 42.0) << "outside the ranges";
                continue;
              }
              int ub[3], ud[3];
              for (int c = 0; c < 3; ++c) {
                auto raise = [&](int f) {
                  int l = 0;
                  while (xal::c3(l + 1) < f) ++l;
                  std::array<int, 3> p = xaltest::cart_powers(l)[size_t(f - xal::c3(l) - 1)];
                  ++p[size_t(c)];
                  return fnum(p);
                };
                ub[c] = raise(b);
                ud[c] = raise(d);
              }
              const auto want = rule(I.data(), nq, NB, ND, q, b, d, m, ub, ud, R[0].data(),
                                     R[1].data(), R[2].data(), R[3].data());
              for (int k = 0; k < 6; ++k) EXPECT_NEAR(got[k], want[size_t(k)], 1e-14) << k;
              for (int k = 0; k < 6; k += 2) {
                if (pd == one_centre_bra) EXPECT_EQ(got[k], got[k + 1]);
                if (pd == zero) {
                  EXPECT_EQ(got[k], 0.0);
                  EXPECT_EQ(got[k + 1], 0.0);
                }
              }
            }
    }
}

TEST_F(ShifValues, BlockStep) {
  xaltest::alloc_pool(20000);
  // (ps|ps) after angdrop: LIJ = LKL = 2, MIJ = MKL = 2.
  xal::QrtClass& c = st.qrtclass;
  c.LIJ = c.LKL = 2;
  c.MIJ = c.MKL = 2;
  const int nq = 2, npij = 3, npkl = 2, gc = 1, NB = 10, ND = 10;
  xal::BlkWork& w = st.blkwork;
  xal::getmem4(nq, w.qi3);
  xal::getmem4(nq, w.qi4);
  for (int q = 0; q < nq; ++q) {
    xal::pool_start_ints(w.qi3, nq)[size_t(q)] = 3 - q;  // bra pairs 3, 2
    xal::pool_start_ints(w.qi4, nq)[size_t(q)] = 1 + q;  // ket pairs 1, 2
  }
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto array = [&](int n, int& pos) {
    xal::getmem(n, pos);
    for (int k = 0; k < n; ++k) xal::bl(pos)[k] = u(rng);
  };
  array(3 * npij, w.cenij);
  array(3 * npkl, w.cenkl);
  array(3 * npij, w.cen3ij);
  array(3 * npkl, w.cen3kl);
  const int nin = nq * NB * ND * gc, nout = 6 * nq * 4 * 4 * gc;
  int ib = 0;
  array(nin + nout, ib);
  const std::vector<double> in(xal::bl(ib), xal::bl(ib) + nin);
  xal::PoolWord pos = ib;
  const int req = xaltest::pool_requests();
  xal::shifasm(st, pos, nq, NB, ND, npij, npkl, gc);
  EXPECT_EQ(xaltest::pool_requests(), req);
  EXPECT_EQ(pos, ib + nin);
  EXPECT_TRUE(std::equal(in.begin(), in.end(), xal::bl(ib)));
  // The same values from the gathered pair data.
  std::vector<double> G[4];
  const int src[4] = {w.cenij, w.cenkl, w.cen3ij, w.cen3kl}, len[4] = {npij, npkl, npij, npkl};
  for (int k = 0; k < 4; ++k) {
    G[k].resize(3 * nq);
    for (int q = 0; q < nq; ++q) {
      const int p = k % 2 == 0 ? 3 - q : 1 + q;
      for (int d = 0; d < 3; ++d) G[k][size_t(q + nq * d)] = xal::bl(src[k])[(p - 1) + len[k] * d];
    }
  }
  std::vector<double> want(size_t(nout), 0.0), got(xal::bl(pos), xal::bl(pos) + nout);
  xal::shifder(gc, nq, in.data(), NB, ND, 4, 4, 2, 4, 2, 4, want.data(), G[0].data(), G[1].data(),
               G[2].data(), G[3].data());
  for (int k = 0; k < nout; ++k)
    if ((k / 6 / nq) % 4 != 0 && (k / 6 / nq / 4) % 4 != 0) EXPECT_EQ(got[size_t(k)], want[size_t(k)]) << k;
}

}  // namespace
