// The open-shell nuclear CPHF on a real molecule (the "scf" card replaced
// by the check): triplet CH2 (symmetry off), STO-3G and 6-31G. The ground
// state (tests/uhfref.h), the derivative Fock matrices of both spins
// (central differences of h + G(Da, Db) at fixed densities) and the
// first-order overlaps come from libint2's integrals; the first-order
// Fock builds are the program's: the CPHF stage (cphfhess) with the open
// shell flag, on the job's integral task, to CphfNucU and fock1uhf.
// .dens1, .dens1B and .wens1 are compared with central differences of the
// densities and energy-weighted densities of UHF runs at the moved
// geometries (h = 1e-3 bohr).
//  CphfNucURoad.AgainstDifferences  STO-3G: the screening record of the
//      starting densities ("delta" 0) and the current densities, both
//      screening words, restarts every 3 iterations; 6-31G: the
//      current densities and the restarts (measured 1.5e-7..1.6e-6, the
//      differences' own error; limit 1e-5)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfhess.h"
#include "derivatives/cphf/tests/jobmol.h"
#include "derivatives/cphf/tests/uhfref.h"
#include "derivatives/force/ldcommon.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "integrals/onel/symimg.h"
#include "tests/support/driver_run.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;
constexpr double kH = 1e-3;
constexpr int kNa = 5, kNb = 3;  // triplet CH2

std::string ch2(const std::string& basis) {
  return "%mem=8\ngeom=xal\n"
         "c  0.0    0.0    0.03\n"
         "h  0.05   1.0   -0.42\n"
         "h  0.0   -0.98  -0.40\n"
         "basis=" + basis + "\nscf\nstop\n";
}

using jobmol::job_mol;
using jobmol::Mol;
using jobmol::moved;
using jobmol::put_array;
using jobmol::worst;

uhfref::Uhf run_uhf(const Mol& m) {
  return uhfref::uhf(m.b.ncs, m.b.inx.data(), m.b.bas.data(), m.nuclei, kNa, kNb);
}
uhfref::Ints ints_of(const Mol& m) {
  return uhfref::ints(m.b.ncs, m.b.inx.data(), m.b.bas.data(), m.nuclei);
}

Vec square(int n, const Vec& p) {
  Vec M(std::size_t(n) * n);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b <= a; ++b) M[std::size_t(a * n + b)] = M[std::size_t(b * n + a)] = p[std::size_t(a * (a + 1) / 2 + b)];
  return M;
}

// The solver's inputs and the differences, per atom 3 ntri.
struct Road {
  Mol m;
  uhfref::Uhf s0;
  std::vector<Vec> fock1, fock1B, over1, dens1, dens1B, wens1;
};

Road make_road() {
  Road r;
  r.m = job_mol();
  r.s0 = run_uhf(r.m);
  const int n = r.m.b.ncf;
  const std::size_t t = std::size_t(r.m.ntri);
  const Vec Pa = square(n, r.s0.Da), Pb = square(n, r.s0.Db);
  for (int a = 1; a <= r.m.na; ++a) {
    Vec fa(3 * t), fb(3 * t), s(3 * t), da(3 * t), db(3 * t), w(3 * t);
    for (int c = 0; c < 3; ++c) {
      Vec Fa[2], Fb[2], S[2];
      uhfref::Uhf u[2];
      for (int side = 0; side < 2; ++side) {
        const Mol q = moved(r.m, a, c, side == 0 ? kH : -kH);
        const uhfref::Ints I = ints_of(q);
        uhfref::focks(I, Pa, Pb, Fa[side], Fb[side]);
        Fa[side] = uhfref::packed(n, Fa[side]);
        Fb[side] = uhfref::packed(n, Fb[side]);
        S[side] = uhfref::packed(n, I.S);
        u[side] = run_uhf(q);
      }
      auto diff = [&](Vec& out, const Vec& p, const Vec& m) {
        for (std::size_t k = 0; k < t; ++k) out[c * t + k] = (p[k] - m[k]) / (2 * kH);
      };
      diff(fa, Fa[0], Fa[1]);
      diff(fb, Fb[0], Fb[1]);
      diff(s, S[0], S[1]);
      diff(da, u[0].Da, u[1].Da);
      diff(db, u[0].Db, u[1].Db);
      diff(w, u[0].W, u[1].W);
    }
    r.fock1.push_back(fa);
    r.fock1B.push_back(fb);
    r.over1.push_back(s);
    r.dens1.push_back(da);
    r.dens1B.push_back(db);
    r.wens1.push_back(w);
  }
  return r;
}

struct Setting {
  const char* name;
  int delta, scree, reset;
};

struct Result {
  bool converged = false;
  std::vector<Vec> dens1, dens1B, wens1;
};

