/*
 * Turns an SCF density into printed energies and electric moments. scfprop traces the density with
 * kinetic and moment integrals, negates the moments for the electrons and adds the nuclear sums;
 * momshift then moves the result to the centroid of nuclear charge, and prmoment prints both sets.
 * The orbital and symmetry listings come last. The tables kQuadDir and kOct fix the component
 * order shared by the integral loops, the nuclear sums and the shift; q2 and the print helpers
 * assume the same order, so a change must reach them as well.
 */
#include "scf/scfprop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/fortfmt.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "jobfiles/tapes.h"
#include "molecule/orbsymm.h"
#include "scf/prtmos.h"

namespace xal {

namespace {

// Index (0-based) of the second moment of directions a, b (0..2).
int q2(int a, int b) {
  // A pair of equal directions is its own index. A mixed pair is ordered first, so (2, 0) and (0,
  // 2) both give 4; (0, 1) gives 3 and (1, 2) gives 5, the inverse of kQuadDir.
  if (a == b) return a;
  const int lo = std::min(a, b), hi = std::max(a, b);
  return lo == 0 ? (hi == 1 ? 3 : 4) : 5;
}

// Directions of the 10 third moments, i <= j <= k in lexicographic order.
struct Ijk {
  int i, j, k;
};
constexpr Ijk kOct[10] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 1}, {0, 1, 2},
                          {0, 2, 2}, {1, 1, 1}, {1, 1, 2}, {1, 2, 2}, {2, 2, 2}};
constexpr int kQuadDir[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};

// Word 0 of the record is the charge and the coordinates start at word 1, which is why direction c
// is read as r[1 + c].
const double* centre(const double* nuc, int a) { return nuc + 5 * std::size_t(a); }

// The scale puts the difference into the units of the caller's threshold, so a limit can be set by
// the digits that are printed.
double maxdiff(const double* a, const double* b, int n, double scale) {
  double m = 0.0;
  for (int k = 0; k < n; ++k) m = std::max(m, std::abs(a[k] - b[k]) * scale);
  return m;
}

std::string f3(const char* l1, const double* v, double s, const char* l2, const char* l3) {
  return std::string(l1) + fmt::F(v[0] * s, 13, 4) + l2 + fmt::F(v[1] * s, 13, 4) + l3 +
         fmt::F(v[2] * s, 13, 4);
}

void quad_lines(int iout, const double* q, double s) {
  io::write_line(iout, f3(" quadrupole/     XX=", q, s, "   YY=", "   ZZ="));
  io::write_line(iout, f3(" (Debye*Ang)     XY=", q + 3, s, "   XZ=", "   YZ="));
}

void oct_lines(int iout, const double* o, double s) {
  io::write_line(iout, f3(" octupole/      XXX=", o, s, "  XXY=", "  XXZ="));
  io::write_line(iout, f3(" (Debye*A**2)   XYY=", o + 3, s, "  XYZ=", "  XZZ="));
  io::write_line(iout, f3("                YYY=", o + 6, s, "  YYZ=", "  YZZ="));
  io::write_line(iout, "                ZZZ=" + fmt::F(o[9] * s, 13, 4));
}

std::string dip3(const double* d, double s) {
  std::string t;
  for (int c = 0; c < 3; ++c) t += fmt::F(d[c] * s, 12, 6);
  return t;
}

}  // namespace

// The nuclear sums add to what the array already holds. scfprop relies on this: the negated
// electronic part must be in place first, and a caller wanting the nuclear part alone must clear
// the array.
void nucdip(int natoms, double* dip, const double* nuc) {
  for (int a = 0; a < natoms; ++a) {
    const double* r = centre(nuc, a);
    for (int c = 0; c < 3; ++c) dip[c] += r[0] * r[1 + c];
  }
}

void nucquad(int natoms, double* quad, const double* nuc) {
  for (int a = 0; a < natoms; ++a) {
    const double* r = centre(nuc, a);
    for (int m = 0; m < 6; ++m) quad[m] += r[0] * r[1 + kQuadDir[m][0]] * r[1 + kQuadDir[m][1]];
  }
}

void nucoct(int natoms, double* oct, const double* nuc) {
  for (int a = 0; a < natoms; ++a) {
    const double* r = centre(nuc, a);
    for (int m = 0; m < 10; ++m)
      oct[m] += r[0] * r[1 + kOct[m].i] * r[1 + kOct[m].j] * r[1 + kOct[m].k];
  }
}

