// The pieces of the reaction path that need no loop:
//   Paramin    the minimum of parabolas written here: the gradient form
//              (slope -x2 at 0) and the three-point form, points in any
//              order (1e-14)
//   Lspoint    every row of the insertion table, with and without the
//              shift down, on points of the parabola (x - 0.5)^2
//   PathFile   the bytes of .path against the layout written out here
//              (record marks, integers, the logical -1, reals, texts), a
//              round trip, the refusals of a file that does not fit
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "optimizer/jobs/rpath.h"
#include "tests/support/xaltest.h"

namespace {

// Both forms of PARAMIN are fed exact points of known parabolas, so the right answer is m itself
// and the tolerance can sit near rounding. With m below 1 in each set, the bound stays at 1e-14.
TEST(Paramin, MinimaOfParabolas) {
  // E = E0 + a (x - m)^2 (constants near 1: an energy of -76 would cost
  // the difference E2 - E1 its last digits).
  const struct {
    double E0, a, m;
  } ps[] = {{0.0, 0.7, 0.13}, {-0.5, 2.5, 0.04}, {0.25, 0.8, 0.3}};
  for (const auto& p : ps) {
    auto E = [&](double x) { return p.E0 + p.a * (x - p.m) * (x - p.m); };
    // The gradient form: slope -x2 at 0, so x2 = 2 a m.
    const double x2 = 2.0 * p.a * p.m;
    EXPECT_NEAR(xal::PARAMIN(E(0.0), 0.0, E(x2), x2, 0.0, 0.0, true), p.m, 1e-14 * std::max(1.0, p.m));
    // The triples are not sorted and need not enclose the minimum: with m = 0.04 the points 0.05,
    // 0.4 and 0.2 all lie to its right, so the fit must extrapolate as well.
    const double xs[][3] = {{0.0, 0.1, 0.3}, {0.05, 0.4, 0.2}, {0.9, 0.0, 2.5}, {-0.2, 0.7, 0.3}};
    for (const auto& x : xs)
      EXPECT_NEAR(xal::PARAMIN(E(x[0]), x[0], E(x[1]), x[1], E(x[2]), x[2], false), p.m, 1e-14 * std::max(1.0, p.m))
          << x[0] << " " << x[1] << " " << x[2];
  }
}

TEST(Lspoint, InsertionTable) {
  // The minimum at 0.5 decides each row. In the first one the trial at 0.2 has energy 0.09 against
  // 0.04 at x2 = 0.3, so the minimum lies to its right and 0.2 replaces x1. In the second the
  // trial at 0.55 has 0.0025 against 0.04 at 0.7, so it becomes the middle point and 0.7 moves up
  // to x3.
  auto E = [](double x) { return (x - 0.5) * (x - 0.5); };
  const struct {
    const char* row;
    double in[3], xt, out[3];
  } cases[] = {
      {"below x2, shift", {0.0, 0.3, 0.6}, 0.2, {0.2, 0.3, 0.6}},
      {"below x2, no shift", {0.0, 0.7, 1.2}, 0.55, {0.0, 0.55, 0.7}},
      {"between x2 and x3, shift", {0.0, 0.4, 1.0}, 0.55, {0.4, 0.55, 1.0}},
      {"between x2 and x3, no shift", {0.0, 0.4, 1.0}, 0.8, {0.0, 0.4, 0.8}},
      {"at x2", {0.0, 0.4, 1.0}, 0.4, {0.0, 0.4, 1.0}},
      {"beyond x3, higher than E3", {0.0, 0.4, 0.7}, 1.1, {0.0, 0.4, 0.7}},
      {"beyond x3, energy still falling", {0.0, 0.1, 0.2}, 0.4, {0.1, 0.2, 0.4}},
      {"at x3, energy still falling", {0.0, 0.1, 0.2}, 0.2, {0.1, 0.2, 0.2}},
  };
  for (const auto& c : cases) {
    // LSPOINT updates the three points and their energies in place, so each row works on its own
    // copies.
    double x1 = c.in[0], x2 = c.in[1], x3 = c.in[2];
    double E1 = E(x1), E2 = E(x2), E3 = E(x3);
    xal::LSPOINT(E(c.xt), c.xt, E1, x1, E2, x2, E3, x3);
    // Exact comparison holds because points are only moved between slots, never recomputed.
    EXPECT_EQ(x1, c.out[0]) << c.row;
    EXPECT_EQ(x2, c.out[1]) << c.row;
    EXPECT_EQ(x3, c.out[2]) << c.row;
    // An energy has to travel with its point; a shift that moved only the abscissas would pass the
    // checks above and fail here.
    EXPECT_EQ(E1, E(c.out[0])) << c.row;
    EXPECT_EQ(E2, E(c.out[1])) << c.row;
    EXPECT_EQ(E3, E(c.out[2])) << c.row;
  }
}

// The path file's bytes as the layout gives them, written here field by field.
struct Layout {
  std::vector<unsigned char> b;
  // The bytes go in as they lie in memory, and the argument's type alone sets the field width.
  // Integers therefore need the cast to std::int32_t at the call.
  template <class T>
  void put(T v) {
    unsigned char c[sizeof(T)];
    std::memcpy(c, &v, sizeof(T));
    b.insert(b.end(), c, c + sizeof(T));
  }
  // Taken by value because it is padded in place: "Du" with n = 8 becomes Du and six blanks, an
  // empty name eight blanks, and a longer text would be cut to n.
  void text(std::string s, std::size_t n) {
    s.resize(n, ' ');
    b.insert(b.end(), s.begin(), s.end());
  }
  // A record: its length word, the bytes, the length word again.
  static std::vector<unsigned char> record(const Layout& r) {
    Layout o;
    // The length word counts the payload only, not the two marks. A Cartesian record for three
    // atoms holds 1040 bytes and takes 1048 in the file.
    o.put(std::int32_t(r.b.size()));
    o.b.insert(o.b.end(), r.b.begin(), r.b.end());
    o.put(std::int32_t(r.b.size()));
    return o.b;
  }
};

// Binary mode keeps the bytes unchanged. A file that cannot be opened yields an empty vector,
// which then fails the comparison with the expected bytes.
std::vector<unsigned char> bytes_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Builds the state, the vectors and the expected first record, so that the Cartesian, z-matrix and
// refusal tests start from the same data.
class PathFile : public xaltest::FreshJob {
 protected:
  // A state with every field distinct.
  static xal::PathState state(int nwork) {
    xal::PathState s;
    s.k = 7;
    s.nwork = nwork;
    s.dmax = 0.15;
    s.sign = -1;
    s.iter = 20;
    s.dtol = 0.005;
    s.iprint = 3;
    s.state = 5;
    s.L = 3;
    s.E1 = -1.5;
    s.x1 = 0.0;
    s.E2 = -1.25;
    s.x2 = 0.1;
    s.E3 = -1.125;
    s.x3 = 0.2;
    s.xt = 0.35;
    // True is stored as -1, which gives the flag test a nonzero word to replace.
    s.P = true;
    return s;
  }
  // nvec is three times the atom count even for a z-matrix search; only nwork in the state shrinks
  // to the number of variables.
  static xal::PathVectors vectors(std::size_t nvec) {
    xal::PathVectors v;
    for (std::vector<double>* a : {&v.A, &v.B, &v.C, &v.D}) {
      a->resize(nvec);
      // Multiples of 0.25 are exact in binary, so the round trip can be compared with ==. Element
      // 2 is 0.5 in A and C, 1.5 in B and -2.5 in D.
      for (std::size_t i = 0; i < nvec; ++i) (*a)[i] = 0.25 * double(i) + double(a == &v.B) - 3.0 * double(a == &v.D);
    }
    v.H.resize(nvec * nvec);
    for (std::size_t i = 0; i < v.H.size(); ++i) v.H[i] = 1.0 / double(i + 1);
    return v;
  }
  // The order of the puts is the layout itself. The fields up to L take 44 bytes, the seven reals
  // 56 and the flag 4, so the vectors begin at payload byte 104.
  static Layout record1(const xal::PathState& s, const xal::PathVectors& v) {
    Layout r;
    r.put(std::int32_t(s.k));
    r.put(std::int32_t(s.nwork));
    r.put(s.dmax);
    r.put(std::int32_t(s.sign));
    r.put(std::int32_t(s.iter));
    r.put(s.dtol);
    r.put(std::int32_t(s.iprint));
    r.put(std::int32_t(s.state));
    r.put(std::int32_t(s.L));
    for (double x : {s.E1, s.x1, s.E2, s.x2, s.E3, s.x3, s.xt}) r.put(x);
    r.put(std::int32_t(s.P ? -1 : 0));
    for (const std::vector<double>* a : {&v.A, &v.B, &v.C, &v.D, &v.H})
      for (double x : *a) r.put(x);
    return r;
  }
};

TEST_F(PathFile, CartesianBytesAndRoundTrip) {
  const int N = 3;
  const xal::PathState s = state(9);
  const xal::PathVectors v = vectors(9);
  // Without a z-matrix the file consists of record 1 alone, and the reader is told so by nz = 0
  // and a null pointer.
  xal::write_path_file("job.path", s, v, nullptr);
  const std::vector<unsigned char> want = Layout::record(record1(s, v));
  EXPECT_EQ(bytes_of("job.path"), want);
  EXPECT_EQ(want.size(), 8u + 104 + 8 * (4 * 9 + 81));
  EXPECT_FALSE(std::filesystem::exists("job.path.new"));
  xal::PathState r;
  xal::PathVectors w;
  xal::read_path_file("job.path", N, 9, 0, r, w, nullptr);
  EXPECT_EQ(r.k, 7);
  EXPECT_EQ(r.sign, -1);
  EXPECT_EQ(r.state, 5);
  EXPECT_EQ(r.L, 3);
  EXPECT_EQ(r.xt, 0.35);
  EXPECT_TRUE(r.P);
  EXPECT_EQ(w.A, v.A);
  EXPECT_EQ(w.D, v.D);
  EXPECT_EQ(w.H, v.H);
  // A logical is read by its lowest bit.
  std::vector<unsigned char> b = bytes_of("job.path");
  // 4 bytes of length word, then the 100 payload bytes before the flag.
  const std::size_t at = 4 + 100;  // the parabola flag
  // With the low byte first this makes the word 1 instead of -1. Both have the lowest bit set, so
  // both must read as true.
  b[at] = 1;
  b[at + 1] = b[at + 2] = b[at + 3] = 0;
  std::ofstream("job.path", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  xal::read_path_file("job.path", N, 9, 0, r, w, nullptr);
  EXPECT_TRUE(r.P);
}

TEST_F(PathFile, ZmatrixRecord) {
  // nwork is 2 here while the vectors keep 9 elements, so record 1 is as long as in the Cartesian
  // case.
  const int N = 3, nz = 4, nvar = 2;
  const xal::PathState s = state(nvar);
  const xal::PathVectors v = vectors(9);
  xal::PathZmat z;
  z.nz = nz;
  // Four columns of nz entries, stored one column after another; zval, ivar, zvar and names have
  // three times nz entries each. With nz = 4 the second record's payload is 432 bytes.
  z.iz = {0, 1, 1, 1, 0, 0, 2, 2, 0, 0, 0, 3, 0, 0, 0, 0};
  z.zval = {0, 0.96, 0.96, 1.0, 0, 0, 104.5, 90.0, 0, 0, 0, 180.0};
  z.ivar = {0, 1, 1000, 0, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
  z.zvar = {1.81, 1.82, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  z.zsym = {"O", "H", "H", "Du"};
  z.names = {"", "r", "r", "", "", "", "a", "", "", "", "", ""};
  xal::write_path_file("job.path", s, v, &z);
  Layout r2;
  for (int i : z.iz) r2.put(std::int32_t(i));
  for (double x : z.zval) r2.put(x);
  for (int i : z.ivar) r2.put(std::int32_t(i));
  for (double x : z.zvar) r2.put(x);
  for (const std::string& t : z.zsym) r2.text(t, 8);
  for (const std::string& t : z.names) r2.text(t, 8);
  // Each record carries its own pair of length words, and the second follows the first without a
  // gap.
  std::vector<unsigned char> want = Layout::record(record1(s, v));
  const std::vector<unsigned char> rec2 = Layout::record(r2);
  want.insert(want.end(), rec2.begin(), rec2.end());
  EXPECT_EQ(bytes_of("job.path"), want);
  xal::PathState r;
  xal::PathVectors w;
  xal::PathZmat zr;
  xal::read_path_file("job.path", N, nvar, nz, r, w, &zr);
  EXPECT_EQ(zr.iz, z.iz);
  EXPECT_EQ(zr.ivar, z.ivar);
  EXPECT_EQ(zr.zval, z.zval);
  EXPECT_EQ(zr.zvar, z.zvar);
  // Texts come back with their padding, so they are compared at the full 8 characters and not with
  // the short strings that were written.
  EXPECT_EQ(zr.zsym[3], "Du      ");
  EXPECT_EQ(zr.names[6], "a       ");
}

TEST_F(PathFile, RefusedWhenItDoesNotFit) {
  const xal::PathState s = state(9);
  const xal::PathVectors v = vectors(9);
  xal::write_path_file("job.path", s, v, nullptr);
  const std::vector<unsigned char> good = bytes_of("job.path");
  auto write = [](const std::vector<unsigned char>& b) {
    std::ofstream("job.path", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  };
  // The last 20 bytes are the closing length word and the last two reals of H, while the opening
  // word still announces the full length.
  std::vector<unsigned char> cut(good.begin(), good.end() - 20);
  std::vector<unsigned char> tail = good;
  // Changes only the closing length word, so the size of the file is right and just the
  // disagreement of the two marks can give the damage away.
  tail.back() ^= 1;
  std::vector<unsigned char> extra = good;
  // Two zero length words form a well-framed empty record, so the file is refused for the number
  // of its records and not for a damaged one.
  extra.insert(extra.end(), {0, 0, 0, 0, 0, 0, 0, 0});
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
    // What the reader is told about the present system; in the first case the file is intact and
    // only these numbers disagree with it.
    int natoms, nwork;
    const char* why;
  } cases[] = {
      {"another atom count", good, 4, 12, "it works on 9 coordinates, this system on 12"},
      {"cut short", cut, 3, 9, "record 1 is missing or cut short"},
      {"length words differ", tail, 3, 9, "record 1 is damaged"},
      {"a record too many", extra, 3, 9, "more records"},
      {"empty", {}, 3, 9, "record 1 is missing"},
  };
  for (const auto& c : cases) {
    write(c.bytes);
    xal::PathState r;
    xal::PathVectors w;
    // The refusal ends the run through the program's stop, so the call goes through stop_output,
    // which hands back the printed text.
    const std::string o = stop_output([&] { xal::read_path_file("job.path", c.natoms, c.nwork, 0, r, w, nullptr); });
    EXPECT_NE(o.find("** Error no. 4 in REACTION PATH module **"), std::string::npos) << c.what << o;
    EXPECT_NE(o.find("The path file job.path does not belong to this search"), std::string::npos) << c.what;
    // The two messages above are common to all cases; this one shows that the refusal came from
    // the intended check.
    EXPECT_NE(o.find(c.why), std::string::npos) << c.what << o;
  }
}

}  // namespace
