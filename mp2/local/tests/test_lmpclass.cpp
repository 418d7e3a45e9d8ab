// Pair classes of the localized orbitals.
//  LmpClass.Chains   orbitals on a line at chosen distances: the classes,
//      counts, Eneg, the lists and tables, the seven tape records, against
//      the estimate written out here; with and without weak pairs, the
//      neglect threshold below and above the weak one (Eneg only of the
//      pairs left out)
//  LmpClass.Edges    e exactly the weak threshold is strong, exactly the
//      neglect threshold weak; one orbital; the stop on a second moment
//      below the squared centroid distance
//  LmpClass.Print    the pair list at print levels 2 and 3
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "jobfiles/tapes.h"
#include "mp2/local/lmpclass.h"
#include "tests/support/xaltest.h"

namespace {

struct Orb {
  double x, y, z, w;  // centroid and spread
};

struct Geometry {
  std::vector<double> x, y, z, rr;
};

Geometry geometry(const std::vector<Orb>& orbs) {
  Geometry g;
  for (const Orb& o : orbs) {
    g.x.push_back(o.x);
    g.y.push_back(o.y);
    g.z.push_back(o.z);
    g.rr.push_back(o.w * o.w + o.x * o.x + o.y * o.y + o.z * o.z);
  }
  return g;
}

double estimate(const Orb& a, const Orb& b) {
  const double r = std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
  return 0.625 * std::pow(a.w * b.w / (r * r), 3);
}

class LmpClass : public xaltest::FreshJob {
 protected:
  xal::LmpPairs run(const std::vector<Orb>& orbs, double taun, double tauw, bool weak, int prin = 1) {
    const Geometry g = geometry(orbs);
    return xal::lmpclass(g.x, g.y, g.z, g.rr, 1, taun, tauw, weak, prin);
  }
  std::vector<double> record(const char* name, int len) {
    std::vector<double> v(static_cast<std::size_t>(len));
    xal::REA(v.data(), len, 4, name);
    return v;
  }
};

TEST_F(LmpClass, Chains) {
  const std::vector<Orb> orbs = {{0, 0, 0, 1.2}, {0, 0, 2.5, 1.1}, {0.3, 0.4, 6.0, 1.3}, {-1, 2, 11, 0.9}, {0, 0, 30, 1.0}};
  const int n = int(orbs.size()), np = n * (n + 1) / 2;
  struct Order {
    const char* name;
    double taun, tauw;
    bool weak;
  };
  // the neglect threshold above the weak one: no weak pairs, and only the
  // pairs below the weak threshold are neglected (and estimated)
  const Order orders[] = {{"weak pairs included", 1e-5, 1e-3, true},
                          {"nowe", 1e-5, 1e-3, false},
                          {"neglect threshold above the weak one", 1e-3, 1e-5, true},
                          {"neglect threshold above the weak one, nowe", 1e-3, 1e-5, false}};
  for (const Order& o : orders) {
    SCOPED_TRACE(o.name);
    const double taun = o.taun, tauw = o.tauw;
    const bool weak = o.weak;
    const xal::LmpPairs P = run(orbs, taun, tauw, weak);
    int ns = 0, nw = 0, nn = 0, maxj = 0;
    double eneg = 0.0;
    std::vector<int> strong_i, strong_j, weak_i, weak_j;
    int p = 0;
    std::vector<int> partners(std::size_t(n), 0);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j, ++p) {
        const double e = i == j ? 1000.0 : estimate(orbs[std::size_t(i - 1)], orbs[std::size_t(j - 1)]);
        EXPECT_EQ(P.pindex[std::size_t((i - 1) + (j - 1) * n)], p + 1);
        EXPECT_EQ(P.pindex[std::size_t((j - 1) + (i - 1) * n)], p + 1);
        int want = -1;
        if (e >= tauw) {
          want = ++ns;
          strong_i.push_back(i);
          strong_j.push_back(j);
          ++partners[std::size_t(i - 1)];
          if (i != j) ++partners[std::size_t(j - 1)];
        } else if (e >= taun) {
          want = 0;
          ++nw;
          weak_i.push_back(i);
          weak_j.push_back(j);
        } else {
          ++nn;
        }
        // the estimate of every pair left out of the lists
        if (want < 0 || (want == 0 && !weak)) eneg -= e;
        EXPECT_EQ(P.pclass[std::size_t(p)], want) << i << " " << j << " e=" << e;
        EXPECT_EQ(P.notstrong[std::size_t((i - 1) + (j - 1) * n)], want > 0 ? 0 : -1);
      }
    for (int c : partners) maxj = std::max(maxj, c);
    // the chain has every class the order allows
    ASSERT_EQ(nw > 0, taun < tauw);
    ASSERT_GT(nn, 0);
    ASSERT_LT(eneg, 0.0);
    ASSERT_GT(ns, n);
    EXPECT_EQ(P.nstrong, ns);
    EXPECT_EQ(P.nweak, nw);
    EXPECT_EQ(P.nneg, nn);
    EXPECT_EQ(P.nnd, ns - n);
    EXPECT_EQ(P.maxj, maxj);
    EXPECT_NEAR(P.eneg, eneg, 1e-14 * std::fabs(eneg));
    if (weak) {
      strong_i.insert(strong_i.end(), weak_i.begin(), weak_i.end());
      strong_j.insert(strong_j.end(), weak_j.begin(), weak_j.end());
    }
    EXPECT_EQ(P.ilist, strong_i);
    EXPECT_EQ(P.jlist, strong_j);

    // the tape records
    const std::vector<double> r2x = record("r2x", n), r2z = record("r2z", n);
    const std::vector<double> rx = record("Rijx", np), ry = record("Rijy", np), rz = record("Rijz", np);
    const std::vector<double> ri = record("Rijinv", np);
    p = 0;
    for (int i = 1; i <= n; ++i) {
      const Orb& a = orbs[std::size_t(i - 1)];
      EXPECT_EQ(r2x[std::size_t(i - 1)], a.x);
      EXPECT_EQ(r2z[std::size_t(i - 1)], a.z);
      for (int j = 1; j <= i; ++j, ++p) {
        const Orb& b = orbs[std::size_t(j - 1)];
        const double r = std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
        const double want[4] = {i == j ? 0.0 : 1.0 / r, i == j ? 0.0 : (b.x - a.x) / r, i == j ? 0.0 : (b.y - a.y) / r,
                                i == j ? 0.0 : (b.z - a.z) / r};
        EXPECT_NEAR(ri[std::size_t(p)], want[0], 1e-15);
        EXPECT_NEAR(rx[std::size_t(p)], want[1], 1e-15);
        EXPECT_NEAR(ry[std::size_t(p)], want[2], 1e-15);
        EXPECT_NEAR(rz[std::size_t(p)], want[3], 1e-15);
      }
    }
  }
  // the counts printed at print level 1
  const std::string out = output();
  for (const char* text : {"Number of neglected pairs: ", "Number of weak pairs     : ", "Number of strong pairs   : ",
                           "Total number of pairs    : 15", "Number of non-diagonal pairs included: "})
    EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  EXPECT_EQ(out.find("max no of j"), std::string::npos);
}

