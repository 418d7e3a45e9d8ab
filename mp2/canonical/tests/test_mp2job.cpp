// Whole runs of the mp2 card (water 6-31G*, frozen core), read through
// $energy of the control file (10 decimals).
//  Mp2Job.Invariances   symmetry off, a pool small enough for several
//      passes, the large-memory route, keep then rest in the same job and in a later job: the same
//      total MP2 energy as the run with symmetry (1e-10)
//  Mp2Job.GradientData  .Tij and .Kov written with grad and with a FORCE
//      card in column 1 after the mp2 card; not with a blank before it, nor
//      without either
//  Mp2Job.KeptFiles     with keep: .htr of records 5 nact^2 + 16 bytes
//      ending in the end record, its records' function pairs mu >= nu, the
//      companion record
//  Mp2Job.DualBasis    a small basis equal to the extended basis: the
//      single-excitation term within 1e-9 of zero and the energy of the plain
//      run (1e-9); 6-31G* in 6-31G**: "RMP2-dual", $edual below the SCF
//      energy, the total MP2 energy the corrected SCF plus the correlation
//      energy; "dual" after a new geometry is refused
//  Mp2Job.Dumps        print level 4 (water STO-3G, frozen core, C2v): each
//      record's halftra, scaled back from threshold units, equals the
//      decoded pair matrices xmat at its function pair, (mu i|lam j), to the
//      printed decimals; one xmat and one xmos per pair; pmij prints the
//      chosen pair's matrix once more
//  Mp2Job.PairLines     print level 3: one line per pair in the layout
//      (I4, I4, I6, F12.7, 2X, F12.7); level 2 none
//  Mp2Job.RestRefusesDamagedFiles  rest after keep with the kept .htr
//      damaged (a function index 0, one above ncf, mu below nu, one value
//      byte, the end record gone, a record after it, a part record) or a
//      companion record without the record count and checksum: status 1
//      naming the file, the SCF's $wavefunc and the kept file left; the
//      intact files give the energy of the plain run (1e-10)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>
#include <regex>
#include <string>

#include "framework/units.h"
#include "mp2/canonical/mp2pack.h"
#include "tests/support/driver_run.h"

namespace {

class Mp2Job : public drvtest::DriverRun {
 protected:
  static std::string deck(const std::string& geom_opts, const std::string& cards, const std::string& pre = "") {
    return pre + "titl water\ngeom=xal bohr noor" + geom_opts +
           "\nO 0.0 0.0 -0.2214257965\nH 0.0 1.4303925532 0.8857031859\nH 0.0 -1.4303925532 0.8857031859\n"
           "basis=6-31g*\nscf thre=10 loca=boys\n" +
           cards + "\nstop\n";
  }
  // The run's status and its $energy.
  double energy(const std::string& d, int want_status = 0) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    const xal::Termination t = run(d);
    EXPECT_EQ(t.status, want_status) << out();
    const std::string ctl = file("job.control");
    std::smatch m;
    if (!std::regex_search(ctl, m, std::regex(R"(\$energy\s+(\S+))"))) {
      ADD_FAILURE() << ctl;
      return 0.0;
    }
    return std::stod(m[1]);
  }
  // The kept .htr and its companion record in the scratch folder.
  std::pair<std::filesystem::path, std::filesystem::path> kept_files() const {
    std::filesystem::path htr, id;
    for (const auto& e : std::filesystem::directory_iterator(dir / "scr")) {
      const std::string n = e.path().filename().string();
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".htr") == 0) htr = e.path();
      if (n.size() > 7 && n.compare(n.size() - 7, 7, ".htr.id") == 0) id = e.path();
    }
    return {htr, id};
  }
  static int count(const std::string& text, const std::string& re) {
    const std::regex r(re);
    int n = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), r); it != std::sregex_iterator(); ++it) ++n;
    return n;
  }
};

