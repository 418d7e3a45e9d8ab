// Atomic radii of the cavity (cosmo_radii) and the radii file
// (cosmo_parseradii).
#include <array>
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
// unit 6; stops with `why`.
[[noreturn]] void refuse_entry(std::string_view what, const std::string& line, int first, int last,
                               std::string_view why) {
  io::write_line(6, fmt::ld({what}));
  io::write_line(6, fmt::ld({rtrim(line)}));
  io::write_line(6, fmt::ld({first, last}));
  fatalerr(1, "cosmo_parseradii", why);
}

}  // namespace

void cosmo_parseradii(std::string_view file, double* radius, int natoms) {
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
  while (io::read_line(unit, raw) == 0) {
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
                     "invalid atomic symbol");
      int v2 = e + 1;  // the value: from e+1 to the column before the next blank
      while (v2 <= kRadiiLineLen && at(v2) != ' ') ++v2;
      const int v1 = e + 1;
      --v2;
      if (v2 < v1)
        refuse_entry("cosmo_parseradii, radius not valid in line", line, v1, v2, "invalid radius");
      const std::string key = line.substr(std::size_t(k1 - 1), std::size_t(k2 - k1 + 1));
      double r = 0.0;
      if (!parse_real(line.substr(std::size_t(v1 - 1), std::size_t(v2 - v1 + 1)), r))
        refuse_entry("cosmo_parseradii, radius not valid in line", line, v1, v2, "invalid radius");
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
    cosmo_parseradii(getchvalf(key::c_cradi), radius, natoms);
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

}  // namespace xal
