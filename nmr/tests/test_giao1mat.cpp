// The first-order one-electron GIAO matrices: giao1pot, giao1sh, cosmonuc.
//  GiaoMatrices.AgainstDenseReferences  S1 and h1 of water 6-31G* and a
//      four-atom C1 molecule with s to g shells (Cartesian and spherical d,
//      f, g, an sp shell, general contractions) against dense matrices
//      built from libint2: GIAO, with an external field on all three axes
//      and on z alone, without GIAO about an atom and about the origin;
//      both triangles (antisymmetry), S1 zero on one-atom pairs
//  GiaoMatrices.OneAtom  S1 = 0 and h1 = -Lambda
//  GiaoMatrices.CosmoSegmentsAsPointCharges  two segments through
//      cosmonuc against two charged dummy centres; the list of one atom
//  GiaoMatrices.ScatterWithinAndBetweenContractions  packed positions of a
//      shell with two contractions
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nmr/giao1e.h"
#include "nmr/tests/nmrmat.h"
#include "tests/support/xaltest.h"

namespace {

using d1test::TBasis;
using nmrmat::SideTerm;
using nmrref::Shift;
using nmrref::unit;
using xaltest::RefOp;
using xaltest::RefOperator;
using xaltest::Vec3;

using nmrmat::four_atoms;
using nmrmat::Molecule;

Molecule water() {
  Molecule m;
  m.b = d1test::water_631gs(5);
  m.xnuc = d1test::nuclei(m.b, false);
  m.na = 3;
  return m;
}

// The three first-order matrices, full ncf x ncf.
struct Full {
  std::array<std::vector<double>, 3> S1, H1;
};

Full scaled(Full f) {
  const double r = std::pow(0.6366197723675 * M_PI / 2.0, 1.5);
  for (auto* set : {&f.S1, &f.H1})
    for (auto& m : *set)
      for (double& v : m) v *= r;
  return f;
}

struct Setting {
  bool giao = true;
  int gauge = 0;                         // no-GIAO: gauge atom, 0 the origin
  std::array<double, 3> field{0, 0, 0};  // external field (flag 1 when any is set)
  bool has_field() const { return field[0] != 0 || field[1] != 0 || field[2] != 0; }
};

Vec3 origin_of(const Molecule& m, const Setting& s) {
  if (s.giao || s.gauge == 0) return {0, 0, 0};
  const double* r = &m.xnuc[std::size_t(5 * (s.gauge - 1) + 1)];
  return {r[0], r[1], r[2]};
}

// The dense reference: S1(a) = [R x <mu|r|nu>]_a, h1(a) = -Lambda(a) + [R x
// <mu|r T|nu>]_a + sum_C (-q_C)[R x <mu|r/|r-C||nu>]_a + sum_k F_k [R x
// <mu|r r_k|nu>]_a, R = A_mu - A_nu; the GIAO terms only between atoms
// (the potential part anywhere); no-GIAO: -Lambda about O only. Every
// value carries the program's pair prefactor with 2/pi to 13 decimals,
// (0.6366197723675 pi/2)^(3/2) = 1 - 1.9e-13 of libint2's (1.3e-11 on the
// largest elements here).
Full reference(const Molecule& m, const Setting& set) {
  const TBasis& b = m.b;
  const std::size_t n = std::size_t(b.ncf);
  const std::vector<int> at = nmrmat::function_atoms(b);
  auto pos = [&](std::size_t f, int d) { return m.xnuc[std::size_t(5 * (at[f] - 1) + 1 + d)]; };
  const RefOperator ovl{RefOp::overlap, {}, {}}, kin{RefOp::kinetic, {}, {}};
  // <mu| r_v O |nu> = <(r - A)_v mu| O |nu> + A_v <mu|O|nu>.
  auto first_moments = [&](const RefOperator& op) {
    std::array<std::vector<double>, 3> r;
    const std::vector<double> P = nmrmat::plain(op, b);
    for (int v = 0; v < 3; ++v) {
      r[std::size_t(v)] = nmrmat::matrix(op, b, {SideTerm{unit(v)}}, {SideTerm{}});
      for (std::size_t mu = 0; mu < n; ++mu)
        for (std::size_t nu = 0; nu < n; ++nu)
          r[std::size_t(v)][mu * n + nu] += pos(mu, v) * P[mu * n + nu];
    }
    return r;
  };
  auto cross = [&](const std::array<std::vector<double>, 3>& M, int a, std::size_t mu,
                   std::size_t nu) {
    const int p = (a + 1) % 3, q = (a + 2) % 3;
    const double Rp = pos(mu, p) - pos(nu, p), Rq = pos(mu, q) - pos(nu, q);
    return Rp * M[std::size_t(q)][mu * n + nu] - Rq * M[std::size_t(p)][mu * n + nu];
  };
  // Lambda about the ket centre from overlaps over the shifted kets.
  std::array<std::vector<double>, 3> L, D;
  for (int a = 0; a < 3; ++a) {
    const int p = (a + 1) % 3, q = (a + 2) % 3;
    L[std::size_t(a)] =
        nmrmat::matrix(ovl, b, {SideTerm{}},
                       {SideTerm{nmrref::operator-(unit(p), unit(q)), q},
                        SideTerm{nmrref::operator-(unit(q), unit(p)), p, false, -1.0}});
    D[std::size_t(a)] = nmrmat::matrix(
        ovl, b, {SideTerm{}},
        {SideTerm{nmrref::operator-(Shift{0, 0, 0}, unit(a)), a}, SideTerm{unit(a), -1, true}});
  }
  Full f;
  for (auto& x : f.S1) x.assign(n * n, 0.0);
  for (auto& x : f.H1) x.assign(n * n, 0.0);
  const Vec3 O = origin_of(m, set);
  for (int a = 0; a < 3; ++a) {
    const int p = (a + 1) % 3, q = (a + 2) % 3;
    for (std::size_t mu = 0; mu < n; ++mu)
      for (std::size_t nu = 0; nu < n; ++nu) {
        double l = L[std::size_t(a)][mu * n + nu];
        if (!set.giao)
          l += (pos(nu, p) - O[std::size_t(p)]) * D[std::size_t(q)][mu * n + nu] -
               (pos(nu, q) - O[std::size_t(q)]) * D[std::size_t(p)][mu * n + nu];
        f.H1[std::size_t(a)][mu * n + nu] = -l;
      }
  }
  if (!set.giao) return scaled(f);
  std::array<std::vector<double>, 3> M;
  for (int v = 0; v < 3; ++v) M[std::size_t(v)] = nmrmat::plain({RefOp::moment, {}, unit(v)}, b);
  const auto K = first_moments(kin);
  std::vector<std::array<std::vector<double>, 3>> V;
  for (int c = 0; c < m.na; ++c) {
    const double* r = &m.xnuc[std::size_t(5 * c)];
    V.push_back(first_moments({RefOp::potential, {{1.0, {r[1], r[2], r[3]}}}, {}}));
  }
  std::array<std::array<std::vector<double>, 3>, 3> Q2;  // <mu| r_v r_k |nu>
  if (set.has_field())
    for (int k = 0; k < 3; ++k)
      for (int v = 0; v < 3; ++v)
        Q2[std::size_t(k)][std::size_t(v)] =
            nmrmat::plain({RefOp::moment, {}, nmrref::operator+(unit(v), unit(k))}, b);
  for (int a = 0; a < 3; ++a)
    for (std::size_t mu = 0; mu < n; ++mu)
      for (std::size_t nu = 0; nu < n; ++nu) {
        double& h = f.H1[std::size_t(a)][mu * n + nu];
        for (int c = 0; c < m.na; ++c)
          h -= m.xnuc[std::size_t(5 * c)] * cross(V[std::size_t(c)], a, mu, nu);
        if (at[mu] == at[nu]) continue;
        f.S1[std::size_t(a)][mu * n + nu] = cross(M, a, mu, nu);
        h += cross(K, a, mu, nu);
        for (int k = 0; k < 3; ++k)
          if (set.field[std::size_t(k)] != 0.0)
            h += set.field[std::size_t(k)] * cross(Q2[std::size_t(k)], a, mu, nu);
      }
  return scaled(f);
}

class GiaoMatrices : public xaltest::FreshJob {
 protected:
  std::unique_ptr<xal::Giao1Work> w = std::make_unique<xal::Giao1Work>();
  std::vector<double> over1, fock1;
  void SetUp() override {
    FreshJob::SetUp();
    w->k.thr1 = 0.0;  // every primitive pair, as the reference
  }
  void build(const Molecule& m, const Setting& s, const double* centres = nullptr, int ncent = 0) {
    const int ntri = m.b.ncf * (m.b.ncf + 1) / 2;
    over1.assign(3 * std::size_t(ntri), 0.0);
    fock1.assign(3 * std::size_t(ntri), 0.0);
    w->k.nogiao = s.giao ? 0 : 1;
    const Vec3 O = origin_of(m, s);
    std::copy(O.begin(), O.end(), w->k.origin);
    xal::giao1pot(centres ? ncent : m.na, *w, m.b.inx.data(), m.b.bas.data(),
                  centres ? centres : m.xnuc.data(), m.b.ncs, ntri, fock1.data());
    xal::giao1sh(m.na, *w, m.b.inx.data(), 0, s.has_field() ? 1 : 0, s.field.data(), 6,
                 m.b.bas.data(), m.xnuc.data(), m.b.ncs, m.b.ncf, ntri, over1.data(), fock1.data());
  }
  // Packed element (mu, nu), mu >= nu (0-based), of component a.
  double packed(const std::vector<double>& x, int ncf, int a, std::size_t mu,
                std::size_t nu) const {
    const std::size_t ntri = std::size_t(ncf) * (ncf + 1) / 2;
    return x[std::size_t(a) * ntri + mu * (mu + 1) / 2 + nu];
  }
};

// 1e-11 absolute (values up to 70): the kernels are exact; the measured
// worst is 1.2e-13.
TEST_F(GiaoMatrices, AgainstDenseReferences) {
  struct Case {
    const char* what;
    Setting s;
  };
  const Case settings[] = {
      {"GIAO", {}},
      {"GIAO, field on x, y and z", {true, 0, {0.01, -0.02, 0.015}}},
      {"GIAO, field on z alone", {true, 0, {0.0, 0.0, 0.02}}},
      {"no GIAO, gauge origin on atom 2", {false, 2, {0.01, -0.02, 0.015}}},
      {"no GIAO, gauge origin at 0", {false, 0, {}}},
  };
  for (const auto& [name, mol] :
       {std::pair{"water 6-31G*", water()}, {"four atoms", four_atoms()}}) {
    const int n = mol.b.ncf;
    const std::vector<int> at = nmrmat::function_atoms(mol.b);
    for (const Case& c : settings) {
      SCOPED_TRACE(std::string(name) + ", " + c.what);
      build(mol, c.s);
      const Full ref = reference(mol, c.s);
      double worst = 0.0;
      for (int a = 0; a < 3; ++a)
        for (std::size_t mu = 0; mu < std::size_t(n); ++mu)
          for (std::size_t nu = 0; nu <= mu; ++nu) {
            const double s1 = packed(over1, n, a, mu, nu), h1 = packed(fock1, n, a, mu, nu);
            const std::size_t lo = mu * std::size_t(n) + nu, up = nu * std::size_t(n) + mu;
            worst = std::max({worst, std::abs(s1 - ref.S1[std::size_t(a)][lo]),
                              std::abs(h1 - ref.H1[std::size_t(a)][lo])});
            EXPECT_NEAR(s1, ref.S1[std::size_t(a)][lo], 1e-11)
                << "S1 " << a << " " << mu << "," << nu;
            EXPECT_NEAR(-s1, ref.S1[std::size_t(a)][up], 1e-11)
                << "S1 upper " << a << " " << mu << "," << nu;
            EXPECT_NEAR(h1, ref.H1[std::size_t(a)][lo], 1e-11)
                << "h1 " << a << " " << mu << "," << nu;
            EXPECT_NEAR(-h1, ref.H1[std::size_t(a)][up], 1e-11)
                << "h1 upper " << a << " " << mu << "," << nu;
            if (at[mu] == at[nu] || !c.s.giao)
              EXPECT_EQ(s1, 0.0) << "S1 one-atom pair " << mu << "," << nu;
          }
      std::printf("%s, %s: worst %.2e\n", name, c.what, worst);
    }
  }
}

TEST_F(GiaoMatrices, OneAtom) {
  Molecule m = four_atoms();
  Molecule one;
  for (int s = 1; s <= m.b.ncs; ++s)
    if (m.b.word(s, 2) == 2) {
      const int first = m.b.word(s, 1), last = m.b.word(s, 5);
      std::vector<double> exps;
      std::vector<std::vector<double>> coefs(std::size_t(m.b.word(s, 4) + 1));
      for (int p = first; p < last; ++p) {
        exps.push_back(m.b.bas[std::size_t(13 * p)]);
        for (std::size_t g = 0; g < coefs.size(); ++g)
          coefs[g].push_back(m.b.bas[std::size_t(13 * p + 1 + g)]);
      }
      one.b.add(m.b.word(s, 12), 1, m.b.centre(s), exps, coefs);
    }
  one.xnuc = {7.0, 1.9, 0.4, -0.5, 0.0};
  one.na = 1;
  build(one, {});
  const Full ref = reference(one, {});
  const int n = one.b.ncf;
  for (double v : over1) EXPECT_EQ(v, 0.0);
  for (int a = 0; a < 3; ++a)
    for (std::size_t mu = 0; mu < std::size_t(n); ++mu)
      for (std::size_t nu = 0; nu <= mu; ++nu)
        EXPECT_NEAR(packed(fock1, n, a, mu, nu), ref.H1[std::size_t(a)][mu * std::size_t(n) + nu],
                    1e-12);
}

TEST_F(GiaoMatrices, CosmoSegmentsAsPointCharges) {
  const Molecule m = water();
  const double fepsi = 0.8;
  const std::vector<double> seg = {1.5, -2.0, 0.7, -1.2, 2.2, -2.5};
  std::vector<double> q = {0.125, -0.3};
  std::vector<double> ext(5 * std::size_t(m.na + 2), NAN);
  xal::cosmonuc(m.xnuc.data(), m.na, 2, seg.data(), q.data(), fepsi, ext.data());
  EXPECT_EQ(q[0], 0.125 * fepsi);
  // The same centres as dummies: the atoms, then charges q fepsi at the segments.
  std::vector<double> dummies = m.xnuc;
  for (int k = 0; k < 2; ++k)
    dummies.insert(dummies.end(), {q[std::size_t(k)], seg[std::size_t(3 * k)],
                                   seg[std::size_t(3 * k + 1)], seg[std::size_t(3 * k + 2)], 0.0});
  EXPECT_EQ(ext, dummies);
  build(m, {}, ext.data(), m.na + 2);
  const std::vector<double> with_segments = fock1;
  build(m, {}, dummies.data(), m.na + 2);
  for (std::size_t k = 0; k < fock1.size(); ++k)
    EXPECT_NEAR(with_segments[k], fock1[k], 1e-13) << k;
  build(m, {});
  double moved = 0.0;  // the segments count
  for (std::size_t k = 0; k < fock1.size(); ++k)
    moved = std::max(moved, std::abs(with_segments[k] - fock1[k]));
  EXPECT_GT(moved, 1e-3);

  // One atom: the list keeps every segment record after it.
  const std::vector<double> atom = {8.0, 0.1, 0.2, 0.3, 9.0};
  std::vector<double> q1 = {0.5, -0.25}, one(15, NAN);
  xal::cosmonuc(atom.data(), 1, 2, seg.data(), q1.data(), 2.0, one.data());
  const std::vector<double> want = {8.0, 0.1, 0.2,  0.3,  0.0, 1.0,  1.5, -2.0,
                                    0.7, 0.0, -0.5, -1.2, 2.2, -2.5, 0.0};
  EXPECT_EQ(one, want);
}

// A p shell of two contractions: between the contractions every element is
// stored, within one the upper triangle is dropped (it is the mirrored
// pair's, with the opposite sign).
TEST_F(GiaoMatrices, ScatterWithinAndBetweenContractions) {
  Molecule m;
  m.b.add(2, 1, {0.1, 0.2, -0.3}, {1.7, 0.4}, {{0.5, 0.6}, {-0.8, 0.9}});
  m.b.add(1, 2, {1.2, -0.6, 0.8}, {0.9}, {{1.0}});
  m.xnuc = {6.0, 0.1, 0.2, -0.3, 0.0, 1.0, 1.2, -0.6, 0.8, 0.0};
  m.na = 2;
  build(m, {});
  const Full ref = reference(m, {});
  const int n = m.b.ncf;  // 7
  for (int a = 0; a < 3; ++a)
    for (std::size_t mu = 0; mu < 6; ++mu)
      for (std::size_t nu = 0; nu <= mu; ++nu) {
        const double want = ref.H1[std::size_t(a)][mu * std::size_t(n) + nu];
        EXPECT_NEAR(packed(fock1, n, a, mu, nu), want, 1e-12) << a << " " << mu << "," << nu;
      }
}

}  // namespace