TEST_F(Mp2Job, Invariances) {
  const double ref = energy(deck("", "mp2 prin=3"));
  EXPECT_NE(out().find("Number of shell pairs omitted by symmetry="), std::string::npos) << "no omitted pairs?";
  struct Case {
    const char* name;
    std::string deck;
  };
  const Case cases[] = {
      {"symmetry off", deck(" symm=0", "mp2")},
      {"several passes", deck(" symm=0", "mp2", "mem=1005500\n")},
      {"the large-memory route", deck("", "mp2 big", "mem=4\n")},
      {"smal over big", deck("", "mp2 big smal")},
      {"keep, then rest in the same job", deck("", "mp2 keep\nmp2 rest")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(energy(c.deck), ref, 1e-10);
    if (c.deck.find("mem=1") != std::string::npos) {
      EXPECT_NE(out().find("  Because available memory limited to "), std::string::npos);
    }
  }
  // the first run with keep above left the files for a later job
  EXPECT_NEAR(energy(deck("", "mp2 rest")), ref, 1e-10);
  EXPECT_EQ(out().find(" Total number of records written="), std::string::npos);
}

TEST_F(Mp2Job, GradientData) {
  struct Case {
    const char* cards;
    bool data;
  };
  const Case cases[] = {{"mp2 grad", true}, {"mp2\nFORCE", true}, {"mp2\nForc", true}, {"mp2\n forc", false},
                        {"mp2", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    xaltest::reset_program_state();
    xal::reset_module_table();
    run(deck("", c.cards));
    const std::string o = out();
    EXPECT_NE(o.find("MP2 correlation energy"), std::string::npos);
    EXPECT_EQ(o.find(" *** Quantitites Stored for MP2 gradient ***") != std::string::npos, c.data);
    EXPECT_EQ(count(o, R"(<Tij>:\s+10 records written on unit\s+43 record length\s+980)"), c.data ? 1 : 0);
    EXPECT_EQ(count(o, R"(<Kov>:\s+10 records written on unit\s+44 record length\s+700)"), c.data ? 1 : 0);
  }
}

TEST_F(Mp2Job, DualBasis) {
  const auto value = [this](const std::string& re) {
    std::smatch m;
    const std::string o = out();
    if (!std::regex_search(o, m, std::regex(re))) {
      ADD_FAILURE() << re;
      return 0.0;
    }
    return std::stod(m[1]);
  };
  const double plain = energy(deck("", "mp2"));
  const double same = energy(deck("", "basis=6-31g*\nmp2 dual"));
  EXPECT_NEAR(same, plain, 1e-9);
  EXPECT_LE(std::fabs(value(R"(Single excit\. contrib\.   =\s*(\S+))")), 1e-9);
  EXPECT_NE(out().find(" Dual basis set will be used in MP2 calculations"), std::string::npos);

  const double big = energy(deck("", "basis=6-31g**\nmp2 dual"));
  const std::string ctl = file("job.control");
  EXPECT_NE(ctl.find("RMP2-dual"), std::string::npos) << ctl;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(ctl, m, std::regex(R"(\$edual\s+(\S+))"))) << ctl;
  const double escf = value(R"(Total SCF energy         =\s*(\S+))");
  const double esing = value(R"(Single excit\. contrib\.   =\s*(\S+))");
  EXPECT_LT(esing, -1e-4);
  EXPECT_NEAR(std::stod(m[1]), escf + esing, 1e-7);
  EXPECT_NEAR(big, escf + esing + value(R"(MP2 correlation energy   =\s*(\S+))"), 2e-8);
  EXPECT_NE(out().find("    8 shells &  19 functions for occupied MOs"), std::string::npos);

  // a new geometry after the SCF: refused even with dual
  energy(deck("", "geom=xal bohr noor\nO 0.0 0.0 -0.2\nH 0.0 1.43 0.88\nH 0.0 -1.43 0.88\nbasis=6-31g**\nmp2 dual"), 1);
  EXPECT_NE(out().find("No SCF has been run"), std::string::npos);
}

// The matrices of the named-matrix print that follow the lines matching
// `title` (first capture groups the key), as (row, column) -> value.
std::map<std::pair<int, int>, std::map<std::pair<int, int>, double>> dumps(const std::string& text, const std::regex& title) {
  std::map<std::pair<int, int>, std::map<std::pair<int, int>, double>> all;
  std::istringstream in(text);
  std::string line;
  std::map<std::pair<int, int>, double>* cur = nullptr;
  std::vector<int> cols;
  const std::regex header(R"(^ {9}[ \d]*\d$)"), row(R"(^ ( {0,4}\d+)((?: *-?\d+\.\d{7})+)$)");
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, title)) {
      cur = &all[{std::stoi(m[1]), std::stoi(m[2])}];
      std::getline(in, line);  // the matrix name
      continue;
    }
    if (!cur) continue;
    if (std::regex_match(line, header)) {
      std::istringstream h(line);
      cols.clear();
      for (int c; h >> c;) cols.push_back(c);
    } else if (std::regex_match(line, m, row)) {
      std::istringstream v(m[2].str());
      const int r = std::stoi(m[1]);
      double x = 0.0;
      for (std::size_t k = 0; k < cols.size() && v >> x; ++k) (*cur)[{r, cols[k]}] = x;
    } else {
      cur = nullptr;
    }
  }
  return all;
}

