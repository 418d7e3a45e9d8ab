/*
 * Turns the orbital energies and occupations of a PropBlock into list rows, diagram positions and
 * captions, with no state of its own. orbital_values picks the buffer and value_at reads it,
 * giving 0.0 for anything absent, so missing energies do not stop the list or the captions. Row
 * texts are parsed back by row_selection, and pick_level finds a line through level_height, so a
 * change to either format must be made on both sides.
 */
#include "viewer/surf/orbwin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "viewer/surf/gridvalues.h"

namespace orvane {

namespace {

constexpr double kEv = 27.211383;

// The number comes first because row_selection reads it back. With homo 4, index 4 gives " 5 H"
// and index 5 gives " 6 L".
std::string row_text(int index, int homo, bool marks) {
  char buf[32];
  if (!marks) {
    std::snprintf(buf, sizeof buf, " %d", index + 1);
    return buf;
  }
  std::snprintf(buf, sizeof buf, " %d %s", index + 1,
                index == homo ? "H" : index == homo + 1 ? "L" : "");
  return buf;
}

double value_at(const Buffer<float>* v, int i) {
  return v && v->valid() && i >= 0 && std::size_t(i) < v->size() ? double((*v)[std::size_t(i)]) : 0.0;
}

}  // namespace

// Slots 0 to 3 pair alpha and beta for kinds 0 and 1, so kind 1 with spin 1 is slot 3; natural
// orbitals have slot 4 for either spin.
const Buffer<float>* orbital_values(const PropBlock& p, int kind, int spin) {
  const int slot = kind == 2 ? 4 : 2 * std::clamp(kind, 0, 1) + (spin == 1 ? 1 : 0);
  const Buffer<float>& b = p.mo_energies[std::size_t(slot)];
  return b.valid() ? &b : nullptr;
}

int homo_of(const PropBlock& p, int spin) {
  return spin == 1 && p.mo_coefs[1].valid() ? p.homo_beta : p.homo_alpha;
}

int default_top(const PropBlock& p) { return std::min(p.homo_alpha + 10, p.n_orbitals - 1); }

std::vector<OrbitalRow> orbital_rows(const PropBlock& p, bool full_view) {
  std::vector<OrbitalRow> rows = {{"OFF", kSelNone, false}, {"Elect. D.", kSelDensity, false}};
  if (p.mo_coefs[1].valid()) rows.push_back({"Spin D.", kSelSpin, false});
  if (p.n_orbitals <= 0 || p.homo_alpha < 0) return rows;
  const Buffer<float>* e = orbital_values(p, 0, 0);
  const int top = default_top(p);
  if (full_view)
    for (int m = p.n_orbitals - 1; m > top; --m) rows.push_back({row_text(m, p.homo_alpha, false), m, true});
  // m runs on into the next loop, so the core rows start where this one stopped; without energies
  // each value reads 0.0 and it goes down to index 0.
  int m = top;
  for (; m >= 0 && value_at(e, m) > kCoreEnergy; --m)
    rows.push_back({row_text(m, p.homo_alpha, true), m, m > p.homo_alpha});
  if (full_view)
    for (; m >= 0; --m) rows.push_back({row_text(m, p.homo_alpha, false), m, m > p.homo_alpha});
  return rows;
}

int row_selection(const std::string& text) {
  if (text == "OFF") return kSelNone;
  if (text == "Elect. D.") return kSelDensity;
  if (text == "Spin D.") return kSelSpin;
  // atoi stops at the blank after the number: " 5 H" gives 4.
  return std::atoi(text.c_str()) - 1;
}

double iso_from_slider(double v, int sel) {
  return std::log(1.0 + v) * (sel == kSelSpin ? 0.0015 : 0.1);
}

bool level_resets(int last, int sel) {
  return last == -100 || sel == kSelDensity || sel == kSelSpin || (sel >= 0 && last < 0);
}

EnergyRange diagram_range(const PropBlock& p, int kind, int spin, const float zoom[2], int top,
                          int bot) {
  const Buffer<float>* e = orbital_values(p, kind, spin);
  if (zoom[0] == 0.0f && zoom[1] == 0.0f) return {kCoreEnergy, value_at(e, top)};
  if (zoom[0] == kFullZoom && zoom[1] == kFullZoom) return {value_at(e, bot), value_at(e, top)};
  return {zoom[0], zoom[1]};
}

double level_height(double e, EnergyRange r, int h, bool natural) {
  // 80 is the 35 pixels below plus the 45 above: with h 480, occupation 2 lies at 35 and 0 at 435.
  const double H = h - 80;
  if (natural) return 35.0 + H * (1.0 - e / 2.0);
  return 35.0 + H * (e - r.low) / (r.high - r.low);
}

int pick_level(const PropBlock& p, int kind, int spin, EnergyRange r, int shown, int x, int y,
               int w, int h) {
  if (x <= 25 || x >= w - 10) return -1;
  const Buffer<float>* e = orbital_values(p, kind, spin);
  if (!e) return -1;
  const bool natural = kind == 2;
  for (int m = 0; m <= shown && m < p.n_orbitals; ++m) {
    const double v = value_at(e, m);
    if (!natural && (v < r.low - 0.00001 || v > r.high + 0.00001)) continue;
    const int line = int(h - level_height(v, r, h, natural));
    if (std::abs(line - y) <= 2) return m;
  }
  return -1;
}

std::string diagram_subtitle(const PropBlock& p, int kind, int spin) {
  if (!p.mo_coefs[1].valid()) return "Closed Shell";
  static const char* kKind[3] = {"Molecular", "Localized", "Natural"};
  return std::string(kKind[std::clamp(kind, 0, 2)]) + " " + (spin == 1 ? "Beta" : "Alpha") +
         " Orbitals";
}

std::string orbital_caption(const PropBlock& p, int kind, int spin, int sel) {
  if (sel < 0 || sel >= p.n_orbitals) return "";
  const double v = value_at(orbital_values(p, kind, spin), sel);
  char buf[128];
  if (kind == 2)
    std::snprintf(buf, sizeof buf, "Orbital#%d  Occupancy=%7.3f", sel + 1, v);
  else
    std::snprintf(buf, sizeof buf, "Orbital#%d  E=%7.3f Eh (%7.3f eV)", sel + 1, v, v * kEv);
  std::string s = buf;
  // The marks follow the chosen spin, while the list uses alpha's.
  const int homo = homo_of(p, spin);
  if (sel == homo) s += " HOMO";
  if (sel == homo + 1) s += " LUMO";
  return s;
}

}  // namespace orvane
