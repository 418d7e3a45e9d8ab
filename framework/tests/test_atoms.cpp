// Atom, label and geometry helpers.
//  Symbols: symtoz, GetAtNo and atsymchk tables and their stops.
//  Labels: cleanlab, cleanlab1, catword4, nwords.
//  Geometry: symcart on water in C2v (hand-summed images), geocent,
//    rotxyz, atan2q, the nuclear-data readers and the printed tables.
//  Small helpers: veccmp, pk2sq, matxvec, memneed.
#include <cmath>
#include <numbers>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using Atoms = xaltest::FreshJob;

// Runs the atom, label and geometry routines on small inputs with hand-worked results, and
// compares returned values, rewritten arguments and the text on unit 6. Routines that stop the job
// run inside expect_termination, and their status and texts are read afterwards. errm joins the
// depot texts errm1 and errm2 with a bar, so both lines of a fatal report compare as one string.
// The nuclear-data test first has to allocate the pool, take words from it and store their index
// under "inuc", because the readers are passed only a count and output arrays.
std::string errm() { return getchtrim("errm1") + "|" + getchtrim("errm2"); }

// The string is both input and output: it comes back lower-cased and two characters wide, so "w"
// becomes "w ". A dummy gives 0 and an unknown symbol -1. "Hx" falls back to its first letter and
// gives 1, while "Zz" has no such element to fall back on.
TEST_F(Atoms, Symtoz) {
  struct {
    const char* in;
    int z;
    const char* after;
  } const rows[] = {
      {"HE", 2, "he"}, {"He", 2, "he"}, {"he", 2, "he"}, {"H1", 1, "h1"},
      {"X1", 0, "x1"}, {"Q ", 0, "q "}, {"DU", 0, "du"}, {"D ", -1, "d "},
      {"Zz", -1, "zz"}, {"CA", 20, "ca"}, {"Co", 27, "co"}, {"cl", 17, "cl"},
      {"C1", 6, "c1"},  // not in the table: the first letter decides
      {"pu", 94, "pu"}, {"U ", 92, "u "}, {"w", 74, "w "}, {"Hx", 1, "hx"},
  };
  for (const auto& r : rows) {
    std::string s = r.in;
    // 99 is no valid answer, so a call that left z unset would fail in each row.
    int z = 99;
    symtoz(s, z);
    EXPECT_EQ(z, r.z) << r.in;
    EXPECT_EQ(s, r.after) << r.in;
  }
}

// Symbols of a geometry deck: an element symbol and then only digits and
// marks, or a dummy; the first-letter fallback of symtoz does not apply.
TEST_F(Atoms, SymbolElement) {
  // Stricter than symtoz: "Hx" is -1 here but 1 there. A letter after a digit also fails, so "c1l"
  // is -1 while "Ca1" is 20.
  const struct {
    const char* in;
    int z;
  } rows[] = {
      {"O", 8},     {"h1", 1},    {"H12", 1},  {"Ca1", 20}, {"cl", 17},  {"h*", 1},
      {"Fe2+", 26}, {"c#@2!", 6}, {"pu", 94},  {"x", 0},    {"X1", 0},   {"xx", 0},
      {"du3", 0},   {"Q9", 0},    {"xe", 54},  {"Xe2", 54}, {"Zz", -1},  {"Hx", -1},
      {"Ha", -1},   {"Oo", -1},   {"Ow", -1},  {"0", -1},   {"6", -1},   {"19a", -1},
      {"d", -1},    {"c1l", -1},  {"h'", -1},  {"-h", -1},  {"am", -1},  {"", -1},
      {"hydrogen", -1},
  };
  for (const auto& r : rows) EXPECT_EQ(symbol_element(r.in), r.z) << r.in;
}

TEST_F(Atoms, GetAtNo) {
  std::vector<std::string> lab = {"C1      ", "Xx      ", "Na      "};
  int iz[3] = {};
  // "Xx" gets 0 and the loop goes on to sodium; only an unidentified symbol ends the job.
  GetAtNo(3, lab, iz);
  EXPECT_EQ(iz[0], 6);
  EXPECT_EQ(iz[1], 0);
  EXPECT_EQ(iz[2], 11);
  EXPECT_EQ(lab[2], "na      ") << "the caller's labels are lower-cased";
  lab = {"H", "Zz9"};
  // "Zz9" is reported as "zz", the two characters that were looked up, and its centre is counted
  // from 1, so index 1 prints as 2.
  xaltest::expect_termination([&] { GetAtNo(2, lab, iz); });
  EXPECT_EQ(errm(), "** Error no. 1 in Subroutine GetAtNo **|  Unidentified Atomic Symbol");
  // Only the first 84 characters, the two lines expected here, are compared; the fatal report
  // holds run times and a date that differ from run to run.
  EXPECT_EQ(output().substr(0, 84),
            "\n  ***ERROR*** Unidentified Atomic Symbol\n     Atomic centre:   2 Atomic Symbol: zz\n");
}

