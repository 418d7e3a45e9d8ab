// The builder file (hand-written fixtures tests/data/ethane.xlb and
// benzene.xlb, and small files written here):
//  Typing    types and bonds equal the automatic typing where both apply
//  Layout    a bond line sets both halves; atoms past m and their bonds
//            are skipped; a blank Sybyl column is type 32; the builder's
//            short metal names
//  Stops     no $connectivity, no $end, an unknown or blank UFF label, a
//            bond to an atom the molecule or file lacks; in a job, before
//            any result is written
//  QM/MM     the model system's types from the file and its link atoms
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jobfiles/fileio.h"
#include "properties/ffld/ffcard.h"
#include "properties/ffld/tests/ffcase.h"
#include "properties/ffld/tests/ffdeck.h"
#include "properties/ffld/tests/ffjob.h"
#include "properties/ffld/tests/ffmols.h"
#include "tests/support/xaltest.h"

namespace {

using namespace fftest;
namespace fs = std::filesystem;

// One atom line as the builder writes it.
std::string atom_line(const std::string& el, const std::string& syb, const std::string& uff) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%15.10f %15.10f %15.10f      %-2s %-6s %-6s", 0.0, 0.0, 0.0, el.c_str(),
                syb.c_str(), uff.c_str());
  return buf;
}

