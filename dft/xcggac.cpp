// Gradient-corrected correlation with second derivatives: LYP, PW91, PBE.
#include "dft/xcform.h"
#include "dft/xckernels.h"

namespace xal {

namespace {

// LYP at (ra, rb, saa, sbb, sab): eps in o[0], the first 15 of the 21-value
// layout (O = 1: the first 6).
template <int O>
void lyp_point(double ra, double rb, double saa, double sbb, double sab, double ra83, double rb83,
               double* o) {
  using D2 = xcd::Dual<2, O>;
  using xcd::hx;
  // Only the two densities are seeded as variables; the gradient invariants stay plain numbers
  // because the energy is linear in them and their derivatives can be read off as coefficients.
  const D2 a = xcd::var<2, O>(ra, 0), b = xcd::var<2, O>(rb, 1);
  // An empty spin gets a zero power with zero derivatives instead of a call at zero density; ra83
  // is the value the caller has already worked out.
  const D2 r83a = ra > 0 ? xcf::power(a, 8.0 / 3.0, ra83) : D2{};
  const D2 r83b = rb > 0 ? xcf::power(b, 8.0 / 3.0, rb83) : D2{};
  const xcf::LypTerms<2, O> t = xcf::lyp(a, b, r83a, r83b);
  // The coefficients baa, bbb and bab carry their own density derivatives, so e holds the full
  // density gradient and Hessian at fixed invariants.
  const D2 e = t.a + saa * t.baa + sbb * t.bbb + sab * t.bab;
  // Energy per particle, so the total density must be positive here; the callers screen for this
  // or rely on their own caller.
  o[0] = e.v / (ra + rb);
  o[1] = e.g[0];
  o[2] = e.g[1];
  o[3] = t.baa.v;
  o[4] = t.bbb.v;
  o[5] = t.bab.v;
  if constexpr (O == 2) {
    // The layout puts both diagonal terms first and the mixed one last: ra,ra then rb,rb then
    // ra,rb.
    o[6] = e.h[hx(0, 0)];
    o[7] = e.h[hx(1, 1)];
    o[8] = e.h[hx(1, 0)];
    const D2* bs[3] = {&t.baa, &t.bbb, &t.bab};
    for (int k = 0; k < 3; ++k) {
      // Mixed density-gradient terms: o[9..11] are ra with saa, sbb, sab and o[12..14] the same
      // for rb. Second derivatives in two invariants vanish by linearity, which is why the layout
      // stops at 15 values.
      o[9 + k] = bs[k]->g[0];
      o[12 + k] = bs[k]->g[1];
    }
  }
}

// PW92 + gradient part H, in (ra, rb, sigma): cl and cnl weight the local and
// the gradient part; H needs eps_c whatever cl is. O = 2: the 21-value
// layout; O = 1: eps, E_ra, E_rb, E_sigma.
template <int O, class H>
void pw92_plus(H hpart, double ra, double rb, double sig, double cl, double cnl, double* o) {
  using D = xcd::Dual<3, O>;
  // The third variable is the total sigma = |grad rho|^2; callers or layout21_sigma turn its
  // derivative into those of saa, sbb and sab.
  const D a = xcd::var<3, O>(ra, 0), b = xcd::var<3, O>(rb, 1), s = xcd::var<3, O>(sig, 2);
  const D rho = a + b;
  const D ec = xcf::pw92_in(a, b);
  // ec and h are energies per particle, so the density factor is applied inside the Dual
  // arithmetic to let its derivative enter the potentials.
  D e = cl * (rho * ec);
  o[0] = cl * ec.v;
  // Below this sigma the gradient part is left out altogether, so E_sigma is then exactly 0 and
  // eps is the local part alone.
  if (sig >= 1e-15 && cnl != 0) {
    const D h = hpart(a, b, s, ec);
    e = e + cnl * (rho * h);
    o[0] += cnl * h.v;
  }
  if constexpr (O == 2) {
    xcf::layout21_sigma(e, o);
  } else {
    o[1] = e.g[0];
    o[2] = e.g[1];
    o[3] = e.g[2];
  }
}

// The generic lambda lets one object serve both derivative orders, since pw92_plus calls it with
// first-order or second-order Duals.
constexpr auto kPw91H = [](const auto& a, const auto& b, const auto& s, const auto& ec) {
  return xcf::pw91_h(a, b, s, ec);
};
constexpr auto kPbeH = [](const auto& a, const auto& b, const auto& s, const auto& ec) {
  return xcf::pbe_h(a, b, s, ec);
};

// First-order open-shell PW91 or PBE correlation into its six outputs.
template <class H>
void sigma_first(H hpart, double ra, double rb, double saa, double sbb, double sab, double cl,
                 double cnl, double& eps, double& va, double& vb, double& dsaa, double& dsbb,
                 double& dsab) {
  double o[4];
  // With saa = sbb = 1 and sab = 0.5 the total sigma is 1 + 1 + 2 * 0.5 = 3.
  pw92_plus<1>(hpart, ra, rb, saa + sbb + 2 * sab, cl, cnl, o);
  eps = o[0];
  va = o[1];
  vb = o[2];
  // Chain rule through sigma = saa + sbb + 2 sab: the like-spin derivatives are both E_sigma and
  // the mixed one is twice that.
  dsaa = dsbb = o[3];
  dsab = 2 * o[3];
}

}  // namespace

// Open-shell LYP with potentials. The outputs daa2 and dbb2 are already doubled, as the factors of
// the spin's own gradient in dE/d(grad rho), while dab is the plain derivative in sab and
// multiplies the other spin's gradient.
void xcLYPU(const double& ra, const double& rb, const double& saa, const double& sbb,
            const double& sab, double& eps, double& va, double& daa2, double& vb, double& dbb2,
            double& dab) {
  constexpr double c = 0.2533, d = 0.349;
  const double rm13 = 1 / std::cbrt(ra + rb);
  // This density prefactor, with rm13^11 = rho^(-11/3), serves only as the screen below; lyp_point
  // does not receive it.
  const double omega = std::exp(-c * rm13) / (1 + d * rm13) * std::pow(rm13, 11);
  // Zeroed before any exit, so a screened point or a screened spin yields zeros and not old
  // values.
  eps = va = daa2 = vb = dbb2 = dab = 0;
  // Written as a negated comparison so that NaN also leaves: at zero total density rm13 is
  // infinite and omega becomes 0 times infinity.
  if (!(omega > 1e-20)) return;
  double o[6];
  lyp_point<1>(ra, rb, saa, sbb, sab, std::pow(ra, 8.0 / 3.0), std::pow(rb, 8.0 / 3.0), o);
  eps = o[0];
  dab = o[5];
  // A nearly empty spin keeps zero potential and zero own-gradient factor, while eps and dab still
  // hold the values of the point.
  if (ra > 1e-12) {
    va = o[1];
    daa2 = 2 * o[3];
  }
  if (rb > 1e-12) {
    vb = o[2];
    dbb2 = 2 * o[4];
  }
}

// Closed-shell LYP: ra is the density of one spin, and equal spin gradients make saa stand for all
// three invariants.
void xcLYPC(const double& ra, const double& ra13, const double& saa, double& eps, double& v,
            double& dl) {
  double o[6] = {};
  const double ra43 = ra * ra13;
  // ra43 squared is ra^(8/3): for ra = 8 and ra13 = 2 it is 16 * 16 = 256. Below the cut the
  // zero-filled o gives zero outputs.
  if (ra >= 1e-15) lyp_point<1>(ra, ra, saa, saa, saa, ra43 * ra43, ra43 * ra43, o);
  eps = o[0];
  v = o[1];
  // With equal gradients the factor of grad ra is 2 E_saa + E_sab, so the doubling is already
  // included.
  dl = 2 * o[3] + o[5];
}

void xcPW91cC(const double& ra, const double& saa, const double& cl, const double& cnl,
              double& eps, double& v, double& dsig) {
  double o[4];
  // Equal spins give sigma = saa + saa + 2 saa = 4 saa. The derivative returned in dsig is with
  // respect to this total sigma, not to saa.
  pw92_plus<1>(kPw91H, ra, ra, 4 * saa, cl, cnl, o);
  eps = o[0];
  v = o[1];
  dsig = o[3];
}

void xcPW91cU(const double& ra, const double& rb, const double& saa, const double& sbb,
              const double& sab, const double& cl, const double& cnl, double& eps, double& va,
              double& vb, double& dsaa, double& dsbb, double& dsab) {
  sigma_first(kPw91H, ra, rb, saa, sbb, sab, cl, cnl, eps, va, vb, dsaa, dsbb, dsab);
}

void xcPBEc(const double& ra, const double& rb, const double& saa, const double& sbb,
            const double& sab, double& eps, double& va, double& vb, double& dsaa, double& dsbb,
            double& dsab) {
  // The local and gradient parts both enter at full weight; there are no cl and cnl arguments as
  // in the PW91 routines.
  sigma_first(kPbeH, ra, rb, saa, sbb, sab, 1.0, 1.0, eps, va, vb, dsaa, dsbb, dsab);
}

void xc2LYPU(const double& ra, const double& rb, const double& saa, const double& sbb,
             const double& sab, double& eps, double& dra, double& drb, double& dsaa, double& dsbb,
             double& dsab, double& frara, double& frbrb, double& frarb, double& frasaa,
             double& frasbb, double& frasab, double& frbsaa, double& frbsbb, double& frbsab) {
  double o[21];
  // Unlike xcLYPU, no screen on omega or on a single spin is applied here, so the caller must pass
  // a positive total density.
  lyp_point<2>(ra, rb, saa, sbb, sab, std::pow(ra, 8.0 / 3.0), std::pow(rb, 8.0 / 3.0), o);
  // The list ends at 15 names because lyp_point leaves o[15..20] unset.
  xcf::put(o, {&eps, &dra, &drb, &dsaa, &dsbb, &dsab, &frara, &frbrb, &frarb, &frasaa, &frasbb,
               &frasab, &frbsaa, &frbsbb, &frbsab});
}

void xc2LYPC(const double& ra, const double& ra13, const double& ra43, const double& saa,
             double& eps, double& dra, double& dsaa, double& dsab, double& frara, double& frarb,
             double& frasaa, double& frasbb, double& frasab) {
  (void)ra13;  // the closed-shell form needs only rho^(4/3)
  double o[21] = {};
  if (ra >= 1e-15) lyp_point<2>(ra, ra, saa, saa, saa, ra43 * ra43, ra43 * ra43, o);
  // By spin symmetry the beta values equal the alpha ones, so only one of each pair is picked:
  // o[2], o[4] and o[7] are skipped as copies of o[1], o[3] and o[6].
  const double p[9] = {o[0], o[1], o[3], o[5], o[6], o[8], o[9], o[10], o[11]};
  xcf::put(p, {&eps, &dra, &dsaa, &dsab, &frara, &frarb, &frasaa, &frasbb, &frasab});
}

void xc2PW91c(const double& ra, const double& rb, const double& saa, const double& sbb,
              const double& sab, const double& cl, const double& cnl, double& eps, double& dra,
              double& drb, double& dsaa, double& dsbb, double& dsab, double& frara, double& frbrb,
              double& frarb, double& frasaa, double& frasbb, double& frasab, double& frbsaa,
              double& frbsbb, double& frbsab, double& fsaasaa, double& fsbbsbb, double& fsabsab,
              double& fsaasbb, double& fsaasab, double& fsbbsab) {
  double o[21];
  // The second-order form works in total sigma too; layout21_sigma spreads the result over the
  // three invariants, and the names below must follow its order.
  pw92_plus<2>(kPw91H, ra, rb, saa + sbb + 2 * sab, cl, cnl, o);
  xcf::put(o, {&eps,    &dra,     &drb,     &dsaa,    &dsbb,    &dsab,    &frara,
               &frbrb,  &frarb,   &frasaa,  &frasbb,  &frasab,  &frbsaa,  &frbsbb,
               &frbsab, &fsaasaa, &fsbbsbb, &fsabsab, &fsaasbb, &fsaasab, &fsbbsab});
}

void xc2PBEc(const double& ra, const double& rb, const double& saa, const double& sbb,
             const double& sab, double& eps, double& dra, double& drb, double& dsaa, double& dsbb,
             double& dsab, double& frara, double& frbrb, double& frarb, double& frasaa,
             double& frasbb, double& frasab, double& frbsaa, double& frbsbb, double& frbsab,
             double& fsaasaa, double& fsbbsbb, double& fsabsab, double& fsaasbb, double& fsaasab,
             double& fsbbsab) {
  double o[21];
  // Same path as xc2PW91c, with the PBE gradient part and both weights fixed at one.
  pw92_plus<2>(kPbeH, ra, rb, saa + sbb + 2 * sab, 1.0, 1.0, o);
  xcf::put(o, {&eps,    &dra,     &drb,     &dsaa,    &dsbb,    &dsab,    &frara,
               &frbrb,  &frarb,   &frasaa,  &frasbb,  &frasab,  &frbsaa,  &frbsbb,
               &frbsab, &fsaasaa, &fsbbsbb, &fsabsab, &fsaasbb, &fsaasab, &fsbbsab});
}

}  // namespace xal
