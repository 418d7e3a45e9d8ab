// Histories from the printed output: the optimiser's cycle headers with the
// coordinate block and energy below them, the scan's step headers (each
// point's geometry is the last block printed before its header), and the
// reaction path's point printouts.
#include "viewer/convert/histories.h"

#include "viewer/convert/fields.h"
#include "viewer/core/textin.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string_view>

namespace xalconv {
namespace {

using Geometry = std::vector<std::array<double, 3>>;
using orvane::starts_with;

// Numbers of a text in order; stops at the first field that is not one.
std::vector<double> numbers(std::string_view s) {
  // Blanks between numbers are optional, since each parse resumes where the last one stopped:
  // "1.5-2.0" gives 1.5 and -2.0. Text such as "****", a leading "+" or a value out of a double's
  // range ends the list, so callers check how many numbers they got.
  std::vector<double> v;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
    if (i == s.size()) break;
    double x;
    const char* b = s.data() + i;
    const auto r = std::from_chars(b, s.data() + s.size(), x);
    if (r.ec != std::errc()) break;
    v.push_back(x);
    i += std::size_t(r.ptr - b);
  }
  return v;
}

// The value after `key` on the line, if a number follows it.
bool value_after(std::string_view line, std::string_view key, double& v) {
  // v is written only on success; callers may rely on it keeping its old value otherwise.
  const auto at = line.find(key);
  if (at == std::string_view::npos) return false;
  const auto n = numbers(line.substr(at + key.size()));
  if (n.empty()) return false;
  v = n[0];
  return true;
}

// A coordinate block of the coordinate printer: after its column heads one
// line per centre, (2X,I3,2X,A8,3(2X,F10.6)). Reads from line `i` (the
// heads) and leaves `i` on the last line of the block.
Geometry read_block(const std::vector<std::string_view>& lines, std::size_t& i) {
  Geometry g;
  // Looks one line ahead and advances only after accepting a line, so the caller's own ++i lands
  // on the first line that is not part of the block.
  while (i + 1 < lines.size()) {
    const std::string_view l = lines[i + 1];
    if (l.size() < 15) break;
    // The centre number is taken from columns 0-4 and the coordinates from column 15 on, which
    // skips the 8-character label; digits in a label such as "C12" are therefore never read as
    // numbers. Centres must count 1, 2, 3 and so on, and a break in that count ends the block.
    const auto num = numbers(l.substr(0, 5));
    const auto xyz = numbers(l.substr(15));
    if (num.size() != 1 || xyz.size() != 3 || int(num[0]) != int(g.size()) + 1) break;
    g.push_back({xyz[0], xyz[1], xyz[2]});
    ++i;
  }
  return g;
}

std::string_view trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// One history while it is collected. reset() drops the flags along with the points, so a rerun
// does not inherit the state of the run it replaces.
struct Reading {
  std::vector<HistoryPoint> pts;
  bool bad = false;      // a point whose geometry has another atom count
  bool zmatrix = false;  // a path printed as a z-matrix
  void reset() { *this = Reading(); }
};

}  // namespace

