// Shell-pair helpers shared by the one-electron derivative integrals
// (internal to derivatives/).
//
// Shell table inx: 12 integers a shell (word 1 primitives before the shell,
// 3 functions of one contraction, 5 last primitive, 12 type). Primitive
// table: 13 reals a record (exponent, coefficients of contractions 0.. (an
// sp shell: s then p), centre in words 11-13).
#pragma once
#include <string_view>

namespace xal {

// What the kernels need of one shell. Primitive records first..last are
// 0-based, last exclusive.
struct D1Shell {
  int type;   // shell type code 1..12
  int code;   // angular code 1..8
  int n;      // functions of one contraction (word 3)
  int c;      // Cartesian components the integrals are built for
  int first;  // first primitive record (0-based)
  int last;   // one past the last primitive record
};

// Shell ish (1-based). A spherical i shell (type 13), which has no
// spherical transformation, stops the job under `routine`.
D1Shell d1shell(const int* inx, int ish, std::string_view routine);

// Coefficient of every Cartesian component of the primitive record row for
// contraction g (0-based): word 2 + g, in an sp shell word 2 for s and word
// 3 for x, y, z.
void d1coefs(const double* row, const D1Shell& s, int g, double* kappa);

// Pair factor of two normalised s primitives over (a+b)^(3/2):
// (c mu / (sqrt(a) sqrt(b)))^(3/2) exp(-mu |A-B|^2), mu = ab/(a+b), with c
// the 13-digit value 0.6366197723675 of 2/pi.
double d1pref(double a, double b, const double* A, const double* B);

// res(t, i, j) += ka(i) kb(j) prim(t, i, j) over nt blocks of ca x cb (j
// fastest).
void d1accum(int nt, int ca, int cb, const double* ka, const double* kb, const double* prim,
             double* res);

// Reduces each of nt blocks of a.c x b.c Cartesian values to a.n x b.n
// spherical ones (types 4, 6, 11, 12 on either index) and packs block t to
// start at t a.n b.n. Entries after the packed results are scratch.
void d1sphpack(int nt, const D1Shell& a, const D1Shell& b, double* res);

}  // namespace xal
