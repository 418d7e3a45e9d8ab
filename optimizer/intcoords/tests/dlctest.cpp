/*
 * Builds the molecules, delocalised coordinates, symmetry data and numerical references the tests
 * compare against. The geometry builders work in angstrom and end in make, which scales to bohr,
 * so later steps see bohr and radians. A Molecule then goes into Dlc, where MakeINTC fills the
 * primitive list and U, or through set_up_symmetry, which replaces its coordinates. The references
 * form a chain: fd_hessian differences fd_gradient, which can difference model_energy, a sum over
 * ref_value terms.
 */
#include "optimizer/intcoords/tests/dlctest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "framework/atoms.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/symfile.h"
#include "molecule/geomprep.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "tests/support/refgeom.h"

namespace dlctest {
namespace {

Molecule make(std::vector<std::string> sym, std::vector<double> ang) {
  for (double& v : ang) v *= kAng;
  return {std::move(sym), std::move(ang)};
}

// Nuclear charge and mass of the elements the tests use.
struct Element {
  const char* sym;
  double z, mass;
};
constexpr Element kElements[] = {{"H", 1, 1.00782503}, {"He", 2, 4.00260325}, {"C", 6, 12.0},
                                 {"N", 7, 14.00307401}, {"O", 8, 15.99491462}, {"F", 9, 18.99840322}};
const Element& element(const std::string& s) {
  for (const Element& e : kElements)
    if (s == e.sym) return e;
  ADD_FAILURE() << "no element " << s;
  return kElements[0];
}

}  // namespace

Molecule water(double r, double angle) {
  const double h = deg(angle) / 2;
  return make({"O", "H", "H"},
              {0, 0, 0, 0, r * std::sin(h), r * std::cos(h), 0, -r * std::sin(h), r * std::cos(h)});
}

Molecule ammonia() {
  // c is the cosine between an N-H bond and the threefold axis, from cos(HNH) = (3c^2 - 1)/2;
  // 106.67 degrees gives c of about 0.377.
  const double r = 1.012, c = std::sqrt((1 + 2 * std::cos(deg(106.67))) / 3), s = std::sqrt(1 - c * c);
  std::vector<double> x = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const double f = 2 * kPi * k / 3;
    x.insert(x.end(), {r * s * std::cos(f), r * s * std::sin(f), -r * c});
  }
  return make({"N", "H", "H", "H"}, x);
}

Molecule methane() {
  const double a = 1.09 / std::sqrt(3.0);
  return make({"C", "H", "H", "H", "H"}, {0, 0, 0, a, a, a, a, -a, -a, -a, a, -a, -a, -a, a});
}

Molecule ethylene() {
  const double z = 0.667, r = 1.087, t = deg(180 - 121.4);
  const double hy = r * std::sin(t), hz = z + r * std::cos(t);
  return make({"C", "C", "H", "H", "H", "H"},
              {0, 0, z, 0, 0, -z, 0, hy, hz, 0, -hy, hz, 0, hy, -hz, 0, -hy, -hz});
}

Molecule ethane() {
  const double z = 0.765, r = 1.094, t = deg(180 - 111.2);
  std::vector<double> x = {0, 0, z, 0, 0, -z};
  for (int k = 0; k < 3; ++k) {
    const double f = 2 * kPi * k / 3;
    x.insert(x.end(), {r * std::sin(t) * std::cos(f), r * std::sin(t) * std::sin(f), z + r * std::cos(t)});
  }
  for (int k = 0; k < 3; ++k) {
    // The extra 60 degrees makes these hydrogens the inversion images of the first three, which
    // gives the staggered form.
    const double f = 2 * kPi * k / 3 + kPi / 3;
    x.insert(x.end(), {r * std::sin(t) * std::cos(f), r * std::sin(t) * std::sin(f), -z - r * std::cos(t)});
  }
  return make({"C", "C", "H", "H", "H", "H", "H", "H"}, x);
}

