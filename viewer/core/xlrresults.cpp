// The viewer file's result sections (vibrations, basis set and orbitals,
// occupations, NMR, NICS) and the completion of basis set and orbitals.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

#include "viewer/core/xlrread.h"

namespace orvane {

namespace {

// A group's row in group_shells_ is one entry longer than this, so that a full group still has
// room for the -1 that ends its list.
constexpr int kGroupRoom = 49;  // shells per basis group

// The code is the word's place in the table plus one, so "s" gives 1 and "d6" gives 4; shell_l()
// depends on this order. An unlisted word gives 0, and basis() still stores such a shell, which
// cnorm() and shell_reach() then pass over.
int shell_type_code(const std::string& word) {
  static const char* const kWords[] = {"s", "p", "d", "d6", "f", "f10", "g", "g15"};
  for (int k = 0; k < 8; ++k)
    if (word == kWords[k]) return k + 1;
  return 0;
}

// Angular momentum of a shell type, -1 for a code outside 1 to 8.
int shell_l(int type) {
  static constexpr int kL[] = {-1, 0, 1, 2, 2, 3, 3, 4, 4};
  return type >= 1 && type <= 8 ? kL[type] : -1;
}

}  // namespace

// The scaled and the unscaled section fill different fields of the same vib_modes entries, so
// their lines are matched by position alone. Only the unscaled section stores the label.
void XlrReader::spectrum(bool scaled) {
  std::int32_t& count = scaled ? p_.n_sqm_modes : p_.n_modes;
  float& lo = scaled ? p_.sqm_ir_min : p_.ir_min;
  float& hi = scaled ? p_.sqm_ir_max : p_.ir_max;
  count = 0;
  std::string line;
  while (data_line(line, kLongLine)) {
    std::string label;
    float f, ir, raman, vcd = 0.0f;
    const int n = scan(line, label, f, ir, raman, vcd);
    if (n < 4 || count >= kMaxModes) {
      input_error(err_, line);
    } else {
      VibMode& v = p_.vib_modes[std::size_t(count)];
      if (n < 5) vcd = 0.0f;
      if (!scaled) {
        std::snprintf(v.label, sizeof v.label, "%s", label.c_str());
        v.frequency = f;
        v.ir_intensity = ir;
        v.raman_intensity = raman;
        v.vcd_intensity = vcd;
        if (raman > 0.0f) p_.has_raman = 1;
        if (n == 5) p_.has_vcd = 1;
      } else {
        v.sqm_frequency = f;
        v.sqm_ir_intensity = ir;
        v.sqm_raman_intensity = raman;
        v.sqm_vcd_intensity = vcd;
      }
      ++count;
    }
    auto ir_of = [&](int k) {
      const VibMode& v = p_.vib_modes[std::size_t(k)];
      return scaled ? v.sqm_ir_intensity : v.ir_intensity;
    };
    if (count >= 2) {
      const float last = ir_of(count - 1);
      if (last > hi) hi = last;
      if (last < lo) lo = last;
    } else {
      lo = hi = ir_of(0);
    }
  }
}

// Modes run fastest, then the three components, then the atoms. With 7 modes, lines of 5 and 2
// values give one component of one atom, and six such lines complete the atom. spectrum() must
// have set the mode count before, as it decides where a row ends.
void XlrReader::normal_modes(bool scaled) {
  Rows3<float>& nm = scaled ? p_.sqm_normal_modes : p_.normal_modes;
  const int modes = scaled ? p_.n_sqm_modes : p_.n_modes;
  // Displacements the lines do not give stay zero.
  for (int q = 0; q < modes; ++q)
    for (int a = 0; a < m_.n_atoms; ++a) std::fill_n(nm(q, a), 3, 0.0f);
  std::string line;
  int mode = 0, comp = 0, atom = 0;
  while (data_line(line, kLongLine)) {
    int i, j;
    float v[5];
    const int k = scan(line, i, j, v[0], v[1], v[2], v[3], v[4]) - 2;
    if (k < 1 || atom >= m_.n_atoms || mode + k > modes) {
      input_error(err_, line);
      continue;
    }
    for (int q = 0; q < k; ++q) nm(mode + q, atom)[comp] = v[q];
    mode += k;
    if (mode == modes) {
      mode = 0;
      if (++comp == 3) {
        comp = 0;
        ++atom;
      }
    }
  }
}

// Lines up to the first "basis=basis" belong to group 1, and each such line moves on to the next
// group. An atom named twice keeps the later group, and one never named keeps -1 and gets no
// shells in complete_basis().
bool XlrReader::atoms() {
  if (!atom_group_.allocate(std::size_t(m_.n_atoms))) {
    report(err_, "Error allocating memory for basis groups");
    return false;
  }
  atom_group_.fill(-1);
  int group = 1;
  std::string line;
  while (data_line(line, kLongLine)) {
    if (line.find("basis=basis") != std::string::npos) {
      ++group;
      continue;
    }
    const std::size_t blank = line.find(' ', 1);
    if (blank == std::string::npos) {
      report(err_, "Error reading input on line: " + line);
      return false;
    }
    // The atom list lies between the first and the last blank: "c 1,2,5 \" leaves "1,2,5", the
    // closing word being dropped.
    std::string list = line.substr(blank + 1);
    const std::size_t last = list.rfind(' ');
    if (last != std::string::npos) list.resize(last);
    bool bad = false;
    std::size_t from = 0;
    while (from <= list.size()) {
      std::size_t comma = list.find(',', from);
      if (comma == std::string::npos) comma = list.size();
      std::string piece = list.substr(from, comma - from);
      from = comma + 1;
      if (!piece.empty() && piece[0] == ' ') piece.erase(0, 1);
      if (piece.empty() || !std::isdigit(static_cast<unsigned char>(piece[0]))) continue;
      int a;
      if (scan(piece, a) != 1 || a < 1 || a > m_.n_atoms) {
        bad = true;  // an atom the molecule does not have
        continue;
      }
      atom_group_[std::size_t(a - 1)] = group;
    }
    if (bad) input_error(err_, line);
  }
  return true;
}

// Shells are stored once, in reading order, and each group keeps a list of their indices ended by
// -1. complete_basis() later copies them to the atoms of the group.
bool XlrReader::basis() {
  const int groups = m_.n_atoms + 1;  // group numbers 0 to the atom count
  if (!group_shells_.alloc(groups, kGroupRoom + 1) || !basis_shells_.resize(kMaxShells)) {
    report(err_, "Input error allocating memory for basis groups");
    return false;
  }
  std::vector<int> in_group(std::size_t(groups), 0);
  for (int g = 0; g < groups; ++g) group_shells_[g][0] = -1;
  n_basis_shells_ = 0;
  std::string line, skipped, prim;
  while (data_line(line, kBasisLine)) {
    if (!starts_with(line, "basis")) continue;  // before the first group
    int g;
    const bool group_ok = scan(after(line, 5), g) == 1 && g >= 0 && g < groups;
    if (!group_ok) input_error(err_, line);
    if (!src_.read(skipped, kBasisLine)) {  // the "*" line after the group line
      report(err_, "Input error on line: " + line);
      return false;
    }
    if (skipped[0] == '$') {
      src_.unread(skipped);
      return true;
    }
    while (data_line(line, kBasisLine)) {
      if (line[0] == '*') break;
      int np;
      std::string type;
      if (scan(line, np, type) < 2) {
        input_error(err_, line);
        continue;
      }
      Shell sh{};
      sh.shell_type = shell_type_code(type);
      sh.n_prims = np;
      bool ok = group_ok;
      if (np < 0 || np > kMaxPrims) {
        input_error(err_, line);  // more primitives than a shell holds
        ok = false;
      }
      // Lines are taken for each announced primitive, also beyond kMaxPrims, so that the next line
      // read is a shell line again. An early "*" is given back, so that the loop over the group's
      // shells meets it and ends.
      for (int q = 0; q < np; ++q) {
        if (!data_line(prim, kBasisLine)) break;
        if (prim[0] == '*') {
          src_.unread(prim);
          break;
        }
        float e, c;
        if (scan(prim, e, c) < 2) {
          input_error(err_, prim);
          ok = false;
        } else if (q < kMaxPrims) {
          sh.prims[q] = {e, c};
        }
      }
      if (!ok) continue;
      int& n = in_group[std::size_t(g)];
      if (n_basis_shells_ >= kMaxShells || n >= kGroupRoom) {
        input_error(err_, line);  // more shells than the basis or the group holds
        continue;
      }
      basis_shells_[std::size_t(n_basis_shells_)] = sh;
      group_shells_[g][n] = n_basis_shells_;
      group_shells_[g][n + 1] = -1;
      ++n;
      ++n_basis_shells_;
    }
  }
  return true;
}

// Each "eigenvalue=" line opens an orbital, and the lines after it fill its row of coefficients,
// up to four at a time. The first such line fixes the matrix size n by n, and coefficients that
// never come stay zero. With n = 6, an orbital takes lines of 4 and 2 values.
void XlrReader::orbitals(int slot) {
  Rows2<float>& coefs = p_.mo_coefs[std::size_t(slot)];
  Buffer<float>& energies = p_.mo_energies[std::size_t(slot)];
  int headers = 0, count = 0, filled = 0;
  bool have = false, skipping = false;
  std::string line;
  while (data_line(line, kLongLine)) {
    if (line.find("eigenvalue=") != std::string::npos) {
      int num, n;
      std::string w1, w2;
      float e;
      if (scan(line, num, w1, e, w2, n) < 5) {
        report(err_, "error reading mo coefficients on line " + line);
        break;
      }
      if (!have) {
        // All orbital sets share one order; a set of another order cannot be held.
        if (n < 1 || (p_.n_basis > 0 && n != p_.n_basis) || !coefs.alloc(n, n) ||
            !energies.allocate(std::size_t(n))) {
          report(err_, "error reading mo coefficients on line " + line);
          break;
        }
        for (int r = 0; r < n; ++r) std::fill_n(coefs[r], n, 0.0f);
        energies.fill(0.0f);
        p_.n_basis = n;
        count = n;
        have = true;
      }
      // headers is the index of the next free row, so at count the matrix is full. skipping then
      // drops the coefficient lines of the surplus orbital, which would else be taken for those of
      // the last stored one.
      skipping = headers >= count;  // more orbitals than the header's count
      if (skipping) {
        input_error(err_, line);
        continue;
      }
      energies[std::size_t(headers)] = e;
      ++headers;
      filled = 0;
      continue;
    }
    if (!have || skipping) continue;
    float v[4];
    const int k = scan(line, v[0], v[1], v[2], v[3]);
    if (filled + k > count) {
      input_error(err_, line);  // coefficients beyond the header's count
      continue;
    }
    for (int q = 0; q < k; ++q) coefs[headers - 1][filled + q] = v[q];
    filled += k;
  }
  p_.n_orbitals = headers;
}

// homo becomes the zero-based index of the highest orbital named, or -1 when there is none. On
// each line only the number after the last comma counts, or without a comma the one after the last
// blank: "1,2,7" gives 6.
void XlrReader::occupations(std::int32_t& homo) {
  homo = -1;
  std::string line;
  while (data_line(line, kLongLine)) {
    std::size_t at = line.rfind(',');
    if (at == std::string::npos) at = line.rfind(' ');
    const std::size_t from = at == std::string::npos ? 0 : at + 1;
    int v;
    if (scan(after(line, from), v) == 1 && v - 1 > homo) homo = v - 1;
  }
}

void XlrReader::nmr() {
  std::string line;
  while (data_line(line, kLongLine)) {
    std::string sym;
    int atom;
    float v1, v2;
    // The fourth item must be present although only the first of the two values is kept.
    if (scan(line, sym, atom, v1, v2) < 4 || atom < 1 || atom > m_.n_atoms) {
      input_error(err_, line);
      continue;
    }
    p_.nmr_shifts[std::size_t(atom - 1)] = v1;
    ++p_.n_nmr;
  }
}

void XlrReader::nics(const std::string& head) {
  int n;
  if (scan(after(head, 6), n) != 1 || n < 1) {
    input_error(err_, head);
    return;
  }
  p_.n_nics = 0;
  if (!p_.nics_points.alloc(n, 4)) {
    report(err_, "Error allocating memory for NICS data.");
    return;
  }
  p_.n_nics = n;
  int rows = 0;
  std::string line;
  while (data_line(line, kLongLine)) {
    double v[4];
    if (scan(line, v[0], v[1], v[2], v[3]) < 4 || rows >= n) {
      input_error(err_, line);
      continue;
    }
    std::copy_n(v, 4, p_.nics_points[rows]);
    ++rows;
  }
  // Surplus rows are reported but leave the first n in use; too few rows discard the whole set,
  // and the loop below then prints nothing.
  if (rows != n) {
    report(err_, "Error reading NICS data.");
    p_.n_nics = 0;
  }
  char buf[200];
  for (int k = 0; k < p_.n_nics; ++k) {
    const double* r = p_.nics_points[k];
    std::snprintf(buf, sizeof buf, "%lf %lf %lf %lf\n", r[0], r[1], r[2], r[3]);
    out_ << buf;
  }
}

// Writes a copy of each shell of an atom's group with that atom's index, so the shells come out in
// atom order: two atoms in a group of 3 shells give 6. The sum of their functions must match the
// orbital matrix size, or shells and orbitals are both dropped.
bool XlrReader::complete_basis() {
  int functions = 0, written = 0;
  bool too_many = false;
  if (n_basis_shells_ > 0 && atom_group_.valid()) {
    const int atoms = std::min(m_.n_atoms, int(atom_group_.size()));
    for (int a = 0; a < atoms && !too_many; ++a) {
      const int g = atom_group_[std::size_t(a)];
      if (g < 0 || g >= group_shells_.rows()) continue;
      for (int q = 0; group_shells_[g][q] != -1; ++q) {
        if (written >= kMaxShells) {
          too_many = true;
          break;
        }
        Shell s = basis_shells_[std::size_t(group_shells_[g][q])];
        s.shell_atom = a;
        p_.shells[std::size_t(written++)] = s;
        functions += shell_functions(s.shell_type);
      }
    }
    p_.n_shells = written;
  }
  atom_group_.release();
  group_shells_.release();
  basis_shells_.release();
  if (too_many) report(err_, "Error - the basis set has more than 1500 shells.");
  if (too_many || (p_.n_basis >= 1 && functions != p_.n_basis)) {
    p_.n_shells = 0;
    p_.n_orbitals = 0;
    report(err_, "Error - molecular orbital input problem.  Orbital display disabled.");
  }
  // This must come before orbital_grid_box(), because shell_reach() measures the normalised
  // coefficients.
  if (p_.n_shells > 0) cnorm(m_);
  if (p_.n_orbitals >= 1) {
    auto g = gated_make<ValueGrid>();
    if (!g || !g->values.allocate(kGridRoom) || !g->potential.allocate(kGridRoom)) {
      report(err_, "Unable to allocate space MO's grid!");
      return false;
    }
    orbital_grid_box(m_, g->box_min, g->box_max);
    for (int k = 0; k < 3; ++k) {
      g->origin[k] = g->box_min[k];
      g->points[k] = 30;
      g->cube_limit[k] = 29;
      // 30 points have 29 intervals between them, so the last point falls on box_max: a side of
      // 11.6 gives a spacing of 0.4.
      g->spacing[k] = (g->box_max[k] - g->box_min[k]) / 29.0;
    }
    g->pot_min = 9999999.9;
    g->pot_max = -9999999.9;
    DispBlock& d = *p_.disp;
    d.mo_grid = std::move(g);
    d.potential_shown = 0;
    d.legend_adjust = 0;
  }
  return true;
}

double shell_reach(const Shell& s) {
  const int l = shell_l(s.shell_type);
  const int np = std::clamp(s.n_prims, 0, kMaxPrims);
  if (l < 0 || np == 0) return 0.0;
  constexpr double kStep = 0.05, kFar = 60.0;
  // The search runs inwards from 60 in steps of 0.05, so the first hit is the outermost one; a
  // search outwards could end at a node with larger values beyond it. The result is 0 when the
  // limit is reached nowhere.
  for (int k = int(kFar / kStep); k > 0; --k) {
    const double r = k * kStep, r2 = r * r;
    double radial = 0.0;
    for (int i = 0; i < np; ++i) radial += s.prims[i].coefficient * std::exp(-s.prims[i].exponent * r2);
    if (std::pow(r, l) * std::fabs(radial) >= kOrbitalReachValue) return r;
  }
  return 0.0;
}

void orbital_grid_box(const Model& m, double* box_min, double* box_max) {
  const PropBlock& p = *m.props;
  std::vector<double> reach(std::size_t(std::max(m.n_atoms, 0)), 0.0);
  for (int s = 0; s < p.n_shells; ++s) {
    const Shell& sh = p.shells[std::size_t(s)];
    if (sh.shell_atom < 0 || sh.shell_atom >= m.n_atoms) continue;
    double& r = reach[std::size_t(sh.shell_atom)];
    r = std::max(r, shell_reach(sh));
  }
  if (std::all_of(reach.begin(), reach.end(), [](double r) { return r <= 0.0; })) {
    std::copy_n(m.box_min, 3, box_min);  // no functions: the molecule's box
    std::copy_n(m.box_max, 3, box_max);
    return;
  }
  for (int k = 0; k < 3; ++k) {
    box_min[k] = 1e300;
    box_max[k] = -1e300;
    // The box covers all atoms, also those without reach: atoms at 0 and 2 with reaches 3 and 4
    // give -3 to 6 on that axis.
    for (int a = 0; a < m.n_atoms; ++a) {
      box_min[k] = std::min(box_min[k], m.atom_coords[a][k] - reach[std::size_t(a)]);
      box_max[k] = std::max(box_max[k], m.atom_coords[a][k] + reach[std::size_t(a)]);
    }
  }
}

// Turns coefficients that refer to normalised primitives into ones for the bare Gaussians, and
// scales the contraction to unit norm. The result overwrites the input, so a second call would
// apply the primitive factors again.
void cnorm(Model& m) {
  PropBlock& p = *m.props;
  const double k = std::pow(62.01255336059963, -0.25);  // (2 pi^3)^(-1/4)
  for (int s = 0; s < p.n_shells; ++s) {
    Shell& sh = p.shells[std::size_t(s)];
    const int l = shell_l(sh.shell_type);
    if (l < 0) continue;
    const double L = l + 1;
    // Equal to l / 2 + 3 / 4, the exponent both in the overlap of two primitives and in the norm
    // of one: 0.75 for s, 1.25 for p.
    const double power = L / 2.0 + 0.25;
    const int np = std::min(sh.n_prims, kMaxPrims);
    double sum = 0.0;
    for (int i = 0; i < np; ++i) {
      const double ci = sh.prims[i].coefficient, ai = sh.prims[i].exponent;
      sum += ci * ci;
      for (int j = 0; j < i; ++j) {
        const double cj = sh.prims[j].coefficient, aj = sh.prims[j].exponent;
        sum += 2.0 * ci * cj * std::pow(4.0 * ai * aj / ((ai + aj) * (ai + aj)), power);
      }
    }
    if (!(sum > 0.0)) continue;
    const double inv = 1.0 / std::sqrt(sum);
    for (int i = 0; i < np; ++i) {
      const double ai = sh.prims[i].exponent;
      // For a single s primitive with coefficient 1 and exponent 1, sum is 1 and the result is k *
      // 2, about 0.713.
      sh.prims[i].coefficient =
          float(sh.prims[i].coefficient * k * std::pow(2.0, L) * std::pow(ai, power) * inv);
    }
  }
}

}  // namespace orvane
