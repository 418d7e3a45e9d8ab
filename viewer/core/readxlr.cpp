// The viewer file: the main loop, the molecule and history sections and the
// completion of the molecule (the result sections are in xlrresults.cpp).
#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>

#include "viewer/core/bonds.h"
#include "viewer/core/buildfile.h"
#include "viewer/core/elements.h"
#include "viewer/core/fftypes.h"
#include "viewer/core/xlrread.h"

#include <cmath>

namespace orvane {

namespace {
// Both limits are inclusive, because the tests run after the count is raised: 32766 atoms or bonds
// are accepted and number 32767 stops the read.
constexpr int kMaxAtoms = 32766;
constexpr int kMaxBonds = 32766;
}  // namespace

// Whether the word after the keyword (at column n) is "no"; another word
// than "yes" is an input error and counts as neither.
std::uint8_t XlrReader::answer_no(const std::string& line, std::size_t n) {
  // Stays empty when the line ends after the keyword, which is then reported like a wrong word and
  // gives 0.
  std::string w;
  scan(after(line, n), w);
  if (w != "yes" && w != "no") input_error(err_, line);
  return w == "no" ? 1 : 0;
}

// Gives the next line of the current section, and false at its end. A line starting with "$" is
// the head of the next section, so it is put back for read_sections to find; without that the
// following section would be lost.
bool XlrReader::data_line(std::string& line, int size) {
  if (!src_.read(line, size)) return false;
  if (line[0] == '$') {
    src_.unread(line);
    return false;
  }
  return true;
}

// Main loop: matches section heads by their prefix and hands the stream to the section's method,
// which consumes the data lines up to the next "$" line. Lines that match no keyword fall through
// unreported, so unknown sections, and data lines a method left behind when it stopped early, are
// passed over here.
bool XlrReader::read_sections(ReadFlags& flags) {
  std::string line;
  for (;;) {
    // Input that ends without "$end" is reported but still counts as success, so what was read
    // before goes on to complete.
    if (!src_.read(line, kMainLine)) {
      report(err_, "orvane: Input error.");
      return true;
    }
    if (starts_with(line, "$end") || starts_with(line, "$read=")) return true;
    // Cleared by sections whose failure must stop the whole read, such as an exceeded limit, a bad
    // step count or no memory. Sections called without setting it report bad lines and let the
    // read go on.
    bool ok = true;
    if (starts_with(line, "$coord")) {
      ok = coord(line, flags);
    } else if (starts_with(line, "$connectivity")) {
      ok = connectivity();
    } else if (starts_with(line, "$initial energy=")) {
      p_.initial_energy = 0;
      scan(after(line, 16), p_.initial_energy);
    } else if (starts_with(line, "$final energy=")) {
      p_.final_energy = 0;
      // A value that does not parse or is not finite is reported and leaves has_final_energy
      // false, even if an earlier line had set it.
      p_.has_final_energy = scan(after(line, 14), p_.final_energy) == 1 && std::isfinite(p_.final_energy);
      if (!p_.has_final_energy) input_error(err_, line);
    } else if (starts_with(line, "$optimization steps")) {
      ok = optimization_steps(line);
    } else if (starts_with(line, "$geometry optimization")) {
      geometry_optimization();
    } else if (starts_with(line, "$geometries")) {
      geometries(p_.opt_geoms, p_.opt_steps, "optgeom",
                 "Too many atom coordinates in optimization history! - Ignoring extras.",
                 p_.opt_geoms_read);
    } else if (starts_with(line, "$geomoptrmsg")) {
      geomoptrmsg();
    } else if (starts_with(line, "$reaction path")) {
      ok = history(line, false);
    } else if (starts_with(line, "$scanned atoms:")) {
      scanned_atoms(line);
    } else if (starts_with(line, "$potential scan")) {
      ok = history(line, true);
    } else if (starts_with(line, "$scan geometries")) {
      // The count goes through a local int that starts at the old value, because geometries
      // returns without touching it when no scan steps were declared.
      int n = int(p_.scan_geoms_read);
      geometries(p_.scan_geoms, p_.scan_steps, "scangeom",
                 "Too many atom coordinates in potential scan! - Ignoring extras.", n);
      p_.scan_geoms_read = n;
    } else if (starts_with(line, "$vibrational spectrum")) {
      spectrum(false);
    } else if (starts_with(line, "$vibrational normal modes")) {
      normal_modes(false);
    } else if (starts_with(line, "$sqmvibrational spectrum")) {
      spectrum(true);
    } else if (starts_with(line, "$sqmvibrational normal modes")) {
      normal_modes(true);
    } else if (starts_with(line, "$atoms")) {
      ok = atoms();
    } else if (starts_with(line, "$basis")) {
      ok = basis();
    } else if (starts_with(line, "$scfmo")) {
      orbitals(0);
    } else if (starts_with(line, "$betamo")) {
      orbitals(1);
    } else if (starts_with(line, "$scflo")) {
      orbitals(2);
    } else if (starts_with(line, "$betalo")) {
      orbitals(3);
    } else if (starts_with(line, "$betano")) {
      orbitals(4);
    } else if (starts_with(line, "$close") || starts_with(line, "$alpha shells")) {
      occupations(p_.homo_alpha);
    } else if (starts_with(line, "$beta shells")) {
      occupations(p_.homo_beta);
    } else if (starts_with(line, "$nalpha") || starts_with(line, "$nbeta")) {
      int n;
      // The third character tells the two keywords apart, and their lengths give the offsets 7 and
      // 6. The count becomes the 0-based index of the last occupied orbital: 5 gives 4, and 0
      // gives -1.
      if (scan(after(line, line[2] == 'a' ? 7 : 6), n) == 1)
        (line[2] == 'a' ? p_.homo_alpha : p_.homo_beta) = n - 1;
      else
        input_error(err_, line);
    } else if (starts_with(line, "$nmr spectrum")) {
      nmr();
    } else if (starts_with(line, "$nics")) {
      nics(line);
    } else if (starts_with(line, "$dipole moment")) {
      scan(after(line, 15), p_.dipole[0], p_.dipole[1], p_.dipole[2], p_.dipole[3]);
    } else if (starts_with(line, "$molecular long axis")) {
      scan(after(line, 20), p_.long_axis[0], p_.long_axis[1], p_.long_axis[2]);
    } else if (starts_with(line, "$job finished=")) {
      // The flag is stored inverted: it is 1 just for the word "no", so a missing or unknown
      // answer does not mark the job as unfinished.
      p_.job_unfinished = answer_no(line, 14);
    } else if (starts_with(line, "$optimization converged=")) {
      p_.opt_unconverged = answer_no(line, 24);
    }
    if (!ok) return false;
  }
}

// Appends atoms to the model, scaling by the optional factor of the head line and then converting
// to bohr. With the head "$coord 0.5", an x of 2.0 counts as 1.0 before the conversion. Sections
// that size their tables by the atom count rely on this one having come first.
bool XlrReader::coord(const std::string& head, ReadFlags& flags) {
  float factor = 1.0f;
  if (scan(after(head, 7), factor) != 1) factor = 1.0f;
  std::string line;
  while (data_line(line, kMainLine)) {
    double x, y, z;
    std::string sym, syb, uff;
    // The number of fields read tells what the line gave: 4 is the coordinates and the element, 5
    // adds the Sybyl type and 6 the UFF type. Fewer than 4 makes the line unusable.
    const int n = scan(line, x, y, z, sym, syb, uff);
    if (n < 4 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
      input_error(err_, line);
      flags.atoms_incomplete = 1;
      continue;
    }
    const int i = m_.n_atoms;
    double* c = m_.atom_coords[i];
    c[0] = x * double(factor) * kBohrPerAngstrom;
    c[1] = y * double(factor) * kBohrPerAngstrom;
    c[2] = z * double(factor) * kBohrPerAngstrom;
    m_.atom_types[std::size_t(i)] = get_atom_type_num(sym);
    m_.atom_sybyl_types[std::size_t(i)] = n > 4 ? get_sybyl_type_num(syb) : kSybylNotGiven;
    m_.atom_uff_types[std::size_t(i)] = n > 5 ? get_uff_type_num(uff) : kUffNotGiven;
    flags.sybyl = n > 4 ? 1 : 0;
    flags.uff = n > 5 ? 1 : 0;
    m_.n_atoms += 1;
    if (m_.n_atoms > kMaxAtoms) {
      report(err_, "Exceeded the limit on # of atoms. " + std::to_string(m_.n_atoms) + " ");
      return false;
    }
    // Grows as soon as the last free row is taken, so that at the top of the loop row n_atoms
    // always exists and can be written without a test.
    if (m_.n_atoms == m_.atom_capacity && !resize_model(&m_, err_)) {
      report(err_, "Cannot allocate memory!");
      return false;
    }
  }
  // the section ends at the next "$" line; the file's end there means it was cut
  if (src_.read(line, kMainLine)) src_.unread(line);
  else flags.atoms_incomplete = 1;
  return true;
}

bool XlrReader::connectivity() {
  // Set before any line is read: even an empty or rejected section counts as given, and complete
  // then neither looks for a builder file nor detects bonds.
  has_connectivity_ = true;
  std::string line;
  while (data_line(line, kMainLine)) {
    int a, b, c;
    if (scan(line, a, b, c) < 3) {
      input_error(err_, line);
      continue;
    }
    // Atom numbers in the file start at 1. One number below 1 discards the bonds read so far and
    // leaves the rest of the section, whose lines read_sections then passes over.
    if (a < 1 || b < 1 || c < 1) {
      report(err_, "Input error on line:\n " + line + "\nIgnoring connectivity information");
      m_.n_bonds = 0;
      return true;
    }
    // All three numbers are stored less one, so "1 2 1" becomes 0, 1, 0. Whether the atoms exist
    // is left to check_bonds, since the coordinates may come later in the file.
    std::int32_t* row = m_.bonds[m_.n_bonds];
    row[0] = a - 1;
    row[1] = b - 1;
    row[2] = c - 1;
    m_.n_bonds += 1;
    if (m_.n_bonds > kMaxBonds) {
      report(err_, "Exceeded the limit on # of bonds. " + std::to_string(m_.n_bonds) + " ");
      return false;
    }
    if (m_.n_bonds == m_.bond_capacity && !resize_model(&m_, err_)) {
      report(err_, "Cannot allocate memory!");
      return false;
    }
  }
  return true;
}

// Allocates the optimization history that geometry_optimization, geometries and geomoptrmsg fill
// later; they do nothing while opt_steps is below 1. The tables get one row per atom known at this
// point, so the head must follow the coordinates. A head without a number is ignored, while a
// count below 1 stops the read.
bool XlrReader::optimization_steps(const std::string& head) {
  int n;
  if (scan(after(head, 19), n) != 1) return true;
  if (n < 1) {
    report(err_, "Error - negative number of geometry optimization function");
    return false;
  }
  if (!p_.opt_geoms.alloc(n, m_.n_atoms, 3) || !p_.opt_energy.allocate(std::size_t(n)) ||
      !p_.opt_value1.allocate(std::size_t(n)) || !p_.opt_value2.allocate(std::size_t(n))) {
    report(err_, "Error allocating memory for geometry optimization coordinates");
    return false;
  }
  // New blocks are not cleared, so steps that the file declares but does not list would otherwise
  // hold stray values.
  p_.opt_energy.fill(0.0);
  p_.opt_value1.fill(0.0f);
  p_.opt_value2.fill(0.0f);
  p_.opt_steps = n;
  p_.opt_geoms_read = 0;
  return true;
}

void XlrReader::geometry_optimization() {
  if (p_.opt_steps < 1) return;
  std::string line;
  int k = 0;
  // Rows are stored in the order they come; the step number of the line is read but not used as an
  // index. The loop ends after opt_steps good rows, and further lines fall to read_sections.
  while (k < p_.opt_steps && data_line(line, kLongLine)) {
    if (blank_line(line)) continue;
    int step;
    std::string w1, w2, w3;
    double e;
    float v1, v2;
    if (scan(line, step, w1, e, w2, v1, w3, v2) < 7) {
      input_error(err_, line);
      continue;
    }
    p_.opt_energy[std::size_t(k)] = e;
    p_.opt_value1[std::size_t(k)] = v1;
    p_.opt_value2[std::size_t(k)] = v2;
    ++k;
  }
}

// Fills the planes of a history: a mark line opens the next geometry and the lines after it are
// its atoms. The table must already have been allocated for the given number of steps.
void XlrReader::geometries(Rows3<double>& geoms, int steps, const char* mark, const char* surplus,
                           int& count_read) {
  if (steps < 1) return;
  std::string line;
  int g = -1, a = 0, seen = 0;
  while (data_line(line, kMainLine)) {
    if (blank_line(line)) continue;
    if (starts_with(line, mark)) {
      if (seen >= steps) {
        input_error(err_, line);  // more geometries than declared
        // Moves the index out of range, so the atoms of a surplus geometry are reported and
        // skipped instead of overwriting the last one. With 2 steps a third mark sets g to 2, and
        // the count stays 2.
        g = steps;
        continue;
      }
      ++seen;
      ++g;
      a = 0;
      continue;
    }
    double x, y, z;
    if (scan(line, x, y, z) < 3 || g < 0 || g >= steps) {
      input_error(err_, line);
      continue;
    }
    // A row past the last would lie outside the table: with 2 steps and 3 atoms the block has 18
    // elements, and row 3 of plane 0 would start at element 18.
    if (a >= geoms.rows()) {
      report(err_, surplus);
      break;
    }
    double* r = geoms(g, a);
    r[0] = x * kBohrPerAngstrom;
    r[1] = y * kBohrPerAngstrom;
    r[2] = z * kBohrPerAngstrom;
    ++a;
  }
  // Counts the marks accepted, so a geometry with fewer atoms than the table has rows is counted
  // too.
  count_read = seen;
}

// Writes the same two columns as geometry_optimization, from the first step on, so whichever
// section comes later in the file wins.
void XlrReader::geomoptrmsg() {
  if (p_.opt_steps < 1) return;
  std::string line;
  int k = 0;
  while (data_line(line, kMainLine)) {
    float v1, v2;
    if (scan(line, v1, v2) < 2 || k >= p_.opt_steps) {
      input_error(err_, line);
      continue;
    }
    p_.opt_value1[std::size_t(k)] = v1;
    p_.opt_value2[std::size_t(k)] = v2;
    ++k;
  }
}

// Reads a reaction path or a potential scan, which share one layout and differ in their words and
// target tables. Unlike the optimization history, the head itself gives the step count, and the
// geometries and values follow in the same section. A head without a number leaves the model as it
// was.
bool XlrReader::history(const std::string& head, bool is_scan) {
  int n;
  if (scan(after(head, is_scan ? 15 : 14), n) != 1) return true;
  if (n < 1) {
    report(err_, is_scan ? "Error - negative number of potential scan steps"
                         : "Error - negative number of reaction path steps");
    return false;
  }
  Rows3<double>& geoms = is_scan ? p_.scan_geoms : p_.path_geoms;
  // The two kinds give their numbers in opposite order. A scan line with 1.5, a word and -76.0
  // stores 1.5 in scan_value and -76.0 in scan_energy; a path line has the energy first.
  Buffer<double>& first = is_scan ? p_.scan_value : p_.path_energy;   // before the word
  Buffer<double>& second = is_scan ? p_.scan_energy : p_.path_value;  // after it
  if (!geoms.alloc(n, m_.n_atoms, 3) || !first.allocate(std::size_t(n)) ||
      !second.allocate(std::size_t(n))) {
    report(err_, "Error - allocating memory for reaction path coordinates");
    return false;
  }
  first.fill(0.0);
  second.fill(0.0);
  (is_scan ? p_.scan_steps : p_.path_steps) = n;
  const char* mark = is_scan ? "scangeom" : "pathgeom";
  const char* value_line = is_scan ? "scanned value" : "path energy";
  const std::size_t value_from = is_scan ? 13 : 11;
  const char* surplus = is_scan ? "Too many atom coordinates in potential scan! - Ignoring extras."
                                : "Too many atom coordinates in reaction path! - Ignoring extras.";
  std::string line;
  int pt = -1, a = 0, seen = 0;
  while (data_line(line, kMainLine)) {
    if (blank_line(line)) continue;
    if (starts_with(line, mark)) {
      if (seen >= n) {
        input_error(err_, line);
        // As in geometries, an index of n makes the coordinate and value lines of a surplus point
        // fail their range tests.
        pt = n;
        continue;
      }
      ++seen;
      ++pt;
      a = 0;
      continue;
    }
    if (starts_with(line, value_line)) {
      double v1, v2;
      std::string w;
      // A value line belongs to the point opened by the last mark, so one that comes before the
      // first mark is refused.
      if (scan(after(line, value_from), v1, w, v2) < 3 || pt < 0 || pt >= n) {
        input_error(err_, line);
        continue;
      }
      first[std::size_t(pt)] = v1;
      second[std::size_t(pt)] = v2;
      continue;
    }
    double x, y, z;
    if (scan(line, x, y, z) < 3 || pt < 0 || pt >= n) {
      input_error(err_, line);
      continue;
    }
    if (a >= geoms.rows()) {
      report(err_, surplus);
      break;
    }
    double* r = geoms(pt, a);
    r[0] = x * kBohrPerAngstrom;
    r[1] = y * kBohrPerAngstrom;
    r[2] = z * kBohrPerAngstrom;
    ++a;
  }
  (is_scan ? p_.scan_geoms_read : p_.path_geoms_read) = seen;
  return true;
}

void XlrReader::scanned_atoms(const std::string& head) {
  int a[4];
  const int n = scan(after(head, 16), a[0], a[1], a[2], a[3]);
  if (n < 2) {
    input_error(err_, head);
    return;
  }
  // Two to four atoms may be given, numbered from 1; unused places get -1. For example, "3 5"
  // gives 2, 4, -1, -1.
  for (int k = 0; k < 4; ++k) p_.scan_atoms[k] = k < n ? a[k] - 1 : -1;
}

// Removes bonds to atoms the file does not have. It runs after the whole file is read, when the
// atom count is final; connectivity has already refused numbers below 1.
void XlrReader::check_bonds(const std::string& file_name) {
  for (int k = 0; k < m_.n_bonds;) {
    const int a = m_.bonds[k][0], b = m_.bonds[k][1];
    if (a < m_.n_atoms && b < m_.n_atoms) {
      ++k;
      continue;
    }
    report(err_, file_name + ": the bond " + std::to_string(a + 1) + " " + std::to_string(b + 1) +
                     " names an atom beyond the " + std::to_string(m_.n_atoms) +
                     " atoms of the file - bond removed.");
    // The index is not advanced here: the loop relies on remove_bond to lower n_bonds and leave an
    // unchecked bond, if one remains, in place k.
    remove_bond(m_.n_bonds, m_.bonds, k, nullptr);
  }
}

// Drops a history whose tables have fewer rows than the molecule has atoms, since going over the
// atoms would run past its rows. This happens when coordinates follow the history's head: a step
// count read before the 3 atoms of a file gives 0 rows, so that history goes.
void XlrReader::check_histories(const std::string& file_name) {
  // The references lead into the model, so resetting geoms and steps below changes the molecule
  // itself. The clear function handles what differs between the kinds: the read count and the
  // value tables.
  struct History {
    const char* what;
    Rows3<double>& geoms;
    std::int32_t& steps;
    std::function<void()> clear;
  };
  History hs[] = {
      {"optimization history", p_.opt_geoms, p_.opt_steps,
       [this] {
         p_.opt_geoms_read = 0;
         p_.opt_energy.release();
         p_.opt_value1.release();
         p_.opt_value2.release();
       }},
      {"reaction path", p_.path_geoms, p_.path_steps,
       [this] {
         p_.path_geoms_read = 0;
         p_.path_energy.release();
         p_.path_value.release();
       }},
      {"potential scan", p_.scan_geoms, p_.scan_steps,
       [this] {
         p_.scan_geoms_read = 0;
         p_.scan_energy.release();
         p_.scan_value.release();
       }},
  };
  for (History& h : hs) {
    if (h.steps < 1 || h.geoms.rows() >= m_.n_atoms) continue;
    report(err_, file_name + ": the " + h.what + " holds geometries of " +
                     std::to_string(h.geoms.rows()) + " atoms, the molecule has " +
                     std::to_string(m_.n_atoms) + " - " + h.what + " dropped.");
    h.geoms.release();
    h.steps = 0;
    h.clear();
  }
}

// Finishes the model once the sections are read. Bonds and histories are checked first, so the
// later steps work on indices that fit the molecule. Trouble with the trajectory, builder file or
// bond detection does not fail the read; the result is that of complete_basis.
bool XlrReader::complete(const std::string& file_name, ReadFlags& flags) {
  check_bonds(file_name);
  check_histories(file_name);
  viewer_box(m_);
  // The job's trajectory: its frame count and the first frame.
  p_.traj_frames = read_traj_file(file_name, m_, -1, err_);
  if (p_.traj_frames > 0) {
    // The table must exist before the frame is loaded, because read_traj_file writes into it. The
    // empty name there reuses the file that the counting call opened, and success gives back the
    // frame number, here 0.
    if (!p_.traj_coords.alloc(m_.n_atoms, 3)) {
      report(err_, "Cannot allocate memory for trajectory geometry.");
      p_.traj_frames = 0;
    } else if (read_traj_file("", m_, 0, err_) != 0) {
      report(err_, "Cannot read trajectory geometry.");
      // A count of 0 makes the model one without a trajectory, so the unfilled coordinates are not
      // taken for a frame.
      p_.traj_frames = 0;
    }
  }
  // Bonds and types of an equivalent builder file, else derived types.
  bool equivalent = false;
  if (!has_connectivity_ && m_.n_bonds == 0) {
    std::string xlb;
    if (xlb_detect(file_name, xlb, m_, err_)) {
      report(err_, "\nUsing the equivalent " + xlb +
                       " file for connectivity and Force Field symbols.");
      flags.connectivity = flags.sybyl = flags.uff = 1;
      equivalent = true;
    }
  }
  // Tested again because the builder file may have supplied bonds in between. If it was used but
  // there are still none, detection runs and the connectivity flag goes back to 0.
  if (!has_connectivity_ && m_.n_bonds == 0) {
    flags.connectivity = 0;
    report(err_, "Autodetecting connectivity.");
    // Tries methods 0, 1 and 2 in turn and stops at the first that finds at least one bond; if
    // none does, the molecule stays without bonds.
    for (int method = 0; method <= 2; ++method)
      if (autodetect_bonds(m_, method, err_) >= 1) break;
  } else {
    flags.connectivity = 1;
  }
  // The types follow from the elements and the bonds, so they are derived
  // once the bonds are there (the typing window derives them the same way).
  if (!equivalent) {
    autodetect_ff_symbols(m_, 0, err_);
    autodetect_ff_symbols(m_, 1, err_);
  }
  return complete_basis();
}

// Works in two phases on one model: the sections are read, then the model is completed. The model
// is owned here and the reader just refers to it, so a failure in either phase frees the partly
// filled molecule and gives none.
std::unique_ptr<Model> read_input_file(std::istream& in, const std::string& file_name,
                                       ReadFlags& flags, std::ostream& out, std::ostream& err) {
  auto m = create_model(err);
  if (!m) {
    report(err, "Unable to allocate space for the molecule");
    return nullptr;
  }
  XlrReader r(in, *m, out, err);
  if (!r.read_sections(flags) || !r.complete(file_name, flags)) return nullptr;
  return m;
}

}  // namespace orvane
