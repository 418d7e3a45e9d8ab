// The plane-wave grid of the FTC method: the set-up record `FtcGrid`, the
// basis view it reads, and the set-up operations that fill it (shell
// classes and the sharp-shell basis; extents, grid box and sizes; overlaps,
// core boxes, switching and blocks of the sharp shells).
//
// Conventions: indices are 1-based wherever the record or a table holds
// them (shells, primitives, grid indices, table rows). Grid index i of an
// axis lies at the box minimum of that axis + (i - 1)/griddens. A range is
// six grid indices (x low, x high, y low, y high, z low, z high), both ends
// included. Distances are in bohr. The centre of a shell and the exponent
// that sizes it are those of its last primitive; the class of a shell is
// decided by the exponent of its first one.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "framework/pool.h"

namespace xal {

// The basis as the FTC code reads it: `BASDAT` (13 reals a primitive: 1
// exponent, 2 and 3 the contraction coefficients, 3 the p coefficient of an
// l shell, 11-13 the centre) and `inx` (12 integers a shell: 1 first
// primitive - 1, 5 last primitive, 10 last function, 11 first function - 1,
// 12 type code 1 s, 2 p, 3 l, 4 d, 5 d6, 6 f, 7 f10).
struct FtcBasis {
  int ncs = 0;
  std::span<const double> BASDAT;
  std::span<const int> inx;

  int word(int shell, int w) const { return inx[std::size_t(12 * (shell - 1) + w - 1)]; }
  double prim(int w, int p) const { return BASDAT[std::size_t(13 * (p - 1) + w - 1)]; }
  int type(int shell) const { return word(shell, 12); }
  int first_prim(int shell) const { return word(shell, 1) + 1; }
  int last_prim(int shell) const { return word(shell, 5); }
};

// A pool request viewed as a column-major array of T (int or double) with
// `rows` rows, addressed from 1. The request belongs to whoever took it;
// it lives until that caller releases its mark.
template <class T>
class PoolArray {
 public:
  // Takes rows * cols elements from the pool, cleared.
  void take(PoolWord rows, PoolWord cols = 1);
  PoolWord index() const { return index_; }  // pool word of element 1
  PoolWord size() const { return PoolWord(v_.size()); }
  PoolWord rows() const { return rows_; }
  std::span<T> view() const { return v_; }
  T& operator()(PoolWord i) const { return v_[std::size_t(i - 1)]; }
  T& operator()(PoolWord i, PoolWord j) const { return v_[std::size_t((i - 1) + rows_ * (j - 1))]; }

 private:
  PoolWord index_ = 0, rows_ = 1;
  std::span<T> v_;
};

// The switching of a sharp shell's grid factors near the edges of its
// core range: width h (grid points, 4 or 10) and the coefficients, in the
// order h, -10/h^6, 24/h^5, -15/h^4 (falling edge), -10/h^6, 36/h^5,
// -45/h^4, 20/h^3 (rising edge).
struct FtcSwitch {
  std::array<double, 8> c{};

  void set(double h);
  double width() const { return c[0]; }
  // Rising edge p(t) = t^3 (c1 + t (c2 + t (c3 + t c4))), t = i - (L - h),
  // from 0 at t = 0 to 1 at t = h.
  double rising(double t) const { return t * t * t * (c[7] + t * (c[6] + t * (c[5] + t * c[4]))); }
  // Falling edge q(t) = 1 + t^4 (d3 + t (d2 + t d1)), t = i - U.
  double falling(double t) const { return 1.0 + t * t * t * t * (c[3] + t * (c[2] + t * c[1])); }
};

// The FTC grid set-up record. Scalars marked (caller) are set before the
// operations run; the arrays are pool requests of their set-up (the
// operations below fill arrays that their caller has taken, at the sizes
// given).
struct FtcGrid {
  double griddens = 0;       // (caller) grid points per bohr
  int expaccl = 0;           // (caller) row of EXPLIMTAB, 1-10
  int irangeacc = 0;         // (caller) EXTENTTAB level of the first extents, 1-8
  int irangeacc2 = 0;        // (caller) ... of the second extents, 1-8
  int icorecut = 0;          // (caller) 1: sharp grids cut to the core boxes
  int iswitchwide = 0;       // (caller) non-zero: switching width 10, else 4
  int ncs = 0;               // (caller) contracted shells

  int ncspl = 0;             // sharp (class 3) shells
  int ncfpl = 0;             // their primitives
  PoolArray<int> ISHARPNESS;   // ncs: class 1 diffuse, 2 intermediate, 3 sharp
  PoolArray<int> ICSSHARPS;    // ncspl: shell number of each sharp shell, ascending
  PoolArray<int> ICSPLSIZE;    // ncspl: primitives of each sharp shell
  PoolArray<int> ICSPLTYPE;    // ncspl: type code of each sharp shell
  PoolArray<int> ICSPLFUNC;    // ncs: first sharp-function number of a sharp shell, else 0
  PoolArray<int> ICSNOSHARP;   // ncs - ncspl: shells of classes 1 and 2, ascending
  PoolArray<int> ISHARPFLAG;   // ncs: 1 for a sharp shell (its index goes under 'ftc0')
  PoolArray<double> PLBASDAT;  // 6 x ncfpl: exponent, coefficient, x, y, z, second coefficient

