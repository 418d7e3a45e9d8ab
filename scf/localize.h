// Localisation of occupied orbitals: Boys (largest sum of squared orbital
// centroids) and Pipek-Mezey (largest sum of squared Mulliken atomic
// populations) by Jacobi sweeps over orbital pairs.
//
// Orbital matrices are ncf x m by columns; symmetric matrices are packed
// as the store's shape s (element (i, j), i <= j, at j(j+1)/2 + i,
// 0-based). Orbital indices of the kernels are 0-based; the printed table
// numbers orbitals from 1.
#pragma once
#include <string>
#include <string_view>

namespace xal {

// Sweeps stop once this many rotations were made in one call.
constexpr int kLocMaxRot = 1000000;
// A sweep whose largest rotation sine is at most this ends the sweeps.
constexpr double kLocConv = 5e-8;

// phi_i := c phi_i - s phi_j, phi_j := s phi_i + c phi_j applied to the
// packed symmetric matrix M of order m in the orbital basis.
void rotpack(int m, double* M, int i, int j, double c, double s);

// Sine of the Boys rotation of the pair (i, j), i > j, from the packed
// m x m dipole matrices X, Y, Z in the orbital basis (rotpack's sense).
double boysang(int i, int j, const double* X, const double* Y, const double* Z);

// Sine of the Pipek-Mezey rotation of the pair (i, j), i > j (column i :=
// c column i + s column j, column j := c column j - s column i). C and SC
// (= S C) are ncf x m; atom[k] is the 0-based atom of function k; q holds
// 3 na reals of work; acc the named value "acc".
double pipekang(int i, int j, int ncf, int na, const int* atom, const double* C, const double* SC,
                double* q, double acc);

// Localise the m columns of C (ncf rows) in place; nrot returns the number
// of rotations made. dipx, dipy, dipz and S are packed ncf x ncf.
void locboys(int ncf, int m, double* C, const double* dipx, const double* dipy,
             const double* dipz, int& nrot);
void locpipek(int ncf, int m, double* C, const double* S, const int* atom, int na, int& nrot);

// Localises the valence part of the nocc occupied columns of the named
// matrix `coef` (core: the orbitals whose energy in `diag` is below core)
// by `method` ("boys" or "pipe" by its first four letters, lower case; the
// first letter is capitalised in place), orders the valence orbitals by
// their energies c_k^T F c_k with F the named matrix `fock`, writes the
// records "loca_rhf"/"eloc_rhf" ("loca_uhf"/"eloc_uhf" for `coefB`) and
// "xcor_loc", "ycor_loc", "zcor_loc", "rr_loc" on tape 4 and prints the
// table. Needs the named matrices "dipx", "dipy", "dipz". Returns false
// when nothing was localised (no valence orbital, unknown method): then
// no record is written and `coef` is unchanged.
bool locorb(int nocc, std::string& method, int prin, double core, std::string_view coef,
            std::string_view fock, std::string_view diag);

// The driver's step for one orbital set: locorb, then all ncf columns of
// `coef` written to the MO file `name` with the localised energies for the
// occupied columns and the canonical ones of `diag` for the rest. Returns
// whether the set was localised (and the file written).
bool localise_set(int nocc, std::string& method, int prin, double core, std::string_view coef,
                  std::string_view fock, std::string_view diag, const std::string& name);

// Defines "dipx", "dipy", "dipz" from the tape-1 dipole records; the
// matching removal.
void loc_dipoles_define();
void loc_dipoles_remove();

}  // namespace xal
