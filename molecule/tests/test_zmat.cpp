// The Z-matrix file and its conversion.
//   ZmrealCases    number fields, good and bad
//   ZmatRead       files read into tables (values, variable map, signs)
//   ZmatStops      files refused, with their messages (values left out
//                  included)
//   ZmatFile*      ChkZMAT counts; UpdZMAT/WrZMAT against golden files
//   ZmatCart*      placement checked by independent distance, angle and
//                  torsion formulas; the error paths
//   PrnZMAT, dropdum
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/depot.h"
#include "framework/textutil.h"
#include "molecule/tests/geomjob.h"
#include "molecule/zmatconv.h"
#include "molecule/zmatfile.h"
#include "tests/support/refgeom.h"

namespace {

using geomtest::fixture;
using geomtest::GeomJob;

constexpr double kPi = 3.14159265358979323846;
// Turns angstroms into bohr: the update tests build their geometry in angstroms and multiply by
// this before UpdZMAT, whose table values come back in angstroms.
constexpr double kBohr = 1.8897259912491984;
const std::string kTetra = "109.4712206344907";

// Independent geometry: vectors, distance, angle; the IUPAC torsion from
// test support.
struct V {
  double x, y, z;
};
V sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V add(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V mul(double s, V a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V unit(V a) { return mul(1.0 / std::sqrt(dot(a, a)), a); }
// Centres count from 1 here, as in the reference columns of the tables, so a reference can be
// passed on as it is.
V at(const double* xyz, int i) {
  return {xyz[3 * (i - 1)], xyz[3 * (i - 1) + 1], xyz[3 * (i - 1) + 2]};
}
double dist(V a, V b) { return std::sqrt(dot(sub(a, b), sub(a, b))); }
// The angle is at a, between the directions to i and b. The arctangent of sine and cosine parts
// keeps its precision near 0 and 180 degrees, where an arccosine loses digits and can be handed a
// value just above 1.
double angle_deg(V i, V a, V b) {
  const V u = sub(i, a), v = sub(b, a);
  return std::atan2(std::sqrt(dot(cross(u, v), cross(u, v))), dot(u, v)) * 180.0 / kPi;
}
// Torsion p0-p1-p2-p3, degrees in (-180, 180].
double torsion_deg(V p0, V p1, V p2, V p3) {
  const double a[3] = {p0.x, p0.y, p0.z}, b[3] = {p1.x, p1.y, p1.z}, c[3] = {p2.x, p2.y, p2.z},
               d[3] = {p3.x, p3.y, p3.z};
  return xaltest::torsion(a, b, c, d) * 180.0 / kPi;
}
// Difference of two angles in degrees, wrapped into [-180, 180).
double angdiff(double a, double b) { return std::remainder(a - b, 360.0); }

// Natural-extension placement of D from C (bond), B (angle) and A (torsion).
V nerf(V a, V b, V c, double r, double theta_deg, double phi_deg) {
  // The local axes are the direction from b to c, the normal n of the plane a, b, c, and m in that
  // plane on the side of a. A torsion of 0 therefore puts the new point on the same side as a, and
  // an angle above 90 degrees puts it beyond c. The three points must not lie on a line, or the
  // normal has length zero and the division in unit fails.
  const double th = theta_deg * kPi / 180.0, ph = phi_deg * kPi / 180.0;
  const V bc = unit(sub(c, b));
  const V n = unit(cross(sub(b, a), bc));
  const V m = cross(n, bc);
  const V d = {-r * std::cos(th), r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph)};
  return add(c, add(mul(d.x, bc), add(mul(d.y, m), mul(d.z, n))));
}

// Writes job.zmat and reads it into tables. The stop tests call write_zmat alone and run the
// reading inside expect_termination.
class Zmat : public GeomJob {
 protected:
  void write_zmat(const std::string& text) {
    // Binary mode keeps the newlines as given on every platform, which matters where files are
    // compared byte for byte.
    std::ofstream(dir / "job.zmat", std::ios::binary) << text;
  }
  // ChkZMAT then RdZMAT of the file written.
  xal::ZmatTables read(const std::string& text) {
    write_zmat(text);
    int n = 0, ierr = 0;
    // The tables are sized by the centre count, so the check has to come before the read. The
    // result is tested with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    xal::ChkZMAT(n, ierr);
    EXPECT_EQ(ierr, 0);
    xal::ZmatTables t(n);
    xal::RdZMAT(n, t.zsym, t.ztok, t.zpar, t.parval, t.zval, t.iz, t.ivar, t.zvname, t.zsign,
                t.nvar);
    return t;
  }
};

// ---------------------------------------------------------------- zmreal

struct RealCase {
  const char* field;
  double value;         // when message is empty
  std::string message;  // "" for a good field
};

class ZmrealCases : public Zmat, public ::testing::WithParamInterface<RealCase> {};

TEST_P(ZmrealCases, Reads) {
  const RealCase& c = GetParam();
  // A start value that no case expects, so that a blank field has to set 0.0 actively and cannot
  // pass by leaving v alone.
  double v = -999.0;
  if (c.message.empty()) {
    // A field is eight characters wide, so the text is filled with blanks to that width; the
    // expected messages show those blanks too.
    xal::zmreal(xal::pad(c.field, 8), v);
    EXPECT_DOUBLE_EQ(v, c.value) << c.field;
    return;
  }
  const auto t = xaltest::expect_termination([&] { xal::zmreal(xal::pad(c.field, 8), v); });
  EXPECT_EQ(t.status, 9);
  EXPECT_NE(output().find(c.message), std::string::npos) << c.field << "\n" << output();
}

// A missing digit before or after the point, a missing point and a leading sign are all accepted.
// An exponent is refused with the message for a real number, but a misplaced sign or a second
// point with the one for an integer.
INSTANTIATE_TEST_SUITE_P(
    Fields, ZmrealCases,
    ::testing::Values(RealCase{"1.09", 1.09, ""}, RealCase{"-60.0", -60.0, ""},
                      RealCase{"+1.5", 1.5, ""}, RealCase{".5", 0.5, ""}, RealCase{"12", 12.0, ""},
                      RealCase{"1.", 1.0, ""}, RealCase{"", 0.0, ""},
                      RealCase{"109.4712", 109.4712, ""}, RealCase{"12345678", 12345678.0, ""},
                      RealCase{
                          "1.0e-3", 0,
                          "  ***ERROR*** Real Number Expected for Z-Matrix Variable: 1.0e-3  \n"},
                      RealCase{"1-2", 0,
                               "  ***ERROR*** Integer Expected on Z-Matrix Line:" +
                                   std::string(72, ' ') + "1-2     \n"},
                      RealCase{"1.2.3", 0, "***ERROR*** Integer Expected on Z-Matrix Line:"}));

// ---------------------------------------------------------------- RdZMAT

struct ReadCase {
  const char* why;
  const char* text;
  // The first N entries are bond lengths, the next N angles and the last N dihedrals, with zeros
  // where a centre has no such value. For three centres the angle of the third is at index 5.
  std::vector<double> zval;  // N x 3 by columns
  // Values are numbered through the bonds of centres 2 to N, then the angles from centre 3 and the
  // dihedrals from centre 4, which makes 9 values for 5 centres. An entry of 1000 marks a number
  // written in the centre line, 0 the first use of a parameter, k a repeat of value k, and -k a
  // repeat with the opposite sign.
  std::vector<int> ivar;     // the values in value order
  std::vector<int> zsign;    // the same
  int nvar;
};

class ZmatRead : public Zmat, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ZmatRead, Tables) {
  const ReadCase& c = GetParam();
  const xal::ZmatTables t = read(c.text);
  ASSERT_EQ(t.zval.size(), c.zval.size()) << c.why;
  for (std::size_t k = 0; k < c.zval.size(); ++k)
    EXPECT_DOUBLE_EQ(t.zval[k], c.zval[k]) << c.why << " zval " << k;
  // ivar and zsign are longer than the number of values, so the expected lists cover the values
  // and the loop after this one wants the rest of ivar to be 0.
  for (std::size_t k = 0; k < c.ivar.size(); ++k) {
    EXPECT_EQ(t.ivar[k], c.ivar[k]) << c.why << " ivar " << k + 1;
    EXPECT_EQ(t.zsign[k], c.zsign[k]) << c.why << " zsign " << k + 1;
  }
  for (std::size_t k = c.ivar.size(); k < t.ivar.size(); ++k) EXPECT_EQ(t.ivar[k], 0) << c.why;
  EXPECT_EQ(t.nvar, c.nvar) << c.why;
  // The fourth reference column gives the kind of the third coordinate. Reading leaves it 0, which
  // zmatcart takes as a dihedral.
  for (int i = 0; i < t.natoms; ++i) EXPECT_EQ(t.iz[std::size_t(3 * t.natoms + i)], 0);
}

// The tetrahedral angle, arccos(-1/3) in degrees, to which nearly equal angles are snapped.
const double T = 109.4712206344907;

// In the case of d1 followed by -d1, the dihedrals are values 8 and 9: the first gets 0 and the
// second -8 with sign -1. With the negated use first, the signs change places and the second entry
// is 8, since the tie is taken from the name's first use. In the snapping case the text is cut to
// eight characters, 109.4712, which is about 0.00002 from the tetrahedral angle, while 109.47 is
// about 0.0012 away and stays.
INSTANTIATE_TEST_SUITE_P(
    Files, ZmatRead,
    ::testing::Values(
        ReadCase{"numbers only, $end as the separator",
                 "$zmatrix\no\nh 1 0.96\nh 1 0.96 2 104.5\n$end\n",
                 {0, 0.96, 0.96, 0, 0, 104.5, 0, 0, 0},
                 {1000, 1000, 1000},
                 {1, 1, 1},
                 0},
        ReadCase{"lines before the section, deck separator, = and blanks in the list",
                 "title line\n$zmatrix\no\nh 1 r1\nh\t1 r1 2 a\n  \nr1=1.09\na 104.5\n$end\n",
                 {0, 1.09, 1.09, 0, 0, 104.5, 0, 0, 0},
                 {0, 1, 0},
                 {1, 1, 1},
                 2},
        ReadCase{
            "d1 then -d1",
            "$zmatrix\nc\nc 1 1.5\nh 1 1.1 2 110.0\nh 1 1.1 2 110.0 3 d1\nh 1 1.1 2 110.0 3 -d1\n\n"
            "d1 60.0\n$end\n",
            {0, 1.5, 1.1, 1.1, 1.1, 0, 0, 110, 110, 110, 0, 0, 0, 60, -60},
            {1000, 1000, 1000, 1000, 1000, 1000, 1000, 0, -8},
            {1, 1, 1, 1, 1, 1, 1, 1, -1},
            1},
        ReadCase{
            "a parameter first used negated",
            "$zmatrix\nc\nc 1 1.5\nh 1 1.1 2 110.0\nh 1 1.1 2 110.0 3 -d1\nh 1 1.1 2 110.0 3 d1\n\n"
            "d1 60.0\n$end\n",
            {0, 1.5, 1.1, 1.1, 1.1, 0, 0, 110, 110, 110, 0, 0, 0, -60, 60},
            {1000, 1000, 1000, 1000, 1000, 1000, 1000, 0, 8},
            {1, 1, 1, 1, 1, 1, 1, -1, 1},
            1},
        ReadCase{"near-tetrahedral angles: 109.471221 reads 109.4712 and snaps, 109.47 stays",
                 "$zmatrix\nc\nh 1 1.09\nh 1 1.09 2 109.471221\nh 1 1.09 2 109.47 3 120.0\n$end\n",
                 {0, 1.09, 1.09, 1.09, 0, 0, T, 109.47, 0, 0, 0, 120.0},
                 {1000, 1000, 1000, 1000, 1000, 1000},
                 {1, 1, 1, 1, 1, 1},
                 0},
        ReadCase{"labels as references pick the first centre of that label",
                 "$zmatrix\no1\nh2 o1 0.96\nh3 o1 0.96 h2 104.5\n$end\n",
                 {0, 0.96, 0.96, 0, 0, 104.5, 0, 0, 0},
                 {1000, 1000, 1000},
                 {1, 1, 1},
                 0},
        ReadCase{"a blank line is an entry that names nothing; 3N entries fit",
                 "$zmatrix\nh\nh 1 r\n\nr 0.74\n\nq 1.0\nq2 2.0\nq3 3.0\nq4 4.0\n$end\n",
                 {0, 0.74, 0, 0, 0, 0},
                 {0},
                 {1},
                 1}));

// The negated first use of the golden fixture.
TEST_F(Zmat, ZmatReadNegatedFirstUseFixture) {
  const xal::ZmatTables t = read(fixture("negfirst.zmat"));
  ASSERT_EQ(t.natoms, 5);
  // Value 2 repeats the bond of value 1, value 7 the angle of value 6 and value 9 the dihedral of
  // value 8; value 3 is a plain number. The five zeros are the independent parameters that nvar
  // counts.
  const std::vector<int> ivar = {0, 1, 1000, 0, 0, 0, 6, 0, 8};
  for (std::size_t k = 0; k < ivar.size(); ++k) EXPECT_EQ(t.ivar[k], ivar[k]) << k + 1;
  // Value 8 is the dihedral of centre 4, the first use of d1 and a negated one. The sign is kept
  // apart from the name, so the parameter itself is 60 although the table holds -60.
  EXPECT_EQ(t.zsign[7], -1);
  EXPECT_EQ(t.nvar, 5);
  EXPECT_DOUBLE_EQ(t.zval[10 + 3], -60.0);  // dihedral of centre 4
  EXPECT_DOUBLE_EQ(t.zval[10 + 4], 60.0);
  EXPECT_EQ(xal::rtrim(t.zvname[8]), "d1");
}

TEST_F(Zmat, ZmatReadNameWithoutValueStopsWhateverTheOldWorkTable) {
  // The work table of a first read holds "0.74" as the value text of r; a
  // second file naming r without a value stops all the same.
  xal::ZmatTables t = read("$zmatrix\nh\nh 1 r\n\nr 0.74\n$end\n");
  EXPECT_DOUBLE_EQ(t.zval[1], 0.74);
  write_zmat("$zmatrix\nh\nh 1 r\n\nr\n$end\n");
  const auto stop = xaltest::expect_termination([&] {
    // RdZMAT is called directly on the tables of the first read, without a new count: the file
    // still has two centres, and the old contents must be there for the test to mean anything.
    xal::RdZMAT(2, t.zsym, t.ztok, t.zpar, t.parval, t.zval, t.iz, t.ivar, t.zvname, t.zsign,
                t.nvar);
  });
  EXPECT_EQ(stop.status, 9);
  EXPECT_NE(output().find("***ERROR*** Z-Matrix Parameter r has no value (line 1 of the "
                          "parameter list)"),
            std::string::npos)
      << output();
}

struct StopCase {
  const char* why;
  const char* text;
  // The two ways of stopping are checked differently: printed lines are searched for in order,
  // whereas the fatal message must match exactly.
  int status;                      // 9: errstop after "***ERROR***" lines; 1: fatalerr
  std::vector<std::string> lines;  // printed lines (status 9) or the fatal message
};

class ZmatStops : public Zmat, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ZmatStops, Refused) {
  const StopCase& c = GetParam();
  write_zmat(c.text);
  // Counting and reading are both inside the call, so a case may stop in either of them.
  const auto t = xaltest::expect_termination([&] {
    int n = 0, ierr = 0;
    xal::ChkZMAT(n, ierr);
    xal::ZmatTables z(n);
    xal::RdZMAT(n, z.zsym, z.ztok, z.zpar, z.parval, z.zval, z.iz, z.ivar, z.zvname, z.zsign,
                z.nvar);
  });
  EXPECT_EQ(t.status, c.status) << c.why;
  if (c.status == 9) {
    // Each message is printed with a newline before and after it, so two in a row are parted by an
    // empty line. The extra newline in front lets the first message match the same pattern as the
    // later ones.
    const std::string out = "\n" + output();
    std::size_t p = 0;
    for (const std::string& l : c.lines) {
      // Searching on from the start of the last match enforces the order. Going on from its end
      // would fail, because the newline that closes one message is also the first one the next
      // pattern needs.
      p = out.find("\n\n  " + l + "\n", p);
      EXPECT_NE(p, std::string::npos) << c.why << ": " << l << "\n" << out;
    }
  } else {
    EXPECT_EQ(fatal_message(), c.lines[0]) << c.why;
    EXPECT_NE(fatal_routine().find("Z-Matrix Read"), std::string::npos) << c.why;
  }
}

