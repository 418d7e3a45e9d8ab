/*
 * Finds, edits and writes out the bonds of a molecule held as rows of two zero-based atom indices
 * and a bond code. Bonds come either from the typing routines behind tavs_connectivity or from a
 * plain distance test, and the combined detection tries these in turn before it assigns force
 * field symbols. The selection helpers work on bond indices and reduce two or three picked bonds
 * to atoms through the atom the bonds share. Shared state is the molecule itself, where n_bonds
 * says how many bond rows count.
 */
#include "viewer/core/bonds.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <strings.h>
#include <vector>

#include "viewer/core/buildfile.h"
#include "viewer/core/connect.h"
#include "viewer/core/elements.h"
#include "viewer/core/fileutil.h"
#include "viewer/core/textin.h"
#include "viewer/core/vectors.h"

namespace orvane {

namespace {

// Used by both the exact test in make_connection and the squared prefilter in detect_by_distance,
// which must agree.
constexpr double kBondRatio = 0.85;

// The bonding length used for an atom's element.
double connect_length(int element) {
  // An unknown element falls back to entry 0, as do names starting with OO or LP in either case
  // and elements with a zero length.
  if (element < 0 || element >= config_num) return bond_len(0);
  const char* name = config_name(element);
  const double len = bond_len(element);
  if (strncasecmp(name, "OO", 2) == 0 || strncasecmp(name, "LP", 2) == 0 || len == 0.0)
    return bond_len(0);
  return len;
}

bool valid_bond(const Molecule& m, int b) { return b >= 0 && b < m.n_bonds; }

// This overload pair lets the detection template grow either model type through one name.
int grow_for_bonds(Model& m, std::ostream& err) { return resize_model(&m, err); }
int grow_for_bonds(BModel& m, std::ostream& err) { return resize_bmodel(&m, err); }

// The distance test of every pair i < j in that order, each bond code 0.
template <class M>
int detect_by_distance(M& m, std::ostream& err) {
  m.n_bonds = 0;
  const int n = m.n_atoms;
  std::vector<double> len(std::size_t(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) len[std::size_t(i)] = connect_length(m.atom_types[std::size_t(i)]);
  int found = 0;
  for (int i = 0; i < n; ++i) {
    const double* a = m.atom_coords[i];
    const double li = len[std::size_t(i)];
    for (int j = i + 1; j < n; ++j) {
      const double* b = m.atom_coords[j];
      const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
      const double d2 = dx * dx + dy * dy + dz * dz;
      // Squared form of the make_connection limit, which spares a square root per pair. With both
      // lengths 1.5, reach is 2.25 / 0.7225, about 3.114, so pairs beyond roughly 1.765 apart are
      // dropped. The small factor below keeps rounding from dropping a pair that the exact test
      // would accept.
      const double reach = li * len[std::size_t(j)] / (kBondRatio * kBondRatio);
      if (d2 > reach * 1.000001) continue;  // clearly apart; the exact test decides the rest
      if (!make_connection(m, i, j)) continue;
      if (found == m.bond_capacity && !grow_for_bonds(m, err)) {
        report(err, "Cannot allocate memory for bonds!");
        // A failed grow discards the partial list, so the caller sees no bonds, not some of them.
        m.n_bonds = 0;
        return 0;
      }
      m.bonds[found][0] = i;
      m.bonds[found][1] = j;
      m.bonds[found][2] = 0;
      ++found;
    }
  }
  if (found > 0) m.n_bonds = found;
  return found;
}

template <class M>
int autodetect(M& m, int mode, std::ostream& err) {
  // The distance method clears n_bonds before it starts; the other branch sets it here only when
  // at least one bond was found.
  if (mode >= 2) return detect_by_distance(m, err);
  const int found = tavs_connectivity(m, mode, err);
  if (found >= 1) m.n_bonds = found;
  return found;
}

}  // namespace

// Atoms bond when the geometric mean of their lengths divided by their distance exceeds
// kBondRatio. Lengths 1.0 and 2.25 have mean 1.5, so a distance of 1.7 bonds (0.882) and 1.8 does
// not (0.833).
int make_connection(const Molecule& m, int i, int j) {
  const double li = connect_length(m.atom_types[std::size_t(i)]);
  const double lj = connect_length(m.atom_types[std::size_t(j)]);
  const double d = get_distance(m.atom_coords[i], m.atom_coords[j]);
  return std::sqrt(li * lj) / d > kBondRatio ? 1 : 0;
}

int model_bonds_connected(const Molecule& m, int b1, int b2) {
  return model_bonds_connection(m, b1, b2) >= 0 ? 1 : 0;
}

// Returns the shared atom's index, or -1 when there is none or a bond index is out of range. Atom
// 0 is a valid answer, so test against 0 with >= and not for truth. Bonds 3-7 and 9-7 give 7.
int model_bonds_connection(const Molecule& m, int b1, int b2) {
  if (!valid_bond(m, b1) || !valid_bond(m, b2)) return -1;
  const int a1 = m.bonds[b1][0], c1 = m.bonds[b1][1];
  const int a2 = m.bonds[b2][0], c2 = m.bonds[b2][1];
  if (a1 == a2) return a2;
  if (a1 == c2) return c2;
  if (c1 == a2 || c1 == c2) return c1;
  return -1;
}

// Orders two touching bonds as a path a-s-c with the shared atom in the middle: 3-7 and 9-7 give
// 3, 7, 9. Without a shared atom, a and s are the ends of b1 and c is the second end of b2, with
// -1 for an invalid bond.
void model_bonds_2_unique_atoms(const Molecule& m, int b1, int b2, int& a, int& s, int& c) {
  const int shared = model_bonds_connection(m, b1, b2);
  if (shared < 0) {
    a = valid_bond(m, b1) ? m.bonds[b1][0] : -1;
    s = valid_bond(m, b1) ? m.bonds[b1][1] : -1;
    c = valid_bond(m, b2) ? m.bonds[b2][1] : -1;
    return;
  }
  a = m.bonds[b1][0] == shared ? m.bonds[b1][1] : m.bonds[b1][0];
  s = shared;
  c = m.bonds[b2][0] == shared ? m.bonds[b2][1] : m.bonds[b2][0];
}

// The result tells how far the bonds chain: 0 when b1 and b2 don't touch, 1 when only they do, 2
// when b3 touches b2 as well. Bonds 1-2, 2-3, 3-4 select atoms 1, 2, 3, 4 and return 2. Result 1
// leaves slot 2 unwritten.
int model_bonds_sel_2_atom_sel(Molecule& m, int b1, int b2, int b3) {
  if (model_bonds_connection(m, b1, b2) < 0) {
    if (b1 >= 0 && b1 < m.n_bonds) {
      m.sel_atoms[0] = m.bonds[b1][0];
      m.sel_atoms[1] = m.bonds[b1][1];
    }
    if (b2 >= 0 && b2 < m.n_bonds) {
      m.sel_atoms[2] = m.bonds[b2][0];
      m.sel_atoms[3] = m.bonds[b2][1];
    }
    return 0;
  }
  int a, s, c;
  model_bonds_2_unique_atoms(m, b1, b2, a, s, c);
  if (model_bonds_connection(m, b2, b3) < 0) {
    m.sel_atoms[0] = a;
    m.sel_atoms[1] = s;
    m.sel_atoms[3] = c;
    return 1;
  }
  int a2, s2, c2;
  model_bonds_2_unique_atoms(m, b2, b3, a2, s2, c2);
  m.sel_atoms[0] = a;
  m.sel_atoms[1] = s;
  m.sel_atoms[2] = s2;
  m.sel_atoms[3] = c2;
  return 2;
}

int is_dummy_or_h(const Molecule& m, int atom) {
  const int e = m.atom_types[std::size_t(atom)];
  if (e < 0 || e >= config_num) return 0;
  const char* name = config_name(e);
  return name[0] == 'h' || name[0] == 'H' || std::string_view(name) == "OO" ? 1 : 0;
}

// Fills the gap with the last row, so bond order is not kept and an index held for the last bond
// goes stale. Removing bond 1 of 5 moves row 4 into row 1 and sets row 4 to -1. Flags, if given,
// move along with their bond.
void remove_bond(std::int32_t& n_bonds, Rows2<std::int32_t>& bonds, int index,
                 Buffer<std::uint8_t>* flags) {
  if (index < 0 || index >= n_bonds) return;
  const int last = n_bonds - 1;
  for (int k = 0; k < 3; ++k) bonds[index][k] = bonds[last][k];
  n_bonds -= 1;
  for (int k = 0; k < 3; ++k) bonds[last][k] = -1;
  if (flags) {
    (*flags)[std::size_t(index)] = (*flags)[std::size_t(last)];
    (*flags)[std::size_t(last)] = 0;
  }
}

int autodetect_bonds(Model& m, int mode, std::ostream& err) { return autodetect(m, mode, err); }
int autodetect_bonds(BModel& m, int mode, std::ostream& err) { return autodetect(m, mode, err); }

int autodetect_ff_symbols(Molecule& m, int kind, std::ostream& /*err*/) {
  Buffer<std::int32_t>& types = kind == 0 ? m.atom_sybyl_types : m.atom_uff_types;
  const std::size_t n = std::size_t(m.n_atoms > 0 ? m.n_atoms : 0);
  std::vector<std::int32_t> in(n, -1), out(n, -1);
  const int status = tavs_ffld_atom_type(m, in, kind != 0, true, out);
  // Copied whatever the status, so earlier symbols are overwritten even on failure; atoms the
  // typing leaves alone get -1.
  for (std::size_t i = 0; i < n; ++i) types[i] = out[i];
  return status;
}

// The three flags are read and written: nonzero on entry means that data is already present and
// its detection is skipped. undefined_bonds is only added to, so the caller must initialise it.
// With no atoms nothing is touched, not even the report.
void model_autodetect_data(Model& m, const std::string& file, int& connectivity, int& sybyl,
                           int& uff, int& undefined_bonds, int& warning,
                           std::string& report_text, std::ostream& err) {
  if (m.n_atoms <= 0) return;
  report_text.clear();
  warning = 0;
  if (!connectivity || !sybyl || !uff) {
    std::string xlb;
    if (xlb_detect(file, xlb, m, err)) {
      connectivity = sybyl = uff = 1;
      report_text += "Equivalent .xlb file found.  Bonding and force field symbols read from:\n\n" +
                     xlb + "\n";
    }
  }
  if (!connectivity) {
    static const char* const kMethods[] = {"Sybyl5.2 FF", "Universal FF", "distance method"};
    int found = 0, method = 0;
    // The index serves as detection mode and as position in kMethods, so both must keep the same
    // order. The first method to find a bond wins.
    for (; method < 3; ++method) {
      found = autodetect_bonds(m, method, err);
      if (found >= 1) break;
    }
    if (found >= 1) {
      report_text += "Connectivity: " + std::to_string(found) + " bonds autodetected (using " +
                     kMethods[method] + ").\n";
      connectivity = 1;
    } else {
      report_text += "Connectivity autodetection failed.\n";
      warning = 1;
    }
    for (int b = 0; b < m.n_bonds; ++b)
      if (m.bonds[b][2] == -2) ++undefined_bonds;
    if (undefined_bonds > 0) warning = 1;
  }
  struct Kind {
    // A reference, so setting the flag through the const Kind still reaches the caller's variable.
    int& flag;
    const char *done, *some, *failed;
  };
  const Kind kinds[2] = {
      {sybyl, "Sybyl5.2 Force Field symbols: %d autodetected.",
       "Sybyl5.2 Force Field autodetection: some undefined atoms.",
       "Sybyl5.2 Force Field symbol autodetection failed."},
      {uff, "Universal Force Field symbols: %d autodetected.",
       "Universal Force Field autodetection: some undefined atoms.",
       "Universal Force Field symbol autodetection failed."}};
  for (int k = 0; k < 2; ++k) {
    const Kind& kd = kinds[k];
    if (kd.flag) continue;
    const int r = autodetect_ff_symbols(m, k, err);
    if (r == 1) {
      std::string t = kd.done;
      t.replace(t.find("%d"), 2, std::to_string(m.n_atoms));
      report_text += t + "\n";
      // Only status 1 is a full success; -2 keeps the partly defined symbols and sets the flag
      // too, but raises the warning.
      kd.flag = 1;
    } else if (r == -2) {
      report_text += std::string(kd.some) + "\n";
      kd.flag = 1;
    } else {
      report_text += std::string(kd.failed) + "\n";
      kd.flag = 0;
    }
    if (r != 1) warning = 1;
  }
}

bool sym_output(const Molecule& m, int fd) {
  std::string text = "$natoms " + std::to_string(m.n_atoms) + "\n";
  char line[96];
  for (int i = 0; i < m.n_atoms; ++i) {
    const double* c = m.atom_coords[i];
    const int e = m.atom_types[std::size_t(i)];
    std::snprintf(line, sizeof line, "%16.10f%16.10f%16.10f    %2s\n", c[0], c[1], c[2],
                  e >= 0 && e < config_num ? config_name(e) : "XX");
    text += line;
  }
  // Atom numbers and bond codes are both written one higher than stored: row 0, 4, 0 becomes "1 5
  // 1".
  for (int k = 0; k < m.n_bonds; ++k)
    text += std::to_string(m.bonds[k][0] + 1) + " " + std::to_string(m.bonds[k][1] + 1) + " " +
            std::to_string(m.bonds[k][2] + 1) + "\n";
  return write_all(fd, text);
}

int redetect_bonding(Model& m, std::ostream& err) {
  const int mode = m.props ? m.props->bond_detect_mode : 0;
  // Maps the stored setting 1 to 4 onto a detection mode; entry 0 is never reached. Setting 4 is
  // the distance method, and 3 passes -1 to tavs_connectivity. Settings outside that range leave
  // the bonds alone, with 0 returning -1.
  static constexpr int kMethod[] = {0, 0, 1, -1, 2};
  if (mode <= 0) return mode - 1;
  if (mode > 4) return mode;
  return autodetect_bonds(m, kMethod[mode], err);
}

}  // namespace orvane
