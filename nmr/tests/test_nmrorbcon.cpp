// The shielding tensors of one atom (nmrorbcon) and their orbital
// partition (nmrpart).
//  NmrOrbcon.MomentMatricesAndParamagneticTensor  h01 of water 6-31G* and
//      a four-atom molecule with s to g shells against the paramagnetic
//      spin-orbit matrices built from libint2 potentials; 2 sum D1 h01 with
//      a random antisymmetric D1 against the dense product; through the task
//      layer's slvnmrc
//  NmrPart.Fixture  the listed contributions and percentages, the cap of
//      9, the 0.02 skip, localized and canonical orbitals, the isotropic
//      value at the skip boundary and at zero
//  NmrDiamagnetic.WaterAgainstNWChem  the diamagnetic tensors of water
//      HF/6-31G* from the program's SCF density against NWChem 7.0.2
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/units.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/setup/settings.h"
#include "jobfiles/tapes.h"
#include "derivatives/force/ldcommon.h"
#include "nmr/nmrorbcon.h"
#include "nmr/nmrrec.h"
#include "nmr/tests/nmrmat.h"
#include "tests/support/driver_run.h"
#include "nmr/tests/nmrstep.h"
#include "tests/support/xaltest.h"

namespace {

using d1test::TBasis;
using nmrmat::SideTerm;
using nmrref::Shift;
using nmrref::unit;
using xaltest::Vec3;

Shift minus(int d) { return nmrref::operator-(Shift{0, 0, 0}, unit(d)); }

// Pi(l) = <mu| [(r - C) x nabla]_l / |r - C|^3 |nu>, (p, q) = (l+1, l+2):
// 2a (m_p I[e_q|-e_p] - m_q I[e_p|-e_q]) + l_p m_q I[-e_p|-e_q]
// - l_q m_p I[-e_q|-e_p] + 4ab (I[e_p|e_q] - I[e_q|e_p])
// + 2b (l_q I[-e_q|e_p] - l_p I[-e_p|e_q]) from the derivative rule of
// Gaussians, with the 13-digit 2/pi of the program's prefactor.
std::vector<double> pi_reference(const TBasis& b, const Vec3& C, int l) {
  const int p = (l + 1) % 3, q = (l + 2) % 3;
  const std::vector<nmrmat::TermPair> terms = {
      {{unit(q), -1, true, -1.0}, {minus(p), p}},
      {{unit(p), -1, true}, {minus(q), q}},
      {{minus(p), p}, {minus(q), q}},
      {{minus(q), q, false, -1.0}, {minus(p), p}},
      {{unit(p), -1, true}, {unit(q), -1, true}},
      {{unit(q), -1, true, -1.0}, {unit(p), -1, true}},
      {{minus(q), q}, {unit(p), -1, true, -1.0}},
      {{minus(p), p}, {unit(q), -1, true}},
  };
  std::vector<double> M =
      nmrmat::matrix_pairs({xaltest::RefOp::potential, {{1.0, C}}, {}}, b, terms);
  const double r = std::pow(0.6366197723675 * M_PI / 2.0, 1.5);
  for (double& v : M) v *= r;
  return M;
}

// The argument block of atom a at position u of S.
xal::NmrOrbconArgs orbcon_args(int na, const int* inx, const double* bas, const double* xnuc,
                               int ncs, int ncf, const std::vector<double>& D0,
                               const std::vector<double>& D1, std::vector<double>& S,
                               std::vector<double>& h01, int u, int a) {
  xal::NmrOrbconArgs r;
  r.na = na;
  r.inx = inx;
  r.basdat = bas;
  r.xnuc = xnuc;
  r.ncs = ncs;
  r.ncf = ncf;
  r.ntri = ncf * (ncf + 1) / 2;
  r.natoms = na;
  r.D0 = D0.data();
  r.D1 = D1.data();
  r.S = S.data();
  r.h01 = h01.data();
  r.u = u;
  r.a = a;
  return r;
}

class NmrOrbcon : public xaltest::FreshJob {};

TEST_F(NmrOrbcon, MomentMatricesAndParamagneticTensor) {
  xal::FORCOPT.thr1 = 0.0;
  nmrmat::Molecule water;
  water.b = d1test::water_631gs(5);
  water.xnuc = d1test::nuclei(water.b, false);
  water.na = 3;
  for (const auto& [name, m] :
       {std::pair{"water 6-31G*", water}, {"four atoms", nmrmat::four_atoms()}}) {
    const TBasis& b = m.b;
    const int na = m.na;
    const std::vector<double>& xnuc = m.xnuc;
    const int ncf = b.ncf, ntri = ncf * (ncf + 1) / 2;
    const std::size_t n = std::size_t(ncf);
    std::mt19937 g(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> D0(static_cast<std::size_t>(ntri)), D1(3 * static_cast<std::size_t>(ntri));
    for (double& v : D0) v = u(g);
    for (int c = 0; c < 3; ++c)
      for (int mu = 1; mu <= ncf; ++mu)
        for (int nu = 1; nu <= mu; ++nu)
          D1[std::size_t(c * ntri + mu * (mu - 1) / 2 + nu - 1)] = mu == nu ? 0.0 : u(g);
    for (int atom : {2, 0}) {
      SCOPED_TRACE(std::string(name) + ", nucleus " + std::to_string(atom));
      std::vector<double> S(18 * std::size_t(na), 0.0), h01(3 * std::size_t(ntri), NAN);
      xal::NmrOrbconArgs a = orbcon_args(na, b.inx.data(), b.bas.data(), xnuc.data(), b.ncs, ncf,
                                         D0, D1, S, h01, na, atom);
      xal::slvnmrc(a);
      const Vec3 C = atom > 0
                         ? Vec3{xnuc[std::size_t(5 * atom - 4)], xnuc[std::size_t(5 * atom - 3)],
                                xnuc[std::size_t(5 * atom - 2)]}
                         : Vec3{0, 0, 0};
      std::vector<std::vector<double>> ref;
      for (int l = 0; l < 3; ++l) ref.push_back(pi_reference(b, C, l));
      double worst = 0.0;
      for (int l = 0; l < 3; ++l)
        for (std::size_t mu = 0; mu < n; ++mu)
          for (std::size_t nu = 0; nu <= mu; ++nu) {
            const double got = h01[std::size_t(l) * std::size_t(ntri) + mu * (mu + 1) / 2 + nu];
            const double want = ref[std::size_t(l)][mu * n + nu];
            worst = std::max(worst, std::abs(got - want));
            EXPECT_NEAR(got, want, 1e-11) << l << " " << mu << "," << nu;
            EXPECT_NEAR(-got, ref[std::size_t(l)][nu * n + mu], 1e-11)
                << "upper " << l << " " << mu << "," << nu;
          }
      // The dense product over both triangles of the antisymmetric D1.
      double big = 0.0;
      std::vector<double> dense(9);
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) {
          double s = 0.0;
          for (std::size_t mu = 0; mu < n; ++mu)
            for (std::size_t nu = 0; nu < mu; ++nu) {
              const double d = D1[std::size_t(k) * std::size_t(ntri) + mu * (mu + 1) / 2 + nu];
              s += d * ref[std::size_t(l)][mu * n + nu] - d * ref[std::size_t(l)][nu * n + mu];
            }
          dense[std::size_t(3 * k + l)] = s * xal::kPpmFactor;
          big = std::max(big, std::abs(dense[std::size_t(3 * k + l)]));
        }
      for (int e = 0; e < 9; ++e)
        EXPECT_NEAR(S[std::size_t(9 * na + 9 * (na - 1) + e)], dense[std::size_t(e)], 1e-12 * big)
            << e;
      std::printf("%s, nucleus %d: h01 worst %.2e\n", name, atom, worst);
    }
  }
}

TEST_F(NmrOrbcon, PositionOrAtomOutsideTheMolecule) {
  const nmrmat::Molecule m = nmrmat::four_atoms();
  const int ntri = m.b.ncf * (m.b.ncf + 1) / 2;
  std::vector<double> D0(static_cast<std::size_t>(ntri), 0.0), D1(3 * D0.size(), 0.0), S(72, 0.0),
      h01(3 * D0.size());
  for (auto [u, atom] : {std::pair{0, 1}, {5, 1}, {1, 5}}) {
    xal::NmrOrbconArgs a = orbcon_args(4, m.b.inx.data(), m.b.bas.data(), m.xnuc.data(), m.b.ncs,
                                       m.b.ncf, D0, D1, S, h01, u, atom);
    EXPECT_NE(stop_output([&] { xal::nmrorbcon(a); }).find("outside 1..na"), std::string::npos)
        << u << " " << atom;
  }
}

}  // namespace

