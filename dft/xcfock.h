// Exchange-correlation Fock contribution of one batch of grid points.
//
// Batch layout as in dft/rhofock.h (ipt, idx 1-based function numbers,
// val, grd three derivatives per entry). keep[0..nkeep-1] holds the
// 1-based batch point numbers of the kept points, ascending; v[i] and
// vg[3i..3i+2] are the potential and gradient-potential vector of kept
// point i (compacted); w[k-1] is the weight of batch point k. F is a packed
// lower triangle by rows (element (i, j), j <= i, at i(i-1)/2 + j - 1) and
// is added to. Functional numbers 1 to 3 are local: vg and grd are not read.
#pragma once

namespace xal {

// Functional numbers above 3 are gradient-corrected, 1 to 3 local.
inline bool xc_gga(int ifun) { return ifun > 3; }

// F(mu,nu) += sum_k w v phi_mu phi_nu (local), or
// w [v phi_mu phi_nu + phi_nu V.grad phi_mu + phi_mu V.grad phi_nu]
// (gradient-corrected). Entry j of a point takes part when the magnitude
// of its coefficient (w v phi_j, or w (v phi_j + V.grad phi_j)) exceeds
// thrsh; its partners l <= j are not screened. ncf is not read.
void XCFockC(int ifun, int nkeep, int ncf, const int* ipt, double thrsh, const double* w,
             const double* v, const double* vg, const double* val, const double* grd,
             const int* idx, const int* keep, double* f);
// Both spins at once: an entry takes part when either spin's coefficient
// passes, and then updates both matrices.
void XCFockU(int ifun, int nkeep, int ncf, const int* ipt, double thrsh, const double* w,
             const double* va, const double* vb, const double* vga, const double* vgb,
             const double* val, const double* grd, const int* idx, const int* keep, double* fa,
             double* fb);

}  // namespace xal
