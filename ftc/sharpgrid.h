// The plane-wave images of the sharp basis functions and the sharp-grid
// file: the Fourier coefficients of one component of a sharp shell on the
// wave vectors of its box (closed form, reciprocal space), their transform
// to the box's grid points, and the compressed records.
//
// A box of nx x ny x nz grid points with edges Lx = nx/griddens, ... is
// the period of the image; its wave vectors are k = 2 pi (m1/Lx, m2/Ly,
// m3/Lz) at the wrapped frequencies m = i - 1 - n (i div (n div 2 + 2)) of
// the indices i = 1..n. Only the non-negative z frequencies are held
// (nzh = nz div 2 + 1). Complex numbers are two doubles, real part first.
//
// The sharp-grid file <scrf>.sharpgrd: a header record (4 integers: the
// record count and the sum of the record lengths in integers, each as a
// 64-bit value in two 32-bit words, low word first), then for each sharp
// shell in list order, each component, each x plane of its box: one record
// of ny nz 32-bit integers (z fastest), the plane's values times its scale
// (PLSCALES(r) for record r counted from 1 after the header), truncated.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "framework/pool.h"
#include "ftc/fft.h"
#include "ftc/ftcgrid.h"
#include "ftc/recfile.h"

namespace xal {

// A box and its lengths.
struct SharpGridBox {
  int nx = 0, ny = 0, nz = 0, nzh = 0;
  double Lx = 0, Ly = 0, Lz = 0;
};

// The coefficients of component icomp of a sharp shell into sgrid (nzh,
// ny, nx complex, z fastest; every element written): (-i)^l P(k) S(k)
// exp(-i theta), theta = k . (xc + Lx/2, yc + Ly/2, zc + Lz/2), S = sum_p
// pwgt(p) Q_p G^epow(p), G = gfx gfy gfz (the tables exp(-k_a^2/4)), Q_p =
// k_a^2 - 2/epow(p) for the diagonal d6 components, else 1. Types 1..6;
// the s function for type 1 whatever icomp. Fatal (error 1, "only
// s,p,l,d,d6,f sharps right now !!!"): another type, or a component out of
// range; nothing written.
void anal_sharp_ongrid_new3(int itype, std::span<const double> epow, std::span<const double> pwgt,
                            int icomp, double xc, double yc, double zc, const SharpGridBox& box,
                            std::span<double> sgrid, std::span<const double> gfx,
                            std::span<const double> gfy, std::span<const double> gfz);
// The same for s shells only. Fatal (error 1, "only S here!!!"): itype not 1.
void anal_sharp_ongrid_new2(int itype, std::span<const double> epow, std::span<const double> pwgt,
                            int icomp, double xc, double yc, double zc, const SharpGridBox& box,
                            std::span<double> sgrid, std::span<const double> gfx,
                            std::span<const double> gfy, std::span<const double> gfz);

// The powers 1/alpha and weights B T c of the primitives of component
// icomp (B = (2 pi/alpha)^(3/4), T the type factor, c the coefficient:
// PLBASDAT column 2, column 6 for the p functions of an l shell) from
// PLBASDAT rows iprim + 1 .. iprim + nprim. Nothing for type 7.
void ftc_sharp_weights(int itype, int icomp, int nprim, int iprim, const PoolArray<double>& PLBASDAT,
                       std::span<double> epow, std::span<double> pwgt);

// The work of sharp_ongrid for one box (taken by ftc_sharpgrids per shell).
struct SharpWork {
  std::span<double> sgrid;  // 2 nzh ny nx
  std::span<double> cwork;  // 2 nx ny
  std::span<double> rwork;  // nx ny nz, x fastest
  std::span<int> iqplane;   // ny nz
  std::span<const double> gfx, gfy, gfz;
  FftWork wsavx, wsavy, wsavz;  // complex nx, complex ny, real nz
};

// The values of component icomp (xc, yc, zc: the shell centre minus the box
// centre) at the box's grid points into w.rwork (x fastest), the inverse
// Fourier series over the box; iprim advances by nprim.
void ftc_sharp_values(int itype, int icomp, const SharpGridBox& box, int nprim, int& iprim,
                      const PoolArray<double>& PLBASDAT, double xbox, double ybox, double zbox,
                      SharpWork& w);

// The values, then one record per x plane on `file`: irec advances by nx,
// PLSCALES(irec) = 2147483647/max|v| of the plane (0 for a zero plane).
// Fatal (error 2, internal): PLSCALES shorter than the records.
void sharp_ongrid(int itype, int icomp, const SharpGridBox& box, FtcRecordFile& file, int nprim,
                  int& iprim, const PoolArray<double>& PLBASDAT, double xbox, double ybox, double zbox,
                  SharpWork& w, PoolArray<double>& PLSCALES, int& irec);

// Record count and total record length of the sharp-grid file of a grid
// record (the boxes of ftc_pairrange, the components of each type).
struct SharpgrdSize {
  std::int64_t records = 0, integers = 0;
};
SharpgrdSize ftc_sharpgrd_size(const FtcGrid& g, const FtcBasis& b);
// The header record; its check (fatal, routine word `routine`, naming the
// file, when the file was written for other boxes).
void ftc_sharpgrd_header(FtcRecordFile& file, const SharpgrdSize& s);
void ftc_sharpgrd_check(FtcRecordFile& file, const SharpgrdSize& s, const char* routine);
// <scrf>.sharpgrd
std::string ftc_sharpgrd_path();

// Every record of the open file after its header, in the order above, and
// g.PLSCALES; the work of each shell under a pool mark. Fatal (error 2,
// internal): an empty box.
void ftc_sharpgrids(FtcGrid& g, const FtcBasis& b, FtcRecordFile& file);
// The pool words ftc_sharpgrids takes at its peak (its largest shell).
PoolWord ftc_sharpgrids_words(const FtcGrid& g, const FtcBasis& b);


// The centre derivatives of the coefficients of component icomp (types
// 1..6, the s function for type 1): out(d, iz, iy, ix) = -i k_d times the
// anal_sharp_ongrid_new3 value (3 nzh ny nx complex, d fastest). (Rx, Ry,
// Rz) is the shell centre relative to the box centre; each comes back
// shifted by half its edge. The components that share a sum (p 1-3, l 2-4,
// d6 4-6, f 1-6) take it from `work` (nzh ny nx complex), which the first
// of them fills; the later ones read only work and their polynomial, so
// they must follow it for the same shell and box. Fatal (error 1, "only
// S,P,l,D,d6,F"): another type, a component out of range.
void anal_sharp_derivatives_ongrid(int itype, std::span<const double> epow, std::span<const double> pwgt,
                                   int icomp, double& Rx, double& Ry, double& Rz, const SharpGridBox& box,
                                   std::span<double> out, std::span<const double> gfx,
                                   std::span<const double> gfy, std::span<const double> gfz,
                                   std::span<double> work);
// gridderiv(d, iz, iy, ix) (3 nx ny nz reals, d fastest, then z) = the
// backward transforms of the three spectra of `spec` (as out above),
// unnormalised; scratch from the pool.
void sharp_derivs_fft(const SharpGridBox& box, std::span<const double> spec, std::span<double> gridderiv);
// The three derivative grids of component icomp on the box (xbox.. the box
// centre) into gridderiv, scaled by 1/(Lx Ly Lz); specderiv (6 nzh ny nx
// reals) and work (2 nzh ny nx) as above; iprim advances by nprim.
void sharp_grad_ongrid(int itype, int icomp, const SharpGridBox& box, int nprim, int& iprim,
                       const PoolArray<double>& PLBASDAT, double xbox, double ybox, double zbox,
                       std::span<double> specderiv, std::span<double> work, std::span<const double> gfx,
                       std::span<const double> gfy, std::span<const double> gfz, std::span<double> gridderiv);

}  // namespace xal
