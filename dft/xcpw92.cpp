// Perdew-Wang 1992 local correlation at one point.
#include "dft/xcform.h"
#include "dft/xckernels.h"

namespace xal {

namespace {
constexpr auto kForm = [](const auto& a, const auto& b) { return xcf::pw92(a, b); };
constexpr auto kClosed = [](const auto& r) { return xcf::pw92_fit(xcf::rs_of(r), xcf::kPw92P); };
}  // namespace

void xcPW92C(const double& rho, double& eps, double& v) {
  double unused = 0;
  // rho goes in as the total density, with no doubling as in xcPZ81C; the last argument only fills
  // the second-order slot.
  xcf::closed_total<1>(rho, kClosed, eps, v, unused);
}

void xcPW92U(const double& ra, const double& rb, double& eps, double& va, double& vb) {
  // The null pointer stands for the second derivatives, which first order does not produce;
  // xc2PW92 returns them.
  xcf::local_pair<1>(ra, rb, kForm, eps, va, vb, nullptr);
}

void xc2PW92(const double& ra, const double& rb, double& eps, double& va, double& vb, double& faa,
             double& fbb, double& fab) {
  xcf::local_second(ra, rb, kForm, eps, va, vb, faa, fbb, fab);
}

}  // namespace xal
