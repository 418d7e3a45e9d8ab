// The "freq" card on whole program runs, without QM: the test puts the
// Hessian (and dipole derivatives) in place after the geometry card.
//   Psi4*     psi4 1.3.2 analytic RHF Hessians and dipole derivatives at the
//             program's own frame of psi4's optimum (data/freq_psi4.txt):
//             frequencies against qcdb.vib.harmonic_analysis with the same
//             masses (0.1 cm-1), kept-mode counts, symmetry labels against a
//             hand table, IR intensities (5e-4 relative, 1e-3 km/mol
//             absolute, degenerate sets summed), the printed thermochemistry
//             against qcdb.vib.thermo (2e-3; test_thermo.cpp checks the
//             unrounded values to 1e-3)
//   Card*     the options' defaults, edge cases and errors 3..8 in order;
//             steps leading away from the end, more than 10000 tables,
//             values the printed fields cannot hold, lowf not above 0, an
//             option without its value
//   Model*    a harmonic diatomic against the closed form (masses from
//             .coord, an isotope), an imaginary mode, the Hessian-quality
//             warnings (on the output and the log), the range lines, lowf, a
//             frame without its images
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/derivfiles.h"
#include "tests/support/driver_run.h"
#include "vibrations/freq.h"
#include "vibrations/tests/vibfix.h"

