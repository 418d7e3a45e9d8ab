// Quartet-class engine timings: twelblk on lists of 64, 49 and 15 primitive quartets of
// the classes (pp|pp), (dd|dd), (ff|ff) and (gg|gg), both routes, against libint2's
// primitive (e s|f s) integrals of the same classes (e = la + lb, f = lc +
// ld on the recursion centres, shell pairs precomputed). libint2 2.7.2
// stops at l = 5, so (ff|ff) and (gg|gg) are compared with libint2's full
// primitive quartet of the class (its [e0|f0] plus the horizontal
// transfer) and with its (hs|hs). Reports quartets per second (items_per_second of the timing
// loop, and the best of interleaved windows for both codes) and the ratio
// twelblk / libint2 of the best rates.
//
// Contracted classes of real bases (BM_contracted): a four-atom HCCH
// (bohr, no symmetry) in 6-31G* (sp shells split), cc-pVTZ or cc-pVQZ
// (spherical, bench/data from tools/make_bench_bases.py), every super-block
// through calcint2 at threshold 1e-20 (nothing screened) on route 1 or 2,
// plain ("fock") or first derivatives ("forc", quartets on one atom left
// out by both), against libint2 over the same unique shell quartets
// (spherical shells as libint2's, precision 0). The time of each batch is
// charged to its class; per class the rate ratio XAL / libint2 of the best
// of interleaved rounds (for "forc" against libint2's first-derivative
// engine). BM_forcclass: one "forc" class alone (XAL only), to profile
// it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <libint2.hpp>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/caffeine.h"
#include "bench/libint_shells.h"
#include "framework/shelltypes.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/engine/boys.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/quartet.h"
#include "integrals/engine/twelblk.h"
#include "integrals/setup/settings.h"

namespace {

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

  Engine(int code, int route, const Geometry& g) : n(int(g.A.size())) {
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
    const int n = int(g.A.size());
    for (int i = 0; i < n; ++i) {
      auto sh = [](int l, double x, const Vec& c) {
        return libint2::Shell({x}, {{l, false, {1.0}}}, {{c[0], c[1], c[2]}}, false);
      };
      a.push_back(sh(l1, kA, g.A[size_t(i)]));
      b.push_back(sh(lb, kB, g.B[size_t(i)]));
      c.push_back(sh(l2, kC, g.C[size_t(i)]));
      d.push_back(sh(ld, kD, g.D[size_t(i)]));
    }
    for (int i = 0; i < n; ++i) {
      ab.emplace_back(a[size_t(i)], b[size_t(i)], std::log(1e-300));
      cd.emplace_back(c[size_t(i)], d[size_t(i)], std::log(1e-300));
    }
    eng = libint2::Engine(libint2::Operator::coulomb, 1, std::max({l1, l2}), 0);
    eng.set_precision(0.0);
  }
  double run() {
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      const auto& r = eng.compute2<libint2::Operator::coulomb, libint2::BraKet::xx_xx, 0>(
          a[i], b[i], c[i], d[i], &ab[i], &cd[i]);
      if (r[0]) s += r[0][0];
    }
    return s;
  }
};

template <class F>
double rate(int n, F&& f) {
  using clk = std::chrono::steady_clock;
  int reps = 0;
  const auto t0 = clk::now();
  double el = 0;
  do {
    f();
    ++reps;
    el = std::chrono::duration<double>(clk::now() - t0).count();
  } while (el < 0.1);
  return reps * double(n) / el;
}

// Best rates of ours and theirs over interleaved windows (the machine may
// be shared).
template <class F, class G>
std::pair<double, double> best_rates(int n, F&& ours, G&& theirs) {
  double a = 0, b = 0;
  for (int k = 0; k < 5; ++k) {
    a = std::max(a, rate(n, ours));
    b = std::max(b, rate(n, theirs));
  }
  return {a, b};
}

