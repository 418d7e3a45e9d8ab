// Quartet-class engine timings: twelblk on lists of primitive quartets of
// the classes (pp|pp), (dd|dd), (ff|ff) and (gg|gg), both routes, against libint2's
// primitive (e s|f s) integrals of the same classes (e = la + lb, f = lc +
// ld on the recursion centres, shell pairs precomputed). libint2 2.7.2
// stops at l = 5, so (ff|ff) and (gg|gg) are compared with libint2's full
// primitive quartet of the class (its [e0|f0] plus the horizontal
// transfer) and with its (hs|hs). Reports quartets per second (items_per_second of the timing
// loop, and the best of interleaved windows for both codes) and the ratio
// twelblk / libint2 of the best rates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <libint2.hpp>
#include <random>
#include <vector>

#include "integrals/engine/blkstate.h"
#include "integrals/engine/boys.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/quartet.h"
#include "integrals/engine/twelblk.h"
#include "integrals/setup/settings.h"

namespace {

constexpr int kN = 64;  // quartets of one list
constexpr double kA = 1.1, kB = 0.6, kC = 0.9, kD = 0.4;

using Vec = std::array<double, 3>;

struct Geometry {
  std::vector<Vec> A, B, C, D;
};

Geometry geometry(int n) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Geometry g;
  for (int i = 0; i < n; ++i) {
    g.A.push_back({u(gen), u(gen), u(gen)});
    g.B.push_back({u(gen), u(gen), u(gen)});
    g.C.push_back({u(gen), u(gen), u(gen)});
    g.D.push_back({u(gen), u(gen), u(gen)});
  }
  return g;
}

// One list of the class set up as the quartet set-up and recursion data
// leave it: recursion centres A and C, the same exponents for every quartet.
struct Engine {
  int n, lt, nfw, tsize, NT;
  std::vector<double> w1, w3, w4, w5, w6, w7, c1, c2, c3, c4, c5, m1, m2, cm;
  std::vector<double> recm, recef, recsum;
  xal::QuartetList ql;
  xal::TwelWork w;
  int d, e, icase;
  xal::PassStats stats;
  xal::BlockState st{xal::twelcom, stats};

  Engine(int code, int route, const Geometry& g) : n(kN) {
    xal::datlog(xal::kMaxAngCode);
    xal::boystab();
    xal::intthres(st, 1e-10);
    st.taskwd = "fock";
    xal::twelcom.iroute = route;
    xal::qrtlims(st.qrtclass, code, code, code, code, "fock");
    const xal::QrtClass& q = st.qrtclass;
    lt = q.LT;
    nfw = xal::c3(q.LT);
    NT = xal::c3(q.LT + 1);
    int t1 = 0;
    for (int m = q.LKL; m <= q.LT; ++m) t1 += xal::c3(m) * xal::c3(q.LT + 1 - m);
    tsize = t1;
    d = q.LT - 2;
    e = q.LKL - 2;
    icase = 2;
    const size_t nn = size_t(n);
    const bool r1 = route == 1;
    w1.assign(nn, 0);
    w3.assign(nn, 0);
    w4.assign(nn, 0);
    w5.assign(nn, 0);
    w6.assign(nn, 0);
    w7.assign(nn, 0);
    for (auto* v : {&c1, &c2, &c3, &c4, &c5}) v->assign(3 * nn, 0);
    m1.assign(nn * size_t(lt), 0);
    m2.assign(nn * size_t(lt), 0);
    cm.assign(nn * 3 * size_t(NT), 0);
    recm.assign(nn * size_t(lt) * size_t(nfw), 0);
    recef.assign(nn * size_t(q.NIJ) * size_t(q.NKL), 0);
    recsum.assign(nn * size_t(tsize), 0);
    const double z = kA + kB, h = kC + kD, r = 1 / (z + h), rho = z * h * r;
    const xal::LogicTables& T = xal::logtab;
    for (size_t i = 0; i < nn; ++i) {
      double ab2 = 0, cd2 = 0, pq2 = 0;
      for (size_t u = 0; u < 3; ++u) {
        const double P = (kA * g.A[i][u] + kB * g.B[i][u]) / z;
        const double Q = (kC * g.C[i][u] + kD * g.D[i][u]) / h;
        const double W = (z * P + h * Q) * r;
        c1[i + nn * u] = P - g.A[i][u];
        c2[i + nn * u] = W - P;
        c3[i + nn * u] = Q - g.C[i][u];
        c4[i + nn * u] = W - Q;
        c5[i + nn * u] = -(kB * (g.A[i][u] - g.B[i][u]) + kD * (g.C[i][u] - g.D[i][u])) / h;
        ab2 += (g.A[i][u] - g.B[i][u]) * (g.A[i][u] - g.B[i][u]);
        cd2 += (g.C[i][u] - g.D[i][u]) * (g.C[i][u] - g.D[i][u]);
        pq2 += (P - Q) * (P - Q);
      }
      const double K1 = std::pow(kA * kB, 0.75) / z * std::exp(-kA * kB / z * ab2);
      const double K2 = std::pow(kC * kD, 0.75) / h * std::exp(-kC * kD / h * cd2);
      w6[i] = K1 * K2 * st.thr8 * std::sqrt(r);
      w7[i] = rho * pq2;
      const size_t at = r1 ? i : 0;
      if (r1 || i == 0) {
        w1[at] = r;
        w3[at] = h * r;
        w4[at] = z * r;
        w5[at] = z / h;
        for (int k = 1; k <= lt; ++k) {
          m1[r1 ? i + nn * size_t(k - 1) : size_t(k - 1)] = k / (2 * z);
          m2[r1 ? i + nn * size_t(k - 1) : size_t(k - 1)] = k / (2 * h);
        }
        for (int gg = 1; gg <= NT; ++gg)
          for (int u = 1; u <= 3; ++u) {
            const double kap = T.nxyz[gg][u] / (2 * h);
            if (r1) {
              cm[i + nn * (size_t(u - 1) + 3 * size_t(gg - 1))] = kap;
            } else {
              cm[size_t(u - 1) + 3 * size_t(gg - 1)] = kap;
            }
          }
      }
    }
    ql = {nullptr, nullptr, nullptr, w1.data(), w3.data(), w4.data(), w5.data(), w6.data(),
          w7.data(), c1.data(), c2.data(), c3.data(), c4.data(), c5.data(), m1.data(),
          m2.data(), cm.data()};
    w = {recm.data(), recef.data(), recsum.data()};
  }
  void run() { xal::twelblk(st, ql, w, n, lt, nfw, tsize, d, e, icase); }
};