namespace {

using vibfix::Atom;
using vibfix::Ref;

const std::vector<Ref>& refs() {
  static const std::vector<Ref> r = vibfix::load("vibrations/tests/data/freq_psi4.txt");
  return r;
}

// Writes $hessqual (or nothing for q = 0 with `absent`) into job.control.
void put_hessqual(int q) {
  ASSERT_EQ(xal::io::open(1, "job.control", {xal::io::Status::Old}), 0);
  xal::wrcntrl(1, 9, "$hessqual", 1, q, 0.0, "");
  xal::io::close(1);
}

// The Hessian (by rows, symmetric) and, when given, dipole derivatives
// (3N rows of three) as the job's files.
void put_files(int n, const std::vector<double>& H, const std::vector<double>& dipder) {
  xal::WrHESS("job.hess", 8, 0, n, H.data());
  if (dipder.empty()) return;
  std::vector<double> D(3 * std::size_t(n)), P(6 * std::size_t(n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) D[std::size_t(c * n + i)] = dipder[std::size_t(3 * i + c)];
  xal::WrDERIV(n, D.data(), P.data(), true, false);
}

class FreqJob : public drvtest::DriverRun {
 protected:
  // Runs the deck; `before` runs just before the card is read.
  // A fresh program in an emptied folder (one job after another).
  void fresh() {
    vibfix::fresh_job(dir);
  }
  xal::Termination run_freq(const std::string& deck, const std::function<void()>& before) {
    xal::module_table().freqcard = [before](int inp) {
      if (before) before();
      xal::freqcard(inp);
    };
    ::testing::internal::CaptureStderr();
    const auto t = run(deck);
    ::testing::internal::GetCapturedStderr();
    return t;
  }
  std::vector<double> coord_xyz() const {
    std::vector<double> x;
    std::istringstream is(file("job.coord"));
    std::string l;
    std::getline(is, l);
    while (std::getline(is, l) && l[0] != '$') {
      std::istringstream ls(l.substr(8));
      double a, b, c;
      ls >> a >> b >> c;
      x.insert(x.end(), {a, b, c});
    }
    return x;
  }
};

// Labels of the vibrations in ascending order, in the frame of the fixture.
const std::map<std::string, std::vector<std::string>> kLabels = {
    {"water", {"a1", "a1", "b2"}},
    {"ammonia", {"a1", "e", "e", "a1", "e", "e"}},
    {"formaldehyde", {"b1", "b2", "a1", "a1", "a1", "b2"}},
    {"co2", {"e1u", "e1u", "a1g", "a2u"}},
    {"ethylene",
     {"b2u", "b3u", "b2g", "au", "b3g", "ag", "b1u", "ag", "b1u", "ag", "b3g", "b2u"}},
};

// Value on the last line of the text that contains `label`.
double value_after(const std::string& text, const std::string& label) {
  const auto p = text.rfind(label);
  if (p == std::string::npos) return NAN;
  return std::stod(text.substr(p + label.size(), 40));
}

TEST_F(FreqJob, Psi4AnalyticHessians) {
  ASSERT_EQ(refs().size(), 10u);
  for (const Ref& r : refs()) {
    SCOPED_TRACE(r.molecule + " " + r.basis);
    fresh();
    const int n = int(3 * r.atoms.size());
    const auto t = run_freq(vibfix::deck(r.atoms, "freq temp=298.15\n"), [&] {
      put_files(n, r.hessian, r.dipder);
      put_hessqual(1);
    });
    ASSERT_EQ(t.status, 0) << out();
    // The fixture is at the program's own frame.
    const std::vector<double> x = coord_xyz();
    ASSERT_EQ(int(x.size()), n);
    for (std::size_t a = 0; a < r.atoms.size(); ++a) {
      EXPECT_NEAR(x[3 * a], r.atoms[a].x, 1e-8);
      EXPECT_NEAR(x[3 * a + 1], r.atoms[a].y, 1e-8);
      EXPECT_NEAR(x[3 * a + 2], r.atoms[a].z, 1e-8);
    }
    const std::string o = out();
    EXPECT_EQ(o.find("WARNING ***"), std::string::npos);  // $hessqual 1
    EXPECT_EQ(o.find("???"), std::string::npos);
    const std::vector<double> nu = vibfix::numbers_after(o, " Frequency:");
    ASSERT_EQ(nu.size(), r.freq.size());
    for (std::size_t k = 0; k < nu.size(); ++k) EXPECT_NEAR(nu[k], r.freq[k], 0.1) << "mode " << k + 1;
    EXPECT_EQ(vibfix::words_after(o, " Symmetry:"), kLabels.at(r.molecule));
    // IR intensities, summed over degenerate sets.
    vibfix::ir_by_sets(vibfix::numbers_after(o, " IR Intens:"), r, [](std::size_t k, double a, double b) {
      EXPECT_NEAR(a, b, std::max(1e-3, 5e-4 * b)) << "mode " << k + 1;
    });
    // Thermochemistry as printed (3 decimals: the rounding adds 5e-4).
    ASSERT_EQ(r.thermo.size(), 6u);
    EXPECT_NEAR(value_after(o, "Zero point vibrational energy:"), r.thermo[0], 2e-3);
    EXPECT_NEAR(value_after(o, "Total Enthalpy:"), r.thermo[1], 2e-3);
    EXPECT_NEAR(value_after(o, "Total Entropy:"), r.thermo[2], 2e-3);
    EXPECT_NEAR(value_after(o, "Translational Entropy:"), r.thermo[3], 2e-3);
    EXPECT_NEAR(value_after(o, "Rotational Entropy:"), r.thermo[4], 2e-3);
    EXPECT_NEAR(value_after(o, "Vibrational Entropy:"), r.thermo[5], 2e-3);
    EXPECT_EQ(int(value_after(o, "Rotational Symmetry Number is")), r.sigma);
    // The log table, highest mode first.
    const std::string log = file("job.log");
    EXPECT_NE(log.find("  No. Symm. Freq.     IR  Raman  IR int. Raman int. Depol.  Rot.Str."),
              std::string::npos);
  }
}

// ------------------------------------------------------------------ card

struct CardCase {
  const char* card;
  std::vector<double> keys;  // $temp $tend $tstep $pres $pend $pstep $lowF $print; empty: error
  int error = 0;
  const char* message = "";
  const char* routine = "FREQUENCY module";
};

double control_key(const std::string& control, const std::string& key) {
  const auto p = control.find("\n" + key + " ");
  if (p == std::string::npos) return NAN;
  return std::stod(control.substr(p + key.size() + 2, 30));
}

TEST_F(FreqJob, CardOptionsAndErrors) {
  const std::vector<Atom> h2 = {{"H", 0, 0, -0.7}, {"H", 0, 0, 0.7}};
  const CardCase cases[] = {
      {"freq", {298.18, 0, 0, 1.0, 0, 0, 15.0, 3}},
      {"freq temp=0", {0, 0, 0, 1.0, 0, 0, 15.0, 3}},
      {"freq temp=(300,300)", {300, 300, 0, 1.0, 0, 0, 15.0, 3}},
      {"freq temp=(200,400,200)", {200, 400, 200, 1.0, 0, 0, 15.0, 3}},
      {"freq lowf=30 prin=5", {298.18, 0, 0, 1.0, 0, 0, 30.0, 5}},
      {"freq pres=(1,3,1)", {298.18, 0, 0, 1.0, 3, 1, 15.0, 3}},
      {"intc temp=250", {250, 0, 0, 1.0, 0, 0, 15.0, 3}},
      {"freq temp=-1", {}, 3, "Thermodynamic Analysis meaningless below Zero Kelvin!"},
      {"freq temp=(300,200)", {}, 4, "Start Temperature must be LESS than end Temperature"},
      {"freq temp=(200,400,250)", {}, 5, "Temperature step greater than Temperature range!"},
      {"freq temp=(300,0,10)", {}, 5, "Temperature step greater than Temperature range!"},
      {"freq pres=-2", {}, 6, "Thermodynamic Analysis meaningless below Zero Pressure!"},
      {"freq pres=0", {}, 6, "Thermodynamic Analysis meaningless below Zero Pressure!"},
      {"freq pres=(2,1)", {}, 7, "Start Pressure must be LESS than end Pressure"},
      {"freq pres=(1,2,5)", {}, 8, "Pressure step greater than Pressure range!"},
      {"freq temp=-1 pres=-1", {}, 3, "Thermodynamic Analysis meaningless below Zero Kelvin!"},
      {"freq temp=(100,1100,0.125)", {100, 1100, 0.125, 1.0, 0, 0, 15.0, 3}},
      // Steps that lead away from the end: tables without end.
      {"freq temp=(298,300,-1)", {}, 1,
       "Card freq, option temp: the step -1 K leads away from the end: the steps must be above 0"},
      {"freq pres=(1,2,-0.5)", {}, 1,
       "Card freq, option pres: the step -0.5 atm leads away from the end: the steps must be above 0"},
      // More tables than a run prints.
      {"freq temp=(0,1000,0.0625)", {}, 1,
       "Card freq, option temp: the temperatures and pressures give 16001 tables of "
       "thermochemistry, more than 10000"},
      {"freq temp=(100,200,1) pres=(1,100,1)", {}, 1,
       "Card freq, option temp: the temperatures and pressures give 10100 tables"},
      {"freq pres=(1,5001,0.5)", {}, 1, "Card freq, option pres: the temperatures and pressures give 10001"},
      // Values the printed layouts cannot hold.
      {"freq temp=1e15", {}, 1, "Card freq, option temp: 1e+15 K does not fit the tables' field (F8.2)"},
      {"freq temp=(9000,12000,1000)", {}, 1,
       "Card freq, option temp: the range 9000 to 12000 by 1000 K does not fit its printed line "
       "(F10.5, F10.5, F9.5)"},
      {"freq pres=1e5", {}, 1, "Card freq, option pres: 100000 atm does not fit the tables' field (F8.2)"},
      // lowf at 0 or below: translations and rotations counted as vibrations.
      {"freq lowf=0", {}, 1,
       "Card freq, option lowf: 0 cm-1 is not above 0 (frequencies below it are taken as "
       "translations and rotations)"},
      {"intc lowf=-5", {}, 1, "Card intc, option lowf: -5 cm-1 is not above 0"},
      // A value-taking option without its value (0 K before).
      {"freq temp", {}, 1, "Card freq, option temp: no value given (temp=value)", "readop1"},
      {"intc pres prin=2", {}, 1, "Card intc, option pres: no value given (pres=value)", "readop1"},
      {"freq lowf=", {}, 1, "Card freq, option lowf: no value given (lowf=value)", "readop1"},
      {"freq prin", {}, 1, "Card freq, option prin: no value given (prin=value)", "readop1"},
  };
  const char* keys[] = {"$temp", "$tend", "$tstep", "$pres", "$pend", "$pstep", "$lowF", "$print"};
  for (const CardCase& c : cases) {
    SCOPED_TRACE(c.card);
    fresh();
    bool ran = false;
    xal::module_table().FREQ = [&](int, double*) { ran = true; };
    const auto t = run_freq(vibfix::deck(h2, std::string(c.card) + "\n"), {});
    const std::string control = file("job.control");
    if (c.keys.empty()) {
      EXPECT_EQ(t.status, 1);
      EXPECT_FALSE(ran);
      const std::string o = out();
      EXPECT_NE(o.find("** Error no. " + std::to_string(c.error) + " in " + c.routine + " **"),
                std::string::npos) << o;
      EXPECT_NE(o.find(c.message), std::string::npos);
      EXPECT_EQ(control.find("$temp"), std::string::npos);  // nothing written
      continue;
    }
    EXPECT_EQ(t.status, 0) << out();
    EXPECT_TRUE(ran);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(control_key(control, keys[k]), c.keys[std::size_t(k)]) << keys[k];
    EXPECT_NE(out().find("         Vibrational Frequency & Thermodynamics Module "), std::string::npos);
  }
}

// ------------------------------------------------------------------ model

// The Hessian k b b^T of a stretch of atoms i and j (0-based) at xyz.
std::vector<double> stretch(const std::vector<double>& xyz, int i, int j, double k) {
  const int n = int(xyz.size());
  std::vector<double> b(std::size_t(n), 0.0), H(std::size_t(n) * n, 0.0);
  double d[3], r = 0.0;
  for (int c = 0; c < 3; ++c) d[c] = xyz[std::size_t(3 * i + c)] - xyz[std::size_t(3 * j + c)], r += d[c] * d[c];
  r = std::sqrt(r);
  for (int c = 0; c < 3; ++c) b[std::size_t(3 * i + c)] = d[c] / r, b[std::size_t(3 * j + c)] = -d[c] / r;
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) H[std::size_t(p * n + q)] = k * b[std::size_t(p)] * b[std::size_t(q)];
  return H;
}

void add(std::vector<double>& a, const std::vector<double>& b) {
  for (std::size_t k = 0; k < a.size(); ++k) a[k] += b[k];
}

double closed_form(double k, double m1, double m2) {
  const double lambda = k * (1.0 / m1 + 1.0 / m2);
  return (lambda < 0 ? -1.0 : 1.0) * 3.94562 * std::sqrt(std::abs(lambda) / 5.89141e-7);
}

TEST_F(FreqJob, ModelDiatomicAgainstTheClosedForm) {
  const std::vector<Atom> h2 = {{"H", 0, 0, -0.7}, {"H", 0, 0, 0.7}};
  const std::vector<double> xyz = {0, 0, -0.7, 0, 0, 0.7};
  struct Case {
    double k, m2;
    int hessqual;
    const char* warning;
  } cases[] = {
      {0.37, 1.00794, 1, nullptr},
      {0.37, 2.0141, 0, "   Frequencies are calculated from unknown quality Hessian"},  // HD
      {-0.05, 1.00794, -1, "       Frequencies are calculated from a crude Hessian"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    fresh();
    const auto t = run_freq(vibfix::deck(h2, "freq temp=298.15\n"), [&] {
      xal::WrHESS("job.hess", 8, 0, 6, stretch(xyz, 0, 1, c.k).data());
      if (c.hessqual != 0) put_hessqual(c.hessqual);
      if (c.m2 != 1.00794) {  // an isotope: its mass in .coord is used
        std::string co = file("job.coord");
        const auto p = co.rfind("1.00794000000000");
        co.replace(p, 16, "2.01410000000000");
        std::ofstream("job.coord") << co;
      }
    });
    ASSERT_EQ(t.status, 0) << out();
    const std::string o = out();
    const std::vector<double> nu = vibfix::numbers_after(o, " Frequency:");
    ASSERT_EQ(nu.size(), 1u);  // five rigid motions dropped
    EXPECT_NEAR(nu[0], closed_form(c.k, 1.00794, c.m2), 6e-3);
    if (c.warning) {
      EXPECT_NE(o.find("                     *** WARNING *** "), std::string::npos);
      EXPECT_NE(o.find(c.warning), std::string::npos);
      // The log, beside the frequency table, says it too.
      EXPECT_NE(file("job.log").find(c.warning), std::string::npos) << file("job.log");
    } else {
      EXPECT_EQ(o.find("*** WARNING ***"), std::string::npos);
    }
    EXPECT_NE(o.find(c.k < 0 ? "  This Molecule has  1 Imaginary Frequencies"
                             : "  This Molecule has  0 Imaginary Frequencies"),
              std::string::npos);
    EXPECT_NE(o.find("  The Molecule is a Symmetric Top"), std::string::npos);
    EXPECT_EQ(o.find("IR Intens:"), std::string::npos);  // no .deriv
    // No range given: no range lines.
    EXPECT_EQ(o.find("Thermodynamic properties will be computed"), std::string::npos);
  }
}

TEST_F(FreqJob, ModelRangesLowFrequencyAndLostImages) {
  const std::vector<Atom> w = {{"O", 0, 0, -0.4}, {"H", 0, 1.43, 0.2}, {"H", 0, -1.43, 0.2}};
  std::vector<double> xyz;
  auto hess = [&] {
    std::vector<double> H = stretch(xyz, 0, 1, 0.5);
    add(H, stretch(xyz, 0, 2, 0.5));
    add(H, stretch(xyz, 1, 2, 0.1));
    return H;
  };
  auto frame = [&] { xyz = coord_xyz(); };
  // Ranges and the number of tables.
  auto t = run_freq(vibfix::deck(w, "freq temp=(200,300,100) pres=(1,2,1)\n"), [&] {
    frame();
    xal::WrHESS("job.hess", 8, 0, 9, hess().data());
  });
  ASSERT_EQ(t.status, 0) << out();
  std::string o = out();
  EXPECT_NE(o.find(" Thermodynamic properties will be computed at the following Temperatures(K):\n"
                   " Start Temperature:  200.00000 End Temperature:  300.00000 Step: 100.00000\n"),
            std::string::npos) << o;
  EXPECT_NE(o.find(" Thermodynamic properties will be computed at the following Pressures(atm):\n"
                   " Start Pressure:    1.00000 End Pressure:    2.00000 Step:   1.00000\n"),
            std::string::npos);
  std::size_t tables = 0;
  for (auto p = o.find("STANDARD THERMODYNAMIC"); p != std::string::npos; p = o.find("STANDARD THERMODYNAMIC", p + 1))
    ++tables;
  EXPECT_EQ(tables, 4u);
  const std::vector<double> nu = vibfix::numbers_after(o, " Frequency:");
  ASSERT_EQ(nu.size(), 3u);

  // lowf above the lowest vibration drops it.
  fresh();
  const double lowf = 0.5 * (nu[0] + nu[1]);
  t = run_freq(vibfix::deck(w, "freq lowf=" + std::to_string(lowf) + "\n"), [&] {
    frame();
    xal::WrHESS("job.hess", 8, 0, 9, hess().data());
  });
  ASSERT_EQ(t.status, 0) << out();
  const std::vector<double> nu2 = vibfix::numbers_after(out(), " Frequency:");
  ASSERT_EQ(nu2.size(), 2u);
  EXPECT_EQ(nu2[0], nu[1]);

  // A lowf far below the rounding noise of the projection: the rigid-body
  // modes still go by their count and projection, 3N - 6 vibrations stay
  // (3N - 5 for a linear molecule), none imaginary.
  fresh();
  t = run_freq(vibfix::deck(w, "freq lowf=1e-7\n"), [&] {
    frame();
    xal::WrHESS("job.hess", 8, 0, 9, hess().data());
  });
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_EQ(vibfix::numbers_after(out(), " Frequency:"), nu);
  EXPECT_NE(out().find("This Molecule has  0 Imaginary Frequencies"), std::string::npos) << out();
  fresh();
  const std::vector<Atom> h2 = {{"H", 0, 0, -0.7}, {"H", 0, 0, 0.7}};
  t = run_freq(vibfix::deck(h2, "freq lowf=1e-7\n"), [&] {
    frame();
    xal::WrHESS("job.hess", 6, 0, 6, stretch(xyz, 0, 1, 0.5).data());
  });
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_EQ(vibfix::numbers_after(out(), " Frequency:").size(), 1u) << out();

  // A .coord that has lost its symmetry: no images, every mode "???" with
  // the warning, the frequencies still computed.
  fresh();
  t = run_freq(vibfix::deck(w, "freq\n"), [&] {
    frame();
    xal::WrHESS("job.hess", 8, 0, 9, hess().data());
    std::string co = file("job.coord");
    const auto p = co.find("1.43000000000000");
    co.replace(p, 16, "1.43010000000000");
    std::ofstream("job.coord") << co;
  });
  ASSERT_EQ(t.status, 0) << out();
  o = out();
  EXPECT_EQ(vibfix::words_after(o, " Symmetry:"), (std::vector<std::string>{"???", "???", "???"}));
  EXPECT_EQ(vibfix::words_after(o, " IR Active:"), (std::vector<std::string>{"???", "???", "???"}));
  EXPECT_NE(o.find("\n**WARNING** Incomplete Symmetry Analysis of Normal Modes\n"), std::string::npos);
  EXPECT_EQ(vibfix::numbers_after(o, " Frequency:").size(), 3u);
}

}  // namespace
