// B97-family exchange-correlation (semi-local part): B97, B97-1, B97-2 and
// HCTH/93, /120, /147, /407, with first and second derivatives.
#include "dft/xcform.h"
#include "dft/xckernels.h"

namespace xal {

namespace {

using xcf::B97Set;

// Coefficients c(k, 0..4) of the exchange, same-spin and opposite-spin series.
constexpr B97Set kB97{{0.8094, 0.5073, 0.7481, 0.0, 0.0},
                      {0.1737, 2.3487, -2.4868, 0.0, 0.0},
                      {0.9454, 0.7471, -4.5961, 0.0, 0.0}};  // B97
// Three-term sets are padded with zeros to the five terms that the HCTH sets use, so one
// evaluation serves the whole family.
constexpr B97Set kB971{{0.789518, 0.573805, 0.660975, 0.0, 0.0},
                       {0.0820011, 2.71681, -2.87103, 0.0, 0.0},
                       {0.955689, 0.788552, -5.47869, 0.0, 0.0}};  // B97-1
constexpr B97Set kB972{{0.827642, 0.04784, 1.76125, 0.0, 0.0},
                       {0.585808, -0.691682, 0.394796, 0.0, 0.0},
                       {0.999849, 1.40626, -7.4406, 0.0, 0.0}};  // B97-2
constexpr B97Set kHCTH93{{1.0932, -0.744056, 5.5992, -6.78549, 4.49357},
                         {0.222601, -0.0338622, -0.012517, -0.802496, 1.55396},
                         {0.729974, 3.35287, -11.543, 8.08564, -4.47857}};  // HCTH/93
constexpr B97Set kHCTH120{{1.09163, -0.7472, 5.0783, -4.1075, 1.1717},
                          {0.48951, -0.2607, 0.4329, -1.9925, 2.4853},
                          {0.51473, 6.9298, -24.707, 23.11, -11.323}};  // HCTH/120
constexpr B97Set kHCTH147{{1.09025, -0.7992, 5.5721, -5.8676, 3.0454},
                          {0.56258, 0.0171, -1.3064, 1.0575, 0.8854},
                          {0.54235, 7.0146, -28.382, 35.033, -20.428}};  // HCTH/147
// The entry points named plain HCTH, without a number, use this set.
constexpr B97Set kHCTH{{1.08184, -0.5183, 3.4256, -2.629, 2.2886},
                       {1.18777, -2.4029, 5.6174, -9.1792, 6.248},
                       {0.58908, 4.4237, -19.222, 42.572, -42.005}};  // HCTH/407

// Smallest spin density, inclusive, that counts as present in an open-shell call: 1e-15 itself is
// kept, and zero or negative values are left out.
constexpr double kPresent = 1e-15;

// Energy in (ra, rb, saa, sbb); eps = E/rho. Open shell: spins below kPresent
// are left out (all zero when both are).
template <int O>
xcd::Dual<4, O> b97_point(const B97Set& c, double ra, double rb, double saa, double sbb, bool open,
                          double& eps) {
  using D = xcd::Dual<4, O>;
  // A closed-shell call skips the cutoff and takes both spins, so its caller must supply a nonzero
  // density for the division below. With open set, ra = 0.3 and rb = 0 give pa true and pb false,
  // a fully polarised point.
  const bool pa = !open || ra >= kPresent, pb = !open || rb >= kPresent;
  // Set before the early return, so that an empty point yields 0; second_open passes an unset
  // array element here and relies on it.
  eps = 0;
  // D{} has zero value, gradient and Hessian, so every derivative the callers read is 0 too, and
  // the division by a vanishing density is avoided.
  if (!pa && !pb) return D{};
  // The numbers 0 to 3 given to the inputs fix the meaning of the results: g[0] is E_ra, g[2] is
  // E_saa, h[hx(3, 1)] is E_rb,sbb. The four functions below read by these indices, so renumbering
  // means changing them as well.
  const D e = xcf::b97(xcd::var<4, O>(ra, 0), xcd::var<4, O>(rb, 1), xcd::var<4, O>(saa, 2),
                       xcd::var<4, O>(sbb, 3), pa, pb, c);
  // e.v is energy per volume, and the total density turns it into energy per particle: -0.25 at ra
  // = 0.3, rb = 0.2 gives -0.5, the reverse of start in the test wrappers.
  eps = e.v / (ra + rb);
  return e;
}

// ra and saa belong to one spin and are used for both, so ra = 0.25 means a total density of 0.5.
// By symmetry the beta derivatives equal the alpha ones, so only g[0] and g[2] are returned. E_ra
// is then also the derivative by the total density, since each spin takes half of a change.
void first_closed(const B97Set& c, double ra, double saa, double& eps, double& dra, double& dsaa) {
  const xcd::Dual<4, 1> e = b97_point<1>(c, ra, ra, saa, saa, false, eps);
  dra = e.g[0];
  dsaa = e.g[2];
}

// Each spin keeps its own derivatives. When both densities are below kPresent all five outputs are
// 0, so callers can add the results without a test.
void first_open(const B97Set& c, double ra, double rb, double saa, double sbb, double& eps,
                double& dra, double& drb, double& dsaa, double& dsbb) {
  const xcd::Dual<4, 1> e = b97_point<1>(c, ra, rb, saa, sbb, true, eps);
  dra = e.g[0];
  drb = e.g[1];
  dsaa = e.g[2];
  dsbb = e.g[3];
}

// eps, E_ra, E_saa, and the closed-shell sums of the second derivatives.
void second_closed(const B97Set& c, double ra, double saa, double& eps, double& dra, double& dsaa,
                   double& frr, double& frs, double& fss) {
  using xcd::hx;
  const xcd::Dual<4, 2> e = b97_point<2>(c, ra, ra, saa, saa, false, eps);
  dra = e.g[0];
  dsaa = e.g[2];
  // Change of E_ra when both spin densities move together: the same-spin element plus the mixed
  // one. For E_ra,ra = -1.2 and E_ra,rb = -0.1, frr is -1.3.
  frr = e.h[hx(0, 0)] + e.h[hx(1, 0)];
  // Change of E_ra when saa and sbb move together; by spin symmetry also the change of E_saa when
  // ra and rb do.
  frs = e.h[hx(2, 0)] + e.h[hx(3, 0)];
  fss = e.h[hx(2, 2)] + e.h[hx(3, 2)];
}

void second_open(const B97Set& c, const double& ra, const double& rb, const double& saa,
                 const double& sbb, double& eps, double& dra, double& drb, double& dsaa,
                 double& dsbb, double& frara, double& frbrb, double& frarb, double& frasaa,
                 double& frasbb, double& frbsaa, double& frbsbb, double& fsaasaa, double& fsbbsbb,
                 double& fsaasbb) {
  using xcd::hx;
  // Order of the second derivatives in o[5..14]; it must match the pointer list passed to
  // xcf::put. Entry k = 3 is {2, 0}: hx gives 2 * 3 / 2 + 0 = 3, so h[3], which is E_ra,saa, lands
  // in o[8], the slot of frasaa.
  static constexpr int kPair[10][2] = {{0, 0}, {1, 1}, {1, 0}, {2, 0}, {3, 0},
                                       {2, 1}, {3, 1}, {2, 2}, {3, 3}, {3, 2}};
  double o[15];
  const xcd::Dual<4, 2> e = b97_point<2>(c, ra, rb, saa, sbb, true, o[0]);
  for (int i = 0; i < 4; ++i) o[1 + i] = e.g[i];
  for (int k = 0; k < 10; ++k) o[5 + k] = e.h[hx(kPair[k][0], kPair[k][1])];
  xcf::put(o, {&eps, &dra, &drb, &dsaa, &dsbb, &frara, &frbrb, &frarb, &frasaa, &frasbb, &frbsaa,
               &frbsbb, &fsaasaa, &fsbbsbb, &fsaasbb});
}

}  // namespace

// Closed-shell form: both inputs are for one spin, not for the total density and its gradient.
void xcB97C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa) {
  first_closed(kB97, ra, saa, eps, dra, dsaa);
}

