// Threshold stages and the convergence report of the CPHF iterations.
//  CphfStages.Table     the stage moves of cphfthrs and their lines
//  CphfConv.Table       residual, flags, oscillation and the report lines
//  CphfSettingsRead.Table  the settings record and its refusals
//  CphfConv.Messages    the converged-atom lines (short, long, only when
//                       the count grows), nat 0, the batch header
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "derivatives/cphf/cphfconv.h"
#include "derivatives/cphf/cphfset.h"
#include "framework/depot.h"
#include "tests/support/xaltest.h"

namespace {

class CphfStages : public xaltest::FreshJob {};

TEST_F(CphfStages, Table) {
  struct Case {
    const char* name;
    int stage, count;
    double resid;
    bool osc;
    double thrcur, thrlast, thrfinal, thres;
    int stage_out, count_out;
    double thr_out;
    const char* line;  // "" for none
  };
  const Case cases[] = {
      {"loose 1e-8, final 1e-10: sharp 1e-9", 1, 0, 1e-6, false, 1e-8, 0, 1e-10, 1e-5, 2, 1, 1e-9,
       "    Sharp integral threshold =  1.0000E-09\n"},
      {"loose 1e-9, final 1e-10: final at once", 1, 0, 1e-6, false, 1e-9, 0, 1e-10, 1e-5, 3, 1,
       1e-10, "    Final integral threshold =  1.0000E-10\n"},
      {"residual 4e-4 far above 10 T", 1, 0, 4e-4, false, 1e-8, 0, 1e-10, 1e-9, 2, 1, 1e-9,
       "    Sharp integral threshold =  1.0000E-09\n"},
      {"residual 6e-4 stays", 1, 0, 6e-4, false, 1e-8, 0, 1e-10, 1e-9, 1, 1, 1e-8, ""},
      {"oscillation moves on", 1, 2, 1e-2, true, 1e-8, 1e-8, 1e-10, 1e-9, 2, 3, 1e-9,
       "    Sharp integral threshold =  1.0000E-09\n"},
      {"count 5 in stage 1", 1, 4, 1e-2, false, 1e-8, 1e-8, 1e-10, 1e-9, 2, 5, 1e-9,
       "    Sharp integral threshold =  1.0000E-09\n"},
      {"count 4 in stage 1 stays", 1, 3, 1e-2, false, 1e-8, 1e-8, 1e-10, 1e-9, 1, 4, 1e-8, ""},
      {"count 4 in stage 2", 2, 3, 1e-2, false, 1e-9, 1e-9, 1e-10, 1e-9, 3, 4, 1e-10,
       "    Final integral threshold =  1.0000E-10\n"},
      {"count 3 in stage 2 stays", 2, 2, 1e-2, false, 1e-9, 1e-9, 1e-10, 1e-9, 2, 3, 1e-9, ""},
      {"stage 2 at 10 T", 2, 0, 1e-8, false, 1e-9, 0, 1e-10, 1e-9, 3, 1, 1e-10,
       "    Final integral threshold =  1.0000E-10\n"},
      {"stage 3 never moves", 3, 7, 0.0, true, 1e-10, 1e-10, 1e-10, 1e-9, 3, 8, 1e-10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = output().size();
    int stage = c.stage, count = c.count;
    double thrcur = c.thrcur, thrlast = c.thrlast;
    xal::cphfthrs(stage, count, c.resid, c.osc, thrcur, thrlast, c.thrfinal, c.thres);
    EXPECT_EQ(stage, c.stage_out);
    EXPECT_EQ(count, c.count_out);
    EXPECT_DOUBLE_EQ(thrcur, c.thr_out);
    EXPECT_EQ(output().substr(before), c.line);
  }
  // Equal thresholds start in stage 3 and stay silent.
  int stage = 0;
  double thr = 0.0;
  xal::cphfstage0(1e-10, 1e-10, stage, thr);
  EXPECT_EQ(stage, 3);
  xal::cphfstage0(1e-10, 1e-8, stage, thr);
  EXPECT_EQ(stage, 1);
  EXPECT_EQ(thr, 1e-8);
}

class CphfConv : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::setival("printh", 0);
  }
  // Batch of nat atoms, n 2 per component: density change d(atom, c) in
  // element 2 of each component, Hessian change h(atom, c) on the block's
  // row c (off the diagonal for c = 1).
  struct Batch {
    int nat, n = 2;
    std::vector<double> dens, hblk;
    explicit Batch(int nat_) : nat(nat_), dens(6 * nat_, 0.0), hblk(9 * nat_ * nat_, 0.0) {}
    void set(int a, int c, double d, double h) {
      dens[(3 * a + c) * n + 1] = -d;
      const int nh = 3 * nat;
      hblk[(3 * a + c) + std::size_t(3 * a + (c + 1) % 3) * nh] = -h;
    }
  };
  struct Result {
    int allconv;
    double resid;
    bool osc;
    std::string text;
  };
  Result run(const Batch& b, int iter, int stage, std::vector<int>& flags, xal::CphfConvTrack& t,
             double thres = 1e-5) {
    Result r{};
    const std::size_t before = output().size();
    xal::cphfconv(b.dens.data(), b.hblk.data(), thres, b.n, iter, 120.0, 180.0, r.allconv, stage,
                  flags.data(), r.resid, b.nat, t, r.osc);
    r.text = output().substr(before);
    return r;
  }
};

