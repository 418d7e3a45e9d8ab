// Local correlation kernels: Perdew-Zunger 1981, VWN5 and VWN (RPA fit).
#include "dft/xcform.h"
#include "dft/xckernels.h"

namespace xal {

namespace {

// Closed shell in the total density rho: eps_P, d(rho eps_P)/d rho and its
// derivative.
template <int O, class Fit>
void closed_total(double rho, Fit fit, double& eps, double& v, double& dv) {
  using D = xcd::Dual<1, O>;
  const D r = xcd::var<1, O>(rho, 0);
  const D ec = fit(r);
  const D e = r * ec;
  eps = ec.v;
  v = e.g[0];
  if constexpr (O == 2) dv = e.h[0];
}

constexpr auto kPzClosed = [](const auto& r) { return xcf::pz81_fit(xcf::rs_of(r), xcf::kPzP); };
constexpr auto kPzOpen = [](const auto& a, const auto& b) { return xcf::pz81(a, b); };

// VWN kernels: closed (lowest bit of the flag) from the total density.
template <class ClosedFit, class Form>
void vwn_kernel(double ra, double rb, int closed, ClosedFit fit, Form form, double& eps, double& va,
                double& vb, double& faa, double& fbb, double& fab) {
  if (closed & 1) {
    double dv = 0;
    closed_total<2>(ra, fit, eps, va, dv);
    faa = 2 * dv;
    return;
  }
  double f[3];
  xcf::local_pair<2>(ra, rb, form, eps, va, vb, f);
  faa = f[0];
  fbb = f[1];
  fab = f[2];
}

}  // namespace

void xcPZ81C(const double& ra, double& eps, double& vc) {
  double unused = 0;
  closed_total<1>(2 * ra, kPzClosed, eps, vc, unused);
}

void xcPZ81x(const double& ra, double& eps, double& vc, double& dvc) {
  closed_total<2>(2 * ra, kPzClosed, eps, vc, dvc);
}

void xcPZ81U(const double& ra, const double& rb, double& eps, double& va, double& vb) {
  xcf::local_pair<1>(ra, rb, kPzOpen, eps, va, vb, nullptr);
}

void xc2PZ81(const double& ra, const double& rb, double& eps, double& va, double& vb, double& faa,
             double& fbb, double& fab) {
  xcf::local_second(ra, rb, kPzOpen, eps, va, vb, faa, fbb, fab);
}

void xc2VWN5(const double& ra, const double& rb, const int& closed, double& eps, double& va,
             double& vb, double& faa, double& fbb, double& fab) {
  vwn_kernel(
      ra, rb, closed, [](const auto& r) { return xcf::vwn_fit(xcf::vwn_x(r), xcf::kVwn5P); },
      [](const auto& a, const auto& b) { return xcf::vwn5(a, b); }, eps, va, vb, faa, fbb, fab);
}

void xc2VWN(const double& ra, const double& rb, const int& closed, double& eps, double& va,
            double& vb, double& faa, double& fbb, double& fab) {
  vwn_kernel(
      ra, rb, closed, [](const auto& r) { return xcf::vwn_fit(xcf::vwn_x(r), xcf::kVwnRpaP); },
      [](const auto& a, const auto& b) { return xcf::vwn_rpa(a, b); }, eps, va, vb, faa, fbb, fab);
}

}  // namespace xal
