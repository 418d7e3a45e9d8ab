// Basis files.
//  RoundTrip: WrBasCtl on a hand-made basis (general contraction with a 0
//    coefficient, an L shell, two hydrogens whose labels differ in digits
//    only, a dummy centre), the bytes of .basis, the $basis key, .basis2,
//    and RdBasCrd reading the same shells and primitives back; numbers of
//    library fields (eight and nine decimals) written so that they come back.
//  Charges: pspzeff and RdBasPsp restoring charges from $npseud.
//  CoefficientCount: contraction counts read back from shell lines.
//  Errors: an unknown shell type, exponents the file field cannot hold.
//  EarlierBasis: an earlier job's basis file read whole, each damage (a
//    lost primitive or "for" line, a count that is no count or disagrees,
//    another molecule's label) refused naming file and line.
#include "framework/atoms.h"
#include "framework/pool.h"
#include "jobfiles/basfiles.h"
#include "jobfiles/tests/jftest.h"
#include "tests/support/shelltables.h"

namespace {

using namespace xal;

const char* const kCoord =
    "$coordinates\n"
    "o             0.00000000000000    0.00000000000000    0.20000000000000"
    "    8.00000000000000   15.99491000000000\n"
    "h1            1.40000000000000    0.00000000000000   -0.90000000000000"
    "    1.00000000000000    1.00782500000000\n"
    "h23          -1.40000000000000    0.00000000000000   -0.90000000000000"
    "    1.00000000000000    1.00782500000000\n"
    "x             0.00000000000000    0.00000000000000    5.00000000000000"
    "    0.00000000000000    0.00000000000000\n"
    "$end\n";

const char* const kBasisBody =
    "$basis\n"
    "for       o       \n"
    "s             5484.6717000   0.0018311   0.5000000\n"
    "               825.2349500   0.0139501  -0.2500000\n"
    "               188.0469600   0.0684451   0.0000000\n"
    "l               16.8975700  -0.1107775   0.0708743\n"
    "                 3.9300000  -0.1480263   0.3397528\n"
    "d                0.8000000   1.0000000\n"
    "for       h       \n"
    "s               18.7311370   0.0334946\n"
    "                 2.8253944   0.2347269\n"
    "p                1.1000000   1.0000000\n"
    "$end\n";

class BasisFixture : public jftest::JobDir {
 protected:
  std::vector<int> shells{xaltest::kHandShells.begin(), xaltest::kHandShells.end()};
  const std::vector<int> inx{xaltest::kHandInx.begin(), xaltest::kHandInx.end()};
  std::vector<double> basdat = std::vector<double>(13 * 12, 0.0);
  void SetUp() override {
    JobDir::SetUp();
    put("job.control", "$natoms      4\n$ndummy     0     1\n$nmol      1\n$end\n");
    put("job.coord", kCoord);
    const double xyz[3][3] = {{0, 0, 0.2}, {1.4, 0, -0.9}, {-1.4, 0, -0.9}};
    const std::vector<std::vector<double>> rows = {
        {5484.6717, 0.0018311, 0.5}, {825.23495, 0.0139501, -0.25}, {188.04696, 0.0684451, 0.0},
        {16.89757, -0.1107775, 0.0708743}, {3.93, -0.1480263, 0.3397528}, {0.8, 1.0},
        {18.731137, 0.0334946}, {2.8253944, 0.2347269}, {18.731137, 0.0334946},
        {2.8253944, 0.2347269}, {1.1, 1.0}, {1.1, 1.0}};
    const int atom_of_row[12] = {0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 2};
    for (int r = 0; r < 12; ++r) {
      std::copy(rows[r].begin(), rows[r].end(), basdat.begin() + 13 * r);
      std::copy_n(xyz[atom_of_row[r]], 3, basdat.begin() + 13 * r + 10);
    }
  }
};

using RoundTrip = BasisFixture;

std::string trim_lines(const std::string& text) {
  std::string out, line;
  for (char c : text) {
    if (c != '\n') {
      line += c;
      continue;
    }
    out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    line.clear();
  }
  return out;
}

TEST_F(RoundTrip, WriteThenRead) {
  put("job.psp", "\n   Lmax  Izcore  Center   Local\n\n      2      2      1      1\n");
  open_old(55, "job.psp");
  std::vector<int> iwork(4);
  WrBasCtl(19, 7, 12, 1, iwork, inx.data(), basdat.data(), "first", 55);
  io::close(55);
  const std::string first = read_file("job.basis");
  EXPECT_EQ(first, std::string("$nbasis     19\n$nshell      7\n$nprim      12\n$npseud      1\n"
                               "    1    2\n") +
                       kBasisBody);
  EXPECT_EQ(read_file("job.control"),
            "$natoms      4\n$ndummy     0     1\n$nmol      1\n$basis  first\n$end\n");

  std::vector<int> shells2(4 * 7, -1);
  std::vector<double> bas2(13 * 12, -1.0);
  RdBasCrd(4, 7, 12, shells2, bas2.data());
  EXPECT_EQ(shells2, shells) << "same shells, same order, both hydrogens served by one block";
  for (int w = 0; w < 13 * 12; ++w)
    EXPECT_DOUBLE_EQ(bas2[w], basdat[w]) << "primitive " << w / 13 + 1 << " word " << w % 13 + 1;

  // A second basis: the first is kept in .basis2 (trailing blanks cut).
  WrBasCtl(19, 7, 12, 0, iwork, inx.data(), basdat.data(), "second", 55);
  EXPECT_EQ(read_file("job.basis2"), trim_lines(first));
  EXPECT_EQ(read_file("job.basis"),
            std::string("$nbasis     19\n$nshell      7\n$nprim      12\n") + kBasisBody);
  EXPECT_EQ(read_file("job.control"),
            "$natoms      4\n$ndummy     0     1\n$nmol      1\n$basis  second\n$end\n");
}

// Numbers of a library line (ten columns, up to nine decimals) come back
// as they were read: F20.7 and F10.7 where those hold them, more decimals
// where not (a fraction without its leading zero when ten columns need it).
TEST_F(RoundTrip, KeepsEveryDigitOfALibraryField) {
  put("job.control", "$natoms      1\n$nmol      1\n$end\n");
  put("job.coord",
      "$coordinates\no             0.00000000000000    0.00000000000000    0.00000000000000"
      "    8.00000000000000   15.99491000000000\n$end\n");
  const double rows[5][2] = {{5484.6717, 0.0018311},
                             {0.044453796, 0.23472695},
                             {2.8253937, -0.14989397},
                             {445.904892, 0.002003729},
                             {0.12194962, -0.0012345678}};
  std::vector<double> bas(13 * 5, 0.0);
  for (int r = 0; r < 5; ++r) std::copy_n(rows[r], 2, bas.begin() + 13 * r);
  std::vector<int> one(12, 0);
  one[1] = 1;   // atom
  one[2] = 1;   // functions of an s shell
  one[4] = 5;   // last primitive
  one[9] = 1;   // last function
  one[11] = 1;  // s
  std::vector<int> iwork(1);
  WrBasCtl(1, 1, 5, 0, iwork, one.data(), bas.data(), "digits", 55);
  EXPECT_EQ(read_file("job.basis"),
            "$nbasis      1\n$nshell      1\n$nprim       5\n$basis\n"
            "for       o       \n"
            "s             5484.6717000   0.0018311\n"
            "               0.044453796  0.23472695\n"
            "                 2.8253937  -.14989397\n"
            "               445.9048920  .002003729\n"
            "                0.12194962  -.00123457\n"
            "$end\n");
  std::vector<int> shells2(4, -1);
  std::vector<double> bas2(13 * 5, -1.0);
  RdBasCrd(1, 1, 5, shells2, bas2.data());
  EXPECT_EQ(shells2, (std::vector<int>{1, 5, 1, 0}));
  for (int r = 0; r < 4; ++r)
    for (int w = 0; w < 2; ++w)
      EXPECT_DOUBLE_EQ(bas2[13 * r + w], rows[r][w]) << "primitive " << r + 1 << " word " << w + 1;
  // Eleven significant digits do not fit ten columns: rounded to what fits.
  EXPECT_NEAR(bas2[13 * 4 + 1], rows[4][1], 5e-9);
}

TEST_F(RoundTrip, UnknownShellType) {
  put("job.basis", "$nbasis 1\n$basis\nfor       o\nq9      1.0  1.0\n$end\n");
  std::vector<int> shells2(4 * 7);
  std::vector<double> bas2(13 * 12);
  EXPECT_EQ(fatal_of([&] { RdBasCrd(4, 7, 12, shells2, bas2.data()); }),
            "** Error no. 1 in File IO routine <RdBASIS> **| Unknown basis function type: q9");
}

// An exponent that gives no function (0 or below) or that the writer's
// F20.7 field cannot hold stops the reader naming line and file; the
// largest that field holds is read.
TEST_F(RoundTrip, ExponentsOutsideTheFileFieldRefused) {
  const struct {
    const char* exponent;
    const char* why;  // empty: read
  } cases[] = {{"-2.8253944", "is not positive"},
               {"0.0", "is not positive"},
               {"-0", "is not positive"},
               {"1e300", "is more than the basis file holds (F20.7)"},
               {"1000000000000.0", "is more than the basis file holds (F20.7)"},
               {"999999999999.0", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exponent);
    const std::string line = std::string("s      ") + c.exponent + "  1.0";
    put("job.basis", "$nbasis 1\n$basis\nfor       o\n" + line + "\n$end\n");
    std::vector<int> shells2(4 * 7);
    std::vector<double> bas2(13 * 12);
    if (*c.why == 0) {
      RdBasCrd(4, 1, 1, shells2, bas2.data());
      EXPECT_DOUBLE_EQ(bas2[0], 999999999999.0);
      continue;
    }
    EXPECT_EQ(fatal_of([&] { RdBasCrd(4, 1, 1, shells2, bas2.data()); }),
              "** Error no. 0 in File IO routine <RdBASIS> **| The exponent of basis line \"" + line +
                       "\" " + c.why + " (file job.basis)");
  }
}

TEST_F(RoundTrip, SphericalIShellsRefused) {
  const std::string text = "$basis\nfor       o\ni        1.0000000   1.0000000\n$end\n";
  const std::string want =
      "** Error no. 7 in File IO routine <RdBASIS> **| spherical i functions (type i) are not "
      "supported: they have no spherical transformation; use i28";
  put("job.basis", "$nbasis 1\n" + text);
  std::vector<int> shells2(4 * 7);
  std::vector<double> bas2(13 * 12);
  EXPECT_EQ(fatal_of([&] { RdBasCrd(4, 7, 12, shells2, bas2.data()); }), want);
  put("one.basis", text);
  open_old(1, "one.basis");
  const std::vector<std::string> lab = {"o"};
  const double xyz[3] = {};
  std::vector<int> atomlist(1), shells(4);
  std::vector<double> bas(13);
  EXPECT_EQ(fatal_of([&] { RdBASIS(1, 1, lab, xyz, atomlist, shells, bas); }), want);
}

// Contraction counts read back from shell lines: every coefficient field
// up to the first empty one counts (a coefficient of 0 included), and the
// count of the shell's last primitive stands.
struct CountCase {
  const char* name;
  const char* shell;  // the lines of one shell
  int type, nprim, extra;
  double last_coef;   // the last coefficient read on the last line
};

const CountCase kCountCases[] = {
    {"zero_in_a_middle_field",
     "d                0.8000000   1.0000000   0.0000000   0.3000000\n", 4, 1, 2, 0.3},
    {"empty_middle_field_ends_the_count",
     "d                0.8000000   1.0000000               0.3000000\n", 4, 1, 0, 1.0},
    {"nine_contractions",
     "f                0.8000000   0.1000000   0.2000000   0.3000000   0.4000000   0.5000000"
     "   0.6000000   0.7000000   0.8000000   0.9000000\n",
     6, 1, 8, 0.9},
    {"last_primitive_decides",
     "s                2.0000000   0.5000000   0.2500000\n"
     "                 1.0000000   0.5000000\n",
     1, 2, 0, 0.5},
    {"l_shell_has_none", "l                1.5000000   0.4000000   0.6000000   0.7000000\n", 3, 1,
     0, 0.6},
};

class CoefficientCount : public jftest::JobDir, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CoefficientCount, ShellRecord) {
  const CountCase& c = GetParam();
  put("job.basis", std::string("$basis\nfor       c       \n") + c.shell + "$end\n");
  open_old(1, "job.basis");
  const std::vector<std::string> lab = {"c12"};
  const double xyz[3] = {0.5, -1.0, 2.0};
  std::vector<int> atomlist(1), shells(4, -1);
  std::vector<double> bas(13 * 2, -1.0);
  RdBASIS(1, 1, lab, xyz, atomlist, shells, bas);
  EXPECT_EQ(shells, (std::vector<int>{c.type, c.nprim, 1, c.extra}));
  const double* row = bas.data() + 13 * (c.nprim - 1);
  EXPECT_DOUBLE_EQ(row[1 + (c.type == 3 ? 1 : c.extra)], c.last_coef);
  EXPECT_DOUBLE_EQ(row[12], 2.0) << "the atom's coordinates";
}