TEST_F(Mp2Job, Dumps) {
  const std::string d = "titl water\ngeom=xal bohr noor\nO 0.0 0.0 -0.2214257965\nH 0.0 1.4303925532 0.8857031859\n"
                        "H 0.0 -1.4303925532 0.8857031859\nbasis=sto-3g\nscf thre=10 loca=boys\nmp2 prin=4 pmij=1,6\nstop\n";
  energy(d);
  const std::string o = out();
  const auto half = dumps(o, std::regex(R"(^ mu: +(\d+) lam: +(\d+) nrow)"));
  const auto xmat = dumps(o, std::regex(R"(^ Pair: +(\d+) +(\d+)$)"));
  ASSERT_EQ(xmat.size(), 10u);  // the pairs of orbitals 2..5
  ASSERT_FALSE(half.empty());
  int compared = 0;
  for (const auto& [ml, h] : half)
    for (const auto& [ij, v] : h) {
      const int i = ij.first + 1, j = ij.second + 1;  // one frozen core orbital
      if (i < j) continue;
      const auto& x = xmat.at({i, j});
      EXPECT_NEAR(v, x.at(ml), 2e-7) << "mu " << ml.first << " lam " << ml.second << " i " << i << " j " << j;
      ++compared;
    }
  EXPECT_GT(compared, 100);
  EXPECT_EQ(count(o, "\n xmos    \n"), 10);
  EXPECT_EQ(count(o, "\n AO exchange matrix for pair:      3     3\n xmat    \n"), 1);
  EXPECT_EQ(count(o, "\n xmat    \n"), 11);
  EXPECT_EQ(count(o, "\n occu    \n"), 1);
  EXPECT_EQ(count(o, "\n virt    \n"), 1);
  // print level 3: none of them
  energy(std::regex_replace(d, std::regex("prin=4 pmij=1,6"), "prin=3"));
  EXPECT_EQ(out().find(" halftra"), std::string::npos);
  EXPECT_EQ(out().find(" xmat"), std::string::npos);
}

TEST_F(Mp2Job, PairLines) {
  energy(deck("", "mp2 prin=3"));
  int lines = 0;
  for (const std::string& l : drvtest::lines_of(out()))
    if (std::regex_match(l, std::regex(R"( {3}[2-5] {3}[2-5] {4}[ 1]\d {2}-0\.\d{7} {5}0\.\d{7})"))) ++lines;
  EXPECT_EQ(lines, 10);
  EXPECT_NE(out().find("Orbitals Pair No. occuPair energy  Pair norm"), std::string::npos);
  energy(deck("", "mp2 prin=2"));
  EXPECT_EQ(out().find("Orbitals Pair No."), std::string::npos);
}