// Check with one charge 1 at x = 2 and net charge 1: dip 2, quad 4 and oct 8 along x, with C = 2.
// Then cdip = 2 - 2 = 0, cquad = 4 - 4 - 4 + 4 = 0 and coct = 8 - 8 = 0, as expected for a point
// charge seen from itself.
void momshift(int natoms, const double* nuc, const double* dip, const double* quad,
              const double* oct, double* cdip, double* cquad, double* coct) {
  const double q = getrvalf(key::charge);
  double zsum = 0.0, C[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < natoms; ++a) {
    const double* r = centre(nuc, a);
    zsum += r[0];
    for (int c = 0; c < 3; ++c) C[c] += r[0] * r[1 + c];
  }
  // Without nuclear charge there is no centroid: keep the origin.
  if (std::abs(zsum) <= 1.0e-10) {
    C[0] = C[1] = C[2] = 0.0;
  } else {
    for (double& c : C) c /= zsum;
  }
  // The second moments below still read the unshifted dip, so cdip must not share storage with
  // dip.
  for (int c = 0; c < 3; ++c) cdip[c] = dip[c] - q * C[c];
  for (int m = 0; m < 6; ++m) {
    const int i = kQuadDir[m][0], j = kQuadDir[m][1];
    cquad[m] = quad[m] - C[i] * dip[j] - C[j] * dip[i] + q * C[i] * C[j];
  }
  for (int m = 0; m < 10; ++m) {
    const int i = kOct[m].i, j = kOct[m].j, k = kOct[m].k;
    // Expands r = C + s, with s measured from the centroid, and solves for the sss term. It uses
    // the shifted cquad and cdip, so both loops above must have finished.
    coct[m] = oct[m] - C[i] * cquad[q2(j, k)] - C[j] * cquad[q2(i, k)] - C[k] * cquad[q2(i, j)] -
              C[i] * C[j] * cdip[k] - C[i] * C[k] * cdip[j] - C[j] * C[k] * cdip[i] -
              q * C[i] * C[j] * C[k];
  }
}

void prmoment(double etot, double e1, double e2, double ekin, double enuc, const double* dip,
              const double* quad, const double* oct, const double* cdip, const double* cquad,
              const double* coct, int iout) {
  // The depot holds the size of each unit in atomic units, so values are divided by it: a second
  // moment by debye times angstrom, a third by one more angstrom.
  const double one = getrvalf(key::one), deby = getrvalf(key::deby), angs = getrvalf(key::angs);
  const double sd = one / deby, sq = one / (deby * angs), so = one / (deby * angs * angs);
  const double tot = std::sqrt(dip[0] * dip[0] + dip[1] * dip[1] + dip[2] * dip[2]);
  const std::string bar = "======================= SCF RESULTS =========================";
  auto w = [iout](const std::string& s) { io::write_line(iout, s); };
  w("");
  w(bar);
  w("");
  w(" Total Energy =" + fmt::F(etot, 19, 9) + " Eh");
  w(" nuclear ener.=" + fmt::F(enuc, 19, 9));
  w(" one-el.ener. =" + fmt::F(e1, 19, 9));
  w(" two-el.ener. =" + fmt::F(e2, 19, 9));
  w(" kinetic ener.=" + fmt::F(ekin, 19, 9));
  // This is -E/T, which the virial theorem puts near 1 at an equilibrium geometry, not the -V/T
  // form that is near 2.
  w(" virial coeff.=" + fmt::F(-etot / ekin, 19, 6));
  w("");
  w(" dipole/au=  " + dip3(dip, 1.0) + "  total=" + fmt::F(tot, 12, 6) + " au");
  w(" dipole/D =  " + dip3(dip, sd) + "  total=" + fmt::F(tot * sd, 12, 6) + " D");
  quad_lines(iout, quad, sq);
  w("");
  oct_lines(iout, oct, so);
  w("-------------------------------------------------------------");
  w("    Total Energy in different units :");
  w("");
  w(fmt::F(etot / getrvalf(key::ajou), 16, 6) + "aJ" + fmt::F(etot / getrvalf(key::kJ_mol), 16, 3) +
    "kJ/mol" + fmt::F(etot / getrvalf(key::kcal_mol), 16, 3) + "kcal/mol");
  w(fmt::F(etot / getrvalf(key::evol), 16, 5) + "eV" + fmt::F(etot / getrvalf(key::dkel), 16, 2) + "K " +
    fmt::E(etot / getrvalf(key::Hertz), 16, 9) + "Hz ");
  w("");
  w(bar);
  w(" Electric moments relative to the centroid of nuclear charge (if different)");
  // With net charge 0 the dipole does not depend on the origin: cdip equals dip and the line is
  // left out. This limit applies to atomic units, while the two below apply to the printed units.
  if (maxdiff(dip, cdip, 3, 1.0) > 1.27e-7) w(" dipole/D =  " + dip3(cdip, sd));
  if (maxdiff(quad, cquad, 6, sq) > 5.0e-5) {
    quad_lines(iout, cquad, sq);
    w("");
  }
  if (maxdiff(oct, coct, 10, so) > 5.0e-4) oct_lines(iout, coct, so);
}