  PoolArray<double> SHELLEXT, SHELLEXT2;  // ncs: extent radii at irangeacc, irangeacc2
  double Lxmin = 0, Lxmax = 0, Lymin = 0, Lymax = 0, Lzmin = 0, Lzmax = 0;
  double Lxo = 0, Lyo = 0, Lzo = 0;  // (caller) box edges Lxmax - Lxmin, ...
  int npwx = 0, npwy = 0, npwz = 0;  // grid points per axis
  PoolArray<int> IGRIDRANGES, IGRIDRANGES2;  // 6 x ncs
  double PLDmax = 0;                 // largest centre distance plus both extents
  int npwxe = 0, npwye = 0, npwze = 0;  // padded FFT lengths
  double Lxe = 0, Lye = 0, Lze = 0;     // padded edge lengths

  PoolArray<int> NSHARPOVS;        // ncspl: shells overlapping each sharp shell
  int maxsharpovs = 0;             // largest entry of NSHARPOVS
  PoolArray<int> ISHARPOVS;        // maxsharpovs x ncspl: those shells, ascending
  PoolArray<int> ISHARPGRIDRANGE1;  // 6 x ncspl: core box (icorecut = 1)
  PoolArray<int> ISHARPGRIDRANGE2;  // 6 x ncspl: core box plus switching zone
  PoolArray<int> ISHARPBLOCK;       // ncspl: block of each sharp shell
  PoolArray<double> PLSCALES;       // compression scale of each sharp-grid record
  FtcSwitch switching;              // width and coefficients of this set-up

  PoolWord npw() const { return PoolWord(npwx) * npwy * npwz; }
  PoolWord npwe() const { return PoolWord(npwxe) * npwye * npwze; }
};

// Block limit of the sharp shells: grid values per block.
constexpr PoolWord kSharpBlockLimit = 240000000;

// The constant tables, filled by value: EXPLIMTAB (80 reals, entry (column,
// row) at 8 (row - 1) + column; columns 1-4 lower limits s, p, d, f,
// columns 5-8 upper limits) and EXTENTTAB (32 reals, entry (column, level)
// at 4 (level - 1) + column; columns s, p, d, f).
void ftc_sharptab(std::span<double> table);
void ftc_extent_tab(std::span<double> table);

// Classes of the shells (strict comparisons with the limits of row
// g.expaccl for the shell's type group): g.ISHARPNESS (ncs), g.ncspl,
// g.ncfpl. Fatal: a type outside 1-7 (error 1, "unknown basis function"),
// a row outside the table (error 2).
void determine_sharpdim(const FtcBasis& b, std::span<const double> EXPLIMTAB, FtcGrid& g);
// The sharp-shell tables from the classes: PLBASDAT, ICSPLSIZE, ICSPLTYPE,
// ICSSHARPS, ICSPLFUNC (cleared by its caller), ICSNOSHARP.
void ftc_sharpbasis(const FtcBasis& b, FtcGrid& g);
// ISHARPFLAG: cleared, 1 at each sharp shell.
void ftc_clsmap(FtcGrid& g);

// Extent EXTENTTAB(column of type, level) / sqrt(exponent) into result; a
// type outside 1-7 leaves result as it was.
void ftc_shellext(int type, double exponent, int level, std::span<const double> EXTENTTAB,
                  double& result);
// Extents, grid box, both range sets and the counts (see the README for
// the widening). Fatal (error 2): a level outside 1-8, griddens not positive.
void ftc_gridbox(const FtcBasis& b, std::span<const double> EXTENTTAB, FtcGrid& g);
// Grid points over an edge lo..hi: trunc(griddens (hi - lo) - 0.01) + 1.
int ftc_npoints(double lo, double hi, double griddens);
// PLDmax over all pairs j <= i of shells; 0 without shells.
void ftc_maxdist(const FtcBasis& b, FtcGrid& g);
// Padded FFT lengths and edges per axis from PLDmax, the counts and Lxo..Lzo.
void ftc_gridsize(FtcGrid& g);
// The smallest size from n on (in steps of 2) with no prime factor above 5.
int ftc_fftsize(int n);
// NSHARPOVS and maxsharpovs.
void ftc_ovlcount(const FtcBasis& b, FtcGrid& g);
// g.switching, ISHARPOVS, the unions in IGRIDRANGES2, the core and switching
// boxes (icorecut = 1) and ISHARPBLOCK under the block limit.
void ftc_sharpovl(const FtcBasis& b, PoolWord block_limit, FtcGrid& g);

}  // namespace xal
