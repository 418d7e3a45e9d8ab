// Force-field jobs, whole, in the test's process:
//  Card      the ffld card's keys in .control (defaults, options, names),
//            the stops (unknown force field, cuto 0, a pool too small),
//            a repeated card changing nothing (what a different one asks
//            for told as not used, status 2), the bonding-data file of
//            the card deleted after use and one of the user's kept
//  Files     $energy, $wavefunc, .grad against central differences of
//            $energy and .hess against central differences of .grad from
//            displaced decks (h = 1e-3 bohr), both force fields
//  Checkpoints  one of another atom count, another molecule of the same
//            count or the other Hessian need is not used (a warning, a
//            fresh set-up)
//  Loops     opti/ffld/jump converges and its checkpointed cycles give the
//            energy of a fresh step; freq at the minimum; preo
//  Failures  typing failure and bad builder files stop with the job's
//            files as they were
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "properties/ffld/tests/ffdeck.h"
#include "properties/ffld/tests/ffmols.h"

namespace {

using namespace fftest;
namespace fs = std::filesystem;

using FFDeck = DeckRun;

// ---------------------------------------------------------------- the card

struct CardCase {
  const char* name;
  const char* card;
  const char* basis;
  int fftype;
  double cutoff;
  int print;
};

class FFCard : public FFDeck, public ::testing::WithParamInterface<CardCase> {};

TEST_P(FFCard, ControlKeys) {
  const CardCase& c = GetParam();
  ok(deck(mol_of(kEthane), std::string(c.card) + "\n"));
  const std::string k = control();
  EXPECT_EQ(ctl(k, "$basis"), c.basis);
  EXPECT_EQ(std::stoi(ctl(k, "$fftype")), c.fftype);
  EXPECT_DOUBLE_EQ(ctl_real(k, "$vdw_cutoff"), c.cutoff);
  EXPECT_EQ(std::stoi(ctl(k, "$print")), c.print);
  EXPECT_EQ(ctl(k, "$wavefunc"), "Force Field");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FFCard,
    ::testing::Values(CardCase{"NoValue", "ffld", "sybyl_5.2", 0, 10.0, 1},
                      CardCase{"AllOptions", "ffld=uff hess preo prin=3 cuto=8.0", "uff", 11, 8.0, 3},
                      CardCase{"Capitals", "ffld=SYBYL_5.2", "sybyl_5.2", 0, 10.0, 1},
                      CardCase{"UffPrefix", "ffld=uff1 preo", "uff1", 10, 10.0, 1},
                      CardCase{"Hessian", "FFLD=UFF hess cuto=6.5", "uff", 1, 6.5, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct StopCase {
  const char* name;
  const char* cards;
  const char* message;
  int status;
  const char* head;  // lines before the deck's title
};

class FFStop : public FFDeck, public ::testing::WithParamInterface<StopCase> {};

// The keys a force-field step writes.
constexpr const char* kStepKeys[] = {"$basis", "$fftype", "$vdw_cutoff", "$wavefunc", "$energy", "$hessqual"};

// Each stop leaves .control and .coord as the geometry step wrote them
// (the coordinates those of a run that succeeds).
TEST_P(FFStop, StopsWithFilesUnchanged) {
  const StopCase& c = GetParam();
  const Mol m = std::string(c.name) == "PoolTooSmall" ? mol_of(kBenzene) : mol_of(kEthane);
  ok(deck(m, "ffld=uff\n"));
  const std::string coord0 = file("job.coord");
  const auto t = go(deck(m, c.cards, c.head));
  EXPECT_EQ(t.status, c.status) << out();
  EXPECT_NE(out().find(c.message), std::string::npos) << out();
  for (const char* key : kStepKeys) EXPECT_FALSE(has_key(control(), key)) << key;
  EXPECT_EQ(file("job.coord"), coord0);
  EXPECT_FALSE(exists("job.grad"));
  EXPECT_FALSE(exists("job.ffchk"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FFStop,
    ::testing::Values(
        StopCase{"UnknownForceField", "ffld=mmff\n", "Unrecognizable Force Field - Check Input File", 1, ""},
        StopCase{"CutoffZero", "ffld=uff cuto=0\n", "Card ffld, option cuto:", 1, ""},
        StopCase{"PoolTooSmall", "ffld=uff hess\n", "in Subroutine       FFIELD", 9, "mem=4500\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The options of a card reached with the counter above 0 wait for the
// counter's reset: the keys and the results stay those of the first card.
// The same card again says nothing; one that asks for more is told on
// standard error and in the log which of its options are not used, and
// the job ends with status 2.
TEST_F(FFDeck, RepeatedCardChangesNothing) {
  const Mol m = mol_of(kEthane);
  ok(deck(m, "ffld=uff\n"));
  const std::string once = control(), grad = file("job.grad");
  ok(deck(m, "ffld=uff\nffld=uff\n"));
  EXPECT_EQ(control(), once);
  EXPECT_EQ(file("log").find("WARNING"), std::string::npos);
  for (const char* ext : {".control", ".coord", ".sym", ".grad", ".out", ".log"})
    fs::remove(dir / (std::string("job") + ext));
  xaltest::reset_program_state();
  xal::reset_module_table();
  ::testing::internal::CaptureStderr();
  const auto t = run(deck(m, "ffld=uff\nffld=sybyl_5.2 hess cuto=3.0 prin=2\n"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.status, 2) << out();
  EXPECT_EQ(control(), once);
  EXPECT_EQ(file("job.grad"), grad);
  EXPECT_FALSE(exists("job.hess"));
  const std::string said = "the step runs with ffld=uff; not used: ffld=sybyl_5.2, hess, cuto=3, prin=2";
  EXPECT_NE(err.find(said), std::string::npos) << err;
  EXPECT_NE(file("job.log").find(said), std::string::npos) << file("job.log");
}

// The card's file becomes the bonding-data file and goes after the
// typing read it; one the user put there stays. Both change the bond the
// same way.
TEST_F(FFDeck, BondingDataFile) {
  const Mol m = mol_of(kEthane);
  ok(deck(m, "ffld=uff\n"));
  const double plain = energy();
  std::ofstream(dir / "bond.dat", std::ios::binary) << "bonds\n1 2 2\n";
  ok(deck(m, "ffld=uff file=bond.dat prin=2\n"));
  const double from_card = energy();
  EXPECT_NE(from_card, plain);
  EXPECT_NE(out().find(" UFF Bonding Data Read In\n"), std::string::npos) << out();
  EXPECT_FALSE(exists("job.fld"));
  EXPECT_TRUE(exists("bond.dat"));
  fs::copy_file(dir / "bond.dat", dir / "job.fld");
  ok(deck(m, "ffld=uff\n"));
  EXPECT_EQ(energy(), from_card);
  EXPECT_TRUE(exists("job.fld"));
}

// ------------------------------------------------------------- job files

struct FileCase {
  const char* name;
  const char* molecule;
  const char* ff;
};

class FFFiles : public FFDeck, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FFFiles, DerivativesAgainstDisplacedDecks) {
  const FileCase& c = GetParam();
  const Mol m = mol_of(c.molecule);
  const int n3 = 3 * m.n();
  const std::string card = std::string("ffld=") + c.ff;

  ok(deck(m, card + " hess prin=3\n"));
  const std::string k = control();
  EXPECT_EQ(ctl(k, "$wavefunc"), "Force Field");
  EXPECT_EQ(ctl(k, "$hessqual"), "1");
  // $energy is the printed total in kcal/mol times 0.0015936 hartree.
  const double ekcal = number_after(out(), " TOTAL ENERGY");
  const double e0 = ctl_real(k, "$energy");
  EXPECT_NEAR(e0, ekcal * 0.0015936, 1e-5 * std::abs(e0) + 1e-9);
  const std::vector<double> g0 = grad_of(file("job.grad"), m.n());
  ASSERT_EQ(int(g0.size()), n3);
  const HessFile h = hess_of(file("job.hess"));
  EXPECT_EQ(h.heading, "$hessian forcefield");
  ASSERT_EQ(h.dim, n3);

  // The energy steps 1e-3 bohr; the gradient steps as the step's own
  // differences do (1e-3 angstrom in the force field's bohr).
  constexpr double kH = 1e-3;
  const double hg = std::string(c.ff) == "uff" ? 1e-3 / 0.529177 : 1e-3 * 1.889725991249198;
  for (int i = 0; i < n3; ++i) {
    double e[2];
    std::vector<double> g[2];
    for (int s = 0; s < 2; ++s) {
      Mol d = m;
      d.x[std::size_t(i)] += s == 0 ? kH : -kH;
      ok(deck(d, card + "\n"));
      e[s] = ctl_real(control(), "$energy");
      if (i == 0) {
        // Job type 0: no Hessian.
        EXPECT_FALSE(exists("job.hess"));
        EXPECT_FALSE(has_key(control(), "$hessqual"));
      }
      d.x[std::size_t(i)] = m.x[std::size_t(i)] + (s == 0 ? hg : -hg);
      ok(deck(d, card + "\n"));
      g[s] = grad_of(file("job.grad"), m.n());
    }
    // .grad holds forces, -dE/dx.
    EXPECT_NEAR(g0[std::size_t(i)], -(e[0] - e[1]) / (2 * kH), 1e-6) << "coordinate " << i + 1;
    for (int j = 0; j < n3; ++j)
      EXPECT_NEAR(h.at(i, j), -(g[0][std::size_t(j)] - g[1][std::size_t(j)]) / (2 * hg), 1e-6)
          << "H(" << i + 1 << ", " << j + 1 << ")";
  }
  // Job type 10: no Hessian either.
  ok(deck(m, card + " preo\n"));
  EXPECT_FALSE(exists("job.hess"));
  EXPECT_FALSE(has_key(control(), "$hessqual"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FFFiles,
                         ::testing::Values(FileCase{"EthaneUff", kEthane, "uff"},
                                           FileCase{"EthaneSybyl", kEthane, "sybyl_5.2"},
                                           FileCase{"FormamideUff", kFormamide, "uff"},
                                           FileCase{"FormamideSybyl", kFormamide, "sybyl_5.2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --------------------------------------------------------- checkpoints

// The second step of a series finds, in place of its own checkpoint, one
// of another job: it warns, builds the set-up afresh and gives the energy
// of a fresh step.
struct CkptCase {
  const char* name;
  const char* card;        // the card of both steps
  const char* other;       // molecule of the job that wrote the checkpoint
  const char* other_card;  // its card
  const char* why;
};

class FFCheckpoint : public FFDeck, public ::testing::WithParamInterface<CkptCase> {};

TEST_P(FFCheckpoint, ForeignCheckpointNotUsed) {
  const CkptCase& c = GetParam();
  const Mol m = mol_of(kFormamide);
  const std::string card = std::string(c.card) + "\n";
  ok(deck(m, card));
  const std::string fresh = ctl(control(), "$energy");
  ok(deck(mol_of(c.other), std::string(c.other_card) + "\n"));
  const std::string foreign = file("job.ffchk");
  ok(deck(m, card + card));
  const std::string own = file("job.ffchk");
  ASSERT_NE(own, foreign);

  go("");  // a fresh program and folder; the hook goes in after it
  xaltest::reset_program_state();
  xal::reset_module_table();
  auto& table = xal::module_table();
  const auto real = table.FFIELD;
  int calls = 0;
  table.FFIELD = [&](int& ffstate, int nfree, double* work) {
    if (calls++ == 1) std::ofstream(dir / "job.ffchk", std::ios::binary) << foreign;
    real(ffstate, nfree, work);
  };
  ::testing::internal::CaptureStderr();
  const auto t = run(deck(m, card + card));
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_EQ(calls, 2);
  EXPECT_NE(out().find(std::string("**WARNING** in Force Field module\n  the checkpoint job.ffchk ") + c.why +
                       ": the force-field set-up is built afresh\n"),
            std::string::npos)
      << out();
  EXPECT_EQ(ctl(control(), "$energy"), fresh);
  EXPECT_EQ(file("job.ffchk"), own);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FFCheckpoint,
    ::testing::Values(CkptCase{"AtomCount", "ffld=uff", kMethane, "ffld=uff",
                               "holds a record of another size (another molecule or force field)"},
                      CkptCase{"SameCountOtherMolecule", "ffld=uff", kEthylene, "ffld=uff",
                               "belongs to another molecule"},
                      CkptCase{"WithHessian", "ffld=uff", kFormamide, "ffld=uff hess",
                               "was written by a job with a Hessian"},
                      CkptCase{"WithoutHessian", "ffld=uff hess", kFormamide, "ffld=uff",
                               "was written by a job without a Hessian"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ loops

constexpr const char* kDistortedWater = R"(
O   0.0   0.0    0.10
H   0.0   0.90  -0.50
H   0.0  -0.70  -0.45)";
constexpr const char* kDistortedEthane = R"(
C  0.05    0.0     0.80
C  0.0     0.02   -0.70
H  1.10    0.0     1.10
H -0.45    0.95    1.20
H -0.55   -0.85    1.10
H -1.00    0.10   -1.25
H  0.55    0.80   -1.10
H  0.50   -0.95   -1.20)";

struct OptCase {
  const char* name;
  const char* molecule;
  int positive_modes;
};

class FFOpt : public FFDeck, public ::testing::WithParamInterface<OptCase> {};

TEST_P(FFOpt, ConvergesAndFrequenciesAtTheMinimum) {
  const OptCase& c = GetParam();
  const Mol m = mol_of(c.molecule);
  ok(deck(m, "opti\nffld=uff\njump\n"));
  const std::string log = file("job.log");
  EXPECT_NE(log.find(" CONVERGED GEOMETRY"), std::string::npos) << log;
  EXPECT_EQ(out().find("built afresh"), std::string::npos);
  EXPECT_FALSE(exists("job.ffchk"));
  const std::string e_loop = ctl(control(), "$energy");

  // A fresh step at the final geometry gives the energy the last
  // (checkpointed) cycle wrote.
  const CoordFile fin = coord_of(file("job.coord"));
  Mol at_min = m;
  at_min.x = fin.x;
  ok(deck(at_min, "ffld=uff\n"));
  EXPECT_NEAR(ctl_real(control(), "$energy"), std::stod(e_loop), 1e-12);

  ok(deck(at_min, "ffld=uff hess\nfreq\n"));
  const std::string o = out();
  const std::size_t at = o.find("Vibrational Frequencies in atomic units");
  ASSERT_NE(at, std::string::npos) << o;
  std::istringstream in(o.substr(o.find('\n', at) + 1));
  std::vector<double> f(std::size_t(3 * m.n()));
  for (double& v : f) in >> v;
  for (int k = 0; k < 6; ++k) EXPECT_LT(std::abs(f[std::size_t(k)]), 1e-4) << "mode " << k + 1;
  int positive = 0;
  for (std::size_t k = 6; k < f.size(); ++k) positive += f[k] > 1e-3;
  EXPECT_EQ(positive, c.positive_modes);
}

INSTANTIATE_TEST_SUITE_P(Cases, FFOpt,
                         ::testing::Values(OptCase{"Water", kDistortedWater, 3},
                                           OptCase{"Ethane", kDistortedEthane, 18}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pre-optimisation prints its two lines, lowers the energy and moves
// the job's geometry to the one its results belong to.
TEST_F(FFDeck, PreoptimisationLowersTheEnergy) {
  const Mol m = mol_of(kDistortedEthane);
  ok(deck(m, "ffld=uff\n"));
  const double e_plain = ctl_real(control(), "$energy");
  ok(deck(m, "ffld=uff preo\n"));
  const std::string o = out();
  const std::size_t start = o.find(" Starting with Steepest Descent\n");
  ASSERT_NE(start, std::string::npos) << o;
  EXPECT_NE(o.find(" End of Steepest Descent\n", start), std::string::npos);
  const double e_preo = ctl_real(control(), "$energy");
  EXPECT_LE(e_preo, e_plain);
  const std::vector<double> g = grad_of(file("job.grad"), m.n());
  Mol moved = m;
  moved.x = coord_of(file("job.coord")).x;
  ok(deck(moved, "ffld=uff\n"));
  EXPECT_NEAR(ctl_real(control(), "$energy"), e_preo, 1e-10);
  const std::vector<double> g2 = grad_of(file("job.grad"), m.n());
  for (std::size_t k = 0; k < g.size(); ++k) EXPECT_NEAR(g2[k], g[k], 1e-9);
  ok(deck(m, "ffld=uff preo prin=0\n"));
  EXPECT_EQ(out().find("Steepest Descent"), std::string::npos);
}

// --------------------------------------------------------------- failures

// A molecule the typing cannot bond stops with the coordinates of the job
// as they were.
TEST_F(FFDeck, TypingFailureLeavesTheFiles) {
  Mol m = mol_of(kEthane);
  m.sym.push_back("C");
  for (double v : {30.0, 0.0, 0.0}) m.x.push_back(v);
  const auto t = go(deck(m, "ffld=uff\n"));
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find("Unable To Fully Assign Atomic Connectivity/Bond Orders"), std::string::npos) << out();
  // The card's keys are there, the step's results are not; the job's
  // coordinates (bohr) are those of the deck.
  EXPECT_EQ(ctl(control(), "$basis"), "uff");
  for (const char* key : {"$wavefunc", "$energy"}) EXPECT_FALSE(has_key(control(), key)) << key;
  const CoordFile c = coord_of(file("job.coord"));
  ASSERT_EQ(c.x.size(), m.x.size());
  for (std::size_t k = 0; k < m.x.size(); ++k) EXPECT_NEAR(c.x[k], m.x[k], 1e-11);
  EXPECT_FALSE(exists("job.grad"));
  EXPECT_FALSE(exists("job.ffchk"));
}

}  // namespace
