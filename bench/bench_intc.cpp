// One optimisation cycle in delocalised internal coordinates for the
// all-trans alkane C33H68 (101 atoms), stage by stage: the generation of
// the coordinates (MakeINTC: primitives, compact B rows, G = B B^T and its
// 297 largest eigenpairs), the forward transformation (GetINT with a
// Cartesian gradient and the default Hessian, the first cycle's weights
// and primitive elimination), and the back-transformation of a step
// (GetCART). Each stage starts from the same state; output goes to
// /dev/null.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench/caffeine.h"
#include "optimizer/intcoords/optimizer.h"
#include "optimizer/intcoords/transform.h"

namespace {

constexpr double kAng = 1.8897259912491984;
constexpr int kCarbons = 33;
constexpr int kCap = 2000;

struct Alkane {
  std::vector<std::string> sym;
  std::vector<double> x;
  int n() const { return int(sym.size()); }
};

// Zig-zag carbons in the xy plane (C-C 1.53, C-C-C 111 degrees), two
// hydrogens on each carbon above and below the plane (C-H 1.09), one more
// along the chain at either end.
Alkane alkane() {
  Alkane a;
  const double half = 111.0 / 2 * M_PI / 180, rcc = 1.53 * kAng, rch = 1.09 * kAng;
  const double dx = rcc * std::sin(half), dy = rcc * std::cos(half);
  std::vector<double> c;
  for (int k = 0; k < kCarbons; ++k) c.insert(c.end(), {k * dx, (k % 2) * dy, 0.0});
  for (int k = 0; k < kCarbons; ++k) {
    a.sym.push_back("C");
    a.x.insert(a.x.end(), c.begin() + 3 * k, c.begin() + 3 * k + 3);
  }
  const double t = 54.75 * M_PI / 180;
  for (int k = 0; k < kCarbons; ++k) {
    const double* p = &c[std::size_t(3 * k)];
    // Away from the neighbours, in the plane.
    const double out = (k % 2) ? 1.0 : -1.0;
    for (double s : {1.0, -1.0}) {
      a.sym.push_back("H");
      a.x.insert(a.x.end(), {p[0], p[1] + out * rch * std::cos(t), s * rch * std::sin(t)});
    }
    if (k == 0 || k == kCarbons - 1) {
      const double along = k == 0 ? -1.0 : 1.0;
      a.sym.push_back("H");
      a.x.insert(a.x.end(), {p[0] + along * rch * std::sin(half), p[1] - out * rch * std::cos(half), 0.0});
    }
  }
  return a;
}

// The state of a cycle: the coordinates MakeINTC generates and GetINT's results.
struct State {
  Alkane mol;
  int n = 0, nd = 0, np = 0;
  xal::primint prim{kCap};
  xal::conrec con;
  xal::zmatmap zm;
  std::vector<double> U, pval, gx, q, gq, Hq;
  State() : mol(alkane()), n(mol.n()), nd(3 * n - 6) {}
};

// The program state of the timing programs (the optimizer uses no pool).
void start() {
  static bool done = false;
  if (done) return;
  done = true;
  benchlib::program_start(1e-10, 1000);
}

void make_intc(State& s) {
  std::vector<int> imol = {0, s.n}, ifix(3 * std::size_t(s.n)), ic(std::size_t(s.n) * s.n), bi(12 * kCap);
  std::vector<double> bd(12 * kCap);
  s.U.assign(std::size_t(kCap) * s.nd, 0.0);
  s.pval.assign(kCap, 0.0);
  std::vector<double> work(std::size_t(kCap) * (kCap + 1) / 2 + 2 * kCap + std::size_t(s.n) * s.n + 8 * s.n);
  int nlin = 0, ierr = 0, nfull = 0;
  double cutoff = 5.0;
  s.prim = xal::primint(kCap);
  s.con.clear();
  xal::MakeINTC(s.n, s.mol.sym, s.mol.x.data(), 1, imol, "c1  ", s.con, 0, ifix, s.n, 1, 0, s.prim, nlin, ic, 2,
                0, 0, cutoff, 1.0, 165 * M_PI / 180, bd, bi, s.U, s.pval, s.zm, std::int64_t(work.size()), work,
                ierr, false, nfull);
  if (ierr != 0) std::abort();
  s.np = s.prim.np;
}

void get_int(State& s) {
  const int n3 = 3 * s.n;
  if (s.gx.empty()) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-0.01, 0.01);
    s.gx.resize(std::size_t(n3));
    for (double& g : s.gx) g = u(gen);
  }
  s.q.assign(std::size_t(s.nd), 0.0);
  s.gq = s.q;
  s.Hq.assign(std::size_t(s.nd) * s.nd, 0.0);
  std::vector<double> Hx(std::size_t(n3) * n3), Hp(1), Uold(1), gold(static_cast<std::size_t>(s.nd)), dq(gold);
  std::vector<int> map(1), pmap(1);
  const std::int64_t free = 3 * std::int64_t(n3) * s.nd + 12 * std::int64_t(s.nd) + 4 * n3 + 4 * std::int64_t(s.np);
  std::vector<double> work(static_cast<std::size_t>(free));
  int nd = s.nd, nconx = 0, nact = 0, ihess = xal::kHessDefault, iunit = 0, ierr = 0;
  xal::GetINT(1, s.n, s.mol.sym, s.mol.x.data(), "c1  ", nd, s.con, map, nconx, false, 0, ihess, 4, 0,
              s.gx.data(), Hx.data(), s.prim, 0, 0, pmap.data(), false, 0, 1.0, nact, s.U.data(), s.pval.data(),
              Hp.data(), Uold.data(), -1, iunit, gold.data(), dq.data(), s.q.data(), s.gq.data(), s.Hq.data(),
              free, work.data(), ierr);
  if (ierr != 0 || nd != s.nd) std::abort();
  s.np = s.prim.np;
}

