// Gradient corrections of exchange with second derivatives: B88, OPTX, PW91, PBE.
#include "dft/xcform.h"
#include "dft/xckernels.h"

namespace xal {

namespace {

template <int O>
using D = xcd::Dual<2, O>;  // one spin: (rho, sigma)

// One spin's energy and derivatives: e, E_r, E_s, E_rr, E_ss, E_rs (O = 2).
struct Spin {
  // The zero defaults matter: a spin below its density cut is never evaluated and so adds nothing
  // to any sum or derivative.
  double e = 0, r = 0, s = 0, rr = 0, ss = 0, rs = 0;
};

// Unpacks one spin's Dual. zero_sigma leaves E_s and E_ss at 0 whatever the form returned for
// them; the energy and the density derivatives are kept.
template <int O>
Spin spin_of(const D<O>& e, bool zero_sigma) {
  Spin p;
  p.e = e.v;
  p.r = e.g[0];
  if (!zero_sigma) p.s = e.g[1];
  if constexpr (O == 2) {
    p.rr = e.h[xcd::hx(0, 0)];
    p.rs = e.h[xcd::hx(1, 0)];
    if (!zero_sigma) p.ss = e.h[xcd::hx(1, 1)];
  }
  return p;
}

// B88 and OPTX from the caller's powers: rho^(4/3) carries its derivatives
// (r is read only for O = 2).
template <int O, class F>
Spin given_powers(F form, double r, double r13, double r43, bool zero_sigma, double s) {
  // For O = 1 r may be a dummy, since only the unit derivative of this variable is used and not
  // its value.
  const D<O> rv = xcd::var<2, O>(r, 0);
  // The second derivative of r^(4/3) is (4/9) r^(-2/3), written as r13 / r to avoid another power:
  // r = 8, r13 = 2 gives (4/9) * 2/8 = 1/9. The test on O avoids dividing by the dummy r = 0.
  const double d2 = O == 2 ? (4.0 / 9.0) * r13 / r : 0.0;
  // chain attaches the known value and derivatives of rho^(4/3) to rv, so the form differentiates
  // with respect to rho without taking a root again.
  const D<O> p43 = xcd::chain(rv, r43, (4.0 / 3.0) * r13, d2);
  return spin_of<O>(form(p43, xcd::var<2, O>(s, 1)), zero_sigma);
}

// Counterpart of given_powers for forms that take rho itself and work out their own powers; here
// the zero-gradient test is made on sigma.
template <int O, class F>
Spin own_powers(F form, double r, double s) {
  return spin_of<O>(form(xcd::var<2, O>(r, 0), xcd::var<2, O>(s, 1)), s <= 1e-15);
}

// Cut on the density of a single spin, not on the total.
constexpr double kB88RhoCut = 1e-12;

// out: eps, E_ra, E_saa, E_ra,ra, E_saa,saa, E_ra,saa, then the same for beta.
template <class F>
void b88_like(F form, double ra, double ra13, double ra43, double ga, double saa, double rb,
              double rb13, double rb43, double gb, double sbb, int closed, double* o) {
  Spin a, b;
  // A closed-shell point is evaluated whatever its density, so the caller must have screened it.
  // The zero-gradient test uses the norm ga, while the form gets its square saa.
  if ((closed & 1) || ra > kB88RhoCut) a = given_powers<2>(form, ra, ra13, ra43, ga <= 1e-12, saa);
  o[1] = a.r;
  o[2] = a.s;
  o[3] = a.rr;
  o[4] = a.ss;
  o[5] = a.rs;
  if (closed & 1) {
    // One spin's energy over one spin's density equals the total ratio, as both double: -0.4 / 0.5
    // = -0.8 / 1.0. The beta slots o[6..10] are not written on this path.
    o[0] = a.e / ra;
    return;
  }
  if (rb > kB88RhoCut) b = given_powers<2>(form, rb, rb13, rb43, gb <= 1e-12, sbb);
  // The divisor holds both densities even when one spin was cut, so the total must be positive.
  o[0] = (a.e + b.e) / (ra + rb);
  o[6] = b.r;
  o[7] = b.s;
  o[8] = b.rr;
  o[9] = b.ss;
  o[10] = b.rs;
}

// First derivatives of one spin of B88 or OPTX: e, v and the coefficient c
// (dE/d grad rho = c grad rho, c = 2 E_s), c = 0 where |grad rho|/rho^(4/3) < 1e-12.
template <class F>
Spin b88_first(F form, double r13, double r43, double g) {
  // The zero passed for r is allowed because a first-order evaluation never reads it. The gradient
  // cut is relative to rho^(4/3), and sigma is formed here as g * g.
  return given_powers<1>(form, 0.0, r13, r43, g < 1e-12 * r43, g * g);
}

template <class F>
void b88_closed(F form, double ra43, double ra13, double ga, double& eps, double& v, double& c) {
  // The powers change places here: this function takes ra43 before ra13, while b88_first wants r13
  // first. All are doubles, so the compiler would not notice a swap.
  const Spin a = b88_first(form, ra13, ra43, ga);
  // The density itself is not an argument; ra43 / ra13 equals ra, so this is e / ra. With ra = 8
  // it is e * 2 / 16 = e / 8.
  eps = a.e * ra13 / ra43;
  v = a.r;
  // sigma = |grad rho|^2 has the gradient derivative 2 grad rho, hence the factor 2 in c.
  c = 2 * a.s;
}

template <class F>
void b88_open(F form, double ra, double ra13, double ra43, double ga, double rb, double rb13,
              double rb43, double gb, double& eps, double& va, double& ca, double& vb,
              double& cb) {
  // A spin at or below the cut keeps the zero defaults, so its potential and gradient factor come
  // out as 0.
  Spin a, b;
  if (ra > kB88RhoCut) a = b88_first(form, ra13, ra43, ga);
  if (rb > kB88RhoCut) b = b88_first(form, rb13, rb43, gb);
  eps = (a.e + b.e) / (ra + rb);
  va = a.r;
  ca = 2 * a.s;
  vb = b.r;
  cb = 2 * b.s;
}

// out: eps, E_ra, E_rb, E_saa, E_sbb, E_ra,ra, E_rb,rb, E_ra,saa, E_rb,sbb,
// E_saa,saa, E_sbb,sbb (O = 1: the first five).
template <int O, class F>
void open_spins(F form, double ra, double rb, double saa, double sbb, double* o) {
  // This cut is lower than kB88RhoCut, so a spin density of 1e-13 is still evaluated here but
  // dropped by the B88 and OPTX routines.
  constexpr double kRhoCut = 1e-15;
  Spin a, b;
  if (ra > kRhoCut) a = own_powers<O>(form, ra, saa);
  if (rb > kRhoCut) b = own_powers<O>(form, rb, sbb);
  o[0] = (a.e + b.e) / (ra + rb);
  o[1] = a.r;
  o[2] = b.r;
  o[3] = a.s;
  o[4] = b.s;
  // First-order callers provide an array of only five values, so nothing may be stored past this
  // point for O = 1.
  if constexpr (O == 1) return;
  o[5] = a.rr;
  o[6] = b.rr;
  o[7] = a.rs;
  o[8] = b.rs;
  o[9] = a.ss;
  o[10] = b.ss;
}

// kB88 and kOptx expect rho^(4/3) and belong with given_powers; kPw91 and kPbe expect rho and
// belong with own_powers. Crossing them would feed the wrong quantity to the form.
constexpr auto kB88 = [](const auto& p43, const auto& s) { return xcf::b88_spin(p43, s); };
constexpr auto kOptx = [](const auto& p43, const auto& s) { return xcf::optx_spin(p43, s); };
constexpr auto kPw91 = [](const auto& r, const auto& s) { return xcf::pw91x_spin(r, s); };
constexpr auto kPbe = [](const auto& r, const auto& s) { return xcf::pbex_spin(r, s); };

}  // namespace

void xcB88C(const double& ra43, const double& ra13, const double& ga, double& eps, double& v,
            double& c) {
  b88_closed(kB88, ra43, ra13, ga, eps, v, c);
}

void xcB88U(const double& ra, const double& ra13, const double& ra43, const double& ga,
            const double& rb, const double& rb13, const double& rb43, const double& gb,
            double& eps, double& va, double& ca, double& vb, double& cb) {
  b88_open(kB88, ra, ra13, ra43, ga, rb, rb13, rb43, gb, eps, va, ca, vb, cb);
}

// As in xcB88C, ra43 comes before ra13, whereas the open-shell routine takes ra13 first.
void xcOPTXC(const double& ra43, const double& ra13, const double& ga, double& eps, double& v,
             double& c) {
  b88_closed(kOptx, ra43, ra13, ga, eps, v, c);
}

void xcOPTXU(const double& ra, const double& ra13, const double& ra43, const double& ga,
             const double& rb, const double& rb13, const double& rb43, const double& gb,
             double& eps, double& va, double& ca, double& vb, double& cb) {
  b88_open(kOptx, ra, ra13, ra43, ga, rb, rb13, rb43, gb, eps, va, ca, vb, cb);
}

void xcPW91xC(const double& ra, const double& saa, double& eps, double& v, double& dsaa) {
  // No density cut applies to the closed-shell form, and the next line divides by ra, so ra must
  // be positive.
  const Spin a = own_powers<1>(kPw91, ra, saa);
  eps = a.e / ra;
  v = a.r;
  // This is the plain derivative in saa; the B88 and OPTX first-order routines return twice that
  // derivative instead.
  dsaa = a.s;
}

void xcPW91xU(const double& ra, const double& rb, const double& saa, const double& sbb,
              double& eps, double& va, double& vb, double& dsaa, double& dsbb) {
  // Five values match what open_spins stores at first order; there is no mixed-spin term because
  // exchange is a sum over separate spins.
  double o[5];
  open_spins<1>(kPw91, ra, rb, saa, sbb, o);
  xcf::put(o, {&eps, &va, &vb, &dsaa, &dsbb});
}

void xcPBEx(const double& ra, const double& rb, const double& saa, const double& sbb,
            double& eps, double& va, double& vb, double& dsaa, double& dsbb) {
  double o[5];
  open_spins<1>(kPbe, ra, rb, saa, sbb, o);
  xcf::put(o, {&eps, &va, &vb, &dsaa, &dsbb});
}

void xc2B88(const double& ra, const double& ra13, const double& ra43, const double& ga,
            const double& saa, const double& rb, const double& rb13, const double& rb43,
            const double& gb, const double& sbb, const int& closed, double& eps, double& dra,
            double& dsaa, double& frara, double& fsaasaa, double& frasaa, double& drb, double& dsbb,
            double& frbrb, double& fsbbsbb, double& frbsbb) {
  // b88_like fills alpha first and then beta, while the output list puts the sigma,sigma
  // derivative before the mixed one.
  double o[11] = {};
  b88_like(kB88, ra, ra13, ra43, ga, saa, rb, rb13, rb43, gb, sbb, closed, o);
  xcf::put(o, {&eps, &dra, &dsaa, &frara, &fsaasaa, &frasaa});
  // For a closed shell the five beta outputs are left as the caller had them; they are neither
  // zeroed nor copied from alpha.
  if (closed & 1) return;
  drb = o[6];
  dsbb = o[7];
  frbrb = o[8];
  fsbbsbb = o[9];
  frbsbb = o[10];
}

void xc2OPTX(const double& ra, const double& ra13, const double& ra43, const double& ga,
             const double& saa, const double& rb, const double& rb13, const double& rb43,
             const double& gb, const double& sbb, const int& closed, double& eps, double& dra,
             double& dsaa, double& frara, double& fsaasaa, double& frasaa, double& drb,
             double& dsbb, double& frbrb, double& fsbbsbb, double& frbsbb) {
  double o[11] = {};
  b88_like(kOptx, ra, ra13, ra43, ga, saa, rb, rb13, rb43, gb, sbb, closed, o);
  xcf::put(o, {&eps, &dra, &dsaa, &frara, &fsaasaa, &frasaa});
  // Only the lowest bit of closed is tested, here and in b88_like, so the two must stay in step.
  if (closed & 1) return;
  drb = o[6];
  dsbb = o[7];
  frbrb = o[8];
  fsbbsbb = o[9];
  frbsbb = o[10];
}

void xc2PW91xC(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
               double& frara, double& frasaa, double& fsaasaa) {
  const Spin a = own_powers<2>(kPw91, ra, saa);
  eps = a.e / ra;
  dra = a.r;
  dsaa = a.s;
  frara = a.rr;
  // The mixed derivative comes before the sigma,sigma one in this argument list, the reverse of
  // xc2B88 and xc2OPTX.
  frasaa = a.rs;
  fsaasaa = a.ss;
}

void xc2PW91xU(const double& ra, const double& rb, const double& saa, const double& sbb,
               double& eps, double& dra, double& drb, double& dsaa, double& dsbb, double& frara,
               double& frbrb, double& frasaa, double& frbsbb, double& fsaasaa, double& fsbbsbb) {
  double o[11];
  // The second-order layout groups by kind and then by spin, so alpha and beta alternate after
  // eps, unlike the spin-by-spin layout of b88_like.
  open_spins<2>(kPw91, ra, rb, saa, sbb, o);
  xcf::put(o,
           {&eps, &dra, &drb, &dsaa, &dsbb, &frara, &frbrb, &frasaa, &frbsbb, &fsaasaa, &fsbbsbb});
}

void xc2PBEx(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
             double& dra, double& drb, double& dsaa, double& dsbb, double& frara, double& frbrb,
             double& frasaa, double& frbsbb, double& fsaasaa, double& fsbbsbb) {
  double o[11];
  // Takes the same path as xc2PW91xU; the cut spins leave zeros in their slots, so all eleven
  // outputs are set.
  open_spins<2>(kPbe, ra, rb, saa, sbb, o);
  xcf::put(o,
           {&eps, &dra, &drb, &dsaa, &dsbb, &frara, &frbrb, &frasaa, &frbsbb, &fsaasaa, &fsbbsbb});
}

}  // namespace xal
