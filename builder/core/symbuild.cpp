/*
 * Writes the input of two helper programs, a symmetrizer and a superimposer, and reads their
 * answers back. Both inputs share atom_block, and coordinates are converted to angstrom going out
 * and to bohr coming in. The answer classes take one line at a time, collect coordinates in their
 * own buffer and touch the model only in apply, which refuses an incomplete answer. The caller
 * therefore feeds lines until add_line returns true, then calls apply.
 */
#include "builder/core/symbuild.h"

#include <cstdio>

#include "viewer/calc/symmetry.h"
#include "viewer/core/elements.h"
#include "viewer/core/fileutil.h"
#include "viewer/core/vectors.h"

namespace orvane {

namespace {

// "$coordinates", the atoms in angstrom with their symbols, "$end".
void atom_block(const Molecule& m, std::vector<std::string>& lines) {
  lines.push_back("$coordinates\n");
  char buf[128];
  for (int i = 0; i < m.n_atoms; ++i) {
    const int e = m.atom_types[std::size_t(i)];
    if (e < 0) continue;
    const double* c = m.atom_coords[i];
    std::snprintf(buf, sizeof buf, "%16.10f%16.10f%16.10f     %-2s\n", c[0] * kAngstromPerBohr,
                  c[1] * kAngstromPerBohr, c[2] * kAngstromPerBohr,
                  e < config_num ? config_name(e) : "XX");
    lines.push_back(buf);
  }
  lines.push_back("$end\n");
}

int write_lines(const std::vector<std::string>& lines, int fd) {
  // Stops at the first line that cannot be written, so the reader may already have received part
  // of the input.
  for (const std::string& l : lines)
    if (!write_all(fd, l)) return 0;
  return 1;
}

}  // namespace

std::vector<std::string> sym_build_lines(const BModel& m) {
  const BuildDisp defaults;
  // A model without display options is written with the threshold and print level of a default
  // BuildDisp.
  const BuildDisp& d = m.build && m.build->bdisp ? *m.build->bdisp : defaults;
  std::vector<std::string> lines;
  char buf[128];
  std::snprintf(buf, sizeof buf, "$natoms %d\n", m.n_atoms);
  lines.push_back(buf);
  std::snprintf(buf, sizeof buf, "$thrsym %f\n", double(d.sym_threshold));
  lines.push_back(buf);
  std::snprintf(buf, sizeof buf, "$print %d\n", d.ff_print);
  lines.push_back(buf);
  atom_block(m, lines);
  lines.push_back("$connectivity\n");
  for (int b = 0; b < m.n_bonds; ++b) {
    // The bond code is raised by 1 like the atom numbers: row 0-1 with code 1 is written "1 2 2".
    std::snprintf(buf, sizeof buf, "%d %d %d\n", m.bonds[b][0] + 1, m.bonds[b][1] + 1,
                  m.bonds[b][2] + 1);
    lines.push_back(buf);
  }
  lines.push_back("$end\n");
  return lines;
}

int sym_build_output(const BModel& m, int fd) { return write_lines(sym_build_lines(m), fd); }

// coords_ is sized from n_atoms_, which works because n_atoms_ is declared first in the class. A
// count of 0 or less is complete at once, as no line is awaited.
BuildSymmetryAnswer::BuildSymmetryAnswer(int n_atoms)
    : n_atoms_(n_atoms < 0 ? 0 : n_atoms), coords_(std::size_t(n_atoms_) * 3) {
  complete_ = n_atoms_ == 0;
}

bool BuildSymmetryAnswer::add_line(const std::string& line) {
  // A bad answer stays bad: lines are matched to atoms by arrival order alone, so after one
  // unreadable line the next would land on the wrong atom.
  if (complete_ || bad_) return complete_;
  if (line.empty()) return false;
  if (line[0] != '!') {
    std::string text;
    if (symmetry_summary(line, text)) summary_ = text;
    return false;
  }
  double x, y, z;
  if (std::sscanf(line.c_str() + 1, "%lf %lf %lf", &x, &y, &z) != 3) {
    bad_ = true;  // the answer cannot be trusted from here on
    return false;
  }
  double* c = coords_.data() + std::size_t(taken_) * 3;
  c[0] = x * kBohrPerAngstrom;
  c[1] = y * kBohrPerAngstrom;
  c[2] = z * kBohrPerAngstrom;
  // taken_ is raised first and then compared, so the line of the last atom itself returns true.
  complete_ = ++taken_ == n_atoms_;
  return complete_;
}

bool BuildSymmetryAnswer::apply(Molecule& m) const {
  // The count is compared again because the model may have gained or lost atoms since this object
  // was made.
  if (!complete_ || m.n_atoms != n_atoms_) return false;
  for (int i = 0; i < n_atoms_; ++i)
    for (int k = 0; k < 3; ++k) m.atom_coords[i][k] = coords_[std::size_t(i) * 3 + std::size_t(k)];
  return true;
}

std::string BuildSymmetryAnswer::message() const {
  if (!complete_) return "Symmetry operation failed.\n";
  return summary_.empty() ? "No point group was reported." : summary_;
}

std::vector<std::string> superimpose_lines(const BModel& m, const Molecule& segment) {
  std::vector<std::string> lines;
  // The cast to the base type lets both pointers share one list; the model must come first, the
  // segment second.
  for (const Molecule* mol : {static_cast<const Molecule*>(&m), &segment}) {
    lines.push_back("$natoms " + std::to_string(mol->n_atoms) + "\n");
    atom_block(*mol, lines);
  }
  return lines;
}

int superimpose_output(const BModel& m, const Molecule& segment, int fd) {
  return write_lines(superimpose_lines(m, segment), fd);
}

SuperimposeAnswer::SuperimposeAnswer(int segment_atoms)
    : n_(segment_atoms < 0 ? 0 : segment_atoms), coords_(std::size_t(n_) * 3) {}

bool SuperimposeAnswer::add_line(const std::string& line) {
  if (done_) return true;
  if (line.rfind("  RMS deviation:", 0) == 0) {
    // 16 is the length of the prefix, its two leading blanks included. An unreadable number still
    // ends the answer, but bad_ then keeps complete() false.
    if (std::sscanf(line.c_str() + 16, "%lf", &rms_) != 1) bad_ = true;
    return done_ = true;
  }
  // Coordinate lines beyond the segment's count are ignored, so the buffer is not overrun.
  if (line.empty() || line[0] != '!' || taken_ >= n_) return false;
  double x, y, z;
  if (std::sscanf(line.c_str() + 1, "%lf %lf %lf", &x, &y, &z) != 3) {
    // Reading goes on to the deviation line after a bad atom line, but the answer can no longer
    // become complete.
    bad_ = true;
    return false;
  }
  double* c = coords_.data() + std::size_t(taken_++) * 3;
  c[0] = x * kBohrPerAngstrom;
  c[1] = y * kBohrPerAngstrom;
  c[2] = z * kBohrPerAngstrom;
  return false;
}

bool SuperimposeAnswer::apply(BModel& m, const Molecule& segment, int& close_contacts,
                              std::ostream& err) const {
  if (!complete() || segment.n_atoms != n_) return false;
  const int base = m.n_atoms;
  // Room for atoms and bonds is made before anything is written, so a refusal leaves the model as
  // it was.
  if (!grow_bmodel_to(m, base + n_, m.n_bonds + segment.n_bonds, err)) return false;
  for (int i = 0; i < n_; ++i) {
    const std::size_t k = std::size_t(base + i), s = std::size_t(i);
    m.atom_types[k] = segment.atom_types[s];
    m.atom_sybyl_types[k] = segment.atom_sybyl_types[s];
    m.atom_uff_types[k] = segment.atom_uff_types[s];
    for (int d = 0; d < 3; ++d) m.atom_coords[base + i][d] = coords_[s * 3 + std::size_t(d)];
  }
  m.n_atoms = base + n_;
  for (int b = 0; b < segment.n_bonds; ++b) {
    // Segment indices are shifted past the old atoms: with base 10, segment bond 0-1 becomes
    // 10-11.
    m.bonds[m.n_bonds][0] = segment.bonds[b][0] + base;
    m.bonds[m.n_bonds][1] = segment.bonds[b][1] + base;
    m.bonds[m.n_bonds][2] = segment.bonds[b][2];
    ++m.n_bonds;
  }
  std::vector<const double*> points(std::size_t(m.n_atoms));
  for (int i = 0; i < m.n_atoms; ++i) points[std::size_t(i)] = m.atom_coords[i];
  // The test covers the whole model, so two old atoms lying this close set the flag too.
  close_contacts = coord_overlap(points.data(), m.n_atoms, 0.3) ? 1 : 0;
  return true;
}

std::string SuperimposeAnswer::message() const {
  if (!complete()) return "Superimpose operation failed.\n";
  char buf[64];
  std::snprintf(buf, sizeof buf, "RMS deviation: %lf", rms_);
  return buf;
}

}  // namespace orvane
