// The converter run as a program: golden standard output and exit status
// for every style and edge case, numbers against closed forms, and the
// foreign styles against Open Babel 3.1.1 (committed references).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/childproc.h"

namespace {

namespace fs = std::filesystem;
// The folder of committed fixtures and references, set by the build.
const std::string kData = XYZMORPH_TEST_DATA;

std::string slurp(const std::string& p) { return childproc::file_text(p); }

// A fresh folder for one test or one case, deleted with everything in it when the object goes. If
// mkdtemp fails, path stays empty and the tests do not check for it.
struct Folder {
  std::string path;
  Folder() {
    std::string t = (fs::temp_directory_path() / "xyzmorph-test-XXXXXX").string();
    if (::mkdtemp(t.data())) path = t;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // A name ending in "/" is made a folder.
  std::string put(const std::string& name, const std::string& text) const {
    if (name.ends_with('/'))
      fs::create_directory(path + "/" + name);
    else
      std::ofstream(path + "/" + name, std::ios::binary) << text;
    return name;
  }
};

using Result = childproc::Output;

// Runs the program inside the folder, so the files are given by bare names and the messages quote
// them without a path. TMPDIR is the same folder: the converter's private folders appear there,
// and one left behind would be seen by the check in GoldenOutputs.
Result run(const Folder& d, std::vector<std::string> args) {
  args.insert(args.begin(), XYZMORPH_PROGRAM);
  return childproc::run_in(d.path, args, {"PATH=/usr/bin:/bin", "TMPDIR=" + d.path}, "/dev/null", 60.0);
}

// Spells out the output line independently of write_block, so a change of format there fails the
// tests. With a symbol of up to 8 characters the line is 48 characters long, its line end
// included; the methane check below cuts by that length.
std::string line(double x, double y, double z, const char* sym) {
  char b[128];
  std::snprintf(b, sizeof b, " %10.6f  %10.6f  %10.6f    %-8s\n", x, y, z, sym);
  return b;
}

// The lines must already end in a line end, as line() makes them.
std::string block(const std::vector<std::string>& lines) {
  std::string s = "$coord 1.0\n";
  for (const auto& l : lines) s += l;
  return s + "$end\n";
}

// cnvmain puts a blank before every usage line, so the empty first and last entries come out as a
// line of one blank.
const std::string kUsage =
    " \n Usage: xyzmorph <input_file> <input_style>\n <input_style> may be:\n \n"
    "    inp  - standard xal input file\n    rv90 - old Rovena 90 geometry format\n"
    "    pdb  - protein data base file\n    mop  - MOPAC Z-matrix format\n"
    "    car  - Biosym <car> file\n    zmat - Z matrix\n    hin  - Hyperchem input\n \n";

const std::string kWaterXyz = "O 0.0 0.0 0.0\nH 0.0 0.757 0.586\nH 0.0 -0.757 0.586\n";

// The symbols are lower case although the input writes O and H, because the reader lowers them.
std::string water_block() {
  return block({line(0, 0, 0, "o"), line(0, 0.757, 0.586, "h"), line(0, -0.757, 0.586, "h")});
}

// Radians in one degree.
constexpr double kDeg = 0.017453292519943295;

// The first bytes of a PNG picture: binary, a NUL and line ends inside.
const std::string kPicture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\xff\xfe\n\x08\x06", 25);

// One run of the program: the files to create, the arguments, and the exact standard output and
// exit status expected. Standard error is only searched for a text, so its wording may go on after
// it.
struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> args;
  std::string out;
  int status;
  std::string err_has;  // a text standard error must hold ("" for empty)
};

// Compares whole outputs, so spacing, line ends and the order of the centres all count. A new
// style or error message belongs in this table.
TEST(Xyzmorph, GoldenOutputs) {
  // The third centre of the water Z-matrix in closed form. The first centre is at the origin, the
  // second on the z axis and the third in the xz plane, so 0.96 at 104.5 degrees gives x near
  // 0.9294 and z near -0.2404.
  const double h3x = 0.96 * std::sin(104.5 * kDeg), h3z = 0.96 * std::cos(104.5 * kDeg);
  // R and A are looked up under "Variables:", so both the deck case and the file case also
  // exercise named values.
  const std::string zmat_water = "O\nH 1 R\nH 1 R 2 A\nVariables:\nR=0.96\nA=104.5\n\n";
  // The atom line ends in blanks here but not in the expected output: the copy trims the right end
  // of every line.
  const std::string xlb =
      "$ident: XLB (Orvane builder file)\n$coord 0.52917706\n"
      "   0.0000000000    0.0000000000    0.0000000000      o  O.3    O_3   \n$end\n";
  // In the "dummies" case x1, q and du vanish, and the 2e6 on the q line is no error because that
  // centre is never printed; xe, XE and c1 stay, and 999.9999994 just fits as 999.999999. In
  // "comments and the end card" the word scf ends the geometry, so the H after it is not read.
  // "three arguments" expects the usage followed by a normal block. A name ending in "/" makes a
  // folder instead of a file.
  const Case cases[] = {
      {"xyz style", {{"w.xyz", kWaterXyz}}, {"w.xyz", "xyz"}, water_block(), 0, ""},
      {"read style", {{"w.xyz", kWaterXyz}}, {"w.xyz", "read"}, water_block(), 0, ""},
      {"three arguments", {{"w.xyz", kWaterXyz}}, {"w.xyz", "xyz", "more"}, kUsage + water_block(), 0, ""},
      {"no arguments", {}, {}, kUsage, 1, "xyzmorph: no input file given"},
      {"missing file", {}, {"none.xyz", "xyz"}, "", 1, "xyzmorph: no input file none.xyz"},
      {"capitals", {{"w.pdb", "END\n"}}, {"w.pdb", "PDB"}, " Unrecognized input format - BYE!\n", 1, ""},
      {"unknown style", {{"w.xyz", kWaterXyz}}, {"w.xyz", "mol"}, " Unrecognized input format - BYE!\n", 1, ""},
      {"deck in bohr", {{"h2.inp", "TEXT=h2\ngeom=xal bohr\nH 0 0 0\nH 0 0 1.4\n"}}, {"h2.inp", "inp"},
       block({line(0, 0, 0, "h"), line(0, 0, 1.4 * 0.5291772486020578, "h")}), 0, ""},
      {"deck naming no style", {{"d.inp", "GEOM\nO 0 0 0\nBASIS=sto-3g\n"}}, {"d.inp", "inp"},
       block({line(0, 0, 0, "o")}), 0, ""},
      {"deck referencing its atoms", {{"w.xyz", kWaterXyz}, {"d.inp", "geom=xal file=w.xyz\nscf\n"}},
       {"d.inp", "inp"}, water_block(), 0, ""},
      {"deck copying a builder file", {{"w.xlb", xlb}, {"d.inp", "GEOM=XLB FILE=w.xlb\n"}}, {"d.inp", "inp"},
       "$ident: XLB (Orvane builder file)\n$coord 0.52917706\n"
       "   0.0000000000    0.0000000000    0.0000000000      o  O.3    O_3\n$end\n",
       0, ""},
      {"z-matrix in a deck", {{"z.inp", "TEXT=water\nGEOM=ZMAT\n" + zmat_water}}, {"z.inp", "inp"},
       block({line(0, 0, 0, "o"), line(0, 0, 0.96, "h"), line(h3x, 0, h3z, "h")}), 0, ""},
      {"z-matrix file", {{"w.zmat", zmat_water}}, {"w.zmat", "zmat"},
       block({line(0, 0, 0, "o"), line(0, 0, 0.96, "h"), line(h3x, 0, h3z, "h")}), 0, ""},
      {"z-matrix dummy centre", {{"x.zmat", "O\nX 1 1.0\nH 1 0.96 2 90.0\n"}}, {"x.zmat", "zmat"},
       block({line(0, 0, 0, "o"), line(0.96 * std::sin(90 * kDeg), 0, 0.96 * std::cos(90 * kDeg), "h")}), 0, ""},
      {"dummies",
       {{"m.xyz", "C 999.9999994 -99.9999994 0\nx1 0 0 1\nq 0 0 2e6\ndu 0 0 3\nxe 0 0 4\nc1 0 0 5\nXE 1 1 1\n"}},
       {"m.xyz", "xyz"},
       "$coord 1.0\n" + line(999.999999, -99.999999, 0, "c") + line(0, 0, 4, "xe") +
           line(0, 0, 5, "c1") + line(1, 1, 1, "xe") + "$end\n",
       0, ""},
      {"comments and the end card",
       {{"c.xyz", "! water\n? more\n$ignored\nO 0 0 0\nscf\nH 0 0 1\n"}}, {"c.xyz", "xyz"},
       block({line(0, 0, 0, "o")}), 0, ""},
      {"pdb names", {{"p.pdb", slurp(kData + "/peptide.pdb")}}, {"p.pdb", "pdbx"},
       block({line(-0.966, 0.493, 1.5, "n"), line(0.257, 0.418, 0.692, "c"),
              line(-0.094, 0.017, -0.716, "c"), line(-1.056, -0.682, -0.923, "o"),
              line(3.1, -2.2, 4.05, "ca")}),
       0, ""},
      {"car molecules", {{"t.car", slurp(kData + "/two.car")}}, {"t.car", "car"},
       block({line(0, 0, 0.1173, "o"), line(0, 0.7572, -0.4692, "h"), line(0, -0.7572, -0.4692, "h"),
              line(3, 0, 0, "n"), line(3, 0.9377, 0.3816, "h"), line(3.8121, -0.4689, 0.3816, "h"),
              line(2.1879, -0.4689, 0.3816, "h")}),
       0, ""},
      {"rv90", {{"r.rv90", "? an old file\nn=O         8000000         0         0         0\n"
                           "n=H         1000000         0    757000    586000\nend\n"}},
       {"r.rv90", "rv90"}, block({line(0, 0, 0, "o"), line(0, 0.757, 0.586, "h")}), 0, ""},
      {"pdb name that is no element",
       {{"h.pdb", "ATOM      1 HB12 ALA A   1       1.000   2.000   3.000  1.00  0.00           H\nEND\n"}},
       {"h.pdb", "pdb"}, block({line(1, 2, 3, "hb")}), 0, ""},
      {"car element that is no element",
       {{"l.car", "!BIOSYM archive 3\nPBC=OFF\ntitle\n!DATE\n"
                  "LP1      0.000000000    0.000000000    1.000000000 MOL  1     lp       Lp  0.000\nend\nend\n"}},
       {"l.car", "car"}, block({line(0, 0, 1, "lp")}), 0, ""},
      {"hyperchem lines in a deck", {{"h.inp", "TEXT=x\ngeom=hin\natom 1 - O OW - 0 0.5 0 0.1 1 2 s\n"}},
       {"h.inp", "inp"}, block({line(0.5, 0, 0.1, "o")}), 0, ""},
      {"car file referenced by a deck", {{"t.car", slurp(kData + "/two.car")}, {"c.inp", "GEOM=CAR FILE=t.car\n"}},
       {"c.inp", "inp"},
       block({line(0, 0, 0.1173, "o"), line(0, 0.7572, -0.4692, "h"), line(0, -0.7572, -0.4692, "h"),
              line(3, 0, 0, "n"), line(3, 0.9377, 0.3816, "h"), line(3.8121, -0.4689, 0.3816, "h"),
              line(2.1879, -0.4689, 0.3816, "h")}),
       0, ""},
      // Nothing to convert, or a value the block cannot hold: refused, naming file and line.
      {"empty file", {{"e.xyz", ""}}, {"e.xyz", "xyz"}, "", 1, "xyzmorph: e.xyz is empty"},
      {"empty deck", {{"e.inp", ""}}, {"e.inp", "inp"}, "", 1, "xyzmorph: e.inp is empty"},
      {"folder", {{"f.xyz/", ""}}, {"f.xyz", "xyz"}, "", 1, "xyzmorph: f.xyz is a folder"},
      {"folder as a deck", {{"f.inp/", ""}}, {"f.inp", "inp"}, "", 1, "xyzmorph: f.inp is a folder"},
      {"picture as a deck", {{"p.inp", kPicture}}, {"p.inp", "inp"}, "", 1,
       "xyzmorph: p.inp: no GEOM or NUCL card (the deck holds 4 lines)"},
      {"picture in the hin style", {{"p.hin", kPicture}}, {"p.hin", "hin"}, "", 1,
       "xyzmorph: p.hin: no atoms read in the hin style"},
      {"picture in the rv90 style", {{"p.rv", kPicture}}, {"p.rv", "rv90"}, "", 1,
       "xyzmorph: p.rv: no atoms read in the rv90 style"},
      {"deck of words", {{"w.inp", "hello world\nthis is no deck\n"}}, {"w.inp", "inp"}, "", 1,
       "xyzmorph: w.inp: no GEOM or NUCL card (the deck holds 2 lines)"},
      {"deck without atoms", {{"g.inp", "TEXT=x\ngeom=xal\n\nO 0 0 0\n"}}, {"g.inp", "inp"}, "", 1,
       "xyzmorph: g.inp, line 3: the geometry ends before its first atom line: a blank line"},
      {"deck ending at its card", {{"g.inp", "TEXT=x\ngeom=xal\n"}}, {"g.inp", "inp"}, "", 1,
       "xyzmorph: g.inp: the file ends at line 2 before an atom line"},
      {"card word first", {{"s.xyz", "scf\nO 0 0 0\n"}}, {"s.xyz", "xyz"}, "", 1,
       "xyzmorph: s.xyz, line 1: the geometry ends before its first atom line: scf"},
      {"deck of a car style without atoms", {{"c.inp", "TEXT=x\ngeom=car\nnothing\n"}}, {"c.inp", "inp"}, "",
       1, "xyzmorph: c.inp, line 2 (its GEOM card): no atoms read in the car style"},
      {"deck referencing a missing file", {{"d.inp", "TEXT=x\ngeom=xal file=gone.xyz\n"}}, {"d.inp", "inp"},
       "", 1, "xyzmorph: d.inp, line 2: cannot read the file gone.xyz its GEOM card names"},
      {"deck referencing a folder", {{"sub/", ""}, {"d.inp", "geom=xal file=sub\n"}}, {"d.inp", "inp"}, "", 1,
       "xyzmorph: d.inp, line 1: cannot read the file sub its GEOM card names"},
      {"coordinate too long", {{"b.xyz", "H 0 0 0\nO 0.0 0.0 12345678.9\n"}}, {"b.xyz", "xyz"}, "", 1,
       "xyzmorph: b.xyz, line 2: coordinate z of centre 2 (12345678.9) does not fit the output field F10.6"},
      {"coordinate 1e300", {{"b.xyz", "O 1e300 0 0\n"}}, {"b.xyz", "xyz"}, "", 1,
       "xyzmorph: b.xyz, line 1: coordinate x of centre 1 (1e+300) does not fit"},
      {"coordinate 1234.5", {{"b.xyz", "C 1234.5 0 0\n"}}, {"b.xyz", "xyz"}, "", 1,
       "xyzmorph: b.xyz, line 1: coordinate x of centre 1 (1234.5) does not fit"},
      {"coordinate -100", {{"b.xyz", "C 0 -100.0 0\n"}}, {"b.xyz", "xyz"}, "", 1,
       "xyzmorph: b.xyz, line 1: coordinate y of centre 1 (-100) does not fit"},
      {"coordinate of a referenced file", {{"w.xyz", "O 0 0 0\nH 0 0 2000\n"}, {"d.inp", "geom=xal file=w.xyz\n"}},
       {"d.inp", "inp"}, "", 1, "xyzmorph: w.xyz, line 2: coordinate z of centre 2 (2000) does not fit"},
      {"coordinate of a pdb file",
       {{"h.pdb", "ATOM      1  N   ALA A   1    1000.000   2.000   3.000  1.00  0.00           N\nEND\n"}},
       {"h.pdb", "pdb"}, "", 1, "xyzmorph: h.pdb: coordinate x of centre 1 (1000) does not fit"},
      // Errors: the converter's report form, no block.
      {"symbol too long", {{"l.xyz", "carbonyl1 0 0 0\n"}}, {"l.xyz", "xyz"},
       " CONVERT: ** Error no.  8 in GEOMETRY module **\n"
       " CONVERT: Atomic Symbol Too Long for input atom parameters: 1 0\n",
       1, ""},
      {"coordinate not a number", {{"s.xyz", "O 0 0 0\nC 1 2\n"}}, {"s.xyz", "xyz"}, "", 1,
       "xyzmorph: s.xyz, line 2: three numbers expected after the symbol: C 1 2"},
      // What the main program cannot read is no coordinate here either.
      {"coordinate nan", {{"n.xyz", "O 0 0 0\nH nan 0 1\n"}}, {"n.xyz", "xyz"}, "", 1,
       "xyzmorph: n.xyz, line 2: three numbers expected after the symbol: H nan 0 1"},
      {"coordinate inf in a deck", {{"i.inp", "geom=xal\nO 0 0 0\nH 0 -inf 1\n"}}, {"i.inp", "inp"}, "", 1,
       "xyzmorph: i.inp, line 3: three numbers expected after the symbol: H 0 -inf 1"},
      {"coordinate beyond a double", {{"b.xyz", "O 0 0 1e309\n"}}, {"b.xyz", "xyz"}, "", 1,
       "xyzmorph: b.xyz, line 1: three numbers expected after the symbol: O 0 0 1e309"},
      {"hyperchem symbol", {{"b.hin", "mol 1\natom 1 - Zz CT - 0.0 0 0 0 1 2 s\nendmol 1\n"}},
       {"b.hin", "hin"},
       " CONVERT: ** Error no.  1 in readhyper **\n CONVERT unidentified atomic symbol zz\n", 1, ""},
      {"mopac atom 3", {{"b.mop", "PM3\nt\n\nO\nO 1.45 1\nH 0.97 1 100.0 1 0.0 0 3 1 0\n"}},
       {"b.mop", "mop"},
       " CONVERT: ** Error no.  4 in readmopac **\n"
       " CONVERT: incorrect connecting atoms for atom #3 parameters: 3 1\n",
       1, ""},
      {"mopac symbol C1", {{"c.mop", "PM3\nt\n\nC1  0.00 0 0.0 0 0.0 0 0 0 0\n"}}, {"c.mop", "mop"},
       " CONVERT: ** Error no.  5 in readmopac **\n"
       " CONVERT Unknown atomic symbol \"C1\" on a MOPAC centre line (file c.mop, line 4)\n",
       1, ""},
      {"no z-matrix", {{"e.zmat", "\n"}}, {"e.zmat", "zmat"},
       " CONVERT: ** Error no.  3 in Z-Matrix Read **\n"
       " CONVERT No $zmatrix section found on <zmat> file!\n",
       1, ""},
      {"undefined centre", {{"u.zmat", "O\nH 1 R\nH 3 R 1 A\nVariables:\nR=0.96\nA=104.5\n"}},
       {"u.zmat", "zmat"}, "\n  ***ERROR*** Z-Matrix Line   3 refers to a not yet defined centre\n", 9,
       ""},
      {"not a number", {{"n.zmat", "O\nH 1 R\nVariables:\nR=0.9x6\n"}}, {"n.zmat", "zmat"},
       "\n  ***ERROR*** Real Number Expected for Z-Matrix Variable: 0.9x6   \n", 9, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so no file of an earlier case can be picked up by a later one.
    Folder d;
    for (const auto& [name, text] : c.files) d.put(name, text);
    const Result r = run(d, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    // Where no text is expected, standard error must be empty; runs that stop with status 9 are
    // not held to that.
    if (c.err_has.empty() && c.status != 9)
      EXPECT_EQ(r.err, "");
    else
      EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
    // The Z-matrix copy lives in a private folder that is gone afterwards.
    for (const auto& e : fs::directory_iterator(d.path)) {
      // What may remain is the captured output and the case's own files. A folder is listed in the
      // case as "sub/" but found on disk as "sub", hence the second comparison.
      const std::string n = e.path().filename().string();
      EXPECT_TRUE(n == "stdout.txt" || n == "stderr.txt" ||
                  std::any_of(c.files.begin(), c.files.end(), [&](const auto& f) { return f.first == n || f.first == n + "/"; }))
          << n;
    }
  }
}

using Coords = std::vector<std::array<double, 3>>;

// The atom lines of a "$coord" block or of an xyz file.
Coords parse(const std::string& text, bool xyz_file) {
  // Reads both layouts: a block has its numbers first and the symbol last, an xyz file the symbol
  // first. The symbols are dropped, so only positions are compared.
  Coords c;
  std::istringstream in(text);
  std::string l;
  int n = 0;
  while (std::getline(in, l)) {
    ++n;
    // The count and the title are skipped by position, because a title could read like an atom
    // line. When a later line fails to parse, it is taken as the next molecule's count and n goes
    // back to 1; the title then makes it 2 and is skipped too.
    if (xyz_file && n <= 2) continue;
    if (l.rfind("$", 0) == 0) continue;
    std::istringstream s(l);
    std::array<double, 3> v;
    std::string sym;
    if (xyz_file ? bool(s >> sym >> v[0] >> v[1] >> v[2]) : bool(s >> v[0] >> v[1] >> v[2])) c.push_back(v);
    else if (xyz_file) n = 1;  // the count line of the next molecule; its title follows
  }
  return c;
}

double dist(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Distances do not change when a molecule is turned, moved or listed in another order, so two
// programs that place it differently can still be compared. Four centres give six distances.
// Mirror images give the same list, so the sign of a dihedral is not tested here but in the
// torsion check below.
std::vector<double> sorted_distances(const Coords& c) {
  std::vector<double> d;
  for (std::size_t i = 0; i < c.size(); ++i)
    for (std::size_t j = i + 1; j < c.size(); ++j) d.push_back(dist(c[i], c[j]));
  std::sort(d.begin(), d.end());
  return d;
}

// The signed dihedral angle a-b-cc-dd in degrees, from 0-based centres. With a at (1,0,0), b at
// the origin, cc at (0,0,1) and dd at (0,1,1), the normals are (0,1,0) and (-1,0,0), the arguments
// of atan2 are 1 and 0, and the result is +90.
double torsion(const Coords& c, int a, int b, int cc, int dd) {
  auto sub = [](const std::array<double, 3>& p, const std::array<double, 3>& q) {
    return std::array<double, 3>{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
  };
  auto cross = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
    return std::array<double, 3>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  };
  auto dot = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  };
  const auto b1 = sub(c[std::size_t(b)], c[std::size_t(a)]), b2 = sub(c[std::size_t(cc)], c[std::size_t(b)]),
             b3 = sub(c[std::size_t(dd)], c[std::size_t(cc)]);
  const auto n1 = cross(b1, b2), n2 = cross(b2, b3);
  // Multiplying by the length of the middle bond gives both arguments of atan2 the same scale, so
  // they stand as sine to cosine; atan2 then keeps the sign that an arc cosine would lose.
  const double m = std::sqrt(dot(b2, b2));
  return std::atan2(m * dot(b1, n2), dot(n1, n2)) / kDeg;
}

// Checks the foreign styles against results of another program, stored as files, so Open Babel
// itself is not needed for the run.
TEST(Xyzmorph, AgainstOpenBabel) {
  struct Ref {
    const char* fixture;
    const char* style;
    const char* reference;
    bool by_distances;  // orientations differ: compare sorted distances
  };
  // The two styles given by bond lengths and angles leave the orientation to the program and are
  // compared by distances; the other three carry coordinates and are compared centre by centre.
  const Ref refs[] = {
      {"peptide.pdb", "pdb", "obabel_peptide.xyz", false},
      {"two.car", "car", "obabel_two.xyz", false},
      {"methanol.hin", "hin", "obabel_methanol.xyz", false},
      {"peroxide.mop", "mop", "obabel_peroxide_mop.xyz", true},
      {"peroxide.zmat", "zmat", "obabel_peroxide_zmat.xyz", true},
  };
  for (const Ref& r : refs) {
    SCOPED_TRACE(r.fixture);
    Folder d;
    d.put(r.fixture, slurp(kData + "/" + r.fixture));
    const Result res = run(d, {r.fixture, r.style});
    // A failed run stops the test here and shows both outputs, as there would be no block to
    // compare.
    ASSERT_EQ(res.status, 0) << res.out << res.err;
    const Coords got = parse(res.out, false), want = parse(slurp(kData + "/" + r.reference), true);
    // The sizes have to agree before the loops below index both lists by the same counter.
    ASSERT_EQ(got.size(), want.size());
    if (r.by_distances) {
      const auto g = sorted_distances(got), w = sorted_distances(want);
      // A distance takes in the rounding of six coordinates, so it is allowed twice the difference
      // of a single one.
      for (std::size_t k = 0; k < g.size(); ++k) EXPECT_NEAR(g[k], w[k], 2e-5) << k;
    } else {
      // Compared in file order, so a reader that swaps two centres fails as well.
      for (std::size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][std::size_t(k)], want[i][std::size_t(k)], 1e-5);
    }
  }
}

// Two promises of the messages: an error in a deck's geometry names the deck and not just a
// temporary copy, and the atom limit is reported as such.
TEST(Xyzmorph, ReportsNameThePlaceAndTheLimit) {
  Folder d;
  d.put("c.inp", "GEOM=CAR\n!BIOSYM archive 3\nPBC=OFF\ntitle\n!DATE\n"
                 "O1       0.0000000x0    0.000000000    1.000000000 MOL  1     o        O   0.000\n");
  Result r = run(d, {"c.inp", "inp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Coordinate is not a number"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("c.inp after its GEOM card, line 5)"), std::string::npos) << r.out;

  std::string many;
  // Runs from 0 to 15000 inclusive, which is 15001 atoms, one more than the table takes. The later
  // z values would not fit the output field either, but the reader stops at the limit before
  // coordinates are checked, so only the limit is reported.
  for (int k = 0; k <= 15000; ++k) many += "H 0 0 " + std::to_string(k) + "\n";
  d.put("many.xyz", many);
  r = run(d, {"many.xyz", "xyz"});
  EXPECT_EQ(r.status, 1);
  // Nothing may be printed for the 15000 atoms that were read.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "xyzmorph: many.xyz: more than 15000 atoms\n");
}

TEST(Xyzmorph, ZmatrixNegatedNameAndTetrahedralAngle) {
  Folder d;
  // Hydrogen peroxide with the dihedral written "-d" (d = 60).
  d.put("p.zmat", "O\nO 1 roo\nH 2 roh 1 a\nH 1 roh 2 a 3 -d\nVariables:\nroo=1.45\nroh=0.97\na=100.0\nd=60\n");
  Result r = run(d, {"p.zmat", "zmat"});
  ASSERT_EQ(r.status, 0) << r.out;
  const Coords p = parse(r.out, false);
  // The torsion below indexes centres 0 to 3, so all four must be there.
  ASSERT_EQ(p.size(), 4u);
  // The last line of the Z-matrix defines centre 4 by 1, 2 and 3, which is 3, 0, 1, 2 counted from
  // 0. A reader that dropped the minus of "-d" would give +60. The tolerance leaves room for
  // coordinates printed with six decimals.
  EXPECT_NEAR(torsion(p, 3, 0, 1, 2), -60.0, 1e-3);

  // Methane with its angles written 109.471: the exact tetrahedral angle.
  d.put("m.zmat", "C\nH 1 1.09\nH 1 1.09 2 109.471\nH 1 1.09 2 109.471 3 120.0\n");
  r = run(d, {"m.zmat", "zmat"});
  ASSERT_EQ(r.status, 0) << r.out;
  // The angle whose cosine is -1/3. In the comparison below, the three nested searches step over
  // the "$coord" line and the first two centres, and 48 characters take in the whole third line
  // with its line end.
  const double t = 109.4712206344907 * kDeg;
  // Centre 3 in the xz plane at 1.09 from the carbon (its reference is centre 1).
  EXPECT_EQ(r.out.substr(r.out.find('\n', r.out.find('\n', r.out.find('\n', 0) + 1) + 1) + 1, 48),
            line(1.09 * std::sin(t), 0, 1.09 * std::cos(t), "h").substr(0, 48));
  // Shows that the check above can fail. The two angles differ by about 0.00022 degrees, which
  // moves z by some 4e-6: -0.363333 for the exact angle against -0.363329 for 109.471 as typed.
  // With fewer printed decimals both would read the same and the comparison would prove nothing.
  char snapped[16], typed[16];
  std::snprintf(snapped, sizeof snapped, "%10.6f", 1.09 * std::cos(t));
  std::snprintf(typed, sizeof typed, "%10.6f", 1.09 * std::cos(109.471 * kDeg));
  EXPECT_STRNE(snapped, typed);  // the test tells the two angles apart
}

}  // namespace
