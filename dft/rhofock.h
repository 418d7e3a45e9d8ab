// Densities and density gradients on one batch of grid points.
//
// Batch layout (the compacted significant-function lists of a batch):
// - ipt[0..npts]: ipt[0] = 0; the entries of point k (1-based) are the
//   0-based entry positions ipt[k-1] .. ipt[k]-1. A point may have none.
// - idx[e]: basis-function number (1-based) of entry e; ascending within
//   each point.
// - val[e]: function value; grd[3e..3e+2]: its x, y, z derivatives.
// - vmax[k-1]: largest |val| of the entries of point k.
// Density matrices are packed lower triangles by rows: element (i, j),
// j <= i, 1-based, at position i(i-1)/2 + j (array element i(i-1)/2+j-1).
// Results are one value per point (rho[k-1]) or three consecutive values
// per point (drho[3(k-1) .. 3(k-1)+2]) and are overwritten.
// The `ncf` argument (or the integer of the orbital kernels) is not read.
#pragma once

namespace xal {

// rho(k) = sum_ij D(i,j) phi_i phi_j over the entries of point k, each
// unordered pair once with factor 2. An entry i passes when
// |val(i)| DMmax(idx(i)) vmax(k) >= thrsh; a passing entry takes every
// earlier entry of its point unscreened.
void RhoFockC(int npts, int ncf, double thrsh, const int* ipt, const double* d,
              const double* dmmax, const double* val, const int* idx, const double* vmax,
              double* rho);
// As RhoFockC for the alpha and beta matrices with one shared screen.
void RhoFockU(int npts, int ncf, double thrsh, const int* ipt, const double* da,
              const double* db, const double* dmmax, const double* val, const int* idx,
              const double* vmax, double* rhoa, double* rhob);
// drho(k) = sum_il phi_i D(i,l) grad phi_l over passing entries i and all
// entries l (half the gradient of the total density); 0 where
// |rho(k)| < thrsh.
void DRhoFockC(int npts, int ncf, double thrsh, const int* ipt, const double* d,
               const double* dmmax, const double* val, const double* grd, const int* idx,
               const double* vmax, const double* rho, double* drho);
// Full alpha and beta gradients (the sums doubled); 0 where |rhot(k)| < thrsh,
// rhot the total density alpha + beta.
void DRhoFockU(int npts, int ncf, double thrsh, const int* ipt, const double* da,
               const double* db, const double* dmmax, const double* val, const double* grd,
               const int* idx, const double* vmax, const double* rhot, double* drhoa,
               double* drhob);

// The same sums without any entry screen.
void RhoPtC(int npts, int ncf, const int* ipt, const double* d, const double* val,
            const int* idx, double* rho);
void RhoPtU(int npts, int ncf, const int* ipt, const double* da, const double* db,
            const double* val, const int* idx, double* rhoa, double* rhob);
// The same gradients with only the point test on |rho| (|rhot|) against thrsh.
void DRhoPtC(int npts, int ncf, double thrsh, const int* ipt, const double* d,
             const double* val, const double* grd, const int* idx, const double* rho,
             double* drho);
void DRhoPtU(int npts, int ncf, double thrsh, const int* ipt, const double* da,
             const double* db, const double* val, const double* grd, const int* idx,
             const double* rhot, double* drhoa, double* drhob);

// Orbital density: M (nrow x ncf, leading dimension nrow, one row per
// orbital); psi (nrow x npts, by columns) receives the orbital values
// psi_u(k) = sum_e val(e) M(u, idx(e)); rho(k) = sum_u psi_u(k)^2.
void DPhiPt(int npts, int ncf, const int* ipt, int nrow, const double* m, const double* val,
            const int* idx, double* psi, double* rho);
// g(c,k) = 2 sum_u psi_u(k) d_c psi_u(k) at points with rho(k) >= thr (no
// absolute value); g of the other points is left as it is. psi from
// DPhiPt; w3 is work of nrow x 3 reals.
void DPhiGPt(int npts, int ncf, double thr, const int* ipt, int nrow, const double* m,
             const double* grd, const int* idx, const double* rho, const double* psi,
             double* w3, double* g);

}  // namespace xal
