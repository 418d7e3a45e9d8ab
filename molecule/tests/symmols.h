// Test molecules of the symmetry tests, built from closed forms so that
// their symmetry is exact (to rounding): name, labels, charges, bohr.
#pragma once
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace pgmol {

// The centres lie in three parallel vectors: centre i owns labels[i], q[i] and xyz[3*i] to
// xyz[3*i+2]. Fill them through add, which extends all of them together; n() counts labels only,
// so a vector changed alone would put centre and turn out of step with the count.
struct Mol {
  explicit Mol(std::string nm) : name(std::move(nm)) {}
  std::string name;
  std::vector<std::string> labels;  // 8 characters, lower case
  std::vector<double> q;            // nuclear charges
  std::vector<double> xyz;          // 3 per centre
  int n() const { return int(labels.size()); }
  void add(const std::string& lab, double charge, double x, double y, double z) {
    // Labels are padded with blanks to exactly 8 characters, and longer ones are cut; the case is
    // left as given, so callers pass lower case.
    std::string l = lab;
    l.resize(8, ' ');
    labels.push_back(l);
    q.push_back(charge);
    xyz.insert(xyz.end(), {x, y, z});
  }
  // Moves the plain average of the positions to the origin.
  void centre() {
    // The whole average is formed before anything moves, since shifting centres while summing
    // would alter the later terms. Charges and masses play no part. An empty molecule skips the
    // loops, so there is no division by zero.
    double c[3] = {0, 0, 0};
    for (int i = 0; i < n(); ++i)
      for (int k = 0; k < 3; ++k) c[k] += xyz[3 * i + k] / n();
    for (int i = 0; i < n(); ++i)
      for (int k = 0; k < 3; ++k) xyz[3 * i + k] -= c[k];
  }
  // Turns every position by R (by columns).
  void turn(const double* R) {
    for (int i = 0; i < n(); ++i) {
      const double* r = &xyz[3 * i];
      // The new position is built apart because each component needs all three old ones. With R =
      // {0,1,0, -1,0,0, 0,0,1} the point (1,0,0) goes to (0,1,0).
      double o[3];
      for (int k = 0; k < 3; ++k) o[k] = R[k] * r[0] + R[k + 3] * r[1] + R[k + 6] * r[2];
      for (int k = 0; k < 3; ++k) xyz[3 * i + k] = o[k];
    }
  }
};

// Rotation by Euler angles (z, y, z), an exact orthogonal matrix to rounding.
inline void euler(double a, double b, double c, double* R) {
  // R becomes Rz(a) Ry(b) Rz(c), so a position is turned by c about z first, then by b about y,
  // last by a about z.
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b),
               cc = std::cos(c), sc = std::sin(c);
  const double Rz1[9] = {ca, sa, 0, -sa, ca, 0, 0, 0, 1};
  const double Ry[9] = {cb, 0, -sb, 0, 1, 0, sb, 0, cb};
  const double Rz2[9] = {cc, sc, 0, -sc, cc, 0, 0, 0, 1};
  double T[9];
  // C = A B, all by columns. C is written while A and B are still being read, so it must not be
  // one of them; hence the separate T.
  auto mul = [](const double* A, const double* B, double* C) {
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        C[i + 3 * j] = A[i] * B[3 * j] + A[i + 3] * B[3 * j + 1] + A[i + 6] * B[3 * j + 2];
  };
  mul(Ry, Rz2, T);
  mul(Rz1, T, R);
}

inline constexpr double kPi = std::numbers::pi;

// C2v with the axis along z and the atoms in the xz plane. The origin is the centre of nuclear
// charge (8 * 0.2217 = 2 * 0.8868), not the plain average that centre() uses.
inline Mol water() {
  Mol m{"H2O"};
  m.add("o", 8, 0, 0, 0.2217);
  m.add("h", 1, 1.4309, 0, -0.8868);
  m.add("h", 1, -1.4309, 0, -0.8868);
  return m;
}

// C3v about z; the first hydrogen lies in the xz plane, which is therefore a mirror plane.
inline Mol ammonia() {
  Mol m{"NH3"};
  m.add("n", 7, 0, 0, 0.3);
  for (int k = 0; k < 3; ++k)
    m.add("h", 1, 1.77 * std::cos(2 * kPi * k / 3), 1.77 * std::sin(2 * kPi * k / 3), -0.4);
  return m;
}

