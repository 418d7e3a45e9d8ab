// The viewer-file reader over small fixtures: every section, its errors and
// the completion of the molecule.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "viewer/core/memgate.h"
#include "viewer/core/readers.h"

namespace orvane {
namespace {

// Fixture directory with its trailing slash. The reader gets the full path and repeats it in some
// messages, so the expected texts for bonds.xlr and late_coord.xlr start with this prefix too.
const std::string kData = std::string(ORVANE_TEST_DATA) + "/xlr/";
// Coordinates are expected in bohr, so a fixture's 0.1 angstrom is checked as about 0.189.
constexpr double kB = 1.88972666351;  // bohr per angstrom

// Everything one read leaves behind. It owns the model, so it can be moved but not copied, and m
// is null when the reader refuses the file: test it before dereferencing.
struct Read {
  std::unique_ptr<Model> m;
  ReadFlags flags;
  std::string out, err;
};

// Runs the reader on one fixture and collects model, flags and both texts. A fixture that does not
// open is recorded as a failure but does not stop here, since an ASSERT cannot be used in a
// function that returns a value. Binary mode hands line ends to the reader exactly as stored.
Read read(const std::string& file) {
  Read r;
  std::ifstream in(kData + file, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << file;
  std::ostringstream out, err;
  r.m = read_input_file(in, kData + file, r.flags, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Each row pairs a fixture with its complete error text and a check of the model. The text is
// compared for equality, so an extra, missing or reordered message fails the row; the parts of a
// joined string stand in the order in which the messages must come.
TEST(ReadXlr, Fixtures) {
  const std::string auto_bonds = "Autodetecting connectivity.\n";
  const struct Case {
    const char* file;
    std::string err;  // exact messages
    // May dereference r.m freely, because the loop below calls it without a model only for
    // opt_zero.xlr.
    std::function<void(const Read&)> check;
  } cases[] = {
      {"one_h.xlr", auto_bonds,
       [](const Read& r) {
         const Model& m = *r.m;
         EXPECT_EQ(m.n_atoms, 1);
         EXPECT_EQ(m.atom_types[0], 0);
         EXPECT_EQ(m.props->has_final_energy, 0);
         // no marks: a finished job
         EXPECT_EQ(m.props->job_unfinished, 0);
         EXPECT_EQ(m.props->opt_unconverged, 0);
         // Typed from the element and its (no) bonds: H, and H_b for a
         // hydrogen without exactly one bond.
         EXPECT_EQ(m.atom_sybyl_types[0], 13);
         EXPECT_EQ(m.atom_uff_types[0], 2);
         for (int k = 0; k < 3; ++k) {
           EXPECT_DOUBLE_EQ(m.box_min[k], -3.6);
           EXPECT_DOUBLE_EQ(m.box_max[k], 3.6);
         }
         EXPECT_EQ(m.n_bonds, 0);
         EXPECT_EQ(r.flags.connectivity, 0);
         EXPECT_FALSE(m.props->disp->mo_grid);
       }},
      {"factor.xlr", auto_bonds,
       [](const Read& r) {
         EXPECT_NEAR(r.m->atom_coords[0][0], 0.1 * kB, 1e-6);
         EXPECT_NEAR(r.m->atom_coords[0][2], -0.3 * kB, 1e-6);
         EXPECT_EQ(r.m->atom_types[0], 5);
         EXPECT_EQ(r.flags.sybyl, 1);
         EXPECT_EQ(r.flags.uff, 1);
       }},
      // The line keeps its line end, as read.
      {"clear_bonds.xlr", "Input error on line:\n 0 2 1\n\nIgnoring connectivity information\n",
       [](const Read& r) {
         // The expected text has no autodetection message: once the section is present, even with
         // a line that is refused, the molecule stays without bonds instead of getting them by
         // distance.
         EXPECT_EQ(r.m->n_bonds, 0);
         EXPECT_EQ(r.flags.connectivity, 1);  // the section was there
       }},
      {"bonds.xlr",
       kData + "bonds.xlr: the bond 2 7 names an atom beyond the 3 atoms of the file - bond "
               "removed.\n",
       [](const Read& r) {
         // Stops the check if the count is off, since the lines below index both bonds. Atom
         // indices in the model start at 0.
         ASSERT_EQ(r.m->n_bonds, 2);
         EXPECT_EQ(r.m->bonds[0][0], 0);
         EXPECT_EQ(r.m->bonds[0][1], 1);
         EXPECT_EQ(r.m->bonds[0][2], 0);
         EXPECT_EQ(r.m->bonds[1][2], 1);
       }},
      {"water_nobonds.xlr", auto_bonds,
       [](const Read& r) {
         // Neither typed method finds bonds yet: the distance method does.
         ASSERT_EQ(r.m->n_bonds, 2);
         EXPECT_EQ(r.m->bonds[0][0], 0);
         EXPECT_EQ(r.m->bonds[0][1], 1);
         EXPECT_EQ(r.m->bonds[1][1], 2);
       }},
      {"opt_zero.xlr", "Error - negative number of geometry optimization function\n",
       [](const Read& r) { EXPECT_FALSE(r.m); }},
      {"opt3.xlr", auto_bonds,
       [](const Read& r) {
         const PropBlock& p = *r.m->props;
         EXPECT_EQ(p.opt_steps, 3);
         EXPECT_EQ(p.opt_geoms_read, 3);
         EXPECT_DOUBLE_EQ(p.opt_energy[2], -1.16);
         EXPECT_FLOAT_EQ(p.opt_value1[1], 0.1f);
         EXPECT_FLOAT_EQ(p.opt_value2[0], 0.25f);
         // Indexed by step and atom, then coordinate: atom 1 moves from z = 0.80 angstrom in step
         // 0 to 0.74 in step 2, both stored in bohr.
         EXPECT_NEAR(p.opt_geoms(0, 1)[2], 0.80 * kB, 1e-9);
         EXPECT_NEAR(p.opt_geoms(2, 1)[2], 0.74 * kB, 1e-9);
       }},
      {"opt3_surplus.xlr", "Too many atom coordinates in optimization history! - Ignoring extras.\n" + auto_bonds,
       [](const Read& r) { EXPECT_EQ(r.m->props->opt_geoms_read, 1); }},
      {"scan.xlr", auto_bonds,
       [](const Read& r) {
         const PropBlock& p = *r.m->props;
         EXPECT_EQ(p.scan_steps, 2);
         // The scanned value is compared as a plain 1.5, without the bohr factor, while the
         // geometries further down are converted: 1.6 angstrom becomes about 3.02.
         EXPECT_DOUBLE_EQ(p.scan_value[0], 1.5);
         EXPECT_DOUBLE_EQ(p.scan_energy[0], -76.3);
         EXPECT_DOUBLE_EQ(p.scan_energy[1], -76.2);
         EXPECT_EQ(p.scan_geoms_read, 2.0);
         EXPECT_EQ(p.scan_atoms[0], 0);
         EXPECT_EQ(p.scan_atoms[1], 1);
         // Only two atoms define this scan; the place left over holds -1, which can never be an
         // atom index.
         EXPECT_EQ(p.scan_atoms[2], -1);
         EXPECT_NEAR(p.scan_geoms(1, 1)[2], 1.6 * kB, 1e-9);
       }},
      {"modes12.xlr", auto_bonds,
       [](const Read& r) {
         const PropBlock& p = *r.m->props;
         EXPECT_EQ(p.n_modes, 12);
         EXPECT_EQ(p.has_raman, 0);
         EXPECT_EQ(p.has_vcd, 1);
         EXPECT_FLOAT_EQ(p.ir_min, 1.0f + 1);
         EXPECT_FLOAT_EQ(p.ir_max, 9.0f + 11);
         EXPECT_STREQ(p.vib_modes[11].label, "a11");
         EXPECT_FLOAT_EQ(p.vib_modes[6].vcd_intensity, 0.5f);
         // Each value encodes its own indices: atom 1, coordinate 2, mode 11 must hold 1000 + 200
         // + 11 = 1211, so swapped indices or a misplaced block of columns shows up. Mismatches
         // are counted to give one failure instead of up to 72.
         int wrong = 0;
         for (int a = 0; a < 2; ++a)
           for (int c = 0; c < 3; ++c)
             for (int m = 0; m < 12; ++m)
               wrong += p.normal_modes(m, a)[c] != float(1000 * a + 100 * c + m);
         EXPECT_EQ(wrong, 0);
       }},
      {"orbital.xlr", auto_bonds,
       [](const Read& r) {
         const PropBlock& p = *r.m->props;
         EXPECT_EQ(p.n_basis, 2);
         EXPECT_EQ(p.n_orbitals, 1);
         EXPECT_EQ(p.n_shells, 2);
         EXPECT_EQ(p.shells[1].shell_atom, 0);
         // The last index runs over the basis functions, the one before it over the orbitals.
         EXPECT_FLOAT_EQ(p.mo_coefs[0][0][0], 0.9f);
         EXPECT_FLOAT_EQ(p.mo_coefs[0][0][1], 0.1f);
         EXPECT_FLOAT_EQ(p.mo_energies[0][0], -20.5f);
         // This is 4 although a single orbital is stored, so it must not be used unchecked as an
         // index into mo_coefs.
         EXPECT_EQ(p.homo_alpha, 4);
         // A normalised single s primitive: (2a/pi)^(3/4).
         EXPECT_NEAR(p.shells[0].prims[0].coefficient,
                     std::pow(2.0 * 3.4252509 / M_PI, 0.75), 1e-5);
         // The grid is dereferenced next, so a missing one has to end the check here.
         ASSERT_TRUE(p.disp->mo_grid);
         const ValueGrid& g = *p.disp->mo_grid;
         EXPECT_EQ(g.points[0], 30);
         // the grid's box reaches as far as the wider s function,
         // (2 0.6239137 / pi)^(3/4) exp(-0.6239137 r^2) = 0.01 at r = 2.504
         EXPECT_NEAR(g.box_min[0], -2.504, 0.05);
         EXPECT_NEAR(g.box_max[2], 2.504, 0.05);
         EXPECT_DOUBLE_EQ(g.origin[0], g.box_min[0]);
         // 30 points span 29 intervals, which puts the first and last points on the faces of the
         // box: a width of about 5.008 gives a spacing of about 0.173.
         EXPECT_DOUBLE_EQ(g.spacing[2], (g.box_max[2] - g.box_min[2]) / 29);
       }},
      {"orbital_extra.xlr",
       std::string("Input error on line:\n 0.9 0.1 0.5\n") +
           "Input error on line:\n 3 eigenvalue= 0.7 count= 2\n" + auto_bonds,
       [](const Read& r) {
         // Lines beyond the header's count are skipped, never written past.
         const PropBlock& p = *r.m->props;
         // The refused third header, with eigenvalue 0.7, neither raises the count nor replaces
         // the second energy, 0.5.
         EXPECT_EQ(p.n_orbitals, 2);
         EXPECT_FLOAT_EQ(p.mo_coefs[0][0][0], 0.9f);
         EXPECT_FLOAT_EQ(p.mo_coefs[0][0][1], 0.1f);
         EXPECT_FLOAT_EQ(p.mo_coefs[0][1][1], -0.9f);
         EXPECT_FLOAT_EQ(p.mo_energies[0][1], 0.5f);
       }},
      {"dp9.xlr", auto_bonds + "Error - molecular orbital input problem.  Orbital display disabled.\n",
       [](const Read& r) {
         // The file still yields a model; only the orbital part is emptied. The counts go to zero
         // along with the missing grid, so loops over orbitals or shells do nothing.
         EXPECT_EQ(r.m->props->n_orbitals, 0);
         EXPECT_EQ(r.m->props->n_shells, 0);
         EXPECT_FALSE(r.m->props->disp->mo_grid);
       }},
      {"nics_short.xlr", "Error reading NICS data.\n" + auto_bonds,
       [](const Read& r) { EXPECT_EQ(r.m->props->n_nics, 0); }},
      {"nmr.xlr",
       "Input error on line:\n H 3 27.0 0.0\nInput error on line:\n H 0 1.0 0.0\n" + auto_bonds,
       [](const Read& r) {
         const PropBlock& p = *r.m->props;
         // Atom numbers 3 and 0 are both refused, and neither counts here nor leaves a value
         // behind: slot 1 reads 0.
         EXPECT_EQ(p.n_nmr, 1);
         EXPECT_FLOAT_EQ(p.nmr_shifts[0], 26.5f);
         EXPECT_FLOAT_EQ(p.nmr_shifts[1], 0.0f);
         EXPECT_DOUBLE_EQ(p.dipole[3], 0.4);
         EXPECT_DOUBLE_EQ(p.long_axis[0], 1.0);
         EXPECT_DOUBLE_EQ(p.final_energy, -1.17);
         EXPECT_EQ(p.has_final_energy, 1);
         EXPECT_EQ(r.m->n_bonds, 1);
       }},
      {"late_coord.xlr",
       kData + "late_coord.xlr: the optimization history holds geometries of 1 atoms, the "
               "molecule has 2 - optimization history dropped.\n" + auto_bonds,
       [](const Read& r) {
         EXPECT_EQ(r.m->n_atoms, 2);
         // A history with another atom count goes as a whole. Keeping it would let a loop over the
         // molecule's 2 atoms run past geometries that hold 1.
         EXPECT_EQ(r.m->props->opt_steps, 0);
       }},
      {"big_basis.xlr",
       "Input error on line:\n   31  s\nInput error on line:\n    1  s\n" + auto_bonds,
       [](const Read& r) {
         // The 31-primitive shell and the 50th shell of the group are dropped.
         EXPECT_EQ(r.m->props->n_shells, 49);
         EXPECT_FLOAT_EQ(r.m->props->shells[48].prims[0].exponent, 49.0f);
       }},
      // a job that stopped inside its optimisation, as the converter marks it
      {"marks.xlr", auto_bonds,
       [](const Read& r) {
         EXPECT_EQ(r.m->props->job_unfinished, 1);
         EXPECT_EQ(r.m->props->opt_unconverged, 1);
         // An unfinished job still delivers the energy it had reached.
         EXPECT_DOUBLE_EQ(r.m->props->final_energy, -0.5);
       }},
      {"marks_bad.xlr", "Input error on line:\n $optimization converged= maybe\n" + auto_bonds,
       [](const Read& r) {
         // A mark with an unknown word is reported and leaves both flags at 0, the same state as
         // in one_h.xlr, which has no marks.
         EXPECT_EQ(r.m->props->job_unfinished, 0);
         EXPECT_EQ(r.m->props->opt_unconverged, 0);
       }},
      {"no_end.xlr", "orvane: Input error.\n" + auto_bonds,
       [](const Read& r) { EXPECT_EQ(r.m->n_atoms, 1); }},
  };
  for (const Case& c : cases) {
    // Adds the fixture's name to failures raised inside the check functions, which do not know it
    // themselves.
    SCOPED_TRACE(c.file);
    const Read r = read(c.file);
    EXPECT_EQ(r.err, c.err);
    // A null model is accepted for opt_zero.xlr alone, whose check demands it. For other rows the
    // check is skipped, as it would dereference null, and the next line reports the failure.
    // Another fixture that is meant to be refused needs its name in both conditions.
    if (c.check && (r.m || std::string(c.file) == "opt_zero.xlr")) c.check(r);
    if (!r.m && std::string(c.file) != "opt_zero.xlr") ADD_FAILURE() << "no model";
  }
}

// Returning false refuses the block. Matching one exact size lets the smaller requests made
// earlier in the read succeed, so the failure comes in the middle of it.
bool refuse_4800(std::size_t bytes, void*) { return bytes != 4800; }

TEST(ReadXlr, FailedGrowthEndsTheRead) {
  std::string text = "$coord\n";
  // 150 atoms force a growth step while the lines are still being read. If the step or an element
  // size changes, the gate no longer matches, the read succeeds and this test fails.
  for (int a = 0; a < 150; ++a) text += std::to_string(1.5 * a) + " 0.0 0.0 C\n";
  text += "$end\n";
  std::istringstream in(text);
  ReadFlags f;
  std::ostringstream out, err;
  // Growth to 200 atoms and 400 bonds asks for blocks of 4,800 bytes.
  GateScope gate(refuse_4800, nullptr);
  // A refused block ends in a null model and messages in err, not in an exception or a model
  // holding part of the atoms.
  EXPECT_FALSE(read_input_file(in, "big.xlr", f, out, err));
  EXPECT_EQ(err.str(),
            "Memory reallocation error: atom_coords\nMemory reallocation error: stick model\n"
            "Cannot allocate memory!\n");
}

}  // namespace
}  // namespace orvane
