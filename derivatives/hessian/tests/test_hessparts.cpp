// The Hessian module's own small parts, on hand-made data.
//  HessRecords   direct-access records: any order, rewrite, leading values,
//                the pass-buffer writer, refusals (unit closed, record 0,
//                longer than the record)
//  UnqAtoms      unique atoms of the integral package's operations
//  HessCard      the "hess" card: defaults, each option and its echo, the
//                refusals of values that make no threshold
//  HessSharp     thresholds of a nearly dependent basis
//  HessFiles     the work files: units, record lengths, restart refusal,
//                kept or deleted at the end
//  HessPrints    the Hessian in 3 x 3 blocks of one atom, a packed matrix
//                of 200 rows printed whole, the pool report's label
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfkern.h"
#include "derivatives/hessian/cphffiles.h"
#include "derivatives/hessian/cphfio.h"
#include "derivatives/hessian/hessopt.h"
#include "derivatives/hessian/unqat.h"
#include "derivatives/force/prmemav.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/setup/settings.h"
#include "tests/support/xaltest.h"

namespace {

namespace fs = std::filesystem;

// Opens direct-access files in the job directory, named "f" plus the unit number, with record
// lengths counted in doubles. The tests can therefore check both what comes back through rddirec
// and how many bytes stand on disk.
class HessRecords : public xaltest::FreshJob {
 protected:
  // ASSERT_EQ leaves only this helper when the open fails. The calling test goes on and fails at
  // its first transfer.
  void open_unit(int unit, int values) {
    xal::io::OpenSpec spec;
    spec.form = xal::io::Form::Unformatted;
    spec.access = xal::io::Access::Direct;
    // The record length is in bytes: 4 values give 32, the figure behind the file sizes and seek
    // offsets in the tests.
    spec.reclen = 8 * values;
    ASSERT_EQ(xal::io::open(unit, (dir / ("f" + std::to_string(unit))).string(), spec), 0);
  }
  // The buffer starts at -7.0, a value no test writes, so an element that rddirec leaves untouched
  // shows up in the comparison.
  std::vector<double> rec(int unit, int r, int n) {
    std::vector<double> v(std::size_t(n), -7.0);
    xal::rddirec(unit, r, n, v.data());
    return v;
  }
};

TEST_F(HessRecords, AnyOrderRewriteAndLeadingValues) {
  open_unit(61, 4);
  const std::vector<double> a{1.0, -2.5, 3.0, 4.25}, b{9.0, 8.0, 7.0, 6.0};
  // Record 5 is the first one written to the empty file, so a direct write must not depend on
  // records 1 to 4 being there.
  xal::wrdirec(61, 5, 4, a.data());
  EXPECT_EQ(rec(61, 5, 4), a);
  EXPECT_EQ(fs::file_size(dir / "f61"), 5u * 32u);  // records 1..4 unwritten, no header
  xal::wrdirec(61, 2, 4, b.data());
  xal::wrdirec(61, 5, 4, b.data());
  EXPECT_EQ(rec(61, 5, 4), b);
  EXPECT_EQ(rec(61, 5, 2), std::vector<double>(b.begin(), b.begin() + 2));
  // n <= 0 moves nothing.
  xal::wrdirec(61, 5, 0, a.data());
  // The -1.0 would change if a negative count still moved a value. Reading record 5 again
  // afterwards shows that the write of 0 values left it alone too.
  std::vector<double> none{-1.0};
  xal::rddirec(61, 5, -3, none.data());
  EXPECT_EQ(none[0], -1.0);
  EXPECT_EQ(rec(61, 5, 4), b);
  // The bytes are the doubles themselves.
  std::ifstream f(dir / "f61", std::ios::binary);
  // Record 5 starts after four records of 32 bytes, at byte 128. Unit 61 is still open here, so
  // the written values must already be visible to a second reader of the file.
  f.seekg(4 * 32);
  double raw[4];
  f.read(reinterpret_cast<char*>(raw), sizeof raw);
  EXPECT_EQ(std::vector<double>(raw, raw + 4), b);
}

TEST_F(HessRecords, PassBufferToAtomRecords) {
  // data(3, natom, ntri): value 100 c + 10 a + k for component c, atom a, element k.
  for (const auto& [natom, ntri] : {std::pair{1, 4}, std::pair{3, 1}, std::pair{3, 6}}) {
    // Each shape has its own record length, so the unit is closed and the old file removed first.
    // A file left from a larger shape would spoil the size check below.
    xal::io::close(62);
    fs::remove(dir / "f62");
    open_unit(62, 3 * ntri);
    // buf has room for one atom's record, 3 * ntri values, while data holds all atoms at once.
    std::vector<double> data(3 * std::size_t(natom) * ntri), buf(3 * std::size_t(ntri));
    // The digits of each value name its place. With natom 3 and ntri 6, component 2 of atom 3 at
    // element 5 is 235, stored at (4 * 3 + 2) * 3 + 1 = 43. FderReord must move it to record 3,
    // position 1 * 6 + 4 = 10, both counted from 0.
    for (int k = 0; k < ntri; ++k)
      for (int a = 0; a < natom; ++a)
        for (int c = 0; c < 3; ++c) data[std::size_t((k * natom + a) * 3 + c)] = 100 * (c + 1) + 10 * (a + 1) + k + 1;
    xal::FderReord(62, natom, ntri, buf.data(), data.data());
    // One record per atom and nothing more: natom 3 and ntri 6 give 3 * 144 = 432 bytes.
    EXPECT_EQ(fs::file_size(dir / "f62"), std::uintmax_t(natom) * 24 * ntri) << natom;
    for (int a = 1; a <= natom; ++a) {
      const auto r = rec(62, a, 3 * ntri);
      // Within a record the element runs fastest and the component slowest, the reverse of the
      // input, where the component runs fastest.
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < ntri; ++k)
          EXPECT_EQ(r[std::size_t(c * ntri + k)], 100 * (c + 1) + 10 * a + k + 1) << natom << " " << a;
    }
  }
}

