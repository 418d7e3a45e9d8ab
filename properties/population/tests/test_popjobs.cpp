// Population analysis of SCF jobs run by the program against psi4 1.3.2
// (tools/make_pop_fixtures.py): Mulliken and Löwdin charges, Mayer and
// Wiberg-Löwdin bond indices, valences as the Mayer row sums.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "framework/pool.h"
#include "properties/population/popml.h"
#include "tests/support/driver_run.h"
#include "tests/support/fixture_cases.h"

namespace {

// One reference record. A vector stays empty when the record has no such entry, and the test then
// skips that comparison. mayer and wiberg are n x n over the atoms.
struct Ref {
  std::string mol, basis, ref;
  std::vector<xaltest::FixtureAtom> atoms;
  int charge = 0, mult = 1;
  std::vector<double> mulliken, lowdin, mayer, wiberg;
};

std::vector<Ref> load() {
  std::vector<Ref> out;
  // Starts a new record and hands out its atom list to be filled. The reference points into out,
  // so it must not be used after the next emplace_back, which may move the records.
  const auto head = [&](std::istream& f) -> std::vector<xaltest::FixtureAtom>& {
    Ref& r = out.emplace_back();
    f >> r.mol >> r.basis >> r.ref;
    return r.atoms;
  };
  // Array lengths come from the atoms read so far, so in the data file the atoms of a record must
  // stand before its charges and indices.
  const auto word = [&](std::istream& f, const std::string& w) {
    Ref& r = out.back();
    const std::size_t n = r.atoms.size();
    auto read = [&](std::vector<double>& v, std::size_t k) {
      v.resize(k);
      for (double& x : v) f >> x;
    };
    if (w == "charge") f >> r.charge;
    else if (w == "mult") f >> r.mult;
    else if (w == "mulliken") read(r.mulliken, n);
    else if (w == "lowdin") read(r.lowdin, n);
    else if (w == "mayer") read(r.mayer, n * n);
    else if (w == "wiberg") read(r.wiberg, n * n);
    else {
      // An unknown word takes the rest of its line with it, so new entries in the data file do not
      // upset the reading.
      std::string rest;
      std::getline(f, rest);
    }
  };
  xaltest::for_each_case("properties/population/tests/data/pop_psi4.txt", head, word);
  return out;
}

// What one analysis gives at full precision.
struct Numbers {
  std::vector<double> mulliken, lowdin, mayer, wiberg, valence;
  bool sqrt_ok = false;
};

// Charges and bond indices of the product P.
void take(int n, int nbf, const xal::PopArrays& a, const double* P, std::vector<double>& q,
          std::vector<double>& bo) {
  // popbonds gives gross populations and bond indices per atom; the charge is the atom's Z less
  // its gross population. self has to be supplied but is not used here.
  std::vector<double> gross(static_cast<std::size_t>(n)), self(static_cast<std::size_t>(n));
  bo.assign(std::size_t(n) * n, 0.0);
  xal::popbonds(n, nbf, a.nfa, P, gross.data(), bo.data(), self.data());
  q.resize(std::size_t(n));
  for (int i = 0; i < n; ++i) q[i] = a.Z[i] - gross[i];
}

class PopJob : public drvtest::DriverRun {
 protected:
  // Runs the deck with its "pop" card replaced by a capture of the
  // module's arrays; returns the numbers.
  Numbers run_pop(const std::string& deck, const std::string& job) {
    Numbers r;
    bool ran = false;
    xaltest::reset_program_state();  // a fresh program for every run
    xal::reset_module_table();
    // Stands in for the module and goes through its steps by hand: sizes, one pool block, layout,
    // reading. The numbers are thus taken before any rounding for print. The block from getmem is
    // given back by relmem(1) at the end.
    xal::module_table().POPML = [&](int, double*) {
      ran = true;
      const xal::PopSizes z = xal::popsizes();
      xal::PoolWord base = 0;
      xal::getmem(xal::popml_request(z), base);
      xal::PopArrays a = xal::poplayout(z, base);
      xal::popread(z, a);
      const int n = z.natoms, nbf = z.nbf;
      const std::size_t n2 = std::size_t(nbf) * nbf;
      // For an open shell D becomes the total density, alpha plus beta; both analyses below start
      // from it.
      if (z.open)
        for (std::size_t i = 0; i < n2; ++i) a.D[i] += a.Db[i];
      // Mulliken needs the product D S. It has to come before the Lowdin part, which overwrites D.
      xal::popmul(nbf, a.D, a.S, a.W);
      take(n, nbf, a, a.W, r.mulliken, r.mayer);
      r.valence.assign(std::size_t(n), 0.0);
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) r.valence[i] += r.mayer[i + std::size_t(k) * n];
      r.sqrt_ok = a.sqrt_ok;
      // Builds S^1/2 D S^1/2 in two products: D S^1/2 goes to W, then S^1/2 W goes to D. After
      // this the density is gone.
      xal::popmul(nbf, a.D, a.Sh, a.W);
      xal::popmul(nbf, a.Sh, a.W, a.D);
      take(n, nbf, a, a.D, r.lowdin, r.wiberg);
      xal::relmem(1);
    };
    const auto t = run(deck, {"XALv33", job + ".inp"}, job + ".inp");
    EXPECT_EQ(t.status, 0) << file(job + ".out");
    EXPECT_TRUE(ran);
    return r;
  }
  // geomopts is added directly behind "bohr", so it must bring its own leading blank. Charge and
  // multiplicity are written just when they differ from 0 and 1. The tight thre=10 keeps the SCF
  // error below the 1e-7 allowed against the reference.
  static std::string deck(const Ref& r, const std::string& geomopts = "") {
    std::ostringstream d;
    d << "titl " << r.mol << "\ngeom=xal bohr" << geomopts;
    if (r.charge != 0) d << " char=" << r.charge;
    if (r.mult != 1) d << " mult=" << r.mult;
    d << "\n" << xaltest::atom_lines(r.atoms, 10) << "basis=" << r.basis
      << "\nscf thre=10\npop\nstop\n";
    return d.str();
  }
};