Molecule cyclopropane() {
  const double R = 1.51 / std::sqrt(3.0), r = 1.083, a = deg(57.5);
  std::vector<double> c, h;
  for (int k = 0; k < 3; ++k) {
    const double f = kPi / 2 + 2 * kPi * k / 3, ux = std::cos(f), uy = std::sin(f);
    c.insert(c.end(), {R * ux, R * uy, 0});
    for (double sz : {1.0, -1.0})
      h.insert(h.end(), {(R + r * std::cos(a)) * ux, (R + r * std::cos(a)) * uy, sz * r * std::sin(a)});
  }
  // Hydrogens are gathered apart and appended here so that the atom order matches the symbols,
  // carbons first.
  c.insert(c.end(), h.begin(), h.end());
  return make({"C", "C", "C", "H", "H", "H", "H", "H", "H"}, c);
}

Molecule jiggled(Molecule m, double size, unsigned seed) {
  // The generator is local, so a seed gives the same displacements on each call.
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-size, size);
  for (double& v : m.x) v += u(gen);
  return m;
}

Dlc::Dlc(const Molecule& m, const char* pg, int ntrans, int cap)
    : n(m.n()), sym(m.sym), x(m.x), prim(cap), U(std::size_t(cap) * std::size_t(cap)),
      pval(std::size_t(cap)), ic(std::size_t(n * n), 0) {
  std::vector<int> imol = {0, n}, ifix(3 * std::size_t(n), 0), bi(12 * std::size_t(cap));
  std::vector<double> bd(12 * std::size_t(cap));
  // Room for a packed triangle over cap, two vectors of cap and a 3n by 3n square: with cap 400
  // and three atoms, 80200 + 800 + 81 = 81081.
  const std::size_t nw = std::size_t(cap) * (cap + 1) / 2 + 2 * std::size_t(cap) + 9 * std::size_t(n * n);
  std::vector<double> work(nw);
  int nlin = 0, nfull = 0;
  double cutoff = 5.0;
  xal::MakeINTC(n, sym, x.data(), 1, imol, pg, con, 0, ifix, n, ntrans, 0, prim, nlin, ic, 2, 0, 0,
                cutoff, 1.0, deg(165), bd, bi, U, pval, zm, std::int64_t(nw), work, ierr, false,
                nfull);
  // Holds for non-linear molecules: 3 for water, 18 for ethane. It is set whatever ierr says, so
  // callers check ierr first.
  nd = 3 * n - 6;
}

SymData set_up_symmetry(Molecule& m) {
  const int n = m.n();
  std::vector<double> rec(5 * std::size_t(n)), masses(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    double* r = rec.data() + 5 * i;
    r[0] = element(m.sym[std::size_t(i)]).z;
    std::copy_n(m.x.data() + 3 * i, 3, r + 1);
    xal::set_atom_label(r, m.sym[std::size_t(i)]);
    masses[std::size_t(i)] = element(m.sym[std::size_t(i)]).mass;
  }
  const std::vector<int> b = {0, n};
  const double f[3] = {0, 0, 0};
  xal::WrGEOM(n, 0, 0, rec.data(), 1, b, masses.data(), 0.0, 1, 0, 0, 0, 0.0, 1e-5, true, true,
              false, f);
  int ioff = 0, natom = 0, ndummy = 0;
  // The zero-size request serves to learn the offset ioff, which sets both where geomprep's work
  // area starts and how much of the 200000 it is given.
  xal::getmem(0, ioff);
  xal::relmem(1);
  xal::geomprep(200000 - ioff, xal::bl(ioff), natom, ndummy);

  xal::io::OpenSpec spec;
  spec.status = xal::io::Status::Old;
  EXPECT_EQ(xal::io::open(1, "job.coord", spec), 0);
  std::vector<std::string> lab(static_cast<std::size_t>(n));
  std::vector<int> bb(2);
  xal::RdCoord(1, n, lab, m.x.data(), 1, bb);
  xal::io::close(1);

  SymData s;
  int nn = n, fdeg = 0, u = 0;
  double R[9];
  std::vector<int> unique(static_cast<std::size_t>(n));
  // The number of operations is known only after RdSYM, so both arrays start with room for 120.
  // The operation index runs slowest, so the later resize drops just the unused tail: four
  // operations on three atoms leave 36 and 12 entries.
  s.ops.assign(9 * 120, 0.0);
  s.neq.assign(std::size_t(n) * 120, 0);
  xal::RdSYM(true, nn, R, s.group, s.ntrans, fdeg, u, unique, s.ops, s.neq);
  s.ops.resize(9 * std::size_t(s.ntrans));
  s.neq.resize(std::size_t(n) * std::size_t(s.ntrans));
  return s;
}