namespace {

// Six orbitals with the unit overlap and unit coefficients, so that a pair
// (p, q) gives c = 2 D1_k(p,q) h01_l(p,q).
class NmrPart : public xaltest::FreshJob {
 protected:
  static constexpr int kNcf = 6, kNtri = 21;
  xal::PoolWord id1 = 0, ih01 = 0;
  std::vector<double> S = std::vector<double>(18, 0.0);  // one atom
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(100000);
    ASSERT_EQ(nmrtest::open_tapes(), 0);
    std::vector<double> s(kNtri, 0.0), c(kNcf * kNcf, 0.0);
    for (int p = 1; p <= kNcf; ++p) s[std::size_t(p * (p + 1) / 2 - 1)] = 1.0;
    for (int p = 0; p < kNcf; ++p) c[std::size_t(p * kNcf + p)] = 1.0;
    xal::WRI(s.data(), kNtri, 1, 0, "s matrix");
    xal::WRI(c.data(), kNcf * kNcf, 4, 0, "evec_rhf");
    xal::getmem(3 * kNtri, id1);
    xal::getmem(3 * kNtri, ih01);
    std::fill_n(xal::bl(id1), 3 * kNtri, 0.0);
    std::fill_n(xal::bl(ih01), 3 * kNtri, 0.0);
    for (int k = 0; k < kNtri; ++k) xal::bl(ih01)[k] = 1.0;  // h01_x over every pair
  }
  // D1_k(p, q) := v, p > q (1-based).
  void d1(int k, int p, int q, double v) { xal::bl(id1)[k * kNtri + p * (p - 1) / 2 + q - 1] = v; }
  // The first n pairs p > q in packed order.
  static std::vector<std::pair<int, int>> pairs(int n) {
    std::vector<std::pair<int, int>> v;
    for (int p = 1; p <= kNcf; ++p)
      for (int q = 1; q < p; ++q)
        if (int(v.size()) < n) v.push_back({p, q});
    return v;
  }
  std::string run() {
    const std::string before = output();
    const int req = xaltest::pool_requests();
    xal::nmrpart(S.data(), 1, 1, kNcf, id1, ih01);
    EXPECT_EQ(xaltest::pool_requests(), req);
    return output().substr(before.size());
  }
};

