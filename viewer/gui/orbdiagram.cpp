/*
 * Draws one horizontal line per orbital at the height of its energy, with titles and an energy
 * axis, using immediate-mode GL in pixel coordinates from the bottom left. The range comes from
 * the model and the zoom of the view. While a rubber band is open the levels are drawn twice:
 * dimmed over the whole range, then in full colour over the energies the band covers. The mapping
 * from a height back to an energy serves both the band here and the mouse handling of the window.
 */
#include "viewer/gui/orbdiagram.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "viewer/core/config.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/surface.h"
#include "viewer/surf/gridvalues.h"
#include "viewer/surf/orbwin.h"

namespace orvane {

namespace {

// The raster position takes over the colour current at this call, so the colour must be set before
// the text is placed.
void text_at(double x, double y, const std::string& s) {
  glRasterPos2d(x, y);
  for (char c : s) glutBitmapCharacter(GLUT_BITMAP_HELVETICA_10, static_cast<unsigned char>(c));
}

void fg_colour() {
  const RGB& c = conf().foreg_RGB;
  glColor4f(c[0], c[1], c[2], 1.0f);
}

// One drawing of the levels, the titles and (full colour only) the axis.
void draw_orb_graph(const Model& m, double low, double high, const float rgba[4], int w, int h,
                    bool axis) {
  const PropBlock& p = *m.props;
  const DispBlock& d = *p.disp;
  const int kind = d.orb_kind, spin = d.orb_type;
  const bool natural = kind == 2;
  const EnergyRange r{low, high};
  fg_colour();
  text_at(7, h - 15, "Energy Levels");
  text_at(7, h - 30, diagram_subtitle(p, kind, spin));
  if (d.orb_sel >= 0) text_at(7, 10, orbital_caption(p, kind, spin, d.orb_sel));
  const Buffer<float>* e = orbital_values(p, kind, spin);
  if (e) {
    auto line = [&](int k) {
      const double v = (*e)[std::size_t(k)];
      const double y = level_height(v, r, h, natural);
      glBegin(GL_LINES);
      glVertex2d(55, y);
      glVertex2d(w - 15, y);
      glEnd();
    };
    // The small tolerance keeps the levels that lie exactly on an end of the range from being lost
    // to rounding; natural orbitals are never filtered.
    auto inside = [&](int k) {
      const double v = (*e)[std::size_t(k)];
      return natural || (v >= low - 0.00001 && v <= high + 0.00001);
    };
    const int n = std::min<int>(p.n_orbitals, int(e->size()));
    glLineWidth(1.0f);
    glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
    for (int k = 0; k < n; ++k)
      if (inside(k) && k != d.orb_sel) line(k);
    // The selected level was left out of the loop and comes last, so its thicker red line lies on
    // top of close neighbours.
    if (d.orb_sel >= 0 && d.orb_sel < n && inside(d.orb_sel)) {
      glLineWidth(2.0f);
      glColor4f(1, 0, 0, rgba[3]);
      line(d.orb_sel);
      glLineWidth(1.0f);
    }
  }
  if (!axis) return;
  fg_colour();
  glBegin(GL_LINES);
  glVertex2d(55, 30);
  glVertex2d(55, h - 40);
  glVertex2d(52, 35);
  glVertex2d(55, 35);
  glVertex2d(52, h - 45);
  glVertex2d(55, h - 45);
  glEnd();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%7.3f", low);
  text_at(10, 35, buf);
  std::snprintf(buf, sizeof buf, "%7.3f", high);
  text_at(10, h - 45, buf);
  if (!natural && low < 0.0 && high > 0.0) {
    const double y0 = level_height(0.0, r, h, false);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(3, 0xAAAA);
    glBegin(GL_LINES);
    glVertex2d(47, y0);
    glVertex2d(w - 15, y0);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    // The zero label would run into an end label less than 9 pixels away, so it moves to the right
    // edge as a bare "0". With h = 500 the end labels sit at 35 and 455; a zero line at 40 is only
    // 5 away.
    if (y0 - 35 < 9 || (h - 45) - y0 < 9) {
      text_at(w - 12, y0, "0");
    } else {
      std::snprintf(buf, sizeof buf, "%7.3f", 0.0);
      text_at(10, y0, buf);
    }
  }
}

EnergyRange range_of(const Model& m, const DiagramView& v) {
  const PropBlock& p = *m.props;
  return diagram_range(p, p.disp->orb_kind, p.disp->orb_type, v.zoom, v.top, v.bot);
}

}  // namespace

// The axis runs from 35 pixels above the bottom to 45 below the top. With h = 480, H is 400: y =
// 445 gives r.low and y = 45 gives r.high. Heights beyond the axis extrapolate past the range.
double diagram_energy_at(const Model& m, const DiagramView& v, int y, int h) {
  const EnergyRange r = range_of(m, v);
  const double H = h - 80;
  return r.low + ((h - y) - 35.0) / H * (r.high - r.low);
}

void draw_orbital_diagram(const Model& m, const DiagramView& v, int w, int h) {
  if (!m.props || !m.props->disp) return;
  begin_flat_area(w, h, conf().menug_RGB.data());
  glDisable(GL_LIGHTING);
  const RGB& pc = conf().plotc_RGB;
  const float full[4] = {pc[0], pc[1], pc[2], 1.0f};
  const EnergyRange r = range_of(m, v);
  if (v.band[0] == v.band[1]) {
    draw_orb_graph(m, r.low, r.high, full, w, h, true);
  } else {
    // the band, the diagram dimmed, then the band's range in full colour
    glColor4f(1, 1, 1, 1);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(3, 0xAAAA);
    glBegin(GL_LINE_LOOP);
    glVertex2d(20, h - v.band[0]);
    glVertex2d(w - 10, h - v.band[0]);
    glVertex2d(w - 10, h - v.band[1]);
    glVertex2d(20, h - v.band[1]);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    const float dim[4] = {pc[0] * 0.3f, pc[1] * 0.3f, pc[2] * 0.3f, 0.5f};
    draw_orb_graph(m, r.low, r.high, dim, w, h, false);
    double a = diagram_energy_at(m, v, int(v.band[0]), h), b = diagram_energy_at(m, v, int(v.band[1]), h);
    // Heights count from the top, so a band dragged downwards gives the higher energy first.
    if (a > b) std::swap(a, b);
    draw_orb_graph(m, a, b, full, w, h, true);
  }
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
}

}  // namespace orvane
