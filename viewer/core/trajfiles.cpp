// The trajectory, potential-grid and constraint readers.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <ostream>
#include <vector>

#include "viewer/core/fileutil.h"
#include "viewer/core/readers.h"
#include "viewer/core/textin.h"

namespace orvane {

namespace {

constexpr int kTrajLine = 280;
constexpr int kConstrLine = 100;
constexpr const char* kStepMark = "Dynamics step";

// The trajectory opened last, with the offset of each frame header.
struct Trajectory {
  // Stays open between calls, so that single frames can be read without counting again.
  std::ifstream file;
  struct Header {
    int step;
    std::streamoff offset;
  };
  std::vector<Header> headers;
};
// One instance serves the whole program: opening another trajectory replaces the current one for
// every caller.
Trajectory& trajectory() {
  static Trajectory t;
  return t;
}

// The step number of a header line ("Dynamics step:        7"), or -1.
int header_step(const std::string& line) {
  const auto k = line.find(kStepMark);
  if (k == std::string::npos) return -1;
  int step = 0;
  // The extra 1 steps over the colon after the mark; scan then skips the blanks before the number.
  return scan(after(line, k + std::string_view(kStepMark).size() + 1), step) == 1 ? step : -1;
}

std::string without_extension(const std::string& name) {
  const auto dot = name.rfind('.');
  const auto slash = name.rfind('/');
  // A dot before the last slash belongs to a folder: "run.v2/out" stays whole, while
  // "run.v2/out.xlf" loses its ending.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

}  // namespace

void close_traj_file() {
  Trajectory& t = trajectory();
  t.file.close();
  // Drops the error and end flags left by reading, or by closing a file that was not open.
  t.file.clear();
  t.headers.clear();
}

// A non-empty name opens and indexes a trajectory; an empty one goes on with the file already
// open. Frame -1 asks for the step of the last header, 0 when there is none. A frame from 0 up
// fills m.props->traj_coords and is returned itself on success. Failures give -1.
int read_traj_file(const std::string& file, Model& m, int frame, std::ostream& err) {
  Trajectory& t = trajectory();
  if (!file.empty()) {
    close_traj_file();
    t.file.open(without_extension(file) + ".trajec", std::ios::binary);
    if (!t.file.is_open()) return -1;
    // Counting: every header's step and where it begins.
    LineSource src(t.file);
    std::string line;
    // Summing line lengths gives true byte offsets because the file is open in binary and each
    // line keeps its line end; a long line arriving in pieces adds up just the same.
    std::streamoff at = 0;
    while (src.read(line, kTrajLine)) {
      const int step = header_step(line);
      if (step >= 0) t.headers.push_back({step, at});
      at += std::streamoff(line.size());
    }
    t.file.clear();
  }
  if (!t.file.is_open()) return -1;
  if (frame == -1) return t.headers.empty() ? 0 : t.headers.back().step;
  if (frame < 0 || !m.props) return -1;
  Rows2<double>& rows = m.props->traj_coords;
  // The rows are not allocated here: the caller must provide at least one per atom.
  if (!rows.valid() || rows.rows() < m.n_atoms) return -1;
  // Frames count from 0 and steps from 1, and steps may have gaps. With headers at 10, 20 and 30,
  // frame 10 looks for step 11 and takes the one at 20.
  const auto h = std::find_if(t.headers.begin(), t.headers.end(),
                              [&](const Trajectory::Header& x) { return x.step >= frame + 1; });
  if (h == t.headers.end()) return -1;
  t.file.clear();
  t.file.seekg(h->offset);
  LineSource src(t.file);
  std::string line;
  src.read(line, kTrajLine);  // the header
  int filled = 0;
  while (filled < m.n_atoms && src.read(line, kTrajLine)) {
    std::string sym;
    double* r = rows[filled];
    // The symbol and three coordinates make four fields. Numbers go straight into the row, so
    // after a failure traj_coords holds a mix of new and earlier values.
    if (scan(line, sym, r[0], r[1], r[2]) < 4) {
      report(err, "Input error int .trajec file on line:\n " + line);
      break;
    }
    ++filled;
  }
  t.file.clear();
  return filled == m.n_atoms ? frame : -1;
}

// Returns the number of values read, or -1 when the file cannot be opened or its header does not
// match the grid. A count below the grid's total means that the data stopped early; the histogram
// and fullest_bin are then left as they were.
int read_grid_file(const std::string& name, ValueGrid& grid, std::ostream& err) {
  std::ifstream f(name, std::ios::binary);
  if (!f.is_open()) return -1;
  // Start values outside the expected range, so that the first potential read replaces both.
  grid.pot_min = 9999999.9;
  grid.pot_max = -9999999.9;
  int unused = 0, n[3] = {0, 0, 0};
  double origin[3], spacing[3];
  if (!(f >> unused >> origin[0] >> origin[1] >> origin[2] >> spacing[0] >> spacing[1] >>
        spacing[2] >> n[0] >> n[1] >> n[2]))
    return -1;
  // The header must describe this grid: a value 1e-5 off is another grid.
  constexpr double kSame = 5e-6;
  for (int k = 0; k < 3; ++k)
    if (std::fabs(origin[k] - grid.origin[k]) > kSame ||
        std::fabs(spacing[k] - grid.spacing[k]) > kSame || n[k] != grid.points[k])
      return -1;
  // Widened before multiplying, as the product of three int counts can exceed an int. The check
  // below keeps the writes inside grid.potential.
  const long total = long(n[0]) * n[1] * n[2];
  if (total <= 0 || !grid.potential.valid() || std::size_t(total) > grid.potential.size()) {
    report(err, "Grid file " + name + " does not fit the grid.");
    return -1;
  }
  long read = 0;
  double v;
  while (read < total && (f >> v)) {
    grid.potential[std::size_t(read)] = v;
    grid.pot_min = std::min(grid.pot_min, v);
    grid.pot_max = std::max(grid.pot_max, v);
    ++read;
  }
  if (read == total) {
    std::fill(std::begin(grid.histogram), std::end(grid.histogram), 0);
    const double span = grid.pot_max - grid.pot_min;
    for (long i = 0; i < total; ++i) {
      // A constant grid has every value in bin 0.
      int bin = span > 0 ? int(10.0 * (grid.potential[std::size_t(i)] - grid.pot_min) / span) : 0;
      // The maximum itself computes to 10 and belongs in the last bin. From -2 to 8 the span is
      // 10: value 3 falls in bin 5, value 8 moves from 10 to 9.
      bin = std::clamp(bin, 0, 9);
      ++grid.histogram[bin];
    }
    // max_element returns the first maximum, so a tie goes to the lower bin.
    grid.fullest_bin = int(std::max_element(std::begin(grid.histogram), std::end(grid.histogram)) -
                           std::begin(grid.histogram));
  }
  return int(read);
}

// Appends the constraints from the .constr file beside the build file to those already in b.build.
// The file is optional: when it is not readable, the list stays as it is and nothing is reported.
void read_constr_file(const std::string& build_file, BModel& b, std::ostream& err) {
  if (!b.build) return;
  const auto dot = build_file.rfind('.');
  if (dot == std::string::npos) return;
  const std::string name = build_file.substr(0, dot) + ".constr";
  if (!readable(name)) return;
  BuildBlock& bb = *b.build;
  const auto add = [&](const Constraint& c, const std::string& line) {
    if (bb.n_constraints >= kMaxConstraints) {
      input_error(err, line);
      return;
    }
    bb.constraints[std::size_t(bb.n_constraints++)] = c;
  };
  const auto bad = [&](const std::string& line) {
    report(err, "Error reading constraints (" + name + ")\nOn line:" + line);
  };
  // Each pass reads the file from the start, one for $constraint and one for $fix, so the blocks
  // may stand in either order. A pass ends at its first closing line, so a second block of the
  // same kind is not read.
  for (int pass = 0; pass < 2; ++pass) {
    std::ifstream f(name, std::ios::binary);
    if (!f.is_open()) {
      report(err, "Unable to read constraints data from " + name + ".");
      return;
    }
    LineSource src(f);
    std::string line;
    const char* open = pass == 0 ? "$constraint" : "$fix";
    const char* close = pass == 0 ? "$endconstraint" : "$endfix";
    bool inside = false;
    int composites = 0, group = 0;
    while (src.read(line, kConstrLine)) {
      if (!inside) {
        inside = strncasecmp(line.c_str(), open, std::strlen(open)) == 0;
        continue;
      }
      if (strncasecmp(line.c_str(), close, std::strlen(close)) == 0) break;
      if (pass == 1) {
        static const char* const kDirs[] = {"X", "Y", "Z", "XY", "XZ", "YZ", "XYZ"};
        int atom = 0;
        std::string dir;
        if (scan(line, atom, dir) != 2) {
          bad(line);
          continue;
        }
        // The position in kDirs is what gets stored: "XZ" gives 4. A direction not in the table
        // adds nothing and is not reported.
        for (int d = 0; d < 7; ++d)
          if (strcasecmp(dir.c_str(), kDirs[d]) == 0) {
            Constraint c;
            c.constr_kind = 0;
            c.constr_atoms[0] = atom;
            c.constr_value = d;
            add(c, line);
            break;
          }
        continue;
      }
      if (strncasecmp(line.c_str(), "#endcomposite", 13) == 0) {
        group = 0;
        continue;
      }
      if (strncasecmp(line.c_str(), "#composite", 10) == 0) {
        // Groups are numbered 1, 2 and so on; 0 means outside a composite. The count lives on
        // after #endcomposite, so no number is used twice within a file.
        group = ++composites;
        continue;
      }
      static const char* const kKinds[] = {"fix", "stre", "bend", "tors", "outp", "linc", "linp"};
      int kind = -1;
      for (int k = 0; k < 7 && kind < 0; ++k)
        if (strncasecmp(line.c_str(), kKinds[k], std::strlen(kKinds[k])) == 0) kind = k;
      // Skips unknown words (-1) and also "fix" (0), since kind 0 is made from the $fix block in
      // the second pass.
      if (kind <= 0) continue;
      Constraint c;
      c.constr_kind = kind;
      // The position in kKinds is the stored kind: stre takes two atoms, bend three, the rest
      // four. "stre 1 2 1.54" gives kind 1, atoms 1 and 2, value 1.54, with got = 3.
      const int atoms = kind == 1 ? 2 : kind == 2 ? 3 : 4;
      double value = 0;
      int* a = c.constr_atoms;
      const std::string_view rest = after(line, 4);
      const int got = atoms == 2   ? scan(rest, a[0], a[1], value)
                      : atoms == 3 ? scan(rest, a[0], a[1], a[2], value)
                                   : scan(rest, a[0], a[1], a[2], a[3], value);
      if (got != atoms + 1) {
        bad(line);
        continue;
      }
      // The same last number has two meanings: a coefficient within a composite, a target value
      // outside one.
      if (group > 0) {
        c.constr_coef = value;
        c.constr_group = group;
      } else {
        c.constr_value = value;
      }
      add(c, line);
    }
  }
}

}  // namespace orvane
