// Builder files (writer and reader), constraints, fragment files, the
// builder file a deck names and the equivalent builder file of a job.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/core/buildfile.h"
#include "viewer/core/readers.h"
#include "viewer/core/tests/tmpdir.h"

namespace orvane {
namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kData = std::string(ORVANE_TEST_DATA) + "/build/";

// A water molecule's builder text through print_xlb.
std::string water_xlb(const std::array<std::array<double, 3>, 3>& xyz, std::size_t* before_end) {
  std::ostringstream err;
  auto m = create_model(err);
  for (int a = 0; a < 3; ++a) {
    for (int k = 0; k < 3; ++k) m->atom_coords[a][k] = xyz[std::size_t(a)][std::size_t(k)];
  }
  // Atoms count from 0 and the third number is the bond order less one; print_xlb writes both
  // counted from 1, so these rows come out as "1 2 1" and "1 3 2".
  m->bonds[0][0] = 0;
  m->bonds[0][1] = 1;
  m->bonds[0][2] = 0;
  m->bonds[1][0] = 0;
  m->bonds[1][1] = 2;
  m->bonds[1][2] = 1;
  const std::vector<std::string> sym = {"O", "H", "H"}, syb = {"O.3", "H", "H"},
                                 uff = {"O_3", "H_", "H_"};
  // Filled beforehand to show that print_xlb replaces the buffer: the caller finds "$ident" at the
  // very start. The return value is the offset where the closing "$end" begins.
  std::string buf = "old text";
  *before_end = print_xlb(buf, m->atom_coords, sym, syb, uff, m->bonds, 3, 2);
  return buf;
}

TEST(BuildFile, WriteAndReadGiveBackTheMolecule) {
  const std::array<std::array<double, 3>, 3> xyz = {
      {{0.1234567891, -12.3456789012, 45.6789012345},
       {1.8, 0.0, -0.0000000001},
       {-123.4567890123, 2.5, 0.5}}};
  std::size_t before_end = 0;
  const std::string text = water_xlb(xyz, &before_end);
  EXPECT_EQ(text.substr(0, 41), "$ident: XLB (Orvane builder file)\n$coord ");
  // The rows keep the model's numbers, 1.8 as 1.8000000000, and the header carries the factor to
  // angstrom that the reader needs to get back to the same values.
  EXPECT_NE(text.find("\n$coord 0.52917706\n"), std::string::npos);
  EXPECT_NE(text.find("   1.8000000000    0.0000000000   -0.0000000001      H  H      H_    \n"),
            std::string::npos);
  EXPECT_NE(text.find("$connectivity\n1 2 1\n1 3 2\n"), std::string::npos);
  EXPECT_EQ(text.substr(before_end), "$end\n");
  TempDir d;
  write_file(d / "w.xlb", text);
  ReadFlags f;
  std::ostringstream err;
  auto b = read_build_file(d / "w.xlb", f, err);
  ASSERT_TRUE(b);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ((std::array{f.connectivity, f.sybyl, f.uff}), (std::array{1, 1, 1}));
  ASSERT_EQ(b->n_atoms, 3);
  // Ten decimals are written, so rounding costs at most 5e-11; the limit leaves a little for the
  // change of units on reading.
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(b->atom_coords[a][k], xyz[std::size_t(a)][std::size_t(k)], 5.1e-11) << a << k;
  // Elements are stored as atomic number less one, so oxygen is 7; the Sybyl and UFF types have
  // numberings of their own.
  EXPECT_EQ(b->atom_types[0], 7);
  EXPECT_EQ(b->atom_sybyl_types[0], 8);
  EXPECT_EQ(b->atom_uff_types[2], 1);
  ASSERT_EQ(b->n_bonds, 2);
  EXPECT_EQ(b->bonds[1][1], 2);
  EXPECT_EQ(b->bonds[1][2], 1);
  // The box is taken over all atoms: the lowest x comes from the third, the highest z from the
  // first.
  EXPECT_NEAR(b->box_min[0], -123.4567890123, 5.1e-11);
  EXPECT_NEAR(b->box_max[2], 45.6789012345, 5.1e-11);
  // Saving the read molecule again changes no byte.
  std::string again;
  const std::vector<std::string> sym = {"O", "H", "H"}, syb = {"O.3", "H", "H"},
                                 uff = {"O_3", "H_", "H_"};
  print_xlb(again, b->atom_coords, sym, syb, uff, b->bonds, 3, 2);
  EXPECT_EQ(again, text);
}

TEST(BuildFile, Fixtures) {
  // `check` is null for the files that are refused; the loop calls it only when a model came back.
  // `err` is the whole text of the messages, so an extra message fails too.
  const struct Case {
    const char* file;
    bool accepted;
    std::string err;
    std::function<void(const BModel&, const ReadFlags&)> check;
  } cases[] = {
      {"two_no_bonds.xlb", false, "Orvane: Input error.\n", nullptr},
      {"no_uff.xlb", false, "Orvane: Input error.\n", nullptr},
      {"no_end.xlb", false, "Orvane: Input error.\n", nullptr},
      {"one_atom.xlb", true, "",
       [](const BModel& b, const ReadFlags& f) {
         EXPECT_EQ(b.n_atoms, 1);
         EXPECT_EQ(b.n_bonds, 0);
         EXPECT_EQ(f.connectivity, 0);
         EXPECT_EQ(b.atom_types[0], 10);
         EXPECT_EQ(b.atom_sybyl_types[0], 21);
         EXPECT_EQ(b.atom_uff_types[0], 23);
         EXPECT_DOUBLE_EQ(b.box_min[0], 0.0);  // from the builder's 9.0 and -9.0
         EXPECT_DOUBLE_EQ(b.box_max[1], 0.0);
       }},
      {"dummy.xlb", true, "Input error on line:\n bad line\nInput error on line:\n 1 2\n",
       [](const BModel& b, const ReadFlags& f) {
         // A dummy atom needs no UFF type.
         EXPECT_EQ(b.n_atoms, 2);
         EXPECT_EQ(b.atom_sybyl_types[1], 26);
         // The faulty lines are reported and passed over; the remaining bond is still read.
         EXPECT_EQ(b.n_bonds, 1);
         EXPECT_EQ(f.uff, 1);
         EXPECT_NEAR(b.atom_coords[1][0], 1.5 * kBohrPerAngstrom, 1e-12);
       }},
      {"constr.xlb", true,
       "Error reading constraints (" + kData + "constr.constr)\nOn line:tors 1 2 3\n" +
           "Error reading constraints (" + kData + "constr.constr)\nOn line:garbage\n",
       [](const BModel& b, const ReadFlags&) {
         const BuildBlock& bb = *b.build;
         ASSERT_EQ(bb.n_constraints, 7);
         const auto& c = bb.constraints;
         EXPECT_EQ(c[0].constr_kind, 1);
         // Constraint atoms keep the file's count from 1, unlike bonds, which count from 0.
         EXPECT_EQ(c[0].constr_atoms[0], 1);
         EXPECT_EQ(c[0].constr_atoms[1], 2);
         EXPECT_DOUBLE_EQ(c[0].constr_value, 1.5);
         EXPECT_EQ(c[1].constr_kind, 2);
         EXPECT_DOUBLE_EQ(c[1].constr_value, 104.5);
         EXPECT_EQ(c[2].constr_group, 1);
         EXPECT_DOUBLE_EQ(c[2].constr_coef, 0.5);
         EXPECT_DOUBLE_EQ(c[3].constr_coef, -0.5);
         EXPECT_EQ(c[4].constr_kind, 5);
         EXPECT_EQ(c[4].constr_group, 0);
         EXPECT_EQ(c[4].constr_atoms[3], 4);
         EXPECT_EQ(c[5].constr_kind, 0);  // "3 x" fixes atom 3 along X
         EXPECT_EQ(c[5].constr_atoms[0], 3);
         // "3 x" gives no number, and the value is then stored as 0.
         EXPECT_DOUBLE_EQ(c[5].constr_value, 0.0);
         EXPECT_DOUBLE_EQ(c[6].constr_value, 6.0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ReadFlags f;
    std::ostringstream err;
    auto b = read_build_file(kData + c.file, f, err);
    // The constraint messages name lines as read (with their line ends).
    std::string e = err.str();
    // Removes one newline at a time until no pair is left, so a run of any length shrinks to one
    // and the expected text can be written with single line ends.
    for (std::size_t k; (k = e.find("\n\n")) != std::string::npos;) e.erase(k, 1);
    EXPECT_EQ(e, c.err);
    EXPECT_EQ(bool(b), c.accepted);
    if (b && c.check) c.check(*b, f);
  }
  ReadFlags f;
  std::ostringstream err;
  // A missing file also gives null, but with its own message rather than "Input error".
  EXPECT_FALSE(read_build_file(kData + "none.xlb", f, err));
  EXPECT_EQ(err.str(), "Unable to open " + kData + "none.xlb file.\n");
}

TEST(BuildFile, FiftyConstraintsAtMost) {
  TempDir d;
  write_file(d / "m.xlb", "$coord 1.0\n0 0 0 H H H_\n$end\n");
  // m.constr is found by its name beside m.xlb, which doesn't mention it. Line i carries the value
  // i.0, so the 51st is the one reported, slot 49 holds 50.0, and the model is still returned.
  std::string text = "$constraint\n";
  for (int i = 1; i <= 51; ++i) text += "stre 1 2 " + std::to_string(i) + ".0\n";
  write_file(d / "m.constr", text + "$endconstraint\n");
  ReadFlags f;
  std::ostringstream err;
  auto b = read_build_file(d / "m.xlb", f, err);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->build->n_constraints, 50);
  EXPECT_DOUBLE_EQ(b->build->constraints[49].constr_value, 50.0);
  EXPECT_EQ(err.str(), "Input error on line:\n stre 1 2 51.0\n");
}

TEST(BuildFile, FragmentFiles) {
  std::ostringstream err;
  auto m = read_xlf_input_file(kData + "frag.xlf", err);
  ASSERT_TRUE(m);
  EXPECT_EQ(err.str(), "");
  // The lone pair has gone; the hydrogen took its place.
  ASSERT_EQ(m->n_atoms, 4);
  // Element 0 is hydrogen, its atomic number less one.
  EXPECT_EQ(m->atom_types[3], 0);
  EXPECT_EQ(m->props->sel_fragment, 2);
  // Each bond once: its reversed repeats on the partner's line are dropped.
  ASSERT_EQ(m->n_bonds, 2);
  EXPECT_EQ((std::array{m->bonds[0][0], m->bonds[0][1], m->bonds[0][2]}), (std::array{0, 1, 0}));
  EXPECT_EQ((std::array{m->bonds[1][0], m->bonds[1][1], m->bonds[1][2]}), (std::array{0, 2, 0}));
  EXPECT_EQ(m->atom_sybyl_types[3], 32);
  EXPECT_EQ(m->atom_uff_types[3], 0);

  std::ostringstream err2;
  auto bad = read_xlf_input_file(kData + "bad_pair.xlf", err2);
  ASSERT_TRUE(bad);  // still returned without "$end"
  EXPECT_EQ(err2.str(), kData + "bad_pair.xlf: orvane fragment format error on line:\n"
                                "0.0 0.0 0.0 C C.3 C_3 B 2 9\norvane: Input error.\n");
  EXPECT_EQ(bad->n_bonds, 1);  // no bonds read: the distance test
  EXPECT_EQ(bad->props->sel_fragment, -1);
}

TEST(BuildFile, BuilderFileNamedByADeck) {
  TempDir d;
  // Only the last part of the path is kept, whether split by a backslash or a slash, and looked
  // for beside the deck. The carriage return at the line end must not stay in the name, or the
  // file would not be found.
  write_file(d / "x.inp", "TITLE\nGEOM=XLB FILE=C:\\other\\mol.xlb\r\nBASIS=SVP\n");
  std::string name;
  std::ostringstream err;
  EXPECT_EQ(get_referenced_xlb_file(d / "x.inp", name, err), 0);  // no mol.xlb yet
  EXPECT_EQ(name, "");
  write_file(d / "mol.xlb", "$coord\n$end\n");
  EXPECT_EQ(get_referenced_xlb_file(d / "x.inp", name, err), 1);
  EXPECT_EQ(name, d / "mol.xlb");
  // Keywords in lower case work too. No directory sub exists here, so the match with mol.xlb
  // beside the deck shows that it is dropped.
  write_file(d / "y.inp", "geom=xlb file=sub/mol.xlb noor\n");
  EXPECT_EQ(get_referenced_xlb_file(d / "y.inp", name, err), 1);
  EXPECT_EQ(name, d / "mol.xlb");
  write_file(d / "z.INP", "GEOM=XLB FILE=mol.xlb\n");  // the ending must be ".inp"
  EXPECT_EQ(get_referenced_xlb_file(d / "z.INP", name, err), 0);
  write_file(d / "w.inp", "GEOM=XAL\n");
  EXPECT_EQ(get_referenced_xlb_file(d / "w.inp", name, err), 0);
  EXPECT_EQ(err.str(), "");
}

TEST(BuildFile, EquivalentBuilderFileOfAJob) {
  TempDir d;
  const std::string xlb =
      "$coord 1.0\n0.0 0.0 0.0 O O.3 O_3\n0.0 0.0 0.96 H H H_\n0.93 0.0 -0.24 H H H_\n"
      "$connectivity\n1 2 1\n1 3 1\n$end\n";
  const std::string xlr = "$coord\n0.0 0.0 0.0 O\n0.0 0.0 0.96 H\n0.93 0.0 -0.24 H\n$end\n";
  write_file(d / "job-inp.xlb", xlb);
  std::ostringstream err;
  auto m = create_model(err);
  // The coordinates come from the stream; job-inp.xlr is never written, and its name only tells
  // where to look for a builder file. This text holds no bonds or types, so the ones checked below
  // come from job-inp.xlb.
  std::istringstream in(xlr);
  ReadFlags f;
  std::ostringstream out;
  m = read_input_file(in, d / "job-inp.xlr", f, out, err);
  ASSERT_TRUE(m);
  // The name cut at "-inp" first (job.xlb, absent), then the extension replaced.
  EXPECT_EQ(err.str(), "\nUsing the equivalent " + (d / "job-inp.xlb") +
                           " file for connectivity and Force Field symbols.\n");
  EXPECT_EQ((std::array{f.connectivity, f.sybyl, f.uff}), (std::array{1, 1, 1}));
  EXPECT_EQ(m->n_bonds, 2);
  EXPECT_EQ(m->atom_sybyl_types[0], 8);
  EXPECT_EQ(m->atom_uff_types[1], 1);
  write_file(d / "job.xlb", xlb);
  std::string name;
  // Both files now exist and both match; job.xlb wins because the name cut at "-inp" is tried
  // first.
  EXPECT_EQ(xlb_detect(d / "job-inp.out", name, *m, err), 1);
  EXPECT_EQ(name, d / "job.xlb");
  // Another element order is no match.
  m->atom_types[0] = 5;
  EXPECT_EQ(xlb_detect(d / "job-inp.out", name, *m, err), 0);
  EXPECT_EQ(name, "");
}

}  // namespace
}  // namespace orvane
