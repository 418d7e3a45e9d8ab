/*
 * Builds random test batches and computes densities, gradients and Fock sums from them by direct
 * loops, as an independent reference for faster kernels. random_batch writes each number twice,
 * once into the compact lists and once into the dense arrays; the dense_ functions read just the
 * dense arrays and so do not depend on the list layout. They sum in long double, so that where
 * this is wider than double their rounding stays below that of double.
 */
#include "dft/tests/batch_ref.h"

#include <algorithm>
#include <cmath>

namespace dfttest {

std::vector<double> uniform(std::mt19937& gen, std::size_t n, double lo, double hi) {
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<double> x(n);
  for (double& e : x) e = u(gen);
  return x;
}

Batch random_batch(std::mt19937& gen, int npts, int ncf, double fill, const std::vector<int>& empty) {
  Batch b;
  b.npts = npts;
  b.ncf = ncf;
  b.phi.assign(std::size_t(npts) * ncf, 0.0);
  b.dphi.assign(3 * std::size_t(npts) * ncf, 0.0);
  b.ipt.push_back(0);
  std::uniform_real_distribution<double> u(-1.0, 1.0), p(0.0, 1.0);
  for (int k = 0; k < npts; ++k) {
    const bool none = std::find(empty.begin(), empty.end(), k) != empty.end();
    double vm = 0.0;
    for (int mu = 0; mu < ncf; ++mu) {
      // An empty point short-circuits before p(gen), so it draws no random numbers, and marking
      // one shifts the sequence for the points after it. With fill 1 every function is listed, as
      // p is drawn from [0, 1).
      if (none || p(gen) >= fill) continue;
      const double v = u(gen);
      b.idx.push_back(mu + 1);
      b.val.push_back(v);
      b.phi[std::size_t(k) * ncf + mu] = v;
      for (int c = 0; c < 3; ++c) {
        const double g = u(gen);
        b.grd.push_back(g);
        b.dphi[(std::size_t(k) * ncf + mu) * 3 + c] = g;
      }
      // The bound covers the values alone, not the derivatives, and stays 0 at a point with no
      // entries.
      vm = std::max(vm, std::abs(v));
    }
    b.ipt.push_back(int(b.idx.size()));
    b.vmax.push_back(vm);
  }
  return b;
}

std::vector<double> random_packed(std::mt19937& gen, int n) {
  return uniform(gen, std::size_t(n) * (n + 1) / 2, -1.0, 1.0);
}

double packed(const std::vector<double>& a, int i, int j) {
  // The lower triangle alone is stored, so (1, 2) is read as (2, 1), at 2*3/2 + 1 = 4.
  if (i < j) std::swap(i, j);
  return a[std::size_t(i) * (i + 1) / 2 + j];
}

std::vector<double> row_max(int n, const std::vector<double>& a, const std::vector<double>* b) {
  std::vector<double> m(n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      m[i] = std::max(m[i], std::abs(packed(a, i, j)) + (b ? std::abs(packed(*b, i, j)) : 0.0));
  return m;
}

double dense_rho(const Batch& b, const std::vector<double>& d, int k) {
  const double* f = &b.phi[std::size_t(k) * b.ncf];
  long double s = 0;
  for (int i = 0; i < b.ncf; ++i)
    for (int j = 0; j < b.ncf; ++j) s += (long double)f[i] * packed(d, i, j) * f[j];
  return double(s);
}

double dense_drho(const Batch& b, const std::vector<double>& d, int k, int c) {
  const double* f = &b.phi[std::size_t(k) * b.ncf];
  long double s = 0;
  for (int i = 0; i < b.ncf; ++i)
    for (int j = 0; j < b.ncf; ++j)
      s += (long double)f[i] * packed(d, i, j) * b.dphi[(std::size_t(k) * b.ncf + j) * 3 + c];
  return double(s);
}

std::vector<double> dense_fock(const Batch& b, bool gga, const std::vector<int>& keep,
                               const std::vector<double>& w, const std::vector<double>& v,
                               const std::vector<double>& vg) {
  const int n = b.ncf;
  std::vector<long double> f(std::size_t(n) * (n + 1) / 2, 0.0L);
  for (std::size_t i = 0; i < keep.size(); ++i) {
    // keep holds batch point numbers from 1. The weight is looked up by batch point k, but v and
    // vg by the position i in keep: with keep = {3}, the term uses w[2], v[0] and vg[0..2].
    const std::size_t k = std::size_t(keep[i] - 1);
    const double* p = &b.phi[k * n];
    for (int mu = 0; mu < n; ++mu) {
      long double vdm = 0;
      if (gga)
        for (int c = 0; c < 3; ++c) vdm += (long double)vg[3 * i + c] * b.dphi[(k * n + mu) * 3 + c];
      for (int nu = 0; nu <= mu; ++nu) {
        long double vdn = 0;
        if (gga)
          for (int c = 0; c < 3; ++c) vdn += (long double)vg[3 * i + c] * b.dphi[(k * n + nu) * 3 + c];
        f[std::size_t(mu) * (mu + 1) / 2 + nu] +=
            (long double)w[k] * ((long double)v[i] * p[mu] * p[nu] + p[nu] * vdm + p[mu] * vdn);
      }
    }
  }
  return std::vector<double>(f.begin(), f.end());
}

namespace {
long double orb(const Batch& b, const std::vector<double>& m, int nrow, int u, int k, int c) {
  long double s = 0;
  for (int mu = 0; mu < b.ncf; ++mu) {
    // A negative c selects the function value, 0 to 2 the derivative along that axis.
    const double x = c < 0 ? b.phi[std::size_t(k) * b.ncf + mu]
                           : b.dphi[(std::size_t(k) * b.ncf + mu) * 3 + c];
    s += (long double)m[std::size_t(mu) * nrow + u] * x;
  }
  return s;
}
}  // namespace

double dense_orb_rho(const Batch& b, const std::vector<double>& m, int nrow, int k) {
  long double s = 0;
  for (int u = 0; u < nrow; ++u) {
    const long double p = orb(b, m, nrow, u, k, -1);
    s += p * p;
  }
  return double(s);
}

double dense_orb_grad(const Batch& b, const std::vector<double>& m, int nrow, int k, int c) {
  long double s = 0;
  // The 2 comes from differentiating the square p * p that dense_orb_rho sums; dense_drho carries
  // no such factor.
  for (int u = 0; u < nrow; ++u) s += 2 * orb(b, m, nrow, u, k, -1) * orb(b, m, nrow, u, k, c);
  return double(s);
}

}  // namespace dfttest