// The size check comes first because the loop indexes got by the length of want. A failed ASSERT
// leaves this function but not the test that called it.
void near_all(const std::vector<double>& got, const std::vector<double>& want, double tol,
              const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " " << i;
}

TEST_F(PopJob, ChargesAndBondIndicesAgreeWithPsi4) {
  int k = 0;
  for (const Ref& r : load()) {
    SCOPED_TRACE(r.mol + " " + r.basis + " " + r.ref);
    // A new job name for each record (case1, case2, ...) keeps a run from picking up job files of
    // the one before.
    const Numbers x = run_pop(deck(r), "case" + std::to_string(++k));
    near_all(x.mulliken, r.mulliken, 1e-7, "Mulliken charge");
    double sum = 0.0;
    for (double q : x.mulliken) sum += q;
    // The charges must add up to the molecular charge whatever the reference says, so this bound
    // is far tighter than the comparison with psi4.
    EXPECT_NEAR(sum, r.charge, 1e-10);
    if (!r.lowdin.empty()) {
      EXPECT_TRUE(x.sqrt_ok);
      near_all(x.lowdin, r.lowdin, 1e-7, "Lowdin charge");
    }
    if (!r.mayer.empty()) {
      near_all(x.mayer, r.mayer, 1e-7, "Mayer index");
      const std::size_t n = r.atoms.size();
      std::vector<double> rows(n, 0.0);
      // Sums the reference by rows while run_pop sums its own matrix over the second index by
      // columns; the two agree because the index matrix is symmetric.
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < n; ++k) rows[i] += r.mayer[i * n + k];
      near_all(x.valence, rows, 1e-7, "valence");
    }
    if (!r.wiberg.empty()) near_all(x.wiberg, r.wiberg, 1e-7, "Wiberg-Lowdin index");
  }
}

// The analysis of 6-31G water with the symmetric SCF and without symmetry.
TEST_F(PopJob, SymmetryOnAndOffAgree) {
  for (const Ref& r : load()) {
    if (r.mol != "water" || r.basis != "6-31g") continue;
    const Numbers on = run_pop(deck(r), "on");
    const Numbers off = run_pop(deck(r, " symm=0"), "off");
    // Both SCFs stop at thre=10, each on its own path from its guess.
    near_all(on.mulliken, off.mulliken, 1e-10, "Mulliken charge");
    near_all(on.lowdin, off.lowdin, 1e-10, "Lowdin charge");
    near_all(on.mayer, off.mayer, 1e-10, "Mayer index");
  }
}

}  // namespace
