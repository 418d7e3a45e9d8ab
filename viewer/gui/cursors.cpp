#include "viewer/gui/cursors.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "viewer/core/services.h"

namespace orvane {

namespace {

constexpr int kSize = 25;
using Bits = std::array<std::array<bool, kSize>, kSize>;  // [y][x]

void dot(Bits& b, int x, int y) {
  if (x >= 0 && x < kSize && y >= 0 && y < kSize) b[std::size_t(y)][std::size_t(x)] = true;
}
void line(Bits& b, int x0, int y0, int x1, int y1) {
  const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= n; ++i)
    dot(b, x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0));
}
void ring(Bits& b, int cx, int cy, int r, double from = 0.0, double to = 2.0 * M_PI) {
  for (int i = 0; i <= 64; ++i) {
    const double t = from + (to - from) * i / 64.0;
    dot(b, cx + int(std::lround(r * std::cos(t))), cy + int(std::lround(r * std::sin(t))));
  }
}
// The cross of the plus cursors, at the hot spot.
void plus(Bits& b) {
  line(b, 5, 0, 5, 10);
  line(b, 0, 5, 10, 5);
}

// The drawings; a letter-like mark tells the plus cursors apart.
Bits drawing(const std::string& name) {
  Bits b{};
  if (name == "zoom") {
    ring(b, 5, 5, 5);
    line(b, 9, 9, 16, 16);
    line(b, 10, 9, 17, 16);
  } else if (name == "plus_i") {
    plus(b);
    line(b, 15, 12, 15, 22);
    dot(b, 15, 10);
  } else if (name == "plus_r") {
    plus(b);
    line(b, 13, 12, 13, 22);
    ring(b, 16, 15, 3, M_PI, 2.0 * M_PI);
  } else if (name == "plus_no") {
    plus(b);
    line(b, 12, 12, 22, 22);
    line(b, 22, 12, 12, 22);
  } else if (name == "plus_c") {
    plus(b);
    ring(b, 17, 17, 5, 0.6, 2.0 * M_PI - 0.6);
  } else if (name == "plus_a") {
    plus(b);
    line(b, 12, 22, 17, 12);
    line(b, 17, 12, 22, 22);
    line(b, 14, 18, 20, 18);
  } else if (name == "bond_break") {
    line(b, 5, 5, 11, 11);
    line(b, 15, 15, 21, 21);
    line(b, 10, 16, 16, 10);
  } else if (name == "bond_length") {
    line(b, 5, 5, 21, 21);
    line(b, 5, 5, 5, 10);
    line(b, 5, 5, 10, 5);
    line(b, 21, 21, 21, 16);
    line(b, 21, 21, 16, 21);
  } else if (name == "bond_torsion") {
    line(b, 5, 5, 5, 20);
    ring(b, 5, 12, 7, -M_PI / 2, M_PI / 2);
    line(b, 5, 19, 9, 16);
  } else if (name == "bond_rotate") {
    ring(b, 12, 12, 7, 0.3, 2.0 * M_PI - 0.3);
    line(b, 5, 5, 19, 19);
  }
  return b;
}

GdkCursor* make_drawn(const std::string& name) {
  const Bits fg = drawing(name);
  GdkPixbuf* pix = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kSize, kSize);
  const int stride = gdk_pixbuf_get_rowstride(pix);
  guchar* px = gdk_pixbuf_get_pixels(pix);
  const guchar grey = guchar(45000 >> 8);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // the mask: the drawing and one pixel around it
      bool mask = false;
      for (int dy = -1; dy <= 1 && !mask; ++dy)
        for (int dx = -1; dx <= 1 && !mask; ++dx) {
          const int u = x + dx, v = y + dy;
          mask = u >= 0 && u < kSize && v >= 0 && v < kSize && fg[std::size_t(v)][std::size_t(u)];
        }
      guchar* p = px + y * stride + 4 * x;
      const bool on = fg[std::size_t(y)][std::size_t(x)];
      p[0] = p[1] = p[2] = on ? 0 : grey;
      p[3] = mask ? 255 : 0;
    }
  GdkCursor* c = gdk_cursor_new_from_pixbuf(gdk_display_get_default(), pix, 5, 5);
  g_object_unref(pix);
  return c;
}

const char* drawn_name(CursorShape s) {
  switch (s) {
    case CursorShape::zoom: return "zoom";
    case CursorShape::plus_i: return "plus_i";
    case CursorShape::bond_break: return "bond_break";
    case CursorShape::plus_r: return "plus_r";
    case CursorShape::plus_no: return "plus_no";
    case CursorShape::plus_c: return "plus_c";
    case CursorShape::plus_a: return "plus_a";
    default: return nullptr;
  }
}

GdkCursor* standard(CursorShape s) {
  GdkCursorType t;
  switch (s) {
    case CursorShape::left_ptr: t = GDK_LEFT_PTR; break;
    case CursorShape::question_arrow: t = GDK_QUESTION_ARROW; break;
    case CursorShape::fleur: t = GDK_FLEUR; break;
    case CursorShape::crosshair: t = GDK_CROSSHAIR; break;
    case CursorShape::exchange: t = GDK_EXCHANGE; break;
    case CursorShape::circle: t = GDK_CIRCLE; break;
    default: return nullptr;
  }
  return gdk_cursor_new_for_display(gdk_display_get_default(), t);
}

}  // namespace

GdkCursor* drawn_cursor(const char* name) {
  static std::map<std::string, GdkCursor*> made;  // live for the run
  static const char* const kNames[] = {"zoom",    "plus_i",     "bond_break",  "plus_r",
                                       "plus_no", "plus_c",     "plus_a",      "bond_length",
                                       "bond_torsion", "bond_rotate"};
  if (!name) return nullptr;
  for (const char* n : kNames)
    if (std::strcmp(n, name) == 0) {
      auto it = made.find(n);
      if (it == made.end()) it = made.emplace(n, make_drawn(n)).first;
      return it->second;
    }
  return nullptr;
}

GdkCursor* cursor_of_slot(int slot) {
  static std::array<GdkCursor*, kCursorSlots> table{};
  static bool filled = false;
  if (!filled) {
    for (int k = 0; k < kCursorSlots; ++k) {
      const CursorShape s = cursor_shape(k);
      table[std::size_t(k)] = drawn_name(s) ? drawn_cursor(drawn_name(s)) : standard(s);
    }
    for (const char* extra : {"bond_length", "bond_torsion", "bond_rotate"}) drawn_cursor(extra);
    filled = true;
  }
  if (slot < 0 || slot >= kCursorSlots) slot = 0;
  return table[std::size_t(slot)];
}

void set_cursor_icon(BModel* m, GdkWindow* w, int button_state, int modifiers, int mode,
                     int current) {
  int event_action = 0;
  if (mode > 1)
    if (auto f = builder_services().current_action) event_action = f(button_state, modifiers, m);
  gdk_window_set_cursor(w, cursor_of_slot(cursor_slot(mode, current, event_action)));
}

}  // namespace orvane
