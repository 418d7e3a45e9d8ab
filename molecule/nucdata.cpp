// Quantities derived from the nuclear-data block: masses, empirical
// formula, principal-axes frame, nuclear parameters, nuclear repulsion and
// electron counts.
//
// Records are five words per centre (charge, x, y, z in bohr, symbol);
// the routines work on the first n records of the array passed.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/elements.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "molecule/geometry.h"

namespace xal {
namespace {

// Nearest integer, halves away from zero.
long nint(double x) { return std::lround(x); }

// Real (non-dummy) symbol for the electron count: not "x" unless "xe".
bool counts_electrons(const double* rec) {
  const std::string s = atom_label(rec);
  return !(s[0] == 'x' && s[1] != 'e');
}

}  // namespace

void atmasses(int nat, const double* xnuc, double* xmass) {
  for (int i = 0; i < nat; ++i) {
    // Integer part, truncated toward zero.
    const double q = std::trunc(xnuc[5 * i]);
    xmass[i] = (q >= 0.0 && q <= kMaxElement) ? element_mass(int(q)) : 0.0;
  }
}

void amass(int iz, double& mass) {
  struct Override {
    int z;
    double m;
  };
  static constexpr Override kNative[] = {
      {19, 39.0983},  {22, 47.88},   {39, 88.905849}, {56, 137.33},  {57, 138.91},
      {58, 140.115},  {61, 146.92},  {63, 151.965},   {69, 168.93},  {71, 174.97},
      {73, 180.95},   {74, 183.85},  {75, 186.21},    {76, 190.2},   {77, 192.22},
      {78, 195.08},   {81, 204.38},  {84, 208.98},    {85, 209.99},  {86, 222.02},
      {87, 223.02},   {88, 226.03},  {89, 227.03},    {90, 232.04},  {91, 231.04},
      {92, 238.03}};
  mass = 0.0;
  if (iz < 1 || iz > 92) return;
  mass = element_mass(iz);
  for (const Override& o : kNative)
    if (o.z == iz) mass = o.m;
}

void empform(int n, const double* xnuc, int iprint) {
  constexpr int kLast = 100;  // elements counted: 1 .. Fm
  std::array<int, kLast + 1> count{};
  for (int i = 0; i < n; ++i) {
    const long z = nint(xnuc[5 * i]);
    if (z >= 1 && z <= kLast) ++count[std::size_t(z)];
  }
  // C, H, N, O, F first, then the other elements by atomic number.
  std::array<int, kLast> order{};
  int k = 0;
  for (int z : {6, 1, 7, 8, 9}) order[std::size_t(k++)] = z;
  for (int z = 2; z <= kLast; ++z)
    if (z != 6 && z != 7 && z != 8 && z != 9) order[std::size_t(k++)] = z;
  // The whole formula is written, even past the 70 columns it was laid out
  // for (many different elements with large counts).
  std::string formula;
  for (int z : order) {
    const int c = count[std::size_t(z)];
    if (c == 0) continue;
    formula += element_symbol(z);
    if (c >= 2) formula += std::to_string(c);
  }
  const std::string text = fmt::ff("(/,' Empirical Formula:',1x,a)", {formula});
  if (iprint >= 1) io::write_lines(getivalf(key::iout), text);
  if (iprint >= 2) io::write_lines(getivalf(key::icond), text);
}

void inertfrm(int n, double* xnuc, const double* xmass) {
  const int iout = getivalf(key::iout);
  double tot = 0.0, rc[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < n; ++i) {
    tot += xmass[i];
    for (int k = 0; k < 3; ++k) rc[k] += xmass[i] * xnuc[5 * i + 1 + k];
  }
  if (!(tot > 0.0))
    fatalerr(1, "inertfrm", "axes: centre of mass undefined, the centres carry no mass");
  for (int k = 0; k < 3; ++k) rc[k] /= tot;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) xnuc[5 * i + 1 + k] -= rc[k];