// Codes 2 p, 4 d, 5 f, 6 g; libint2 partner (l1, l2, full); lists of n
// quartets.
void BM_twelblk(benchmark::State& st) {
  const int code = int(st.range(0)), route = int(st.range(1)), n = int(st.range(2));
  const int l = code == 2 ? 1 : code - 2;
  const Geometry g = geometry(n);
  Engine en(code, route, g);
  for (auto _ : st) {
    en.run();
    benchmark::DoNotOptimize(en.recef.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * n);
  const bool full = 2 * l > 5;
  Libint li(full ? l : 2 * l, full ? l : 2 * l, full, g);
  const auto [ours, theirs] =
      best_rates(n, [&] { en.run(); }, [&] { benchmark::DoNotOptimize(li.run()); });
  st.counters["twelblk_qps"] = ours;
  st.counters["libint2_qps"] = theirs;
  st.counters["ratio"] = ours / theirs;
  if (full) {
    Libint h(5, 5, false, g);
    st.counters["libint2_hshs_qps"] = rate(n, [&] { benchmark::DoNotOptimize(h.run()); });
  }
  const std::string c = std::string(1, "spdfg"[l]);
  st.SetLabel("(" + c + c + "|" + c + c + ") route " + std::to_string(route) + " vs libint2 " +
              (full ? "(" + c + c + "|" + c + c + ")" : code == 2 ? "(ds|ds)" : "(gs|gs)"));
}
// Lists of 64 and of 49, the mean kept list of a caffeine 6-31G* Fock build,
// and of 15, route 1's passes on the contracted classes of 6-31G*.
BENCHMARK(BM_twelblk)->ArgsProduct({{2, 4, 5, 6}, {1, 2}, {64, 49, 15}})->Unit(benchmark::kMicrosecond);

// ---- Contracted classes of real bases -------------------------------------

constexpr benchlib::Atom kHcch[] = {{"c", 6, 0.0, 0.0, 0.0},
                                    {"c", 6, 0.3, 0.2, 2.3},
                                    {"h", 1, -0.5, 1.6, -0.9},
                                    {"h", 1, 1.0, -1.2, 3.4}};
constexpr double kThrC = 1e-20;

// A class by its four angular momenta: each pair larger first, the pair of
// larger sum (then larger first member) first.
using Cls = std::array<int, 4>;
Cls class_of(int l1, int l2, int l3, int l4) {
  if (l2 > l1) std::swap(l1, l2);
  if (l4 > l3) std::swap(l3, l4);
  if (l3 + l4 > l1 + l2 || (l3 + l4 == l1 + l2 && l3 > l1)) {
    std::swap(l1, l3);
    std::swap(l2, l4);
  }
  return {l1, l2, l3, l4};
}
std::string name_of(const Cls& c) {
  const char* L = "spdfghi";
  return std::string("(") + L[c[0]] + L[c[1]] + "|" + L[c[2]] + L[c[3]] + ")";
}

struct ClassTimes {
  std::map<Cls, double> sec, nq;
};

using clk = std::chrono::steady_clock;

// The class of a batch from its first labels (the shells' first functions).
Cls batch_class(const benchlib::Caffeine& m, const int* labels) {
  auto shell_l = [&](int off) {
    for (int i = 0; i < m.ncs; ++i)
      if (off >= m.inx[12 * i + 10] && off < m.inx[12 * i + 9])
        return xal::kShellL[std::size_t(m.inx[12 * i + 11] - 1)];
    return -1;
  };
  return class_of(shell_l(labels[0]), shell_l(labels[1]), shell_l(labels[2]), shell_l(labels[3]));
}

// One walk of calcint2 over the super-blocks (want: which; empty, all),
// visit(view) for each batch.
template <class Visit>
void xal_walk(const benchlib::Caffeine& m, const char* word, int nblocks, std::vector<int>& labels,
              const std::function<bool(int, int)>& want, Visit&& visit) {
  const int ncs = m.ncs;
  std::vector<double> dens(std::size_t(ncs) * ncs, 1.0);
  xal::PassStats stats;
  xal::BlockState bs(xal::twelcom, stats);
  bs.scrwd = word;
  bs.denmax = 1.0;
  xal::BatchWalk w(word, kThrC, m.inx, dens.data(), labels.data(), 1, nblocks);
  w.want = want;
  xal::for_each_batch(bs, w, visit);
}

// One pass of calcint2 over every super-block, each batch's time charged to
// its class.
void xal_pass(const benchlib::Caffeine& m, const char* word, int nblocks, std::vector<int>& labels,
              ClassTimes& out) {
  auto t0 = clk::now();
  double sum = 0.0;
  xal_walk(m, word, nblocks, labels, {}, [&](const xal::BatchView& v) {
    const auto t1 = clk::now();
    const int G = v.b.ncomb;
    const Cls c = batch_class(m, labels.data());
    out.sec[c] += std::chrono::duration<double>(t1 - t0).count();
    out.nq[c] += double(v.b.nquart) * G;
    sum += v.values[0];
    t0 = clk::now();
  });
  benchmark::DoNotOptimize(sum);
}

// The same unique shell quartets through libint2, each charged to its class.
void libint_pass(const std::vector<libint2::Shell>& sh, std::vector<libint2::Engine>& eng,
                 bool deriv, ClassTimes& out) {
  const std::size_t ns = sh.size();
  auto same = [&](std::size_t a, std::size_t b) { return sh[a].O == sh[b].O; };
  double sum = 0.0;
  for (std::size_t s1 = 0; s1 < ns; ++s1)
    for (std::size_t s2 = 0; s2 <= s1; ++s2)
      for (std::size_t s3 = 0; s3 <= s1; ++s3)
        for (std::size_t s4 = 0; s4 <= (s1 == s3 ? s2 : s3); ++s4) {
          if (deriv && same(s1, s2) && same(s1, s3) && same(s1, s4)) continue;
          const Cls c = class_of(sh[s1].contr[0].l, sh[s2].contr[0].l, sh[s3].contr[0].l,
                                 sh[s4].contr[0].l);
          libint2::Engine& e = eng[std::size_t(c[0] + c[1] + c[2] + c[3])];
          const auto t0 = clk::now();
          e.compute(sh[s1], sh[s2], sh[s3], sh[s4]);
          const double* r = e.results()[0];
          if (r) sum += r[0];
          out.sec[c] += std::chrono::duration<double>(clk::now() - t0).count();
          out.nq[c] += 1.0;
        }
  benchmark::DoNotOptimize(sum);
}

const char* kBases[] = {"6-31G*", "cc-pVTZ", "cc-pVQZ"};

// The program started and BM_contracted's HCCH in basis 0 6-31G*, 1
// cc-pVTZ or 2 cc-pVQZ.
benchlib::Caffeine hcch_start(int basis, int lcore) {
  benchlib::program_start(kThrC, lcore);
  const std::filesystem::path lib =
      std::filesystem::path(XAL_SOURCE_DIR) / "bench" / "data" /
      (basis == 1 ? "cc-pvtz.bas" : "cc-pvqz.bas");
  return basis == 0 ? benchlib::molecule_631gs(kHcch, 4, lcore, true, "hcch")
                    : benchlib::molecule_basis(kHcch, 4, lcore, lib);
}

// Basis 0 6-31G*, 1 cc-pVTZ, 2 cc-pVQZ; route; deriv 0 plain, 1 first
// derivatives. Prints per class: quartets, best seconds per pass of each
// code and the rate ratio XAL / libint2.
void BM_contracted(benchmark::State& st) {
  const int basis = int(st.range(0)), route = int(st.range(1));
  const bool deriv = st.range(2) != 0;
  const int lcore = 40000000;
  const benchlib::Caffeine m = hcch_start(basis, lcore);
  xal::setival("iroute", route);
  xal::TwelOpts o;
  o.thresh = kThrC;
  o.task = deriv ? 3 : 1;
  xal::twelopts(o);
  std::vector<int> labels(std::size_t(std::max(o.maxlabels, 1)));
  libint2::initialize();
  const benchlib::LibintBasis lb = benchlib::libint_basis(m.ncs, m.inx, m.bas, true, true);
  std::size_t maxp = 1;
  int maxl = 0;
  benchlib::shell_limits(lb.shells, maxp, maxl);
  std::vector<libint2::Engine> eng;
  for (int L = 0; L <= 4 * maxl; ++L) {
    eng.emplace_back(libint2::Operator::coulomb, int(maxp), maxl, deriv ? 1 : 0);
    eng.back().set_precision(0.0);
  }
  const char* word = deriv ? "forc" : "fock";
  std::map<Cls, double> best_x, best_l, nq_x, nq_l;
  for (auto _ : st) {
    // Rounds of at least 0.2 s each; per class the best time per pass.
    for (int round = 0; round < 3; ++round) {
      for (int side = 0; side < 2; ++side) {
        ClassTimes t;
        int passes = 0;
        const auto t0 = clk::now();
        do {
          if (side == 0) {
            xal_pass(m, word, o.nblocks, labels, t);
          } else {
            libint_pass(lb.shells, eng, deriv, t);
          }
          ++passes;
        } while (std::chrono::duration<double>(clk::now() - t0).count() < 0.2);
        auto& best = side == 0 ? best_x : best_l;
        auto& nq = side == 0 ? nq_x : nq_l;
        for (const auto& [c, s] : t.sec) {
          const double per = s / passes;
          best[c] = best.count(c) ? std::min(best[c], per) : per;
          nq[c] = t.nq[c] / passes;
        }
      }
    }
  }
  st.SetLabel(std::string(kBases[basis]) + " route " + std::to_string(route) +
              (deriv ? " forc" : " fock"));
  std::printf("%s route %d %s\n  class     XAL quartets  XAL s/pass  libint2 quartets  "
              "libint2 s/pass  rate ratio XAL/libint2\n",
              kBases[basis], route, word);
  for (const auto& [c, s] : best_x) {
    if (!best_l.count(c)) continue;
    const double rx = nq_x[c] / s, rl = nq_l[c] / best_l[c];
    std::printf("  %-8s %12.0f %11.3e %17.0f %15.3e %8.2f\n", name_of(c).c_str(), nq_x[c], s,
                nq_l[c], best_l[c], rx / rl);
  }
  xal::meminit(0);
}
BENCHMARK(BM_contracted)
    ->ArgsProduct({{0, 1, 2}, {1, 2}, {0}})
    ->ArgsProduct({{0, 1, 2}, {1, 2}, {1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One class of BM_contracted's HCCH alone, for profiles: every pass walks
// only the super-blocks with batches of the class (XAL only, no libint2).
// Basis as BM_contracted's.
void one_class(benchmark::State& st, bool deriv, int basis, int route, const Cls& want) {
  const char* word = deriv ? "forc" : "fock";
  const int lcore = 40000000;
  const benchlib::Caffeine m = hcch_start(basis, lcore);
  xal::setival("iroute", route);
  xal::TwelOpts o;
  o.thresh = kThrC;
  o.task = deriv ? 3 : 1;
  xal::twelopts(o);
  std::vector<int> labels(std::size_t(std::max(o.maxlabels, 1)));
  std::vector<char> keep(std::size_t(o.nblocks) + 1, 0);
  xal_walk(m, word, o.nblocks, labels, {}, [&](const xal::BatchView& v) {
    if (batch_class(m, labels.data()) == want) keep[std::size_t(v.isbl)] = 1;
  });
  const auto kept = [&](int, int isbl) { return keep[std::size_t(isbl)] != 0; };
  double sum = 0.0, nb = 0.0;
  for (auto _ : st)
    xal_walk(m, word, o.nblocks, labels, kept, [&](const xal::BatchView& v) {
      if (batch_class(m, labels.data()) != want) return;
      sum += v.values[0];
      nb += 1.0;
    });
  benchmark::DoNotOptimize(sum);
  st.counters["batches"] = benchmark::Counter(nb, benchmark::Counter::kAvgIterations);
  xal::meminit(0);
}

// A "forc" class: basis, route, then the class's four angular momenta.
void BM_forcclass(benchmark::State& st) {
  one_class(st, true, int(st.range(0)), int(st.range(1)),
            {int(st.range(2)), int(st.range(3)), int(st.range(4)), int(st.range(5))});
}
// A "fock" class: basis, route, then the four angular momenta.
void BM_fockclass(benchmark::State& st) {
  one_class(st, false, int(st.range(0)), int(st.range(1)),
            {int(st.range(2)), int(st.range(3)), int(st.range(4)), int(st.range(5))});
}
BENCHMARK(BM_fockclass)
    ->ArgsProduct({{0}, {1, 2}, {0}, {0}, {0}, {0}})   // 6-31G* (ss|ss)
    ->ArgsProduct({{0}, {1, 2}, {1}, {0}, {1}, {0}})   // 6-31G* (ps|ps)
    ->ArgsProduct({{0}, {1, 2}, {1}, {1}, {0}, {0}})   // 6-31G* (pp|ss)
    ->ArgsProduct({{0}, {1, 2}, {1}, {1}, {1}, {1}})   // 6-31G* (pp|pp)
    ->ArgsProduct({{0}, {1, 2}, {2}, {2}, {1}, {1}})   // 6-31G* (dd|pp)
    ->ArgsProduct({{1}, {1, 2}, {3}, {3}, {3}, {0}})   // cc-pVTZ (ff|fs)
    ->ArgsProduct({{1}, {1, 2}, {3}, {2}, {3}, {0}})   // cc-pVTZ (fd|fs)
    ->ArgsProduct({{1}, {1, 2}, {3}, {3}, {0}, {0}})   // cc-pVTZ (ff|ss)
    ->ArgsProduct({{1}, {1, 2}, {3}, {2}, {2}, {2}})   // cc-pVTZ (fd|dd)
    ->ArgsProduct({{1}, {1, 2}, {3}, {0}, {3}, {0}})   // cc-pVTZ (fs|fs)
    ->ArgsProduct({{1}, {1, 2}, {2}, {1}, {2}, {1}})   // cc-pVTZ (dp|dp)
    ->ArgsProduct({{2}, {1, 2}, {4}, {4}, {2}, {2}})   // cc-pVQZ (gg|dd)
    ->ArgsProduct({{2}, {1, 2}, {4}, {4}, {3}, {1}})   // cc-pVQZ (gg|fp)
    ->ArgsProduct({{2}, {1, 2}, {4}, {2}, {4}, {2}})   // cc-pVQZ (gd|gd)
    ->ArgsProduct({{2}, {1, 2}, {4}, {4}, {2}, {1}})   // cc-pVQZ (gg|dp)
    ->ArgsProduct({{2}, {1, 2}, {4}, {3}, {2}, {2}})   // cc-pVQZ (gf|dd)
    ->ArgsProduct({{2}, {1, 2}, {4}, {0}, {4}, {0}})   // cc-pVQZ (gs|gs)
    ->ArgsProduct({{2}, {1, 2}, {3}, {0}, {2}, {1}})   // cc-pVQZ (fs|dp)
    ->ArgsProduct({{2}, {1, 2}, {4}, {0}, {2}, {2}})   // cc-pVQZ (gs|dd)
    ->ArgsProduct({{2}, {2}, {3}, {3}, {4}, {0}})      // cc-pVQZ (ff|gs)
    ->ArgsProduct({{2}, {1, 2}, {4}, {0}, {3}, {1}})   // cc-pVQZ (gs|fp)
    ->ArgsProduct({{2}, {1, 2}, {4}, {1}, {3}, {1}})   // cc-pVQZ (gp|fp)
    ->ArgsProduct({{2}, {1, 2}, {4}, {1}, {2}, {2}})   // cc-pVQZ (gp|dd)
    ->ArgsProduct({{2}, {2}, {3}, {2}, {4}, {0}})      // cc-pVQZ (fd|gs)
    ->ArgsProduct({{2}, {2}, {4}, {1}, {4}, {0}})      // cc-pVQZ (gp|gs)
    ->ArgsProduct({{2}, {1, 2}, {2}, {1}, {2}, {1}})   // cc-pVQZ (dp|dp)
    ->ArgsProduct({{2}, {1}, {4}, {1}, {2}, {1}})      // cc-pVQZ (gp|dp)
    ->ArgsProduct({{2}, {1}, {4}, {1}, {3}, {0}})      // cc-pVQZ (gp|fs)
    ->ArgsProduct({{2}, {1}, {3}, {1}, {2}, {2}})      // cc-pVQZ (fp|dd)
    ->ArgsProduct({{2}, {1}, {3}, {1}, {3}, {1}})      // cc-pVQZ (fp|fp)
    ->ArgsProduct({{2}, {1, 2}, {3}, {0}, {3}, {0}})   // cc-pVQZ (fs|fs)
    ->ArgsProduct({{2}, {1, 2}, {4}, {0}, {2}, {1}})   // cc-pVQZ (gs|dp)
    ->ArgsProduct({{2}, {1, 2}, {4}, {0}, {3}, {0}})   // cc-pVQZ (gs|fs)
    ->ArgsProduct({{2}, {1, 2}, {4}, {4}, {4}, {1}})   // cc-pVQZ (gg|gp)
    ->ArgsProduct({{2}, {1, 2}, {4}, {3}, {4}, {2}})   // cc-pVQZ (gf|gd)
    ->ArgsProduct({{2}, {1, 2}, {4}, {4}, {3}, {2}})   // cc-pVQZ (gg|fd)
    ->ArgsProduct({{2}, {1, 2}, {4}, {4}, {4}, {2}})   // cc-pVQZ (gg|gd)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_forcclass)
    ->ArgsProduct({{0}, {1, 2}, {2}, {2}, {2}, {2}})   // (dd|dd)
    ->ArgsProduct({{0}, {1, 2}, {2}, {2}, {2}, {1}})   // (dd|dp)
    ->ArgsProduct({{0}, {1, 2}, {2}, {1}, {2}, {1}})   // (dp|dp)
    ->ArgsProduct({{0}, {1, 2}, {2}, {0}, {2}, {0}})   // (ds|ds)
    ->ArgsProduct({{0}, {1, 2}, {1}, {0}, {1}, {0}})   // (ps|ps)
    ->ArgsProduct({{1}, {1, 2}, {3}, {0}, {3}, {0}})   // cc-pVTZ (fs|fs)
    ->ArgsProduct({{1}, {1, 2}, {2}, {2}, {3}, {0}})   // cc-pVTZ (dd|fs)
    ->ArgsProduct({{1}, {1, 2}, {3}, {1}, {3}, {1}})   // cc-pVTZ (fp|fp)
    ->ArgsProduct({{1}, {1, 2}, {3}, {3}, {2}, {2}})   // cc-pVTZ (ff|dd)
    ->ArgsProduct({{2}, {1, 2}, {4}, {0}, {4}, {0}})   // cc-pVQZ (gs|gs)
    ->ArgsProduct({{2}, {1, 2}, {4}, {0}, {3}, {0}})   // cc-pVQZ (gs|fs)
    ->ArgsProduct({{2}, {1, 2}, {4}, {4}, {1}, {1}})   // cc-pVQZ (gg|pp)
    ->ArgsProduct({{2}, {2}, {4}, {4}, {4}, {0}})      // cc-pVQZ (gg|gs)
    ->ArgsProduct({{2}, {2}, {4}, {3}, {4}, {1}})      // cc-pVQZ (gf|gp)
    ->ArgsProduct({{2}, {1}, {4}, {4}, {4}, {0}})      // cc-pVQZ (gg|gs)
    ->ArgsProduct({{2}, {1}, {4}, {3}, {4}, {1}})      // cc-pVQZ (gf|gp)
    ->ArgsProduct({{2}, {1, 2}, {4}, {1}, {4}, {1}})   // cc-pVQZ (gp|gp)
    ->ArgsProduct({{2}, {1, 2}, {4}, {2}, {4}, {2}})   // cc-pVQZ (gd|gd)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