// Two cases sit right at a limit. Two centres allow 3N = 6 parameter entries, and the list r, a to
// f has 7. The name dihedral fills all eight characters, so -dihedral is cut to -dihedra, which is
// no known name and is then read as a number.
INSTANTIATE_TEST_SUITE_P(
    Files, ZmatStops,
    ::testing::Values(
        StopCase{"label first defined at the centre itself",
                 "$zmatrix\no\nh h 0.96\n$end\n",
                 9,
                 {"***ERROR*** Z-Matrix Line   2 refers to a not yet defined centre"}},
        StopCase{"several faulty centres print several messages",
                 "$zmatrix\no\nh\nh 1 -0.96 1 -104.5\n$end\n",
                 9,
                 {"***ERROR*** Z-Matrix Line   2 has multiple references to the same centre",
                  "***ERROR*** Z-Matrix Line   3 has multiple references to the same centre",
                  "***ERROR*** Z-Matrix Line   3 has a negative bond length",
                  "***ERROR*** Z-Matrix Line   3 has a negative bond angle"}},
        StopCase{"empty dihedral reference",
                 "$zmatrix\no\nh 1 0.96\nh 1 0.96 2 104.5\nf 2 1.0 1 100.0\n$end\n",
                 9,
                 {"***ERROR*** Z-Matrix Line   4 has no dihedral reference"}},
        StopCase{"a parameter named without a value, each such line reported",
                 "$zmatrix\no\nh 1 r\nh 1 r 2 a\n  \nr 0.96\na\nb\n$end\n",
                 9,
                 {"***ERROR*** Z-Matrix Parameter a has no value (line 2 of the parameter list)",
                  "***ERROR*** Z-Matrix Parameter b has no value (line 3 of the parameter list)"}},
        StopCase{"an angle reference without its angle",
                 "$zmatrix\no\nh 1 0.96\nh 1 0.96 2\n$end\n",
                 9,
                 {"***ERROR*** Z-Matrix Line   3 has no bond angle"}},
        StopCase{"a bond reference without its length, a dihedral reference without its angle",
                 "$zmatrix\no\nh 1\nh 1 0.96 2 104.5\nf 2 1.0 1 100.0 3\n$end\n",
                 9,
                 {"***ERROR*** Z-Matrix Line   2 has no bond length",
                  "***ERROR*** Z-Matrix Line   4 has no dihedral angle"}},
        StopCase{
            "reference that is neither label nor number",
            "$zmatrix\no\nh 1a 0.96\n$end\n",
            9,
            {"***ERROR*** Integer Expected on Z-Matrix Line:" + std::string(72, ' ') + "1a      "}},
        StopCase{"parameter value with an exponent",
                 "$zmatrix\nh\nh 1 r\n\nr 1.0e-3\n$end\n",
                 9,
                 {"***ERROR*** Real Number Expected for Z-Matrix Variable: 1.0e-3  "}},
        StopCase{"an eight-character name cannot be negated",
                 "$zmatrix\nc\nc 1 1.5\nh 1 1.1 2 110.0\nh 1 1.1 2 110.0 3 -dihedral\n\ndihedral "
                 "60.0\n$end\n",
                 9,
                 {"***ERROR*** Real Number Expected for Z-Matrix Variable: -dihedra"}},
        StopCase{"3N + 1 parameter entries",
                 "$zmatrix\nh\nh 1 r\n\nr 1.0\na 1\nb 1\nc 1\nd 1\ne 1\nf 1\n$end\n",
                 1,
                 {"Too Many Parameters in Z-Matrix Parameter List"}},
        StopCase{
            "no section line", "o\nh 1 0.96\n", 1, {"No $zmatrix section found on <zmat> file!"}},
        StopCase{"centre block runs into the end of the file",
                 "$zmatrix\no\nh 1 0.96\n",
                 1,
                 {"No End-of-File marker ($end) found on <zmat> file!"}}));

