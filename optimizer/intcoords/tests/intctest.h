// Helpers of the internal-coordinate tests: primitive lists from tables,
// connectivity from bond lists, geometry references of the tests' own.
#pragma once
#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"
#include "optimizer/intcoords/optimizer.h"

namespace intctest {

struct Prim {
  int type;
  std::array<int, 4> a;
};

// A list holding the primitives given, room for `cap` (at least their count).
inline xal::primint make_list(std::initializer_list<Prim> ps, int cap = 0) {
  xal::primint p(std::max(cap, int(ps.size())));
  for (const Prim& q : ps) p.add(q.type, q.a[0], q.a[1], q.a[2], q.a[3]);
  return p;
}

// The primitives of a list, for comparisons.
inline std::vector<Prim> entries(const xal::primint& p) {
  std::vector<Prim> r;
  for (int i = 1; i <= p.np; ++i)
    r.push_back({p.type(i), {p.atom(i, 1), p.atom(i, 2), p.atom(i, 3), p.atom(i, 4)}});
  return r;
}
inline bool operator==(const Prim& a, const Prim& b) { return a.type == b.type && a.a == b.a; }

// Symmetric connectivity ic(n, n) of the bonds given (1-based atom pairs).
inline std::vector<int> bonds(int n, std::initializer_list<std::array<int, 2>> b) {
  std::vector<int> ic(std::size_t(n * n), 0);
  for (const auto& e : b) {
    ic[std::size_t(e[0] - 1 + n * (e[1] - 1))] = 1;
    ic[std::size_t(e[1] - 1 + n * (e[0] - 1))] = 1;
  }
  return ic;
}

inline double dist(const double* x, int a, int b) {
  const double* p = x + 3 * (a - 1);
  const double* q = x + 3 * (b - 1);
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                   (p[2] - q[2]) * (p[2] - q[2]));
}

// Angle a-c-b at c, radians.
inline double angle(const double* x, int a, int c, int b) {
  const double* p = x + 3 * (a - 1);
  const double* q = x + 3 * (c - 1);
  const double* r = x + 3 * (b - 1);
  double u[3], v[3];
  for (int k = 0; k < 3; ++k) u[k] = p[k] - q[k], v[k] = r[k] - q[k];
  const double d = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  const double cr = std::sqrt(std::pow(u[1] * v[2] - u[2] * v[1], 2) +
                              std::pow(u[2] * v[0] - u[0] * v[2], 2) +
                              std::pow(u[0] * v[1] - u[1] * v[0], 2));
  return std::atan2(cr, d);
}

// Root-mean-square distance of the points a and b (n each) after the best
// rigid superposition (Kabsch, by the quaternion eigenproblem, solved with
// Jacobi rotations in long double).
double kabsch_rmsd(int n, const double* a, const double* b);

// Empties the output: unit 6 on a new out.txt of the current directory.
inline void fresh_output() {
  xal::io::close(6);
  xal::io::OpenSpec spec;
  spec.status = xal::io::Status::Replace;
  xal::io::open(6, "out.txt", spec);
}

// Reopens the output unit 6 on out.txt of the current directory, appending
// (a stop closes every unit).
inline void reopen_output() {
  xal::io::OpenSpec spec;
  spec.append = true;
  xal::io::open(6, "out.txt", spec);
}

// Runs fn, which must end the job through the fatal-error routine with
// error num, module word `module` and message `msg` (with its parameters
// as the report writes them); the output unit is open again afterwards.
inline void expect_fatal(const std::function<void()>& fn, int num, const std::string& module,
                         const std::string& msg) {
  const xal::Termination t = xaltest::expect_termination(fn);
  EXPECT_EQ(t.status, 1) << msg;
  EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. " + std::to_string(num) + " in " + module + " **");
  EXPECT_EQ(xal::getchtrim("errm2"), " " + msg);
  reopen_output();
}

// The same for a stop with status 9.
inline void expect_stop9(const std::function<void()>& fn) {
  EXPECT_EQ(xaltest::expect_termination(fn).status, 9);
  reopen_output();
}

}  // namespace intctest
