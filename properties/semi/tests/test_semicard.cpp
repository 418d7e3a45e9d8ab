// The "semi" card through the whole program:
//   SemiCard.Refusals       words and values refused at the card, before
//                           .control changes
//   SemiInForce.Refused     a field or COSMO in force refused at the card,
//                           before .control changes; "cosm off" runs
//   SemiCard.OptionsKept    the SCF options of the card, and the defaults
//                           of a card without them
//   SemiCard.PrintLevelOne  "prin=1" writes none of the job's lines
//   SemiCard.SingletFromEarlierStep  $uhf_singlet with $nbeta 0 runs as a
//                           singlet (both orbital files, NBeta)
//   SemiCard.PoolShort      a pool too small stops naming SEMI (status 9)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/depot.h"
#include "properties/semi/semi.h"
#include "tests/support/driver_run.h"
#include "tests/support/xaltest.h"

namespace {

const std::string kWater =
    "titl water\ngeom=xal\nO 0.0803 0.0676 0.0534\nH -0.6674 0.3476 -0.4759\nH 0.0364 -0.8911 0.0565\n";

class SemiCard : public drvtest::DriverRun {};

TEST_F(SemiCard, Refusals) {
  struct Case {
    const char* card;
    const char* message;
  } cases[] = {
      {"semi=xyz", "xyz is not a semi-empirical method"},
      {"semi ethr=0", "ethr"},
      {"semi dthr=-1e-5", "dthr"},
      {"semi iter=0", "iter"},
      {"semi diis=-0.1", "diis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    const auto t = run(kWater + c.card + "\nstop\n");
    EXPECT_EQ(t.status, 1);
    const std::string o = out();
    EXPECT_NE(o.find(c.message), std::string::npos) << o;
    EXPECT_NE(o.find("SEMIEMPIRICAL module"), std::string::npos) << o;
    const std::string ctl = file("job.control");
    EXPECT_EQ(ctl.find("$basis"), std::string::npos) << ctl;
  }
  // A doublet cannot be a UHF singlet.
  const auto t = run("titl oh\ngeom=xal mult=2\nO 0 0 0\nH 0 0 0.97\nsemi uhfs\nstop\n");
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find("UHF Singlet requested and System is Not a Singlet!"), std::string::npos) << out();
  EXPECT_EQ(file("job.control").find("$uhf_singlet"), std::string::npos);
}

// No field term and no solvent term: a field or COSMO in force would be
// ignored, the gas-phase heat passing for the result asked for. Each case
// a fresh program (the geometry card keeps the field switch of the run).
struct InForce {
  const char* name;
  const char* deck;
  const char* message;
};

class SemiInForce : public SemiCard, public ::testing::WithParamInterface<InForce> {};

TEST_P(SemiInForce, Refused) {
  const InForce& c = GetParam();
  const auto t = run(c.deck[0] == 't' ? std::string(c.deck) : kWater + c.deck);
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find(c.message), std::string::npos) << out();
  EXPECT_EQ(file("job.control").find("$basis"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "job.grad"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SemiInForce,
    ::testing::Values(
        InForce{"Field",
                "titl w\ngeom=xal fiel=(0,0,0.05)\nO 0.0803 0.0676 0.0534\nH -0.6674 0.3476 -0.4759\n"
                "H 0.0364 -0.8911 0.0565\nsemi\nstop\n",
                "semi cannot apply the external electric field in force (0, 0, 0.05 au"},
        InForce{"Cosmo", "cosm\nsemi\nstop\n",
                "semi cannot run in the COSMO solvent that the cosm card switched on"}),
    [](const auto& info) { return std::string(info.param.name); });

// "cosm off" before the card gives the gas-phase step.
TEST_F(SemiCard, CosmoOffRuns) {
  ASSERT_EQ(run(kWater + "cosm\ncosm off\nsemi\nstop\n").status, 0) << out();
  EXPECT_NE(file("job.control").find("$energy"), std::string::npos);
}

TEST_F(SemiCard, OptionsKept) {
  ASSERT_EQ(run(kWater + "semi=AM1 ethr=1e-4 dthr=1e-6 lvsh=0.5 diis=0.2 iter=50 nogu\nstop\n").status, 0)
      << out();
  const xal::SemScfOptions& o = xal::semi_card_options();
  EXPECT_EQ(o.ethr, 1e-4);
  EXPECT_EQ(o.dthr, 1e-6);
  EXPECT_EQ(o.lvsh, 0.5);
  EXPECT_EQ(o.diis, 0.2);
  EXPECT_EQ(o.iter, 50);
  EXPECT_TRUE(o.nogu);
  EXPECT_EQ(xal::getchtrim("semi"), "AM1");  // capitals kept in the named value
  EXPECT_NE(file("job.control").find("$basis  am1"), std::string::npos);
  EXPECT_NE(file("job.control").find("$wavefunc  Semiemp-am1"), std::string::npos);
  ASSERT_EQ(run(kWater + "semi\nstop\n").status, 0) << out();
  const xal::SemScfOptions& d = xal::semi_card_options();
  const xal::SemScfOptions def;
  EXPECT_EQ(d.ethr, def.ethr);
  EXPECT_EQ(d.dthr, def.dthr);
  EXPECT_EQ(d.iter, def.iter);
  EXPECT_FALSE(d.nogu);
}

TEST_F(SemiCard, PrintLevelOne) {
  ASSERT_EQ(run(kWater + "semi prin=1\nstop\n").status, 0) << out();
  const std::string o = out();
  EXPECT_EQ(o.find("SEMIEMPIRICAL MODULE"), std::string::npos) << o;
  EXPECT_EQ(o.find("Heat of Formation"), std::string::npos) << o;
  EXPECT_EQ(o.find("Dipole/au"), std::string::npos) << o;
  EXPECT_NE(file("job.control").find("$energy"), std::string::npos);
}

TEST_F(SemiCard, SingletFromEarlierStep) {
  ASSERT_EQ(run(kWater + "semi\nstop\n").status, 0) << out();
  // An earlier step asked for a UHF singlet and left $nbeta 0.
  std::string ctl = file("job.control");
  ctl.insert(ctl.find("$end"), "$uhf_singlet\n");
  {
    std::ofstream f(dir / "job.control", std::ios::binary);
    f << ctl;
  }
  std::filesystem::remove(dir / "job.mob");
  ASSERT_EQ(run("titl again\ngeom=read\nsemi\nstop\n").status, 0) << out();
  EXPECT_NE(out().find(" System is an unrestricted open-shell singlet"), std::string::npos) << out();
  EXPECT_TRUE(std::filesystem::exists(dir / "job.mob"));
  EXPECT_EQ(xal::getivalf("NBeta"), 5);
}

TEST_F(SemiCard, PoolShort) {
  ASSERT_EQ(run(kWater + "semi\nstop\n").status, 0) << out();
  const std::string grad = file("job.grad"), ctl = file("job.control");
  // The words of water's calculation, one short of them.
  xal::SemMolecule mol;
  mol.iz = {8, 1, 1};
  mol.xyz.assign(9, 0.0);
  mol.nalpha = 5;
  const std::int64_t words = xal::semcompute_words(mol);
  ::testing::internal::CaptureStderr();
  const xal::Termination t =
      xaltest::expect_termination([&] { xal::SEMIEMP(0, int(words - 1), nullptr, 3); });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.status, 9);
  EXPECT_NE((t.text + err).find("SEMI"), std::string::npos) << t.text << err;
  EXPECT_EQ(file("job.grad"), grad);
  EXPECT_EQ(file("job.control"), ctl);
}

}  // namespace