std::string line(double ppm, int q, int p) {
  return "    " + xal::fmt::F(ppm, 8, 2) + " ppm" + xal::fmt::I(q, 4) + "-->" + xal::fmt::I(p, 4) +
         "\n";
}

TEST_F(NmrPart, Fixture) {
  const double f = xal::kPpmFactor;
  // xx: twelve pairs of 0.1 (8.3 % each: nine listed, 75 % of the
  // element); yx: two pairs of 0.8; every other element 0.
  for (const auto& [p, q] : pairs(12)) d1(0, p, q, 0.05);
  d1(1, 6, 4, 0.4);
  d1(1, 6, 5, 0.4);
  S[9] = 1.2;
  S[9 + 3] = 1.6;
  std::string want =
      "Partitioning of the paramagnetic shielding of atom:  1\n"
      "  Contributions from canonical orbitals\n"
      "  Tensor element xx:    31.95 ppm\n  Top contributions:\n";
  for (const auto& [p, q] : pairs(9)) want += line(0.1 * f, q, p);
  want +=
      "   75.00 % from these excitations\n \n"
      "  Tensor element yx:    42.60 ppm\n  Top contributions:\n" +
      line(0.8 * f, 4, 6) + line(0.8 * f, 5, 6) + "  100.00 % from these excitations\n \n" +
      "  Isotropic shielding:    10.65\n  Top contributions:\n";
  for (const auto& [p, q] : pairs(9)) want += line(0.333333 * 0.1 * f, q, p);
  want += "       75.00 % from these excitations\n \n";
  EXPECT_EQ(run(), want);

  // Localized orbitals when "loca_rhf" is on tape 4. Elements of 0.02 or
  // less are skipped, so is an isotropic value of 0.02: xx 0.06 from
  // twelve pairs of 0.005 (listed), iso 0.02 (not).
  std::vector<double> c(kNcf * kNcf, 0.0);
  for (int p = 0; p < kNcf; ++p) c[std::size_t(p * kNcf + p)] = 1.0;
  xal::WRI(c.data(), kNcf * kNcf, 4, 0, "loca_rhf");
  std::fill_n(xal::bl(id1), 3 * kNtri, 0.0);
  for (const auto& [p, q] : pairs(12)) d1(0, p, q, 0.0025);
  d1(2, 6, 1, 0.01);
  std::fill(S.begin(), S.end(), 0.0);
  S[9] = 0.06;
  S[9 + 6] = 0.02;
  std::string small =
      "Partitioning of the paramagnetic shielding of atom:  1\n"
      "  Contributions from localized orbitals\n"
      "  Tensor element xx:     1.60 ppm\n  Top contributions:\n";
  for (const auto& [p, q] : pairs(9)) small += line(0.005 * f, q, p);
  small += "   75.00 % from these excitations\n \n";
  EXPECT_EQ(run(), small);

  // A paramagnetic tensor of zeros (a free atom): the heading lines only.
  std::fill(S.begin(), S.end(), 0.0);
  EXPECT_EQ(run(),
            "Partitioning of the paramagnetic shielding of atom:  1\n"
            "  Contributions from localized orbitals\n");
}

