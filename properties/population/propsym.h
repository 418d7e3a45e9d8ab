// Abelian symmetry aids of the properties at the nuclei.
//
// Operation codes 1-7 change the sign of: 1 x, 2 y, 3 z, 4 x y (C2 z),
// 5 x z (C2 y), 6 y z (C2 x), 7 x y z (inversion). Atom, function and
// operation numbers in the tables are 1-based:
//   codes[k-1]                     code of operation k
//   symfunpr[(k-1) + 7(f-1)]       image of function f under operation k,
//                                  +g / -g (to function g, to minus g), 0 none
//   nupr[(a-1) + natoms(k-1)]      image of atom a under operation k
//   chars[(i-1) + norb(t-1)]       +1 / -1 character of orbital i under code t
#pragma once

namespace xal {

// Characters of the norb orbitals C(nbf, norb) (by columns) under the nsym
// operations; pass is true when every orbital is even or odd under every
// operation (|u.Ru -+ 1| < 1e-5, u the orbital normalised by its plain dot
// product). The check ends at the first orbital that is neither. w1, w2:
// nbf reals of work.
void OrbSymChk(int nbf, int norb, int nsym, const int* codes, const int* symfunpr,
               const double* C, double* w1, double* w2, int* chars, bool& pass);

// The site-symmetry weight of point p of the grid of atom `atom` at
// nucleus X (absolute coordinates in the symmetry frame): 0 for a point
// that its image stands for, else 2 per halving by a site operation whose
// element holds the nucleus; the site codes in list (room for 7), count.
void SiteSymWt(int natoms, int atom, const double* X, const double* p, int nsym, int ngener,
               const int* codes, const int* nupr, double& weight, int& count, int* list);

// Symmetry off: nsym = ngener = 0, every atom computed (list 1..natoms).
void SetNoSym(int natoms, int& nsym, int& ngener, int& nlist, int* list);

}  // namespace xal
