// MO files:
// - round trip with and without energies; fewer columns than ncf leave the
//   rest of the array untouched; an existing longer file is replaced whole;
// - kinds: another kind is refused without reading, kind 0 takes any;
// - a missing file is status -1 without a message;
// - stops: more MOs than functions; an empty file; records of the wrong
//   length (another ncf, a missing energy record); a coefficient that is
//   not a finite number;
// - the origin record: the fingerprint of the job's .coord and .basis at
//   the write, passed over by the readers, compared by the readers of
//   finished orbitals (another basis or geometry is a fault, a file
//   without the record none).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/units.h"
#include "jobfiles/mosfile.h"
#include "scf/tests/scf_stop.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;

class MosFile : public xaltest::FreshJob {
 protected:
  static Vec ramp(int n, double base) {
    Vec v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) v[k] = base + 0.25 * k;
    return v;
  }
  void write(const std::string& name, int ncf, int nmo, const Vec& C, const Vec& e, bool energies,
             int kind) {
    xal::WriteMOS(ncf, nmo, C.data(), e.data(), energies, int(name.size()), name, kind);
  }
  int read(const std::string& name, int ncf, Vec& C, Vec& e, bool energies, int& kind) {
    int status = 99;
    xal::ReadMOS(ncf, C.data(), e.data(), energies, int(name.size()), name, kind, status);
    return status;
  }
};

TEST_F(MosFile, RoundTripAndPartialColumns) {
  const int ncf = 4;
  const Vec C = ramp(ncf * ncf, 1.0), e = ramp(ncf, -2.0);
  write("job.mos", ncf, ncf, C, e, true, 1);
  Vec C2(ncf * ncf, 0.0), e2(ncf, 0.0);
  int kind = 1;
  EXPECT_EQ(read("job.mos", ncf, C2, e2, true, kind), 0);
  EXPECT_EQ(C2, C);
  EXPECT_EQ(e2, e);
  EXPECT_EQ(kind, 1);
  EXPECT_FALSE(xal::io::is_open(xal::kMosUnit));

  // Two columns without energies over a longer file: only they are read.
  write("job.mos", ncf, 2, C, e, false, 1);
  Vec C3(ncf * ncf, -7.0), e3(ncf, -7.0);
  kind = 0;
  EXPECT_EQ(read("job.mos", ncf, C3, e3, false, kind), 0);
  for (int k = 0; k < ncf * ncf; ++k) EXPECT_EQ(C3[k], k < 2 * ncf ? C[k] : -7.0) << k;
  EXPECT_EQ(e3, Vec(ncf, -7.0));
  // The old third record is gone: the file holds the two new records only.
  EXPECT_EQ(read_file("job.mos").size(), std::size_t(8 + 16 + 2 * ncf * 8 + 16));
}

TEST_F(MosFile, OriginRecordNamesMoleculeAndBasis) {
  xal::setchval("jobname", "job");
  const int ncf = 2;
  const Vec C = ramp(4, 1.0), e = ramp(2, -1.0);
  write("job.mos", ncf, ncf, C, e, true, 1);  // no .coord, .basis: no origin
  EXPECT_EQ(xal::mos_origin("job.mos"), "");
  EXPECT_EQ(xal::mos_origin_fault("job.mos"), "");
  std::ofstream("job.coord") << "$coordinates\nO  0 0 0\n$end\n";
  std::ofstream("job.basis") << "$basis 3-21g\n$end\n";
  const std::string fp = xal::mos_fingerprint();
  ASSERT_EQ(fp.size(), 32u);
  for (const bool energies : {true, false}) {
    write("job.mos", ncf, ncf, C, e, energies, 1);
    EXPECT_EQ(xal::mos_origin("job.mos"), fp) << energies;
    Vec C2(4, 0.0), e2(2, 0.0);
    int kind = 1;
    EXPECT_EQ(read("job.mos", ncf, C2, e2, energies, kind), 0) << energies;
    EXPECT_EQ(C2, C);
    if (energies) EXPECT_EQ(e2, e);
    EXPECT_EQ(xal::mos_origin_fault("job.mos"), "");
  }
  // The basis kept as .basis2 with its trailing blanks cut is the same.
  std::ofstream("job.basis2") << "$basis 3-21g   \r\n$end";
  EXPECT_EQ(xal::mos_basis_fault("job.mos", "job.basis2"), "");
  // Another basis of the same size, then another geometry.
  std::ofstream("job.basis") << "$basis 6-31g\n$end\n";
  EXPECT_EQ(xal::mos_basis_fault("job.mos", "job.basis"), "they were made in another basis than job.basis holds");
  const std::string fault =
      "job.mos holds orbitals of another basis or geometry (made for other job.coord and job.basis than this job's)";
  EXPECT_EQ(xal::mos_origin_fault("job.mos"), fault);
  std::ofstream("job.basis") << "$basis 3-21g\n$end\n";
  EXPECT_EQ(xal::mos_origin_fault("job.mos"), "");
  std::ofstream("job.coord") << "$coordinates\nO  0 0 1\n$end\n";
  EXPECT_EQ(xal::mos_origin_fault("job.mos"), fault);
}

