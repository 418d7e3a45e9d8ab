// The "pop" card and module in whole runs: the keys of .control, the pool
// request, the orbital files, bad input; charges from dipole derivatives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/mosfile.h"
#include "properties/population/popml.h"
#include "properties/population/tests/poprun.h"
#include "tests/support/driver_run.h"
#include "tests/support/xaltest.h"

namespace {

namespace fs = std::filesystem;

const std::string kWater =
    "geom=xal bohr\n"
    "O 0.0 0.0 -0.2214257965\n"
    "H 0.0 1.4303925532 0.8857031859\n"
    "H 0.0 -1.4303925532 0.8857031859\n"
    "basis=sto-3g\n";
const std::string kOH =
    "geom=xal bohr mult=2\n"
    "O 0.0 0.0 0.0\n"
    "H 0.0 0.0 1.8324\n"
    "basis=sto-3g\n";

// The key lines of a .control text ("$key value"), in file order.
std::vector<std::string> key_lines(const std::string& text) {
  std::vector<std::string> v;
  for (const std::string& l : drvtest::lines_of(text))
    if (!l.empty() && l[0] == '$') v.push_back(l);
  return v;
}
std::string key_value(const std::string& text, const std::string& key) {
  for (const std::string& l : key_lines(text))
    if (l.compare(0, key.size() + 1, key + " ") == 0) return xal::trim(l.substr(key.size()));
  return "(none)";
}
// The lines other than those of $pop, $pthrsh, $print.
std::vector<std::string> other_keys(const std::string& text) {
  std::vector<std::string> v;
  for (const std::string& l : key_lines(text))
    if (l.rfind("$pop ", 0) != 0 && l.rfind("$pthrsh ", 0) != 0 && l.rfind("$print ", 0) != 0)
      v.push_back(l);
  return v;
}

class PopCard : public poptest::FreshRun {};

TEST_F(PopCard, KeysOfTheCard) {
  struct Case {
    const char* card;
    const char* pop;
    const char* pthrsh;
  };
  const Case cases[] = {
      {"pop", "standard", "0.0100000000"},
      {"pop=MULLIKEN", "mulliken", "0.0100000000"},
      {"pop=Lowdin pthr=0.05 prin=3", "lowdin", "0.0500000000"},
      {"pop pthr=0.2", "standard", "0.2000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    const auto t = fresh_run("titl keys\n" + kWater + "scf\n" + c.card + "\nstop\n");
    EXPECT_EQ(t.status, 0) << out();
    const std::string ctl = file("job.control");
    EXPECT_EQ(key_value(ctl, "$pop"), c.pop);
    EXPECT_EQ(key_value(ctl, "$pthrsh"), c.pthrsh);
    EXPECT_EQ(key_value(ctl, "$print"), "1");  // set back after the analysis
  }
}

TEST_F(PopCard, ScratchWords) {
  EXPECT_EQ(xal::popscratch(356), 127092);
  EXPECT_EQ(xal::popscratch(300), 127008);
  EXPECT_EQ(xal::popscratch(1), 127008);
}

// The request in free words is enough; one word fewer stops naming POPML.
TEST_F(PopCard, FreeWordsEqualToTheRequest) {
  for (const long long less : {0LL, 1LL}) {
    SCOPED_TRACE(less);
    xaltest::reset_program_state();
    xal::reset_module_table();
    xal::module_table().POPML = [less](int, double* work) {
      const long long need = xal::popml_request(xal::popsizes());
      xal::POPML(int(need - less), work);
    };
    const auto t = run("titl memory\n" + kWater + "scf\npop\nstop\n");
    if (less == 0) {
      EXPECT_EQ(t.status, 0) << out();
      EXPECT_NE(out().find(" ---- LOWDIN POPULATION ANALYSIS ----"), std::string::npos);
    } else {
      EXPECT_NE(t.status, 0);
      EXPECT_NE(out().find("***ERROR*** Unable to allocate"), std::string::npos) << out();
      EXPECT_NE(out().find("POPML"), std::string::npos);
      EXPECT_EQ(out().find("MULLIKEN"), std::string::npos);
    }
  }
}

// Files missing or of another kind: the job stops with the message and
// .control keeps every key but those the card writes.
TEST_F(PopCard, BadInput) {
  struct Case {
    const char* name;
    const std::string& mol;
    std::function<void(const fs::path&)> damage;
    const char* message;
  };
  const auto remove = [](const char* f) { return [f](const fs::path& d) { fs::remove(d / f); }; };
  const std::vector<Case> cases = {
      {"no .mos", kWater, remove("job.mos"), "MOS File Does Not Exist"},
      {"kind-2 .mos", kWater,
       [](const fs::path&) {
         const std::vector<double> c(49, 0.1);
         ASSERT_EQ(xal::WriteMOS(7, 7, c.data(), nullptr, false, 7, "job.mos", 2), 0);
       },
       "MOS File Does Not Exist"},
      {"no .mob", kOH, remove("job.mob"), "MOB File Does Not Exist"},
      {"no .basis", kWater, remove("job.basis"), "job.basis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(fresh_run("titl bad\n" + c.mol + "scf\nstop\n").status, 0) << out();
    std::string before;
    xaltest::reset_program_state();
    xal::reset_module_table();
    auto& m = xal::module_table();
    const auto real = m.POPML;
    // The damage, then .control as the card leaves it, before the module runs.
    m.POPML = [&](int nfree, double* work) {
      c.damage(dir);
      before = file("job.control");
      real(nfree, work);
    };
    const auto t = run("titl bad\n" + c.mol + "pop\nstop\n");
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(out().find(c.message), std::string::npos) << out();
    EXPECT_EQ(out().find("MULLIKEN"), std::string::npos);
    EXPECT_EQ(other_keys(file("job.control")), other_keys(before));
    EXPECT_EQ(key_value(file("job.control"), "$pop"), "standard");
  }
}

// A doublet without beta electrons is an open shell: the hydrogen atom
// has charge 0, valence 0 and free valence 1 (one unpaired electron),
// and no beta orbitals are read.
TEST_F(PopCard, HydrogenAtom) {
  ASSERT_EQ(fresh_run("titl h\ngeom=xal bohr mult=2\nh 0 0 0\nbasis=6-31g\nscf\nstop\n").status, 0)
      << out();
  fs::remove(dir / "job.mob");
  const auto t = fresh_run("titl h\ngeom=xal bohr mult=2\nh 0 0 0\nbasis=6-31g\npop\nstop\n");
  ASSERT_EQ(t.status, 0) << out();
  const std::string o = out();
  // Charge 0 up to rounding (printed 0.000000 or -0.000000).
  const std::regex block(
      "                  atomic charges\n"
      "     1 h            [ -]0\\.000000\n"
      "\n"
      "  Bond Orders of magnitude greater than  0\\.0100\n"
      "\n"
      "                  atomic and free valencies\n"
      "     1 h             0\\.000000      1\\.000000\n");
  const auto n = std::distance(std::sregex_iterator(o.begin(), o.end(), block), std::sregex_iterator());
  EXPECT_EQ(n, 2) << o;  // Mulliken and Lowdin
}

// A closed shell reads no .mob, even a damaged one beside the .mos.
TEST_F(PopCard, ClosedShellIgnoresMob) {
  ASSERT_EQ(fresh_run("titl closed\n" + kWater + "scf\nstop\n").status, 0) << out();
  std::ofstream(dir / "job.mob") << "not an orbital file\n";
  const auto t = fresh_run("titl closed\n" + kWater + "pop=mulliken\nstop\n");
  EXPECT_EQ(t.status, 0) << out();
  EXPECT_NE(out().find(" ---- MULLIKEN POPULATION ANALYSIS ----"), std::string::npos);
}

// A dummy centre is not analysed: three atom lines, charges summing to 0.
TEST_F(PopCard, DummyCentresNotAnalysed) {
  const std::string deck = "titl dummy\ngeom=xal bohr\n"
                           "O 0.0 0.0 -0.2214257965\n"
                           "H 0.0 1.4303925532 0.8857031859\n"
                           "H 0.0 -1.4303925532 0.8857031859\n"
                           "x 0.0 0.0 3.0\n"
                           "basis=sto-3g\nscf\npop=mulliken\nstop\n";
  const auto t = fresh_run(deck);
  ASSERT_EQ(t.status, 0) << out();
  const std::string o = out();
  const std::size_t at = o.find("atomic charges");
  ASSERT_NE(at, std::string::npos) << o;
  const auto lines = drvtest::lines_of(o.substr(at));
  double sum = 0.0;
  ASSERT_GE(lines.size(), 5u);
  for (int i = 1; i <= 3; ++i) sum += std::stod(lines[i].substr(17));
  EXPECT_TRUE(lines[4].empty()) << lines[4];
  EXPECT_NEAR(sum, 0.0, 2e-6);
}

// After "numh" on water, "pop=mull" (selecting nothing else) prints the
// charges of the .deriv that the frequency step wrote.
TEST_F(PopCard, DipoleDerivativeChargesAfterNumh) {
  const auto t = fresh_run("titl numh\n" + kWater +
                           "scf thre=8\nforc\nnumh\nscf thre=8\nforc\njump\npop=mull\nstop\n");
  ASSERT_EQ(t.status, 0) << out();
  const auto deriv = drvtest::lines_of(file("job.deriv"));
  ASSERT_GE(deriv.size(), 10u);
  ASSERT_EQ(deriv[0], "$dipole derivatives");
  const std::string o = out();
  EXPECT_EQ(o.find("MULLIKEN"), std::string::npos);
  const std::size_t at = o.find(" ---- Atomic charges from DIPOLE DERIVATIVES ----");
  ASSERT_NE(at, std::string::npos) << o;
  const auto lines = drvtest::lines_of(o.substr(at));
  for (int a = 0; a < 3; ++a) {
    double q = 0.0;
    for (int c = 0; c < 3; ++c) q += std::stod(deriv[1 + 3 * a + c].substr(10 + 20 * c, 20));
    EXPECT_NEAR(std::stod(lines[2 + a].substr(17)), q / 3.0, 6e-7) << lines[2 + a];
  }
}

// Charges from a hand-written .deriv: (T(3A-2,1) + T(3A-1,2) + T(3A,3)) / 3.
class DipChrg : public xaltest::FreshJob {};

TEST_F(DipChrg, TraceOverThreeOfEachAtom) {
  xal::setchval("jobname", "pj");
  xal::setival("icon", 7);
  ASSERT_EQ(xal::io::open(7, (dir / "log.txt").string(), xal::io::OpenSpec{}), 0);
  const std::vector<std::string> sym = {"O", "H"};
  std::vector<double> d(18), p(36);
  xal::dipchrg(2, sym, 6, 7, d.data(), p.data());  // no .deriv: nothing
  xal::io::flush(6);
  EXPECT_EQ(output(), "");
  {
    std::ofstream f(dir / "pj.deriv");
    f << "$dipole derivatives\n";
    const double rows[6][3] = {{-0.6, 0.1, 0.2}, {0.3, -0.9, 0.4}, {0.5, 0.6, -0.3},
                               {0.3, 0.0, 0.0}, {0.0, 0.45, 0.7}, {0.8, 0.0, 0.15}};
    for (const auto& r : rows) {
      char line[80];
      std::snprintf(line, sizeof line, "%10s%20.14f%20.14f%20.14f\n", "", r[0], r[1], r[2]);
      f << line;
    }
    f << "$end\n";
  }
  xal::dipchrg(2, sym, 6, 7, d.data(), p.data());
  xal::io::flush(6);
  xal::io::flush(7);
  const std::string want =
      "\n ---- Atomic charges from DIPOLE DERIVATIVES ----\n\n"
      "     1 O            -0.600000\n"   // (-0.6 - 0.9 - 0.3) / 3
      "     2 H             0.300000\n";  // (0.3 + 0.45 + 0.15) / 3
  EXPECT_EQ(output(), want);
  EXPECT_EQ(read_file("log.txt"), want);
}

}  // namespace
