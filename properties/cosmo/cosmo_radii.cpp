// Atomic radii of the cavity (cosmo_radii) and the radii file
// (cosmo_parseradii).
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/getatsym.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "properties/cosmo/cosmo.h"
#include "properties/cosmo/cosmoint.h"

namespace xal {

namespace {

constexpr int kTableZ = 92;  // the tables run over atomic numbers 1..92

// Radii in angstrom by atomic number (index z); 0 means none.
constexpr std::array<double, kTableZ + 1> make_cosmo_table() {
  std::array<double, kTableZ + 1> t{};
  t[1] = 1.3;    // H
  t[5] = 2.0475; // B
  t[6] = 2.0;    // C
  t[7] = 1.83;   // N
  t[8] = 1.72;   // O
  t[9] = 1.72;   // F
  t[14] = 2.457; // Si
  t[15] = 2.106; // P
  t[16] = 2.16;  // S
  t[17] = 2.05;  // Cl
  t[33] = 2.223; // As
  t[34] = 2.223; // Se
  t[35] = 2.16;  // Br
  t[53] = 2.32;  // I
  return t;
}
constexpr std::array<double, kTableZ + 1> make_bondi_table() {
  std::array<double, kTableZ + 1> t{};
  const struct {
    int z;
    double r;
  } rows[] = {{1, 1.2},   {2, 1.4},   {3, 1.82},  {4, 1.45},  {5, 1.8},   {6, 1.7},
              {7, 1.55},  {8, 1.52},  {9, 1.47},  {10, 1.54}, {11, 2.27}, {12, 1.73},
              {13, 2.3},  {14, 2.1},  {15, 1.8},  {16, 1.8},  {17, 1.75}, {18, 1.88},
              {19, 2.75}, {28, 1.63}, {29, 1.4},  {30, 1.39}, {31, 1.87}, {32, 2.19},
              {33, 1.85}, {34, 1.9},  {35, 1.85}, {36, 2.02}, {46, 1.63}, {47, 1.72},
              {48, 1.58}, {49, 1.93}, {50, 2.27}, {52, 2.06}, {53, 1.98}, {54, 2.16},
              {78, 1.75}, {79, 1.66}, {80, 1.55}, {81, 1.96}, {82, 2.02}, {92, 1.86}};
  for (const auto& r : rows) t[std::size_t(r.z)] = r.r;
  return t;
}
constexpr auto kCosmoRadius = make_cosmo_table();
constexpr auto kBondiRadius = make_bondi_table();

double table_radius(const std::array<double, kTableZ + 1>& t, int z) {
  return z >= 1 && z <= kTableZ ? t[std::size_t(z)] : 0.0;
}

constexpr int kRadiiLineLen = 120;

// The faulty line, then the first and last column of the faulty piece, on
// unit 6; stops with `why` and where the line stands.
[[noreturn]] void refuse_entry(std::string_view what, const std::string& line, int first, int last,
                               std::string_view why, const std::string& where) {
  io::write_line(6, fmt::ld({what}));
  io::write_line(6, fmt::ld({rtrim(line)}));
  io::write_line(6, fmt::ld({first, last}));
  fatalerr(1, "cosmo_parseradii", std::string(why) + " (" + where + ")");
}

}  // namespace

void cosmo_parseradii(std::string_view file, double* radius, int natoms) {
  cosmo_readradii(file, radius, natoms, false);
}

void cosmo_readradii(std::string_view file, double* radius, int natoms, bool deck_lines) {
  const std::string name = rtrim(file);
  const int unit = cosmo_free_unit(20, 99);
  if (unit == 0) fatalerr(1, "cosmo_parseradii", "cannot find a free channel");
  if (io::open(unit, name, {io::Status::Old}) != 0)
    fatalerr(1, "cosmo_parseradii", "COSMO: cannot open the radii file " + name);
  // Names and element symbols of the atoms, once.
  const auto count = static_cast<std::size_t>(natoms);
  std::vector<std::string> names(count), symbols(count);
  for (int i = 1; i <= natoms; ++i) {
    getatsymex(i, natoms, names[std::size_t(i - 1)]);
    getatsym1(i, natoms, symbols[std::size_t(i - 1)]);
  }
  std::string raw;
  int lineno = 0;
  std::string where;
  while (io::read_line(unit, raw) == 0) {
    ++lineno;
    where = deck_lines ? "the deck's line \"$radi" + rtrim(raw) + "\" after the cosm card"
                       : "file " + name + ", line " + std::to_string(lineno);
    // Columns 1..120, lower case; a leading "$radi" is blanked.
    std::string line = lower(pad(raw, kRadiiLineLen));
    int col = 1;  // 1-based scan position
    if (line.compare(0, 5, "$radi") == 0) {
      line.replace(0, 5, 5, ' ');
      col = 6;
    }
    auto at = [&](int c) { return line[std::size_t(c - 1)]; };
    while (col <= kRadiiLineLen) {
      int e = col;
      while (e <= kRadiiLineLen && at(e) != '=') ++e;
      if (e > kRadiiLineLen) break;
      int kb = e - 1;  // the key: after the last blank before "=" up to e-1
      while (kb >= 1 && at(kb) != ' ') --kb;
      const int k1 = kb + 1, k2 = e - 1;
      if (k2 < k1 || k2 - k1 + 1 > 8)
        refuse_entry("cosmo_parseradii, atomic symbol not valid in line", line, k1, k2,
                     "invalid atomic symbol", where);
      int v2 = e + 1;  // the value: from e+1 to the column before the next blank
      while (v2 <= kRadiiLineLen && at(v2) != ' ') ++v2;
      const int v1 = e + 1;
      --v2;
      if (v2 < v1)
        refuse_entry("cosmo_parseradii, radius not valid in line", line, v1, v2, "invalid radius",
                     where);
      const std::string key = line.substr(std::size_t(k1 - 1), std::size_t(k2 - k1 + 1));
      const std::string value = line.substr(std::size_t(v1 - 1), std::size_t(v2 - v1 + 1));
      double r = 0.0;
      if (!parse_real(value, r))
        refuse_entry("cosmo_parseradii, radius not valid in line", line, v1, v2, "invalid radius",
                     where);
      // A radius of 0 leaves the atom to the tables; below 0 there is no sphere.
      if (r < 0.0)
        refuse_entry("cosmo_parseradii, radius not valid in line", line, v1, v2,
                     "invalid radius: " + key + "=" + value +
                         " is below 0 (radius in angstrom; 0 takes the table's radius)",
                     where);
      const std::string key8 = pad(key, 8);
      for (int i = 0; i < natoms; ++i) {
        if (names[std::size_t(i)] == key8) radius[i] = r;
        if (key.size() < 3 && symbols[std::size_t(i)] == key8 && radius[i] == 0.0) radius[i] = r;
      }
      col = v2 + 1;
    }
  }
  io::close(unit);
}

void cosmo_radii(int natoms, double* radius, double* coord, int* nucchg, int& maxnps,
                 int& nratom) {
  const double angs = getrvalf(key::angs);
  const std::string type = pad(getchvalf(key::c_cradt), 5);
  for (int i = 0; i < natoms; ++i) radius[i] = 0.0;
  if (type == "user " || type == "userb" || type == "file ")
    cosmo_readradii(getchvalf(key::c_cradi), radius, natoms, type != "file ");
  const bool bondi = type == "bondi" || type == "userb";
  const int inuc = getivalf(key::inuc);

  int n = 0, h = 0;
  for (int i = 1; i <= natoms; ++i) {
    std::string sym;
    getatsym1(i, natoms, sym);
    std::string two = sym.substr(0, 2);
    int z = 0;
    symtoz(two, z);
    if (z < 1) continue;
    const double* rec = bl(inuc + 5 * (i - 1));
    double r = radius[i - 1];
    if (r == 0.0) {
      if (bondi) {
        r = table_radius(kBondiRadius, z);
      } else {
        r = table_radius(kCosmoRadius, z);
        if (r == 0.0) r = 1.17 * table_radius(kBondiRadius, z);
      }
    }
    if (r == 0.0) {
      io::write_line(6, fmt::ld({}));
      fatalerr(1, "cosmo_radii", "radius for atom " + sym + " not defined");
    }
    radius[n] = r * angs;
    for (int x = 0; x < 3; ++x) coord[3 * n + x] = rec[1 + x];
    nucchg[n] = int(rec[0]);
    ++n;
    if (z == 1) ++h;
  }
  nratom = n;
  setival(key::c_nratom, n);
  if (n != natoms) {
    io::write_line(6, "");
    fatalerr(1, "cosmo_radii", "ghost atoms not yet implemented in COSMO");
  }
  const int nspa = getivalf(key::c_nspa), nsph = getivalf(key::c_nsph);
  const long long s = (long long)nspa * n - (long long)h * (nspa - nsph);
  maxnps = int(s >= 500 ? s : (long long)(1.2 * double(s)));
  setival(key::c_maxnps, maxnps);
}

int cosmo_segment_room(int nratom, const double* crad, const double* xyz, int maxnps) {
  if (getivalf(key::c_lcavit) == 0) return maxnps;
  const double rsolv = getrvalf(key::c_rsolv);
  // The cavity builder perturbs the coordinates by at most 1e-5 bohr.
  constexpr double kSlack = 1e-4;
  const auto pos = [xyz](int a) { return xyz + 3 * std::size_t(a); };
  const auto dist = [&](int a, int b) {
    double d2 = 0.0;
    for (int x = 0; x < 3; ++x) d2 += (pos(a)[x] - pos(b)[x]) * (pos(a)[x] - pos(b)[x]);
    return std::sqrt(d2);
  };
  std::vector<double> s(std::size_t(std::max(nratom, 0)));
  for (int a = 0; a < nratom; ++a) s[std::size_t(a)] = crad[a] + rsolv;
  long long extra = 0;
  for (int i = 0; i < nratom; ++i) {
    const double si = s[std::size_t(i)];
    for (int j = i + 1; j < nratom; ++j) {
      const double sj = s[std::size_t(j)], d = dist(i, j);
      if (!(d < si + sj + kSlack) || d <= 0.0) continue;
      // The circle where the two spheres meet: centre C, radius rho, axis D/d.
      const double ca = (si * si + d * d - sj * sj) / (2.0 * si * d);
      if (std::abs(ca) >= 1.0) continue;  // one sphere inside the other: no circle
      const double rho = si * std::sqrt(1.0 - ca * ca);
      double C[3], D[3];
      for (int x = 0; x < 3; ++x) {
        D[x] = (pos(j)[x] - pos(i)[x]) / d;
        C[x] = pos(i)[x] + si * ca * D[x];
      }
      long long cuts = 0, triangles = 0;
      bool buried = false;
      for (int k = 0; k < nratom && !buried; ++k) {
        if (k == i || k == j) continue;
        const double sk = s[std::size_t(k)];
        if (!(dist(i, k) < si + sk + kSlack)) continue;  // not a neighbour of i
        double w[3], E2 = 0.0, g = 0.0;
        for (int x = 0; x < 3; ++x) {
          w[x] = pos(k)[x] - C[x];
          E2 += w[x] * w[x];
          g += w[x] * D[x];
        }
        // Distance of the circle's points from r_k ranges over
        // sqrt((h -+ rho)^2 + g^2), h the in-plane distance of r_k from C.
        const double h = std::sqrt(std::max(E2 - g * g, 0.0));
        const double near2 = (h - rho) * (h - rho) + g * g, far2 = (h + rho) * (h + rho) + g * g;
        if (far2 < (sk - kSlack) * (sk - kSlack)) buried = true;  // the circle inside sphere k
        if (near2 > (sk + kSlack) * (sk + kSlack) || buried) continue;  // missed, or no seam
        ++cuts;
        if (k > j && d <= si + sj - rsolv + kSlack && dist(j, k) <= sj + sk - rsolv + kSlack &&
            dist(i, k) <= si + sk - rsolv + kSlack)
          ++triangles;
      }
      if (buried) continue;
      // Seam segments: per free arc n = trunc(10 dphi/pi) + 1 points (at
      // least 2), one segment a point, the arcs at most 2 pi together and
      // one per cutting sphere (a whole circle when none cuts). Triangle
      // segments: three at each of the two triple points of a third sphere.
      extra += 20 + 2 * std::max(cuts, 1LL) + 6 * triangles;
    }
  }
  return int(std::min<long long>(maxnps + extra, INT_MAX / 8));
}

}  // namespace xal