// D6h about z. Carbon and hydrogen share each angle, so the list alternates c, h.
inline Mol benzene() {
  Mol m{"C6H6"};
  for (int k = 0; k < 6; ++k) {
    const double a = kPi * k / 3;
    m.add("c", 6, 2.64 * std::cos(a), 2.64 * std::sin(a), 0);
    m.add("h", 1, 4.69 * std::cos(a), 4.69 * std::sin(a), 0);
  }
  return m;
}

// Td: the hydrogens take the four cube corners whose coordinates have a positive product, which
// puts the twofold axes along x, y and z.
inline Mol methane() {
  Mol m{"CH4"};
  m.add("c", 6, 0, 0, 0);
  const double d = 1.19;
  m.add("h", 1, d, d, d);
  m.add("h", 1, -d, -d, d);
  m.add("h", 1, -d, d, -d);
  m.add("h", 1, d, -d, -d);
  return m;
}

// Oh with the fluorines on the axes, in the order -x, +x, -y, +y, -z, +z.
inline Mol sf6() {
  Mol m{"SF6"};
  m.add("s", 16, 0, 0, 0);
  const double d = 2.95;
  for (int k = 0; k < 3; ++k)
    for (int s = -1; s <= 1; s += 2) {
      double r[3] = {0, 0, 0};
      r[k] = s * d;
      m.add("f", 9, r[0], r[1], r[2]);
    }
  return m;
}

// Twelve atoms on the vertices of a regular icosahedron around a centre.
inline Mol icosahedron() {
  Mol m{"B12 cluster"};
  // The vertices are the cyclic permutations of (0, +-s, +-s phi), with edge 2s = 3.2 bohr. The
  // central atom makes 13 centres in all.
  const double phi = (1 + std::sqrt(5.0)) / 2, s = 1.6;
  m.add("b", 5, 0, 0, 0);
  for (int c = 0; c < 3; ++c)
    for (int a = -1; a <= 1; a += 2)
      for (int b = -1; b <= 1; b += 2) {
        double v[3];
        v[c] = 0;
        v[(c + 1) % 3] = a * s;
        v[(c + 2) % 3] = b * s * phi;
        m.add("b", 5, v[0], v[1], v[2]);
      }
  return m;
}

// C60: the even permutations of (0, +-1, +-3 phi), (+-1, +-(2 + phi),
// +-2 phi), (+-phi, +-2, +-(2 phi + 1)), edge 2 scaled to 2.65 bohr.
inline Mol fullerene() {
  Mol m{"C60"};
  const double phi = (1 + std::sqrt(5.0)) / 2, s = 2.65 / 2;
  const double fam[3][3] = {{0, 1, 3 * phi}, {1, 2 + phi, 2 * phi}, {phi, 2, 2 * phi + 1}};
  for (const auto& f : fam)
    for (int sa = -1; sa <= 1; sa += 2)
      for (int sb = -1; sb <= 1; sb += 2)
        for (int sc = -1; sc <= 1; sc += 2) {
          // Without this skip the first family would place each of its points twice. It gives 4 *
          // 3 = 12 atoms and the other two 8 * 3 = 24 each, 60 together.
          if (f[0] == 0 && sa > 0) continue;  // +0 and -0 are one point
          const double v[3] = {sa * f[0], sb * f[1], sc * f[2]};
          for (int c = 0; c < 3; ++c)
            m.add("c", 6, s * v[c], s * v[(c + 1) % 3], s * v[(c + 2) % 3]);
        }
  return m;
}

// D2h, planar in yz, with the C-C bond along z.
inline Mol ethylene() {
  Mol m{"C2H4"};
  m.add("c", 6, 0, 0, 1.26);
  m.add("c", 6, 0, 0, -1.26);
  for (int sz = -1; sz <= 1; sz += 2)
    for (int sy = -1; sy <= 1; sy += 2) m.add("h", 1, 0, sy * 1.75, sz * 2.33);
  return m;
}

// D2d: the CH2 group at +z lies in the xz plane and the one at -z in the yz plane. Their
// perpendicular twofold axes run at 45 degrees between x and y, so they are not diagonal in this
// frame.
inline Mol allene() {
  Mol m{"C3H4"};
  m.add("c", 6, 0, 0, 0);
  m.add("c", 6, 0, 0, 2.48);
  m.add("c", 6, 0, 0, -2.48);
  m.add("h", 1, 1.75, 0, 3.5);
  m.add("h", 1, -1.75, 0, 3.5);
  m.add("h", 1, 0, 1.75, -3.5);
  m.add("h", 1, 0, -1.75, -3.5);
  return m;
}

