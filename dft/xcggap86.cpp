// Perdew 1986 gradient correction for correlation on Perdew-Zunger 1981.
#include "dft/xcform.h"
#include "dft/xckernels.h"

namespace xal {

namespace {

// Threshold on the total sigma, not on a gradient norm, below which the gradient part is skipped.
constexpr double kSigCut = 1e-15;

// E = cl rho eps_PZ81 + cnl E_P86 in the variables of a, b, s (an unpolarised
// point when !pol); eps = E/rho.
template <int N, int O>
xcd::Dual<N, O> p86_energy(const xcd::Dual<N, O>& a, const xcd::Dual<N, O>& b,
                           const xcd::Dual<N, O>& s, double cl, double cnl, bool pol, double& eps) {
  // Starts at zero, so with both weights zero the function returns zero energy and derivatives.
  xcd::Dual<N, O> e;
  const xcd::Dual<N, O> rho = a + b;
  eps = 0;
  if (cl != 0) {
    // The unpolarised branch needs only the total density through rs and the one fit kPzP, with no
    // interpolation in the spin polarisation.
    const xcd::Dual<N, O> ec = pol ? xcf::pz81(a, b) : xcf::pz81_fit(xcf::rs_of(rho), xcf::kPzP);
    e = cl * (rho * ec);
    eps = cl * ec.v;
  }
  if (s.v >= kSigCut && cnl != 0) {
    const xcd::Dual<N, O> eg = xcf::p86_grad(a, b, s, pol);
    // p86_grad yields energy per volume, so it is added without a density factor and divided by
    // rho only for eps; the local part above is per particle and goes the other way.
    e = e + cnl * eg;
    eps += cnl * eg.v / rho.v;
  }
  return e;
}

}  // namespace

void xcP86C(const double& ra, const double& saa, const double& cl, const double& cnl, double& eps,
            double& va, double& dsaa) {
  using D = xcd::Dual<2, 1>;
  // The variable is the total density, so each half carries the derivative 0.5: ra = 0.3 gives r =
  // 0.6 and half = 0.3. The resulting derivative in r is the common potential of both spins.
  const D r = xcd::var<2, 1>(2 * ra, 0);
  const D half = 0.5 * r;
  // 4 * saa is the total sigma for equal spin gradients; dsaa below is therefore the derivative in
  // that total, in spite of its name.
  const D e = p86_energy(half, half, xcd::var<2, 1>(4 * saa, 1), cl, cnl, false, eps);
  va = e.g[0];
  dsaa = e.g[1];
}

void xcP86U(const double& ra, const double& rb, const double& saa, const double& sbb,
            const double& sab, const double& cl, const double& cnl, double& eps, double& va,
            double& vb, double& dsaa, double& dsbb, double& dsab) {
  using D = xcd::Dual<3, 1>;
  const D e = p86_energy(xcd::var<3, 1>(ra, 0), xcd::var<3, 1>(rb, 1),
                         xcd::var<3, 1>(saa + sbb + 2 * sab, 2), cl, cnl, true, eps);
  va = e.g[0];
  vb = e.g[1];
  // From sigma = saa + sbb + 2 sab: both like-spin derivatives equal E_sigma and the mixed one is
  // twice it.
  dsaa = dsbb = e.g[2];
  dsab = 2 * e.g[2];
}

void xc2P86(const double& ra, const double& rb, const double& saa, const double& sbb,
            const double& sab, const double& cl, const double& cnl, double& eps, double& dra,
            double& drb, double& dsaa, double& dsbb, double& dsab, double& frara, double& frbrb,
            double& frarb, double& frasaa, double& frasbb, double& frasab, double& frbsaa,
            double& frbsbb, double& frbsab, double& fsaasaa, double& fsbbsbb, double& fsabsab,
            double& fsaasbb, double& fsaasab, double& fsbbsab) {
  using D = xcd::Dual<3, 2>;
  double o[21];
  // eps goes straight into o[0], since e holds energy per volume and not per particle.
  const D e = p86_energy(xcd::var<3, 2>(ra, 0), xcd::var<3, 2>(rb, 1),
                         xcd::var<3, 2>(saa + sbb + 2 * sab, 2), cl, cnl, true, o[0]);
  xcf::layout21_sigma(e, o);
  xcf::put(o, {&eps,    &dra,     &drb,     &dsaa,    &dsbb,    &dsab,    &frara,
               &frbrb,  &frarb,   &frasaa,  &frasbb,  &frasab,  &frbsaa,  &frbsbb,
               &frbsab, &fsaasaa, &fsbbsbb, &fsabsab, &fsaasbb, &fsaasab, &fsbbsab});
}

}  // namespace xal