// One pass over the output collects the three histories, with the flags below recording which
// printout the current line belongs to. The log is then read for what the output lacks, the RMS
// values and the convergence mark, and keep() drops any history that does not fit the molecule.
Histories read_histories(const std::string& out_text, const std::string& log_text, int natoms,
                         const std::string& out_path, std::ostream& err) {
  // The lines are views into out_text, not copies, so they hold only while it lives.
  std::vector<std::string_view> lines;
  for (std::size_t b = 0; b <= out_text.size();) {
    const auto e = out_text.find('\n', b);
    const std::size_t end = e == std::string::npos ? out_text.size() : e;
    lines.emplace_back(out_text.data() + b, end - b);
    b = end + 1;
  }
  constexpr std::string_view kHeads = "     ATOM              X           Y           Z";

  Reading opt, scan, path;
  std::vector<int> opt_cycles;
  Histories h;
  Geometry last;        // the last coordinate block printed
  bool in_cycle = false, have_cycle_geom = false, in_path = false, path_zmatrix = false;
  enum class Part { none, scan, path } part = Part::none;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view l = lines[i];
    if (starts_with(l, kHeads)) {
      last = read_block(lines, i);
      // Only the first block after a cycle header belongs to that cycle; later blocks before its
      // energy change just `last`. in_cycle and in_path are set only after a point was added, so
      // back() is valid here.
      if (in_cycle && !have_cycle_geom) {
        have_cycle_geom = true;
        opt.pts.back().xyz = last;
      } else if (in_path && path.pts.back().xyz.empty()) {
        path.pts.back().xyz = last;
      }
      continue;
    }
    if (starts_with(l, "   Optimization Cycle:")) {
      const auto n = numbers(l.substr(22));
      if (n.empty()) continue;
      // Cycle 1 begins a new run and discards the earlier one; a run that continues at a higher
      // number is appended.
      if (int(n[0]) == 1) {
        opt.reset();
        opt_cycles.clear();
      }
      // NaN marks an energy not yet read. opt_cycles must shrink together with opt.pts, because
      // the RMS values are matched through the same index.
      if (!opt.pts.empty() && std::isnan(opt.pts.back().energy)) {
        opt.pts.pop_back();  // a cycle whose energy was never printed
        opt_cycles.pop_back();
      }
      opt.pts.emplace_back();
      opt.pts.back().energy = std::nan("");
      opt_cycles.push_back(int(n[0]));
      in_cycle = true;
      have_cycle_geom = false;
      continue;
    }
    if (in_cycle && starts_with(l, "   Energy is")) {
      const auto n = numbers(l.substr(12));
      if (!n.empty()) opt.pts.back().energy = n[0];
      in_cycle = false;
      continue;
    }
    if (starts_with(l, " STARTING POTENTIAL SCAN")) {
      scan.reset();
      part = Part::scan;
      continue;
    }
    if (starts_with(l, " POTENTIAL SCAN   Step:")) {
      part = Part::scan;
      continue;
    }
    if (part == Part::scan && starts_with(l, "  Scanning ") && l.size() > 25) {
      // the atoms of a primitive scan, 4 columns each; a z-matrix scan
      // shows its variable's name there instead
      const auto n = numbers(l.substr(25, 20));
      // A single number is not a usable scan coordinate. Two atoms give a distance, for instance "
      // 3   7", stored as 3, 7, 0, 0.
      if (n.size() >= 2)
        for (std::size_t k = 0; k < 4; ++k) h.scan_atoms[k] = k < n.size() ? int(n[k]) : 0;
      continue;
    }
    if (part == Part::scan && starts_with(l, "  Current value:")) {
      HistoryPoint p;
      if (value_after(l, "  Current value:", p.value1) && value_after(l, "Energy is", p.energy)) {
        // The geometry is printed before this line, so the last block seen is the one of this
        // point.
        p.xyz = last;
        scan.pts.push_back(std::move(p));
      }
      // The next value counts only after another step header has set the part again.
      part = Part::none;
      continue;
    }
    if (starts_with(l, " REACTION PATH IN ")) {
      part = Part::path;
      path_zmatrix = l.find("Z-MATRIX") != std::string_view::npos;
      continue;
    }
    if (part == Part::path && starts_with(l, "  Step:")) {
      HistoryPoint p;
      const auto n = numbers(l.substr(7));
      if (n.empty() || !value_after(l, "Energy is", p.energy)) continue;
      // The reset also clears path.zmatrix, so the flag from the heading is kept apart in
      // path_zmatrix and applied after it.
      if (int(n[0]) == 1) path.reset();
      path.zmatrix = path.zmatrix || path_zmatrix;
      path.pts.push_back(std::move(p));
      in_path = true;
      continue;
    }
    if (in_path && starts_with(l, "  Distance from Origin of Search:")) {
      value_after(l, "Search:", path.pts.back().value1);
      in_path = false;
      part = Part::none;
      continue;
    }
  }
  if (in_path) path.pts.pop_back();  // its printout ended early
  if (!opt.pts.empty() && std::isnan(opt.pts.back().energy)) {
    opt.pts.pop_back();
    opt_cycles.pop_back();
  }

  // The optimisation's RMS values from the log's cycle lines of its last
  // run, and the job summary's heading of its last geometry after them.
  std::vector<std::array<double, 3>> rms;  // cycle, RMSG, RMSD
  bool converged_mark = false;
  {
    std::istringstream in(log_text);
    std::string line;
    while (std::getline(in, line)) {
      const std::string_view head = trimmed(line);
      // The later heading wins, and a new cycle 1 clears the mark, so it describes the last run in
      // the log.
      if (head == "CONVERGED GEOMETRY") converged_mark = true;
      if (head == "GEOMETRY AT THE CYCLE LIMIT") converged_mark = false;
      if (!starts_with(line, " ** Cycle ")) continue;
      const auto n = numbers(std::string_view(line).substr(10, 4));
      double g, d;
      if (n.empty() || !value_after(line, "RMSG", g) || !value_after(line, "RMSD", d)) continue;
      if (int(n[0]) == 1) {
        rms.clear();
        converged_mark = false;
      }
      rms.push_back({n[0], g, d});
    }
  }
  // Matched by cycle number, not position, as cycles without an energy were dropped above. If the
  // log repeats a number, its last line wins.
  for (std::size_t k = 0; k < opt.pts.size(); ++k)
    for (const auto& r : rms)
      if (int(r[0]) == opt_cycles[k]) {
        opt.pts[k].value1 = r[1];
        opt.pts[k].value2 = r[2];
      }

  // One misfitting point rejects the whole history: with natoms 3, a single block of 2 centres is
  // enough. The z-matrix test comes first, so a path with both problems gets that message.
  const auto keep = [&](Reading& r, const char* what) -> std::vector<HistoryPoint> {
    for (const HistoryPoint& p : r.pts)
      if (int(p.xyz.size()) != natoms) r.bad = true;
    if (r.zmatrix) {
      err << "xalconv: warning: " << out_path << ": the " << what
          << " is printed as a z-matrix; its history is left out\n";
      return {};
    }
    if (r.bad) {
      err << "xalconv: warning: " << out_path << ": a geometry of the " << what
          << " does not have the job's " << natoms << " atoms; its history is left out\n";
      return {};
    }
    return std::move(r.pts);
  };
  h.opt = keep(opt, "geometry optimisation");
  // Without a history or a log, opt_converged keeps its initial value. A "yes" needs both the
  // log's heading and a finished job.
  if (!h.opt.empty() && !log_text.empty())
    h.opt_converged = converged_mark && job_finished(out_text) ? 1 : 0;
  h.scan = keep(scan, "potential scan");
  h.path = keep(path, "reaction path");
  if (h.scan.empty()) h.scan_atoms = {0, 0, 0, 0};
  return h;
}

