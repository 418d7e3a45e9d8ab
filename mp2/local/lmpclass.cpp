/*
 * Sorts the pairs of localized orbitals into strong, weak and neglected by an energy estimate and
 * builds the tables by pair. lmpclass turns the second moments into spreads, estimates each pair,
 * then numbers and lists the strong ones, with the weak ones behind them when asked for. The
 * entries of pclass change meaning on the way, from 2, 1, 0 to strong number, 0, -1, so the order
 * of the loops matters. lmpprint shows the finished tables.
 */
#include "mp2/local/lmpclass.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/units.h"
#include "jobfiles/tapes.h"

namespace xal {

namespace {

constexpr int kOut = 6;

void put(std::string_view s) { io::write_line(kOut, s); }

}  // namespace

double lmp_pair_estimate(double wi, double wj, double r2) {
  const double w3 = wi * wi * wi * wj * wj * wj;
  // Takes the squared distance, so R^6 is its cube. With both spreads 2 and r2 = 100 the result is
  // 0.625 * 64 / 1.0e6 = 4.0e-5.
  return 0.625 * w3 / (r2 * r2 * r2);
}

LmpPairs lmpclass(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                  std::span<const double> rr, int first, double taun, double tauw, bool weak, int prin) {
  const int n = int(x.size());
  const std::size_t nn = std::size_t(n), npairs = nn * (nn + 1) / 2;
  LmpPairs P;
  P.n = n;
  P.pclass.assign(npairs, 0);
  P.pindex.assign(nn * nn, 0);
  P.notstrong.assign(nn * nn, -1);
  // Without weak pairs the bound is tauw, so that the estimates of the weak ones enter eneg as
  // well.
  const double cut = weak ? taun : tauw;

  std::vector<double> w(nn);
  for (std::size_t i = 0; i < nn; ++i) {
    const double rad = rr[i] - x[i] * x[i] - y[i] * y[i] - z[i] * z[i];
    // Written as a negated comparison so that a NaN stops here too, before the square root.
    if (!(rad >= 0.0))
      fatalerr(1, "lmpclass",
               "The second moment of localized orbital " + std::to_string(first + int(i)) +
                   " is below the square of its centroid's distance from the origin");
    w[i] = std::sqrt(rad);
  }

  std::vector<double> rx(npairs, 0.0), ry(npairs, 0.0), rz(npairs, 0.0), rinv(npairs, 0.0);
  std::size_t p = 0;
  for (std::size_t i = 0; i < nn; ++i) {
    for (std::size_t j = 0; j <= i; ++j, ++p) {
      // Both orders get the same 1-based number, so later lookups need not sort i and j.
      // Zero-based i = 2, j = 1 gives 5.
      P.pindex[i + j * nn] = P.pindex[j + i * nn] = int(p + 1);
      double e = 1000.0;
      if (i != j) {
        const double dx = x[j] - x[i], dy = y[j] - y[i], dz = z[j] - z[i];
        const double r2 = dx * dx + dy * dy + dz * dz, r = std::sqrt(r2);
        // Diagonal pairs skip this branch and keep 0 in all four distance arrays, which avoids
        // dividing by a zero distance.
        rinv[p] = 1.0 / r;
        rx[p] = dx / r;
        ry[p] = dy / r;
        rz[p] = dz / r;
        e = lmp_pair_estimate(w[i], w[j], r2);
      }
      P.pclass[p] = e >= tauw ? 2 : (e >= taun ? 1 : 0);
      // only pairs left out: with taun above tauw a pair below the cut
      // can still be strong
      if (e < cut && P.pclass[p] != 2) P.eneg -= e;
    }
  }
  WRI(x.data(), n, 4, 0, "r2x");
  WRI(y.data(), n, 4, 0, "r2y");
  WRI(z.data(), n, 4, 0, "r2z");
  WRI(rx.data(), int(npairs), 4, 0, "Rijx");
  WRI(ry.data(), int(npairs), 4, 0, "Rijy");
  WRI(rz.data(), int(npairs), 4, 0, "Rijz");
  WRI(rinv.data(), int(npairs), 4, 0, "Rijinv");

  // Must run before the renumbering below, while 2 still marks every strong pair.
  for (std::size_t i = 0; i < nn; ++i) {
    int count = 0;
    for (std::size_t j = 0; j < nn; ++j) {
      const bool strong = P.pclass[std::size_t(P.pindex[i + j * nn] - 1)] == 2;
      if (strong) ++count;
      P.notstrong[i + j * nn] = P.notstrong[j + i * nn] = strong ? 0 : -1;
    }
    P.maxj = std::max(P.maxj, count);
  }
  if (prin >= 2) put(fmt::ld({"max no of j belonging to a strong pair: ", P.maxj}));

  // Rewrites each class in place, in p order: classes 2, 0, 1, 2 become 1, -1, 0, 2. From here on
  // 0 means weak, no longer neglected.
  for (int& c : P.pclass) {
    if (c == 2) {
      c = ++P.nstrong;
    } else if (c == 1) {
      ++P.nweak;
      c = 0;
    } else {
      ++P.nneg;
      c = -1;
    }
  }
  P.nnd = P.nstrong - n;

  for (std::size_t i = 0; i < nn; ++i)
    for (std::size_t j = 0; j <= i; ++j) {
      if (P.notstrong[i + j * nn] != 0) continue;
      // The next list position must equal the pair's strong number, so that entry k of ilist and
      // jlist is strong pair k.
      const int k = P.listed() + 1, pn = P.pindex[i + j * nn];
      if (P.pclass[std::size_t(pn - 1)] != k) {
        put(fmt::ld({int(i + 1), int(j + 1), k, pn, P.pclass[std::size_t(pn - 1)]}));
        fatalerr(1, "plist", "error");
      }
      P.ilist.push_back(int(i + 1));
      P.jlist.push_back(int(j + 1));
    }
  // Appended after the strong pairs, so weak pairs sit at positions above nstrong.
  if (weak)
    for (std::size_t i = 0; i < nn; ++i)
      for (std::size_t j = 0; j <= i; ++j)
        if (P.pclass[std::size_t(P.pindex[i + j * nn] - 1)] == 0) {
          P.ilist.push_back(int(i + 1));
          P.jlist.push_back(int(j + 1));
        }

  put(fmt::ld({"Number of neglected pairs: ", P.nneg}));
  put(fmt::ld({"Number of weak pairs     : ", P.nweak}));
  put(fmt::ld({"Number of strong pairs   : ", P.nstrong}));
  put(fmt::ld({"Total number of pairs    : ", int(npairs)}));
  put(fmt::ld({"Number of non-diagonal pairs included: ", P.nnd}));
  return P;
}

void lmpprint(const LmpPairs& p, int prin) {
  const std::size_t nn = std::size_t(p.n);
  std::vector<fmt::FArg> row;
  if (prin >= 2) {
    put(fmt::ld({"Pair List:"}));
    for (std::size_t i = 0; i < nn; ++i) {
      row = {int(i + 1), ":"};
      for (std::size_t j = 0; j <= i; ++j) row.emplace_back(p.pclass[std::size_t(p.pindex[i + j * nn] - 1)]);
      put(fmt::ld(std::span<const fmt::FArg>(row)));
    }
  }
  if (prin >= 3) {
    for (const auto& [title, list] : {std::pair{"ILIST:", &p.ilist}, std::pair{"JLIST:", &p.jlist}}) {
      put(fmt::ld({title}));
      row.assign(list->begin(), list->end());
      put(fmt::ld(std::span<const fmt::FArg>(row)));
    }
    put(fmt::ld({"Inverse Pair List:"}));
    for (std::size_t i = 0; i < nn; ++i) {
      row = {int(i + 1)};
      // Prints the pair number p, not the position in ilist.
      for (std::size_t j = 0; j < nn; ++j) row.emplace_back(p.pindex[i + j * nn]);
      put(fmt::ld(std::span<const fmt::FArg>(row)));
    }
  }
}

}  // namespace xal