double ref_value(int type, const std::array<int, 4>& a, const double* x, double near) {
  auto P = [&](int k) { return x + 3 * (a[std::size_t(k)] - 1); };
  switch (type) {
    case 1:
      return intctest::dist(x, a[0], a[1]);
    case 2:
      return intctest::angle(x, a[0], a[2], a[1]);
    case 4: {
      // Whole turns are added until t lies within pi of near: with near 3.1, a torsion of -3.1
      // becomes about 3.183.
      double t = xaltest::torsion(P(0), P(1), P(2), P(3));
      while (t - near > kPi) t -= 2 * kPi;
      while (near - t > kPi) t += 2 * kPi;
      return t;
    }
  }
  ADD_FAILURE() << "no reference value of type " << type;
  return 0.0;
}

double model_energy(const std::vector<Term>& terms, const double* x) {
  double e = 0.0;
  for (const Term& t : terms) {
    // Passing p0 as the branch keeps a torsion's deviation within pi, so the energy does not jump
    // when a difference step crosses 180 degrees.
    const double d = ref_value(t.type, t.a, x, t.p0) - t.p0;
    e += 0.5 * t.k * d * d;
  }
  return e;
}

std::vector<double> fd_gradient(const std::function<double(const double*)>& E, std::vector<double> x,
                                double h) {
  std::vector<double> g(x.size());
  for (std::size_t k = 0; k < x.size(); ++k) {
    const double x0 = x[k];
    auto at = [&](double d) {
      x[k] = x0 + d;
      return E(x.data());
    };
    // The error falls as h^4. For E = x^2 at x = 1 with h = 0.1: (-1.44 + 9.68 - 6.48 + 0.64) /
    // 1.2 = 2.
    g[k] = (-at(2 * h) + 8 * at(h) - 8 * at(-h) + at(-2 * h)) / (12 * h);
    x[k] = x0;
  }
  return g;
}

std::vector<double> fd_hessian(const std::function<double(const double*)>& E, std::vector<double> x,
                               double h) {
  const std::size_t n = x.size();
  std::vector<double> H(n * n);
  for (std::size_t k = 0; k < n; ++k) {
    const double x0 = x[k];
    auto at = [&](double d) {
      x[k] = x0 + d;
      // fd_gradient works on its own copy of x. Four gradients per coordinate make 16 n^2 energy
      // calls, 1296 for water's nine coordinates.
      return fd_gradient(E, x, h);
    };
    const auto a = at(2 * h), b = at(h), c = at(-h), d = at(-2 * h);
    x[k] = x0;
    for (std::size_t j = 0; j < n; ++j) H[j + n * k] = (-a[j] + 8 * b[j] - 8 * c[j] + d[j]) / (12 * h);
  }
  // The exact Hessian is symmetric; the mean removes the differences' asymmetry.
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < k; ++j) H[j + n * k] = H[k + n * j] = 0.5 * (H[j + n * k] + H[k + n * j]);
  return H;
}

double max_diff(const double* a, const double* b, std::size_t n) {
  double m = 0.0;
  for (std::size_t i = 0; i < n; ++i) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

}  // namespace dlctest