TEST_F(LmpClass, Edges) {
  // spreads 1 at centroids 0 and 2 (second moments 1 and 5): e = 0.625/64
  // exactly
  const std::vector<Orb> two = {{0, 0, 0, 1}, {0, 0, 2, 1}};
  const double e = 0.625 / 64.0;
  xal::LmpPairs P = run(two, 1e-6, e, true);
  EXPECT_EQ(P.pclass[1], 2) << "e equal to the weak threshold is strong";
  EXPECT_EQ(P.eneg, 0.0);
  P = run(two, e, 2 * e, true);
  EXPECT_EQ(P.pclass[1], 0) << "e equal to the neglect threshold is weak";
  EXPECT_EQ(P.nweak, 1);
  EXPECT_EQ(P.ilist, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(P.jlist, (std::vector<int>{1, 2, 1}));
  P = run(two, 2 * e, 4 * e, true);
  EXPECT_EQ(P.pclass[1], -1);
  EXPECT_EQ(P.eneg, -e);
  // without weak pairs the weak pair is cut and not listed
  P = run(two, e, 2 * e, false);
  EXPECT_EQ(P.pclass[1], 0);
  EXPECT_EQ(P.eneg, -e);
  EXPECT_EQ(P.listed(), 2);

  // one correlated orbital
  const std::size_t mark = output().size();
  P = run({{1, 2, 3, 1.5}}, 1e-6, 1e-5, true);
  EXPECT_EQ(P.nstrong, 1);
  EXPECT_EQ(P.nnd, 0);
  EXPECT_EQ(P.maxj, 1);
  EXPECT_EQ(P.pclass, (std::vector<int>{1}));
  EXPECT_NE(output().find("Number of non-diagonal pairs included: 0", mark), std::string::npos) << output();

  // a second moment below |centroid|^2: the stop names the orbital
  const Geometry g = geometry({{0, 0, 0, 1}, {0, 0, 2, 1}, {0, 3, 0, 1}});
  std::vector<double> rr = g.rr;
  rr[2] = 8.99;
  const std::string out = stop_output([&] { xal::lmpclass(g.x, g.y, g.z, rr, 4, 1e-6, 1e-5, true, 1); });
  EXPECT_NE(out.find("The second moment of localized orbital 6 is below"), std::string::npos) << out;
}

TEST_F(LmpClass, Print) {
  const std::vector<Orb> orbs = {{0, 0, 0, 1}, {0, 0, 2, 1}, {0, 0, 40, 1}};
  const xal::LmpPairs P = run(orbs, 1e-12, 1e-4, true, 3);
  const std::size_t mark = output().size();
  xal::lmpprint(P, 3);
  const std::string out = output().substr(mark);
  EXPECT_NE(output().find("max no of j belonging to a strong pair: 2"), std::string::npos) << output();
  // pair (3,1) and (3,2) weak, the rest strong
  EXPECT_NE(out.find(" Pair List:\n 1: 1\n 2: 2 3\n 3: 0 0 4\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" ILIST:\n 1 2 2 3 3 3\n JLIST:\n 1 1 2 3 1 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" Inverse Pair List:\n 1 1 2 4\n 2 2 3 5\n 3 4 5 6\n"), std::string::npos) << out;
  const std::size_t m2 = output().size();
  xal::lmpprint(P, 1);
  EXPECT_EQ(output().size(), m2);
}

}  // namespace