TEST_F(HessRecords, RefusedTransfersStopTheJob) {
  open_unit(63, 3);
  // Four values although the unit's records hold three: the overlong write then has a real fourth
  // value to read, and only the record length is exceeded.
  const double v[4] = {1, 2, 3, 4};
  double w[4];
  // The transfers are kept as callables because each must run inside stop_output, which gives back
  // the text of the stop. The texts are fragments, looked up with find.
  const struct {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[&] { xal::wrdirec(64, 1, 3, v); }, "cannot write record 1 of unit 64: the unit is not open"},
      {[&] { xal::wrdirec(63, 0, 3, v); }, "cannot write record 0 of unit 63"},
      {[&] { xal::wrdirec(63, 1, 4, v); }, "cannot write record 1 of unit 63: record outside"},
      {[&] { xal::rddirec(63, 9, 3, w); }, "cannot read record 9 of unit 63: record outside"},
  };
  for (const auto& c : cases) {
    const std::string o = stop_output(c.call);
    EXPECT_NE(o.find(c.text), std::string::npos) << o;
    // The next case again needs unit 63 open with records of 3 values, so that it is refused for
    // its own reason and not for a closed unit.
    open_unit(63, 3);
  }
  // Nothing spilled into record 2 by the long write.
  EXPECT_LE(fs::file_size(dir / "f63"), 24u);
}

// One table of atom images with the lists expected from it. The lists are compared over all N
// entries, so the values past the last unique atom count as well.
struct UnqCase {
  const char* what;
  int N, nsym;
  // Column s holds the image of every atom under operation s. {1, 3, 2, 1, 2, 3} for 3 atoms means
  // that operation 1 swaps atoms 2 and 3 and operation 2 moves nothing.
  std::vector<int> images;  // N x nsym by columns
  int natunq;
  // listunq holds the unique atoms in its first natunq places and, in these cases, each later
  // place's own number. listall holds the atom itself if unique, else minus the unique atom it
  // maps to. listsym is the operation that does so, 0 for a unique atom, and listrea the running
  // number among the unique atoms, 0 for the others.
  std::vector<int> listunq, listall, listsym, listrea;
};