Result run_solver(const Road& r, const Setting& s) {
  const int n = r.m.b.ncf, ntri = r.m.ntri, t3 = 3 * ntri, na = r.m.na, ncs = r.m.b.ncs;
  xal::PoolMark mark;
  put_array(xal::key::ldensi, r.s0.Da);
  put_array(xal::key::ldensB, r.s0.Db);
  put_array(xal::key::lfock0, r.s0.Fa);
  put_array(xal::key::lfock0B, r.s0.Fb);
  put_array(xal::key::lvec, r.s0.Ca);
  put_array(xal::key::lvecB, r.s0.Cb);
  put_array(xal::key::lval, r.s0.ea);
  put_array(xal::key::lvalB, r.s0.eb);
  xal::setival(xal::key::nocc, kNa);
  xal::setival(xal::key::noccB, kNb);
  for (const auto& [key, v] : std::vector<std::pair<std::string_view, int>>{
           {xal::key::maxit, 30}, {xal::key::noacc, 0}, {xal::key::reset, s.reset},
           {xal::key::delta, s.delta}, {xal::key::scree, s.scree}, {xal::key::printh, 0}})
    xal::setival(key, v);
  xal::setrval(xal::key::thres, 1e-8);
  xal::setrval(xal::key::thref1, 1e-12);
  xal::setrval(xal::key::thref2, 1e-10);
  xal::setrval(xal::key::xlvsh, 0.0);
  auto open = [](int unit, const std::string& name, int words) {
    xal::io::OpenSpec o;
    o.form = xal::io::Form::Unformatted;
    o.access = xal::io::Access::Direct;
    o.reclen = std::int64_t(words) * 8;
    ASSERT_EQ(xal::io::open(unit, xal::getchvalf("scrf") + "." + name, o), 0);
  };
  open(60, "brill", n * n);
  const char* names[] = {"fock1", "over1", "dens1", "wens1", "dcon1", "resi1", "lasd1"};
  for (int u = 61; u <= 67; ++u) {
    open(u, names[u - 61], t3);
    if (u != 62 && u != 64) open(u + 10, std::string(names[u - 61]) + "B", t3);
  }
  open(69, "screen", ncs * ncs);
  if (s.scree != 1) {  // the zeroth-order table of "2pde": screens nothing here
    const Vec one(std::size_t(ncs) * ncs, 1.0);
    xal::slv_targets().wrdirec(69, 1, int(one.size()), one.data());
  }
  for (int a = 1; a <= na; ++a) {
    xal::slv_targets().wrdirec(61, a, t3, r.fock1[std::size_t(a - 1)].data());
    xal::slv_targets().wrdirec(71, a, t3, r.fock1B[std::size_t(a - 1)].data());
    xal::slv_targets().wrdirec(62, a, t3, r.over1[std::size_t(a - 1)].data());
  }
  const int* inx = xal::pool_ints(xal::getivalf(xal::key::ictr), 12 * xal::PoolWord(ncs)).data();
  const int list[3] = {2, 3, 1};
  Result out;
  out.converged = xal::cphfhess(0, 1.0, false, xal::bl(), inx, na, 3, list);
  for (int a = 1; a <= na; ++a) {
    Vec d(static_cast<std::size_t>(t3)), db(d), w(d);
    xal::slv_targets().rddirec(63, a, t3, d.data());
    xal::slv_targets().rddirec(73, a, t3, db.data());
    xal::slv_targets().rddirec(64, a, t3, w.data());
    out.dens1.push_back(d);
    out.dens1B.push_back(db);
    out.wens1.push_back(w);
  }
  for (int u : {60, 61, 62, 63, 64, 65, 66, 67, 69, 71, 73, 75, 76, 77}) xal::io::close(u, true);
  return out;
}

class CphfNucURoad : public drvtest::ScfCardRun {};

TEST_F(CphfNucURoad, AgainstDifferences) {
  const Setting settings[] = {{"current densities, fock", 1, 1, 20},
                              {"starting densities, 2pde", 0, 0, 20},
                              {"restarts every 3", 1, 1, 3}};
  for (const char* basis : {"sto-3g", "6-31g"}) {
    SCOPED_TRACE(basis);
    at_scf(ch2(basis), [&] {
      xal::symoff();
      int ictr = 0;
      xal::ldcommon(1, ictr);
      const Road r = make_road();
      double top = 0.0;
      for (const Vec& d : r.dens1) top = std::max(top, *std::max_element(d.begin(), d.end()));
      EXPECT_GT(top, 0.1);
      for (const Setting& s : settings) {
        if (std::string(basis) == "6-31g" && s.delta == 0) continue;
        SCOPED_TRACE(s.name);
        const Result got = run_solver(r, s);
        EXPECT_TRUE(got.converged);
        EXPECT_LT(worst(got.dens1, r.dens1), 1e-5);
        EXPECT_LT(worst(got.dens1B, r.dens1B), 1e-5);
        EXPECT_LT(worst(got.wens1, r.wens1), 1e-5);
      }
      xal::symon();
      xal::ldcommon(0, ictr);
    });
  }
}

}  // namespace