// The fixture of tools/make_nmr_fixtures.py.
struct NwchemWater {
  double energy = 0.0;
  std::vector<std::array<double, 3>> xyz;
  std::vector<std::array<double, 9>> dia;
};

NwchemWater read_fixture() {
  NwchemWater w;
  std::istringstream in(
      xaltest::source_text("nmr/tests/data/water_nwchem_shielding.txt"));
  for (std::string l; std::getline(in, l);) {
    std::istringstream ls(l);
    std::string word;
    ls >> word;
    if (word == "energy") ls >> w.energy;
    if (word == "O" || word == "H") {
      double q;
      std::array<double, 3> r{};
      ls >> q >> r[0] >> r[1] >> r[2];
      w.xyz.push_back(r);
    }
    if (word == "dia") {
      int a;
      std::array<double, 9> t{};
      ls >> a;
      for (double& v : t) ls >> v;
      w.dia.push_back(t);
    }
  }
  return w;
}

class NmrDiamagnetic : public drvtest::DriverRun {};

// Symmetric parts within 3e-4 ppm: NWChem prints four decimals; the SCF
// converges to 1e-10 in both programs, and the diamagnetic part needs no
// CPHF. NWChem's diamagnetic part takes the GIAO term [(A - B) x R_l]_k with
// r_u about the ket centre; ours takes r_u about the coordinate origin, which
// adds Q_k Pi(l), Q = A x B, to every element (the paramagnetic part makes up
// for it in the total). The test takes that sum out with the h01 matrices of
// the same call (on O it is 0.8 ppm in xx, the direction normal to the
// plane). The molecule stays in NWChem's frame (noor nocm, no symmetry).
TEST_F(NmrDiamagnetic, WaterAgainstNWChem) {
  const NwchemWater ref = read_fixture();
  ASSERT_EQ(ref.xyz.size(), 3u);
  ASSERT_EQ(ref.dia.size(), 3u);
  std::string deck = "geom=xal bohr noor nocm symm=0\n";
  const char* sym[3] = {"o", "h", "h"};
  for (int a = 0; a < 3; ++a)
    deck += std::string(sym[a]) + " " + xal::fmt::F(ref.xyz[std::size_t(a)][0], 16, 10) + " " +
            xal::fmt::F(ref.xyz[std::size_t(a)][1], 16, 10) + " " +
            xal::fmt::F(ref.xyz[std::size_t(a)][2], 16, 10) + "\n";
  deck += "basis=6-31g*\ninte thre=12\nscf thre=10\nnmr\nstop\n";
  bool ran = false;
  std::vector<std::array<double, 9>> dia;
  xal::module_table().nmrshift = [&] {
    ran = true;
    xal::skip_card(xal::getivalf(xal::key::inp));
    int ictr = 0;
    xal::ldcommon(1, ictr);
    const int na = xal::twelcom.na, ncf = xal::twelcom.ncf, ncs = xal::twelcom.ncs;
    const int ntri = ncf * (ncf + 1) / 2;
    ASSERT_EQ(na, 3);
    const double* xnuc = xal::pool_doubles(xal::twelcom.inuc, 5 * na).data();
    for (int a = 0; a < 3; ++a)
      for (int d = 0; d < 3; ++d)
        ASSERT_NEAR(xnuc[5 * a + 1 + d], ref.xyz[std::size_t(a)][std::size_t(d)], 1e-9)
            << "the frame moved";
    std::vector<double> D0(static_cast<std::size_t>(ntri)),
        D1(3 * static_cast<std::size_t>(ntri), 0.0), h01(3 * static_cast<std::size_t>(ntri)),
        S(18 * 3, 0.0);
    xal::REA(D0.data(), ntri, 4, "den0_rhf");
    std::vector<int> atom_of(std::size_t(ncf) + 1, 0);  // functions 1..ncf
    const int* inx = xal::pool_ints(ictr, 12 * ncs).data();
    for (int sh = 0; sh < ncs; ++sh)
      for (int f = inx[12 * sh + 10] + 1; f <= inx[12 * sh + 9]; ++f)
        atom_of[std::size_t(f)] = inx[12 * sh + 1];
    xal::FORCOPT.thr1 = 1e-10;
    for (int a = 1; a <= na; ++a) {
      xal::NmrOrbconArgs args = orbcon_args(
          na, inx,
          xal::pool_doubles(xal::twelcom.ibas, 13 * xal::PoolWord(xal::twelcom.nsh)).data(), xnuc,
          ncs, ncf, D0, D1, S, h01, a, a);
      xal::nmrorbcon(args);
      // Less sum over mu >= nu of w D0 Q_k Pi_l, Q = A_mu x A_nu (w = 2 off
      // the diagonal), with Pi the h01 matrices of the same call.
      std::array<double, 9> t{};
      std::copy_n(&S[std::size_t(9 * (a - 1))], 9, t.begin());
      for (int mu = 1; mu <= ncf; ++mu)
        for (int nu = 1; nu <= mu; ++nu) {
          const double* A = xnuc + 5 * (atom_of[std::size_t(mu)] - 1) + 1;
          const double* B = xnuc + 5 * (atom_of[std::size_t(nu)] - 1) + 1;
          const double Q[3] = {A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2],
                               A[0] * B[1] - A[1] * B[0]};
          const std::size_t at = std::size_t(mu * (mu - 1) / 2 + nu - 1);
          const double w = (mu == nu ? 1.0 : 2.0) * D0[at] * xal::kPpmFactor;
          for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l)
              t[std::size_t(3 * k + l)] -= w * Q[k] * h01[std::size_t(l) * std::size_t(ntri) + at];
        }
      dia.push_back(t);
    }
  };
  const xal::Termination t = run(deck);
  ASSERT_EQ(t.status, 0) << out();
  ASSERT_TRUE(ran);
  const std::string log = file("job.log");
  const std::size_t at = log.find(" SCF Energy:");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(std::stod(log.substr(at + 12, 20)), ref.energy, 1e-8)
      << "the same molecule and basis";
  double worst = 0.0;
  for (int a = 0; a < 3; ++a)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        const auto& T = dia[std::size_t(a)];
        const double got = 0.5 * (T[std::size_t(3 * r + c)] + T[std::size_t(3 * c + r)]);
        const double want = ref.dia[std::size_t(a)][std::size_t(3 * r + c)];
        worst = std::max(worst, std::abs(got - want));
        EXPECT_NEAR(got, want, 3e-4) << "atom " << a + 1 << " element " << r + 1 << c + 1;
      }
  std::printf("diamagnetic tensors against NWChem: worst %.1e ppm\n", worst);
}

}  // namespace