// Ethane, the lower methyl group turned by `twist` (pi/3 staggered, 0 eclipsed).
inline Mol ethane(double twist, const char* name) {
  // A twist of pi/3 gives D3d, 0 gives D3h, and a value in between keeps only D3.
  Mol m{name};
  m.add("c", 6, 0, 0, 1.45);
  m.add("c", 6, 0, 0, -1.45);
  for (int k = 0; k < 3; ++k) {
    const double a = 2 * kPi * k / 3;
    m.add("h", 1, 1.92 * std::cos(a), 1.92 * std::sin(a), 2.18);
    m.add("h", 1, 1.92 * std::cos(a + twist), 1.92 * std::sin(a + twist), -2.18);
  }
  return m;
}

// C2 about z, which swaps the two halves. Seen along the O-O line the hydrogens stand at 30 and
// 150 degrees, a dihedral of 120.
inline Mol peroxide() {
  Mol m{"H2O2"};
  const double c = 1.8 * std::cos(kPi / 6), s = 1.8 * std::sin(kPi / 6);
  m.add("o", 8, 1.4, 0, 0);
  m.add("o", 8, -1.4, 0, 0);
  m.add("h", 1, 1.7, c, s);
  m.add("h", 1, -1.7, -c, s);
  return m;
}

// C2h: every atom is followed by its image (-x, -y, 0).
inline Mol difluoroethylene() {
  Mol m{"trans-C2H2F2"};
  m.add("c", 6, 1.25, 0.1, 0);
  m.add("c", 6, -1.25, -0.1, 0);
  m.add("h", 1, 2.3, 1.7, 0);
  m.add("h", 1, -2.3, -1.7, 0);
  m.add("f", 9, 2.5, -2.0, 0);
  m.add("f", 9, -2.5, 2.0, 0);
  return m;
}

// Planar B(OH)3: the hydrogens turned off the B-O lines, all one way round.
inline Mol boric() {
  Mol m{"B(OH)3"};
  m.add("b", 5, 0, 0, 0);
  for (int k = 0; k < 3; ++k) {
    // The second 1.2 in a + 1.2 is an angle in radians, the factor 1.2 a length in bohr. Turning
    // all hydrogens the same way removes the vertical mirror planes and leaves C3h.
    const double a = 2 * kPi * k / 3;
    m.add("o", 8, 2.6 * std::cos(a), 2.6 * std::sin(a), 0);
    m.add("h", 1, 2.6 * std::cos(a) + 1.2 * std::cos(a + 1.2),
          2.6 * std::sin(a) + 1.2 * std::sin(a + 1.2), 0);
  }
  return m;
}

// Cs: three different atoms off a line, with the plane xy as the only symmetry element.
inline Mol hocl() {
  Mol m{"HOCl"};
  m.add("o", 8, 0, 0, 0);
  m.add("h", 1, 1.8, 0, 0);
  m.add("cl", 17, -0.8, 3.0, 0);
  return m;
}

// C1: four different substituents in the tetrahedral directions of methane().
inline Mol chfclbr() {
  Mol m{"CHFClBr"};
  m.add("c", 6, 0, 0, 0);
  m.add("h", 1, 1.2, 1.2, 1.2);
  m.add("f", 9, -1.4, -1.4, 1.4);
  m.add("cl", 17, -1.8, 1.8, -1.8);
  m.add("br", 35, 2.0, -2.0, -2.0);
  return m;
}

// Linear along z with unlike ends, so there is no inversion centre, in contrast to co2().
inline Mol hcn() {
  Mol m{"HCN"};
  m.add("h", 1, 0, 0, -3.0);
  m.add("c", 6, 0, 0, -1.0);
  m.add("n", 7, 0, 0, 1.19);
  return m;
}

inline Mol co2() {
  Mol m{"CO2"};
  m.add("c", 6, 0, 0, 0);
  m.add("o", 8, 0, 0, 2.19);
  m.add("o", 8, 0, 0, -2.19);
  return m;
}

}  // namespace pgmol
