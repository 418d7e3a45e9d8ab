/*
 * Turns builder and fragment text into molecules, writes builder text, and copies types and bonds
 * from a job's builder file into a loaded molecule. Both readers loop over section headers; a
 * section's inner loop hands the next "$" line back with unread, so the outer loop can act on it.
 * Atoms and bonds are appended in file order, tables grow before they are written to, and lengths
 * become bohr. Bond indices are checked after the last line, since a bond may name an atom that
 * comes later. xlb_detect reads through read_build_file and copies its result once the atoms have
 * matched.
 */
#include "viewer/core/buildfile.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>

#include "viewer/core/bonds.h"
#include "viewer/core/elements.h"
#include "viewer/core/fftypes.h"
#include "viewer/core/fileutil.h"
#include "viewer/core/textin.h"

namespace orvane {

namespace {

constexpr int kBuildLine = 280;  // builder-file lines: 279 characters per read
constexpr int kXlfLine = 279;
constexpr int kDeckLine = 256;

// A named file, or standard input for "-"; none after "Unable to open %s
// file." when it cannot be opened.
struct InputFile {
  std::ifstream file;
  // Points at this object's own stream or at std::cin, so an InputFile must stay where it was
  // built; in a moved copy it would still aim at the old object.
  std::istream* in = nullptr;
  InputFile(const std::string& name, std::ostream& err) {
    if (name == "-") {
      in = &std::cin;
      return;
    }
    file.open(name, std::ios::binary);
    if (file.is_open())
      in = &file;
    else
      report(err, "Unable to open " + name + " file.");
  }
};

// Stores atom a's coordinates (times `factor`, to bohr) and element; the
// element number.
int set_atom(Molecule& m, int a, double x, double y, double z, double factor, std::string& sym) {
  // Index a must already lie below the atom capacity; both readers grow the tables before they
  // call.
  double* c = m.atom_coords[a];
  c[0] = x * factor;
  c[1] = y * factor;
  c[2] = z * factor;
  const int e = get_atom_type_num(sym);
  m.atom_types[std::size_t(a)] = e;
  // The number can lie outside the element table, so callers compare it with config_num before
  // they index by it.
  return e;
}

// The factor after the section word ("$coord 0.52917706"); 1.0 without one.
double coord_factor(const std::string& line, std::size_t from) {
  double f = 1.0;
  // The factor is the file's length unit in angstrom, so a bare "$coord" means angstrom.
  if (scan(after(line, from), f) != 1) f = 1.0;
  return f;
}

// Every bonded pair i < j by the distance test, bond code 0; grows the table.
template <class M, class Grow>
void pair_bonds(M& m, Grow grow, std::ostream& err) {
  // Starting j at i + 1 tests each pair once and never an atom with itself: three atoms give 0-1,
  // 0-2 and 1-2.
  for (int i = 0; i < m.n_atoms; ++i)
    for (int j = i + 1; j < m.n_atoms; ++j) {
      if (!make_connection(m, i, j)) continue;
      // grow must return true only when there is room for another row. When it fails, the search
      // ends and the bonds found so far stay.
      if (m.n_bonds == m.bond_capacity && !grow()) return;
      m.bonds[m.n_bonds][0] = i;
      m.bonds[m.n_bonds][1] = j;
      m.bonds[m.n_bonds][2] = 0;
      ++m.n_bonds;
    }
}

}  // namespace

// Null when the input cannot be opened, memory runs out or the file is incomplete. The caller owns
// the molecule, and flags tells which parts came from the file.
std::unique_ptr<BModel> read_build_file(const std::string& name, ReadFlags& flags,
                                        std::ostream& err) {
  InputFile f(name, err);
  if (!f.in) return nullptr;
  auto b = create_empty_bmodel(err);
  if (!b) {
    report(err, "Unable to allocate space for the build molecule");
    return nullptr;
  }
  LineSource src(*f.in);
  std::string line;
  bool ended = false;
  const int dummy = [] {
    std::string du = "Du";
    return get_atom_type_num(du);
  }();
  while (src.read(line, kBuildLine)) {
    if (starts_with(line, "$coord")) {
      // With "$coord 0.52917706" the product is about 1, so coordinates written in bohr keep their
      // values.
      const double factor = coord_factor(line, 7) * kBohrPerAngstrom;
      // Both type sets count as given until an atom line below lacks a field.
      flags.sybyl = flags.uff = 1;
      while (src.read(line, kBuildLine)) {
        if (starts_with(line, "$")) {
          src.unread(line);
          break;
        }
        double x = 0, y = 0, z = 0;
        std::string sym, syb, uff;
        // n counts the leading fields that were read: 4 is position and symbol, 5 adds the Sybyl
        // type, 6 the UFF type.
        const int n = scan(line, x, y, z, sym, syb, uff);
        if (n < 4) {
          input_error(err, line);
          continue;
        }
        if (b->n_atoms == b->atom_capacity && !resize_bmodel(b.get(), err)) return nullptr;
        const int a = b->n_atoms;
        const int e = set_atom(*b, a, x, y, z, factor, sym);
        // Guards the two default lookups below, which index per-element tables by e.
        const bool in_table = e >= 0 && e < config_num;
        b->atom_sybyl_types[std::size_t(a)] =
            n >= 5 ? get_sybyl_type_num(syb) : (in_table ? sybyl_types[std::size_t(e)] : kSybylNotGiven);
        int u = n >= 6 ? get_uff_type_num(uff) : (in_table ? uff_types[std::size_t(e)] : kUffNotGiven);
        // A type number above 128 is stored as 0, the value of an atom without a UFF type.
        if (u > 128) u = 0;
        b->atom_uff_types[std::size_t(a)] = u;
        if (n < 5) flags.sybyl = 0;
        // The defaults above do not count as given: a lowered flag makes the test after the loop
        // refuse the file. A "Du" atom is let off its UFF type, but not its Sybyl type.
        if (n < 6 && e != dummy) flags.uff = 0;
        ++b->n_atoms;
      }
    } else if (starts_with(line, "$connectivity")) {
      while (src.read(line, kBuildLine)) {
        if (starts_with(line, "$")) {
          src.unread(line);
          break;
        }
        int i = 0, j = 0, code = 0;
        if (scan(line, i, j, code) < 3) {
          input_error(err, line);
          continue;
        }
        if (b->n_bonds == b->bond_capacity && !resize_bmodel(b.get(), err)) return nullptr;
        // Atoms and code both drop by one: the line "1 2 1" becomes the row 0, 1, 0, a single
        // bond. The range check must wait, because "$connectivity" may stand before "$coord".
        b->bonds[b->n_bonds][0] = i - 1;
        b->bonds[b->n_bonds][1] = j - 1;
        b->bonds[b->n_bonds][2] = code - 1;
        ++b->n_bonds;
      }
    } else if (starts_with(line, "$end")) {
      // Marks the file as complete; reading still goes on to the end of the input.
      ended = true;
    }
  }
  // One atom alone needs no bonds, but two or more atoms without a bond line are refused.
  if (!ended || !flags.sybyl || !flags.uff || (b->n_bonds == 0 && b->n_atoms >= 2)) {
    report(err, "Orvane: Input error.");
    return nullptr;
  }
  // Bonds naming no atom of the file would index past the atom arrays.
  for (int k = 0; k < b->n_bonds;) {
    const int i = b->bonds[k][0], j = b->bonds[k][1];
    if (i < 0 || j < 0 || i >= b->n_atoms || j >= b->n_atoms) {
      report(err, "Bond " + std::to_string(i + 1) + " " + std::to_string(j + 1) + " of " + name +
                      " names no atom; removed.");
      // The last bond moves into slot k, so k stays put and the moved bond is tested next.
      remove_bond(b->n_bonds, b->bonds, k, nullptr);
    } else {
      ++k;
    }
  }
  for (int k = 0; k < 3; ++k) {
    for (int a = 0; a < b->n_atoms; ++a) {
      b->box_min[k] = std::min(b->box_min[k], b->atom_coords[a][k]);
      b->box_max[k] = std::max(b->box_max[k], b->atom_coords[a][k]);
    }
  }
  if (b->n_bonds > 0) {
    flags.connectivity = 1;
  } else {
    // Reached with fewer than two atoms, or when the check above removed each bond. Bonds found by
    // distance leave the flag at 0, which is how xlb_detect tells them from bonds the file gave.
    flags.connectivity = 0;
    BModel& bm = *b;
    pair_bonds(bm, [&] { return resize_bmodel(&bm, err) == 1; }, err);
  }
  read_constr_file(name, *b, err);
  return b;
}

std::size_t print_xlb(std::string& buf, const Rows2<double>& coords,
                      std::span<const std::string> symbols, std::span<const std::string> sybyl,
                      std::span<const std::string> uff, const Rows2<std::int32_t>& bonds,
                      int n_atoms, int n_bonds) {
  buf.clear();
  buf += "$ident: XLB (Orvane builder file)\n";
  buf += "$coord ";
  buf += kXlbFactor;
  buf += "\n";
  std::string line;
  for (int a = 0; a < n_atoms; ++a) {
    const double* c = coords[a];
    const std::size_t i = std::size_t(a);
    // The first call only measures, so long names or wide numbers are not cut; the extra byte is
    // for the terminating null and is trimmed off again below.
    const int len = std::snprintf(nullptr, 0, "%15.10f %15.10f %15.10f      %-2s %-6s %-6s\n",
                                  c[0], c[1], c[2], symbols[i].c_str(), sybyl[i].c_str(),
                                  uff[i].c_str());
    line.resize(std::size_t(len) + 1);
    std::snprintf(line.data(), line.size(), "%15.10f %15.10f %15.10f      %-2s %-6s %-6s\n", c[0],
                  c[1], c[2], symbols[i].c_str(), sybyl[i].c_str(), uff[i].c_str());
    line.resize(std::size_t(len));
    buf += line;
  }
  buf += "$connectivity\n";
  // The reverse of the reader's step: the row 0, 1, 4 (aromatic) is written as "1 2 5".
  for (int k = 0; k < n_bonds; ++k)
    buf += std::to_string(bonds[k][0] + 1) + " " + std::to_string(bonds[k][1] + 1) + " " +
           std::to_string(bonds[k][2] + 1) + "\n";
  // The length without "$end" lets a caller put further sections before the end line.
  const std::size_t before_end = buf.size();
  buf += "$end\n";
  return before_end;
}

// Where the bond marker " B" of a fragment atom line begins: the line's
// last "B" standing as a word (a blank before it, a blank or the end after
// it) after at least four fields; npos when there is none.
static std::size_t xlf_bond_marker(const std::string& line) {
  const auto b = line.rfind('B');
  if (b == std::string::npos || b == 0 || line[b - 1] != ' ') return std::string::npos;
  if (b + 1 < line.size() && line[b + 1] != ' ' && line[b + 1] != '\t') return std::string::npos;
  std::string w[4];
  // The four fields keep a boron symbol from passing as the marker: in "0 0 0 B" just three fields
  // precede the letter, so the answer is npos.
  if (scan(std::string_view(line).substr(0, b - 1), w[0], w[1], w[2], w[3]) < 4)
    return std::string::npos;
  // This is the position of the blank, so the caller skips two characters to reach the bond pairs.
  return b - 1;
}

std::unique_ptr<Model> read_xlf_input_file(const std::string& name, std::ostream& err) {
  InputFile f(name, err);
  if (!f.in) return nullptr;
  auto m = create_model(err);
  if (!m) {
    report(err, "Unable to allocate space for the molecule");
    return nullptr;
  }
  LineSource src(*f.in);
  std::string line;
  bool ended = false;
  int attach = -1;
  while (src.read(line, kXlfLine)) {
    if (starts_with(line, "$attach")) {
      // Kept as written, counted from 0, unlike the bond partners below. Its range is checked once
      // the atoms are known.
      if (scan(after(line, 8), attach) != 1) attach = -1;
    } else if (starts_with(line, "$coord")) {
      const double factor = coord_factor(line, 7) * kBohrPerAngstrom;
      while (src.read(line, kXlfLine)) {
        if (starts_with(line, "$")) {
          src.unread(line);
          break;
        }
        // The bond marker: the line's last "B" as a word after at least
        // four fields; only the words before it are the atom's fields, so a
        // type written as blanks is missing, never the marker.
        const std::size_t mark = xlf_bond_marker(line);
        // Without a marker the length is npos, and substr then gives the whole line.
        const std::string_view fields = std::string_view(line).substr(0, mark);
        double x = 0, y = 0, z = 0;
        std::string sym, syb, uff;
        const int n = scan(fields, x, y, z, sym, syb, uff);
        if (n <= 3) {
          input_error(err, line);
          continue;
        }
        // Missing types do not reject a fragment, as they do a builder file: Sybyl falls back to
        // "OO" and UFF to 0.
        if (n < 5) syb = "OO";
        if (n < 6) uff.clear();
        if (m->n_atoms == m->atom_capacity && !resize_model(m.get(), err)) return nullptr;
        const int a = m->n_atoms;
        set_atom(*m, a, x, y, z, factor, sym);
        m->atom_sybyl_types[std::size_t(a)] = get_sybyl_type_num(syb);
        m->atom_uff_types[std::size_t(a)] = uff.empty() ? 0 : get_uff_type_num(uff);
        ++m->n_atoms;
        if (mark == std::string::npos) continue;
        // Pairs of atom (from 1) and code (1 to 5); a bad pair is reported
        // and skipped, a lone last number ignored.
        Scan pairs(std::string_view(line).substr(mark + 2));
        int other = 0, code = 0;
        while (pairs.get(other) && pairs.get(code)) {
          // Both numbers are consumed by now, so after a bad pair the loop goes on with the next
          // one.
          if (other <= 0 || code < 1 || code > 5) {
            report(err, name + ": orvane fragment format error on line:\n" + line);
            continue;
          }
          if (m->n_bonds == m->bond_capacity && !resize_model(m.get(), err)) return nullptr;
          // "B 2 1 3 4" on the first atom's line gives the rows 0, 1, 0 and 0, 2, 3.
          m->bonds[m->n_bonds][0] = a;
          m->bonds[m->n_bonds][1] = other - 1;
          m->bonds[m->n_bonds][2] = code - 1;
          ++m->n_bonds;
        }
      }
    } else if (starts_with(line, "$end")) {
      ended = true;
    }
  }
  // A missing "$end" is reported, yet the fragment is still returned.
  if (!ended) report(err, "orvane: Input error.");
  m->props->sel_fragment = attach >= 0 && attach < m->n_atoms ? attach : -1;
  // Bonds naming no atom of the fragment would index past the atom arrays.
  for (int k = 0; k < m->n_bonds;) {
    // Only the partner needs the test: the first atom is the one whose line was read, and partners
    // below 1 were refused there.
    if (m->bonds[k][1] >= m->n_atoms) {
      report(err, name + ": bond to atom " + std::to_string(m->bonds[k][1] + 1) +
                      " names no atom; removed.");
      remove_bond(m->n_bonds, m->bonds, k, nullptr);
    } else {
      ++k;
    }
  }
  viewer_box(*m);
  if (m->n_bonds == 0) {
    Model& mm = *m;
    pair_bonds(mm, [&] { return resize_model(&mm, err) == 1; }, err);
  } else {
    // Both atoms of a bond list it: drop each reversed repeat of an earlier bond.
    for (int k = 1; k < m->n_bonds; ++k) {
      bool repeat = false;
      for (int e = 0; e < k && !repeat; ++e)
        repeat = m->bonds[k][0] == m->bonds[e][1] && m->bonds[k][1] == m->bonds[e][0];
      if (repeat) {
        remove_bond(m->n_bonds, m->bonds, k, nullptr);
        // Looks at slot k again, as it now holds the former last bond. With 0-1, 1-0, 1-2 the
        // second row goes and 1-2 is tested in its place.
        --k;
      }
    }
  }
  for (int a = 0; a < m->n_atoms;) {
    const int e = m->atom_types[std::size_t(a)];
    if (e >= 0 && e < config_num && strcasecmp(config_name(e), "lp") == 0) {
      remove_atom_in_fragment(*m, a, err);
      // Starting over at atom 0 makes the loop independent of how the removal renumbers atoms.
      // Each removal must shorten the list, or the loop would not end.
      a = 0;
    } else {
      ++a;
    }
  }
  return m;
}

int get_referenced_xlb_file(const std::string& deck, std::string& out_name, std::ostream& err) {
  out_name.clear();
  if (!isafile(deck) || deck.size() < 4 || deck.compare(deck.size() - 4, 4, ".inp") != 0)
    return 0;
  std::ifstream f(deck, std::ios::binary);
  if (!f.is_open()) {
    report(err, "Unable to open " + deck + " file.");
    return 0;
  }
  LineSource src(f);
  std::string line, found;
  while (src.read(line, kDeckLine)) {
    // Keywords match in all upper or all lower case, and the first line with both the XLB word and
    // a file name decides.
    if (!(starts_with(line, "GEOM") || starts_with(line, "geom"))) continue;
    if (line.find("=XLB") == std::string::npos && line.find("=xlb") == std::string::npos) continue;
    auto k = line.find("FILE=");
    if (k == std::string::npos) k = line.find("file=");
    if (k == std::string::npos) continue;
    found = line.substr(k + 5);
    const auto cut = found.find_first_of("\r\n");
    if (cut != std::string::npos) found.resize(cut);
    auto ext = found.find(".xlb");
    if (ext == std::string::npos) ext = found.find(".XLB");
    // Cuts off whatever follows the extension: "a.xlb,NEXT" becomes "a.xlb".
    if (ext != std::string::npos) found.resize(ext + 4);
    break;
  }
  if (found.size() <= 1) return 0;
  // The name's own folder is dropped ("/" or "\" before it); the file is
  // looked for beside the deck.
  const auto sep = found.find_last_of("/\\");
  if (sep != std::string::npos) found = found.substr(sep + 1);
  const auto dsep = deck.find_last_of('/');
  // Deck "/w/job.inp" and name "a.xlb" give "/w/a.xlb"; a deck without a folder leaves the bare
  // name, relative to the current folder.
  const std::string candidate =
      (dsep == std::string::npos ? std::string() : deck.substr(0, dsep + 1)) + found;
  if (readable(candidate) && isafile(candidate)) {
    out_name = candidate;
    return 1;
  }
  return 0;
}

int xlb_detect(const std::string& file, std::string& out_name, Model& m, std::ostream& err) {
  out_name.clear();
  const auto dot = file.rfind('.');
  const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
  std::string name;
  if (!get_referenced_xlb_file(stem + ".inp", name, err)) {
    const auto inp = file.find("-inp");
    // For "job-inp.log" this is "job.xlb"; for "job.log" it is "job.log.xlb", and the fallback
    // below then tries "job.xlb".
    name = (inp == std::string::npos ? file : file.substr(0, inp)) + ".xlb";
    if (!readable(name)) {
      name = stem + ".xlb";
      if (!readable(name)) return 0;
    }
  }
  ReadFlags flags;
  // An unsuitable builder file is an ordinary outcome here, so the reader's messages are collected
  // and dropped.
  std::ostringstream quiet;
  auto b = read_build_file(name, flags, quiet);
  if (!b || !flags.connectivity || !flags.sybyl || !flags.uff || b->n_atoms != m.n_atoms)
    return 0;
  // Elements must agree atom by atom in the same order, because types and bonds are copied by
  // index. Coordinates are not compared.
  for (int a = 0; a < m.n_atoms; ++a)
    if (b->atom_types[std::size_t(a)] != m.atom_types[std::size_t(a)]) return 0;
  // Room for the bonds is made before the first copy, so a failure here leaves no half-copied
  // types.
  if (!grow_model_to(m, m.atom_capacity, b->n_bonds, err)) return 0;
  for (int a = 0; a < m.n_atoms; ++a) {
    m.atom_sybyl_types[std::size_t(a)] = b->atom_sybyl_types[std::size_t(a)];
    m.atom_uff_types[std::size_t(a)] = b->atom_uff_types[std::size_t(a)];
  }
  for (int k = 0; k < b->n_bonds; ++k) std::copy_n(b->bonds[k], 3, m.bonds[k]);
  m.n_bonds = b->n_bonds;
  out_name = name;
  return 1;
}

}  // namespace orvane
