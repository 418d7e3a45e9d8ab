// Every functional id as a sum of libxc 5.2.3 functionals (polarised
// interface) with the parameters set to ours, and the tolerances that the
// kernel tests measured where the constants differ: the reference table of
// the batch potential and kernel tests.
#pragma once
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <fstream>

#include "dft/tests/xcwrap.h"
#include "dft/xcfunset.h"
#include "framework/units.h"

namespace xcid {

using xcwrap::Param;
using xcwrap::Term;

inline constexpr double kBig = 1e300;
inline constexpr double kGga = 1e6;  // largest s^2 = saa/ra^(8/3) of the kernel tests
inline constexpr double kB97 = 1e4;
inline constexpr double kPbeMu = 0.804 * 0.2730304119662883;

// Tolerances are relative (absolute below 1e-13/tol); pol replaces eps and
// d1 off zeta = 0 where it is set; d2 those of the second derivatives (0:
// not compared).
struct Row {
  int id;
  std::vector<Term> terms;
  double tol_eps = 1e-10, tol_d1 = 1e-10, tol_pol = 0;
  double max_s2 = kGga, min_sigma = 0;
  double tol_d2 = 1e-10;
};

// Points with an empty spin: libxc evaluates them with the empty spin's
// density and gradient raised to its thresholds.
inline constexpr double kTolEmpty = 1e-6;

inline const Term kLdaX{"lda_x", 1, {}};
inline const Term kB88{"gga_x_b88", 1, {}};
inline const Term kOptx{"gga_x_optx", 1, {}};
inline const Term kRpa{"lda_c_vwn_rpa", 1, {}};
inline const Term kVwn5{"lda_c_vwn", 1, {}};
inline const Term kP86{"gga_c_p86_ft", 1, {}};
inline const Term kPw91c{"gga_c_pw91", 1, {}};
inline const Term kLyp{"gga_c_lyp", 1, {}};

// Measured in the kernel tests: VWN5's spin-stiffness amplitude (1e-6 off
// zeta = 0; 3e-5 in second derivatives), PW91 correlation (5e-5, 3e-3,
// total sigma from 1e-3; libxc's second derivatives are wrong at small
// gradients, so they are not compared), PBE's f''(0) (5e-8, 1e-7, 1.5e-5),
// the B97 family's PW92 amplitudes (1e-5, 5e-3, 5e-3: 3.9e-3 in HCTH/407's
// E_rb,rb at (1e-4, 5e-7), a spin density below the kernel tests' table).
inline Row vwn5_row(int id, std::vector<Term> t) {
  Row r{id, std::move(t)};
  r.tol_pol = 1e-6;
  r.tol_d2 = 3e-5;
  return r;
}
inline Row pw91_row(int id, std::vector<Term> t) {
  Row r{id, std::move(t), 5e-5, 3e-3};
  r.min_sigma = 1e-3;
  r.tol_d2 = 0;
  return r;
}
inline Row pbe_row(int id, std::vector<Term> t) {
  Row r{id, std::move(t), 5e-8, 1e-7};
  r.tol_d2 = 1.5e-5;
  return r;
}
inline Row b97_row(int id, const char *f, double tol_eps = 1e-5) {
  Row r{id, {{f, 1, {}}}, tol_eps, 5e-3};
  r.max_s2 = kB97;
  r.tol_d2 = 5e-3;
  return r;
}

inline const std::vector<Row> &rows() {
  static const std::vector<Row> r = {
      {1, {kLdaX}},
      {2, {kLdaX, kRpa}},
      vwn5_row(3, {kLdaX, kVwn5}),
      {4, {kB88}},
      {5, {kB88, kRpa}},
      vwn5_row(6, {kB88, kVwn5}),
      {7, {kB88, kP86}},
      pw91_row(8, {kB88, kPw91c}),
      {9, {kB88, kLyp}},
      vwn5_row(10, {kB88, kVwn5, kP86, {"lda_c_pz", -1, {}}}),
      {11, {kOptx}},
      {12, {kOptx, kRpa}},
      vwn5_row(13, {kOptx, kVwn5}),
      {14, {kOptx, kP86}},
      pw91_row(15, {kOptx, kPw91c}),
      {16, {kOptx, kLyp}},
      pw91_row(17, {{"gga_x_pw91", 1, {}}, kPw91c}),
      pbe_row(18, {{"gga_x_pbe", 1, {{"_mu", kPbeMu}}}, {"gga_c_pbe", 1, {{"_beta", 0.066725}}}}),
      vwn5_row(19, {{"hyb_gga_xc_o3lyp", 1, {}}}),
      {20, {{"hyb_gga_xc_b3lyp", 1, {}}}},
      // libxc's local part is lda_c_pw, PW92 with the amplitudes of 1992.
      pw91_row(21, {{"hyb_gga_xc_b3pw91", 1, {}}}),
      vwn5_row(22, {{"lda_x", 0.23, {}},
                    {"gga_x_b88", 0.72, {}},
                    {"lda_c_vwn", 0.19, {}},
                    {"gga_c_lyp", 0.81, {}}}),
      // "$user ax=0.25 xs=0.75 xpbex=0.75 xpbec=1.0": Slater 0.75 - 0.75 = 0
      // beside PBE.
      pbe_row(23,
              {{"gga_x_pbe", 0.75, {{"_mu", kPbeMu}}}, {"gga_c_pbe", 1, {{"_beta", 0.066725}}}}),
      b97_row(24, "hyb_gga_xc_b97"),
      b97_row(25, "hyb_gga_xc_b97_1"),
      b97_row(26, "hyb_gga_xc_b97_2"),
      // Against libxc's default coefficients: measured 1.9e-5 in eps.
      b97_row(27, "gga_xc_hcth_407", 3e-5),
  };
  return r;
}

// XCFunSet for id in the current directory; id 23 reads the line of row
// 23, "$user ax=0.25 xs=0.75 xpbex=0.75 xpbec=1.0", from deck.inp on unit
// `deck`.
inline void select_functional(int id, int deck) {
  std::ofstream("deck.inp") << "$user ax=0.25 xs=0.75 xpbex=0.75 xpbec=1.0\n";
  xal::io::close(deck);
  ASSERT_EQ(xal::io::open(deck, "deck.inp"), 0);
  double xfac = 0;
  xal::XCFunSet(deck, 6, id, xfac);
}

}  // namespace xcid