TEST(UnqAtoms, Lists) {
  const UnqCase cases[] = {
      {"one atom", 1, 1, {1}, 1, {1}, {1}, {0}, {1}},
      {"no operations", 3, 0, {}, 3, {1, 2, 3}, {1, 2, 3}, {0, 0, 0}, {1, 2, 3}},
      {"operation 1 swaps 2 and 3", 3, 2, {1, 3, 2, 1, 2, 3}, 2, {1, 2, 3}, {1, 2, -2}, {0, 0, 1},
       {1, 2, 0}},
      // Four equivalent atoms under (12)(34), (13)(24), (14)(23): atom 4's
      // first two images are not unique, the third (atom 1) is.
      {"first images not unique", 4, 3, {2, 1, 4, 3, 3, 4, 1, 2, 4, 3, 2, 1}, 1, {1, 2, 3, 4},
       {1, -1, -1, -1}, {0, 1, 2, 3}, {1, 0, 0, 0}},
  };
  for (const UnqCase& c : cases) {
    std::vector<int> u(c.N), a(c.N), s(c.N), r(c.N);
    // With nsym 0 the image vector is empty and data() points at nothing readable, so the table
    // must not be touched in that case.
    const int n = xal::UnqAtLists(c.N, c.nsym, c.images.data(), u, a, s, r);
    EXPECT_EQ(n, c.natunq) << c.what;
    EXPECT_EQ(u, c.listunq) << c.what;
    EXPECT_EQ(a, c.listall) << c.what;
    EXPECT_EQ(s, c.listsym) << c.what;
    EXPECT_EQ(r, c.listrea) << c.what;
  }
}

