// Minimal bases of the initial guess: the extended-Hückel guess in the
// three-Gaussian MINI basis (H-Kr), and the Gaussian basis that stands for
// the semi-empirical Slater basis (STO-3G core shells, valence shells from
// Slater exponents).
//
// Conventions: atoms 0..n-1 (centre i+1 in inx word 2); iz atomic numbers;
// core[i] the pseudopotential core electrons of atom i; xyz(3, n) in bohr.
// Bases in the basis module's layout: basdat 13 reals per primitive
// (1 exponent, 2 coefficient, 11-13 centre), inx 12 integers per shell
// (basis/setinx.h); every shell has three primitives, types 1 s, 2 p, 4 d
// (five spherical functions). Matrices n x n by columns.
#pragma once
#include <string_view>
#include <vector>

#include "properties/semi/semparm.h"

namespace xal {

// A three-primitive MINI shell; slot 0..7 = 1s 2s 2p 3s 3p 3d 4s 4p.
struct MiniShell {
  int z, slot;
  double e[3], c[3];
};
// STO-3G exponents of an element by slot 0..5 = 1s, 2sp, 3sp, 3d, 4sp, 4d.
struct Sto3gCore {
  int z;
  double e[6][3];
};

// Functions of the MINI basis: nfun; status -1 (nfun incomplete) at the
// first atom above Kr, else 0.
void minbasnf(int n, const int* iz, int& nfun, int& status);
// Whether every atom's ECP core is the electrons of the MINI core shells
// minbasel leaves out for it (two per function), so that the basis holds
// the orbitals of the valence electrons the SCF counts (an atom above Kr
// counts as not).
bool minbas_cores_fit(int n, const int* iz, const int* core);
// The MINI basis of the molecule, without the core shells an ECP replaces.
// basdat and inx must hold 3 * 8 primitives and 8 shells per atom.
void minbasel(int n, const int* iz, const double* xyz, const int* core, int& ncs, int& nprim,
              double* basdat, int* inx);
// The extended-Hückel matrix H (nfun x nfun) from the overlap S of the basis minbasel builds.
void huckmat(int n, const int* iz, const int* core, int nfun, const double* S, double* H);
// The whole guess: builds and normalises the basis, its overlap, H, and
// solves H C = S C e (LAPACK DSYGV). status = DSYGV's INFO. H, S: nfun^2
// reals each; work at least nfun^2 + 5; ovlwork the overlap routine's work
// (2 * 63504 reals); C nfun x nfun, e nfun.
void minbasgs(int n, int nfun, const int* iz, const double* xyz, int& ncs, double* basdat,
              int* inx, const int* core, double* H, double* S, double* work, double* e,
              double* ovlwork, double* C, int& status);

// -1 when an atom's ECP replaces more electrons than the semi-empirical
// guess basis allows for its element, else 0.
void ecpdepth(int n, const int* iz, const int* core, int& status);
// The ECP core electrons of the n job centres into `core` for the centres
// that stay in the semi-empirical model (ghosts leave it, as semrmdum
// takes them out); returns the electron pairs all the cores hold, which
// the job's counts left out and the model's core removal takes again.
int model_ecp_cores(int n, const double* charges, const int* job_core, int* core);
// The semi-empirical guess basis: nfun comes in as the valence size and
// goes out with the core functions added; flags[f] = 1 for a core function.
// zs, zp: Slater s and p exponents by atomic number (index z - 1). An
// element the basis does not cover stops the job. basdat and inx must hold
// 3 * 11 primitives and 11 shells per atom; flags 27 per atom.
void sto3gmin(int n, const int* iz, const double* xyz, const double* zs, const double* zp,
              int& nfun, int& ncs, double* basdat, int* inx, int* flags, const int* core);
// Valence orbitals (k columns of src, leading dimension ld) written into a
// basis of nfun functions that also holds core functions (flags): unit
// columns for the core functions first, then the valence columns with zeros
// on the core rows. dst: nfun x (c + k).
void embedcor(int ld, int nfun, int k, const double* src, const int* flags, double* dst);

// The Slater exponents of a method word into zeta: "pm3", "am1" (first
// three letters), "mndo" (first four) all 54 elements; "mindo" the s and p
// exponents of elements 1-17; any other word leaves zeta as it was.
void setzeta(std::string_view word, SemZeta& zeta);

// The semi-empirical SCF of the guess on n atoms (xyz in bohr, ghosts
// removed) with valence counts nalpha and nbeta (0: closed shell) and the
// default options: the nv x nv orbitals (valence Slater basis, by columns)
// and their energies (eV) into ca, ea (and cb, eb for nbeta > 0); nv is
// the model's orbital count. status 0 when it converged, -1 when not.
void semguess(int n, std::string_view method, const int* iz, const double* xyz, double charge,
              int nalpha, int nbeta, int iprint, double* ea, double* ca, double* eb, double* cb,
              int& status);

}  // namespace xal