// libint2 quartets (l1 s|l2 s) on the same geometry, or the full (ll|ll)
// when full is set.
struct Libint {
  std::vector<libint2::Shell> a, b, c, d;
  std::vector<libint2::ShellPair> ab, cd;
  libint2::Engine eng;
  Libint(int l1, int l2, bool full, const Geometry& g) {
    static const bool init = [] {
      libint2::initialize();
      return true;
    }();
    (void)init;
    const int lb = full ? l1 : 0, ld = full ? l2 : 0;
    for (int i = 0; i < kN; ++i) {
      auto sh = [](int l, double x, const Vec& c) {
        return libint2::Shell({x}, {{l, false, {1.0}}}, {{c[0], c[1], c[2]}}, false);
      };
      a.push_back(sh(l1, kA, g.A[size_t(i)]));
      b.push_back(sh(lb, kB, g.B[size_t(i)]));
      c.push_back(sh(l2, kC, g.C[size_t(i)]));
      d.push_back(sh(ld, kD, g.D[size_t(i)]));
    }
    for (int i = 0; i < kN; ++i) {
      ab.emplace_back(a[size_t(i)], b[size_t(i)], std::log(1e-300));
      cd.emplace_back(c[size_t(i)], d[size_t(i)], std::log(1e-300));
    }
    eng = libint2::Engine(libint2::Operator::coulomb, 1, std::max({l1, l2}), 0);
    eng.set_precision(0.0);
  }
  double run() {
    double s = 0;
    for (size_t i = 0; i < size_t(kN); ++i) {
      const auto& r = eng.compute2<libint2::Operator::coulomb, libint2::BraKet::xx_xx, 0>(
          a[i], b[i], c[i], d[i], &ab[i], &cd[i]);
      if (r[0]) s += r[0][0];
    }
    return s;
  }
};

template <class F>
double rate(F&& f) {
  using clk = std::chrono::steady_clock;
  int reps = 0;
  const auto t0 = clk::now();
  double el = 0;
  do {
    f();
    ++reps;
    el = std::chrono::duration<double>(clk::now() - t0).count();
  } while (el < 0.1);
  return reps * double(kN) / el;
}

// Best rates of ours and theirs over interleaved windows (the machine may
// be shared).
template <class F, class G>
std::pair<double, double> best_rates(F&& ours, G&& theirs) {
  double a = 0, b = 0;
  for (int k = 0; k < 5; ++k) {
    a = std::max(a, rate(ours));
    b = std::max(b, rate(theirs));
  }
  return {a, b};
}

// Codes 2 p, 4 d, 5 f, 6 g; libint2 partner (l1, l2, full).
void BM_twelblk(benchmark::State& st) {
  const int code = int(st.range(0)), route = int(st.range(1));
  const int l = code == 2 ? 1 : code - 2;
  const Geometry g = geometry(kN);
  Engine en(code, route, g);
  for (auto _ : st) {
    en.run();
    benchmark::DoNotOptimize(en.recef.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * kN);
  const bool full = 2 * l > 5;
  Libint li(full ? l : 2 * l, full ? l : 2 * l, full, g);
  const auto [ours, theirs] =
      best_rates([&] { en.run(); }, [&] { benchmark::DoNotOptimize(li.run()); });
  st.counters["twelblk_qps"] = ours;
  st.counters["libint2_qps"] = theirs;
  st.counters["ratio"] = ours / theirs;
  if (full) {
    Libint h(5, 5, false, g);
    st.counters["libint2_hshs_qps"] = rate([&] { benchmark::DoNotOptimize(h.run()); });
  }
  const std::string c = std::string(1, "spdfg"[l]);
  st.SetLabel("(" + c + c + "|" + c + c + ") route " + std::to_string(route) + " vs libint2 " +
              (full ? "(" + c + c + "|" + c + c + ")" : code == 2 ? "(ds|ds)" : "(gs|gs)"));
}
BENCHMARK(BM_twelblk)->ArgsProduct({{2, 4, 5, 6}, {1, 2}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
