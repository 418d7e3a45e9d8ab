// SCF runs at tight thresholds with the default integral card: psi4
// energies of data/conv_psi4.txt (tools/make_conv_fixtures.py, which also
// writes the caffeine job case tests/jobs/scf_caffeine_thre10) and the
// B3LYP water of data/dft_psi4.txt; the passes a run takes, the switch to
// full Fock builds and the density change it prints, the final integral
// threshold a threshold asks for, the displaced SCFs of a numerical Hessian.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "scf/tests/scfjob.h"
#include "tests/support/xaltest.h"

namespace {

using namespace scfjob;

struct ConvRef {
  std::string name, ref;
  Ref r;  // geometry, basis, energy
};

std::vector<ConvRef> load_conv() {
  std::vector<ConvRef> out;
  const auto head = [&](std::istream& f) -> std::vector<Atom>& {
    ConvRef& c = out.emplace_back();
    f >> c.name >> c.r.basis >> c.ref;
    c.r.molecule = c.name;
    return c.r.atoms;
  };
  const auto word = [&](std::istream& f, const std::string& w) {
    ConvRef& c = out.back();
    if (w == "etot") f >> c.r.etot;
    if (w == "mult") f >> c.r.mult;
  };
  for_each_case("scf/tests/data/conv_psi4.txt", head, word);
  return out;
}

const ConvRef& conv_ref(const std::string& name) {
  static const std::vector<ConvRef> all = load_conv();
  return case_named(all, name);
}

// The passes of one SCF: Brillouin measure and printed density change, and
// whether the switch line stands before the pass.
struct Pass {
  double B = 0.0, ddens = 0.0;
  bool after_switch = false;
};

// Every SCF of an output, pass by pass.
std::vector<std::vector<Pass>> scf_passes(const std::string& out) {
  static const std::regex line(R"(^ *\d+ +-?\d+\.\d{9} +\S+ +(\S+) +(\S+) )");
  std::vector<std::vector<Pass>> scfs;
  std::istringstream is(out);
  bool sw = false;
  std::smatch m;
  for (std::string l; std::getline(is, l);) {
    if (l.rfind("SCFiter", 0) == 0) {
      scfs.emplace_back();
    } else if (l.rfind(" Switching to Full Fock Evaluation", 0) == 0) {
      sw = true;
    } else if (!scfs.empty() && std::regex_search(l, m, line)) {
      scfs.back().push_back({std::stod(m[1].str()), std::stod(m[2].str()), sw});
      sw = false;
    }
  }
  return scfs;
}

constexpr int kMaxPasses = 25;

// A converged SCF of at most kMaxPasses passes whose printed density change
// after the first pass is a change, not a whole density (whose largest
// elements, the core orbitals' 2, stand there when the change is lost), and
// which switches to full builds on no two passes in a row.
void expect_converged_soon(const Job& job, const std::string& what) {
  EXPECT_EQ(job.out.find("NO CONVERGENCE"), std::string::npos) << what;
  const std::vector<std::vector<Pass>> scfs = scf_passes(job.out);
  ASSERT_FALSE(scfs.empty()) << what;
  for (std::size_t s = 0; s < scfs.size(); ++s) {
    const std::vector<Pass>& p = scfs[s];
    EXPECT_LE(p.size(), std::size_t(kMaxPasses)) << what << ", SCF " << s + 1;
    for (std::size_t k = 1; k < p.size(); ++k) {
      if (p[k].after_switch) {
        EXPECT_LT(p[k].ddens, 0.1) << what << ", SCF " << s + 1 << " pass " << k + 1;
      }
      if (k + 1 < p.size() && p[k].after_switch && p[k + 1].after_switch)
        ADD_FAILURE() << what << ", SCF " << s + 1 << ": switches before passes " << k + 1 << " and "
                      << k + 2;
    }
  }
}

// thre=10 with the default integral card, Hartree-Fock: psi4's energy within
// 1e-8 Eh. Xe and HI read the def2-SVP library file of the pseudopotential
// job cases. Caffeine (230 functions, about 40 s) is the job case
// scf_caffeine_thre10 (labelled long).
class ConvTable : public ::testing::TestWithParam<const char*> {};

TEST_P(ConvTable, ThresholdTenReachedSoonAtPsi4Energy) {
  const ConvRef& c = conv_ref(GetParam());
  const std::string geom = c.r.mult == 1 ? "" : " mult=" + std::to_string(c.r.mult);
  // The all-electron cases start from the extended-Hueckel guess, the start
  // their pass counts were measured from (from PM3 orbitals acetonitrile
  // 6-31G* switches to full builds on two passes in a row).
  const bool ecp = c.r.basis == "def2-svp";
  Job job(c.r, c.name, geom, " thre=10", "", ecp ? "" : "gues=huck");
  if (ecp)
    job.env = "XAL_BASDIR=" + xaltest::source_path("tests/jobs/ecp_bases").string() + "/";
  job.run();
  EXPECT_NEAR(job.key("$energy")[0], c.r.etot, 1e-8);
  expect_converged_soon(job, c.name);
  EXPECT_NE(job.out.find(" Final integral threshold sharpened to  0.1000D-11 for the SCF threshold  0.1000D-09"),
            std::string::npos);
  EXPECT_NE(job.out.find(" Switching to Full Fock Evaluation  Integral Threshold:   0.1000D-11"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvTable,
                         ::testing::Values("water_321g", "water_631gs", "formamide_321g",
                                           "formamide_631gs", "acetonitrile_321g",
                                           "acetonitrile_631gs", "oh_631gs",
                                           "xe_svp", "hi_svp"),
                         [](const auto& info) { return std::string(info.param); });

// B3LYP water at thre=9 and 10. psi4's grid is not ours: at the finest grid
// (lrad 400, lang 7) psi4's energy on its 300 x 5810 grid within 1e-6 Eh, at
// the default grid within 1e-4 (as the Kohn-Sham job tests compare); the
// two thresholds give one energy (the error is of the order of B squared).
TEST(ConvKohnSham, WaterB3lypThresholdsNineAndTen) {
  const Ref& r = dft_ref("water_b3lyp").r;
  const double psi4 = r.etot;
  ASSERT_NE(psi4, 0.0);
  double e[2] = {};
  for (int t = 9; t <= 10; ++t) {
    const std::string thre = " thre=" + std::to_string(t);
    Job job(r, "b3lyp" + thre.substr(6), "", " dft=b3lyp" + thre);
    job.run();
    expect_converged_soon(job, "b3lyp" + thre);
    e[t - 9] = job.key("$energy")[0];
    EXPECT_NEAR(e[t - 9], psi4, 1e-4) << thre;
  }
  EXPECT_NEAR(e[0], e[1], 1e-9);
  Job fine(r, "b3lyp-fine", "", " dft=b3lyp thre=10 lrad=400 lang=7");
  fine.run();
  expect_converged_soon(fine, "b3lyp thre=10 finest grid");
  EXPECT_NEAR(fine.key("$energy")[0], psi4, 1e-6);
}

// The final integral threshold: two orders below the SCF threshold unless
// the deck's inte card set one, which is kept (a warning when it is too
// loose). thre 8 needs the default 1e-10.
struct ThresholdCase {
  const char* inte;  // card after the basis card, "" none
  const char* thre;
  const char* final_threshold;  // on the switch line
  bool sharpened, warned;
};
constexpr ThresholdCase kThresholdCases[] = {
    {"", "8", "0.1000D-09", false, false},
    {"", "9", "0.1000D-10", true, false},
    {"", "9.5", "0.3162D-11", true, false},
    {"inte thre=12", "10", "0.1000D-11", false, false},
    {"inte thre=13", "10", "0.1000D-12", false, false},
    {"inte thre=11", "10", "0.1000D-10", false, true},
    {"inte thre=10", "8.5", "0.1000D-09", false, true},
};

class ConvThreshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(ConvThreshold, FinalIntegralThreshold) {
  const ThresholdCase& c = GetParam();
  const Ref& r = ref_of("water", "6-31g*");
  Job job(r, std::string("thr") + c.thre, "", std::string(" thre=") + c.thre, "", c.inte);
  job.run();
  const std::string what = std::string(c.inte) + " thre=" + c.thre;
  EXPECT_NE(job.out.find(std::string(" Switching to Full Fock Evaluation  Integral Threshold:   ") +
                         c.final_threshold),
            std::string::npos)
      << what;
  EXPECT_EQ(job.out.find(std::string(" Final integral threshold sharpened to  ") + c.final_threshold) !=
                std::string::npos,
            c.sharpened)
      << what;
  EXPECT_EQ(job.out.find(" of the inte card is above") != std::string::npos, c.warned) << what;
  EXPECT_NEAR(job.key("$energy")[0], r.etot, 1e-6) << what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvThreshold, ::testing::ValuesIn(kThresholdCases),
                         [](const auto& info) {
                           std::string n = std::string(info.param.inte) + "_thre" + info.param.thre;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n[0] == '_' ? "default" + n : n;
                         });

// With nodd every pass after nodd builds is a full build: one switch line
// for them and one before the closing pass; the energy of the run without.
TEST(ConvSwitch, FullBuildsAfterNoddOnce) {
  const Ref& r = ref_of("ammonia", "6-31g*");
  Job job(r, "nodd", "", " nodd=3 thre=10");
  job.run();
  const std::vector<std::vector<Pass>> scfs = scf_passes(job.out);
  ASSERT_EQ(scfs.size(), 1u);
  int switches = 0;
  for (const Pass& p : scfs[0]) switches += p.after_switch ? 1 : 0;
  EXPECT_EQ(switches, 2);
  EXPECT_TRUE(scfs[0].back().after_switch);
  expect_converged_soon(job, "nodd=3");
  EXPECT_NEAR(job.key("$energy")[0], r.etot, 1e-8);
}

// The displaced SCFs of a numerical Hessian on acetonitrile at its RHF/3-21G
// minimum at thre=10, without an iteration limit of their own: each within
// kMaxPasses passes; the first SCF at psi4's energy.
TEST(ConvNumh, DisplacedPassesConverge) {
  const ConvRef& c = conv_ref("acetonitrile_321g");
  Job job(c.r, "numh");
  std::ostringstream d;
  d << "titl acetonitrile numh\ngeom=xal bohr noor\n" << xaltest::atom_lines(c.r.atoms, 10)
    << "basis=3-21g\nscf thre=10\nforc\nnumh\nscf thre=10\nforc\njump\nstop\n";
  job.write_deck(d.str());
  job.run();
  EXPECT_GE(scf_passes(job.out).size(), 13u);  // the SCF at the minimum and its displacements
  expect_converged_soon(job, "numh");
  const std::string key = " Total Energy =";
  const std::size_t p = job.out.find(key);
  ASSERT_NE(p, std::string::npos);
  EXPECT_NEAR(std::stod(job.out.substr(p + key.size(), 24)), c.r.etot, 1e-8);
}

}  // namespace