  // Inertia tensor, packed lower triangle I11 I21 I22 I31 I32 I33.
  double t[3][3] = {};
  for (int i = 0; i < n; ++i) {
    const double* r = xnuc + 5 * i + 1;
    const double r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) t[a][b] += xmass[i] * ((a == b ? r2 : 0.0) - r[a] * r[b]);
  }
  const double packed[6] = {t[0][0], t[1][0], t[1][1], t[2][0], t[2][1], t[2][2]};
  matdef("inertia", 's', 3, 3);
  matdef("princmom", 'd', 3, 3);
  matdef("frame", 'q', 3, 3);
  matfrom("inertia", packed, 6);
  matdiag("inertia", "princmom", "frame");
  double mom[3], f[9];  // f by columns: axis j at f[3*j .. 3*j+2]
  matout("princmom", mom, 3);
  matout("frame", f, 9);

  // Rotational constants: hbar 1e14 angs^2 / (4 pi amu) / I gives MHz for
  // I in amu bohr^2; a moment at or below 1e-8 stands for itself.
  const double angs = getrvalf(key::angs);
  const double factor = getrvalf(key::hbar) * 1.0e14 * angs * angs /
                        (getrvalf(key::four) * getrvalf(key::pi) * getrvalf(key::amu));
  const double c = getrvalf(key::c);
  double rot[3], wav[3];
  for (int k = 0; k < 3; ++k) {
    rot[k] = mom[k] > 1.0e-8 ? factor / mom[k] : mom[k];
    wav[k] = rot[k] * 1.0e4 / c;
  }
  io::write_lines(iout, fmt::ff("(' rotational constants in MHz  ',3f15.2)", {rot[0], rot[1], rot[2]}));
  io::write_lines(iout, fmt::ff("(' rotational constants in cm-1 ',3f15.7)", {wav[0], wav[1], wav[2]}));

  // Fix the frame axis by axis: the column with the largest j-th component
  // (first on a tie) goes to column j, with that component made positive.
  for (int j = 0; j < 3; ++j) {
    int best = j;
    for (int c = j + 1; c < 3; ++c)
      if (std::abs(f[3 * c + j]) > std::abs(f[3 * best + j])) best = c;
    if (best != j)
      for (int k = 0; k < 3; ++k) std::swap(f[3 * j + k], f[3 * best + k]);
    if (f[3 * j + j] < 0.0)
      for (int k = 0; k < 3; ++k) f[3 * j + k] = -f[3 * j + k];
  }
  matfrom("frame", f, 9);

  // New coordinates: projections on the frame axes.
  for (int i = 0; i < n; ++i) {
    double* r = xnuc + 5 * i + 1;
    double p[3];
    for (int j = 0; j < 3; ++j) p[j] = r[0] * f[3 * j] + r[1] * f[3 * j + 1] + r[2] * f[3 * j + 2];
    for (int j = 0; j < 3; ++j) r[j] = p[j];
  }
  matrem("frame");
  matrem("princmom");
  matrem("inertia");
}

void nucparam_read(int natoms, const double* xnuc) {
  if (ivalexf(key::ndum) && ivalexf(key::mass))
    nucparam(natoms - getivalf(key::ndum), xnuc, bl(getivalf(key::mass)));
}

