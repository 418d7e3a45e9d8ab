// Whole "opti ... jump" runs of the program with the "scf " card replaced
// by a model surface: a function of bond lengths and angles whose energy
// and forces the card leaves in job.control and job.grad, as the SCF and
// FORCE cards do. Reference geometry routines of the tests' own.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "framework/cards.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "tests/support/driver_run.h"
#include "tests/support/fixture_cases.h"

namespace optjob {

using Vec = std::vector<double>;

// Distance of atoms a, b (1-based) of x, and its gradient added to g with
// factor f.
inline double dist(const Vec& x, int a, int b, Vec* g = nullptr, double f = 0.0) {
  double u[3], r = 0;
  for (int c = 0; c < 3; ++c) u[c] = x[std::size_t(3 * (a - 1) + c)] - x[std::size_t(3 * (b - 1) + c)], r += u[c] * u[c];
  r = std::sqrt(r);
  if (g)
    for (int c = 0; c < 3; ++c) {
      (*g)[std::size_t(3 * (a - 1) + c)] += f * u[c] / r;
      (*g)[std::size_t(3 * (b - 1) + c)] -= f * u[c] / r;
    }
  return r;
}

// Dihedral a-b-c-d (radians, in (-pi, pi]).
inline double dihedral(const Vec& x, int a, int b, int c, int d) {
  auto p = [&](int i, int k) { return x[std::size_t(3 * (i - 1) + k)]; };
  double b1[3], b2[3], b3[3];
  for (int k = 0; k < 3; ++k) b1[k] = p(b, k) - p(a, k), b2[k] = p(c, k) - p(b, k), b3[k] = p(d, k) - p(c, k);
  auto cross = [](const double* u, const double* v, double* w) {
    w[0] = u[1] * v[2] - u[2] * v[1], w[1] = u[2] * v[0] - u[0] * v[2], w[2] = u[0] * v[1] - u[1] * v[0];
  };
  double n1[3], n2[3], m[3];
  cross(b1, b2, n1);
  cross(b2, b3, n2);
  cross(n1, n2, m);
  const double lb2 = std::sqrt(b2[0] * b2[0] + b2[1] * b2[1] + b2[2] * b2[2]);
  const double y = (m[0] * b2[0] + m[1] * b2[1] + m[2] * b2[2]) / lb2;
  const double xx = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
  return std::atan2(y, xx);
}

// Angle a-c-b at c (radians) and its gradient added to g with factor f.
inline double angle(const Vec& x, int a, int c, int b, Vec* g = nullptr, double f = 0.0) {
  double u[3], v[3], uu = 0, vv = 0, uv = 0;
  for (int k = 0; k < 3; ++k) {
    u[k] = x[std::size_t(3 * (a - 1) + k)] - x[std::size_t(3 * (c - 1) + k)];
    v[k] = x[std::size_t(3 * (b - 1) + k)] - x[std::size_t(3 * (c - 1) + k)];
    uu += u[k] * u[k], vv += v[k] * v[k], uv += u[k] * v[k];
  }
  const double ru = std::sqrt(uu), rv = std::sqrt(vv), cs = uv / (ru * rv);
  const double th = std::acos(std::clamp(cs, -1.0, 1.0));
  if (g) {
    const double s = std::sin(th);
    for (int k = 0; k < 3; ++k) {
      // d(cos)/du = v/(|u||v|) - cos u/|u|^2; dtheta = -d(cos)/sin.
      const double du = (v[k] / (ru * rv) - cs * u[k] / uu) / -s;
      const double dv = (u[k] / (ru * rv) - cs * v[k] / vv) / -s;
      (*g)[std::size_t(3 * (a - 1) + k)] += f * du;
      (*g)[std::size_t(3 * (b - 1) + k)] += f * dv;
      (*g)[std::size_t(3 * (c - 1) + k)] -= f * (du + dv);
    }
  }
  return th;
}

// A model: energy at x, its gradient into g (sized 3N, cleared).
using Model = std::function<double(const Vec& x, Vec& g)>;

// Central differences of the model's gradient: its Hessian (by columns).
inline Vec model_hessian(const Model& m, Vec x, double h = 1e-4) {
  const std::size_t n = x.size();
  Vec H(n * n), gp(n), gm(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double x0 = x[k];
    x[k] = x0 + h;
    std::fill(gp.begin(), gp.end(), 0.0);
    m(x, gp);
    x[k] = x0 - h;
    std::fill(gm.begin(), gm.end(), 0.0);
    m(x, gm);
    x[k] = x0;
    for (std::size_t j = 0; j < n; ++j) H[j + n * k] = (gp[j] - gm[j]) / (2 * h);
  }
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < k; ++j) H[j + n * k] = H[k + n * j] = 0.5 * (H[j + n * k] + H[k + n * j]);
  return H;
}

