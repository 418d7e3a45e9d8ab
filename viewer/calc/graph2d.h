// What a 2-D graph area draws, as plain data: lines, line strips, loops,
// points, arrows and texts in the area's pixels (origin at the lower left,
// y upwards). The display layer replays the list; tests read it.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace orvane {

using Rgba = std::array<float, 4>;

struct GLine {
  float x0, y0, x1, y1;
  Rgba color;
  float width;
};
struct GPoint {
  float x, y;
};
struct GStrip {
  std::vector<GPoint> pts;
  Rgba color;
  float width;
  bool loop = false;  // a closed loop instead of a strip
};
struct GDot {
  float x, y;
  Rgba color;
  float size;
};
struct GArrow {  // the small arrow glyph pointing up at (x, y)
  float x, y;
  Rgba color;
  float width;
};
struct GText {
  int x, y;
  std::string text;
  Rgba color;
};

struct DrawList {
  std::vector<GLine> lines;
  std::vector<GStrip> strips;
  std::vector<GDot> dots;
  std::vector<GArrow> arrows;
  std::vector<GText> texts;
};

inline Rgba rgba(const std::array<float, 3>& c, float a) { return {c[0], c[1], c[2], a}; }

// printf into a std::string (bounded by the formatted length).
std::string strf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The tick step of an axis: n = span / 100 ticks (`n0`), step d =
// 100 * ((trunc(span) / n) / 100) in integer divisions, n lowered while d is
// 0 and n > 1; 0 when there is no step.
int minor_tick_step(int n0, double span);

}  // namespace orvane