class Builder : public FFJob {
 protected:
  // Reads the file with rdxlbff (n atoms, the first m typed).
  void read(const fs::path& path, const char* ff, int n, int m, std::vector<int>& itype,
            std::vector<int>& iconn) {
    itype.assign(std::size_t(n), 0);
    iconn.assign(std::size_t(n * n), -7);
    ASSERT_TRUE(xal::jfio::try_open(40, path.string(), xal::io::Status::Old));
    xal::rdxlbff(40, ff, n, m, itype, iconn);
    xal::jfio::close(40);
  }
  fs::path write(const std::string& text) {
    const fs::path p = dir / "job.xlb";
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // Stops reading the file; returns what unit 6 got.
  std::string stops(const std::string& text, const char* ff, int n) {
    const fs::path p = write(text);
    std::vector<int> itype(static_cast<std::size_t>(n)), iconn(static_cast<std::size_t>(n * n));
    EXPECT_TRUE(xal::jfio::try_open(40, p.string(), xal::io::Status::Old));
    ::testing::internal::CaptureStderr();
    xaltest::expect_termination([&] { xal::rdxlbff(40, ff, n, n, itype, iconn); });
    ::testing::internal::GetCapturedStderr();
    xal::jfio::close(40);
    return output();
  }
};

struct TypingCase {
  const char* name;
  const char* file;
  const char* molecule;
  bool uff;
};

class BuilderTyping : public Builder, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(BuilderTyping, EqualsAutomaticTyping) {
  const TypingCase& c = GetParam();
  const Molecule m = molecule(c.molecule);
  std::vector<int> itype, iconn;
  read(xaltest::source_path(std::string("properties/ffld/tests/data/") + c.file), c.uff ? "UFF" : "Sybyl",
       m.n(), m.n(), itype, iconn);
  std::vector<int> auto_type, auto_conn;
  if (c.uff) {
    UffSetup s(m.n());
    s.type(m);
    auto_type = s.itype, auto_conn = s.iconn;
  } else {
    SybSetup s(m.n());
    s.type(m);
    auto_type = s.itype, auto_conn = s.iconn;
  }
  EXPECT_EQ(itype, auto_type);
  EXPECT_EQ(iconn, auto_conn);
  EXPECT_NE(output().find(" Force Field data read from <xlb> file\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, BuilderTyping,
                         ::testing::Values(TypingCase{"EthaneUff", "ethane.xlb", kEthane, true},
                                           TypingCase{"EthaneSybyl", "ethane.xlb", kEthane, false},
                                           TypingCase{"BenzeneUff", "benzene.xlb", kBenzene, true},
                                           TypingCase{"BenzeneSybyl", "benzene.xlb", kBenzene, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three atoms, the third typed only when m is 3; bond lines 3 1 2, an
// atom outside 1..m, a repeated pair.
TEST_F(Builder, LayoutCases) {
  const std::string text = "head\n$coord 1.0\n" + atom_line("C", "C.2", "C_2") + "\n" +
                           atom_line("O", "", "O_2") + "\n" + atom_line("Mg", "", "Mg3") +
                           "\n$connectivity\n3 1 2\n1 2 1\n2 1 2\n$end\n";
  const fs::path p = write(text);
  std::vector<int> itype, iconn;
  read(p, "UFF", 3, 3, itype, iconn);
  EXPECT_EQ(itype, (std::vector<int>{xal::uff_type_of("C_2  "), xal::uff_type_of("O_2  "),
                                     xal::uff_type_of("Mg3+2")}));
  EXPECT_EQ(iconn, (std::vector<int>{0, 2, 2, 2, 0, 0, 2, 0, 0}));
  // m = 2 of n = 3: the third line and the bond to atom 3 are skipped.
  read(p, "UFF", 3, 2, itype, iconn);
  EXPECT_EQ(itype[2], 0);
  EXPECT_EQ(iconn, (std::vector<int>{0, 2, 0, 2, 0, 0, 0, 0, 0}));
  // The blank Sybyl column is the blank type.
  read(p, "Sybyl", 3, 2, itype, iconn);
  EXPECT_EQ(itype[0], xal::syb_type_of("C.2  "));
  EXPECT_EQ(itype[1], 32);
  // On the model system a bond past the file's own atom lines is refused.
  const fs::path q = write("head\n$coord 1.0\n" + atom_line("C", "C.2", "C_2") + "\n" +
                           atom_line("O", "", "O_2") + "\n" + atom_line("Mg", "", "Mg3") +
                           "\n$connectivity\n1 2 2\n2 4 1\n$end\n");
  itype.assign(3, 0);
  iconn.assign(9, 0);
  ASSERT_TRUE(xal::jfio::try_open(40, q.string(), xal::io::Status::Old));
  ::testing::internal::CaptureStderr();
  xaltest::expect_termination([&] { xal::rdxlbff(40, "UFF", 3, 2, itype, iconn); });
  ::testing::internal::GetCapturedStderr();
  xal::jfio::close(40);
  EXPECT_NE(output().find("names atom 4, but the file holds 3 atom lines"), std::string::npos) << output();
}

struct BadFile {
  const char* name;
  const char* label2;  // UFF label of atom 2 (atom 1 is C_3)
  const char* tail;    // after the atom lines
  const char* message;
};

class BuilderStop : public Builder, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BuilderStop, Message) {
  const BadFile& c = GetParam();
  const std::string atoms = atom_line("C", "C.3", "C_3") + "\n" + atom_line("C", "C.3", c.label2) + "\n";
  const std::string o = stops("head\n$coord 1.0\n" + atoms + c.tail, "UFF", 2);
  EXPECT_NE(o.find("<xlb> file"), std::string::npos) << o;
  EXPECT_NE(o.find(c.message), std::string::npos) << o;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuilderStop,
    ::testing::Values(BadFile{"NoConnectivity", "C_3", "1 2 1\n", "Problem reading atom connectivity data"},
                      BadFile{"NoEnd", "C_3", "$connectivity\n1 2 1\n", "Reached End of File in Error"},
                      BadFile{"UnknownUffLabel", "C_9", "$connectivity\n$end\n",
                              "Atom 2 has UFF type \"C_9\", which is not a type of the table"},
                      BadFile{"BlankUffLabel", "", "$connectivity\n$end\n", "Atom 2 has no UFF type"},
                      BadFile{"BondToAbsentAtom", "C_3", "$connectivity\n1 2 1\n1 9 1\n$end\n",
                              "line 7 names atom 9, but the molecule has 2 atoms"},
                      BadFile{"BondToAtomZero", "C_3", "$connectivity\n0 2 1\n$end\n",
                              "names atom 0, but the molecule has 2 atoms"}),
    [](const auto& info) { return std::string(info.param.name); });

using BuilderDeck = DeckRun;

// The job with a bad label stops before any result; with the fixture the
// energy is that of the automatic typing.
TEST_F(BuilderDeck, JobReadsTheFile) {
  const Mol m = mol_of(kEthane);
  ASSERT_EQ(go(deck(m, "ffld=uff\n")).status, 0);
  const double e_auto = energy();
  fs::copy_file(xaltest::source_path("properties/ffld/tests/data/ethane.xlb"), dir / "job.xlb");
  ASSERT_EQ(go(deck(m, "ffld=uff prin=3\n")).status, 0) << out();
  EXPECT_NE(out().find(" Force Field data read from <xlb> file"), std::string::npos);
  EXPECT_NE(out().find("   UFF Atom types"), std::string::npos);
  EXPECT_EQ(energy(), e_auto);

  std::string text = drvtest::slurp(dir / "job.xlb");
  text.replace(text.find("H_    "), 6, "Hx    ");
  std::ofstream(dir / "job.xlb", std::ios::binary) << text;
  const auto t = go(deck(m, "ffld=uff\n"));
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find("Atom 3 has UFF type \"Hx\""), std::string::npos) << out();
  EXPECT_FALSE(has_key(file("job.control"), "$energy"));
  EXPECT_FALSE(fs::exists(dir / "job.grad"));
}

// A bond line naming an atom ethane lacks stops the job before any result
// (it was skipped, leaving a hydrogen unbonded).
TEST_F(BuilderDeck, BondToAbsentAtomStopsBeforeResults) {
  const Mol m = mol_of(kEthane);
  std::string text = drvtest::slurp(xaltest::source_path("properties/ffld/tests/data/ethane.xlb"));
  text.replace(text.find("1 3 1"), 5, "1 9 1");
  std::ofstream(dir / "job.xlb", std::ios::binary) << text;
  const auto t = go(deck(m, "ffld=uff\n"));
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find("The bond line \"1 9 1\" of "), std::string::npos) << out();
  EXPECT_NE(out().find("job.xlb, line 13 names atom 9, but the molecule has 8 atoms"), std::string::npos)
      << out();
  EXPECT_FALSE(has_key(file("job.control"), "$energy"));
  EXPECT_FALSE(fs::exists(dir / "job.grad"));
}

// In a QM/MM cycle the model system takes the types of its real atoms from
// the file and makes its link atoms hydrogens bonded to the nearest atom:
// the same combined result as with the automatic typing.
TEST_F(BuilderDeck, ModelSystemFromTheFile) {
  Mol m = mol_of(kEthane);
  // QM region: the first carbon and its hydrogens.
  Mol q;
  q.split = 4;
  for (int a : {0, 2, 3, 4, 1, 5, 6, 7}) {
    q.sym.push_back(m.sym[std::size_t(a)]);
    for (int k = 0; k < 3; ++k) q.x.push_back(m.x[std::size_t(3 * a + k)]);
  }
  const std::string cycle = "ffld=uff\nqmmm\nffld=uff\nqmmm\nbasis=sto-3g\nscf thre=10\nforc\nqmmm\n";
  ASSERT_EQ(go(deck(q, cycle)).status, 0) << out();
  const double e_auto = energy();
  // The builder file in the order of this deck.
  std::string text = drvtest::slurp(xaltest::source_path("properties/ffld/tests/data/ethane.xlb"));
  std::vector<std::string> l = drvtest::lines_of(text);
  std::string reordered = l[0] + "\n" + l[1] + "\n";
  for (int a : {0, 2, 3, 4, 1, 5, 6, 7}) reordered += l[std::size_t(2 + a)] + "\n";
  reordered += "$connectivity\n1 5 1\n1 2 1\n1 3 1\n1 4 1\n5 6 1\n5 7 1\n5 8 1\n$end\n";
  std::ofstream(dir / "job.xlb", std::ios::binary) << reordered;
  ASSERT_EQ(go(deck(q, cycle)).status, 0) << out();
  EXPECT_NEAR(energy(), e_auto, 1e-10);
}

}  // namespace
