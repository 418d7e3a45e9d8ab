/*
 * Finds block, template and fragment files on disk, loads a chosen configuration as a model, and
 * gives a segment its centre, zoom and attachment atom. Folder scans share one helper that returns
 * sorted names and reports no errors, so a missing folder looks like an empty one. Nothing is
 * cached: results come from the arguments and from the disk as it is at the call.
 */
#include "builder/core/library.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <system_error>

#include "viewer/core/elements.h"
#include "viewer/core/fftypes.h"
#include "viewer/core/fileutil.h"
#include "viewer/core/readers.h"

namespace orvane {

namespace {

namespace fs = std::filesystem;

// Element indices are the atomic number less one.
constexpr int kCarbon = 5, kNitrogen = 6;

// Names of the directory's entries that pass `keep`, in byte order.
std::vector<std::string> listing(const std::string& dir, bool (*keep)(const fs::directory_entry&)) {
  std::vector<std::string> out;
  std::error_code ec;
  if (dir.empty()) return out;
  // The error_code forms keep a failing scan from throwing; the names gathered up to then are
  // kept. Directory order is unspecified, hence the sort below.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (keep(*it)) out.push_back(it->path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool is_regular(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string picture_or_default(const std::string& dir, const std::string& name) {
  const std::string p = dir + "/" + name;
  return is_regular(p) ? p : dir + "/default.xpm";
}

// Counts the bonds that touch atom a. The code is that of the last one found, so it describes a
// single bond only when the count is 1, and it stays untouched when there is none.
int bond_count(const Molecule& m, int a, int* code) {
  int n = 0;
  for (int j = 0; j < m.n_bonds; ++j)
    if (m.bonds[j][0] == a || m.bonds[j][1] == a) {
      ++n;
      *code = m.bonds[j][2];
    }
  return n;
}

}  // namespace

std::string block_symbol(int element) {
  const char* n = config_name(element);
  std::string s(1, char(std::toupper(static_cast<unsigned char>(n[0]))));
  // The casts to unsigned char matter because toupper and tolower are undefined for negative char
  // values.
  s += n[1] == ' ' || n[1] == '\0' ? '_' : char(std::tolower(static_cast<unsigned char>(n[1])));
  return s;
}

const char* block_folder(bool uff) { return uff ? "Universal" : "Sybyl5.2"; }

std::string element_block_path(const std::string& basic_blocks, bool uff, int element, int index) {
  char num[8];
  // The clamp holds the number to two digits. Carbon with index 5 and uff set gives
  // "Universal/C_-05.xlr" under the base folder.
  std::snprintf(num, sizeof num, "%02d", std::clamp(index, 0, 99));
  return basic_blocks + "/" + block_folder(uff) + "/" + block_symbol(element) + "-" + num + ".xlr";
}

std::vector<TemplateEntry> template_entries(const std::string& custom_blocks) {
  std::vector<TemplateEntry> out;
  const auto names = listing(custom_blocks, [](const fs::directory_entry& e) {
    return ends_with(e.path().filename().string(), ".xlr");
  });
  for (const std::string& n : names) {
    if (int(out.size()) == kMaxTemplates) break;
    const std::string stem = n.substr(0, n.rfind('.'));
    TemplateEntry t;
    t.file = custom_blocks + "/" + n;
    t.on = picture_or_default(custom_blocks, stem + ".xpm");
    t.off = picture_or_default(custom_blocks, stem + "_dis.xpm");
    const auto dash = n.rfind('-');
    if (dash != std::string::npos) {
      // The first dot after the last dash ends the tooltip: "03-sp3-linear.xlr" gives "linear",
      // and "a-b.c.xlr" gives "b".
      const auto dot = n.find('.', dash);
      if (dot != std::string::npos) t.tooltip = n.substr(dash + 1, dot - dash - 1);
    }
    out.push_back(std::move(t));
  }
  return out;
}

ConfigChoice choose_configuration(int element, bool unrestricted, int hybrid_index,
                                  const std::function<bool(int)>& block_readable) {
  ConfigChoice c;
  int first = -1;
  for (int i = 0; i < kConfigButtons; ++i) {
    // When unrestricted, block_readable is not called and every button is available, so `first`
    // becomes 0. The hybrid index therefore counts only when no block at all is readable.
    c.available[std::size_t(i)] = unrestricted || block_readable(i);
    if (c.available[std::size_t(i)] && first < 0) first = i;
  }
  if (element == kCarbon) c.chosen = 17;
  else if (element == kNitrogen) c.chosen = 15;
  else if (first >= 0) c.chosen = first;
  else c.chosen = std::clamp(hybrid_index, 0, kConfigButtons - 1);
  return c;
}

DefaultTypes default_types(int element) {
  if (element < 0 || element >= config_num) return {kSybylNotGiven, kUffNotGiven};
  return {sybyl_types[std::size_t(element)], uff_types[std::size_t(element)]};
}

std::unique_ptr<Model> load_configuration(const Config& c, bool uff, int element, int index,
                                          const std::string& template_file, std::ostream& err) {
  std::ostringstream echo;
  ReadFlags flags;
  if (element >= 0 && !c.basic_blocks_path.empty()) {
    // Templates can outnumber the 22 configurations, so a higher button index falls back to block
    // 21. A block that reads but holds no atoms falls through to the template.
    const std::string block =
        element_block_path(c.basic_blocks_path, uff, element, std::min(index, kConfigButtons - 1));
    if (readable(block))
      if (auto m = get_input(block, flags, c, echo, err); m && m->n_atoms > 0) return m;
  }
  if (template_file.empty() || !readable(template_file)) return nullptr;
  auto m = get_input(template_file, flags, c, echo, err);
  if (!m || m->n_atoms == 0) return nullptr;
  const DefaultTypes t = default_types(element);
  // Clears every atom, atom 0 included, so this must run before the element's types are set below.
  // With a negative element all atoms stay untyped.
  for (int i = 0; i < m->n_atoms; ++i) {
    m->atom_sybyl_types[std::size_t(i)] = kSybylNotGiven;
    m->atom_uff_types[std::size_t(i)] = kUffNotGiven;
  }
  if (element >= 0) {
    m->atom_types[0] = element;
    m->atom_sybyl_types[0] = t.sybyl;
    m->atom_uff_types[0] = t.uff;
  }
  return m;
}

std::vector<std::string> fragment_tabs(std::vector<std::string> folders) {
  std::sort(folders.begin(), folders.end());
  // 39 folders leave room for the user's tab. The cut comes before the move, so a folder sorted
  // beyond the limit is dropped whatever its name.
  if (folders.size() > std::size_t(kMaxFragmentTabs - 1)) folders.resize(kMaxFragmentTabs - 1);
  const auto it = std::find(folders.begin(), folders.end(), "ORGANOMETALLICS");
  // Moves only when at least two folders follow: A, ORGANOMETALLICS, P, R becomes A, P,
  // ORGANOMETALLICS, R. With one follower it is already in place, and as the last folder it stays
  // last. The name is copied first because erase invalidates the iterator.
  if (it != folders.end() && folders.end() - it > 2) {
    std::string om = *it;
    folders.erase(it);
    folders.insert(folders.end() - 1, om);
  }
  folders.push_back(kUserLibTab);
  return folders;
}

std::vector<std::string> fragment_folders(const std::string& fragment_lib) {
  return listing(fragment_lib, [](const fs::directory_entry& e) {
    std::error_code ec;
    return e.is_directory(ec);
  });
}

std::string fragment_tab_dir(const Config& c, const std::string& tab) {
  return tab == kUserLibTab ? c.user_fragmentlib_path : c.fragmentlib_path + "/" + tab;
}

std::vector<std::string> fragment_names(const std::string& dir) {
  std::vector<std::string> out = listing(dir, [](const fs::directory_entry& e) {
    return ends_with(e.path().filename().string(), ".xlf");
  });
  for (std::string& n : out) n.erase(n.rfind('.'));
  return out;
}

std::string add_ext_user_fragment(const std::string& text) {
  if (text.empty() || text.find(".xlf") != std::string::npos) return text;
  return text + ".xlf";
}

// find_attach_atom is the edits' (edit.cpp).

float segment_zoom(const Molecule& m, bool block) {
  if (block) return 10.0f;
  const double hx = (m.box_max[0] - m.box_min[0]) * 0.5;
  const double hy = (m.box_max[1] - m.box_min[1]) * 0.5;
  // The factor is 1 + sqrt(2), the cotangent of 22.5 degrees, which is half of a 45 degree view
  // angle. A half extent of 6 gives about 14.5; one of 4 gives 9.7, raised to 10.
  const float r = float(2.414213562373095 * std::max(hx, hy));
  return std::max(10.0f, r);
}

void center_segment(Molecule& m) {
  if (m.n_atoms == 0) return;
  for (int k = 0; k < 3; ++k) {
    double lo = 1000.0, hi = -1000.0;
    for (int i = 0; i < m.n_atoms; ++i) {
      lo = std::min(lo, m.atom_coords[i][k]);
      hi = std::max(hi, m.atom_coords[i][k]);
    }
    // The middle of the extremes, not the mean: atoms at 0, 1 and 5 move to -2.5, -1.5 and 2.5.
    const double mid = lo + (hi - lo) * 0.5;
    for (int i = 0; i < m.n_atoms; ++i) m.atom_coords[i][k] -= mid;
  }
}

float segment_zoom_drag(float zoom, int y, float y0, int h) {
  if (h <= 0) return zoom;
  // A drag over the full height changes the zoom by 40; from 100 to 150 in a height of 200 it adds
  // 10.
  return std::clamp(zoom + 40.0f * (float(y) - y0) / float(h), 5.0f, 120.0f);
}

int choose_attach_atom(const Molecule& m, const std::vector<SegmentHit>& hits, int current) {
  int best = current;
  bool found = false;
  unsigned best_depth = 0;
  for (const SegmentHit& h : hits) {
    if (h.name < 0 || h.name >= m.n_atoms) continue;
    int code = 0;
    if (bond_count(m, h.name, &code) != 1) continue;
    // `found` lets the first qualifying hit win at any depth. The strict comparison then keeps the
    // earlier of two hits at equal depth.
    if (!found || h.depth < best_depth) {
      best = h.name;
      best_depth = h.depth;
      found = true;
    }
  }
  return best;
}

}  // namespace orvane
