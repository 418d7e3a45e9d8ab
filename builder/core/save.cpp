/*
 * Writes the builder molecule to disk in two stages: text in memory first, then files.
 * save_build_model drives it: save_text picks a writer by extension and feeds it the names from
 * atom_save_names, and for a .xlb path with builder data the constraint text is made as well. The
 * order of the file steps matters, because the constraint file belongs to the builder file it sits
 * beside.
 */
#include "builder/core/save.h"

#include <unistd.h>

#include <cstdio>
#include <new>
#include <ostream>

#include "builder/core/constr.h"
#include "viewer/core/buildfile.h"
#include "viewer/core/elements.h"
#include "viewer/core/fftypes.h"
#include "viewer/core/fileutil.h"
#include "viewer/core/geomtext.h"
#include "viewer/core/jobfiles.h"

namespace orvane {

namespace {
// The last dot of the whole path counts, also one in a directory part: "./mol" gives "./mol",
// which save_kind maps to none.
std::string extension(const std::string& path) {
  const auto dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string type_name(const char* full) {
  std::string s(full);
  const auto blank = s.find(' ');
  if (blank != std::string::npos) s.resize(blank);
  if (s.size() > 9) s.resize(9);
  return s;
}

std::string companion_constr(const std::string& path) {
  return path.substr(0, path.rfind('.')) + ".constr";
}
}  // namespace

SaveKind save_kind(const std::string& path) {
  const std::string ext = extension(path);
  if (ext == ".xlb") return SaveKind::xlb;
  if (ext == ".zmat") return SaveKind::zmat;
  if (ext == ".coord") return SaveKind::coord;
  if (ext == ".inp") return SaveKind::inp;
  return SaveKind::none;
}

void atom_save_names(const Molecule& m, std::vector<std::string>& symbols,
                     std::vector<std::string>& sybyl, std::vector<std::string>& uff) {
  const std::size_t n = std::size_t(m.n_atoms);
  symbols.assign(n, std::string());
  sybyl.assign(n, std::string());
  uff.assign(n, std::string());
  for (std::size_t i = 0; i < n; ++i) {
    // Type numbers outside the tables are replaced before indexing: an element becomes "XX", a
    // Sybyl or UFF type its not-given entry.
    const int e = m.atom_types[i];
    symbols[i] = std::string(e >= 0 && e < config_num ? config_name(e) : "XX").substr(0, 2);
    const int st = m.atom_sybyl_types[i], ut = m.atom_uff_types[i];
    sybyl[i] = type_name(st >= 0 && st < kSybylTypes ? sybyl_config_name[std::size_t(st)]
                                                     : sybyl_config_name[kSybylNotGiven]);
    const char* un = ut >= 0 && ut < kUffTypes ? uff_config_name[std::size_t(ut)]
                                               : uff_config_name[kUffNotGiven];
    uff[i] = std::string(un) == "unknown" ? std::string("  ") : type_name(un);
  }
}

bool save_text(const std::string& path, const BModel& m, std::string& text) {
  const SaveKind kind = save_kind(path);
  if (kind == SaveKind::none) return false;
  std::vector<std::string> symbols, sybyl, uff;
  atom_save_names(m, symbols, sybyl, uff);
  switch (kind) {
    case SaveKind::xlb:
      print_xlb(text, m.atom_coords, symbols, sybyl, uff, m.bonds, m.n_atoms, m.n_bonds);
      break;
    case SaveKind::zmat:
      print_zmat(text, m.atom_coords, symbols, m.n_atoms);
      break;
    case SaveKind::coord:
      print_coord(text, m.atom_coords, symbols,
                  std::span<const std::int32_t>(m.atom_types.data(), std::size_t(m.n_atoms)),
                  m.n_atoms);
      break;
    case SaveKind::inp:
      print_inp(text, m.atom_coords, symbols, m.n_atoms);
      break;
    case SaveKind::none:
      return false;
  }
  return true;
}

int save_build_model(const std::string& path, const BModel& m, BuildState& s,
                     const EnvLookup& env, std::ostream& err, int* left_out) {
  if (left_out) *left_out = 0;
  // Tested before the extension, so a path with no dot gets -2, while one with a dot but an
  // unlisted extension gets 0 below.
  if (path.find('.') == std::string::npos) return -2;
  std::string text, constr_text;
  const bool xlb = save_kind(path) == SaveKind::xlb;
  try {
    if (!save_text(path, m, text)) return 0;
    if (xlb && m.build) {
      const int out = print_constr(constr_text, m, s.constraint_groups);
      if (left_out) *left_out = out;
    }
  } catch (const std::bad_alloc&) {
    err << "Failed to allocate memory for geometry!\n";
    return 0;
  }
  if (isadirectory(path)) return -1;
  // The process id keeps two running programs from using the same temporary name in one directory.
  const std::string suffix = ".new" + std::to_string(::getpid());
  const std::string constr = xlb ? companion_constr(path) : std::string();
  // The constraint text is staged beside its file first; it replaces the
  // file only once the builder file is in place.
  const std::string staged = constr + ".ready" + std::to_string(::getpid());
  const bool with_constr = xlb && !constr_text.empty();
  if (with_constr) {
    if (isadirectory(constr)) return -1;
    const bool staged_ok = write_beside(staged, suffix, [&](std::ostream& out) {
      out.write(constr_text.data(), std::streamsize(constr_text.size()));
      return bool(out);
    });
    if (!staged_ok) return -1;
  }
  const bool ok = write_beside(path, suffix, [&](std::ostream& out) {
    out.write(text.data(), std::streamsize(text.size()));
    return bool(out);
  });
  if (!ok) {
    // The constraint file on disk still belongs to the old builder file, so only the staged copy
    // is removed.
    if (with_constr) std::remove(staged.c_str());
    return -1;
  }
  if (xlb) {
    // Reached only once the builder file is in place, so a failed save keeps the model marked as
    // modified.
    s.modified = 0;
    if (with_constr) {
      // The staged copy lies in the same directory, so the rename swaps it in without writing the
      // text again.
      if (std::rename(staged.c_str(), constr.c_str()) != 0) {
        std::remove(staged.c_str());
        err << "Unable to write constraints data to " << constr << ".\n";
      }
    } else if (isafile(constr)) {
      // There is no constraint text this time; a file left here would pair old constraints with
      // the new geometry.
      std::remove(constr.c_str());
    }
    update_recent_files(path, env, err);
  }
  return 1;
}

std::string builder_title(const std::string& name) {
  // A 60-character name loses its first 10 characters, and the title is 11 + 50 = 61 long, which
  // is the longest it gets.
  if (name.size() >= 51) return "Orvane: ..." + name.substr(name.size() - 50);
  return "Orvane: " + name;
}

}  // namespace orvane
