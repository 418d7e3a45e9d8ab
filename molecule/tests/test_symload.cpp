// Loading of the symmetry file.
//   Subgroups      the diagonal operations of hand-built groups: codes, nsym,
//                  ngener, the name, the printed line, the image tables and
//                  the symmetry block
//   Dummies        a table of the real atoms of its own, dummy rows 0
//   Reload         a second geometry: the same tables when they fit, new
//                  ones for more centres, more atoms or the first dummies
//   Stops          no operation block, no equivalent-atoms array
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/symfile.h"
#include "molecule/symload.h"
#include "molecule/tests/geomjob.h"
#include "molecule/tests/symtest.h"

namespace {

using geomtest::GeomJob;
using symtest::Mat;

// Images of the centres under each operation, by nearest position.
std::vector<int> images_of(const symtest::Molecule& m, const std::vector<Mat>& ops, int ld) {
  // Matrices are held by columns, so element (a, b) of an operation is at a + 3b, and the image of
  // centre i under operation k goes to row i of column k. ld is the column length and must not be
  // less than the number of centres; rows past the molecule stay 0.
  const int n = m.natoms();
  std::vector<int> t(std::size_t(ld) * ops.size(), 0);
  for (std::size_t k = 0; k < ops.size(); ++k)
    for (int i = 0; i < n; ++i) {
      double v[3] = {0, 0, 0};
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) v[a] += ops[k][std::size_t(a + 3 * b)] * m.xyz[std::size_t(3 * i + b)];
      for (int j = 0; j < n; ++j) {
        double d = 0;
        for (int a = 0; a < 3; ++a) d += std::abs(v[a] - m.xyz[std::size_t(3 * j + a)]);
        // Centres count from 1, which leaves 0 to mean that no centre was found. The loop runs on
        // after a hit, so the last centre within the limit is the one kept.
        if (d < 1e-8) t[std::size_t(i) + std::size_t(ld) * k] = j + 1;
      }
    }
  return t;
}

// One hand-built group and what symload must make of it. ops is the whole group with the identity,
// while codes lists the expected diagonal operations without it, as numbers 1 to 7 in rising
// order. The number of codes is the expected nsym and equals 2^ngener - 1: 7 codes from 3
// generators for d2h, none from 0 for c1.
struct Case {
  const char* group;
  symtest::Molecule mol;
  std::vector<Mat> ops;
  std::vector<int> codes;
  const char* abelian;
  int ngener;
};

// The codes follow from the signs on the diagonals: c2v has two reflections, diag(-1, 1, 1) and
// diag(1, -1, 1), and the half turn diag(-1, -1, 1), hence 1, 2 and 4. c3v keeps code 2 alone, as
// its other operations besides the identity are not diagonal. Other tests pick cases by index, so
// the order matters.
std::vector<Case> cases() {
  using namespace symtest;
  const double pi = std::numbers::pi;
  return {
      {"c2v ", water(), c2v(), {1, 2, 4}, "c2v", 2},
      {"d*h ", linear_xyx(), dinfh(), {1, 2, 3, 4, 5, 6, 7}, "d2h", 3},
      {"c3v ", ammonia(), c3v(), {2}, "cs ", 1},
      {"td  ", methane(), td(), {4, 5, 6}, "d2 ", 2},
      {"c2h ", linear_xyx(), closure({rotation(0, 0, 1, pi), diag(-1, -1, -1)}), {3, 4, 7}, "c2h", 2},
      {"ci  ", linear_xyx(), {unit(), diag(-1, -1, -1)}, {7}, "ci ", 1},
      {"c2  ", water(), {unit(), rotation(0, 0, 1, pi)}, {4}, "c2 ", 1},
      {"c1  ", water(), {unit()}, {}, "c1 ", 0},
  };
}