// The step -g_q / 4 (a steepest-descent step of the default Hessian's size).
void get_cart(State& s, std::vector<double>& x) {
  const int n3 = 3 * s.n, nd = s.nd, np = s.np;
  std::vector<double> dq(static_cast<std::size_t>(nd)), qs(dq);
  for (int k = 0; k < nd; ++k) {
    dq[std::size_t(k)] = -0.25 * s.gq[std::size_t(k)];
    qs[std::size_t(k)] = s.q[std::size_t(k)] + dq[std::size_t(k)];
  }
  const std::int64_t L = n3 + 3 * nd + 2 * np + 2 * std::int64_t(np) * (n3 + np);
  std::vector<double> work(static_cast<std::size_t>(L));
  double f = 0.0;
  int ierr = 0;
  xal::GetCART(s.n, nd, qs.data(), dq.data(), s.prim, s.U.data(), 1, nullptr, nullptr, 1.0, 0, f, x.data(), L,
               work.data(), ierr);
  if (ierr != 0) std::abort();
}

void BM_MakeINTC(benchmark::State& st) {
  start();
  State s;
  for (auto _ : st) {
    make_intc(s);
    benchmark::DoNotOptimize(s.U.data());
  }
  st.counters["primitives"] = s.np;
}

void BM_GetINT(benchmark::State& st) {
  start();
  State s0;
  make_intc(s0);
  for (auto _ : st) {
    st.PauseTiming();
    State s = s0;
    st.ResumeTiming();
    get_int(s);
    benchmark::DoNotOptimize(s.Hq.data());
  }
}

void BM_GetCART(benchmark::State& st) {
  start();
  State s;
  make_intc(s);
  get_int(s);
  for (auto _ : st) {
    st.PauseTiming();
    State c = s;
    std::vector<double> x = s.mol.x;
    st.ResumeTiming();
    get_cart(c, x);
    benchmark::DoNotOptimize(x.data());
  }
}

BENCHMARK(BM_MakeINTC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetINT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetCART)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
