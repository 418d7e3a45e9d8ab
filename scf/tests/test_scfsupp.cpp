// SCF support routines: optthres (file, value, bound), pkrowmax and
// pkrowmx2 (against dense row maxima; an element below the diagonal
// counts for both rows; zero rows; n 0 and 1), fermshft (zero
// shift, far below and far above the level), wrsmlbas (values and records,
// the second call wins), rdbasnam (the log line, blanks squeezed, name
// right-justified); the finite-value check of a Fock matrix part and the
// warning for a virtual orbital below the highest occupied one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "jobfiles/tapes.h"
#include "scf/scfdrv.h"
#include "scf/scfsupp.h"
#include "tests/support/xaltest.h"

namespace {

class ScfSupp : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(10000);
    xal::setchval("jobname", "job");
  }
};

TEST_F(ScfSupp, Optthres) {
  xal::setrval("ithr", 1e-10);
  auto run = [](double ith1) {
    xal::setrval("ith1", ith1);
    xal::optthres();
    return xal::getrvalf("ith1");
  };
  xal::setrval("rmsg", 0.001);
  EXPECT_EQ(run(1e-8), 1e-8);  // no .opt file
  std::ofstream("job.opt").close();
  xal::setrval("rmsg", 0.005);
  EXPECT_EQ(run(1e-8), 1e-8);  // not below the bound
  xal::setrval("rmsg", 0.004);
  EXPECT_EQ(run(1e-8), 1e-10);
}

TEST_F(ScfSupp, OptthresWithoutGradient) {
  std::ofstream("job.opt").close();
  xal::setrval("ithr", 1e-10);
  xal::setrval("ith1", 1e-8);
  xal::optthres();
  EXPECT_EQ(xal::getrvalf("ith1"), 1e-8);
}

