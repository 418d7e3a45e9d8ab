#include "builder/core/conform.h"

#include <vector>

#include "properties/ffld/ffld.h"
#include "viewer/core/vectors.h"

namespace orvane {

namespace {
constexpr double kBohrToAngstrom = 0.52917706;
// Matrices are stored as the force-field routines index them: (i, j) at i + j n.
std::size_t at(int n, int i, int j) { return std::size_t(i) + std::size_t(j) * std::size_t(n); }
}  // namespace

double econform(Molecule& m, double cutoff, int setup, std::span<const int> adjacency,
                std::span<double> wells) {
  const int n = m.n_atoms;
  auto d_of = [&](int i, int j) {
    return get_distance(m.atom_coords[i], m.atom_coords[j]) * kBohrToAngstrom;
  };
  if (setup == 0) {
    std::vector<int> types(std::size_t(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
      std::int32_t& t = m.atom_sybyl_types[std::size_t(i)];
      if (t < 0) t = 32;
      types[std::size_t(i)] = t;
    }
    // The force field's pair set-up gives the wells of every non-excluded
    // pair; the bond lengths it also wants play no part here.
    const std::size_t nn = std::size_t(n) * std::size_t(n);
    std::vector<double> dist(nn, 0.0), rpar(nn, 0.0);
    xal::SybOptions opt;
    opt.blank_type_vdw = true;
    xal::sybstrpar(n, types, adjacency, dist, rpar, wells, opt);
    for (int i = 1; i < n; ++i)
      for (int j = 0; j < i; ++j)
        if (adjacency[at(n, i, j)] != 0 || d_of(i, j) > cutoff) wells[at(n, i, j)] = 0.0;
  }
  if (n < 2) return 0.0;
  double e = 0.0;
  for (int i = 1; i < n; ++i) {
    const double ri = xal::syb_vdw_radius(m.atom_sybyl_types[std::size_t(i)]);
    for (int j = 0; j < i; ++j) {
      if (adjacency[at(n, i, j)] != 0) continue;
      const double w = wells[at(n, i, j)];
      if (w == 0.0) continue;
      const double d = d_of(i, j);
      if (d >= cutoff) continue;
      const double a = (ri + xal::syb_vdw_radius(m.atom_sybyl_types[std::size_t(j)])) / d;
      const double a2 = a * a, a6 = a2 * a2 * a2;
      e += w * (a6 * a6 - 2.0 * a6);
    }
  }
  return e;
}

}  // namespace orvane