// A test calls write to lay down the input files, then symload to fill the tables in the pool, and
// compares what table reads back with expected_images.
class Load : public GeomJob {
 protected:
  // .control, .coord and .sym of a molecule with ndum2 uncharged dummies
  // appended at the origin, and a nuclear-data block for it.
  void write(const symtest::Molecule& m, std::string_view group, const std::vector<Mat>& ops,
             int ndum2 = 0) {
    const int nreal = m.natoms(), n = nreal + ndum2;
    std::vector<geomtest::Centre> c;
    for (int i = 0; i < nreal; ++i)
      c.push_back({m.labels[std::size_t(i)].c_str(), 1.0, m.xyz[std::size_t(3 * i)], m.xyz[std::size_t(3 * i + 1)], m.xyz[std::size_t(3 * i + 2)]});
    for (int d = 0; d < ndum2; ++d) c.push_back({"x", 0.0, 0, 0, 0});
    const auto rec = geomtest::records(c);
    const std::vector<double> mass(std::size_t(n), 1.0);
    const std::vector<int> b = {0, n};
    const double f[3] = {0, 0, 0};
    xal::WrGEOM(n, 0, ndum2, rec.data(), 1, b, mass.data(), 0.0, 1, 0, 0, 1, 0.0, 1e-5, true, true,
                false, f);
    // The images cover the real atoms alone, in columns of nreal rows, so the symmetry file says
    // nothing of the dummies and symload has to supply their rows.
    const auto img = images_of(m, ops, nreal);
    const Mat R = symtest::unit();
    const std::vector<int> uniq = {1};
    xal::WrSYM(nreal, R.data(), group, int(ops.size()), 0, 1, uniq, symtest::flat(ops), img);
    // The geometry ends up in this block of five doubles per centre, so its offset has to be
    // stored under inuc before symload runs. Each call takes a new block of the size its own
    // molecule needs.
    int inuc = 0;
    xal::getmem(5 * n, inuc);
    xal::setival("inuc", inuc);
  }
  static std::vector<int> table(const char* key, int count) {
    std::vector<int> t(static_cast<std::size_t>(count));
    // The value stored under the key is an offset into the pool, which bl turns into a pointer.
    // igetat counts the integers from 1, hence k + 1.
    const double* p = xal::bl(xal::getivalf(key));
    for (int k = 0; k < count; ++k) xal::igetat(p, k + 1, t[std::size_t(k)]);
    return t;
  }
  // Expected SymNuPr: the images of the operation with each code's diagonal.
  static std::vector<int> expected_images(const Case& c, int natoms) {
    // Column s belongs to codes[s], not to code s + 1: for c2v the third column is that of code 4.
    // Columns past the last code stay 0, and so do the rows from nreal on, those of the dummies.
    const int nreal = c.mol.natoms();
    const auto img = images_of(c.mol, c.ops, nreal);
    static const int diag[7][3] = {{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {-1, -1, 1},
                                   {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
    std::vector<int> t(std::size_t(7 * natoms), 0);
    for (std::size_t s = 0; s < c.codes.size(); ++s) {
      const int* d = diag[c.codes[s] - 1];
      for (std::size_t k = 0; k < c.ops.size(); ++k) {
        const Mat& o = c.ops[k];
        // The three diagonal elements are enough, because an orthogonal matrix with 1 or -1 in
        // each diagonal place has zeros everywhere else. A threefold rotation about z has -0.5
        // there and matches no row of diag.
        if (std::abs(o[0] - d[0]) + std::abs(o[4] - d[1]) + std::abs(o[8] - d[2]) < 1e-9)
          for (int i = 0; i < nreal; ++i)
            t[std::size_t(i) + std::size_t(natoms) * s] = img[std::size_t(i) + std::size_t(nreal) * k];
      }
    }
    return t;
  }
};

// The cases run in one job and one pool, so later ones load after tables have been filled. c1
// comes last and expects zeros throughout, which fails if entries of an earlier group survive.
TEST_F(Load, Subgroups) {
  for (const Case& c : cases()) {
    write(c.mol, c.group, c.ops);
    const int n = c.mol.natoms();
    // The search for the printed line starts here, so that output of an earlier case cannot
    // satisfy it.
    const std::size_t before = output().size();
    xal::symload(n, n, nullptr, nullptr, nullptr);
    const int nsym = int(c.codes.size());
    EXPECT_EQ(xal::getivalf("nsym"), nsym) << c.group;
    EXPECT_EQ(xal::getivalf("ngener"), c.ngener) << c.group;
    EXPECT_EQ(xal::getchtrim("Sflies"), xal::rtrim(c.group));
    EXPECT_EQ(xal::getchtrim("Abelian"), xal::rtrim(c.abelian));
    std::vector<int> codes = c.codes;
    codes.resize(7, 0);
    EXPECT_EQ(table("nsyo", 7), codes) << c.group;
    EXPECT_EQ(xal::symblock[0], nsym);
    EXPECT_EQ(std::vector<int>(xal::symblock + 1, xal::symblock + 8), codes);
    EXPECT_EQ(table("SymNuPr", 7 * n), expected_images(c, n)) << c.group;
    EXPECT_EQ(xal::getivalf("SymNuPr1"), xal::getivalf("SymNuPr"));
    // The blank that fills a two-letter name is kept, so the line for cs must end in "CS " before
    // the newline, although the stored name is compared trimmed.
    std::string up = c.abelian;
    for (char& ch : up) ch = char(std::toupper(ch));
    EXPECT_NE(output().find("   Largest Abelian subgroup of the molecular point group is " + up + "\n",
                            before),
              std::string::npos)
        << c.group;
    // The final geometry is in the nuclear-data block.
    const double* rec = xal::bl(xal::getivalf("inuc"));
    EXPECT_NEAR(rec[5 * (n - 1) + 3], c.mol.xyz[std::size_t(3 * n - 1)], 1e-13);
  }
}

// symload gets 4 centres, 3 of them real. One table cannot serve both counts, as the columns have
// 4 and 3 rows: the image of centre 1 under the second operation is entry 5 of SymNuPr but entry 4
// of SymNuPr1.
TEST_F(Load, DummiesGetRowsOfZeros) {
  const Case c = cases()[0];
  write(c.mol, c.group, c.ops, 1);
  xal::symload(4, 3, nullptr, nullptr, nullptr);
  EXPECT_NE(xal::getivalf("SymNuPr1"), xal::getivalf("SymNuPr"));
  EXPECT_EQ(table("SymNuPr", 28), expected_images(c, 4));
  EXPECT_EQ(table("SymNuPr1", 21), expected_images(c, 3));
}

// An equal offset means that a table was reused, a different one that a new table was made. The
// steps depend on their order, since what fits is set by the sizes before: 21 entries for 3
// centres, then 28, then 35.
TEST_F(Load, ReloadReusesOrGrowsTables) {
  const auto all = cases();
  const Case& water = all[0];
  write(water.mol, water.group, water.ops);
  xal::symload(3, 3, nullptr, nullptr, nullptr);
  const int first = xal::getivalf("SymNuPr"), syo = xal::getivalf("nsyo");

  // Same size: the same tables, refilled (c2 now).
  write(all[6].mol, all[6].group, all[6].ops);
  // c2v filled three columns and c2 has a single code, so comparing all 21 entries also shows that
  // the other two columns were cleared.
  xal::symload(3, 3, nullptr, nullptr, nullptr);
  EXPECT_EQ(xal::getivalf("SymNuPr"), first);
  EXPECT_EQ(xal::getivalf("nsyo"), syo);
  EXPECT_EQ(table("SymNuPr", 21), expected_images(all[6], 3));

  // The first dummy centre: a table of the real atoms of its own.
  write(water.mol, water.group, water.ops, 1);
  xal::symload(4, 3, nullptr, nullptr, nullptr);
  const int second = xal::getivalf("SymNuPr");
  EXPECT_NE(second, first);
  EXPECT_NE(xal::getivalf("SymNuPr1"), second);
  EXPECT_EQ(table("SymNuPr", 28), expected_images(water, 4));
  EXPECT_EQ(table("SymNuPr1", 21), expected_images(water, 3));

  // More real atoms than the tables hold.
  const Case& ch4 = all[3];
  write(ch4.mol, ch4.group, ch4.ops);
  xal::symload(5, 5, nullptr, nullptr, nullptr);
  EXPECT_NE(xal::getivalf("SymNuPr"), second);
  EXPECT_EQ(table("SymNuPr", 35), expected_images(ch4, 5));
  EXPECT_EQ(xal::getivalf("SymNuPr1"), xal::getivalf("SymNuPr"));

  // As many centres, fewer real atoms: SymNuPr kept, a real-atom table of
  // its own; then more real atoms than that table holds: a new one.
  const int third = xal::getivalf("SymNuPr");
  write(water.mol, water.group, water.ops, 2);
  xal::symload(5, 3, nullptr, nullptr, nullptr);
  EXPECT_EQ(xal::getivalf("SymNuPr"), third);
  const int real3 = xal::getivalf("SymNuPr1");
  EXPECT_NE(real3, third);
  EXPECT_EQ(table("SymNuPr", 35), expected_images(water, 5));
  EXPECT_EQ(table("SymNuPr1", 21), expected_images(water, 3));
  const Case& nh3 = all[2];
  // Ammonia has 4 real atoms and needs 28 entries, more than the 21 of water in the step before,
  // while its 5 centres still fit the 35 entries of SymNuPr.
  write(nh3.mol, nh3.group, nh3.ops, 1);
  xal::symload(5, 4, nullptr, nullptr, nullptr);
  EXPECT_EQ(xal::getivalf("SymNuPr"), third);
  EXPECT_NE(xal::getivalf("SymNuPr1"), real3);
  EXPECT_NE(xal::getivalf("SymNuPr1"), third);
  EXPECT_EQ(table("SymNuPr", 35), expected_images(nh3, 5));
  EXPECT_EQ(table("SymNuPr1", 28), expected_images(nh3, 4));
}

TEST_F(Load, Stops) {
  const Case c = cases()[0];
  write(c.mol, c.group, c.ops);
  // write left a complete set of files and only the .sym is replaced here. The stream is a
  // temporary that closes at the end of the statement, so the text is in the file before symload
  // opens it.
  std::ofstream("job.sym") << "$symmetry\n$group  c2v \n$natoms    3\n$ntrans    4\n$end\n";
  xaltest::expect_termination([] { xal::symload(3, 3, nullptr, nullptr, nullptr); });
  EXPECT_EQ(fatal_message(), "No Symmetry Operations found on <sym> file!");
  EXPECT_EQ(fatal_routine(), "** Error no. 4 in GEOMETRY module **");

  // The operation is complete this time, so loading gets past error 4. The images under the
  // heading $equivalent_atoms: are expected not to count as the array, which leads to error 5.
  std::ofstream("job.sym") << "$group  c1  \n$ntrans    1\nsymmetry_operation:     1\n"
                              "    1.00000000000000    0.00000000000000    0.00000000000000\n"
                              "    0.00000000000000    1.00000000000000    0.00000000000000\n"
                              "    0.00000000000000    0.00000000000000    1.00000000000000\n"
                              "$equivalent_atoms:\n   1   2   3\n$end\n";
  xaltest::expect_termination([] { xal::symload(3, 3, nullptr, nullptr, nullptr); });
  EXPECT_EQ(fatal_message(), "Equivalent atoms array missing from <sym> file!");
  EXPECT_EQ(fatal_routine(), "** Error no. 5 in GEOMETRY module **");
}

}  // namespace
