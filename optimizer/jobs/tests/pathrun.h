// The passes of a "path" loop as the driver makes them: PATHSET of the
// module table wrapped so that each pass records the state of job.path and
// the geometry of job.coord before and after it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "tests/support/driver_run.h"
#include "tests/support/jobdeck.h"

namespace pathrun {

using Vec = std::vector<double>;

// The point counter, state and sub-step counter of job.path (state -1
// without the file), read at their byte offsets.
struct Snap {
  int k = 0, state = -1, L = 0;
};
inline Snap path_state() {
  Snap s;
  if (!std::filesystem::exists("job.path")) return s;
  const std::string b = drvtest::slurp("job.path");
  if (b.size() < 48) return s;
  std::int32_t v[2];
  std::memcpy(v, b.data() + 4, 4);
  s.k = v[0];
  std::memcpy(v, b.data() + 40, 8);  // after k, nwork, dmax, sign, iter, dtol, print
  s.state = v[0];
  s.L = v[1];
  return s;
}

struct Pass {
  Snap in, out;
  bool goback = false, done = false;
  Vec x_in, x_out;  // N atoms of job.coord before and after (empty without it)
};

inline Vec coord_or_empty(int N) {
  return std::filesystem::exists("job.coord") ? jobdeck::read_coord(N) : Vec{};
}

// Wraps PATHSET: every pass goes into passes; before(p) runs ahead of the
// real pass with the in-part filled; job.path after the second pass goes
// into pass2_file when given.
inline void record_passes(int N, std::vector<Pass>& passes, std::function<void(const Pass&)> before = {},
                          std::string* pass2_file = nullptr) {
  auto& t = xal::module_table();
  auto real = t.PATHSET;
  passes.clear();
  t.PATHSET = [N, real, before, pass2_file, &passes](int nfree, double* work, bool& goback, bool& done) {
    Pass p;
    p.in = path_state();
    p.x_in = coord_or_empty(N);
    if (before) before(p);
    real(nfree, work, goback, done);
    if (passes.size() == 1 && pass2_file) *pass2_file = drvtest::slurp("job.path");
    p.out = path_state();
    p.goback = goback;
    p.done = done;
    p.x_out = coord_or_empty(N);
    passes.push_back(p);
  };
}

inline double norm(const Vec& v) {
  double s = 0;
  for (double a : v) s += a * a;
  return std::sqrt(s);
}
inline Vec minus(const Vec& a, const Vec& b) {
  Vec d(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) d[i] = a[i] - b[i];
  return d;
}
inline double cosine(const Vec& a, const Vec& b) {
  double s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s / (norm(a) * norm(b));
}

// The lowest mode of H (n x n) with the directions of T (each n) projected
// out: power iteration on shift - P H P.
inline Vec lowest_mode(const Vec& H, int n, std::vector<Vec> T) {
  for (std::size_t i = 0; i < T.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += T[i][std::size_t(k)] * T[j][std::size_t(k)];
      for (int k = 0; k < n; ++k) T[i][std::size_t(k)] -= s * T[j][std::size_t(k)];
    }
    const double l = norm(T[i]);
    for (double& a : T[i]) a /= l;
  }
  auto project = [&](Vec& v) {
    for (const Vec& t : T) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += t[std::size_t(k)] * v[std::size_t(k)];
      for (int k = 0; k < n; ++k) v[std::size_t(k)] -= s * t[std::size_t(k)];
    }
  };
  double shift = 0;
  for (double a : H) shift += std::abs(a);
  Vec v(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) v[std::size_t(k)] = 1.0 + 0.1 * k;
  for (int it = 0; it < 20000; ++it) {
    project(v);
    Vec w(std::size_t(n), 0.0);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) w[std::size_t(i)] -= H[std::size_t(j * n + i)] * v[std::size_t(j)];
    project(w);
    for (int i = 0; i < n; ++i) w[std::size_t(i)] += shift * v[std::size_t(i)];
    const double l = norm(w);
    for (int i = 0; i < n; ++i) v[std::size_t(i)] = w[std::size_t(i)] / l;
  }
  project(v);
  return v;
}

// Translations and rotations about the centre of weight m (each atom's
// weight; their square roots scale the vectors for mass-weighted ones).
inline std::vector<Vec> rigid_motions(const Vec& x, const Vec& m, bool weighted) {
  const std::size_t N = m.size();
  double c[3] = {0, 0, 0}, M = 0;
  for (std::size_t a = 0; a < N; ++a) {
    M += m[a];
    for (int k = 0; k < 3; ++k) c[k] += m[a] * x[3 * a + std::size_t(k)];
  }
  for (double& v : c) v /= M;
  std::vector<Vec> T(6, Vec(3 * N, 0.0));
  for (std::size_t a = 0; a < N; ++a) {
    const double s = weighted ? std::sqrt(m[a]) : 1.0;
    const double r[3] = {x[3 * a] - c[0], x[3 * a + 1] - c[1], x[3 * a + 2] - c[2]};
    for (int k = 0; k < 3; ++k) T[std::size_t(k)][3 * a + std::size_t(k)] = s;
    // e_k x r
    T[3][3 * a + 1] = -s * r[2], T[3][3 * a + 2] = s * r[1];
    T[4][3 * a + 0] = s * r[2], T[4][3 * a + 2] = -s * r[0];
    T[5][3 * a + 0] = -s * r[1], T[5][3 * a + 1] = s * r[0];
  }
  return T;
}

// The masses of the N atoms of job.coord (amu).
inline Vec coord_masses(int N) {
  std::vector<std::string> lab(std::size_t(N), std::string(8, ' '));
  Vec x(3 * std::size_t(N), 0.0), q(std::size_t(N), 0.0), m(std::size_t(N), 0.0);
  std::vector<int> b(2, 0);
  EXPECT_EQ(xal::io::open(47, "job.coord", {xal::io::Status::Old}), 0);
  xal::RdCoordF(47, N, lab, x.data(), 0, b, q.data(), m.data());
  xal::io::close(47);
  return m;
}

// $energy of job.control (NaN without it).
inline double control_energy() {
  int iv = 0, flag = 1;
  double E = std::nan("");
  std::string cv;
  EXPECT_EQ(xal::io::open(47, "job.control", {xal::io::Status::Old}), 0);
  xal::fdcntrl(47, 7, "$energy", flag);
  if (flag == 0) xal::rdcntrl(47, 7, "$energy", 2, iv, E, cv);
  xal::io::close(47);
  return E;
}

// The energies of the path points printed on the output.
inline Vec point_energies(const std::string& out) {
  Vec e;
  for (const auto& row : jobdeck::fields_after(out, "  Step: ")) e.push_back(std::stod(row.at(3)));
  return e;
}

}  // namespace pathrun