TEST_F(MosFile, KindsAndMissingFile) {
  const int ncf = 3;
  write("semi.mos", ncf, ncf, ramp(9, 0.0), ramp(3, 0.0), true, 2);
  Vec C(9, 5.0), e(3, 5.0);
  int kind = 1;
  EXPECT_EQ(read("semi.mos", ncf, C, e, false, kind), -1);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(C, Vec(9, 5.0));
  kind = 0;
  EXPECT_EQ(read("semi.mos", ncf, C, e, false, kind), 0);
  EXPECT_EQ(kind, 2);
  kind = 1;
  const std::string before = output();
  EXPECT_EQ(read("none.mos", ncf, C, e, false, kind), -1);
  EXPECT_EQ(output(), before);
}

TEST_F(MosFile, BadFilesStop) {
  const int ncf = 3;
  Vec C(16, 0.0), e(4, 0.0);
  write("big.mos", 4, 4, ramp(16, 0.0), ramp(4, 0.0), false, 1);
  std::ofstream("empty.mos").close();
  std::ofstream("text.mos") << "not an MO file\n";
  write("noeps.mos", ncf, ncf, ramp(9, 0.0), ramp(3, 0.0), false, 1);
  write("small.mos", 2, 2, ramp(4, 0.0), ramp(2, 0.0), false, 1);  // ncf 2, read as 3
  Vec damaged = ramp(9, 0.0);
  damaged[4] = std::numeric_limits<double>::quiet_NaN();
  write("nan.mos", ncf, ncf, damaged, ramp(3, 0.0), false, 1);
  damaged[4] = -std::numeric_limits<double>::infinity();
  write("inf.mos", ncf, ncf, damaged, ramp(3, 0.0), false, 1);
  struct Case {
    const char* file;
    bool energies;
    const char* msg;
  };
  const Case cases[] = {
      {"big.mos", false, "Too many MOs on file for current system"},
      {"empty.mos", false, "Error Reading Binary MOs file <empty.mos>"},
      {"text.mos", false, "Error Reading Binary MOs file <text.mos>"},
      {"noeps.mos", true, "Error Reading Binary MOs file <noeps.mos>"},
      {"small.mos", false, "Error Reading Binary MOs file <small.mos>"},
      {"nan.mos", false, "A coefficient in the binary MOs file <nan.mos> is not a finite number"},
      {"inf.mos", false, "A coefficient in the binary MOs file <inf.mos> is not a finite number"},
  };
  for (const Case& c : cases) {
    int kind = 1;
    const std::string rep =
        scftest::stop_report(dir, [&] { read(c.file, ncf, C, e, c.energies, kind); });
    EXPECT_NE(rep.find("** Error no. 13 in File IO routine <ReadMOS> **"), std::string::npos)
        << c.file << "\n" << rep;
    EXPECT_NE(rep.find(c.msg), std::string::npos) << c.file << "\n" << rep;
  }
}

TEST(MosColumns, PerIterationWrite) {
  static_assert(xal::mos_columns(10, 3) == 10);
  static_assert(xal::mos_columns(100, 5) == 25);
  static_assert(xal::mos_columns(25, 5) == 25);
}

TEST_F(MosFile, WriteFailureWarns) {
  // A folder where the file should go cannot be replaced: a warning, no stop.
  std::filesystem::create_directories(dir / "dir.mos" / "x");
  write("dir.mos", 2, 2, ramp(4, 0.0), ramp(2, 0.0), true, 1);
  const std::string out = output();
  EXPECT_NE(out.find("**WARNING from routine <WriteMOS>"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "dir.mos" / "x"));
}

}  // namespace