void scfprop(int nocc, int nbeta, int ncf, int ncs, int natoms, double etot, double e1, double e2,
             double enuc, int iout, int nvirt, const int* inx, const double* symfunpr, int ibas,
             int iprint, double* dipole) {
  // From here "dens" holds the total density and stays so after the return; a second call with the
  // same matrices would add the beta part again.
  if (nbeta > 0) matadd("densB", "dens");
  const double* nuc = pool_doubles(getivalf(key::inuc), 5 * PoolWord(natoms)).data();
  matdef("dipp", 's', ncf, ncf);
  double* dp = matview("dipp").data();
  // "tmatrix" is a second name for the storage of "dipp", so the kinetic integrals written to dp
  // can be traced under it without another matrix. It is disconnected before dp is filled with
  // dipole integrals.
  matconn("tmatrix", 's', ncf, ncf, mataddr("dipp"));
  scf_onel(2, 0, 0, dp, natoms, inx, ibas, ncs);
  double ekin = 0.0;
  matprodtr("dens", "tmatrix", ekin);
  matdisc("tmatrix");
  double dip[3], quad[6], oct[10];
  static constexpr const char* kRec[3] = {"aoX     ", "aoY     ", "aoZ     "};
  for (int c = 0; c < 3; ++c) {
    scf_onel(3, c + 1, 0, dp, natoms, inx, ibas, ncs);
    matprodtr("dens", "dipp", dip[c]);
    // The record must be written inside the loop, since the next direction overwrites the same
    // storage.
    matwrite("dipp", 1, 0, kRec[c]);
  }
  for (int m = 0; m < 6; ++m) {
    scf_onel(5, kQuadDir[m][0] + 1, kQuadDir[m][1] + 1, dp, natoms, inx, ibas, ncs);
    matprodtr("dens", "dipp", quad[m]);
  }
  for (int m = 0; m < 10; ++m) {
    // The first two directions are packed into one argument as decimal digits, counted from 1:
    // xyz, stored as {0, 1, 2}, is passed as 12 and 3.
    scf_onel(10, 10 * (kOct[m].i + 1) + kOct[m].j + 1, kOct[m].k + 1, dp, natoms, inx, ibas, ncs);
    matprodtr("dens", "dipp", oct[m]);
  }
  matrem("dipp");
  // The traces count electrons as positive. The sign has to change before the nuclear terms are
  // added, or those would be negated too.
  for (double& v : dip) v = -v;
  for (double& v : quad) v = -v;
  for (double& v : oct) v = -v;
  nucdip(natoms, dip, nuc);
  nucquad(natoms, quad, nuc);
  nucoct(natoms, oct, nuc);
  double cdip[3], cquad[6], coct[10];
  momshift(natoms, nuc, dip, quad, oct, cdip, cquad, coct);
  prmoment(etot, e1, e2, ekin, enuc, dip, quad, oct, cdip, cquad, coct, iout);
  if (iprint >= 3) {
    prtmos(ncf, matview("diag").data(), matview("coef").data(), nvirt, nocc, iout, ncs, nuc, inx);
    if (nbeta > 0)
      prtmos(ncf, matview("diagB").data(), matview("coefB").data(), nvirt, nbeta, iout, ncs, nuc, inx);
  }
  matdef("smat", 's', ncf, ncf);
  matread("smat", 1, "s matrix");
  const int nsym = getivalf(key::nsym);
  // Lists the symmetry of one spin's orbitals and warns of large coefficients. The matrix "smat"
  // must still exist when it runs, so it is removed only after the last call.
  auto spin = [&](const char* title, const char* coef, const char* diag, int n,
                  const char* warn) {
    io::write_line(iout, "");
    io::write_line(iout, title);
    const double* C = matview(coef).data();
    orbsymm(nsym, ncf, n, nvirt, C, matview("smat").data(), symfunpr, 1, matview(diag).data());
    double cmax = 0.0;
    // Scans the first n columns of ncf coefficients, the occupied orbitals; large values in
    // virtual orbitals give no warning.
    for (std::size_t k = 0; k < std::size_t(n) * ncf; ++k) cmax = std::max(cmax, std::abs(C[k]));
    if (cmax > 5.0) io::write_line(iout, warn + fmt::F(cmax, 12, 5));
  };
  spin("  Alpha spin", "coef", "diag", nocc, "Warning: largest alpha SCF coefficient exceeds 5.0");
  if (nbeta > 0)
    spin("  Beta spin", "coefB", "diagB", nbeta, "Warning: largest beta SCF coefficient exceeds 5.0");
  matrem("smat");
  for (int c = 0; c < 3; ++c) dipole[c] = dip[c];
}

}  // namespace xal