void nucparam(int n, const double* xnuc, const double* xmass) {
  const double one = getrvalf(key::one), tiny = getrvalf(key::ten_m8);
  double qtot = getrvalf(key::zero), weig = qtot, eapr = qtot;
  for (int i = 0; i < n; ++i) {
    const double z = xnuc[5 * i];
    weig += xmass[i];
    qtot += z;
    eapr -= z * (z - 0.6) * (0.038 * z + one);
  }
  constexpr long long kPairsShown = 100;  // the rest are counted, not listed
  long long nclose = 0;
  int first_i = 0, first_j = 0;
  const int iout = getivalf(key::iout);
  for (int j = 1; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      const double* a = xnuc + 5 * i + 1;
      const double* b = xnuc + 5 * j + 1;
      const double d = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                 (a[2] - b[2]) * (a[2] - b[2]));
      if (!(d < tiny)) continue;
      if (nclose == 0) first_i = i, first_j = j;
      if (++nclose <= kPairsShown)
        io::write_lines(iout, fmt::ff("(' nuclei i and j are too close ',2i4)", {i + 1, j + 1}));
    }
  }
  if (nclose > kPairsShown)
    io::write_line(iout, " and " + std::to_string(nclose - kPairsShown) +
                             " more pairs of nuclei too close");
  if (nclose > 0) {
    auto centre = [&](int k) {
      return std::to_string(k + 1) + " (" + rtrim(atom_label(xnuc + 5 * k)) + ")";
    };
    std::string what = "Centres " + centre(first_i) + " and " + centre(first_j) +
                       " stand at one place (closer than 1e-8 bohr)";
    if (nclose > 1) what += ", " + std::to_string(nclose) + " such pairs in all (listed on the output)";
    fatal_detail(what + ": give every centre its own position");
    fatalerr(1, "nucparam", "Error");
  }
  setrval(key::qtot, qtot);
  setrval(key::weig, weig);
  setrval(key::eapr, eapr);
}

void calcenuc(int n, const double* xnuc, double& enuc) {
  enuc = 0.0;
  for (int j = 1; j < n; ++j) {
    const double zj = xnuc[5 * j];
    if (std::abs(zj) < 1.0e-10) continue;
    const double* b = xnuc + 5 * j + 1;
    for (int i = 0; i < j; ++i) {
      const double zi = xnuc[5 * i];
      if (std::abs(zi) < 1.0e-10) continue;
      const double* a = xnuc + 5 * i + 1;
      const double r = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                 (a[2] - b[2]) * (a[2] - b[2]));
      if (r < 1.0e-10) continue;
      enuc += zi * zj / r;
    }
  }
}

void chkmult(int n, const double* xnuc, double charge, int mult, int& nalpha, int& nbeta) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    if (counts_electrons(xnuc + 5 * i)) sum += xnuc[5 * i];
  const double e = sum - charge;
  const double nel_r = std::round(e);
  if (std::abs(e - nel_r) > 1.0e-6 || std::abs(nel_r) > 1.0e9)
    fatalerr(1, "GEOMETRY module", "Requested Charge Results in non-integer number of electrons");
  const long nel = long(nel_r);
  const long h = (nel - mult + 1) / 2;  // truncated toward zero
  // A negative h would give a negative alpha or beta count: refused too.
  if (mult < 1 || mult + 2 * h != nel + 1 || h < 0) {
    // What was taken and the cure: the multiplicity is 1 or more, of the
    // other parity than the electron count, and at most that count plus 1.
    std::string why = std::to_string(nel) + " electrons (charge " + std::to_string(std::lround(charge)) +
                      ") with multiplicity " + std::to_string(mult) + ": ";
    if (nel < 0)
      why += "the charge is more than the nuclear charge";
    else if (mult < 1)
      why += "a multiplicity is 1 or more";
    else if (h < 0 && (nel - mult + 1) % 2 == 0)
      why += "the multiplicity is at most the electron count plus 1";
    else
      why += nel % 2 != 0 ? "an odd electron count needs an even multiplicity (mult=2 for one unpaired electron)"
                          : "an even electron count needs an odd multiplicity (mult=1 for a closed shell)";
    fatal_detail(why + "; give the geometry card mult= or change the charge with char=");
    fatalerr(2, "GEOMETRY module", "Requested Charge/Multiplicity Impossible in this Molecule");
  }
  nalpha = int(h + mult - 1);
  nbeta = mult >= 2 ? int(h) : 0;
}

}  // namespace xal