bool job_finished(const std::string& out_text) {
  std::istringstream in(out_text);
  std::string line;
  bool end = false;
  while (std::getline(in, line)) {
    if (starts_with(line, "Termination on ")) end = true;
    // An error banner anywhere decides, even after a termination line, hence the scan of the whole
    // text.
    if (starts_with(line, "*** XAL Error Termination ***")) return false;
  }
  return end;
}

std::vector<NmrShift> read_nmr_shifts(const std::string& log_text) {
  std::vector<NmrShift> v;
  std::istringstream in(log_text);
  std::string line;
  while (std::getline(in, line)) {
    // (A2,2X,'Atom=',I4,' Isotropic shielding=',F12.5,' Anisotropy=',F12.5)
    if (line.size() < 49 || line.compare(4, 5, "Atom=") != 0 ||
        line.find(" Isotropic shielding=") != 13)
      continue;
    NmrShift s;
    const auto n = numbers(std::string_view(line).substr(9, 4));
    if (n.empty() || !value_after(line, "shielding=", s.iso) ||
        !value_after(line, "Anisotropy=", s.aniso))
      continue;
    s.atom = int(n[0]);
    s.symbol = line.substr(0, 2);
    while (!s.symbol.empty() && s.symbol.back() == ' ') s.symbol.pop_back();
    // Atom numbers rise within one listing, so a number that does not starts a new listing and
    // replaces the old: 1, 2, 3, 1, 2 leaves the second 1, 2.
    if (!v.empty() && s.atom <= v.back().atom) v.clear();
    v.push_back(std::move(s));
  }
  return v;
}

namespace {

void write_geometry(std::ostream& out, const char* mark, const Geometry& g) {
  out << mark << "\n";
  char b[120];
  for (const auto& a : g) {
    // Six decimals match the F10.6 of the printed blocks, so no printed digit is lost.
    std::snprintf(b, sizeof b, "%.6f %.6f %.6f\n", a[0], a[1], a[2]);
    out << b;
  }
}

}  // namespace

void write_histories(std::ostream& out, const Histories& h) {
  if (!h.opt.empty()) {
    out << "$optimization steps " << h.opt.size() << "\n$geometry optimization\n";
    for (std::size_t k = 0; k < h.opt.size(); ++k) {
      const HistoryPoint& p = h.opt[k];
      // Steps are renumbered from 1 without gaps: cycles 1, 2 and 4 are written as 1, 2 and 3, in
      // step with the count above and the order of the geometries below.
      out << k + 1 << " Energy " << gshort(p.energy) << " RMSG " << gshort(p.value1) << " RMSD "
          << gshort(p.value2) << "\n";
    }
    out << "$geometries\n";
    for (const HistoryPoint& p : h.opt) write_geometry(out, "optgeom", p.xyz);
    // A negative value means convergence is not known, and no line is written.
    if (h.opt_converged >= 0) out << "$optimization converged= " << (h.opt_converged ? "yes" : "no") << "\n";
  }
  if (!h.scan.empty()) {
    if (h.scan_atoms[0] > 0 && h.scan_atoms[1] > 0) {
      out << "$scanned atoms:";
      for (int a : h.scan_atoms)
        if (a > 0) out << " " << a;
      out << "\n";
    }
    out << "$potential scan " << h.scan.size() << "\n";
    for (const HistoryPoint& p : h.scan) {
      write_geometry(out, "scangeom", p.xyz);
      out << "scanned value " << gshort(p.value1) << " E " << gshort(p.energy) << "\n";
    }
  }
  if (!h.path.empty()) {
    out << "$reaction path " << h.path.size() << "\n";
    for (const HistoryPoint& p : h.path) {
      write_geometry(out, "pathgeom", p.xyz);
      // For a path, value1 holds the distance from the origin of the search.
      out << "path energy " << gshort(p.energy) << " DOS " << gshort(p.value1) << "\n";
    }
  }
}

}  // namespace xalconv
