// Basis functions on a grid batch: values and derivatives of each order and
// the sparse list after them, for benzene in a 6-31G*-sized basis (C: s6,
// sp3, sp1, d6; H: s3, s1; 102 functions), batches of 50 points of a
// carbon atom's grid at about 3 bohr.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "dft/aosort.h"
#include "dft/aoval.h"
#include "dft/dftmem.h"

namespace {

// The basis as flat tables: bas holds 13 doubles per primitive, inx 12 integers per shell. ncs and
// ncf count shells and functions, and add() keeps them in step with inx.
struct Basis {
  std::vector<int> inx;
  std::vector<double> bas, xnuc, prinorm, expmin;
  int ncs = 0, ncf = 0;
};

// Appends one shell, sharing fixed coefficients between its primitives. atom counts from 1, and
// xnuc must already hold that atom because its centre is copied into elements 10 to 12 of every
// row.
void add(Basis& b, int type, int atom, const std::vector<double>& exps, int nf) {
  const int first = int(b.bas.size() / 13);
  for (double e : exps) {
    double row[13] = {e, 0.4, 0.5};
    for (int a = 0; a < 3; ++a) row[10 + a] = b.xnuc[std::size_t(3 * (atom - 1) + a)];
    b.bas.insert(b.bas.end(), row, row + 13);
  }
  // The primitive range runs from first up to but excluding first + size; the function range is
  // stored as last, then count before. For the first carbon, the s6 shell gives primitives 0 to 6
  // and functions 1, 0; the sp3 shell after it gives 6 to 9 and 5, 1.
  const int w[12] = {first, atom, nf, 0, first + int(exps.size()), 0, 0, 0, 0, b.ncf + nf, b.ncf,
                     type};
  b.inx.insert(b.inx.end(), w, w + 12);
  b.ncf += nf;
  ++b.ncs;
}

Basis benzene() {
  Basis b;
  for (int k = 0; k < 12; ++k) {
    // k % 6 puts each hydrogen on the same ray as its carbon.
    const double r = k < 6 ? 2.6381 : 4.6915, t = (k % 6) * std::numbers::pi / 3.0;
    b.xnuc.insert(b.xnuc.end(), {r * std::cos(t), r * std::sin(t), 0.0});
  }
  for (int a = 1; a <= 12; ++a) {
    if (a <= 6) {
      add(b, 1, a, {3047.5, 457.4, 103.9, 29.2, 9.29, 3.16}, 1);
      add(b, 3, a, {7.87, 1.88, 0.544}, 4);
      add(b, 3, a, {0.169}, 4);
      add(b, 5, a, {0.8}, 6);
    } else {
      add(b, 1, a, {18.73, 2.825, 0.640}, 1);
      add(b, 1, a, {0.161}, 1);
    }
  }
  // Sized only now, when the tables are complete: one norm per primitive (6 x 11 + 6 x 4 = 90) and
  // one minimum exponent per shell (36).
  b.prinorm.resize(b.bas.size() / 13);
  b.expmin.resize(std::size_t(b.ncs));
  xal::PrimNorm(b.ncs, b.bas.data(), b.inx.data(), b.prinorm.data());
  xal::AtMinExp(0, b.ncs, b.bas.data(), b.inx.data(), b.expmin.data());
  return b;
}

constexpr int kBatch = 50;
constexpr double kCut = 27.631021115928547;  // -ln(1e-12)

void BM_AO(benchmark::State& state) {
  const int order = int(state.range(0));
  const Basis b = benzene();
  std::vector<double> xg;
  for (int p = 0; p < kBatch; ++p) {
    const double t = 0.37 * p, u = 0.11 * p;
    // The points lie on a sphere of radius 3 around atom 1, which sits at (2.6381, 0, 0).
    xg.insert(xg.end(), {2.6381 + 3.0 * std::cos(t) * std::sin(u), 3.0 * std::sin(t) * std::sin(u),
                         3.0 * std::cos(u)});
  }
  const std::size_t m = std::size_t(b.ncf) * kBatch;
  std::vector<double> v(m), g(3 * m), d2(6 * m), d3(10 * m), vmax(kBatch);
  std::vector<int> iend(kBatch + 1), iao(m);
  for (auto _ : state) {
    // The sorts take v and g as both input and output, so the arrays are cleared before each pass.
    // The clearing is part of the measured time.
    std::fill(v.begin(), v.end(), 0.0);
    std::fill(g.begin(), g.end(), 0.0);
    switch (order) {
      case 0:
        xal::AOVal(kBatch, b.ncs, b.ncf, xg.data(), b.xnuc.data(), b.prinorm.data(), b.bas.data(),
                   b.inx.data(), kCut, b.expmin.data(), v.data());
        xal::AOSortV(kBatch, b.ncf, 1e-7, v.data(), iend.data(), iao.data(), v.data(), vmax.data());
        break;
      case 1:
        xal::AOGrad(kBatch, b.ncs, b.ncf, xg.data(), b.xnuc.data(), b.prinorm.data(), b.bas.data(),
                    b.inx.data(), kCut, b.expmin.data(), v.data(), g.data());
        xal::AOSortG(kBatch, b.ncf, 1e-7, v.data(), g.data(), iend.data(), iao.data(), v.data(),
                     g.data(), vmax.data());
        break;
      // Orders 2 and 3 time the evaluation alone; no sort follows.
      case 2:
        std::fill(d2.begin(), d2.end(), 0.0);
        xal::AODer2(kBatch, b.ncs, b.ncf, xg.data(), b.xnuc.data(), b.prinorm.data(), b.bas.data(),
                    b.inx.data(), kCut, b.expmin.data(), v.data(), g.data(), d2.data());
        break;
      default:
        std::fill(d2.begin(), d2.end(), 0.0);
        std::fill(d3.begin(), d3.end(), 0.0);
        xal::AODer3(kBatch, b.ncs, b.ncf, xg.data(), b.xnuc.data(), b.prinorm.data(), b.bas.data(),
                    b.inx.data(), kCut, b.expmin.data(), v.data(), g.data(), d2.data(), d3.data());
    }
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_AO)->DenseRange(0, 3)->ArgName("order");

}  // namespace

BENCHMARK_MAIN();