TEST(UnqAtoms, SetIntoThePool) {
  // This test has no FreshJob fixture, so it resets the program state itself and sets up the pool
  // before SetUNQAT puts its lists there.
  xaltest::reset_program_state();
  xaltest::alloc_pool(1000);
  // Without operations the image table is not read ("SymNuPr1" absent).
  xal::setival(xal::key::nsym, 0);
  xal::SetUNQAT(2);
  EXPECT_EQ(xal::getivalf(xal::key::natunq), 2);
  // The key holds the start of a list in the pool, not the list. The entries are copied into a
  // vector for comparison.
  auto list = [](std::string_view k, int n) {
    const auto v = xal::pool_ints(xal::getivalf(k), n);
    return std::vector<int>(v.begin(), v.end());
  };
  EXPECT_EQ(list(xal::key::listrea, 2), (std::vector<int>{1, 2}));
  // One operation swapping atoms 1 and 2 of three.
  int img = 0;
  xal::getmem4(3, img);
  auto im = xal::pool_start_ints(img, 3);
  // The image table has to be filled, and its start and the number of operations stored, before
  // SetUNQAT(3) runs, since that call gets only the number of atoms.
  im[0] = 2, im[1] = 1, im[2] = 3;
  xal::setival(xal::key::nsym, 1);
  xal::setival(xal::key::SymNuPr1, img);
  xal::SetUNQAT(3);
  // Atom 2 maps to atom 1, and atom 3 stays in place. Atom 3 is thus the second unique atom:
  // listall keeps its atom number 3, while listrea gives its running number 2.
  EXPECT_EQ(xal::getivalf(xal::key::natunq), 2);
  EXPECT_EQ(list(xal::key::listunq, 2), (std::vector<int>{1, 3}));
  EXPECT_EQ(list(xal::key::listall, 3), (std::vector<int>{1, -1, 3}));
  EXPECT_EQ(list(xal::key::listsym, 3), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(list(xal::key::listrea, 3), (std::vector<int>{1, 0, 2}));
}

class HessCard : public xaltest::FreshJob {
 protected:
  // FreshJob::SetUp must run first, as the job name and the control file are built on its
  // directory. The control file starts with print level 0, so a later 2 can only come from the
  // card.
  void SetUp() override {
    FreshJob::SetUp();
    xal::setchval(xal::key::jobname, (dir / "job").string());
    std::ofstream(dir / "job.control") << "$natoms 3\n$print 0\n$end\n";
  }
  // Reads the card with RdHessOpt; returns what it printed after the banner.
  std::string read(const std::string& card, int idft, bool closed, double& grid) {
    std::ofstream(dir / "deck.txt") << card << "\nnext\n";
    // EXPECT_EQ and not ASSERT_EQ, because the fatal form returns without a value and does not
    // compile in a function that returns a string.
    EXPECT_EQ(xal::io::open(30, (dir / "deck.txt").string()), 0);
    xal::setival("inp", 30);
    // output() gives the whole output so far, so the length before the call is used to cut off the
    // text of earlier cards.
    const std::string before = output();
    grid = xal::RdHessOpt(idft, closed);
    xal::io::close(30);
    return output().substr(before.size());
  }
};

constexpr const char* kBanner =
    "\n========================================================================\n"
    "                 The Analytical Hessian Module \n  \n";

TEST_F(HessCard, OptionsDefaultsAndEcho) {
  struct Case {
    const char* card;
    int idft;
    bool closed;
    double grid;
    std::vector<std::pair<std::string_view, double>> keys;
    std::string echo;  // printed after the method line's "  "
  };
  // Threshold options are given as exponents: thr2=(10,11,9) is stored as threg2 1e-10, thref1
  // 1e-11 and thref2 1e-9. Some values are not stored as typed: rese=50 becomes 30, and lvsh=0.5
  // leaves xlvsh at 0. The grid value is returned in both methods but echoed only for DFT.
  const Case cases[] = {
      {"hess", 0, true, 0.0,
       {{"printh", 0}, {"thr1", 1e-10}, {"threg2", 1e-9}, {"thref1", 1e-10}, {"thref2", 1e-8},
        {"thres", 1e-5}, {"maxit", 30}, {"noacc", 0}, {"reset", 20}, {"xlvsh", 0}, {"resta", 0},
        {"savef", 0}, {"wghtd", 1}, {"delta", 1}, {"scree", 1}},
       "  \n"},
      {"hess rese=50 lvsh=0.5 scre=1 grid=2.0", 0, false, 2.0, {{"reset", 30}, {"xlvsh", 0}, {"scree", 1}},
       " HESS option = rese   is on ; value =         50 \n"
       " HESS option = lvsh   is on ; value =                     not active yet\n  \n"},
      {"hess scre=2 grid=2.0", 1, true, 2.0, {{"scree", 2}},
       " HESS option = scre   is on ; value =       2-particle density screening\n"
       " HESS option = grid   is on ; value =    2.00000 \n  \n"},
      {"hess prin=2 thr1=12 thr2=(10,11,9) thre=7 iter=40\n ncac=3 noac limi=(100,2,50) rest save nowd nodd",
       0, true, 0.0,
       {{"printh", 2}, {"thr1", 1e-12}, {"threg2", 1e-10}, {"thref1", 1e-11}, {"thref2", 1e-9},
        {"thres", 1e-7}, {"maxit", 40}, {"noacc", 1}, {"resta", 1}, {"savef", 1}, {"wghtd", 0},
        {"delta", 0}},
       " HESS option = prin   is on ; value =          2 \n"
       " HESS option = thr1   is on ; value =   12.00000 \n"
       " HESS option = thr2   is on ; value =   10.00000   11.00000    9.00000 \n"
       " HESS option = thre   is on ; value =    7.00000 \n"
       " HESS option = iter   is on ; value =         40 \n"
       " HESS option = ncac   is on ; value =          3 \n"
       " HESS option = noac   is on ; value =          1 \n"
       " HESS option = limi   is on ; value =        100          2         50 \n"
       " HESS option = rest   is on ; value =          1 \n"
       " HESS option = save   is on ; value =          1 \n"
       " HESS option = nowd   is on ; value =       No Weight Derivatives in DFT\n"
       " HESS option = nodd   is on ; value =       No Delta Density in CPHF    \n  \n"},
  };
  const char* method[2][2] = {{"                              UHF \n", "                              RHF \n"},
                              {"                            UHF/DFT \n", "                            RHF/DFT \n"}};
  for (const Case& c : cases) {
    // Set again for each card, because FORCOPT.ncache takes this factor when the card has no
    // "ncac". The check for 5 at the end of the test relies on it.
    xal::twelcom.ncache = 5;
    double grid = -1.0;
    const std::string o = read(c.card, c.idft, c.closed, grid);
    EXPECT_EQ(o, kBanner + std::string(method[c.idft > 0][c.closed]) + "  \n" + c.echo) << c.card;
    EXPECT_EQ(grid, c.grid) << c.card;
    for (const auto& [k, v] : c.keys) {
      // A key may be in the integer or the real store. The integer store is asked first, and both
      // kinds are compared as doubles.
      const double got = xal::ivalexf(k) ? double(xal::getivalf(k)) : xal::getrvalf(k);
      // The tolerance is relative to the expected value, as these run from 1e-12 to 40. For an
      // expected 0 it is 0, so the match must be exact.
      EXPECT_NEAR(got, v, 1e-12 * std::abs(v)) << c.card << " " << k;
    }
  }
  // The derivative settings record and the block limits of the last card.
  EXPECT_EQ(xal::FORCOPT.nprint, 2);
  EXPECT_NEAR(xal::FORCOPT.thr1, 1e-12, 1e-24);
  EXPECT_EQ(xal::FORCOPT.ncache, 3);
  // The three numbers of limi=(100,2,50) go, in this order, to limxmem, limblks and limpair.
  EXPECT_EQ(xal::twelcom.limxmem, 100);
  EXPECT_EQ(xal::twelcom.limblks, 2);
  EXPECT_EQ(xal::twelcom.limpair, 50);
  // The print level of the card is also written to the control file, replacing the 0 from SetUp.
  EXPECT_NE(read_file("job.control").find("$print      2\n"), std::string::npos)
      << read_file("job.control");
  // Without "limi" the limits and the cache factor are the module's.
  double g = 0;
  // A plain card after one with "limi" and "ncac" must not inherit their values.
  read("hess", 0, true, g);
  EXPECT_EQ(xal::twelcom.limxmem, 2000000);
  EXPECT_EQ(xal::twelcom.limpair, 100);
  EXPECT_EQ(xal::FORCOPT.ncache, 5);
}

// A value left out (0) or below 1 would make a threshold 1.0 or an
// iteration limit of nothing.
TEST_F(HessCard, ValuesThatMakeNoSettingAreRefused) {
  // A missing value counts as 0: "thr1" alone and the absent third number of thr2=(9,10) are
  // refused just like a typed 0. At the other end, 1e-400 is below the smallest double and would
  // become a threshold of zero.
  const std::pair<const char*, const char*> cases[] = {
      {"hess thr1", "Card hess, option thr1: 0 is outside the accepted range 1 to 300"},
      {"hess thr2=(9,0,9)", "Card hess, option thr2: 0 is outside the accepted range 1 to 300"},
      {"hess thr2=(9,10)", "Card hess, option thr2: 0 is outside"},
      {"hess thre=0.5", "Card hess, option thre: 0.5 is outside the accepted range 1 to 300"},
      {"hess thr1=400", "Card hess, option thr1: 400 is outside"},
      {"hess iter=0", "Card hess, option iter: 0 is outside"},
      {"hess rese=-2", "Card hess, option rese: -2 is outside"},
  };
  for (const auto& [card, text] : cases) {
    double g = 0;
    const std::string o = stop_output([&] { read(card, 0, true, g); });
    EXPECT_NE(o.find(text), std::string::npos) << card << o;
  }
}

TEST_F(HessCard, NearlyDependentBasis) {
  struct Case {
    const char* card;
    double xlows;  // < 0: no value in the store
    double threg2, thref1, thref2, thres;
    const char* lines;
  };
  constexpr const char* kNear = "   \n               Near Linear Dependency in the Basis Set\n";
  // The case without xlows must stay first, since the loop never removes a stored value. Smaller
  // xlows sharpen more: 6e-5 changes nothing, 5e-5 moves thref2 from 1e-8 to 1e-9, and 1e-7
  // sharpens all three and raises thres to 5e-5. Thresholds typed on the card are kept, with a
  // message in place of the sharpening.
  const Case cases[] = {
      {"hess", -1, 1e-9, 1e-10, 1e-8, 1e-5, ""},
      {"hess", 6e-5, 1e-9, 1e-10, 1e-8, 1e-5, ""},
      {"hess", 5e-5, 1e-9, 1e-10, 1e-9, 1e-5, " Sharpen integral thresholds =  1.0000E-09   1.0000E-10   1.0000E-09\n"},
      {"hess", 1e-5, 1e-9, 1e-11, 1e-10, 1e-5, " Sharpen integral thresholds =  1.0000E-09   1.0000E-11   1.0000E-10\n"},
      {"hess", 1e-6, 1e-10, 1e-11, 1e-11, 1e-5, " Sharpen integral thresholds =  1.0000E-10   1.0000E-11   1.0000E-11\n"},
      {"hess", 1e-7, 1e-11, 1e-12, 1e-12, 5e-5, " Sharpen integral thresholds =  1.0000E-11   1.0000E-12   1.0000E-12\n"},
      {"hess thr2=(9,11,9)", 2e-7, 1e-9, 1e-11, 1e-9, 1e-5,
       "                 integral threshold would be sharper \n"
       "                 were it not for input thresholds    \n"},
  };
  for (const Case& c : cases) {
    if (c.xlows >= 0) xal::setrval(xal::key::xlows, c.xlows);
    double g = 0;
    const std::string o = read(c.card, 0, true, g);
    // The heading is expected only when there are lines to follow it; *c.lines is the terminating
    // zero for an empty string.
    const std::string want = std::string(*c.lines ? kNear : "") + c.lines + "  \n";
    const std::string echo = std::string(c.card) == "hess" ? "" :
        " HESS option = thr2   is on ; value =    9.00000   11.00000    9.00000 \n";
    // Compares the end of the output. std::min keeps the start at 0 when the output is shorter
    // than the expected text; the unsigned difference would otherwise wrap and substr would throw.
    EXPECT_EQ(o.substr(o.size() - std::min(o.size(), want.size())), want) << c.card << " " << c.xlows;
    // Searching for both parts joined shows that the warning follows the echo directly.
    EXPECT_NE(o.find(echo + want), std::string::npos) << c.card;
    // The absolute tolerance lies ten orders below the sharpest threshold here, 1e-12, so
    // neighbouring powers of ten cannot be confused.
    EXPECT_NEAR(xal::getrvalf("threg2"), c.threg2, 1e-22) << c.xlows;
    EXPECT_NEAR(xal::getrvalf("thref1"), c.thref1, 1e-22) << c.xlows;
    EXPECT_NEAR(xal::getrvalf("thref2"), c.thref2, 1e-22) << c.xlows;
    EXPECT_NEAR(xal::getrvalf("thres"), c.thres, 1e-20) << c.xlows;
  }
}

class HessFiles : public xaltest::FreshJob {
 protected:
  // Puts in the store the names and switches for the work files: no restart, nothing saved. A test
  // overrides single keys before it opens the files.
  void SetUp() override {
    FreshJob::SetUp();
    xal::setchval(xal::key::scrf, (dir / "scr").string());
    xal::setchval(xal::key::jobname, (dir / "job").string());
    xal::setival(xal::key::resta, 0);
    xal::setival(xal::key::savef, 0);
    xal::setival(xal::key::nocc, 5);
  }
  std::vector<int> open_units() const {
    std::vector<int> u;
    // The range covers the units expected in the tests, 60 to 69, 71 to 77 and 79. A file opened
    // on a unit outside it would go unnoticed here.
    for (int k = 60; k <= 79; ++k)
      if (xal::io::is_open(k)) u.push_back(k);
    return u;
  }
  std::vector<std::string> files() const {
    std::vector<std::string> f;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().starts_with("scr.")) f.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted.
    std::sort(f.begin(), f.end());
    return f;
  }
};

