// Whole Kohn-Sham "hess" jobs (B3LYP/6-31G*, "noor nocm symm=0", SCF thre
// 10, OH 7 (below), "fact=2") against NWChem 7.0.2's analytic Hessians (fixture
// derivatives/hessian/tests/data/dfthess_nwchem.txt from
// tools/make_dfthess_fixtures.py: grid xfine, cphf:thresh 1e-9, with the
// harmonic frequencies of its Hessian).
//  DftHessJob.AgainstNWChem  water RKS, OH UKS: .hess within 1e-4 Eh/bohr^2
//      per element, the printed frequencies within 1 cm-1, $hessqual 1.
//      NWChem's OH oxygen-oxygen block breaks translational invariance (its
//      rows sum to 6.5e-4 in x, 4.4e-4 in y, 1.7e-4 in z; its hydrogen rows
//      to 5e-6): there ours is checked by the invariance instead (rows
//      summing to zero within 1e-6).
// The jobs against "numh" are in test_dfthessnumh.cpp.
// The grid factor 2 keeps a job to a few seconds; at factor 14 the
// elements agree to 1.7e-5 (water) and, outside NWChem's O-O block, 4.3e-5
// (OH).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "derivatives/force/tests/forcejob.h"
#include "tests/support/jobdeck.h"

namespace {

using frcjob::Atom;

struct NwCase {
  int mult = 0;
  std::vector<Atom> atoms;
  std::vector<double> hess, freq;  // full 3N x 3N Hessian by rows
};

const std::map<std::string, NwCase>& nwchem_cases() {
  static const std::map<std::string, NwCase> cases = [] {
    std::map<std::string, NwCase> m;
    NwCase* c = nullptr;
    xaltest::for_each_case(
        "derivatives/hessian/tests/data/dfthess_nwchem.txt",
        [&](std::istream& f) -> std::vector<Atom>& {
          std::string name;
          f >> name;
          c = &m[name];
          return c->atoms;
        },
        [&](std::istream& f, const std::string& w) {
          const std::size_t n3 = 3 * c->atoms.size();
          std::size_t count = 0;
          std::vector<double>* into = nullptr;
          double skip = 0.0;
          if (w == "mult") {
            f >> c->mult;
          } else if (w == "etot") {
            f >> skip;
          } else if (w == "hess") {
            count = n3 * n3, into = &c->hess;
          } else if (w == "dipd") {
            for (std::size_t k = 0; k < 3 * n3; ++k) f >> skip;
          } else if (w == "freq") {
            f >> count;
            into = &c->freq;
          }
          if (into) into->resize(count);
          for (std::size_t k = 0; k < count; ++k) f >> (*into)[k];
        });
    return m;
  }();
  return cases;
}

class DftHessJob : public frcjob::ForceJob, public ::testing::WithParamInterface<const char*> {
 protected:
  xaltest::OneBlasThread one_thread;
};

TEST_P(DftHessJob, AgainstNWChem) {
  const auto it = nwchem_cases().find(GetParam());
  ASSERT_NE(it, nwchem_cases().end());
  const NwCase& c = it->second;
  const int na = int(c.atoms.size()), n = 3 * na;
  ASSERT_EQ(c.hess.size(), std::size_t(n) * n);
  const std::string geom = " noor nocm symm=0 mult=" + std::to_string(c.mult);
  // Without symmetry the beta pi hole of OH turns almost freely on the grid
  // (its orientation changes the energy by about 1e-8 Eh): the Brillouin
  // measure stays near 5e-8 for dozens of passes, and thre=10 is reached
  // by chance or not at all. thre=7 is reached, and the Hessian's
  // comparison does not need more.
  const std::string thre = std::string(GetParam()) == "oh" ? "7" : "10";
  const auto t = run_job(frcjob::deck_for(c.atoms, geom, "6-31g*", "", "scf dft=b3lyp thre=" + thre + " fact=2",
                                          "hess\nfreq"));
  ASSERT_EQ(t.status, 0) << out();
  std::vector<double> H(std::size_t(n) * n);
  int istat = -1;
  xal::RdHESS("job.hess", 8, n, 0, H.data(), istat);
  ASSERT_EQ(istat, 0);
  const bool oh = std::string(GetParam()) == "oh";
  for (int i = 0; i < n; ++i) {
    double rowsum[3] = {0.0, 0.0, 0.0};  // over the atoms, by component
    for (int j = 0; j < n; ++j) {
      const std::size_t ij = std::size_t(i) * n + std::size_t(j);
      rowsum[j % 3] += H[ij];
      if (oh && i < 3 && j < 3) continue;
      EXPECT_NEAR(H[ij], c.hess[ij], 1e-4) << "element " << i + 1 << ", " << j + 1;
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(rowsum[k], 0.0, 1e-6) << "row " << i + 1 << " component " << k + 1;
  }
  const std::vector<double> nu = jobdeck::numbers_after(out(), " Frequency:");
  ASSERT_EQ(nu.size(), c.freq.size()) << out();
  for (std::size_t k = 0; k < nu.size(); ++k) EXPECT_NEAR(nu[k], c.freq[k], 1.0) << "mode " << k + 1;
  EXPECT_EQ(frcjob::control_value(file("job.control"), "$hessqual"), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DftHessJob, ::testing::Values("water", "oh"));

}  // namespace
