// The command line, the builder-file and deck readers, the basis list and
// the save rules.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "basis/basis.h"
#include "inpmaker/geominput.h"
#include "inpmaker/save.h"
#include "tests/support/envguard.h"

namespace fs = std::filesystem;

namespace inpmaker {
namespace {

// Checks how inpmaker takes in its arguments, builder files, decks and basis folders, and how it
// saves a deck. The tests write small files into a TempDir, call one function and compare its
// result and its messages word for word. Geometries are held in bohr while files default to
// angstrom, so expected coordinates are scaled by this factor. The save test is one sequence: its
// request and the files on disk carry over from step to step, so its steps cannot be reordered.
constexpr double kBohrPerA = 1.88972666351;

// A fresh folder under the temporary folder, removed at the end.
struct TempDir {
  fs::path path;
  // mkdtemp() fills in the six X characters in place, so it needs a writable string and the name
  // must end with them.
  TempDir() {
    std::string t = (fs::temp_directory_path() / "inpmaker-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  // Removes the whole tree, including files written by the code under test, such as water.ils.
  ~TempDir() { fs::remove_all(path); }
  // Parent folders are made first, so a name like "extra/3-21g.bas" works. Binary mode keeps line
  // feeds as given, and the temporary stream closes at the end of its statement, so the file is
  // complete before its path is returned.
  std::string write(const std::string& name, const std::string& text) const {
    const fs::path p = path / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
};

// A failed read is recorded as a test failure and gives an empty text, so the caller goes on.
std::string slurp(const std::string& p) {
  std::string t;
  EXPECT_EQ(read_text_file(p, t), 0) << p;
  return t;
}

TEST(CommandLine, Forms) {
  struct Case {
    std::vector<std::string> args;
    std::string builder, deck;
    bool usage;
  };
  // The option is matched whole: "-nonex" is taken as a builder path. Arguments after the second
  // are ignored, and a builder file without a deck name leaves the deck path empty for
  // read_xlb_geometry() to fill.
  const Case cases[] = {
      {{}, "", "", true},
      {{"-none"}, "", "", true},
      {{"-none", "job.inp"}, "", "job.inp", false},
      {{"water.xlb"}, "water.xlb", "", false},
      {{"water.xlb", "other.inp", "more"}, "water.xlb", "other.inp", false},
      {{"-nonex", "job.inp"}, "-nonex", "job.inp", false},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    const Args a = parse_args(c.args, out);
    EXPECT_EQ(a.builder_path, c.builder);
    EXPECT_EQ(a.deck_path, c.deck);
    EXPECT_EQ(a.usage, c.usage);
    EXPECT_EQ(out.str(), c.usage ? std::string(
                                       "Usage: inpmaker <file_name.xlb> [<file_name.inp>]  or \n"
                                       "       inpmaker -none            <file_name.inp>\n\n")
                                 : "");
  }
}

TEST(BuilderFile, FactorsSectionsAndRefusals) {
  TempDir d;
  const double vals[3][3] = {{0.1234567891, -1.4305226480, 1.1073795400},
                             {2.0, 0.0, -3.25},
                             {0.0, 0.0, 0.0}};
  auto body = [&](const char* factor) {
    std::string t = "$ident: XLB (Orvane builder file)\n$coord" + std::string(factor) + "\n";
    char line[128];
    for (const auto& v : vals) {
      std::snprintf(line, sizeof line, "%15.10f %15.10f %15.10f      o  O.3    O_3   \n", v[0], v[1],
                    v[2]);
      t += line;
    }
    return t + "$connectivity\n1 2 1\n1 3 1\n$end\n";
  };
  struct Case {
    const char* factor;
    double scale;  // stored value over written value
    double tol;
  };
  // The factor turns written values into angstrom, and kBohrPerA turns those into bohr. With
  // 0.52917706 the two cancel and the values are stored as written; the tolerance is wider there
  // because the product with a rounded constant need not be exactly 1.
  const Case cases[] = {
      {" 0.52917706", 1.0, 1e-12},
      {" 0.529177", 0.529177 * kBohrPerA, 1e-15},  // 0.9999998866
      {"", kBohrPerA, 1e-15},  // no factor: angstrom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    const std::string p = d.write("water.xlb", body(c.factor));
    Geometry g;
    std::string name, deck;
    std::istringstream in;
    std::ostringstream err;
    // Stops the test on failure, since the loops below index three atoms.
    ASSERT_EQ(read_xlb_geometry(p, "", g, name, deck, in, err), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(name, "water.xlb");
    // With no deck name given, it is made from the builder path: same folder, .xlb replaced by
    // .inp.
    EXPECT_EQ(deck, (d.path / "water.inp").string());
    ASSERT_EQ(g.count(), 3);  // the connectivity section adds nothing
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(g.symbols[std::size_t(a)], "o");
      for (int k = 0; k < 3; ++k) {
        const double want = vals[a][k] * c.scale;
        // The tolerance is relative for values above 1 and absolute below, so the zero coordinates
        // still have a usable margin.
        EXPECT_NEAR(g.xyz[std::size_t(a)][std::size_t(k)], want, c.tol * std::max(1.0, std::fabs(want)));
      }
    }
  }
  EXPECT_NEAR(0.529177 * kBohrPerA, 0.9999998866, 1e-10);

  // Two sections append.
  const std::string two = d.write("two.xlb",
                                  "$coord 1.0\n1.0 0.0 0.0 CL\n$coord 2.0\n0.5 0 0 H extra\n$end\n");
  Geometry g;
  std::string name, deck;
  std::istringstream in;
  std::ostringstream err;
  ASSERT_EQ(read_xlb_geometry(two, "job.inp", g, name, deck, in, err), 0);
  EXPECT_EQ(deck, "job.inp");
  ASSERT_EQ(g.count(), 2);
  // Symbols are stored in lower case, and words after the symbol, like "extra", are ignored.
  EXPECT_EQ(g.symbols[0], "cl");
  EXPECT_EQ(g.symbols[1], "h");
  // Each section uses its own factor: 0.5 x 2.0 = 1.0 angstrom, which is kBohrPerA in bohr.
  EXPECT_DOUBLE_EQ(g.xyz[1][0], kBohrPerA);
  EXPECT_EQ(err.str(), "");

  // Standard input.
  std::istringstream sin("$coord 1.0\n0 0 1 N\n$end\n");
  std::ostringstream e2;
  ASSERT_EQ(read_xlb_geometry("-", "", g, name, deck, sin, e2), 0);
  // g still held the two atoms of the previous read; a count of 1 shows that the reader replaces
  // the geometry and does not add to it.
  ASSERT_EQ(g.count(), 1);
  EXPECT_DOUBLE_EQ(g.xyz[0][2], kBohrPerA);

  // Refusals.
  const std::string upper = d.write("water.XLB", body(" 1.0"));
  struct Bad {
    std::string path, message;
  };
  // The extension is compared with case: water.XLB exists and is well formed, yet is refused for
  // its name. The folder of the last row is created just before the loop that uses it.
  const Bad bad[] = {
      {upper, "Invalid extension.  Unable to open " + upper + " file.\n"},
      {"water", "Invalid extension.  Unable to open water file.\n"},
      {(d.path / "missing.xlb").string(),
       "Unable to open " + (d.path / "missing.xlb").string() + " file.\n"},
      {(d.path / "folder.xlb").string(), "Unable to open " + (d.path / "folder.xlb").string() + " file.\n"},
  };
  // files the builder did not write whole: empty, cut, damaged, not finite
  const std::string whole = body(" 1.0");
  const std::string cut = whole.substr(0, whole.find("O_3") - 12);
  const std::string damaged = "$coord 1.0\n1.0 0.0 0.0 CL\n1.0 2.0\n$end\n";
  const std::string nan = "$coord 1.0\n1.0 nan 0.0 CL\n$end\n";
  const std::string no_atoms = "$ident: XLB (Orvane builder file)\n$coord 1.0\n$connectivity\n$end\n";
  // These messages start with the path, which the loop puts in front; those in the table above are
  // complete.
  const Bad unread[] = {
      {d.write("empty.xlb", ""), " is empty.\n"},
      {d.write("none.xlb", no_atoms), " has no atoms.\n"},
      {d.write("cut.xlb", cut), " ends after line 3 without its $end: the file is cut.\n"},
      {d.write("cutend.xlb", whole.substr(0, whole.find("$end"))),
       " ends after line 8 without its $end: the file is cut.\n"},
      {d.write("damaged.xlb", damaged), " line 3: not an atom line (x y z symbol, finite numbers).\n"},
      {d.write("nan.xlb", nan), " line 2: not an atom line (x y z symbol, finite numbers).\n"},
  };
  for (const Bad& b : unread) {
    std::ostringstream e;
    EXPECT_EQ(read_xlb_geometry(b.path, "", g, name, deck, in, e), -1) << b.path;
    EXPECT_EQ(e.str(), b.path + b.message);
  }
  std::filesystem::create_directory(d.path / "folder.xlb");
  for (const Bad& b : bad) {
    std::ostringstream e;
    EXPECT_EQ(read_xlb_geometry(b.path, "", g, name, deck, in, e), -1);
    EXPECT_EQ(e.str(), b.message);
  }
}

TEST(DeckGeometry, Forms) {
  TempDir d;
  struct Case {
    const char* name;
    const char* text;
    int atoms;
    double z2;  // z of the second atom in bohr
  };
  // The card is matched in any case, a leading atom number is skipped, and a line such as SCF ends
  // the atoms. The BOHR value goes through angstrom and back: 1.4 x 0.52917706 x kBohrPerA is 1.4
  // again within the tolerance.
  const Case cases[] = {
      {"bohr", "TEXT=h2\nGEOM=XAL BOHR\nH 0.0 0.0 0.0\nH 0.0 0.0 1.4\n", 2, 1.4 * 0.52917706 * kBohrPerA},
      {"angstrom", "GEOM=XAL\nh 0 0 0\nh 0 0 0.74\nSCF\n", 2, 0.74 * kBohrPerA},
      {"numbered", "geom=xal\n1 O 0.0 0.0 0.0\n2 H 0.0 0.0 0.96\n", 2, 0.96 * kBohrPerA},
      {"referenced", "GEOM=XLB FILE=water.xlb\n!!!!!!!!!!! STEP 1 !!!!!!!!!!!!!!\nSCF \n", 0, 0},
      {"no card", "o 0 0 0\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Geometry g;
    std::ostringstream err;
    // A deck with no atoms of its own, whether it refers to a builder file or has no GEOM card, is
    // a success with a count of 0, not an error.
    ASSERT_EQ(read_inp_geometry(d.write("job.inp", c.text), g, err), 0);
    ASSERT_EQ(g.count(), c.atoms);
    if (c.atoms == 2) {
      EXPECT_NEAR(g.xyz[1][2], c.z2, 1e-12);
      EXPECT_EQ(g.symbols[1], "h");
    }
  }
  Geometry g;
  std::ostringstream err;
  EXPECT_EQ(read_inp_geometry("/nonexistent/job.inp", g, err), -1);
  EXPECT_EQ(err.str(), "Unable to open input file /nonexistent/job.inp\n\n");
  // A folder of a deck's name, for the geometry and for the preview text.
  const std::string folder = (d.path / "folder.inp").string();
  std::filesystem::create_directory(folder);
  std::ostringstream ferr;
  EXPECT_EQ(read_inp_geometry(folder, g, ferr), -1);
  EXPECT_EQ(ferr.str(), "Unable to open input file " + folder + "\n\n");
  // The old content must survive a failed read, so a caller can keep what it had.
  std::string text = "kept";
  EXPECT_EQ(read_text_file(folder, text), -1);
  EXPECT_EQ(text, "kept");
}

// This is not plain character order, which would put 6-31+g* and 6-311g** ahead of 6-31g. Names
// that begin with a digit come before those that begin with a letter.
TEST(BasisList, SortExample) {
  std::vector<std::string> v = {"6-31g",   "6-31+g*", "6-311g**", "6-31g*",  "3-21g",
                                "cc-pvtz", "sto-3g",  "aug-cc-pvdz", "cc-pvdz"};
  sort_basis_names(v);
  const std::vector<std::string> want = {"3-21g",    "6-31g",       "6-31g*",  "6-31+g*", "6-311g**",
                                         "aug-cc-pvdz", "cc-pvdz", "cc-pvtz", "sto-3g"};
  EXPECT_EQ(v, want);
}

TEST(BasisList, FolderTreeAndCap) {
  TempDir d;
  d.write("def2-svp.bas", "x");
  d.write("cc-pvdz.bas", "x");
  d.write("notes.txt", "x");
  d.write("extra/6-31g-dp.bas", "x");
  d.write("extra/3-21g.bas", "x");
  const std::string dir = d.path.string();
  const BasisList b = get_basis_dir(dir);
  const auto stored = xal::stored_basis_names();
  // One blank entry, the stored sets, then the four .bas files; notes.txt is left out.
  ASSERT_EQ(b.names.size(), 1 + stored.size() + 4);
  EXPECT_EQ(b.names[0], "");
  EXPECT_EQ(b.values[0], "");
  for (std::size_t k = 0; k < stored.size(); ++k) EXPECT_EQ(b.names[k + 1], stored[k]);
  const std::size_t f = 1 + stored.size();
  const std::vector<std::string> names(b.names.begin() + long(f), b.names.end());
  const std::vector<std::string> values(b.values.begin() + long(f), b.values.end());
  // Files of the folder itself come first and those of its subfolder after them, each group sorted
  // separately, so 3-21g follows def2-svp.
  EXPECT_EQ(names, (std::vector<std::string>{"cc-pvdz", "def2-svp", "3-21g", "6-31g-dp"}));
  // A file at the top is known by its bare name, one in a subfolder by its full path. names and
  // values must stay in step, as an index into one is used for the other.
  EXPECT_EQ(values, (std::vector<std::string>{"cc-pvdz", "def2-svp", dir + "/extra/3-21g.bas",
                                              dir + "/extra/6-31g-dp.bas"}));
  // The main program's stored sets include 6-31G* and exclude 4-21G.
  EXPECT_NE(std::find(stored.begin(), stored.end(), "6-31g*"), stored.end());
  EXPECT_EQ(std::find(stored.begin(), stored.end(), "4-21g"), stored.end());

  TempDir big;
  for (int k = 0; k < 1100; ++k) big.write("b" + std::to_string(k) + ".bas", "");
  // The cap counts the whole list, blank entry and stored sets included, not just the files found.
  EXPECT_EQ(get_basis_dir(big.path.string()).names.size(), std::size_t(kMaxBasisEntries));
  // A missing folder is no error: the blank entry and the stored sets remain.
  EXPECT_EQ(get_basis_dir((d.path / "none").string()).names.size(), 1 + stored.size());
}

TEST(BasisList, FolderResolution) {
  TempDir d;
  fs::create_directories(d.path / "root" / "basis");
  const std::string root = (d.path / "root").string();
  struct Case {
    const char* basdir;
    const char* xalroot;
    std::string install, want;
    bool message;
  };
  const std::string own = d.path.string();
  // A valid XAL_BASDIR wins, then the basis folder under XAL_ROOT or the installed root, and last
  // the one under the build root, which is returned even if it does not exist. The rows hold
  // pointers into own and root, so both strings must outlive the table.
  const Case cases[] = {
      {own.c_str(), nullptr, "", own, false},
      {"/nonexistent", root.c_str(), "", root + "/basis", true},
      // unset: the installed library is taken without a word, a missing one named
      {nullptr, nullptr, root, root + "/basis", false},
      {"", root.c_str(), "", root + "/basis", false},
      {nullptr, nullptr, "/nonexistent", "/build/basis", true},
  };
  for (const Case& c : cases) {
    drvtest::EnvGuard env;
    // A null pointer unsets the variable while "" sets it empty; basis_dir() treats both as not
    // set and gives no message if a default folder is found.
    env.set("XAL_BASDIR", c.basdir ? std::optional<std::string>(c.basdir) : std::nullopt);
    env.set("XAL_ROOT", c.xalroot ? std::optional<std::string>(c.xalroot) : std::nullopt);
    std::ostringstream err;
    EXPECT_EQ(basis_dir(c.install, "/build", err), c.want);
    EXPECT_EQ(err.str(), c.message ? "XAL_BASDIR environmental variable is not set to a valid "
                                     "directory!\nTrying default XAL_BASDIR " + c.want + "\n"
                                   : "");
  }
}

TEST(Save, ChecksComeFirstAndListsOnce) {
  TempDir d, home;
  drvtest::EnvGuard env;
  // save_deck() records standalone decks under HOME, so without this the test would write into the
  // real home folder.
  env.set("HOME", home.path.string());
  const std::string xlb = d.write("water.xlb", "$coord 1.0\n$end\n");
  const std::string old = d.write("water.inp", "old deck\n");
  SaveRequest r;
  r.entry = "water.inp";
  r.builder_path = xlb;
  r.text = "GEOM=XLB FILE=water.xlb\n!!!!!!!!!!! STEP 1 !!!!!!!!!!!!!!\nSCF ";
  std::ostringstream err;

  // Refusals leave the old deck whole and write no list.
  SaveResult res = save_deck(r, err);
  EXPECT_FALSE(res.saved);
  EXPECT_EQ(res.problem, "Please specify a basis set.");
  r.text += "\nBASIS=6-31g*";
  r.memory = "20MW";
  // The basis is now present, so the refusal comes from the memory entry, which the message
  // quotes. An empty entry is accepted, as the later requests show.
  res = save_deck(r, err);
  EXPECT_FALSE(res.saved);
  EXPECT_NE(res.problem.find("\"20MW\""), std::string::npos);
  EXPECT_EQ(slurp(old), "old deck\n");
  EXPECT_FALSE(fs::exists(d.path / "water.ils"));

  TempDir other;
  SaveRequest far = r;
  far.memory = "";
  // The entry has no extension; .inp is added before the folders are compared, so the message
  // names water.inp.
  far.entry = (other.path / "water").string();
  res = save_deck(far, err);
  EXPECT_FALSE(res.saved);
  EXPECT_EQ(res.problem, "The geometry and the input files must be\nin the same directory.  Unable "
                         "to save\ninput file:\n\n" +
                             (other.path / "water.inp").string() + "\n\nreferencing:\n\n" + xlb + "\n");

  r.memory = "20";
  // the old deck is another program's: replaced only when the user agrees
  res = save_deck(r, err);
  EXPECT_FALSE(res.saved);
  EXPECT_NE(res.question.find(old), std::string::npos) << res.question;
  EXPECT_EQ(slurp(old), "old deck\n");
  r.replace = true;
  // The second round saves over the first; water.ils must still hold a single line for the deck.
  for (int k = 0; k < 2; ++k) {
    res = save_deck(r, err);
    EXPECT_TRUE(res.saved) << res.problem;
    EXPECT_FALSE(res.standalone);
    EXPECT_EQ(res.deck, (d.path / "water.inp").string());
    // save_deck() adds the final line feed that the deck writers leave off.
    EXPECT_EQ(slurp(res.deck), r.text + "\n");
    EXPECT_EQ(slurp((d.path / "water.ils").string()), "water.inp\n");
  }
  // An included geometry needs no builder file beside it and adds no list line.
  SaveRequest inc = far;
  // The copy still has the text that refers to water.xlb; the flag alone lifts the same-folder
  // rule.
  inc.included = 1;
  inc.entry = (other.path / "standalone.dat").string();
  res = save_deck(inc, err);
  EXPECT_TRUE(res.saved);
  EXPECT_TRUE(res.standalone);
  // An extension other than .inp is replaced, not added to.
  EXPECT_EQ(res.deck, (other.path / "standalone.inp").string());
  EXPECT_FALSE(fs::exists(other.path / "standalone.ils"));
  // the builder's last standalone deck, by its whole path
  EXPECT_EQ(slurp((home.path / ".orvane/standalone").string()), res.deck + "\n");
  EXPECT_NE(standalone_note(res.deck).find("Calculation->standalone.inp->Submit Serial Job"),
            std::string::npos);
  // One stream served all the calls: refusals and questions travel in the result and not through
  // err.
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace inpmaker
