// Random batches of significant-function lists and the dense sums the
// batch kernels are checked against.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

namespace dfttest {

// One batch: the compacted lists (as the kernels take them) and the same
// values as dense arrays phi[k*ncf + mu], dphi[(k*ncf + mu)*3 + c]
// (0 for functions not listed at a point).
struct Batch {
  int npts = 0, ncf = 0;
  std::vector<int> ipt, idx;
  std::vector<double> val, grd, vmax;
  std::vector<double> phi, dphi;
};

// Each point lists every function with probability `fill` (points may end
// up empty); values and derivatives uniform in (-1, 1). Point numbers in
// `empty` (0-based) get no entries.
Batch random_batch(std::mt19937& gen, int npts, int ncf, double fill,
                   const std::vector<int>& empty = {});
// A symmetric matrix as a packed lower triangle, elements in (-1, 1).
std::vector<double> random_packed(std::mt19937& gen, int n);
std::vector<double> uniform(std::mt19937& gen, std::size_t n, double lo, double hi);
// Row maxima max_j |A(i,j)| (+ |B(i,j)| when b is given).
std::vector<double> row_max(int n, const std::vector<double>& a, const std::vector<double>* b = nullptr);
// Element (i, j), 0-based, of a packed lower triangle.
double packed(const std::vector<double>& a, int i, int j);

// Dense references, plain loops over the full square.
double dense_rho(const Batch& b, const std::vector<double>& d, int k);
// sum_ij phi_i D_ij d_c phi_j
double dense_drho(const Batch& b, const std::vector<double>& d, int k, int c);
// Packed F(mu, nu) = sum over the kept points i (batch point keep[i]-1) of
// w [v phi_mu phi_nu + phi_nu V.grad phi_mu + phi_mu V.grad phi_nu]
// (gga false: v phi_mu phi_nu only).
std::vector<double> dense_fock(const Batch& b, bool gga, const std::vector<int>& keep,
                               const std::vector<double>& w, const std::vector<double>& v,
                               const std::vector<double>& vg);
// Orbital density and gradient: M is nrow x ncf by columns.
double dense_orb_rho(const Batch& b, const std::vector<double>& m, int nrow, int k);
double dense_orb_grad(const Batch& b, const std::vector<double>& m, int nrow, int k, int c);

}  // namespace dfttest