TEST_F(HessFiles, UnitsLengthsAndDisposal) {
  constexpr int ncs = 4, ncf = 100, ntri = ncf * (ncf + 1) / 2, N = 5;
  const std::vector<int> closed{60, 61, 62, 63, 64, 65, 66, 67, 68, 69};
  std::vector<int> open = closed, vcd = closed;
  open.insert(open.end(), {71, 73, 75, 76, 77});
  vcd.push_back(79);
  const struct {
    bool closed, vcd, save;
    std::vector<int> units;
  } cases[] = {{true, false, false, closed}, {false, false, false, open}, {true, true, true, vcd}};
  for (const auto& c : cases) {
    // The stored value is 0 and unit 79 is still expected, so the presence of the key is what
    // counts. It is not removed again, which is why the vcd case has to be the last.
    if (c.vcd) xal::setival(xal::key::vcd, 0);
    xal::setival(xal::key::savef, c.save ? 1 : 0);
    xal::OpenCphfFiles(ncs, ncf, ntri, N, c.closed);
    EXPECT_EQ(open_units(), c.units);
    // The last value of record 1 fills exactly one record length.
    const double one = 1.0;
    for (int u : c.units) {
      // Record lengths in bytes for ncf 100, ntri 5050, N 5 and ncs 4: 80000 for unit 60, 1800 for
      // 68, 128 for 69, 12000 for 79 and 121200 for the rest.
      const auto len = u == 60 ? 8 * ncf * ncf : u == 68 ? 72 * N * N : u == 69 ? 8 * ncs * ncs
                       : u == 79 ? 24 * 5 * ncf : 24 * ntri;
      // Only 8 bytes go into record 2, yet the file must reach two full records, so a short write
      // still takes up its whole record. This makes the file size a measure of the record length.
      ASSERT_EQ(xal::io::write_direct(u, 2, xal::io::bytes_of(one)), 0);
      EXPECT_EQ(fs::file_size(xal::io::unit_path(u)), std::uintmax_t(2 * len)) << u;
    }
    // 226 values against the 225 that a record of unit 68 holds. The temporary vector lives until
    // the end of the full expression, so its data() stays valid during the write.
    EXPECT_EQ(xal::io::write_direct(68, 1, xal::io::bytes_of(std::vector<double>(9 * N * N + 1).data(), 9 * N * N + 1)),
              xal::io::kErrBadRecord);
    xal::CphfFilesEnd(c.closed);
    EXPECT_TRUE(open_units().empty());
    const std::vector<std::string> left = files();
    if (c.save) {
      // Kept for a restart (.pcoef too); none is closed open-shell only.
      EXPECT_EQ(left.size(), 11u);
      for (const auto& f : left) fs::remove(dir / f);
    } else {
      // left.front() is evaluated only when the check fails, that is, when there is a first name
      // to show.
      EXPECT_TRUE(left.empty()) << left.front();
    }
  }
}

