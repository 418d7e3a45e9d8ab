// CHELP charges through the external utility, run against a stand-in script
// that records its arguments and leaves a result file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/runchelp.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

// A result file: header lines, the "atom" line, one line passed over, the
// charge lines (8-character field, charge in the next 20 columns), three
// lines passed over and the summary.
std::string chelp_file(const std::string& atom_header, const std::vector<std::string>& charges,
                       bool complete = true) {
  std::string s = " Electrostatic potential fit\n" + atom_header + "\n ---------------\n";
  const char* names[] = {"X1", "X2", "X3"};
  for (std::size_t i = 0; i < charges.size(); ++i)
    s += xal::pad(names[i], 8) + std::string(20 - charges[i].size(), ' ') + charges[i] + "\n";
  if (complete) s += " ---\n\n rms fit 0.0012\n Sum of charges =   0.000000   dipole 1.85   \n";
  return s;
}

class RunChelp : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    root = dir / "root";
    fs::create_directories(root / "UTILS");
    xal::setchval("xal_root", root.string());
    xal::io::OpenSpec spec;
    ASSERT_EQ(xal::io::open(8, (dir / "log.txt").string(), spec), 0);
  }
  // The stand-in utility: records its arguments, one per line, and copies
  // the fixture to <first argument>.chelp when there is one.
  void install(const fs::path& where, const std::string* fixture) {
    std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                         (dir / "args.txt").string() + "'\n";
    if (fixture) {
      write_text(dir / "fixture.txt", *fixture);
      script += "cp '" + (dir / "fixture.txt").string() + "' \"$1.chelp\"\n";
    }
    script += "echo this goes to the null device\n";
    write_text(where, script);
    ::chmod(where.c_str(), 0755);
  }
  void run() {
    const std::string job = (dir / "water").string();
    std::string name = xal::pad(job, 256);
    const std::vector<std::string> labels = {"O", "H", "H"};
    xal::runchelp(name, int(job.size()), 3, labels, 6, 8);
    xal::io::flush(8);
  }
  fs::path root;
};

const std::string kHead = "\n ---- CHELP charges ----\n\n";
// Atom lines: 1X, I5, 1X, A8, 2X, F12.6 (29 columns).
const std::string kCharges = std::string(" ") + "    1" + " " + "O       " + "  " + "   -0.812345\n" +
                             " " + "    2" + " " + "H       " + "  " + "    0.406172\n" + " " +
                             "    3" + " " + "H       " + "  " + "    0.406173\n";
const std::string kSummary = "\n Sum of charges =   0.000000   dipole 1.85\n";
std::string warning(const std::string& job) {
  return " ***WARNING: " + job +
         ".chelp\n            the file does not exist or is incomplete\n \n"
         "             CHELP calculation aborted.\n \n";
}

TEST_F(RunChelp, ChargesPrintedAndArguments) {
  // The last charge has no point: an F20.6 field then has six implied decimals.
  const std::string fixture = chelp_file("   Atom   Charge", {"-0.812345", "0.406172", "406173"});
  install(root / "UTILS" / "xalpoint", &fixture);
  run();
  EXPECT_EQ(output(), kHead + kCharges + kSummary);
  EXPECT_EQ(read_file("log.txt"), kHead + kCharges + kSummary);
  EXPECT_EQ(read_file("args.txt"), (dir / "water").string() + "\n-chelp\n-end\n>\nnul\n");
}

TEST_F(RunChelp, FoundInRootAndHeaderInAnyCase) {
  const std::string fixture = chelp_file("ATOM", {"-0.812345", "0.406172", "0.406173"});
  install(root / "xalpoint", &fixture);
  run();
  EXPECT_EQ(output(), kHead + kCharges + kSummary);
}

TEST_F(RunChelp, ShortFileWarnsAfterTheChargesItHas) {
  const std::string fixture = chelp_file("atom", {"-0.812345", "0.406172"}, false);
  install(root / "UTILS" / "xalpoint", &fixture);
  run();
  const std::string job = (dir / "water").string();
  EXPECT_EQ(output(), kHead + kCharges.substr(0, 2 * 30) + warning(job));
  EXPECT_EQ(read_file("log.txt"), kHead + kCharges.substr(0, 2 * 30));
}

TEST_F(RunChelp, OldResultFileIsNotReused) {
  // The utility leaves no file; an earlier run's file must not be printed.
  write_text(dir / "water.chelp", chelp_file("atom", {"1.0", "2.0", "3.0"}));
  install(root / "UTILS" / "xalpoint", nullptr);
  run();
  EXPECT_EQ(output(), kHead + warning((dir / "water").string()));
  EXPECT_FALSE(fs::exists(dir / "water.chelp"));
}

TEST_F(RunChelp, MissingUtility) {
  run();
  EXPECT_EQ(output(), kHead + " ***WARNING: xalpoint executable not found in\n        " +
                          root.string() + "/UTILS\n        " + root.string() +
                          "\n \n         CHELP calculation aborted.\n \n");
  EXPECT_FALSE(fs::exists(dir / "args.txt"));
}

}  // namespace
