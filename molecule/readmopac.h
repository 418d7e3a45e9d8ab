// MOPAC internal-coordinate geometry input (the entry readmopac is in
// readers.h) and its vector helpers. Vectors are 3 doubles; angles in
// radians.
#pragma once

namespace xal {

// New centre at distance r from na, angle a at na towards nb, dihedral d
// about the na-nb bond measured from nc.
void mopatoms(const double* xnc, const double* xnb, const double* xna, double r, double a, double d,
              double* out);
// Unit vector from `from` to `to`; coinciding points stop the job.
void bondvec(const double* from, const double* to, double* u);
// Point at distance r, polar angle a from -z and azimuth (azimuth of w) + d.
void azimuth(const double* w, double r, double a, double d, double* p);
// Rotates v in place about the unit axis k by the angle of cosine c, sine s.
void mopplace(double* v, const double* k, double c, double s);
// w = u x v.
void mopcross(const double* u, const double* v, double* w);

}  // namespace xal