INSTANTIATE_TEST_SUITE_P(Cases, CoefficientCount, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An earlier job's basis file read whole before anything is sized from
// it: each case damages one line of the intact file (header lines 1-3,
// "$basis" on line 4, "for o" on 5, "for h" on 12) and names the stop.
struct EarlierCase {
  const char* name;
  const char* from;  // text replaced (the first occurrence) ...
  const char* to;    // ... by this
  const char* stop;  // what the stop says; empty: the counts come back
};

const EarlierCase kEarlierCases[] = {
    {"intact", "", "", ""},
    {"primitive_line_lost", "                 2.8253944   0.2347269\n", "",
     "job.basis, line 3: its $nprim line gives 12 primitives where its $basis section (from line 4) "
     "gives the 3 atoms of this molecule 10"},
    {"first_for_line_lost", "for       o       \n", "",
     "job.basis, line 5: a shell stands before the first \"for\" line"},
    {"later_for_line_lost", "for       h       \n", "",
     "gives no shell to atom 2 (h1): a \"for\" line is lost"},
    {"nbasis_absurd", "$nbasis     19", "$nbasis   2001",
     "job.basis, line 1: its $nbasis line gives 2001 basis functions where its $basis section "
     "(from line 4) gives the 3 atoms of this molecule 19"},
    {"nshell_not_a_count", "$nshell      7", "$nshell  seven",
     "job.basis, line 2: its $nshell line \"$nshell  seven\" holds no count of shells"},
    {"nprim_line_lost", "$nprim      12\n", "", "there is no $nprim line before \"$basis\""},
    {"label_of_another_molecule", "for       h       \n", "for       c       \n",
     "job.basis, line 12: no atom of this molecule is labelled c"},
};

class EarlierBasis : public BasisFixture, public ::testing::WithParamInterface<EarlierCase> {};

TEST_P(EarlierBasis, ReadWhole) {
  const EarlierCase& c = GetParam();
  std::string text = std::string("$nbasis     19\n$nshell      7\n$nprim      12\n") + kBasisBody;
  if (*c.from != 0) text.replace(text.find(c.from), std::string(c.from).size(), c.to);
  put("job.basis", text);
  if (*c.stop == 0) {
    const BasisSizes z = earlier_basis_sizes(3, "POPML", 6);
    EXPECT_EQ(z.nbf, 19);
    EXPECT_EQ(z.nshell, 7);
    EXPECT_EQ(z.nprim, 12);
    return;
  }
  const std::string got = fatal_of([] { earlier_basis_sizes(3, "POPML", 6); });
  EXPECT_EQ(got.rfind("** Error no. 6 in POPML **|", 0), 0u) << got;
  EXPECT_NE(got.find(c.stop), std::string::npos) << got;
}

INSTANTIATE_TEST_SUITE_P(Cases, EarlierBasis, ::testing::ValuesIn(kEarlierCases),
                         [](const auto& info) { return std::string(info.param.name); });

using Charges = BasisFixture;

TEST_F(Charges, PspzeffTakesTheLastRowOfTheCentre) {
  // Three rows of maxlpsp + 6 = 12 four-byte integers: (core, centre).
  double table[18] = {};
  const int rows[3][2] = {{2, 1}, {0, 3}, {4, 1}};
  for (int r = 0; r < 3; ++r) {
    iputat(table, 12 * r + 2, rows[r][0]);
    iputat(table, 12 * r + 3, rows[r][1]);
  }
  double atoms[15] = {};
  set_atom_label(atoms, "O1");
  set_atom_label(atoms + 5, "h2");
  set_atom_label(atoms + 10, "Fe");
  pspzeff(1, table, 6, 3, atoms);
  pspzeff(2, table, 6, 3, atoms);
  pspzeff(3, table, 6, 3, atoms);
  EXPECT_DOUBLE_EQ(atoms[0], 4.0);
  EXPECT_DOUBLE_EQ(atoms[5], 1.0) << "no pseudopotential: the atomic number";
  EXPECT_DOUBLE_EQ(atoms[10], 26.0);
}

TEST_F(Charges, RdBasPspRestoresFullCharges) {
  put("job.basis", "$nbasis  1\n$npseud      2\n    1    2\n    3   10\n$basis\n$end\n");
  double atoms[20] = {};
  set_atom_label(atoms, "o");
  set_atom_label(atoms + 5, "h1");
  set_atom_label(atoms + 10, "cl1");
  set_atom_label(atoms + 15, "h2");
  atoms[0] = 6.0;
  atoms[10] = 7.0;
  RdBasPsp(62, atoms, 4);
  EXPECT_EQ(getivalf("npsp"), 0);
  EXPECT_DOUBLE_EQ(atoms[0], 8.0);
  EXPECT_DOUBLE_EQ(atoms[10], 17.0);
  EXPECT_FALSE(io::is_open(62));
  // A pseudopotential of the job itself (pool table): core 2 on centre 1.
  int st = 0, itab = 0;
  allocwork(100, st);
  meminit(0);
  getmem(6, itab);
  iputat(bl(itab), 2, 2);
  iputat(bl(itab), 3, 1);
  setival("npsp", 1);
  setival("iiecpdat", itab);
  setival("maxlpsp", 6);
  put("job.basis", "$nbasis  1\n$basis\n$end\n");
  RdBasPsp(62, atoms, 4);
  EXPECT_DOUBLE_EQ(atoms[0], 6.0);
  put("job.basis2", "$npseud      1\n    9    2\n$end\n");
  EXPECT_NE(fatal_of([&] { RdBasPsp(62, atoms, 4); }).find("centre outside"), std::string::npos);
}

// A .basis2 cut short (a run killed while writing it) is passed over with a
// warning; a .basis cut short still stops, naming it.
TEST_F(Charges, RdBasPspPassesOverACutBasis2) {
  const char* cut[] = {"", "$nbasis      7\n", "$nbasis      7\n$nshell      5\n$basis\nfor       o\n"};
  for (const char* text : cut) {
    SCOPED_TRACE(text);
    put("job.basis", "$nbasis  1\n$npseud      1\n    1    2\n$basis\n$end\n");
    put("job.basis2", text);
    double atoms[10] = {};
    set_atom_label(atoms, "o");
    set_atom_label(atoms + 5, "h");
    atoms[0] = 6.0;
    RdBasPsp(62, atoms, 2);
    EXPECT_DOUBLE_EQ(atoms[0], 8.0) << "the charge of .basis's list";
    EXPECT_FALSE(io::is_open(62));
    io::flush(6);
    EXPECT_NE(output().find("WARNING - job.basis2 ends without $end (cut short, as a run killed "
                            "while writing it leaves it): not read; the next basis card writes it "
                            "anew"),
              std::string::npos)
        << output();
  }
  put("job.basis", "$nbasis      7\n");
  double atoms[10] = {};
  EXPECT_EQ(fatal_of([&] { RdBasPsp(62, atoms, 2); }),
            "** Error no. 3 in File IO routine <fdcntrl> **| Unable to find $end marker in file "
            "job.basis");
}

}  // namespace