// Open-shell form; an empty spin may be passed as zero, so fully polarised points need no special
// call.
void xcB97U(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
            double& dra, double& drb, double& dsaa, double& dsbb) {
  first_open(kB97, ra, rb, saa, sbb, eps, dra, drb, dsaa, dsbb);
}

// frr, frs and fss are sums of same-spin and mixed-spin elements, so they can't stand in for the
// xc2B97U outputs frara, frasaa and fsaasaa.
void xc2B97C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
             double& frr, double& frs, double& fss) {
  second_closed(kB97, ra, saa, eps, dra, dsaa, frr, frs, fss);
}

void xc2B97U(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
             double& dra, double& drb, double& dsaa, double& dsbb, double& frara, double& frbrb,
             double& frarb, double& frasaa, double& frasbb, double& frbsaa, double& frbsbb,
             double& fsaasaa, double& fsbbsbb, double& fsaasbb) {
  // All of these outputs are doubles, so two swapped ones would still compile. The order has to
  // agree with second_open and with from_b97 in the test wrappers.
  second_open(kB97, ra, rb, saa, sbb, eps, dra, drb, dsaa, dsbb, frara, frbrb, frarb, frasaa,
              frasbb, frbsaa, frbsbb, fsaasaa, fsbbsbb, fsaasbb);
}

