// First-order one-electron GIAO matrices of the three magnetic-field
// components: the overlap S1 and the one-electron Hamiltonian h1.
//
// Packed antisymmetric storage: each matrix is its lower triangle with the
// diagonal, ntri = ncf(ncf+1)/2 reals, element (mu, nu), mu >= nu (mu the
// bra), at mu(mu-1)/2 + nu (1-based); the upper triangle is the negative
// and is never stored; x, y, z follow one another (3 ntri reals). The factor
// i/2 of the field derivative is left out. With R = A_mu - A_nu and
// Q = A_mu x A_nu (A the atoms of the two functions):
//   S1(a) = <mu| [R x r]_a |nu>,
//   h1(a) = -Lambda(a) + <mu| [R x r]_a T |nu> + sum_C (-q_C) <mu| [R x r]_a
//           /|r - C| |nu> + sum_k F_k <mu| [R x r]_a r_k |nu>
//           (+ the pseudopotential part of ecp/pspderiv.h),
// Lambda the angular momentum about the ket centre; the centres C are the
// nuclei with their charges and, under COSMO, the surface segments with
// their screening charges; F the job's external field. Pairs of functions
// on one atom have no GIAO terms. Without GIAO (a common gauge origin O)
// S1 = 0 and h1 = -Lambda about O.
#pragma once

#include <memory>

#include "nmr/giaokern.h"

namespace xal {

// The scratch of the matrix builds: the kernels' record, the shell-pair
// result blocks and the accumulators of one pair of contractions (S1 x,
// y, z then h1 x, y, z), each sized for two Cartesian i shells.
struct Giao1Work {
  GiaoWork k;
  double res[4 * kGiaoMaxComp];
  double acc[6 * kGiaoMaxComp];
};

// The settings of the NMR step in a kernels' record: the no-GIAO switch
// and the gauge origin of the records (nmr/nmrrec.h) and the
// primitive threshold FORCOPT.thr1. giao1_work: a new record with them.
void giao_settings(GiaoWork& w);
std::unique_ptr<Giao1Work> giao1_work();

// Adds to fock1 the potential part over ncent centres, 5 reals each
// (charge, x, y, z, unused), every centre whatever its charge; the first
// records are the atoms the shell table's atom numbers (word 2) name, which
// give the pair geometry. Nothing without GIAO (w.k.nogiao != 0).
void giao1pot(int ncent, Giao1Work& w, const int* inx, const double* basdat,
              const double* centres, int ncs, int ntri, double* fock1);

// Adds to over1 the first-order overlap and to fock1 the angular-momentum,
// kinetic and field parts (ifield 1: the field F = field[0..2] is in
// force); at print level above 2 prints both on iout.
void giao1sh(int na, Giao1Work& w, const int* inx, int iprint, int ifield, const double* field,
             int iout, const double* basdat, const double* xnuc, int ncs, int ncf, int ntri,
             double* over1, double* fock1);

// The NMR step's first-order one-electron matrices from the module record
// (twelcom, modrec), the NMR records, "cosmo", "inucosmo", "c_nps", "npsp"
// and the external field: records 1 of units 61 (.fock1, h1) and 62
// (.over1, S1), 3 ntri reals each, and the timing line. Everything it
// reserves is given back.
void giao1e(const int* inx);

// Reserves and zeroes fock1 and over1 (3 ntri reals each, positions in
// nmrarrays) and sets the module's first free word after them.
void giao1mem(int ntri);

// origin := the coordinates of atom `atom` (1-based) of the nuclear block,
// (0, 0, 0) for 0; an atom outside 0..na stops the job naming the "gaug"
// option.
void gaugorg(const double* xnuc, int na, int atom, double* origin);

// With "cosmo" non-zero: the extended centre list (na atoms, then the
// c_nps surface segments with their scaled charges) in a request that
// outlives the call, its position as "inucosmo", the first free word moved
// after it. Without a "cosmo" key it stores "cosmo" = 0.
void cosmochg(int na, const double* xnuc);

// The extended list ext (5 (na + nps) reals, zeroed first): words 1-4 of
// the na atom records, then for segment k its charge q_k fepsi (q scaled in
// place) and its coordinates segxyz[3(k-1)..].
void cosmonuc(const double* xnuc, int na, int nps, const double* segxyz, double* segq,
              double fepsi, double* ext);

// The timing line "Master CPU time for GIAO " what " integrals = " CPU
// minutes "  Elapsed = " elapsed minutes " min" (F8.2), flushed.
void giaotime(int iout, const char* what, double cpu_s, double wall_s);
// The one-electron step's line ("1e"), after an empty line.
void giao1tim(double cpu0, double cpu1, double wall0, double wall1, int iout);

}  // namespace xal
