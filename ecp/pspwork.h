// Working storage of one run of pseudopotential integrals: the fixed arrays
// of the angular sums, the semi-local radial integrals and the harmonics.
// The driver of a run owns one and hands it down; it is not shared
// between runs that overlap.
#pragma once

#include "ecp/angular.h"
#include "ecp/radial.h"

namespace xal {

struct PspWork {
  YrlegWork ylm;
  RadialWork radial;
  double w17[17];  // Sumar1: the type-1 factors of one monomial
  double scratch;  // omega2one's kernel result
  // Sumar2: the type-2 factors G(m), m = -6..6, of every monomial of degree
  // n <= 10 and order lambda <= 16, side A and side B, each computed once
  // per primitive pair and projector (flag 'ready').
  static constexpr int kMono = 286, kLam = 17;
  double ga[kLam * kMono * 13], gb[kLam * kMono * 13];
  unsigned char ra[kLam * 11], rb[kLam * 11];  // ready by (degree, order)
  unsigned char za[kLam * kMono], zb[kLam * kMono];  // all 2l+1 factors zero
};

}  // namespace xal