// B97-1 through the same four routes; from here on, each group differs from the B97 one only in
// the coefficient set it passes.
void xcB971C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa) {
  first_closed(kB971, ra, saa, eps, dra, dsaa);
}

void xcB971U(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
             double& dra, double& drb, double& dsaa, double& dsbb) {
  first_open(kB971, ra, rb, saa, sbb, eps, dra, drb, dsaa, dsbb);
}

void xc2B971C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
              double& frr, double& frs, double& fss) {
  second_closed(kB971, ra, saa, eps, dra, dsaa, frr, frs, fss);
}

void xc2B971U(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
              double& dra, double& drb, double& dsaa, double& dsbb, double& frara, double& frbrb,
              double& frarb, double& frasaa, double& frasbb, double& frbsaa, double& frbsbb,
              double& fsaasaa, double& fsbbsbb, double& fsaasbb) {
  second_open(kB971, ra, rb, saa, sbb, eps, dra, drb, dsaa, dsbb, frara, frbrb, frarb, frasaa,
              frasbb, frbsaa, frbsbb, fsaasaa, fsbbsbb, fsaasbb);
}

// A group's four entry points must name the same set, here kB972, or its energy and its
// derivatives would belong to different functionals.
void xcB972C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa) {
  first_closed(kB972, ra, saa, eps, dra, dsaa);
}

void xcB972U(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
             double& dra, double& drb, double& dsaa, double& dsbb) {
  first_open(kB972, ra, rb, saa, sbb, eps, dra, drb, dsaa, dsbb);
}

void xc2B972C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
              double& frr, double& frs, double& fss) {
  second_closed(kB972, ra, saa, eps, dra, dsaa, frr, frs, fss);
}

void xc2B972U(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
              double& dra, double& drb, double& dsaa, double& dsbb, double& frara, double& frbrb,
              double& frarb, double& frasaa, double& frasbb, double& frbsaa, double& frbsbb,
              double& fsaasaa, double& fsbbsbb, double& fsaasbb) {
  second_open(kB972, ra, rb, saa, sbb, eps, dra, drb, dsaa, dsbb, frara, frbrb, frarb, frasaa,
              frasbb, frbsaa, frbsbb, fsaasaa, fsbbsbb, fsaasbb);
}

void xcHCTHC(const double& ra, const double& saa, double& eps, double& dra, double& dsaa) {
  first_closed(kHCTH, ra, saa, eps, dra, dsaa);
}

void xcHCTHU(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
             double& dra, double& drb, double& dsaa, double& dsbb) {
  first_open(kHCTH, ra, rb, saa, sbb, eps, dra, drb, dsaa, dsbb);
}

void xc2HCTHC(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
              double& frr, double& frs, double& fss) {
  second_closed(kHCTH, ra, saa, eps, dra, dsaa, frr, frs, fss);
}

void xc2HCTHU(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
              double& dra, double& drb, double& dsaa, double& dsbb, double& frara, double& frbrb,
              double& frarb, double& frasaa, double& frasbb, double& frbsaa, double& frbsbb,
              double& fsaasaa, double& fsbbsbb, double& fsaasbb) {
  second_open(kHCTH, ra, rb, saa, sbb, eps, dra, drb, dsaa, dsbb, frara, frbrb, frarb, frasaa,
              frasbb, frbsaa, frbsbb, fsaasaa, fsbbsbb, fsaasbb);
}

