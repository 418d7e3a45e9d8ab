// Ideal-gas, rigid-rotor, harmonic-oscillator thermochemistry.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace xal {

// Rotational symmetry number of a point group (4-character lower-case
// name): "c*v " 1, "d*h " 2; c_n, c_nv, c_nh n (cs, c1 1); s_2n n (ci 1);
// d groups 2n; t 12, o 24, i 60; anything else 1. The order of the
// rotational subgroup, never 0.
int RotSigma(std::string_view group);

// Principal moments (ascending, amu bohr^2) and axes (3 x 3, one axis per
// column) of inertia about the centre of mass; rotor type 1 spherical, 2
// symmetric, 3 asymmetric top (moments equal within 1e-5). A tensor that
// cannot be diagonalised: "***ERROR*** Unable to Diagonalize inertia
// tensor" and stop 9.
void PrinInertia(int natoms, const double* xyz, const double* masses, double totmass,
                 double* axes, double* moments, int& rtype);

// The results of one table: kcal/mol and cal/(mol K). At T = 0 the
// translational, rotational and total entropies have no finite value
// (finite false, the values then 0).
struct ThermoValues {
  double zpe = 0, htrans = 0, hrot = 0, hvib = 0, rt = 0, strans = 0, srot = 0, svib = 0,
         htot = 0, stot = 0;
  bool finite = true;
  double moments[3] = {0, 0, 0}, axes[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  int sigma = 1, rtype = 1;
};
ThermoValues ThermoTerms(int natoms, std::string_view group, const double* xyz,
                         const double* masses, double T, double P, int nimag, int nvib,
                         const double* freqs);

// The tables for every temperature T..Te (step Ts) and pressure P..Pe
// (step Ps): header, zero-point energy, masses, inertia, symmetry number,
// rotor type and the nine results, on the output ("iout") and the log
// ("icon"). freqs(nvib) ascending in cm-1, the first nimag imaginary
// (negative) and left out. A step of 0 keeps the start value. Linear
// formulas for "c*v "/"d*h " and whenever the smallest moment is below the
// rotor tolerance; no rotational terms for one atom. At T = 0 the thermal
// terms vanish and the entropies other than the vibrational one, which
// have no finite value, print as asterisks.
void ThermoChem(int natoms, std::string_view group, const double* xyz,
                std::span<const std::string> symbols, const double* masses, double T, double Te,
                double Ts, double P, double Pe, double Ps, int nimag, int nvib,
                const double* freqs);

}  // namespace xal
