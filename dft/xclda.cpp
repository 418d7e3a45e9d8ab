// Local correlation kernels: Perdew-Zunger 1981, VWN5 and VWN (RPA fit).
#include "dft/xcform.h"
#include "dft/xckernels.h"

namespace xal {

namespace {

using xcf::closed_total;

// The argument type is left open, so closed_total and local_pair choose the number type they pass
// through the fit.
constexpr auto kPzClosed = [](const auto& r) { return xcf::pz81_fit(xcf::rs_of(r), xcf::kPzP); };
constexpr auto kPzOpen = [](const auto& a, const auto& b) { return xcf::pz81(a, b); };

// VWN kernels: closed (lowest bit of the flag) from the total density; O = 1
// leaves faa, fbb, fab alone.
template <int O, class ClosedFit, class Form>
void vwn_kernel(double ra, double rb, int closed, ClosedFit fit, Form form, double& eps, double& va,
                double& vb, double& faa, double& fbb, double& fab) {
  // Only the lowest bit counts: 1 and 3 are closed, 0 and 2 open. The closed branch reads ra
  // alone, as the total density, and leaves vb, fbb and fab as the caller had them.
  if (closed & 1) {
    double dv = 0;
    closed_total<O>(ra, fit, eps, va, dv);
    // The helper's second-order output is doubled here, while xcPZ81x hands the same output on
    // undoubled, so the two closed results differ in convention.
    if constexpr (O == 2) faa = 2 * dv;
    return;
  }
  // Read back only for O = 2, in the order faa, fbb, fab.
  double f[3];
  xcf::local_pair<O>(ra, rb, form, eps, va, vb, f);
  if constexpr (O == 2) {
    faa = f[0];
    fbb = f[1];
    fab = f[2];
  }
}

constexpr auto kVwn5Closed = [](const auto& r) {
  return xcf::vwn_fit(xcf::vwn_x(r), xcf::kVwn5P);
};
constexpr auto kVwn5Open = [](const auto& a, const auto& b) { return xcf::vwn5(a, b); };
constexpr auto kVwnClosed = [](const auto& r) {
  return xcf::vwn_fit(xcf::vwn_x(r), xcf::kVwnRpaP);
};
constexpr auto kVwnOpen = [](const auto& a, const auto& b) { return xcf::vwn_rpa(a, b); };

}  // namespace

void xcPZ81C(const double& ra, double& eps, double& vc) {
  double unused = 0;
  // closed_total wants the total density, so the alpha density is doubled: ra = 0.15 enters as
  // 0.3. The VWN entries take the total directly.
  closed_total<1>(2 * ra, kPzClosed, eps, vc, unused);
}

void xcPZ81x(const double& ra, double& eps, double& vc, double& dvc) {
  closed_total<2>(2 * ra, kPzClosed, eps, vc, dvc);
}

void xcPZ81U(const double& ra, const double& rb, double& eps, double& va, double& vb) {
  // First order needs no room for second derivatives, hence the null pointer.
  xcf::local_pair<1>(ra, rb, kPzOpen, eps, va, vb, nullptr);
}

void xc2PZ81(const double& ra, const double& rb, double& eps, double& va, double& vb, double& faa,
             double& fbb, double& fab) {
  xcf::local_second(ra, rb, kPzOpen, eps, va, vb, faa, fbb, fab);
}

void xcVWN5(const double& ra, const double& rb, const int& closed, double& eps, double& va,
            double& vb) {
  double unused = 0;
  // One variable can stand for all three second-derivative references because O = 1 writes none of
  // them.
  vwn_kernel<1>(ra, rb, closed, kVwn5Closed, kVwn5Open, eps, va, vb, unused, unused, unused);
}

void xcVWN(const double& ra, const double& rb, const int& closed, double& eps, double& va,
           double& vb) {
  double unused = 0;
  vwn_kernel<1>(ra, rb, closed, kVwnClosed, kVwnOpen, eps, va, vb, unused, unused, unused);
}

void xc2VWN5(const double& ra, const double& rb, const int& closed, double& eps, double& va,
             double& vb, double& faa, double& fbb, double& fab) {
  // With the closed flag set, only eps, va and faa are written.
  vwn_kernel<2>(ra, rb, closed, kVwn5Closed, kVwn5Open, eps, va, vb, faa, fbb, fab);
}

void xc2VWN(const double& ra, const double& rb, const int& closed, double& eps, double& va,
            double& vb, double& faa, double& fbb, double& fab) {
  vwn_kernel<2>(ra, rb, closed, kVwnClosed, kVwnOpen, eps, va, vb, faa, fbb, fab);
}

}  // namespace xal