TEST_F(CphfConv, Table) {
  xal::CphfConvTrack t;
  t.reset(2);
  std::vector<int> flags = {0, 0};
  Batch b(2);
  // Atom 1: tiny density change, large Hessian change: the smaller counts.
  b.set(0, 0, 1e-7, 3e-2);
  b.set(0, 1, 2e-7, 1e-3);
  b.set(0, 2, 3e-7, 2e-2);
  b.set(1, 0, 4e-3, 5e-3);
  b.set(1, 1, 6e-3, 1e-4);
  b.set(1, 2, 1e-3, 1e-3);
  Result r = run(b, 1, 1, flags, t);
  EXPECT_EQ(r.resid, 5e-3);  // atom 2: min(6e-3, 5e-3)
  EXPECT_EQ(r.allconv, 0);
  EXPECT_FALSE(r.osc);
  EXPECT_EQ(flags, (std::vector<int>{0, 0}));  // atom 1 converged, but stage 1
  EXPECT_EQ(r.text,
            "  1     0.4000E-02  0.6000E-02  0.1000E-02     2.00     3.00     F\n"
            "        0.3000E-01  0.1000E-02  0.2000E-01\n");
  // Growing changes in iterations 2 and 3 are no oscillation.
  for (int iter = 2; iter <= 3; ++iter) {
    for (double& d : b.dens) d *= 2.0;
    for (double& h : b.hblk) h *= 2.0;
    EXPECT_FALSE(run(b, iter, 1, flags, t).osc) << iter;
  }
  // Iteration 4: both components of atom 2 above 10 T and growing in x
  // and y; z grows only in density.
  b.set(1, 0, 1.0, 1.0);
  b.set(1, 1, 1.0, 1.0);
  b.set(1, 2, 1.0, 1e-5);
  r = run(b, 4, 3, flags, t);
  EXPECT_TRUE(r.osc);
  EXPECT_NE(r.text.find("     T xyz= 1  1  0\n"), std::string::npos) << r.text;
  // Stage 3 marks atom 1 (residual 8e-7 <= T); atom 2 does not converge.
  EXPECT_EQ(flags, (std::vector<int>{1, 0}));
  EXPECT_NE(r.text.find("    cphf converged for    1 unique atoms \n"), std::string::npos) << r.text;
  // A flagged atom drops out of the test and the maxima.
  b.set(1, 0, 1e-6, 1e-6);
  b.set(1, 1, 1e-6, 1e-6);
  b.set(1, 2, 1e-6, 1e-6);
  r = run(b, 5, 3, flags, t);
  EXPECT_EQ(r.resid, 1e-6);
  EXPECT_EQ(r.allconv, 1);
  EXPECT_EQ(flags, (std::vector<int>{1, 1}));
  // allconv in stage 1 with no atom marked.
  xal::CphfConvTrack t2;
  t2.reset(1);
  std::vector<int> f1 = {0};
  Batch small(1);
  small.set(0, 0, 1e-7, 1e-7);
  r = run(small, 1, 1, f1, t2);
  EXPECT_EQ(r.allconv, 1);
  EXPECT_EQ(f1[0], 0);
  // nat 0.
  xal::CphfConvTrack t0;
  t0.reset(0);
  std::vector<int> f0(1, 0);
  r = run(Batch(0), 1, 3, f0, t0);
  EXPECT_EQ(r.resid, 0.0);
  EXPECT_EQ(r.allconv, 1);
  EXPECT_FALSE(r.osc);
}

