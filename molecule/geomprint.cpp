// Geometry printout of the set-up. Centres are numbered from 1 in names;
// loops run 0-based, ic(i, j) at ic[i + n*j].
#include "molecule/geomprint.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "molecule/connmat.h"

namespace xal {
namespace {

// Prints bond lengths, angles, dihedrals and short distances from coordinates held in bohr. prgeom
// turns labels into atomic numbers, lets ConnMAT fill the bond matrix with the factor below and
// hands that matrix to prdistan, which walks it for pairs, triples and quadruples. prdistth
// ignores bonds and tests distance alone. Both lists take their atom names from Namer, and values
// are converted to angstrom or degrees only on the way out.
constexpr double kBondFactor = 0.85;
constexpr double kDeg = 180.0 / std::numbers::pi;

void put(int unit, std::string_view text) { io::write_line(unit, text); }

double to_angstrom(double bohr) { return bohr / physconst[1]; }

// True when some label has a digit in positions 2..8 before its first blank.
bool labels_numbered(int n, std::span<const std::string> labels) {
  // One numbered label settles it for the whole list: with "c" and "h1" the result is true, and
  // "c" is then printed without a number too. The scan starts at the second character, so a
  // leading digit does not count.
  for (int i = 0; i < n; ++i) {
    const std::string l = pad(labels[std::size_t(i)], 8);
    for (std::size_t p = 1; p < 8 && l[p] != ' '; ++p)
      if (l[p] >= '0' && l[p] <= '9') return true;
  }
  return false;
}

// Name of a bond, angle or dihedral: the atoms (1-based) joined by "-",
// every blank removed, blank-padded or cut to width.
class Namer {
 public:
  // Holds a view, not a copy: the labels must outlive the Namer.
  Namer(int n, std::span<const std::string> labels)
      : labels_(labels), numbered_(labels_numbered(n, labels)) {}
  std::string operator()(std::initializer_list<int> atoms, int width) const {
    std::string text;
    for (const int a : atoms) {
      if (!text.empty()) text += "-";
      text += pad(labels_[std::size_t(a - 1)], 8);
      if (!numbered_) text += std::to_string(a);
    }
    // Blanks go after joining because each label was padded to 8. Unnumbered labels "c" and "h" as
    // atoms 1 and 2 give "h2-c1" for {2, 1}.
    std::string squeezed;
    for (const char c : text)
      if (c != ' ') squeezed += c;
    return pad(squeezed, std::size_t(width));
  }

 private:
  std::span<const std::string> labels_;
  bool numbered_;
};

// Distance of 1-based centres i and j.
double distance(const double* xyz, int i, int j) {
  const double* a = xyz + 3 * (i - 1);
  const double* c = xyz + 3 * (j - 1);
  return std::sqrt((a[0] - c[0]) * (a[0] - c[0]) + (a[1] - c[1]) * (a[1] - c[1]) +
                   (a[2] - c[2]) * (a[2] - c[2]));
}

}  // namespace

void prstdor(int unit, int n, std::span<const std::string> labels, const double* xyz,
             std::string_view group, int ndeg) {
  put(unit, "");
  put(unit, "     Cartesian Coordinates in Standard Orientation");
  prtcoord(unit, 0, n, labels, xyz);
  // Padding to 4 gives upcase four characters to work on; "d2h" prints as "D2H ".
  std::string g = pad(group, 4);
  upcase(g, 4);
  put(unit, "   Point Group: " + g + "  Number of degrees of freedom: " + fmt::I(ndeg, 3));
  put(unit, "");
}

void prgeom(int unit, int n, std::span<const std::string> labels, const double* xyz, int* iz,
            int* ic) {
  std::vector<std::string> lab(labels.begin(), labels.begin() + n);
  GetAtNo(n, lab, iz);
  // Cleared first, so a pair ConnMAT leaves alone reads as not bonded.
  std::fill(ic, ic + std::size_t(n) * std::size_t(n), 0);
  int ierr = 0;
  ConnMAT(n, iz, xyz, kBondFactor, ic, ierr);
  prdistan(unit, n, labels, xyz, ic);
}

void prdistan(int unit, int n, std::span<const std::string> labels, const double* xyz,
              const int* ic) {
  const Namer name(n, labels);
  // Both triangles of ic are read below, so the matrix must be symmetric.
  const std::size_t ld = std::size_t(n);
  // Bonded test on 1-based atoms.
  auto b = [&](int i, int j) { return ic[std::size_t(i - 1) + ld * std::size_t(j - 1)] != 0; };

  put(unit, "");
  put(unit, " ---- MOLECULAR GEOMETRY (Angstroms/Degrees) ----");
  put(unit, "");
  put(unit, " ** Bond Lengths **");
  for (int i = 2; i <= n; ++i)
    for (int m = 1; m < i; ++m)
      if (b(i, m))
        put(unit, "  " + name({i, m}, 10) + fmt::F(to_angstrom(distance(xyz, i, m)), 10, 6));

  if (n >= 3) {
    put(unit, "");
    put(unit, " ** Bond Angles **");
    auto angle = [&](int a, int apex, int c) {
      double t = 0.0;
      bangle(n, a, apex, c, xyz, t, false, nullptr);
      put(unit, "  " + name({a, apex, c}, 15) + fmt::F(t * kDeg, 10, 4));
    };
    // With m > u > v each triple comes up once, and the three tests try u, v and m as apex. A
    // bonded three-ring therefore prints three angles.
    for (int m = 3; m <= n; ++m)
      for (int u = 2; u < m; ++u)
        for (int v = 1; v < u; ++v) {
          if (b(m, u) && b(u, v)) angle(m, u, v);
          if (b(u, v) && b(v, m)) angle(u, v, m);
          if (b(v, m) && b(m, u)) angle(v, m, u);
        }
  }

  if (n >= 4) {
    put(unit, "");
    put(unit, " ** Dihedral Angles **");
    // Taking the central bond only with bb > c keeps a dihedral from appearing again reversed: the
    // chain 1-2-3-4 prints once, as 4-3-2-1.
    for (int bb = 2; bb <= n; ++bb)
      for (int c = 1; c < bb; ++c) {
        if (!b(bb, c)) continue;
        for (int a = 1; a <= n; ++a) {
          if (a == c || a == bb || !b(a, bb)) continue;
          for (int d = 1; d <= n; ++d) {
            // d == a happens in a three-membered ring, where no four distinct atoms exist.
            if (d == bb || d == a || d == c || !b(d, c)) continue;
            double t = 0.0;
            dihedr(n, a, bb, c, d, xyz, t, false, nullptr);
            put(unit, "  " + name({a, bb, c, d}, 20) + fmt::F(t * kDeg, 10, 4));
          }
        }
      }
  }
}

void prdistth(int unit, int n, std::span<const std::string> labels, const double* xyz,
              double thresh) {
  const Namer name(n, labels);
  put(unit, "");
  put(unit, " InterAtomic Distances Below " + fmt::F(thresh, 9, 6) + " Angstroms");
  for (int h = 2; h <= n; ++h)
    for (int o = 1; o < h; ++o) {
      // Converted before the test, since thresh is in angstrom.
      const double r = to_angstrom(distance(xyz, h, o));
      if (r < thresh) put(unit, "  " + name({h, o}, 10) + fmt::F(r, 10, 6));
    }
}

}  // namespace xal
