/*
 * Checks how grid points and weights travel through an unformatted per-atom file, and how those
 * files are named and deleted. The fixture points the scratch prefix into the job's own directory,
 * and AtomFileName builds the names from it, so the fixture must be set up before any name is
 * asked for. Good files go through WrGRID and back through RdGRID, while damaged ones are written
 * record by record or cut afterwards. Writing to a place that cannot be opened gives a warning and
 * returns, whereas a file that cannot be read properly ends the job.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <vector>

#include "dft/gridfile.h"
#include "framework/depot.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
namespace fs = std::filesystem;

class GridFileJob : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    prefix = (dir / "xal_scr_job").string();
    // The trailing blanks must not reach the file names: the tests expect the ending directly
    // after prefix.
    setchval("scrf", prefix + "   ");
  }
  std::string prefix;
};

TEST_F(GridFileJob, NamesCarryAtLeastThreeDigits) {
  struct Case {
    const char* kind;
    int atom;
    const char* ending;
  };
  const Case cases[] = {{"grid", 7, ".grid.007"},   {"grid", 45, ".grid.045"},
                        {"grid", 123, ".grid.123"}, {"grid", 1000, ".grid.1000"},
                        {"pots", 7, ".pots.007"},   {"dens", 1000, ".dens.1000"}};
  for (const Case& c : cases) EXPECT_EQ(AtomFileName(c.kind, c.atom), prefix + c.ending);
}

TEST_F(GridFileJob, RoundTripIsBitExact) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  // Values that lose bits easily: a signed zero, subnormals and the neighbour of 1.0. They are
  // compared with memcmp because == would accept 0.0 for -0.0.
  const std::vector<double> x = {1.0 / 3.0, -0.0, tiny, -1e300, 2.5, std::nextafter(1.0, 2.0)};
  const std::vector<double> w = {0.1, 7e-310};
  const std::string name = AtomFileName("grid", 3);
  WrGRID(name, 2, x.data(), w.data());
  std::vector<double> xr(3 * kMaxGridPts, 9.0), wr(kMaxGridPts, 9.0);
  // A start value no file can hold, so the 2 expected below must come from the read.
  int n = -5;
  RdGRID(name, n, xr, wr);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(std::memcmp(xr.data(), x.data(), 6 * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(wr.data(), w.data(), 2 * sizeof(double)), 0);

  // A second write replaces the file; zero points read back as zero.
  WrGRID(name, 0, nullptr, nullptr);
  RdGRID(name, n, xr, wr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(output().find("WARNING"), std::string::npos);
}

TEST_F(GridFileJob, FailedOpenOnlyWarns) {
  const double v[3] = {0, 0, 0};
  // The parent directories do not exist, so the open fails; control must come back here for the
  // output to be checked.
  WrGRID((dir / "no" / "such" / "x.grid.001").string(), 1, v, v);
  const std::string out = output();
  EXPECT_NE(out.find("**WARNING from routine <WrGRID>"), std::string::npos) << out;
  EXPECT_NE(out.find("  Unable to open grid file  unit = 40 0"), std::string::npos) << out;
}

// Grid files written record by record, each one broken in one way.
struct BadFile {
  const char* what;
  std::function<void(const std::string&)> make;
  // Sizes the buffers as 3 * room coordinates and room weights.
  std::size_t room;  // points the reader has room for
};

// Writes each entry as one record and closes the unit before the reader opens the file. An ASSERT
// here leaves only this helper, not the calling test.
void records(const std::string& name, std::initializer_list<std::vector<std::byte>> recs) {
  io::OpenSpec spec;
  spec.status = io::Status::Replace;
  spec.form = io::Form::Unformatted;
  ASSERT_EQ(io::open(41, name, spec), 0);
  for (const auto& r : recs) ASSERT_EQ(io::write_record(41, {std::span<const std::byte>(r)}), 0);
  io::close(41);
}

std::vector<std::byte> ints(std::initializer_list<std::int32_t> v) {
  std::vector<std::byte> b(4 * v.size());
  std::memcpy(b.data(), std::data(v), b.size());
  return b;
}

// Zero-filled, since only the record's length matters to these cases.
std::vector<std::byte> reals(std::size_t n) { return std::vector<std::byte>(8 * n); }

// A sound file has a 4-byte count n, then one record of 4n doubles (3n coordinates and n weights).
// For n = 3 that is 12 doubles, hence the 11 and 13 below. The oversized count gets matching data
// and room, so only the limit can reject it.
const BadFile kBadFiles[] = {
    {"missing file", [](const std::string&) {}, kMaxGridPts},
    {"empty file", [](const std::string& f) { records(f, {}); }, kMaxGridPts},
    {"count record of 8 bytes", [](const std::string& f) { records(f, {ints({1, 0}), reals(4)}); },
     kMaxGridPts},
    {"negative count", [](const std::string& f) { records(f, {ints({-1}), reals(0)}); }, kMaxGridPts},
    {"count above 400*434",
     [](const std::string& f) { records(f, {ints({kMaxGridPts + 1}), reals(4 * (kMaxGridPts + 1))}); },
     kMaxGridPts + 1},
    {"second record missing", [](const std::string& f) { records(f, {ints({3})}); }, kMaxGridPts},
    {"second record short", [](const std::string& f) { records(f, {ints({3}), reals(11)}); },
     kMaxGridPts},
    {"second record long", [](const std::string& f) { records(f, {ints({3}), reals(13)}); },
     kMaxGridPts},
    {"file cut short",
     [](const std::string& f) {
       const std::vector<double> v(30, 1.0);
       WrGRID(f, 10, v.data(), v.data());
       fs::resize_file(f, fs::file_size(f) - 8);
     },
     kMaxGridPts},
    {"more points than room",
     [](const std::string& f) {
       // The file itself is sound; 10 points simply do not fit buffers for 9.
       const std::vector<double> v(30, 1.0);
       WrGRID(f, 10, v.data(), v.data());
     },
     9},
};

class GridFileBad : public GridFileJob, public ::testing::WithParamInterface<BadFile> {};

TEST_P(GridFileBad, StopsWithError13) {
  const std::string name = AtomFileName("grid", 12);
  // The file is made here rather than in the table because its path depends on the directory set
  // up for this job.
  GetParam().make(name);
  std::vector<double> x(3 * GetParam().room), w(GetParam().room);
  int n = 0;
  const Termination t = xaltest::expect_termination([&] { RdGRID(name, n, x, w); });
  EXPECT_EQ(t.status, 1);
  const std::string out = output();
  EXPECT_NE(out.find("** Error no. 13 in File IO routine <RdGRID> **"), std::string::npos) << out;
  EXPECT_NE(out.find(" Error Reading Grid file " + name), std::string::npos) << out;
  // The stop must not leave the grid unit open.
  EXPECT_FALSE(io::is_open(kGridUnit));
}

INSTANTIATE_TEST_SUITE_P(Cases, GridFileBad, ::testing::ValuesIn(kBadFiles));

TEST_F(GridFileJob, DelGrdFDeletesSelectedFiles) {
  const auto touch = [](const std::string& f) { std::FILE* p = std::fopen(f.c_str(), "w"); std::fclose(p); };
  const auto exists = [](const std::string& f) { return fs::exists(f); };
  const int atoms[] = {1, 2, 1000};
  // Runs parallel to atoms: selector 5 matches entries 0 and 2, which are atoms 1 and 1000, and
  // passes over atom 2 with its 6.
  const int second[] = {5, 6, 5};
  for (int a : atoms)
    for (const char* k : {"grid", "pots", "dens"}) touch(AtomFileName(k, a));

  // Flag 0, selector 5: grid files of atoms 1 and 1000 only.
  DelGrdF(5, 3, atoms, second, 0);
  EXPECT_FALSE(exists(AtomFileName("grid", 1)));
  EXPECT_FALSE(exists(AtomFileName("grid", 1000)));
  EXPECT_TRUE(exists(AtomFileName("grid", 2)));
  for (int a : atoms) {
    EXPECT_TRUE(exists(AtomFileName("pots", a)));
    EXPECT_TRUE(exists(AtomFileName("dens", a)));
  }

  // Flag 1, selector -1: everything, the grid files already gone are skipped.
  DelGrdF(-1, 3, atoms, second, 1);
  for (int a : atoms)
    for (const char* k : {"grid", "pots", "dens"}) EXPECT_FALSE(exists(AtomFileName(k, a)));

  // Nothing left: silent.
  const std::string before = output();
  DelGrdF(-1, 3, atoms, second, 1);
  EXPECT_EQ(output(), before);
}

}  // namespace
