/*
 * Supplies the derivative tests with a worker head on private storage, with reference integrals
 * and with quadrature cases read from a text file. A Rig sizes and owns the arrays and points the
 * head at them; PairSetup derives the arguments of one shell pair from that head, and plain_block
 * runs the primitive-pair worker with them to get an undifferentiated block. read_deriv_quad reads
 * the cases, which as_case turns into a job of three atoms.
 */
#include "ecp/tests/derivrig.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ecp/angular.h"
#include "tests/support/xaltest.h"

namespace ecptest {

Rig::Rig(const Tables& t, int npsp, int raise) : tab(t) {
  h.npsp = npsp;
  h.store = xal::psp_store(npsp);
  int E = 0, B = 0, S = 0;
  xal::pspshmax(npsp, h.store.maxl, tab.ncs, tab.inx.data(), h.store.ecpdat, E, B, S);
  // Sizes follow from the bounds and the derivative order. With E = 2, B = 3 and raise = 1, Pw = M
  // = 4 and Lt = 16, so F has 17^3 = 4913 entries and D has 5^6 = 15625.
  const int Pw = B + raise, M = std::max(E, Pw);
  h.Lt = 4 * M;
  for (int v = 0; v < 6; ++v) {
    P[v].assign(std::max(Pw, 2) + 1, 0.0);
    h.P[v] = P[v].data();
  }
  Y1.assign((Pw + M + 1) * (Pw + M + 1), 0.0);
  Y2.assign((Pw + E + 1) * (Pw + E + 1), 0.0);
  radwork.assign((E + Pw + 1) * (E + Pw + 1) * (2 * Pw + 1), 0.0);
  F.assign((h.Lt + 1) * (h.Lt + 1) * (h.Lt + 1), 0.0);
  D.assign(std::size_t(std::pow(Pw + 1, 6)), 0.0);
  nterm.assign(E + 1, 0);
  xal::Preomega(h.Lt, F.data());
  w = std::make_unique<xal::PspWork>();
  // The head stores bare pointers into the members, so no vector may be resized after this point.
  // New coordinates written in place into tab.xnuc do reach the workers.
  h.Y1 = Y1.data();
  h.Y2 = Y2.data();
  h.radwork = radwork.data();
  h.F = F.data();
  h.D = D.data();
  h.nterm = nterm.data();
  h.w = w.get();
  h.xnuc = tab.xnuc.data();
  h.inx = tab.inx.data();
  h.basdat = tab.basdat.data();
}

PairSetup::PairSetup(const Rig& r, int i, int j, int k, int e, double t, double E0max,
                     double* dst) {
  // The shells come first because the argument setup reads them. It also fills c, limA and limB,
  // which a refers to, so a is usable just as long as this object lives.
  s = xal::psp_pair_shells(r.h, i, j);
  xal::psp_pair_args(r.h, s, k, e, t, E0max, dst, c, limA, limB, a);
}

std::vector<double> plain_block(const Rig& r, int i, int j, int k, double t) {
  const int e = std::max({xal::psp_shell(r.h.inx, i).l, xal::psp_shell(r.h.inx, j).l, 2});
  PairSetup q(r, i, j, k, e, t, xal::kPspNoE0Bound, nullptr);
  std::vector<double> out(std::size_t(q.s.si.nc) * q.s.sj.nc, 0.0);
  xal::psp_prim_pairs(q.a, q.s.si.l, q.s.sj.l, [&](const xal::PspKern& kk) {
    for (int u = 0; u < q.s.si.nc; ++u)
      for (int v = 0; v < q.s.sj.nc; ++v) {
        const auto& n = q.s.si.ex[u];
        const auto& m = q.s.sj.ex[v];
        // Exponents of a first, then those of b; contributions add up in out, which starts at
        // zero.
        const int ex[6] = {n[0], n[1], n[2], m[0], m[1], m[2]};
        out[std::size_t(u) * q.s.sj.nc + v] += xal::psp_shifted(kk, ex);
      }
  });
  return out;
}

int cartesian_type(int l) {
  static const int types[7] = {1, 2, 5, 7, 8, 9, 10};
  return types[l];
}

Case DerivQuad::as_case() const {
  Case c;
  // Coefficients are plain 1.0, without the normalization divided out in read_cases. The potential
  // is not copied into the case.
  c.xyz = {A, B, C};
  c.shells = {{1, cartesian_type(la), {alpha}, {{1.0}}, {}},
              {2, cartesian_type(lb), {beta}, {{1.0}}, {}}};
  return c;
}

std::vector<DerivQuad> read_deriv_quad() {
  std::ifstream in(xaltest::source_path("ecp/tests/data/ecp_dquad.txt"));
  EXPECT_TRUE(in.good());
  std::vector<DerivQuad> out;
  std::string line, w;
  // Reads a label, the two dimensions and then the values. The label is not checked, so the order
  // of the calls below must be the order of the blocks in the file.
  auto matrix = [&](std::vector<double>& v, DerivQuad& c) {
    int na = 0, nb = 0;
    in >> w >> na >> nb;
    c.na = na;
    c.nb = nb;
    v.resize(std::size_t(na) * nb);
    for (double& x : v) in >> x;
  };
  while (std::getline(in, line)) {
    std::istringstream s(line);
    // The blank remainder of a line left by formatted reads also ends up here and is skipped.
    if (!(s >> w) || w != "case") continue;
    DerivQuad c;
    static_cast<QuadPair&>(c) = read_quad_pair(s, in);
    matrix(c.plain, c);
    for (auto* set : {&c.dA, &c.dB, &c.dC, &c.xU, &c.Ux})
      for (int t = 0; t < 3; ++t) matrix((*set)[t], c);
    out.push_back(c);
  }
  return out;
}

}  // namespace ecptest