// The HCTH functionals are pure GGAs, so their energies are complete as returned; the three B97
// groups above are hybrids and still need their share of exact exchange.
void xcHCTH93C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa) {
  first_closed(kHCTH93, ra, saa, eps, dra, dsaa);
}

void xcHCTH93U(const double& ra, const double& rb, const double& saa, const double& sbb,
               double& eps, double& dra, double& drb, double& dsaa, double& dsbb) {
  first_open(kHCTH93, ra, rb, saa, sbb, eps, dra, drb, dsaa, dsbb);
}

void xc2HCTH93C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
                double& frr, double& frs, double& fss) {
  second_closed(kHCTH93, ra, saa, eps, dra, dsaa, frr, frs, fss);
}

void xc2HCTH93U(const double& ra, const double& rb, const double& saa, const double& sbb,
                double& eps, double& dra, double& drb, double& dsaa, double& dsbb, double& frara,
                double& frbrb, double& frarb, double& frasaa, double& frasbb, double& frbsaa,
                double& frbsbb, double& fsaasaa, double& fsbbsbb, double& fsaasbb) {
  second_open(kHCTH93, ra, rb, saa, sbb, eps, dra, drb, dsaa, dsbb, frara, frbrb, frarb, frasaa,
              frasbb, frbsaa, frbsbb, fsaasaa, fsbbsbb, fsaasbb);
}

// At an open-shell point with ra = rb above the cutoff and saa = sbb, the U form gives the same
// eps, dra and dsaa as this one, which makes a handy consistency check.
void xcHCTH120C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa) {
  first_closed(kHCTH120, ra, saa, eps, dra, dsaa);
}

void xcHCTH120U(const double& ra, const double& rb, const double& saa, const double& sbb,
                double& eps, double& dra, double& drb, double& dsaa, double& dsbb) {
  first_open(kHCTH120, ra, rb, saa, sbb, eps, dra, drb, dsaa, dsbb);
}

void xc2HCTH120C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
                 double& frr, double& frs, double& fss) {
  second_closed(kHCTH120, ra, saa, eps, dra, dsaa, frr, frs, fss);
}

void xc2HCTH120U(const double& ra, const double& rb, const double& saa, const double& sbb,
                 double& eps, double& dra, double& drb, double& dsaa, double& dsbb, double& frara,
                 double& frbrb, double& frarb, double& frasaa, double& frasbb, double& frbsaa,
                 double& frbsbb, double& fsaasaa, double& fsbbsbb, double& fsaasbb) {
  second_open(kHCTH120, ra, rb, saa, sbb, eps, dra, drb, dsaa, dsbb, frara, frbrb, frarb, frasaa,
              frasbb, frbsaa, frbsbb, fsaasaa, fsbbsbb, fsaasbb);
}

void xcHCTH147C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa) {
  first_closed(kHCTH147, ra, saa, eps, dra, dsaa);
}

void xcHCTH147U(const double& ra, const double& rb, const double& saa, const double& sbb,
                double& eps, double& dra, double& drb, double& dsaa, double& dsbb) {
  first_open(kHCTH147, ra, rb, saa, sbb, eps, dra, drb, dsaa, dsbb);
}

void xc2HCTH147C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
                 double& frr, double& frs, double& fss) {
  second_closed(kHCTH147, ra, saa, eps, dra, dsaa, frr, frs, fss);
}

void xc2HCTH147U(const double& ra, const double& rb, const double& saa, const double& sbb,
                 double& eps, double& dra, double& drb, double& dsaa, double& dsbb, double& frara,
                 double& frbrb, double& frarb, double& frasaa, double& frasbb, double& frbsaa,
                 double& frbsbb, double& fsaasaa, double& fsbbsbb, double& fsaasbb) {
  // With equal spins, frara + frarb here equals frr of xc2HCTH147C, frasaa + frasbb equals frs,
  // and fsaasaa + fsaasbb equals fss.
  second_open(kHCTH147, ra, rb, saa, sbb, eps, dra, drb, dsaa, dsbb, frara, frbrb, frarb, frasaa,
              frasbb, frbsaa, frbsbb, fsaasaa, fsbbsbb, fsaasbb);
}

}  // namespace xal