TEST_F(HessFiles, RestartNeedsTheSavedHessianFile) {
  xal::setival(xal::key::resta, 1);
  const std::string o = stop_output([&] { xal::OpenCphfFiles(2, 3, 6, 2, true); });
  EXPECT_NE(o.find("Restart Specified and old <hess1> File Does Not Exist"), std::string::npos) << o;
  EXPECT_NE(o.find("Error no. 2 in Analytical Hessian module"), std::string::npos) << o;
  EXPECT_TRUE(files().empty());  // nothing created before the refusal
  // With the file there the restart opens it as it is.
  std::ofstream(dir / "scr.hess1") << std::string(72 * 4, 'x');
  xal::OpenCphfFiles(2, 3, 6, 2, true);
  EXPECT_EQ(fs::file_size(dir / "scr.hess1"), 288u);
  // Without savef the file would be deleted at the end, and its size could not be checked
  // afterwards.
  xal::setival(xal::key::savef, 1);
  xal::CphfFilesEnd(true);
  EXPECT_EQ(fs::file_size(dir / "scr.hess1"), 288u);
}

class HessPrints : public xaltest::FreshJob {
 protected:
  std::string printed(const std::function<void()>& fn) {
    // Text still buffered on unit 6 has to reach the output before its length is taken, or it
    // would count as printed by fn. The second flush brings out what fn itself wrote.
    xal::io::flush(6);
    const std::string before = output();
    fn();
    xal::io::flush(6);
    return output().substr(before.size());
  }
};