// Digits are dropped and the symbol is lower-cased and padded to 8, except that dummies become a
// capitalised "Du". "Cx" passes unchanged because its first letter is an element.
TEST_F(Atoms, Atsymchk) {
  const std::vector<std::string> lab = {"N2", "Q", "Cl", "Cx", "X", "C1", "Fe3"};
  std::vector<std::string> sym(lab.size());
  atsymchk(int(lab.size()), lab, sym);
  const std::vector<std::string> want = {"n       ", "Du      ", "cl      ", "cx      ",
                                         "Du      ", "c       ", "fe      "};
  EXPECT_EQ(sym, want);
}

// Unrecognised labels stop with code 9 after naming their line.
struct BadSymbol {
  // Becomes the suffix of the test name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // The bad label comes last, so the number of labels equals the line number in the message.
  std::vector<std::string> labels;
  const char* message;
};

class AtsymchkStops : public xaltest::FreshJob, public ::testing::WithParamInterface<BadSymbol> {};

TEST_P(AtsymchkStops, MessageAndCode) {
  const BadSymbol& c = GetParam();
  std::vector<std::string> sym(c.labels.size());
  const Termination t =
      xaltest::expect_termination([&] { atsymchk(int(c.labels.size()), c.labels, sym); });
  EXPECT_EQ(t.status, 9);
  // Equality with the whole output also shows that this stop writes no error report with memory
  // status around its message.
  EXPECT_EQ(output(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtsymchkStops,
    ::testing::Values(
        BadSymbol{"mx_tries_m", {"H", "Mx"},
                  "\n  ***ERROR*** Unknown Atomic Symbol in Line     2 of Z-Matrix\n"},
        BadSymbol{"d_alone", {"H", "O", "D"},
                  "\n  ***ERROR*** Unknown Atomic Symbol in Line     3 of Z-Matrix\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// cleanlab removes digits and blanks after the first character but keeps case and a leading digit,
// as in "1H". cleanlab1 returns a field of two characters: "C#@2!" holds three marks, of which
// "#@" is returned, and "**" gives a single "*".
TEST_F(Atoms, Labels) {
  struct {
    const char* lab;
    const char* clean;
    const char* marks;
  } const rows[] = {
      {"O1", "O       ", "  "},   {"Fe2+", "Fe+     ", "+ "}, {"1H", "1H      ", "  "},
      {"C12a", "Ca      ", "  "}, {"H 12", "H       ", "  "}, {"h1*", "h*      ", "* "},
      {"C#@2!", "C#@!    ", "#@"}, {"Ca", "Ca      ", "  "},  {"**", "**      ", "* "},
  };
  for (const auto& r : rows) {
    std::vector<std::string> in = {r.lab}, out(1);
    cleanlab(1, in, out);
    EXPECT_EQ(out[0], r.clean) << r.lab;
    std::string m;
    cleanlab1(r.lab, m);
    EXPECT_EQ(m, r.marks) << r.lab;
  }
  struct {
    const char* word;
    const char* marks;
    const char* out;
  } const words[] = {{"abcd", "**", "abcd"}, {"abc ", "**", "abc*"}, {"ab  ", "+ ", "ab+ "},
                     {"    ", "#@", "#@  "}};
  for (const auto& w : words) {
    std::string s = w.word;
    // Marks go only into the blanks of the four-character word: "abc " has room for one of "**",
    // and "abcd" for none.
    catword4(w.marks, s);
    EXPECT_EQ(s, w.out) << w.word;
  }
  int n = -1;
  nwords("  two words  ", 13, n);
  EXPECT_EQ(n, 2);
  nwords("a,b c", 5, n);
  EXPECT_EQ(n, 2) << "only the blank separates";
  // The length limits the scan: 6 characters are "one tw", and the cut second word still counts.
  nwords("one two three", 6, n);
  EXPECT_EQ(n, 2);
  nwords("", 0, n);
  EXPECT_EQ(n, 0);
}

TEST_F(Atoms, SymcartWaterC2v) {
  // Water in the yz plane; operations E, C2(z), sigma(xz), sigma(yz).
  const double R[36] = {1, 0, 0, 0, 1, 0, 0, 0, 1,  -1, 0, 0, 0, -1, 0, 0, 0, 1,
                        1, 0, 0, 0, -1, 0, 0, 0, 1, -1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Three atom numbers, counted from 1, for each operation: the second and third operations
  // exchange the hydrogens, the first and last leave them in place.
  const int img[12] = {1, 2, 3, 1, 3, 2, 1, 3, 2, 1, 2, 3};
  // A gradient on H1 only: the images put (0, 1, 1.5) on H1 and (0, -1, 1.5) on H2.
  double v[9] = {0, 0, 0, 1, 2, 3, 0, 0, 0}, w[9];
  // The four images are summed and divided by 4. H1 receives (1, 2, 3) and (-1, 2, 3), so (0, 4,
  // 6) / 4 = (0, 1, 1.5); H2 receives (-1, -2, 3) and (1, -2, 3), so (0, -1, 1.5).
  symcart(3, 4, img, R, w, 1e-10, v);
  const double want[9] = {0, 0, 0, 0, 1, 1.5, 0, -1, 1.5};
  for (int m = 0; m < 9; ++m) EXPECT_NEAR(v[m], want[m], 1e-15) << m;
  // A second pass changes nothing (the result is symmetric).
  symcart(3, 4, img, R, w, 1e-10, v);
  for (int m = 0; m < 9; ++m) EXPECT_NEAR(v[m], want[m], 1e-15) << m;
  // One operation: only the small components go, one equal to thr stays.
  double u[3] = {1e-9, 2e-9, -5e-10};
  symcart(1, 1, img, R, w, 1e-9, u);
  EXPECT_EQ(u[0], 1e-9);
  EXPECT_EQ(u[1], 2e-9);
  EXPECT_EQ(u[2], 0.0);
}

TEST_F(Atoms, GeometryAndAngles) {
  double xyz[6] = {1, 2, 3, 3, 2, -1}, c[3];
  // The centre is the plain mean, x = (1 + 3) / 2 = 2 and z = (3 - 1) / 2 = 1, and it is
  // subtracted in place, so the last z becomes -1 - 1 = -2.
  geocent(2, c[0], c[1], c[2], xyz);
  EXPECT_DOUBLE_EQ(c[0], 2.0);
  EXPECT_DOUBLE_EQ(c[2], 1.0);
  EXPECT_DOUBLE_EQ(xyz[0], -1.0);
  EXPECT_DOUBLE_EQ(xyz[5], -2.0);
  // No atoms must give a zero centre, not a division by zero or the 2.0 left from the call above.
  geocent(0, c[0], c[1], c[2], xyz);
  EXPECT_EQ(c[0], 0.0);
  // Rotation by 90 degrees about z, by columns.
  const double R[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  const double in[6] = {1, 0, 5, 0, 2, 0};
  double out[6];
  rotxyz(out, R, in, 2);
  const double want[6] = {0, 1, 5, -2, 0, 0};
  for (int m = 0; m < 6; ++m) EXPECT_DOUBLE_EQ(out[m], want[m]) << m;
  const double pi = std::numbers::pi;
  // The first argument is the x part, the reverse of std::atan2, and (-1, -1) gives 5 pi / 4
  // instead of a negative angle. A first argument of zero or nearly zero, such as 5e-12, gives pi
  // / 2 whatever the sign of the second.
  EXPECT_DOUBLE_EQ(atan2q(0.0, -1.0), pi / 2);
  EXPECT_DOUBLE_EQ(atan2q(-1.0, 0.0), pi);
  EXPECT_DOUBLE_EQ(atan2q(1.0, 1.0), pi / 4);
  EXPECT_DOUBLE_EQ(atan2q(-1.0, -1.0), 5 * pi / 4);
  EXPECT_DOUBLE_EQ(atan2q(5e-12, 1.0), pi / 2);
}

TEST_F(Atoms, NuclearDataAndTables) {
  int st = 0, inuc = 0;
  allocwork(1000, st);
  meminit(0);
  getmem(10, inuc);
  setival("inuc", inuc);
  double* rec = bl(inuc);
  // Coordinates in the block are multiples of this factor, which prtcoord divides out again: 2 * a
  // prints as 2.000000.
  const double a = physconst[1];
  // Five words per atom: the charge, x, y, z, and a fifth left at 0 before the labels are set. The
  // second atom therefore starts at rec + 5.
  const double data[10] = {8.0, a, 0.0, -0.5 * a, 0, 1.0, 0.0, 2 * a, 0.25 * a, 0};
  std::copy_n(data, 10, rec);
  set_atom_label(rec, "O1");
  set_atom_label(rec + 5, "Zz");
  double xyz[6], q[2];
  int iz[2];
  nucxyzz(2, xyz, iz);
  EXPECT_EQ(iz[0], 8);
  EXPECT_EQ(iz[1], -1) << "unrecognised, without a message";
  EXPECT_EQ(atom_label(rec), "O1      ") << "the block keeps its labels";
  EXPECT_DOUBLE_EQ(xyz[4], 2 * a);
  // Charges come from the block, not from the label, so the unrecognised "Zz" still has charge 1.
  nucchrg(2, q);
  EXPECT_DOUBLE_EQ(q[0], 8.0);
  EXPECT_DOUBLE_EQ(q[1], 1.0);

  const std::vector<std::string> lab = {"o1", "h2"};
  prtcoord(6, 0, 2, lab, xyz);
  const double g[6] = {0.5, -0.25, 0.125, 1e-3, -2.5, -1.0};
  // prtatoms takes a gradient and prints forces, so every sign is reversed: 0.5 appears as
  // -0.5000000.
  prtatoms(6, 2, lab, g);
  EXPECT_EQ(output(),
            "\n                       Coordinates (Angstroms)\n"
            "     ATOM              X           Y           Z\n"
            "    1  o1          1.000000    0.000000   -0.500000\n"
            "    2  h2          0.000000    2.000000    0.250000\n"
            "\n                          Cartesian Forces (au)\n"
            "     ATOM               X            Y            Z\n"
            "    1  o1         -0.5000000    0.2500000   -0.1250000\n"
            "    2  h2         -0.0010000    2.5000000    1.0000000\n");
}

TEST_F(Atoms, SmallHelpers) {
  const double a[3] = {1.0, 2.0, 3.0}, b[3] = {1.0, 2.1, 3.0};
  EXPECT_TRUE(veccmp(0, a, b, 0.0));
  // 2.1 - 2.0 is slightly more than 0.1 in doubles, hence the tolerance just above it.
  EXPECT_TRUE(veccmp(3, a, b, 0.10000001));
  EXPECT_FALSE(veccmp(3, a, b, 0.05));
  const double nan[1] = {std::nan("")};
  EXPECT_TRUE(veccmp(1, a, nan, 0.0)) << "a comparison with NaN counts as equal";
  const int ia[3] = {4, -5, 6};
  int ib[3] = {};
  cpyi(3, ia, ib);
  EXPECT_EQ(ib[1], -5);
  const double P[6] = {1, 2, 3, 4, 5, 6};
  // The packed triangle runs by rows, 1 | 2 3 | 4 5 6, so the 4 lands at both (3, 1) and (1, 3) of
  // the square.
  double S[9];
  pk2sq(3, P, S);
  const double Sw[9] = {1, 2, 4, 2, 3, 5, 4, 5, 6};
  for (int m = 0; m < 9; ++m) EXPECT_EQ(S[m], Sw[m]) << m;
  const double x[3] = {1, -1, 2};
  // matxvec must overwrite y: the results are 7, 9 and 11, where adding to these presets would
  // give 14, 16 and 18.
  double y[3] = {7, 7, 7};
  matxvec(3, S, x, y);
  EXPECT_EQ(y[0], 1 - 2 + 8);
  EXPECT_EQ(y[1], 2 - 3 + 10);
  EXPECT_EQ(y[2], 4 - 5 + 12);
  // A request equal to what is available passes; one word more stops. The third argument is the
  // length of the name, so "TESTNAME" is printed as "TEST".
  memneed(10, 10, 4, "TEST");
  ::testing::internal::CaptureStderr();
  const Termination t = xaltest::expect_termination([] { memneed(10, 11, 4, "TESTNAME"); });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.status, 9);
  const std::string report =
      "  ***ERROR*** Insufficient Scratch Memory in Subroutine         TEST\n"
      "     Available:           10   Requested:           11\n"
      "  A memory card mem=1 (1 million words) would be enough\n";
  EXPECT_EQ(output(), "\n" + report);
  EXPECT_EQ(err, report) << "the report of a status-9 stop is on standard error too";
  // One word above 2000 million, so no memory card is large enough and the hint changes its
  // wording.
  EXPECT_EQ(memory_card_hint(2000000001),
            "  The job needs 2000000001 words of memory, more than the largest memory card gives "
            "(mem=2000)");
}

}  // namespace
