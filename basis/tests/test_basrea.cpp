// The BASIS module on water and small molecules.
//  Names: basname normalisation and the table of known names.
//  Sources: library files, stored texts, the file of the card, the deck
//    lines after "next", and the summary, "$basis", .basis and .basis2.
//  Segmentation: the caution block and the segm option.
//  Errors: the driver's messages.
#include <algorithm>
#include <sstream>

#include "basis/bastexts.h"
#include "basis/tests/bastest.h"
#include "framework/textutil.h"

namespace {

using namespace xal;
using bastest::bline;
using bastest::for_line;

TEST(Names, Normalisation) {
  struct Case {
    const char* in;
    const char* out;
  };
  // An opening bracket becomes a dash, while commas and the closing bracket vanish. One star after
  // a name becomes -d and two become -dp, so the star and bracket spellings of a set lead to the
  // same library file. In (*) both rules apply, which gives the double dash. A star alone and an
  // empty name stay as they are.
  const Case cases[] = {
      {"6-31g**", "6-31g-dp"},        {"6-31g(d,p)", "6-31g-dp"},
      {"6-31g*", "6-31g-d"},          {"6-31g(d)", "6-31g-d"},
      {"6-311+g(2df,2p)", "6-311+g-2df2p"}, {"sto-3g", "sto-3g"},
      {"*", "*"},                     {"3-21g(*)", "3-21g--d"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // basname rewrites the name in place and returns the new length. The string itself may be no
    // more than blank beyond that length, which the trim check below confirms.
    std::string name = c.in;
    const int n = basname(name, int(name.size()));
    EXPECT_EQ(name.substr(0, std::size_t(n)), c.out) << c.in;
    EXPECT_EQ(trim(name), c.out) << c.in;
  }
}

// STO-3G of H and O (published values), and a C block that water skips.
std::string sto3g() {
  return "STO-3G, hand-made for the tests\n" + for_line("h") +
         bline("s", {"3.42525091", "0.15432897"}) + bline("", {"0.62391373", "0.53532814"}) +
         bline("", {"0.16885540", "0.44463454"}) + for_line("c") +
         bline("s", {"71.6168370", "0.15432897"}) + bline("", {"13.0450960", "0.53532814"}) +
         bline("", {"3.53051220", "0.44463454"}) + for_line("o") +
         bline("s", {"130.709320", "0.15432897"}) + bline("", {"23.8088610", "0.53532814"}) +
         bline("", {"6.44360830", "0.44463454"}) +
         bline("l", {"5.03315130", "-.09996723", "0.15591627"}) +
         bline("", {"1.16959610", "0.39951283", "0.60768372"}) +
         bline("", {"0.38038900", "0.70011547", "0.39195739"});
}

// The shell structure of 6-31G (H s3 s1; O s6 l3 l1) with numbers of no
// meaning, and the d and hydrogen p sets.
std::string g631(bool d, bool p) {
  // Water gets 4 primitives on each H and 6 s plus 4 l on O, or 8 + 6 + 4 * 4 = 30 functions
  // before contraction.
  std::string t = for_line("h") + bline("s", {"18.7", ".03"}) + bline("", {"2.8", ".2"}) +
                  bline("", {"0.6", ".8"}) + bline("s", {"0.16"}) + for_line("o");
  t += bline("s", {"5484.", ".0018"});
  // Five continuation lines after the shell line make the six primitives of the s shell; the
  // exponents fall from 800.5 to 160.5.
  for (int i = 0; i < 5; ++i) t += bline("", {std::to_string(800 / (i + 1)) + ".5", ".1"});
  t += bline("l", {"15.5", "-.11", ".07"}) + bline("", {"3.6", "-.15", ".34"}) +
       bline("", {"1.0", "1.1", ".72"}) + bline("l", {"0.27"});
  // A second "for" heading with the same label adds to the atom's shells and does not replace
  // them. The d6 set adds 6 functions on O, and the p set 3 on each H.
  if (d) t += for_line("o") + bline("d6", {"0.8"});
  if (p) t += for_line("h") + bline("p", {"1.1"});
  return t;
}

class Sources : public bastest::BasisJob {};

TEST_F(Sources, WaterSummaries) {
  struct Case {
    const char* name;
    std::string text;
    const char* line1;
    const char* line2;
  };
  // The integral count is M(M+1)/2 with M = n(n+1)/2 pairs of the n contracted functions. For
  // STO-3G n = 7 gives M = 28 and 406 integrals; n = 13 gives 91 and 4186.
  const Case cases[] = {
      {"sto-3g", sto3g(), " 21 gaussians 12 shells 7 contr. gaussians 4 contr. shells",
       " 406 integrals (less symmetry or neglect)"},
      {"6-31g", g631(false, false), " 30 gaussians 18 shells 13 contr. gaussians 7 contr. shells",
       " 4186 integrals (less symmetry or neglect)"},
      {"6-31g-d", g631(true, false),
       " 36 gaussians 19 shells 19 contr. gaussians 8 contr. shells",
       " 18145 integrals (less symmetry or neglect)"},
      {"6-31g-dp", g631(true, true),
       " 42 gaussians 21 shells 25 contr. gaussians 10 contr. shells",
       " 52975 integrals (less symmetry or neglect)"},
  };
  for (const Case& c : cases) {
    library(c.name, c.text);
    run(std::string("basis basi=") + c.name + "\n");
    io::flush(6);
    EXPECT_TRUE(has_line(c.line1)) << c.name << "\n" << output();
    EXPECT_TRUE(has_line(c.line2)) << c.name;
    EXPECT_TRUE(has_line(std::string(" Basis set ") + c.name + " from library")) << c.name;
  }
}


// The .basis of water 6-31G* that the job case basis_water_library keeps.
const char* const kWaterGolden = "tests/jobs/basis_water_library/golden/basis_water_library.basis";

// The "$basis" line of .control.
std::string basis_key(const std::string& control) {
  std::istringstream in(control);
  for (std::string l; std::getline(in, l);)
    if (l.compare(0, 7, "$basis ") == 0) return trim(l.substr(7));
  return "<none>";
}

TEST_F(Sources, GoldenBasisFileAndSecondCard) {
  // The library file carries the normalised name, while the card below asks for 6-31g*.
  library("6-31g-d", bastest::data_text("6-31g-d.bas"));
  run("basis basi=6-31g*\n");
  io::flush(6);
  EXPECT_TRUE(has_line(" 36 gaussians 19 shells 19 contr. gaussians 8 contr. shells"));
  EXPECT_TRUE(has_line(" 18145 integrals (less symmetry or neglect)"));
  EXPECT_EQ(bastest::rtrim_lines(read_file("job.basis")),
            bastest::rtrim_lines(xaltest::source_text(kWaterGolden)));
  // For a library basis the key is the normalised file name and not the spelling on the card.
  EXPECT_EQ(basis_key(read_file("job.control")), "6-31g-d");
  EXPECT_EQ(getivalf("ncs"), 8);
  EXPECT_EQ(getivalf("nsh"), 19);
  EXPECT_EQ(getivalf("ncf"), 19);
  EXPECT_EQ(getivalf("nbf"), 36);
  EXPECT_EQ(getivalf("npsp"), 0);
  EXPECT_EQ(getivalf("stab"), 1);
  // Standard order: s shells (falling primitives, then falling Z), l, d6.
  const int types[8] = {1, 1, 1, 1, 1, 3, 3, 5};
  const int atoms[8] = {1, 2, 3, 2, 3, 1, 1, 1};
  for (int s = 0; s < 8; ++s) {
    // The table is indexed from 0 here, so offset 11 is word 12, the type, and offset 1 is word 2,
    // the atom.
    EXPECT_EQ(inx()[12 * s + 11], types[s]) << s;
    EXPECT_EQ(inx()[12 * s + 1], atoms[s]) << s;
  }

  library("sto-3g", sto3g());
  // A second card replaces the basis in memory, giving 4 shells and not 12. The earlier .basis
  // file must survive as .basis2, while .basis holds the new set.
  run("basis basi=sto-3g\n");
  EXPECT_EQ(bastest::rtrim_lines(read_file("job.basis2")),
            bastest::rtrim_lines(xaltest::source_text(kWaterGolden)));
  EXPECT_NE(read_file("job.basis").find("$nbasis      7"), std::string::npos);
  EXPECT_EQ(basis_key(read_file("job.control")), "sto-3g");
  EXPECT_EQ(getivalf("ncs"), 4);
}

TEST_F(Sources, LibraryFilePreferredOverStoredText) {
  library("6-31g-dp", g631(true, true));
  run("basis basi=6-31G**\n");
  io::flush(6);
  EXPECT_TRUE(has_line(" Basis set 6-31g-dp from library"));
  EXPECT_FALSE(has_line(" Internally stored basis 6-31G**"));
  // Stored texts leave the card's own spelling in this key, as StoredTexts checks, so 6-31g-dp
  // also shows that the library was the source.
  EXPECT_EQ(basis_key(read_file("job.control")), "6-31g-dp");
}

TEST_F(Sources, StoredTexts) {
  // The stored texts may be absent from a build. The card must then stop with a message naming the
  // text, and the remaining checks are skipped.
  if (stored_text("b631g").empty()) {
    EXPECT_EQ(fatal_of([&] { run("basis basi=6-31G**\n"); }),
              "basrea|stored basis text b631g is missing parameters:12 0");
    GTEST_SKIP() << "no stored basis texts in this build";
  }
  struct Case {
    const char* name;
    const char* line1;
  };
  const Case cases[] = {
      {"sto-3g", " 21 gaussians 12 shells 7 contr. gaussians 4 contr. shells"},
      {"6-31g", " 30 gaussians 18 shells 13 contr. gaussians 7 contr. shells"},
      {"6-31g*", " 36 gaussians 19 shells 19 contr. gaussians 8 contr. shells"},
      {"6-31G**", " 42 gaussians 21 shells 25 contr. gaussians 10 contr. shells"},
  };
  for (const Case& c : cases) {
    run(std::string("basis basi=") + c.name + "\n");
    io::flush(6);
    EXPECT_TRUE(has_line(c.line1)) << c.name;
    EXPECT_TRUE(has_line(" Internally stored basis " + std::string(c.name))) << c.name;
    EXPECT_EQ(basis_key(read_file("job.control")), c.name);
  }
  // Output of all the runs so far is searched: this line comes from the 6-31g* run, as the last
  // card, with 25 functions, prints another count.
  EXPECT_TRUE(has_line(" 18145 integrals (less symmetry or neglect)"));
}

TEST_F(Sources, FileOfTheCard) {
  library("sto-3g", sto3g());
  put("extra.bas", for_line("h") + bline("p", {"0.75"}));
  run("basis basi=sto-3g file=extra.bas\n");
  io::flush(6);
  EXPECT_TRUE(has_line(" Basis set sto-3g from library"));
  EXPECT_TRUE(has_line(" Basis set augmented from file extra.bas"));
  // The file is read in addition to the named basis: a p shell on each of the two h atoms makes 4
  // + 2 shells and 7 + 2 * 3 = 13 functions. The basis no longer matches its name, so the key
  // becomes nonstandard.
  EXPECT_EQ(getivalf("ncs"), 6);
  EXPECT_EQ(getivalf("ncf"), 13);
  EXPECT_EQ(basis_key(read_file("job.control")), "nonstandard");
}

TEST_F(Sources, FileWithoutName) {
  // A card without a basis name reads the file alone.
  put("only.bas", sto3g());
  run("basis file=only.bas\n");
  io::flush(6);
  EXPECT_TRUE(has_line(" Basis set augmented from file only.bas"));
  EXPECT_EQ(getivalf("ncf"), 7);
  EXPECT_EQ(basis_key(read_file("job.control")), "nonstandard");
}

TEST_F(Sources, NextLines) {
  // The label h* keeps the third atom out of the plain h block of the named basis, so it has no
  // shells until the first "for" line gives it some.
  molecule({{"o", 8, 0, 0, 0.2217}, {"h1", 1, 1.43, 0, -0.89}, {"h*", 1, -1.43, 0, -0.89}});
  library("sto-3g", sto3g());
  // The file has two o blocks on purpose. Only the f10 shell may be taken; the f shell of the
  // second block would add 7 more functions.
  put("Other/Extra.BAS", for_line("o") + bline("f10", {"0.9"}) + for_line("o") +
                             bline("f", {"0.7"}));
  run("basis basi=sto-3g next\n"
      "for       h*     basis=sto-3g\n"
      "for       o      FILE=Other/Extra.BAS\n"
      "for       o\n"
      "d         0.8\n"
      "gues\n");
  io::flush(6);
  // h* takes the STO-3G h block; o the first o block of the file (one f10
  // shell) and the deck's d shell; "gues" is left for the driver.
  EXPECT_TRUE(has_line(" Basis set augmented from input"));
  EXPECT_EQ(next_line(), "gues");
  EXPECT_EQ(getivalf("ncs"), 6);
  // In order: the s shell of h1, the l shell of o, the f10 shell, the d shell, the s shell of o
  // and the s shell of h*.
  EXPECT_EQ(getivalf("ncf"), 1 + 4 + 10 + 5 + 1 + 1);
  EXPECT_EQ(basis_key(read_file("job.control")), "nonstandard");
}

TEST_F(Sources, DeckEndingInsideTheNextLines) {
  library("sto-3g", sto3g());
  // The last line has no newline and nothing follows it, so the end of the deck must close both
  // the shell and the list of "for" lines. The d shell still counts: 7 + 5 = 12 functions.
  run("basis basi=sto-3g next\nfor       o\nd         0.8");
  EXPECT_EQ(next_line(), "<eof>");
  EXPECT_EQ(getivalf("ncf"), 12);
}

TEST_F(Sources, PrintLevelAndStability) {
  // The d shell with exponent 20000 is added to an otherwise ordinary STO-3G set to bring out the
  // stability warning.
  library("sto-3g", sto3g() + for_line("o") + bline("d", {"20000."}));
  run("basis basi=sto-3g prin=0\n");
  io::flush(6);
  EXPECT_TRUE(has_line(" basis functions"));
  EXPECT_TRUE(has_line(" Basis might be numerically unstable - check results carefully"));
  EXPECT_EQ(getivalf("stab"), 1);
}

TEST_F(Sources, ThousandFunctions) {
  // One s function on each of two h atoms and 998 on o make exactly 1000, each a shell of one
  // primitive, so all four counts agree.
  std::string t = for_line("h") + bline("s", {"1.0"}) + for_line("o");
  for (int i = 1; i <= 998; ++i) t += bline("s", {std::to_string(i) + ".5"});
  library("big", t);
  run("basis basi=big\n");
  io::flush(6);
  EXPECT_TRUE(has_line(" 1000 gaussians 1000 shells 1000 contr. gaussians 1000 contr. shells"));
  // 1000 functions give 500500 pairs and 500500 * 500501 / 2 integrals, far beyond a 32-bit
  // integer, so the count needs a wider type and enough print width.
  EXPECT_TRUE(has_line(" 125250375250 integrals (less symmetry or neglect)"));
}

class Segmentation : public bastest::BasisJob {
 protected:
  // O: l2 l1 l1, an s3 and a p2 shell of two contractions each; H: s1.
  std::string text() const {
    // The same columns mean different things by shell type: the two numbers after the exponent are
    // the s and p coefficients of one l shell, but two separate contractions in an s or p shell.
    return for_line("o") + bline("l", {"5.0", ".1", ".2"}) + bline("", {"1.0", ".3", ".4"}) +
           bline("l", {"0.5"}) + bline("l", {"0.2"}) + bline("s", {"100.", ".1", ".2"}) +
           bline("", {"10.", ".5", ".3"}) + bline("", {"1.", ".6", ".4"}) +
           bline("p", {"3.0", ".5", ".5"}) + bline("", {"0.3", ".6", "-.5"}) + for_line("h") +
           bline("s", {"1.0"});
  }
};

TEST_F(Segmentation, CautionBlockAndSegm) {
  library("mixed", text());
  run("basis basi=mixed\n");
  io::flush(6);
  const std::vector<std::string> caution = {
      "                *** CAUTION ***",
      "",
      "    There are 3 l-shells and 2 gc-shells",
      "    program cannot handle a basis set containing",
      "    both: L-shells and General Contracted shells",
      "    L-shells have been segmented into S,P-shells"};
  const auto lines = out_lines();
  auto at = std::find(lines.begin(), lines.end(), caution[0]);
  ASSERT_NE(at, lines.end());
  for (std::size_t k = 0; k < caution.size(); ++k) EXPECT_EQ(*(at + std::ptrdiff_t(k)), caution[k]);
  // Seven shells are read, five on o and one on each h. Splitting each of the three l shells into
  // s and p adds three.
  EXPECT_EQ(getivalf("ncs"), 7 + 3);
  // The l shells hold 2 + 1 + 1 = 4 primitives, and each is stored again for the p part. The
  // functions stay at 22, because splitting only regroups them.
  EXPECT_EQ(getivalf("nsh"), 11 + 4);
  EXPECT_EQ(getivalf("ncf"), 22);
  // This has to be checked before the segm card runs, as later output would contain the line.
  EXPECT_FALSE(has_line("    General Contracted shells have been segmented"));

  run("basis basi=mixed segm\n");
  io::flush(6);
  EXPECT_TRUE(has_line("    General Contracted shells have been segmented"));
  // With segm the s and p shells of two contractions are also split in two. That adds 2 shells and
  // repeats their 3 + 2 primitives, so 10 becomes 12 and 15 becomes 20.
  EXPECT_EQ(getivalf("ncs"), 12);
  EXPECT_EQ(getivalf("nsh"), 20);
  EXPECT_EQ(getivalf("ncf"), 22);
  int nl = 0, ngc = 0, mt = 0, mg = 0;
  // baslim recounts the l-shells and the general contracted shells in the table itself; neither
  // kind may be left after both splits.
  baslim(getivalf("ncs"), inx(), nl, ngc, mt, mg);
  EXPECT_EQ(nl, 0);
  EXPECT_EQ(ngc, 0);
}

class Errors : public bastest::BasisJob {};

TEST_F(Errors, DriverMessages) {
  // This library set lets the cases with sto-3g get past the basis name, so that they stop at the
  // missing extra file.
  library("sto-3g", sto3g());
  struct Case {
    std::string deck, want;
  };
  // Messages quote the name as the card spells it and the library file under its normalised name:
  // cc-pVDZ is looked up as cc-pvdz.bas. For 6-31g(d,p) the quoted name ends after eight
  // characters, while the file name is built from all ten.
  const Case cases[] = {
      // <lib> stands for the basis directory.
      {"basis basi=nobasis\n",
       "basrea|no such basis nobasis - no library file nobasis.bas in <lib> and no stored basis of "
       "that name parameters:0 52"},
      {"basis basi=6-31g(d,p)\n",
       "basrea|no such basis 6-31g(d, - no library file 6-31g-dp.bas in <lib> and no stored basis "
       "of that name parameters:0 52"},
      {"basis basi=cc-pVDZ\n",
       "basrea|no such basis cc-pVDZ - no library file cc-pvdz.bas in <lib> and no stored basis of "
       "that name parameters:0 52"},
      // Known names without stored data, and a card naming no basis at all,
      // stop at the card rather than leaving every atom without shells.
      {"basis basi=dzp\n",
       "basrea|no such basis dzp - no library file dzp.bas in <lib>, and the stored basis of that "
       "name is not available parameters:0 52"},
      {"basis basi=dzp dumm\n",
       "basrea|no such basis dzp - no library file dzp.bas in <lib>, and the stored basis of that "
       "name is not available parameters:0 52"},
      {"basis basi=6-31+g\n",
       "basrea|no such basis 6-31+g - no library file 6-31+g.bas in <lib>, and the stored basis of "
       "that name is not available parameters:0 52"},
      {"basis basi=6-311+g\n", "basrea|no such basis 6-311+g - no library file 6-311+g.bas in <lib>, and the stored basis of that name is not available parameters:0 52"},
      {"basis basi=DZ\n", "basrea|no such basis DZ - no library file dz.bas in <lib>, and the stored basis of that name is not available parameters:0 52"},
      {"basis basi=mini\n", "basrea|no such basis mini - no library file mini.bas in <lib>, and the stored basis of that name is not available parameters:0 52"},
      {"basis basi=tzp\n", "basrea|no such basis tzp - no library file tzp.bas in <lib>, and the stored basis of that name is not available parameters:0 52"},
      {"basis basi=xxxxxxx\n", "basrea|no such basis xxxxxxx - no library file xxxxxxx.bas in <lib>, and the stored basis of that name is not available parameters:0 52"},
      {"basis=\n",
       "basrea|no such basis: the card names none (basis= is empty) and gives no file= and no "
       "next lines parameters:0 52"},
      {"basis dumm\n",
       "basrea|no such basis: the card names none (basis= is empty) and gives no file= and no "
       "next lines parameters:0 52"},
      {"basis basi=4-21g\n",
       "basrea|basis 4-21g is not available: no 4-21G basis is stored parameters:3 0"},
      {"basis basi=4-21g*\n",
       "basrea|basis 4-21g* is not available: no 4-21G basis is stored parameters:7 0"},
      {"basis basi=4-21g(*)\n",
       "basrea|basis 4-21g(*) is not available: no 4-21G basis is stored parameters:8 0"},
      {"basis basi=sto-3g file=missing.bas\n", "basrea|basis set file missing.bas does not exist"},
      {"basis basi=sto-3g next\nfor       o      file=gone.bas\n",
       "basrea|basis set file gone.bas does not exist"},
  };
  const std::string lib = getchtrim("BASDIR");
  for (const Case& c : cases) {
    std::string want = c.want;
    // The basis directory is known only at run time, so it is put in place of the five characters
    // of the marker. Cases without the marker are compared as they stand.
    if (const auto at = want.find("<lib>"); at != std::string::npos) want.replace(at, 5, lib);
    EXPECT_EQ(fatal_of([&] { run(c.deck); }), want) << c.deck;
    // A card that stops partway may leave units open, and the next case needs them free.
    io::close_all();
  }
}

TEST_F(Errors, StoredTextsThatCannotBeWrittenAreReported) {
  // Unit 99, which carries the stored texts, is taken by another file.
  io::OpenSpec spec;
  spec.status = io::Status::Scratch;
  // No library file is made here, so the card turns to the stored texts and needs unit 99.
  ASSERT_EQ(io::open(99, "", spec), 0);
  EXPECT_EQ(fatal_of([&] { run("basis basi=sto-3g\n"); }),
            "basrea|cannot open the scratch file for the stored basis texts");
}

TEST_F(Errors, PathTooLong) {
  // The directory is 1 + 248 + 1 = 250 characters long and the name sto-3gx has 7. Together they
  // make 257, over the limit of 256 even before the file suffix, and both lengths appear as the
  // message's parameters.
  const std::string d = "/" + std::string(248, 'd') + "/";
  setchval("BASDIR", d);
  EXPECT_EQ(fatal_of([&] { run("basis basi=sto-3gx\n"); }),
            "basrea|basis set full pathname exceeds 256 characters parameters:250 7");
}

}  // namespace