// The N atoms of job.coord (unit 47).
inline Vec read_coord(int N) {
  Vec x(3 * std::size_t(N));
  std::vector<std::string> lab(std::size_t(N), std::string(8, ' '));
  int b0[1] = {0};
  xal::io::OpenSpec spec;
  spec.status = xal::io::Status::Old;
  EXPECT_EQ(xal::io::open(47, "job.coord", spec), 0);
  xal::RdCoord(47, N, lab, x.data(), -1, b0);
  xal::io::close(47);
  return x;
}

// A run whose "scf " cards evaluate the model at the geometry of job.coord.
class ModelRun : public drvtest::DriverRun {
 protected:
  xal::Termination run_model(const std::string& deck, int N) {
    auto& m = xal::module_table();
    m.guessinp = [](int, bool) {};
    m.guessmain = [](int, double*, int) {};
    m.scfentry = [this, N](int inp) {
      xal::skip_card(inp);
      const Vec x = read_coord(N);
      geometries.push_back(x);
      Vec g(x.size(), 0.0);
      const double E = model(x, g);
      energies.push_back(E);
      xal::io::OpenSpec spec;
      spec.status = xal::io::Status::Old;
      EXPECT_EQ(xal::io::open(47, "job.control", spec), 0);
      xal::wrcntrl(47, 7, "$energy", 2, 0, E, "");
      xal::io::close(47);
      if (exact_hessian) {
        const Vec H = model_hessian(model, x);
        xal::WrHESS("job.hess", 8, 0, int(x.size()), H.data());
      }
      if (after_pass) after_pass(int(energies.size()));
      if (!write_grad) return;
      for (double& v : g) v = -v;
      xal::WrGRAD(N, g.data());
    };
    ::testing::internal::CaptureStderr();
    auto t = run(deck);
    stderr_text = ::testing::internal::GetCapturedStderr();
    return t;
  }
  std::string log() const { return file("job.log"); }

  Model model;
  bool exact_hessian = false, write_grad = true;
  std::function<void(int)> after_pass;
  std::vector<Vec> geometries;
  Vec energies;
  std::string stderr_text;
};

// A deck: title, the geometry card with its atoms in bohr, the basis card
// (the geometry input reads up to such a card), `body`, "stop".
struct Atom {
  const char* sym;
  double x, y, z;
};
inline std::string deck(const std::vector<Atom>& atoms, const std::string& body,
                        const std::string& geom = "geom=xal bohr") {
  std::string d = "titl optimizer test\n" + geom + "\n";
  char buf[128];
  for (const Atom& a : atoms) {
    std::snprintf(buf, sizeof buf, "%s %.12f %.12f %.12f\n", a.sym, a.x, a.y, a.z);
    d += buf;
  }
  return d + "basis=sto-3g\n" + body + "stop\n";
}

// The atom lines of a geometry card (bohr) for the fixture atoms.
inline std::string atoms_deck(const std::vector<xaltest::FixtureAtom>& atoms) {
  std::string d;
  char buf[128];
  for (const auto& a : atoms) {
    std::snprintf(buf, sizeof buf, "%s %.10f %.10f %.10f\n", a.sym.c_str(), a.x, a.y, a.z);
    d += buf;
  }
  return d;
}

}  // namespace optjob
