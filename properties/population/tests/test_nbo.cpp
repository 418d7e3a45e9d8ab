// The nbo card with a recording kit (the kit's input file, option vector
// and memory, the records of the data feed), the host file services and
// the feed's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/tapes.h"
#include "properties/population/nbo.h"
#include "properties/population/tests/poprun.h"
#include "tests/support/driver_run.h"
#include "tests/support/xaltest.h"

namespace {

namespace fs = std::filesystem;
using xal::nbo::Record;

// A test kit: keeps what its main routine was given and the input file it
// found, calls the feed and the hook as a kit does, and keeps the records.
class RecordingKit : public xal::nbo::Kit {
 public:
  bool feed = true;
  std::vector<std::string> input;  // the input file's lines
  std::string input_path;
  std::array<int, 10> opts{};
  long long length = 0, expected_length = 0;
  std::vector<int> order;
  std::map<int, std::pair<int, Record>> records;

  void run(double* work, long long len, std::array<int, 10>& o) override {
    opts = o;
    length = len;
    xal::PoolWord first = 0;
    xal::getmem(0, first);
    xal::relmem(1);
    expected_length = xal::getivalf(xal::key::lcore) - first;
    std::string line;
    while (xal::io::read_line(state.inp, line) == 0) input.push_back(line);
    input_path = xal::getchtrim(xal::key::scrf) + ".nbo";
    if (feed) xal::nbo::nbofeed(work, reinterpret_cast<int*>(work), len, o);
    xal::nbo::nbohook(work);
  }
  void NBWRIT(const Record& buffer, int count, int record) override {
    order.push_back(record);
    records[record] = {count, buffer};
  }
};

// Installs a kit for one scope.
struct KitGuard {
  xal::nbo::Kit* old;
  explicit KitGuard(xal::nbo::Kit* k) : old(xal::nbo::install_kit(k)) {}
  ~KitGuard() { xal::nbo::install_kit(old); }
};

const std::string kWater =
    "geom=xal bohr\n"
    "O 0.0 0.0 -0.2214257965\n"
    "H 0.0 1.4303925532 0.8857031859\n"
    "H 0.0 -1.4303925532 0.8857031859\n";

class NboRun : public poptest::FreshRun {};

// The kit's input file: deck lines after the card up to ENDNBO, 80
// columns each, then " $NBO $END"; removed after the run.
TEST_F(NboRun, KitInputFile) {
  auto col80 = [](std::string s) {
    s.resize(80, ' ');
    return s;
  };
  const std::string longline = " $NBO " + std::string(90, 'x');
  struct Case {
    const char* name;
    std::string block;
    std::vector<std::string> want;
    bool reread;  // the copied lines run as cards afterwards
  };
  const std::vector<Case> cases = {
      {"keylists", " $NBO bndidx $END\n $DEL nostar $END\nENDNBO\n",
       {col80(" $NBO bndidx $END"), col80(" $DEL nostar $END"), " $NBO $END"}, false},
      {"long line", longline + "\nENDNBO\n", {longline.substr(0, 80), " $NBO $END"}, false},
      {"indented or lower-case end", "  ENDNBO\nendnbo\nENDNBO\n",
       {col80("  ENDNBO"), col80("endnbo"), " $NBO $END"}, false},
      {"card then ENDNBO", "ENDNBO\n", {" $NBO $END"}, false},
      {"no ENDNBO", "pop=mulliken\n", {col80("pop=mulliken"), col80("stop"), " $NBO $END"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingKit k;
    k.feed = false;
    KitGuard g(&k);
    const auto t = fresh_run("titl nbo\n" + kWater + "basis=sto-3g\nscf\nnbo\n" + c.block + "stop\n");
    EXPECT_EQ(t.status, 0) << out();
    EXPECT_EQ(k.input, c.want);
    EXPECT_FALSE(k.input_path.empty());
    EXPECT_FALSE(fs::exists(k.input_path));
    EXPECT_FALSE(fs::exists(dir / "job.nbo"));
    EXPECT_EQ(out().find("MULLIKEN") != std::string::npos, c.reread);
    EXPECT_EQ(out().find("unidentified"), std::string::npos);
    EXPECT_EQ(k.opts, (std::array<int, 10>{0, 0, 0, 0, 0, 0, 0, 0, 0, 6}));
    EXPECT_EQ(k.length, k.expected_length);
    EXPECT_EQ(k.state.inp, 55);
    EXPECT_EQ(k.state.iprint, xal::getivalf(xal::key::iout));
  }
}

// A user's <job>.nbo is neither written nor removed.
TEST_F(NboRun, UserFileUntouched) {
  std::ofstream(dir / "job.nbo") << "mine\n";
  RecordingKit k;
  k.feed = false;
  KitGuard g(&k);
  ASSERT_EQ(fresh_run("titl nbo\n" + kWater + "basis=sto-3g\nscf\nnbo\nENDNBO\nstop\n").status, 0);
  EXPECT_EQ(file("job.nbo"), "mine\n");
}

// Records, their order and counts for RHF and UHF water, with the Fock
// switch off and on; values against the tapes' own matrices where the
// feed changes them (units) and against the geometry.
TEST_F(NboRun, FeedRecords) {
  struct Case {
    const char* name;
    std::string geom;
    bool fock;
    std::vector<int> order;
  };
  const std::vector<Case> cases = {
      {"rhf", "", false, {2, 3, 8, 9, 4, 10, 18, 19, 20, 40, 50, 51, 52, 5}},
      {"rhf fock", "", true, {2, 3, 8, 9, 4, 10, 18, 19, 20, 30, 40, 50, 51, 52, 5}},
      {"uhf", " char=1 mult=2", false, {2, 3, 8, 9, 4, 10, 18, 19, 20, 21, 40, 41, 50, 51, 52, 5}},
      {"uhf fock", " char=1 mult=2", true,
       {2, 3, 8, 9, 4, 10, 18, 19, 20, 21, 30, 31, 40, 41, 50, 51, 52, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingKit k;
    k.state.fock = c.fock;
    KitGuard g(&k);
    std::string deck = "titl nbo\n" + kWater + "basis=6-31g*\nscf\nnbo\nENDNBO\nstop\n";
    deck.insert(deck.find("bohr") + 4, c.geom);
    const auto t = fresh_run(deck);
    ASSERT_EQ(t.status, 0) << out();
    EXPECT_EQ(k.order, c.order);
    const int n = 19, ntri = n * (n + 1) / 2;  // 6-31G* water, Cartesian d
    std::map<int, int> counts = {{2, 8}, {3, 12}, {8, 2}, {9, 9}, {4, 2 * (3 + n)}, {5, 0}};
    for (int r : {10, 18, 19, 20, 21, 30, 31, 50, 51, 52}) counts[r] = ntri;
    counts[40] = counts[41] = n * n;
    for (int r : c.order) {
      if (r == 5) continue;
      EXPECT_EQ(k.records[r].first, counts[r]) << "record " << r;
    }
    const Record& r3 = k.records[3].second;
    EXPECT_EQ(r3.ints, (std::vector<int>{3, n, n, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    const bool open = c.geom.size() > 0;
    EXPECT_EQ(k.state.wfflags, (std::array<bool, 7>{false, open, false, open, false, false, false}));
    EXPECT_EQ(k.state.natoms, 3);
    EXPECT_EQ(k.state.nbas, n);
    // Title, atoms in angstrom (1 bohr = 0.529177... A).
    const Record& r2 = k.records[2].second;
    ASSERT_EQ(r2.words.size(), 8u);
    EXPECT_EQ(r2.words[0], "titl nbo");  // the title card's line
    EXPECT_EQ(r2.words[1], "        ");
    const Record& r9 = k.records[9].second;
    ASSERT_EQ(r9.reals.size(), 9u);
    // Distances are frame-free: R(OH) 1.8088 bohr.
    const double dx = r9.reals[3] - r9.reals[0], dy = r9.reals[4] - r9.reals[1],
                 dz = r9.reals[5] - r9.reals[2];
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 1.8088 * 0.529177210903, 1e-5);
    // Record 4: Z, charges, atoms of functions, labels (O: 3s 2p 1d6; H: 2s).
    const Record& r4 = k.records[4].second;
    ASSERT_EQ(r4.ints.size(), std::size_t(2 * (3 + n)));
    EXPECT_EQ(std::vector<int>(r4.ints.begin(), r4.ints.begin() + 6),
              (std::vector<int>{8, 1, 1, 8, 1, 1}));
    std::vector<int> labels(r4.ints.begin() + 6 + n, r4.ints.end());
    std::multiset<int> got(labels.begin(), labels.end());
    EXPECT_EQ(got.count(1), 7u);
    for (int l : {101, 102, 103}) EXPECT_EQ(got.count(l), 2u);
    for (int l : {201, 202, 203, 204, 205, 206}) EXPECT_EQ(got.count(l), 1u);
    const auto d = std::find(labels.begin(), labels.end(), 201);
    ASSERT_LE(d + 6, labels.end());
    EXPECT_EQ(std::vector<int>(d, d + 6), (std::vector<int>{201, 204, 206, 202, 203, 205}));
    // Record 19 is h0 - kinetic: the potential is negative on the diagonal.
    EXPECT_LT(k.records[19].second.reals[0], 0.0);
    // Record 5: shells, exponents; 6-31G* water: O 1s 2sp... as s and p shells.
    const Record& r5 = k.records[5].second;
    const int nsh = r5.ints[0], nexp = r5.ints[1];
    EXPECT_EQ(k.records[5].first, 2 + 3 * nsh + 6 * nexp);
    ASSERT_EQ(r5.ints.size(), std::size_t(2 + 3 * nsh));
    ASSERT_EQ(r5.reals.size(), std::size_t(6 * nexp));
    int fun = 0, prim = 0;
    for (int s = 0; s < nsh; ++s) {
      fun += r5.ints[2 + s];
      EXPECT_EQ(r5.ints[2 + 2 * nsh + s], prim + 1);
      prim += r5.ints[2 + nsh + s];
    }
    EXPECT_EQ(fun, n);
    EXPECT_EQ(prim, nexp);
    EXPECT_NE(out().find(" Analyzing the SCF density"), std::string::npos);
  }
}

// A second-kind (uncharged) dummy centre is fed as atom 0 with charge 0.
TEST_F(NboRun, DummyAndTitle) {
  RecordingKit k;
  KitGuard g(&k);
  const std::string title = "a title of more than sixty-four characters, cut where the kit's eight words end";
  const auto t = fresh_run("titl " + title + "\n" + kWater + "x 0.0 0.0 4.0\nbasis=sto-3g\nscf\nnbo\nENDNBO\nstop\n");
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_EQ(k.state.natoms, 4);
  const Record& r4 = k.records[4].second;
  EXPECT_EQ(std::vector<int>(r4.ints.begin(), r4.ints.begin() + 8),
            (std::vector<int>{8, 1, 1, 0, 8, 1, 1, 0}));
  std::string joined;
  for (const std::string& w : k.records[2].second.words) joined += w;
  EXPECT_EQ(joined, ("titl " + title).substr(0, 64));
}

// A stop inside the kit (as a fatal of the feed) leaves no input file.
class StoppingRunKit : public RecordingKit {
 public:
  void run(double*, long long, std::array<int, 10>&) override {
    input_path = xal::getchtrim(xal::key::scrf) + ".nbo";
    existed = fs::exists(input_path);
    xal::fatalerr(1, "NBO Analysis", "  System too big");
  }
  bool existed = false;
};

TEST_F(NboRun, StopInsideTheKitLeavesNoInputFile) {
  StoppingRunKit k;
  KitGuard g(&k);
  ::testing::internal::CaptureStderr();
  const auto t = fresh_run("titl nbo\n" + kWater + "basis=sto-3g\nscf\nnbo\nENDNBO\nstop\n");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.status, 1);
  EXPECT_TRUE(k.existed);
  EXPECT_FALSE(fs::exists(k.input_path));
}

// A basis with pseudopotentials switches the kit's flag on.
TEST_F(NboRun, PseudopotentialBasis) {
  RecordingKit k;
  KitGuard g(&k);
  env.set("XAL_BASDIR", xaltest::source_path("basis/library").string() + "/");
  const auto t = fresh_run("titl hcl\ngeom=xal bohr\ncl 0.0 0.0 0.0\nh 0.0 0.0 2.4087\n"
                           "basis=lanl2dz\nscf\nnbo\nENDNBO\nstop\n");
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_TRUE(k.state.pseudo);
  const Record& r4 = k.records[4].second;
  EXPECT_EQ(std::vector<int>(r4.ints.begin(), r4.ints.begin() + 4), (std::vector<int>{17, 1, 7, 1}));
}

// Host services on a kit state of the test's own.
class NboHost : public xaltest::FreshJob {
 protected:
  RecordingKit k;
  std::unique_ptr<KitGuard> g;
  void SetUp() override {
    FreshJob::SetUp();
    g = std::make_unique<KitGuard>(&k);
    k.state.iprint = 6;
  }
  void TearDown() override {
    g.reset();
    FreshJob::TearDown();
  }
};

TEST_F(NboHost, FileNames) {
  struct Case {
    std::string base;
    int unit;
    std::string name;
  };
  const std::string b260(260, 'b');
  const Case cases[] = {{"water", 7, "water.7"},        {"water  ", 31, "water.31"},
                        {"water", 100, "water.100"},    {"water", -47, "water.47"},
                        {b260, 47, b260.substr(0, 252) + ".47"}};
  for (const Case& c : cases) {
    k.state.base = c.base;
    std::string name;
    int len = 0, ratio = 0, reclen = 0;
    bool err = true;
    xal::nbo::nbofname(name, len, c.unit, ratio, reclen, err);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(len, int(c.name.size()));
    EXPECT_EQ(ratio, 2);
    EXPECT_EQ(reclen, 1024);
    EXPECT_FALSE(err);
  }
}

TEST_F(NboHost, OpenSearchesForAFreeBase) {
  std::ofstream("water.47") << "old\n";
  k.state.base = "water";
  k.state.units = {47, 31};
  k.state.primary = 48;
  bool err = true;
  xal::nbo::nboopen(true, err);
  EXPECT_FALSE(err);
  EXPECT_EQ(k.state.base, "water1");
  EXPECT_NE(output().find("\n FILENAME CHANGED TO water1\n"), std::string::npos) << output();
  xal::io::write_line(47, "new");
  xal::nbo::nboclose(47, false);
  xal::nbo::nboclose(31, true);
  EXPECT_TRUE(fs::exists("water1.47"));
  EXPECT_FALSE(fs::exists("water1.31"));
  EXPECT_EQ(drvtest::slurp("water.47"), "old\n");
}

TEST_F(NboHost, ReadWordMeansNoSearch) {
  std::ofstream("water.47") << "old\n";
  k.state.base = "water";
  k.state.units = {47};
  k.state.readwords = {"", "read", "", ""};
  bool err = false;
  const std::string o = stop_output([&] { xal::nbo::nboopen(true, err); });
  EXPECT_NE(o.find("water.47"), std::string::npos) << o;
  EXPECT_EQ(k.state.base, "water");
  EXPECT_EQ(drvtest::slurp("water.47"), "old\n");
}

TEST_F(NboHost, MissingInputStopsTheOpening) {
  std::ofstream("water.31") << "kept\n";
  k.state.base = "water";
  k.state.units = {-31, -32, 33};
  bool err = false;
  xal::nbo::nboopen(false, err);
  EXPECT_TRUE(err);
  EXPECT_NE(output().find("\n ROUTINE SQFILE COULD NOT FIND FILE water.32\n"), std::string::npos)
      << output();
  EXPECT_FALSE(fs::exists("water.33"));
  std::string line;
  EXPECT_EQ(xal::io::read_line(31, line), 0);  // the earlier unit stays open
  EXPECT_EQ(line, "kept");
}

TEST_F(NboHost, DebyteOfNBO) {
  int word = 0;
  std::memcpy(&word, "NBO ", 4);
  int b[4] = {};
  xal::nbo::DEBYTE(word, b);
  const char* want[4] = {"N   ", "B   ", "O   ", "    "};
  for (int i = 0; i < 4; ++i) {
    int w = 0;
    std::memcpy(&w, want[i], 4);
    EXPECT_EQ(b[i], w) << i;
  }
}

}  // namespace

namespace {

// A record writer that ends the feed after record `stop_at`.
struct StopFeed {};
class StoppingKit : public RecordingKit {
 public:
  int stop_at = 0;
  void NBWRIT(const Record& buffer, int count, int record) override {
    RecordingKit::NBWRIT(buffer, count, record);
    if (record == stop_at) throw StopFeed{};
  }
};

// FEAOIN on a basis laid out by hand: one atom (O) with a generally
// contracted s shell (two contractions of three primitives) and a
// spherical d shell, the tapes written by the test.
class FeedShapes : public xaltest::FreshJob {
 protected:
  StoppingKit k;
  std::unique_ptr<KitGuard> g;
  std::vector<int> inx;
  void SetUp() override {
    FreshJob::SetUp();
    g = std::make_unique<KitGuard>(&k);
    k.state.iprint = 6;
    xal::io::OpenSpec spec;
    spec.form = xal::io::Form::Unformatted;
    for (int u = 11; u <= 16; ++u)
      ASSERT_EQ(xal::io::open(u, (dir / ("job." + std::to_string(u))).string(), spec), 0);
    ASSERT_EQ(xal::io::open(8, (dir / "log.txt").string(), xal::io::OpenSpec{}), 0);
    xal::tapeinit();
    xaltest::alloc_pool(100000);
    xal::setchval("jobname", (dir / "job").string());
    std::ofstream(dir / "job.control") << "$nbeta     0\n$multiplicity    1\n$end\n";
    xal::PoolWord nuc = 0, bas = 0;
    xal::getmem(5, nuc);
    double* a = xal::pool_doubles(nuc, 5).data();
    a[0] = 8.0;
    a[1] = a[2] = 0.0;
    a[3] = 1.0;
    xal::set_atom_label(a, "o");
    xal::getmem(13 * 4, bas);
    double* b = xal::pool_doubles(bas, 13 * 4).data();
    const double rows[4][3] = {{100.0, 0.1, 0.0}, {10.0, 0.5, 0.2}, {1.0, 0.4, 0.9}, {0.8, 1.0, 0.0}};
    for (int p = 0; p < 4; ++p)
      for (int c = 0; c < 3; ++c) b[13 * p + c] = rows[p][c];
    xal::setival("inuc", int(nuc));
    xal::setival("ibas", int(bas));
    xal::setival("na", 1);
    xal::setival("ndum1", 0);
    xal::setival("ndum2", 0);
    xal::setival("ncf", 7);
    xal::setival("ncs", 2);
    xal::setival("npsp", 0);
    // inx: first primitive - 1, atom, functions, contractions - 1, last
    // primitive, ..., type (word 12).
    inx = {0, 1, 1, 1, 3, 0, 0, 0, 0, 2, 0, 1,
           3, 1, 5, 0, 4, 0, 0, 0, 0, 7, 2, 4};
    const int ntri = 28;
    const std::vector<double> tri(ntri, 0.5), sq(49, 0.25);
    for (const char* n : {"s matrix", "kinetic ", "h0-mtx  ", "aoX     ", "aoY     ", "aoZ     "})
      xal::WRI(tri.data(), ntri, 1, 0, n);
    xal::WRI(tri.data(), ntri, 4, 0, "den0_rhf");
    xal::WRI(sq.data(), 49, 4, 0, "evec_rhf");
  }
  void TearDown() override {
    g.reset();
    FreshJob::TearDown();
  }
  void feed() {
    std::array<int, 10> opts{};
    opts[1] = 1;  // no "Analyzing" line
    xal::nbo::FEAOIN(nullptr, nullptr, 0, opts, inx.data());
  }
};

TEST_F(FeedShapes, GeneralContractionAndSphericalD) {
  k.state.pseudo = true;  // npsp 0 leaves the flag as it was
  feed();
  EXPECT_TRUE(k.state.pseudo);
  EXPECT_EQ(output().find("Analyzing"), std::string::npos);
  std::string title;
  for (const std::string& w : k.records[2].second.words) title += w;
  EXPECT_EQ(title, std::string("XAL CALCULATION") + std::string(49, ' '));
  EXPECT_EQ(k.records[4].second.ints,
            (std::vector<int>{8, 8, 1, 1, 1, 1, 1, 1, 1, 1, 1, 255, 254, 251, 252, 253}));
  EXPECT_EQ(k.records[19].second.reals, std::vector<double>(28, 0.0));  // h0 - kinetic
  EXPECT_NEAR(k.records[50].second.reals[0], 0.5 / xal::getrvalf("angs"), 1e-15);
  const Record& r5 = k.records[5].second;
  EXPECT_EQ(k.records[5].first, 2 + 3 * 3 + 6 * 7);
  EXPECT_EQ(r5.ints, (std::vector<int>{3, 7, 1, 1, 5, 3, 3, 1, 1, 4, 7}));
  const std::vector<double> want = {
      100, 10, 1, 100, 10, 1, 0.8,      // exponents
      0.1, 0.5, 0.4, 0.0, 0.2, 0.9, 0,  // s: first contraction, then the second
      0, 0, 0, 0, 0, 0, 0,              // p
      0, 0, 0, 0, 0, 0, 1.0,            // d
      0, 0, 0, 0, 0, 0, 0,              // f
      0, 0, 0, 0, 0, 0, 0};             // g
  EXPECT_EQ(r5.reals, want);
}

TEST_F(FeedShapes, PseudopotentialFlag) {
  xal::setival("npsp", 2);
  feed();
  EXPECT_TRUE(k.state.pseudo);
}

// Shapes and sizes the kit does not take stop the feed with their messages;
// 200 atoms and 2000 functions pass the limits (the feed stopped after
// record 3 by the test).
TEST_F(FeedShapes, Refusals) {
  struct Case {
    const char* name;
    int na, ncf, nfun;  // atoms, functions, functions of the second shell
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"spherical f", 1, 9, 7, {" Pure F functions not yet supported."}},
      {"cartesian g", 1, 17, 15, {"G functions not yet supported."}},
      {"spherical g", 1, 11, 9, {"erroneus max value"}},
      {"201 atoms", 201, 7, 5,
       {"  ***ERROR*** Too Many atoms for NBO analysis",
        "     System has  201 atoms;  Maximum Allowed is  200", "  System too big"}},
      {"2001 functions", 1, 2001, 5,
       {"  ***ERROR*** Too Many basis functions for NBO analysis",
        "   System has  2001 functions;  Maximum Allowed is  2000", "  System too big"}},
      {"200 atoms", 200, 7, 5, {}},
      {"2000 functions", 1, 2000, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xal::setival("na", c.na);
    xal::setival("ncf", c.ncf);
    inx[12 + 2] = c.nfun;
    k.records.clear();
    if (c.lines.empty()) {
      k.stop_at = 3;
      EXPECT_THROW(feed(), StopFeed);
      EXPECT_EQ(k.records[3].second.ints[0], c.na);
      EXPECT_EQ(k.records[3].second.ints[1], c.ncf);
      continue;
    }
    k.stop_at = 0;
    const std::string o = stop_output([&] { feed(); });
    for (const std::string& l : c.lines) EXPECT_NE(o.find(l), std::string::npos) << l << "\n" << o;
  }
}

}  // namespace
