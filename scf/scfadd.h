// Additions to the one-electron Hamiltonian of the SCF drivers: a
// homogeneous external electric field and the penalty against a nearly
// singular overlap.
//
// Sign convention of the field F (atomic units): an electron at r gains
// +F.r, a nucleus of charge Z at R gains -Z F.R, so E(F) ~ E(0) - mu.F.
// Packed symmetric matrices hold the lower triangle by rows, ntri reals.
#pragma once
#include <string_view>

namespace xal {

// Field components of at most this magnitude (au) add no integrals.
inline constexpr double kScfFieldSkip = 1.0e-6;

// The field of the named values "field" (switch), "fieldX", "fieldY",
// "fieldZ"; all zero when the switch is absent or 0.
struct ScfField {
  bool on = false;
  double F[3] = {0.0, 0.0, 0.0};
  double enf = 0.0;  // -(mu_n . F) over the components addfield adds
};

// Reads the field; mu_n over the first natoms records of `nuclei` (5 reals
// a centre: Z, x, y, z, name).
ScfField scf_field(int natoms, const double* nuclei);

// h += sum_i F_i <mu|r_i|nu> for the components with |F_i| > kScfFieldSkip (the
// dipole integrals through the task layer; basis at pool word ibas, nuclei
// at "inuc"). Takes and releases one ntri scratch request of the pool.
void addfield(const double F[3], double* h, int ncf, int natoms, const int* inx, int ibas,
              int ncs);

// The driver's field step: the three " The i component of electric field
// is added:" lines on iout, then addfield into h. Nothing when the field
// is off.
void scf_field_terms(const ScfField& f, double* h, int ncf, int natoms, const int* inx, int ibas,
                     int ncs, int iout);

// Pseudopotentials (npsp > 0): the matrix of pspints (threshold onethr) in
// the storage of the named matrix `scratch`, renamed "hpsp" for the step
// and back after it, printed with matprint at print level 4 or more, and
// added to "hmat". Basis and nuclei at pool words ibas (nsh primitives)
// and inuc (na atoms).
void scf_psp_terms(int npsp, std::string_view scratch, int ncf, int ncs, const int* inx, int ibas,
                   int nsh, int inuc, int na, int prin);

// The parameter-block line " electric field = ..." and an empty line;
// nothing when the field is off.
void scf_field_line(const ScfField& f, int iout);

// Penalty strength: 0 when xlows >= tlin, else tlin^2 * 1.0e-8.
double penalty_strength(double xlows, double tlin);

// With alpha > 0: prints the penalty lines on iout, forms alpha S^-2 from
// the named matrices "u" and "uinv" (S = U^T U, U^-1 in "uinv"; "u" is
// parked as "u mtrx" on tape 1 and restored), writes it as "s**-2" on
// tape 1 and adds it to the named matrix "hmat". Returns alpha.
double scf_penalty_setup(double xlows, double tlin, int ncf, int iout);

// P = tr(alpha S^-2 D) for the named density, reading "s**-2" into the
// storage of the named matrix `borrow` (at least ntri words); with
// prin >= 1 prints "penalty=" P on unit 6.
double scf_penalty_energy(std::string_view dens, std::string_view borrow, int ncf, int prin);

}  // namespace xal