TEST_F(Mp2Job, KeptFiles) {
  energy(deck("", "mp2 keep prin=1"));
  const auto [htr, id] = kept_files();
  ASSERT_FALSE(htr.empty());
  ASSERT_FALSE(id.empty());
  const int nact = 4;
  const std::int64_t recl = 5 * nact * nact + 16;
  std::smatch m;
  const std::string o = out();
  ASSERT_TRUE(std::regex_search(o, m, std::regex(R"( Record length for integral file \(bytes\): +(\d+))")));
  EXPECT_EQ(std::stoll(m[1]), recl);
  ASSERT_TRUE(std::regex_search(o, m, std::regex(R"( Total number of records written= +(\d+))")));
  const std::int64_t nrec = std::stoll(m[1]);
  EXPECT_EQ(std::int64_t(std::filesystem::file_size(htr)), (nrec + 1) * recl);
  const xal::io::OpenSpec spec{xal::io::Status::Old, xal::io::Form::Unformatted, xal::io::Access::Direct, recl};
  ASSERT_EQ(xal::io::open(77, htr.string(), spec), 0);
  xal::Mp2Record rec(2, nact * nact);
  std::int32_t head[2];
  std::vector<std::int8_t> c(nact * nact);
  std::vector<std::int32_t> v(nact * nact);
  for (std::int64_t r = 1; r <= nrec; ++r) {
    ASSERT_EQ(rec.read(77, r, head, c, v), 0);
    EXPECT_GE(head[0], head[1]);
    EXPECT_GE(head[1], 1);
    EXPECT_LE(head[0], 19);
  }
  ASSERT_EQ(rec.read(77, nrec + 1, head, c, v), 0);
  EXPECT_EQ(head[0], -1);
  EXPECT_EQ(head[1], -1);
  for (int k = 0; k < nact * nact; ++k) {
    EXPECT_EQ(c[std::size_t(k)], 0);
    EXPECT_EQ(v[std::size_t(k)], 0);
  }
  xal::io::close(77);
  EXPECT_NE(drvtest::slurp(id).find(" 19"), std::string::npos);
}

TEST_F(Mp2Job, RestRefusesDamagedFiles) {
  energy(deck("", "mp2 keep"));
  const auto [htr, id] = kept_files();
  ASSERT_FALSE(htr.empty());
  ASSERT_FALSE(id.empty());
  const std::string good = drvtest::slurp(htr), good_id = drvtest::slurp(id);
  const std::size_t recl = 5 * 4 * 4 + 16;
  ASSERT_EQ(good.size() % recl, 0u);
  // record 1 with the function pair (mu, nu)
  const auto with_pair = [&](std::int32_t mu, std::int32_t nu) {
    std::string d = good;
    std::memcpy(d.data(), &mu, sizeof mu);
    std::memcpy(d.data() + 4, &nu, sizeof nu);
    return d;
  };
  std::string flipped = good;
  flipped[recl + 8 + 16 + 2] ^= 0x01;  // a value byte of record 2
  std::string old_id = good_id;
  old_id.resize(old_id.rfind(' '));
  old_id.resize(old_id.rfind(' '));
  struct Case {
    const char* name;
    std::string htr, id;
    const char* message;
  };
  const Case cases[] = {
      {"function index 0", with_pair(0, 1), good_id, "is damaged: record 1 holds the function pair (0, 1), outside"},
      {"function index above ncf", with_pair(131086, 2), good_id, "record 1 holds the function pair (131086, 2)"},
      {"mu below nu", with_pair(1, 2), good_id, "holds the function pair (1, 2), outside 1 <= nu <= mu <= 19"},
      {"a value changed", flipped, good_id, " records do not match the record count and checksum of "},
      {"no end record", good.substr(0, good.size() - recl), good_id, " records without its end record"},
      {"a record after the end record", good + good.substr(0, recl), good_id, "1 records follow its end record"},
      {"a part record", good + "x", good_id, "its size is not a whole number of 96-byte records"},
      {"a companion record without the checksum", good, old_id, " is not the companion record of a kept "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(htr, std::ios::binary) << c.htr;
    std::ofstream(id, std::ios::binary) << c.id;
    energy(deck("", "mp2 rest"), 1);
    EXPECT_NE(out().find(c.message), std::string::npos) << out();
    const std::string named = (c.id == good_id ? htr : id).filename().string();
    EXPECT_NE(out().find(named + (c.id == good_id ? " is damaged: " : " is not the companion")), std::string::npos) << out();
    EXPECT_NE(file("job.control").find("RHF"), std::string::npos) << "the SCF's $wavefunc is left";
    EXPECT_EQ(drvtest::slurp(htr), c.htr) << "the kept file is left as it was";
  }
  // the intact files restart again
  std::ofstream(htr, std::ios::binary) << good;
  std::ofstream(id, std::ios::binary) << good_id;
  const double e = energy(deck("", "mp2 rest"));
  EXPECT_NEAR(e, energy(deck("", "mp2")), 1e-10);
}

}  // namespace