TEST_F(HessPrints, BlocksRowsAndLabels) {
  // A symmetric block for one atom. PrHess33 is called with the factor 2.0, so the element 3.0 is
  // printed as 6.000.
  const double H[9] = {1.0, 2.0, 3.0, 2.0, 5.0, 6.0, 3.0, 6.0, 9.0};
  const std::string dash(61, '-');
  EXPECT_EQ(printed([&] { xal::PrHess33(H, 1, 2.0, "the final matrix"); }),
            "\n" + dash + "\n             The Analytical Hessian Matrix \n                  the final matrix\n   \n"
            " Atoms = 1 1\n"
            "xx xy xz :          2.000           4.000           6.000\n"
            "yx yy yz :          4.000          10.000          12.000\n"
            "zx zy zz :          6.000          12.000          18.000\n\n" + dash + "\n");
  // A packed triangle of 200 rows has 200 * 201 / 2 = 20100 values. The row label 200 in the
  // output shows that the print runs to the last row.
  std::vector<double> big(200 * 201 / 2, 0.5);
  const std::string rows = printed([&] { xal::PrTriMat(big.data(), 200, 6, "fock1 x "); });
  EXPECT_EQ(rows.find("it is not printed"), std::string::npos);
  EXPECT_NE(rows.find("\n  200  "), std::string::npos);
  // Row i: 7 values on its first line, then lines of 7 (row 200: 28 of 7,
  // one of 4); row 7 also ends on the format's new line, as Fortran's does.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2 + [] {
    int lines = 0;
    // Rounds up to whole lines of 7 values: row 7 gives 13 / 7 = 1, row 8 gives 2 and row 200
    // gives 206 / 7 = 29.
    for (int i = 1; i <= 200; ++i) lines += (i + 6) / 7;
    return lines;
  }());
  xaltest::alloc_pool(100);
  // The label field is 20 characters wide. A shorter label is set to the right, here 6 blanks
  // before 14 characters, and a longer one is cut after its first 20.
  const std::string m = printed([] { xal::PrMEMAV("end of hessian"); });
  EXPECT_NE(m.find(" Memory status:      end of hessian\n"), std::string::npos) << m;
  const std::string l = printed([] { xal::PrMEMAV("a label of more than twenty"); });
  EXPECT_NE(l.find(" Memory status:a label of more than\n"), std::string::npos) << l;
}

}  // namespace