TEST_F(CphfConv, Messages) {
  xal::setival("printh", 1);
  const int nat = 8;
  xal::CphfConvTrack t;
  t.reset(nat);
  std::vector<int> flags(nat, 0);
  Batch b(nat);
  for (int a = 0; a < nat; ++a)
    for (int c = 0; c < 3; ++c) b.set(a, c, a == 3 ? 1.0 : 1e-8, a == 3 ? 1.0 : 1e-8);
  Result r = run(b, 1, 3, flags, t);
  EXPECT_NE(r.text.find("    cphf converged for    7 unique atoms no :  1   2   3   5   6   7\n"
                        "                                             8\n"),
            std::string::npos)
      << r.text;
  // The same count again prints nothing; the count is kept across batches.
  r = run(b, 2, 3, flags, t);
  EXPECT_EQ(r.text.find("cphf converged"), std::string::npos) << r.text;
  xal::CphfConvTrack t2;
  t2.reset(2);
  std::vector<int> f2 = {0, 0};
  Batch b2(2);
  r = run(b2, 1, 3, f2, t2);
  EXPECT_EQ(r.text.find("cphf converged"), std::string::npos) << r.text;
  // The batch header.
  const std::size_t before = output().size();
  xal::cphfhead(1, 1e-8);
  EXPECT_EQ(output().substr(before),
            "\nCPHF       Res-x       Res-y       Res-z       cpu   elapsed  oscillating\n"
            "iter       H(rx)       H(ry)       H(rz) \n"
            "    Loose integral threshold =  1.0000E-08\n");
}

}  // namespace

namespace {

class CphfSettingsRead : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::setrval("thres", 1e-5);
    xal::setival("maxit", 30);
    xal::setival("noacc", 0);
    xal::setival("reset", 20);
    xal::setrval("xlvsh", 0.0);
    xal::setrval("thr2", 1e-10);
    xal::setrval("thr3", 1e-8);
    xal::setrval("thref1", 1e-11);
    xal::setrval("thref2", 1e-9);
    xal::setival("delta", 0);
    xal::setival("scree", 1);
  }
};

TEST_F(CphfSettingsRead, Table) {
  const xal::CphfSettings f = xal::cphf_settings(true), n = xal::cphf_settings(false);
  EXPECT_EQ(f.thrfinal, 1e-10);
  EXPECT_EQ(f.thrloose, 1e-8);
  EXPECT_EQ(n.thrfinal, 1e-11);
  EXPECT_EQ(n.thrloose, 1e-9);
  EXPECT_EQ(n.scree, 1);
  EXPECT_EQ(f.reset, 20);
  struct Case {
    const char* key;
    int value;
    const char* word;  // "" when accepted
  };
  const Case cases[] = {{"maxit", 0, "maxit"}, {"maxit", 1, ""},   {"reset", 0, "reset"},
                        {"reset", 1, ""},      {"reset", 30, ""}, {"reset", 31, "reset"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
    xal::setival("maxit", 30);
    xal::setival("reset", 20);
    xal::setival(c.key, c.value);
    if (*c.word) {
      const std::string out = stop_output([] { xal::cphf_settings(false); });
      EXPECT_NE(out.find(c.word), std::string::npos) << out;
    } else {
      EXPECT_EQ(xal::cphf_settings(false).reset, c.key == std::string("reset") ? c.value : 20);
    }
  }
}

}  // namespace
