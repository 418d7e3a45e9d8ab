/*
 * Applies the selected vibration mode to a model: as a shifted atom position, as arrows, and as
 * the text and command line for the builder. The display block drives it through freq_sel, distort
 * and distort_reverse, and the model itself is only read. Without a valid selection, distort_coord
 * returns zeros and mode_arrows an empty list, while the hand-off text falls back to the stored
 * coordinates.
 */
#include "viewer/calc/vibmode.h"

#include <cmath>
#include <ostream>

#include "viewer/calc/scene.h"
#include "viewer/core/buildfile.h"
#include "viewer/core/elements.h"
#include "viewer/core/fftypes.h"
#include "viewer/core/launch.h"

namespace orvane {

namespace {

// Guards the row index into the mode tables. A selection of -1 fails, and so does one beyond the
// current number of modes.
bool mode_selected(const PropBlock& p, const DispBlock& d) {
  return d.freq_sel >= 0 && d.freq_sel < p.n_modes;
}

// x + a * v with the product in single precision.
void add_scaled(const double* x, const float* v, float a, double* out) {
  for (int k = 0; k < 3; ++k) out[k] = x[k] + double(a * v[k]);
}

// Keeps the part before the first blank, at most 9 characters; a null name becomes empty.
std::string cut_name(const char* s) {
  std::string n(s ? s : "");
  const auto blank = n.find(' ');
  if (blank != std::string::npos) n.resize(blank);
  if (n.size() > 9) n.resize(9);
  return n;
}

}  // namespace

void distort_coord(const Model& m, int i, double* out) {
  // Zeros stand for no result, not for no shift: on success out holds the full position, not the
  // offset.
  out[0] = out[1] = out[2] = 0.0;
  if (i < 0 || i >= m.n_atoms || !m.props || !m.props->disp) return;
  const PropBlock& p = *m.props;
  const DispBlock& d = *p.disp;
  if (!mode_selected(p, d)) return;
  const float a = d.distort_reverse ? -d.distort : d.distort;
  add_scaled(m.atom_coords[i], p.normal_modes(d.freq_sel, i), a, out);
}

std::vector<ModeArrow> mode_arrows(const Model& m, int style) {
  std::vector<ModeArrow> out;
  if (!m.props || !m.props->disp) return out;
  const PropBlock& p = *m.props;
  const DispBlock& d = *p.disp;
  if (!mode_selected(p, d)) return out;
  const Rows3<float>& modes = d.show_sqm ? p.sqm_normal_modes : p.normal_modes;
  const double s = d.distort_reverse ? -1.0 : 1.0;
  const std::span<const std::int32_t> elements(m.atom_types.data(), std::size_t(m.n_atoms));
  for (int i = 0; i < m.n_atoms; ++i) {
    const float* v = modes(d.freq_sel, i);
    const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    // An atom at rest has no direction, and the division by len below needs a nonzero length.
    // Written this way, the test also skips NaN.
    if (!(len > 0)) continue;
    // The arrow starts at the atom centre, so the 1.2 radii carry its tip beyond the atom radius
    // however small the motion is.
    const double L = 5 * len + 1.2 * get_atom_radius(style, elements, i, m.n_atoms);
    ModeArrow a{i, {}, {}, {}};
    for (int k = 0; k < 3; ++k) {
      a.from[k] = m.atom_coords[i][k];
      a.dir[k] = s * v[k] / len * L;
      a.tip[k] = a.from[k] + a.dir[k];
    }
    out.push_back(a);
  }
  return out;
}

std::string handoff_sybyl_name(int type) {
  if (type < 0 || type >= kSybylTypes) return {};
  return cut_name(sybyl_config_name[std::size_t(type)]);
}

std::string handoff_uff_name(int type) {
  if (type < 0 || type >= kUffTypes) return "  ";
  // An unnamed type and one out of range look the same in the file: two blanks, where the Sybyl
  // name would be empty.
  std::string n = cut_name(uff_config_name[std::size_t(type)]);
  return n == "unknown" ? "  " : n;
}

bool distortion_handoff_text(const Model& m, std::string& text, std::ostream& err) {
  const int n = m.n_atoms;
  Rows2<double> pos;
  // At least one row is requested, so a model without atoms does not ask for an empty table.
  if (!pos.alloc(n > 0 ? n : 1, 3)) {
    err << "Failed to allocate memory for geometry!\n";
    return false;
  }
  const PropBlock* p = m.props.get();
  const DispBlock* d = p ? p->disp.get() : nullptr;
  const std::size_t count = std::size_t(n);
  std::vector<std::string> sym(count), syb(count), uff(count);
  const bool sel = p && d && mode_selected(*p, *d);
  const float a = d ? (d->distort_reverse ? -d->distort : d->distort) : 0.0f;
  for (int i = 0; i < n; ++i) {
    const std::size_t k = std::size_t(i);
    sym[k] = std::string(config_name(m.atom_types[k]), 2);
    syb[k] = handoff_sybyl_name(m.atom_sybyl_types[k]);
    uff[k] = handoff_uff_name(m.atom_uff_types[k]);
    // The unscaled modes are used whatever show_sqm says, as in distort_coord, so the text matches
    // the distorted geometry.
    if (sel)
      add_scaled(m.atom_coords[i], p->normal_modes(d->freq_sel, i), a, pos[i]);
    else
      for (int c = 0; c < 3; ++c) pos[i][c] = m.atom_coords[i][c];
  }
  print_xlb(text, pos, sym, syb, uff, m.bonds, n, m.n_bonds);
  return true;
}

std::vector<std::string> builder_handoff_argv(const Config& c) {
  if (c.builder_path.empty()) return {};
  std::vector<std::string> argv{c.builder_path};
  for (std::string& w : split_command(c.builder_param)) argv.push_back(std::move(w));
  // The mark must stay last, after the user's own parameters.
  argv.push_back("-");
  return argv;
}

}  // namespace orvane