// ---------------------------------------------------------------- the file

TEST_F(Zmat, ZmatFileCheckWithoutFileReportsOnlyThroughIerr) {
  // n starts at 7 so that the reset to 0 can be seen. A missing file is only an error code for
  // ChkZMAT, which prints nothing, but a fatal stop for RdZMAT.
  int n = 7, ierr = 0;
  xal::ChkZMAT(n, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(output(), "");
  xaltest::expect_termination([&] {
    xal::ZmatTables z(1);
    xal::RdZMAT(1, z.zsym, z.ztok, z.zpar, z.parval, z.zval, z.iz, z.ivar, z.zvname, z.zsign,
                z.nvar);
  });
  EXPECT_EQ(fatal_message(), "Z-Matrix Read Requested but no <zmat> file found!");
}

TEST_F(Zmat, ZmatFileUpdateMatchesGolden) {
  xal::ZmatTables t = read(fixture("negfirst.zmat"));
  // Geometry with the ties of the file: both O-H 1.0, c and n at 109.5
  // degrees, the dihedral of c the negative of that of n.
  std::vector<V> p(5);
  // Centre 1 is at the origin, centre 2 on z and centre 3 in the xz plane, both at distance 1.0.
  // The last two are placed from centre 1 with the angle to centre 2 and the torsion to centre 3.
  // Parameters that share a name need equal values here, as the file has room for one number per
  // name.
  p[0] = {0, 0, 0};
  p[1] = {0, 0, 1.0};
  p[2] = {std::sin(105.0 * kPi / 180), 0, std::cos(105.0 * kPi / 180)};
  p[3] = nerf(p[2], p[1], p[0], 1.45, 109.5, -50.0);
  p[4] = nerf(p[2], p[1], p[0], 1.55, 109.5, 50.0);
  std::vector<double> xyz;
  for (const V& v : p) xyz.insert(xyz.end(), {v.x * kBohr, v.y * kBohr, v.z * kBohr});
  xal::UpdZMAT(5, xyz.data(), t.zsym, t.zval, t.iz, t.ivar, t.zvname, t.zsign);
  EXPECT_EQ(read_file("job.zmat"), fixture("negfirst_upd.zmat"));
  // UpdZMAT also refreshes the table, in degrees and with the sign of the centre: -50 for centre
  // 4, whose use of d1 is negated.
  EXPECT_NEAR(t.zval[10 + 3], -50.0, 1e-9);
  // Read back, the negated first use keeps its meaning.
  const xal::ZmatTables back = read(read_file("job.zmat"));
  // The tolerance is wider than for the table in memory, because the values have passed through
  // the limited decimals of the file.
  EXPECT_NEAR(back.zval[10 + 3], -50.0, 1e-6);
  EXPECT_NEAR(back.zval[10 + 4], 50.0, 1e-6);
  EXPECT_NEAR(back.zval[1], 1.0, 1e-6);
}

TEST_F(Zmat, ZmatFileUpdateTwoCentres) {
  xal::ZmatTables t = read("$zmatrix\nh\nh 1 r\n\nr 0.74\n$end\n");
  // The distance is 0.75 angstrom against 0.74 in the file, so the parameter line must change
  // while the centre line goes on naming r.
  const double xyz[6] = {0, 0, 0, 0, 0, 0.75 * kBohr};
  xal::UpdZMAT(2, xyz, t.zsym, t.zval, t.iz, t.ivar, t.zvname, t.zsign);
  EXPECT_EQ(read_file("job.zmat"),
            "$zmatrix\nh       \nh           1 r             \n\nr            0.750000\n$end\n");
}

TEST_F(Zmat, ZmatFileWriteKeepsCentreLinesAndDropsUnusedParameters) {
  xal::ZmatTables t = read(fixture("negfirst.zmat"));
  // This is the bond of centre 2, the first use of its parameter. The bond of centre 3 repeats it
  // and keeps its old number in the table, so the written value has to come from the first use.
  t.zval[1] = 0.97;
  t.zval[10 + 3] = -55.0;
  std::ofstream(dir / "job.coord") << "$coordinates\n$end\n";
  // WrZMAT is given neither labels nor references, so the centre lines can come only from the
  // existing file, which must be there. With the last argument true it also removes the .coord
  // file.
  xal::WrZMAT(5, t.zval, t.ivar, t.zvname, t.zsign, true);
  EXPECT_EQ(read_file("job.zmat"), fixture("negfirst_wr.zmat"));
  EXPECT_FALSE(std::filesystem::exists(dir / "job.coord"));
  // A missing .coord is no error.
  xal::WrZMAT(5, t.zval, t.ivar, t.zvname, t.zsign, true);
  EXPECT_EQ(read_file("job.zmat"), fixture("negfirst_wr.zmat"));
}

TEST_F(Zmat, ZmatFileWriteWithoutFileStops) {
  xal::ZmatTables t(2);
  xaltest::expect_termination([&] { xal::WrZMAT(2, t.zval, t.ivar, t.zvname, t.zsign, false); });
  EXPECT_EQ(fatal_message(), "No Z-Matrix file found in <WrZMAT>!");
  EXPECT_NE(fatal_routine().find("Z-Matrix Write"), std::string::npos);
}

// ---------------------------------------------------------------- zmatcart

// Tables of a 4-centre Z-matrix (angles in degrees here).
struct Z4 {
  std::vector<double> zval;
  std::vector<int> iz;
};
// Centre 4 takes its bond from a, its angle from b and its third coordinate from c, all relative
// to a fixed water. The angles are given in degrees but stored in radians, as zmatcart wants them,
// unlike the tables filled by RdZMAT. kind is 0 for a dihedral, 1 for a second bond angle and 2
// for an angle out of the plane.
Z4 z4(int a, int b, int c, double r, double ang, double third, int kind = 0) {
  // water: o; h 1 0.96; h 1 0.96 2 104.5; centre 4 as given
  const double d = kPi / 180.0;
  return {{0, 0.96, 0.96, r, 0, 0, 104.5 * d, ang * d, 0, 0, 0, third * d},
          {0, 1, 1, a, 0, 0, 2, b, 0, 0, 0, c, 0, 0, 0, kind}};
}

struct CartCase {
  int a, b, c;
};

class ZmatCartDihedral : public Zmat,
                         public ::testing::WithParamInterface<std::tuple<CartCase, double>> {};

TEST_P(ZmatCartDihedral, TorsionComesBack) {
  const auto [refs, phi] = GetParam();
  const Z4 z = z4(refs.a, refs.b, refs.c, 1.3, 100.0, phi);
  double xyz[12];
  xal::zmatcart(4, z.zval, z.iz, xyz);
  // Water as the Z-matrix frame puts it.
  const double a = 104.5 * kPi / 180;
  // The frame is fixed by the first three centres: centre 1 at the origin, centre 2 on the
  // positive z axis, centre 3 in the xz plane with positive x. Other tests rely on centre 1 being
  // at the origin.
  EXPECT_NEAR(xyz[5], 0.96, 1e-14);
  EXPECT_NEAR(xyz[6], 0.96 * std::sin(a), 1e-14);
  EXPECT_NEAR(xyz[7], 0.0, 1e-14);
  EXPECT_NEAR(xyz[8], 0.96 * std::cos(a), 1e-14);
  const V p4 = at(xyz, 4), pa = at(xyz, refs.a), pb = at(xyz, refs.b), pc = at(xyz, refs.c);
  EXPECT_NEAR(dist(p4, pa), 1.3, 1e-12);
  EXPECT_NEAR(angle_deg(p4, pa, pb), 100.0, 1e-10);
  // The formula may return -180 where 180 was asked for. The plain difference of 360 would fail,
  // but wrapping makes it 0.
  EXPECT_NEAR(angdiff(torsion_deg(p4, pa, pb, pc), phi), 0.0, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ZmatCartDihedral,
    ::testing::Combine(::testing::Values(CartCase{1, 2, 3},  // A-B on z: exchanged axes
                                         CartCase{2, 1, 3},  // the same, reversed
                                         CartCase{3, 1, 2},  // general frame
                                         CartCase{1, 3, 2}),
                       ::testing::Values(0.0, 60.0, -60.0, 180.0)));

TEST_F(Zmat, ZmatCartThirdCentreOnSecond) {
  // h 1 1.0; h 2 0.8 1 70: angle at centre 2, z measured down from it.
  const double d = kPi / 180;
  const std::vector<double> zval = {0, 1.0, 0.8, 0, 0, 70 * d, 0, 0, 0};
  const std::vector<int> iz = {0, 1, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  double xyz[9];
  xal::zmatcart(3, zval, iz, xyz);
  // Centre 2 is at z = 1.0 and the angle opens from the direction back to centre 1, so z is 1.0 -
  // 0.8 cos 70 = 0.726 and x is 0.8 sin 70 = 0.752.
  EXPECT_NEAR(xyz[6], 0.8 * std::sin(70 * d), 1e-15);
  EXPECT_NEAR(xyz[8], 1.0 - 0.8 * std::cos(70 * d), 1e-15);
  EXPECT_NEAR(angle_deg(at(xyz, 3), at(xyz, 2), at(xyz, 1)), 70.0, 1e-10);
}

TEST_F(Zmat, ZmatCartTwoBondAngles) {
  // Centre 4 at 100 degrees to centre 2 and 110 degrees to centre 3, seen from 1.
  Z4 z = z4(1, 2, 3, 1.2, 100.0, 110.0, 1);
  double xyz[12];
  xal::zmatcart(4, z.zval, z.iz, xyz);
  const V p4 = at(xyz, 4), p1 = at(xyz, 1);
  EXPECT_NEAR(dist(p4, p1), 1.2, 1e-12);
  EXPECT_NEAR(angle_deg(p4, p1, at(xyz, 2)), 100.0, 1e-10);
  EXPECT_NEAR(angle_deg(p4, p1, at(xyz, 3)), 110.0, 1e-10);
  // On the side of u1 x u2.
  EXPECT_GT(dot(sub(p4, p1), cross(at(xyz, 2), at(xyz, 3))), 0.0);
  EXPECT_EQ(output(), "");
  // Angles no position satisfies: one message, coordinates all the same.
  z = z4(1, 2, 3, 1.2, 10.0, 170.0, 1);
  xal::zmatcart(4, z.zval, z.iz, xyz);
  EXPECT_EQ(output(), "\n  ***ERROR*** Bad Bend Pair at atom      1\n");
  // Bad angles do not stop the conversion, so the coordinates must still be finite numbers.
  EXPECT_TRUE(std::isfinite(xyz[9]) && std::isfinite(xyz[10]) && std::isfinite(xyz[11]));
}

TEST_F(Zmat, ZmatCartOutOfPlane) {
  for (double beta : {30.0, -30.0}) {
    // The third value is now the angle between the bond and the plane of centres 1, 2 and 3,
    // positive on the side of the normal (2 - 1) x (3 - 1). Both signs are tried, so a placement
    // that ignores the side would fail.
    const Z4 z = z4(1, 2, 3, 1.1, 120.0, beta, 2);
    double xyz[12];
    xal::zmatcart(4, z.zval, z.iz, xyz);
    const V p1 = at(xyz, 1), e = unit(sub(at(xyz, 4), p1));
    const V nrm = unit(cross(sub(at(xyz, 2), p1), sub(at(xyz, 3), p1)));
    EXPECT_NEAR(dist(at(xyz, 4), p1), 1.1, 1e-12);
    EXPECT_NEAR(angle_deg(at(xyz, 4), p1, at(xyz, 2)), 120.0, 1e-10);
    EXPECT_NEAR(std::asin(dot(e, nrm)) * 180 / kPi, beta, 1e-10);
  }
}

TEST_F(Zmat, ZmatCartStopsOnCoincidentReferences) {
  // A and B at one place (centre 2 at zero distance).
  const std::vector<double> zval = {0, 0.0, 1.0, 1.0, 0, 0, 1.0, 1.0, 0, 0, 0, 0.5};
  const std::vector<int> iz = {0, 1, 1, 2, 0, 0, 2, 1, 0, 0, 0, 3, 0, 0, 0, 0};
  double xyz[12];
  const auto t = xaltest::expect_termination([&] { xal::zmatcart(4, zval, iz, xyz); });
  EXPECT_EQ(t.status, 9);
  EXPECT_EQ(output(), "\n  ***ERROR*** Atoms      1 and      2 Are Coincident!\n");
}

TEST_F(Zmat, ZmatCartStopsOnUndefinedReference) {
  // A reference outside 1..i-1 cannot be converted.
  const std::vector<double> zval = {0, 1.0, 1.0, 1.0, 0, 0, 1.0, 1.0, 0, 0, 0, 0.5};
  // The dihedral reference of centre 4 is 0, below the first centre, while its bond and angle
  // references are valid.
  const std::vector<int> iz = {0, 1, 1, 2, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  double xyz[12];
  const auto t = xaltest::expect_termination([&] { xal::zmatcart(4, zval, iz, xyz); });
  EXPECT_EQ(t.status, 9);
  EXPECT_NE(output().find("***ERROR*** Z-Matrix Line   4 refers to a not yet defined centre"),
            std::string::npos);
}

// ---------------------------------------------------------------- print, dummies

TEST_F(Zmat, PrnZMATLayout) {
  const std::vector<std::string> zsym = {"o", "h", "h", "x1"};
  // The angles are in degrees here, as they come from RdZMAT, not in radians as for zmatcart.
  const std::vector<double> zval = {0, 0.96, 0.96, 1.0, 0, 0, 104.5, 90.0, 0, 0, 0, -180.0};
  const std::vector<int> iz = {0, 1, 1, 1, 0, 0, 2, 2, 0, 0, 0, 3, 0, 0, 0, 0};
  xal::PrnZMAT(6, 4, zsym, zval, iz);
  EXPECT_EQ(output(),
            "\n           Z-Matrix  (Angstroms and Degrees)\n\n"
            "    1  o       \n"
            "    2  h           1   0.960000\n"
            "    3  h           1   0.960000    2   104.5000\n"
            "    4  x1          1   1.000000    2    90.0000    3  -180.0000\n");
}

TEST_F(Zmat, DropdumKeepsRealCentresInOrder) {
  std::vector<std::string> lab = {"c", "x", "h", "xe", "du", "q1", "Du", "X"};
  std::vector<double> xyz;
  for (int i = 0; i < 8; ++i) xyz.insert(xyz.end(), {double(i), 10.0 + i, 20.0 + i});
  int nreal = 0;
  // Input and output are the same arrays, so kept centres move down over dropped ones, which works
  // because a centre never moves up. The labels tell what counts as a dummy: x, du, q1 and Du go,
  // while xe and the capital X stay.
  xal::dropdum(8, lab, xyz.data(), nreal, lab, xyz.data());
  ASSERT_EQ(nreal, 4);
  const std::vector<std::string> keep = {"c", "h", "xe", "X"};
  // Places of the kept centres in the old list. Each z was set to 20 plus the old index, so the
  // coordinates show which centre they came from and must have moved with the labels.
  const int from[4] = {0, 2, 3, 7};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(lab[std::size_t(k)], keep[std::size_t(k)]);
    EXPECT_EQ(xyz[std::size_t(3 * k + 2)], 20.0 + from[k]);
  }
}

}  // namespace
