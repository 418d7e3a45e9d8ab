// Force fields UFF and Sybyl 5.2: bond perception, atom typing, parameters
// and term lists, energies and analytic gradients.
//
// Conventions (every routine of this header):
// - n atoms, numbered 1..n in the term lists, in printed lines and in
//   messages. Coordinates xyz(3, n) in angstrom, atom a at
//   xyz[3(a-1) + 0..2]; gradients in the same layout, +dE/dx in kcal/mol
//   per angstrom; energies in kcal/mol.
// - n x n matrices by columns: element (i, j) at [(i-1) + (j-1) n].
//   iconn holds bond codes (kBond*), symmetric; -1 during the perception
//   marks a bond whose code is still open.
// - The term arrays are caller-owned views of at least the capacity given
//   (6n bends, 18n torsions, 12n inversions for the force-field step);
//   FFCounts holds how many entries are used.
// - UFF types are positions 1..127 of the UFF table (uff_type_name), Sybyl
//   types positions 1..32 of the Sybyl table (syb_type_name); 0 is an atom
//   without a type.
// - Fatal exits: "Force Field module" 2, 3, 4 (capacities), 6 (atoms
//   closer than 1e-4 angstrom); "eguff" 1 (damaged lists); "ufftype" and
//   "sybtype" 1 (a bad bonding-data line).
// Nothing here keeps state between calls; the routines are re-entrant.
#pragma once
#include <span>
#include <string_view>
#include <type_traits>