// Row maxima against the dense symmetric matrix built from the packed one.
TEST_F(ScfSupp, PackedRowMaxima) {
  struct Case {
    int n;
    std::vector<double> a, b;  // packed, (i, j) i <= j at i + j(j-1)/2
  };
  const Case cases[] = {
      {0, {}, {}},
      {1, {-2.5}, {1.0}},
      // (1,3) = -7 is the largest of rows 1 and 3; row 2 is zero
      {3, {1.0, 0.0, 0.0, -7.0, 0.0, 2.0}, {0.5, 0.0, 0.0, 1.0, 0.0, -6.5}},
      {4, {0.1, -0.2, 0.3, 0.4, -0.5, 0.6, -0.7, 0.8, -0.9, 1.0},
       {-1.0, 0.9, -0.8, 0.7, -0.6, 0.5, -0.4, 0.3, -0.2, 0.1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const auto at = [&](const std::vector<double>& m, int i, int j) {
      const int lo = std::min(i, j), hi = std::max(i, j);
      return m[std::size_t(lo + hi * (hi - 1) / 2 - 1)];
    };
    std::vector<double> r1(std::size_t(c.n) + 1, -1.0), r2(std::size_t(c.n) + 1, -1.0),
        r3(std::size_t(c.n) + 1, -1.0);
    xal::pkrowmax(c.n, c.a.data(), r1.data());
    xal::pkrowmx2(c.n, c.a.data(), c.b.data(), r2.data());
    xal::PkRowMax2(c.n, c.a.data(), c.b.data(), r3.data());
    for (int i = 1; i <= c.n; ++i) {
      double w1 = 0.0, w2 = 0.0, w3 = 0.0;
      for (int j = 1; j <= c.n; ++j) {
        w1 = std::max(w1, std::abs(at(c.a, i, j)));
        w2 = std::max(w2, std::abs(at(c.a, i, j)) + std::abs(at(c.b, i, j)));
        w3 = std::max({w3, std::abs(at(c.a, i, j)), std::abs(at(c.b, i, j))});
      }
      EXPECT_EQ(r1[std::size_t(i - 1)], w1) << i;
      EXPECT_EQ(r2[std::size_t(i - 1)], w2) << i;
      EXPECT_EQ(r3[std::size_t(i - 1)], w3) << i;
    }
    EXPECT_EQ(r3[std::size_t(c.n)], -1.0);
    EXPECT_EQ(r1[std::size_t(c.n)], -1.0);  // nothing beyond n
    if (c.n == 3) {
      EXPECT_EQ(r1[0], 7.0);
      EXPECT_EQ(r1[1], 0.0);
      EXPECT_EQ(r1[2], 7.0);
      EXPECT_EQ(r2[2], 8.5);  // |2| + |-6.5| on the diagonal
      EXPECT_EQ(r3[2], 7.0);  // the larger of the two rows' maxima
    }
  }
}

TEST_F(ScfSupp, Fermshft) {
  xal::matdef("eps", 'd', 3, 3);
  const std::vector<double> e0 = {-50.0, 0.1, 50.0};
  xal::matfrom("eps", e0.data(), 3);
  xal::fermshft("eps", 3, 0.0, 0.1, 0.01);
  const double* e = xal::matview("eps").data();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(e[k], e0[k]);
  xal::fermshft("eps", 3, 0.4, 0.1, 0.01);
  EXPECT_DOUBLE_EQ(e[0], -50.0 + 0.4);  // occupation 1
  EXPECT_DOUBLE_EQ(e[1], 0.1 + 0.2);    // at the level: one half
  EXPECT_DOUBLE_EQ(e[2], 50.0);         // occupation exp(-4990)
}

TEST_F(ScfSupp, Wrsmlbas) {
  for (int pass = 1; pass <= 2; ++pass) {
    std::vector<double> bas(13 * 2, double(pass));
    std::vector<int> inx(12 * 3);
    for (int k = 0; k < 36; ++k) inx[k] = 10 * pass + k;
    xal::wrsmlbas(bas.data(), inx.data(), 3, 7 * pass, 2, 8 * pass);
    EXPECT_EQ(xal::getivalf("ncs_sm"), 3);
    EXPECT_EQ(xal::getivalf("ncf_sm"), 7 * pass);
    EXPECT_EQ(xal::getivalf("nsh_sm"), 2);
    EXPECT_EQ(xal::getivalf("nbf_sm"), 8 * pass);
    int idx = 0;
    xal::matindx("inx_sm", idx);
    EXPECT_EQ(idx, 0);
    std::vector<double> back(36), bb(26);
    xal::REA(back.data(), 36, 4, "smallinx");
    xal::REA(bb.data(), 26, 4, "smallbas");
    for (int k = 0; k < 36; ++k) EXPECT_EQ(back[k], 10.0 * pass + k);
    EXPECT_EQ(bb, bas);
  }
}

TEST_F(ScfSupp, FockPartThatIsNoNumberStops) {
  std::vector<double> f = {1.0, -2.0, 3.0e300};
  xal::scf_finite_or_stop(f.data(), 3, "two-electron part", 4);  // finite: nothing
  f[2] = std::numeric_limits<double>::infinity();
  const std::string report =
      stop_output([&] { xal::scf_finite_or_stop(f.data(), 3, "alpha exchange-correlation part", 7); });
  EXPECT_NE(report.find(" The alpha exchange-correlation part of the Fock matrix holds a value that is "
                        "not a finite number (SCF pass 7)"),
            std::string::npos)
      << report;
}

TEST_F(ScfSupp, VirtualBelowOccupiedWarns) {
  const struct {
    std::vector<double> eps;
    int nocc;
    const char* warning;  // empty: none
  } cases[] = {
      {{-1.0, -0.5, 0.2, 0.4}, 2, ""},
      {{-1.0, 0.3, 0.2, 0.4}, 2,
       "  The beta virtual orbital 3 (0.200000 Eh) lies below the occupied orbital 2 (0.300000 Eh): "
       "the SCF may have converged to an excited state"},
      {{-1.0, -0.5}, 2, ""},   // no virtual orbital
      {{0.5, -0.5}, 0, ""},    // no occupied one
      {{-0.2, -0.2, 0.4}, 1, ""},  // a degenerate pair is not below
  };
  for (const auto& c : cases) {
    const std::size_t before = output().size();
    xal::scf_aufbau_check(c.eps.data(), int(c.eps.size()), c.nocc, "beta ");
    const std::string printed = output().substr(before);
    if (*c.warning == 0) {
      EXPECT_EQ(printed, "") << c.nocc;
    } else {
      EXPECT_EQ(printed, "**WARNING** from SCF module\n" + std::string(c.warning) + "\n");
    }
  }
}

TEST_F(ScfSupp, Rdbasnam) {
  struct Case {
    const char* value;
    const char* field;
  };
  for (const Case c : {Case{"6-31g*", "          6-31g*"}, Case{"6-31 g **", "         6-31g**"},
                       Case{"aug-cc-pvtz-plus-more", "aug-cc-pvtz-plus"}}) {
    std::ofstream("job.control") << "$natoms 3\n$basis  " << c.value << "\n$end\n";
    xal::io::close(8);
    xal::io::OpenSpec spec;
    xal::io::open(8, "job.log", spec);
    xal::rdbasnam(-76.0107465, 9);
    xal::io::close(8);
    EXPECT_EQ(read_file("job.log"),
              std::string("\n SCF Energy:    -76.010746500   iterations:   9   basis: ") + c.field +
                  "\n")
        << c.value;
    EXPECT_FALSE(xal::io::is_open(1));
  }
}

}  // namespace
