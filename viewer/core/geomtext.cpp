/*
 * Formats molecule geometries as text in three layouts, each filling a buffer that the caller
 * passes in and whose old content is dropped. Every line is added through appendf, which measures
 * the text before it writes. The Z-matrix and the input deck convert bohr to angstrom, while the
 * "$coord" block stays in bohr and names the factor in its head line.
 */
#include "viewer/core/geomtext.h"

#include <cstdarg>
#include <cstdio>

#include "viewer/core/elements.h"
#include "viewer/core/vectors.h"

namespace orvane {

namespace {

// Appends one printf-formatted piece, however long.
void appendf(std::string& buf, const char* format, ...) {
  // The measuring pass uses up ap, so the second pass needs its own copy.
  va_list ap, again;
  va_start(ap, format);
  va_copy(again, ap);
  const int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  if (n > 0) {
    const std::size_t at = buf.size();
    // vsnprintf also writes a zero byte; the extra place holds it and is cut off afterwards.
    buf.resize(at + std::size_t(n) + 1);
    std::vsnprintf(buf.data() + at, std::size_t(n) + 1, format, again);
    buf.resize(at + std::size_t(n));
  }
  va_end(again);
}

}  // namespace

// For example, 200 becomes 160.
double zmat_angle(double degrees) { return degrees > 180.0 ? 360.0 - degrees : degrees; }

void print_zmat(std::string& buf, const Rows2<double>& coords,
                std::span<const std::string> symbols, int n_atoms) {
  buf.clear();
  for (int i = 0; i < n_atoms; ++i) {
    const char* s = symbols[std::size_t(i)].c_str();
    if (i == 0) {
      appendf(buf, "%-2s\n", s);
      continue;
    }
    const double d = get_distance(coords[i], coords[i - 1]) * kAngstromPerBohr;
    if (i == 1) {
      appendf(buf, "%-2s %3d %9.4lf\n", s, 1, d);
      continue;
    }
    const double a = zmat_angle(xal_bend(coords[i], coords[i - 1], coords[i - 2]));
    // The first three atoms lack some references, so their lines are shorter. Atom index i refers
    // to index i - 1, which is number i when counted from 1: for i = 3 the references are 3, 2 and
    // 1.
    if (i == 2) {
      appendf(buf, "%-2s %3d %9.4lf %3d %9.4lf\n", s, 2, d, 1, a);
      continue;
    }
    const double t = xal_torsion(coords[i], coords[i - 1], coords[i - 2], coords[i - 3]);
    appendf(buf, "%-2s %3d %9.4lf %3d %9.4lf %3d %9.4lf\n", s, i, d, i - 1, a, i - 2, t);
  }
}

void print_inp(std::string& buf, const Rows2<double>& coords,
               std::span<const std::string> symbols, int n_atoms) {
  buf = "GEOM=XAL\n";
  for (int i = 0; i < n_atoms; ++i) {
    const double* c = coords[i];
    appendf(buf, "%-2s  %10.6lf   %10.6lf   %10.6lf\n", symbols[std::size_t(i)].c_str(),
            c[0] * kAngstromPerBohr, c[1] * kAngstromPerBohr, c[2] * kAngstromPerBohr);
  }
}

std::size_t print_coord(std::string& buf, const Rows2<double>& coords,
                        std::span<const std::string> symbols,
                        std::span<const std::int32_t> elements, int n_atoms) {
  buf.clear();
  appendf(buf, "$coord %f\n", kAngstromPerBohr);
  for (int i = 0; i < n_atoms; ++i) {
    const double* c = coords[i];
    const int e = elements[std::size_t(i)];
    // An element number outside the table gets mass 0 instead of a read past its end.
    const double mass = e >= 0 && e < config_num ? double(config_weight(e)) : 0.0;
    appendf(buf, "%-3s%27.14f%20.14f%20.14f%20.14f%20.14f\n", symbols[std::size_t(i)].c_str(),
            c[0], c[1], c[2], double(e + 1), mass);
  }
  // Resizing buf to this length would remove the closing "$end" again.
  const std::size_t before_end = buf.size();
  buf += "$end";
  return before_end;
}

}  // namespace orvane