namespace xal {

// Bond codes of the connectivity matrix.
inline constexpr int kBondNone = 0;
inline constexpr int kBondSingle = 1;
inline constexpr int kBondDouble = 2;
inline constexpr int kBondTriple = 3;
inline constexpr int kBondAmide = 4;
inline constexpr int kBondAromatic = 5;
inline constexpr int kBondOpen = -1;

inline constexpr int kUffTypes = 127;
inline constexpr int kSybTypes = 32;
inline constexpr int kSybBlankType = 32;  // the five-blank slot

// The term counts shared by both force fields (saved in the checkpoint
// with the lists). For Sybyl the out-of-plane terms follow the torsions in
// the torsion arrays.
struct FFCounts {
  int nbend = 0;
  int ntors = 0;
  int noop = 0;
};

// Term arrays. I is int or const int, R double or const double; the
// const forms (…In) are what the energy routines read.
template <class I, class R>
struct UffBendsT {
  std::span<I> IB, JB, KB;  // end atom, apex, other end atom
  std::span<R> C0, C1, C2, B3;
  std::span<I> NB;  // angle case of the apex type
  operator UffBendsT<const I, const R>() const
    requires(!std::is_const_v<I>)
  {
    return {IB, JB, KB, C0, C1, C2, B3, NB};
  }
};
template <class I, class R>
struct UffTorsT {
  std::span<I> IT, JT, KT, LT;  // chain IT-JT-KT-LT about the bond JT-KT
  std::span<R> CosD, B4;
  std::span<I> NT;  // periodicity 2, 3 or 6
  operator UffTorsT<const I, const R>() const
    requires(!std::is_const_v<I>)
  {
    return {IT, JT, KT, LT, CosD, B4, NT};
  }
};
template <class I, class R>
struct UffInvsT {
  std::span<I> II, JI, KI, LI;  // centre; plane atoms JI, KI; axis atom LI
  std::span<R> S0, S1, S2, B5;
  operator UffInvsT<const I, const R>() const
    requires(!std::is_const_v<I>)
  {
    return {II, JI, KI, LI, S0, S1, S2, B5};
  }
};
template <class I, class R>
struct SybBendsT {
  std::span<I> IB, JB, KB;  // first end atom, centre, second end atom
  std::span<R> theta0;      // degrees
  std::span<R> kbend;       // kcal/mol per square degree
  operator SybBendsT<const I, const R>() const
    requires(!std::is_const_v<I>)
  {
    return {IB, JB, KB, theta0, kbend};
  }
};
// Torsions 1..ntors, then the out-of-plane terms ntors+1..ntors+noop
// (IT the centre, JT, KT, LT its neighbours, vtors the force constant).
template <class I, class R>
struct SybTorsT {
  std::span<I> IT, JT, KT, LT;
  std::span<I> nper;  // signed periodicity of a torsion
  std::span<R> vtors;
  operator SybTorsT<const I, const R>() const
    requires(!std::is_const_v<I>)
  {
    return {IT, JT, KT, LT, nper, vtors};
  }
};
using UffBends = UffBendsT<int, double>;
using UffBendsIn = UffBendsT<const int, const double>;
using UffTors = UffTorsT<int, double>;
using UffTorsIn = UffTorsT<const int, const double>;
using UffInvs = UffInvsT<int, double>;
using UffInvsIn = UffInvsT<const int, const double>;
using SybBends = SybBendsT<int, double>;
using SybBendsIn = SybBendsT<const int, const double>;
using SybTors = SybTorsT<int, double>;
using SybTorsIn = SybTorsT<const int, const double>;

// ---- UFF table -------------------------------------------------------

// One row of the UFF parameter table.
struct UffRow {
  const char* name;  // 5 characters, blank-padded
  double r;          // bond radius, angstrom
  double theta0;     // natural angle, degrees
  int acase;         // angle case: 0 general, 1 linear, 3 trigonal, 4 square/octahedral
  double x;          // van der Waals distance, angstrom
  double D;          // well depth, kcal/mol
  double Z;          // effective charge
  double chi;        // electronegativity
  double V;          // torsion value: > 0 sp3 barrier, < 0 minus the sp2 barrier
  double nhyb;       // hybridization bond order
};
// Row of type t (1..127).
const UffRow& uff_row(int t);
std::string_view uff_type_name(int t);  // 5 characters; "" outside 1..127
// Type number of a 5-character label (blanks included), 0 when absent.
int uff_type_of(std::string_view name5);
// Type number of a builder-file label: one of the 127 names, or the
// builder's short name of the same type ("Mg3" for "Mg3+2", "Ti6" for
// "Ti6+4", "Lr6" for type 127); 0 when neither.
int uff_builder_type_of(std::string_view name5);

// ---- Sybyl tables ----------------------------------------------------

std::string_view syb_type_name(int t);  // 5 characters; "" outside 1..32
int syb_type_of(std::string_view name5);  // 0 when absent
// Well depth (kcal/mol) of type 1..32; van der Waals radius (angstrom) of
// type 1..31 (type 32 has none). 0 outside.
double syb_well_depth(int t);
double syb_vdw_radius(int t);

// ---- Bond perception (UFF and Sybyl 5.2) --------------------------------

// Finds the bonds and bond codes of n atoms (atomic numbers iz) from their
// coordinates. iconn (n x n) must be zero on entry; dist (n x n) receives
// every pair's distance in both halves (the diagonal is not written);
// nbond and freev are the perception's work vectors (open bonds and free
// valence per atom). On failure prints the not-bonded / over-valence lines
// and the connectivity error on the output unit and sets ierr = -1 (the
// bonds found stay open); otherwise ierr is left as it was. Elements beyond
// the tables (UFF Z > 103, Sybyl Z > 54, and Z < 1) are not bonded.
// Atoms closer than 1e-4 angstrom: fatal 6 naming both.
void uffbond(int n, std::span<const int> iz, std::span<const double> xyz, std::span<double> dist,
             std::span<int> nbond, std::span<int> freev, std::span<int> iconn, int& ierr);
void sybbond(int n, std::span<const int> iz, std::span<const double> xyz, std::span<double> dist,
             std::span<int> nbond, std::span<int> freev, std::span<int> iconn, int& ierr);
// Bond summary of atom k (1-based) over the positive codes of its row: the
// highest code, the number of bonds and the bond-order sum rounded to the
// nearest integer (halves up). 0, 0, 0 without positive entries.
void ffbsum(int n, std::span<const int> iconn, int k, int& maxcode, int& nb, int& nv);
// The aromatic rule on carbon and nitrogen atoms (changes iconn in place).
void ffarom(int n, std::span<const int> iz, std::span<int> iconn);

// ---- Atom typing and the bonding-data file -----------------------------

// Zeroes iconn, runs the perception, reads the bonding-data file
// <jobname>.fld when there is one (deleted afterwards only when delfld,
// i.e. the force-field card copied it there), types every atom, prints the
// type and bond tables at print level 3 and more, and checks. ierr: -1
// from the perception, -2 from the typing's check, else unchanged. itype
// must hold the caller's starting types (0 for a fresh set-up): the Sybyl
// rules leave some atoms as they were. A line of the file that is not
// three integers i, j (1..n, i != j) and a code 0..5 is fatal 1 naming the
// file and line, before any bond changes.
void ufftype(int n, int iprint, std::span<const int> iz, std::span<const double> xyz,
             std::span<double> dist, std::span<int> nbond, std::span<int> freev,
             std::span<int> itype, std::span<int> iconn, int& ierr, bool delfld);
void sybtype(int n, int iprint, std::span<const int> iz, std::span<const double> xyz,
             std::span<double> dist, std::span<int> nbond, std::span<int> freev,
             std::span<int> itype, std::span<int> iconn, int& ierr, bool delfld);

// ---- UFF parameters and term lists ---------------------------------------

// Set-up choices where the optimiser programs (zazar/) take other rules.
struct UffOptions {
  // Bend constant: r_AC by the law of cosines at the natural angle, also
  // for ends bonded to each other, instead of rpar(A, C).
  bool rac_at_theta0 = false;
  // Torsion barrier divided by the number of torsions about its bond.
  bool divide_torsions = true;
};

// Pair matrices rpar, kpar (n x n, symmetric) and the bend, torsion and
// inversion lists of a typed, bonded molecule, in that order; prints the
// arrays at print level 4 and more. Capacities passed: fatal 2, 3, 4.
void uffparam(int n, int maxbend, int maxtors, int maxoop, int iprint, std::span<const int> itype,
              std::span<const int> iconn, std::span<double> rpar, std::span<double> kpar,
              const UffBends& bends, const UffTors& tors, const UffInvs& invs, FFCounts& cnt,
              const UffOptions& opt = {});
void uffstrpar(int n, std::span<const int> itype, std::span<const int> iconn,
               std::span<double> rpar, std::span<double> kpar);
void uffbends(int n, int maxbend, std::span<const int> itype, std::span<const int> iconn,
              std::span<const double> rpar, const UffBends& bends, int& nbend,
              const UffOptions& opt = {});
// Appends bend a-b-c (apex b; atoms 1-based, ta, tb, tc their types).
void uffbendpar(int n, int a, int b, int c, int ta, int tb, int tc, std::span<const double> rpar,
                const UffBends& bends, int& nbend, const UffOptions& opt = {});
void ufftors(int n, int maxtors, std::span<const int> itype, std::span<const int> iconn,
             const UffTors& tors, int& ntors, const UffOptions& opt = {});
// Appends torsion a-b-c-d, or nothing when a central type has V 0.
void uffvtor(int n, int a, int b, int c, int d, int ta, int tb, int tc, int td,
             std::span<const int> iconn, const UffTors& tors, int& ntors);
void uffoutp(int n, int maxoop, std::span<const int> itype, std::span<const int> iconn,
             const UffInvs& invs, int& noop);

// ---- UFF energy and gradient ----------------------------------------------

// Energy (and gradient) at xyz; dist (n x n) receives the distances. Pairs
// beyond the cut-off (angstrom) add nothing, bonded pairs included. Prints
// the breakdown at print level 3 and more. eguff: a bend case or torsion
// periodicity without a derivative form is fatal 1 "eguff".
void eguff(int n, double cutoff, int iprint, std::span<const double> xyz,
           std::span<const int> itype, std::span<const int> iconn, std::span<double> dist,
           std::span<const double> rpar, std::span<const double> kpar, const UffBendsIn& bends,
           const UffTorsIn& tors, const UffInvsIn& invs, const FFCounts& cnt, double& energy,
           std::span<double> grad);
void euff(int n, double cutoff, int iprint, std::span<const double> xyz,
          std::span<const int> itype, std::span<const int> iconn, std::span<double> dist,
          std::span<const double> rpar, std::span<const double> kpar, const UffBendsIn& bends,
          const UffTorsIn& tors, const UffInvsIn& invs, const FFCounts& cnt, double& energy);

// ---- Sybyl 5.2 parameters and term lists -----------------------------------

// Rules where the optimiser programs (zazar/) differ.
struct SybOptions {
  // Types of 0 or below become the blank type 32 (radius 0, well depth 1),
  // which then has van der Waals terms like any other type.
  bool blank_type_vdw = false;
  // The bond table goes on with rows 113..150 (N.1-N.1 triple, O.2-O.2
  // double, single bonds between H, Li, Na, K, F, Cl, Br and I, k 500).
  bool extra_bond_rows = false;
  // The energy breakdown with values in 15 columns (F15.8) instead of 12.
  bool wide_breakdown = false;
};

// Type clean-up (negative types become 32), the distance matrix, the pair
// parameters (rpar, kpar below the diagonal only), the bend list and the
// torsion list with the out-of-plane terms after it; prints at print level
// 4 and more. Capacities: fatal 2 (bends), 3 (torsions), 4 (torsions and
// out-of-plane terms together above maxtors).
void sybparam(int n, int maxbend, int maxtors, int iprint, std::span<const double> xyz,
              std::span<int> itype, std::span<const int> iconn, std::span<double> dist,
              std::span<double> rpar, std::span<double> kpar, const SybBends& bends,
              const SybTors& tors, FFCounts& cnt, const SybOptions& opt = {});
void sybstrpar(int n, std::span<const int> itype, std::span<const int> iconn,
               std::span<const double> dist, std::span<double> rpar, std::span<double> kpar,
               const SybOptions& opt = {});
void sybbends(int n, int maxbend, std::span<const int> itype, std::span<const int> iconn,
              std::span<const double> dist, const SybBends& bends, int& nbend);
void sybbendpar(int n, int a, int b, int c, int ta, int tb, int tc, std::span<const double> dist,
                const SybBends& bends, int& nbend);
void sybtors(int n, int maxtors, std::span<const int> itype, std::span<const int> iconn,
             const SybTors& tors, int& ntors, int& noop);
void sybtorpar(int n, int a, int b, int c, int d, int ta, int tb, int tc, int td,
               std::span<const int> iconn, const SybTors& tors, int& ntors);

// ---- Sybyl 5.2 energy and gradient -------------------------------------------

void egsyb(int n, double cutoff, int iprint, std::span<const double> xyz,
           std::span<const int> itype, std::span<const int> iconn, std::span<double> dist,
           std::span<const double> rpar, std::span<const double> kpar, const SybBendsIn& bends,
           const SybTorsIn& tors, const FFCounts& cnt, double& energy, std::span<double> grad,
           const SybOptions& opt = {});
void esyb(int n, double cutoff, int iprint, std::span<const double> xyz,
          std::span<const int> itype, std::span<const int> iconn, std::span<double> dist,
          std::span<const double> rpar, std::span<const double> kpar, const SybBendsIn& bends,
          const SybTorsIn& tors, const FFCounts& cnt, double& energy,
          const SybOptions& opt = {});

}  // namespace xal
