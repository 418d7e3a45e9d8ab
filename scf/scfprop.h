// End-of-SCF properties: kinetic energy, electric dipole, second and third
// Cartesian moments (about the coordinate origin and the centroid of
// nuclear charge), the "SCF RESULTS" block, the dipole integral records
// "aoX     ", "aoY     ", "aoZ     " (tape 1), the orbital printout and
// the orbital symmetry listing.
//
// Moment order: dipole x, y, z; second xx, yy, zz, xy, xz, yz; third xxx,
// xxy, xxz, xyy, xyz, xzz, yyy, yyz, yzz, zzz. Atomic units. Nuclear
// records: 5 words a centre (Z, x, y, z, name).
#pragma once

namespace xal {

// Needs the named matrices "dens" (and "densB" when nbeta > 0, added into
// "dens"), "coef", "diag" (and "coefB", "diagB"); the tape record
// "s matrix". dipole := the dipole about the origin (au).
void scfprop(int nocc, int nbeta, int ncf, int ncs, int natoms, double etot, double e1, double e2,
             double enuc, int iout, int nvirt, const int* inx, const double* symfunpr, int ibas,
             int iprint, double* dipole);

// dip += sum_A Z_A R_A over the first natoms records (nothing for natoms <= 0).
void nucdip(int natoms, double* dip, const double* nuc);
void nucquad(int natoms, double* quad, const double* nuc);  // 6 components
void nucoct(int natoms, double* oct, const double* nuc);    // 10 components
// Moments about C = sum Z R / sum Z with the net charge "charge"; when the
// nuclear charges sum to zero there is no centroid and the moments are
// copied unchanged.
void momshift(int natoms, const double* nuc, const double* dip, const double* quad,
              const double* oct, double* cdip, double* cquad, double* coct);
// The results block on iout, then the centroid lines that differ.
void prmoment(double etot, double e1, double e2, double ekin, double enuc, const double* dip,
              const double* quad, const double* oct, const double* cdip, const double* cquad,
              const double* coct, int iout);

// One-electron matrix of `kind` (2 kinetic, 3 dipole dir1, 5 second moment
// dir1 dir2, 10 Cartesian product) into the packed target, through the task
// layer's `slvinton`: basis data at pool word ibas ("nsh" primitives), the
// first natoms nuclear records at "inuc".
void scf_onel(int kind, int dir1, int dir2, double* target, int natoms, const int* inx, int ibas,
              int ncs);

}  // namespace xal
