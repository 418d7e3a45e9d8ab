// The plane-wave images of sharp functions and the sharp-grid records:
//  Coefficients  every component against products of the one-dimensional
//                transforms of x^n exp(-a x^2) (n <= 3), 1e-13 relative;
//                the k = 0 values; a centre at the box corner; the s-only
//                routine; empty sizes; the refusals
//  Values        the transform to the grid points against a direct inverse
//                Fourier sum (1e-12), and on a wide, fine box against the
//                function itself (1e-10); odd and even nz, one-point axes
//  Records       the scales, the decoding, the record count and order
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "ftc/gridline.h"
#include "ftc/recfile.h"
#include "ftc/sharpbox.h"
#include "ftc/sharpgrid.h"
#include "ftc/tests/ftc_basis.h"
#include "ftc/tests/ftc_funcs.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using cplx = std::complex<double>;
using ftctest::ncomp;

// The transform of x^n exp(-a x^2) at k, n <= 3.
cplx t1d(int n, double a, double k) {
  const cplx i(0, 1);
  // Each power of x acts as i times d/dk on the transform before it. From t0 this gives -i k / (2
  // a) t0, then (1 / (2 a) - k * k / (4 a * a)) t0, and so on. At k = 0 with a = 4 the square
  // gives t0 / 8, and odd powers vanish.
  const double t0 = std::sqrt(M_PI / a) * std::exp(-k * k / (4 * a));
  switch (n) {
    case 0: return t0;
    case 1: return -i * k / (2 * a) * t0;
    case 2: return (1 / (2 * a) - k * k / (4 * a * a)) * t0;
    default: return i * (k * k * k / (8 * a * a * a) - 3 * k / (4 * a * a)) * t0;
  }
}

// The components as sums of monomials c x^a y^b z^d.
struct Mono {
  double c;
  int a, b, d;
};
std::vector<Mono> monomials(int type, int comp) {
  const double r3 = 2 * std::sqrt(3.0), r10 = 2 * std::sqrt(10.0);
  switch (type) {
    case 1: return {{1, 0, 0, 0}};
    // The comparisons turn into exponents 0 or 1, so component 1 is x, 2 is y and 3 is z.
    case 2: return {{1, comp == 1, comp == 2, comp == 3}};
    // Type 3 joins both kinds: component 1 is the s function and 2 to 4 are x, y and z.
    case 3: return comp == 1 ? std::vector<Mono>{{1, 0, 0, 0}} : std::vector<Mono>{{1, comp == 2, comp == 3, comp == 4}};
    case 4: {
      // The first d component is (2 z * z - x * x - y * y) / (2 sqrt 3), the second (x * x - y *
      // y) / 2. The other three are plain products.
      const std::vector<std::vector<Mono>> d = {{{2 / r3, 0, 0, 2}, {-1 / r3, 2, 0, 0}, {-1 / r3, 0, 2, 0}},
                                                {{0.5, 2, 0, 0}, {-0.5, 0, 2, 0}},
                                                {{1, 1, 1, 0}},
                                                {{1, 1, 0, 1}},
                                                {{1, 0, 1, 1}}};
      return d[std::size_t(comp - 1)];
    }
    case 5: {
      // The six Cartesian products have coefficient 1 throughout, so the squares and the mixed
      // products are not scaled against each other.
      const int p[6][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
      return {{1, p[comp - 1][0], p[comp - 1][1], p[comp - 1][2]}};
    }
    default: {
      // The first six are cubic polynomials with integer factors, for example 4 x x y - y y y - y
      // z z. The seventh is x y z times 2 sqrt 10.
      const std::vector<std::vector<Mono>> f = {{{4, 2, 1, 0}, {-1, 0, 3, 0}, {-1, 0, 1, 2}},
                                                {{4, 2, 0, 1}, {-1, 0, 2, 1}, {-1, 0, 0, 3}},
                                                {{4, 1, 2, 0}, {-1, 3, 0, 0}, {-1, 1, 0, 2}},
                                                {{4, 0, 2, 1}, {-1, 2, 0, 1}, {-1, 0, 0, 3}},
                                                {{4, 1, 0, 2}, {-1, 3, 0, 0}, {-1, 1, 2, 0}},
                                                {{4, 0, 1, 2}, {-1, 2, 1, 0}, {-1, 0, 3, 0}},
                                                {{r10, 1, 1, 1}}};
      return f[std::size_t(comp - 1)];
    }
  }
}

// Maps a one-based index to its signed wave number. The quotient is 0 up to index n / 2 + 1 and 1
// beyond it: for n = 5, indices 1..5 give 0, 1, 2, -2, -1, and for n = 6 index 4 stays at 3.
int wrap(int i, int n) { return i - 1 - n * (i / (n / 2 + 2)); }

// A sharp shell's primitives in PLBASDAT rows (exponent, coefficient, x, y,
// z, p coefficient).
struct Prims {
  std::vector<double> a, c, cp;
  double x, y, z;
  PoolArray<double> tab;
  Prims(std::vector<double> a_, std::vector<double> c_, std::vector<double> cp_, double x_, double y_, double z_)
      : a(a_), c(c_), cp(cp_), x(x_), y(y_), z(z_) {
    // The table is taken from the pool, so a Prims can be built after the fixture's set-up but not
    // before. The three vectors need equal lengths, because one index runs through them all.
    tab.take(6, PoolWord(a.size()));
    for (std::size_t p = 0; p < a.size(); ++p) {
      const double row[6] = {a[p], c[p], x, y, z, cp[p]};
      for (int w = 1; w <= 6; ++w) tab(w, PoolWord(p + 1)) = row[w - 1];
    }
  }
  // The transform of the contracted normalised component at k, the shell
  // centre at (X, Y, Z) from the box's first point.
  cplx ft(int type, int comp, double kx, double ky, double kz, double X, double Y, double Z) const {
    cplx s = 0;
    for (std::size_t p = 0; p < a.size(); ++p) {
      // The p components of type 3 use their own coefficient from the sixth table word; all other
      // cases use the second.
      const double coef = type == 3 && comp > 1 ? cp[p] : c[p];
      // The normalisation is that of an s Gaussian for every type. Angular factors come in through
      // the monomials alone.
      const double n = std::pow(2 * a[p] / M_PI, 0.75) * coef;
      for (const Mono& m : monomials(type, type == 1 ? 1 : comp))
        s += n * m.c * t1d(m.a, a[p], kx) * t1d(m.b, a[p], ky) * t1d(m.d, a[p], kz);
    }
    // Moving a function by R multiplies its transform by exp(-i k R), so the centre enters as one
    // common phase for all primitives.
    return s * std::exp(cplx(0, -(kx * X + ky * Y + kz * Z)));
  }
};

// The coefficients of one component on a box through the weights and the
// closed-form routine, as the image routine forms them.
std::vector<double> coefficients(const Prims& pr, int type, int comp, const SharpGridBox& box, double xc, double yc,
                                 double zc) {
  const std::size_t np = pr.a.size();
  std::vector<double> epow(np), pwgt(np), gx(std::size_t(box.nx)), gy(std::size_t(box.ny)), gz(std::size_t(box.nz));
  // The fourth argument is the number of primitives to skip in the table, none here.
  ftc_sharp_weights(type, comp, int(np), 0, pr.tab, epow, pwgt);
  ftc_kgauss(gx, gy, gz, box.nx, box.ny, box.nz, box.Lx, box.Ly, box.Lz);
  // The fill value 99 shows up in the comparisons if a coefficient is left unwritten. Storage is
  // real and imaginary part together, z running fastest, then y, then x.
  std::vector<double> sg(2 * std::size_t(box.nzh) * box.ny * box.nx, 99.0);
  anal_sharp_ongrid_new3(type, epow, pwgt, comp, xc, yc, zc, box, sg, gx, gy, gz);
  return sg;
}

// d is the number of points per unit length, so 7 points at 2.75 make a box of about 2.55. A real
// function needs just nz / 2 + 1 coefficients in z: 4 for nz = 7, 5 for nz = 8.
SharpGridBox make_box(int nx, int ny, int nz, double d) { return {nx, ny, nz, nz / 2 + 1, nx / d, ny / d, nz / d}; }

class SharpGrid : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(2000000);
  }
};

TEST_F(SharpGrid, CoefficientsAgainstOneDimensionalTransforms) {
  const Prims pr({4.0, 9.0}, {0.7, 0.4}, {0.5, 0.3}, 0, 0, 0);
  const double xc = 0.13, yc = -0.21, zc = 0.07;  // centre minus box centre
  // The two boxes give y and z an odd and an even size each, since the even case has a middle wave
  // number of its own.
  for (const SharpGridBox box : {make_box(6, 5, 7, 2.75), make_box(4, 6, 8, 2.75)})
    for (int type = 1; type <= 6; ++type)
      for (int comp = 1; comp <= ncomp(type); ++comp) {
        const std::vector<double> sg = coefficients(pr, type, comp, box, xc, yc, zc);
        std::vector<cplx> ref;
        double big = 0;
        for (int ix = 1; ix <= box.nx; ++ix)
          for (int iy = 1; iy <= box.ny; ++iy)
            for (int iz = 1; iz <= box.nzh; ++iz) {
              const double kx = 2 * M_PI * wrap(ix, box.nx) / box.Lx, ky = 2 * M_PI * wrap(iy, box.ny) / box.Ly,
                           kz = 2 * M_PI * (iz - 1) / box.Lz;
              // The routine takes the centre relative to the box centre, but its phases count from
              // the first point of the box. The reference therefore adds half a box length on each
              // axis.
              ref.push_back(pr.ft(type, comp, kx, ky, kz, xc + box.Lx / 2, yc + box.Ly / 2, zc + box.Lz / 2));
              big = std::max(big, std::abs(ref.back()));
            }
        ASSERT_EQ(2 * ref.size(), sg.size());
        for (std::size_t q = 0; q < ref.size(); ++q) {
          // The tolerance is scaled by the largest coefficient of the component, because many
          // single ones are zero or close to it.
          EXPECT_NEAR(sg[2 * q], ref[q].real(), 1e-13 * big) << type << " " << comp << " " << q;
          EXPECT_NEAR(sg[2 * q + 1], ref[q].imag(), 1e-13 * big) << type << " " << comp << " " << q;
        }
      }
}

TEST_F(SharpGrid, ZeroWaveVectorCornerCentreAndTheSOnlyRoutine) {
  const Prims pr({4.0, 9.0}, {0.7, 0.4}, {0.5, 0.3}, 0, 0, 0);
  const SharpGridBox box = make_box(5, 6, 6, 2.75);
  std::vector<double> epow(2), pwgt(2);
  for (int type = 1; type <= 6; ++type)
    for (int comp = 1; comp <= ncomp(type); ++comp) {
      ftc_sharp_weights(type, comp, 2, 0, pr.tab, epow, pwgt);
      // At k = 0 (all three tables 1 there).
      const std::vector<double> sg = coefficients(pr, type, comp, box, 0.3, 0.1, -0.2);
      double want = 0;
      // For an s function the value at k = 0 is the plain sum of the weights, so they already
      // contain the integral of each Gaussian.
      if (type == 1 || (type == 3 && comp == 1)) want = pwgt[0] + pwgt[1];
      // Of the second-order functions just the squares of type 5 have a nonzero integral. In type
      // 4 the terms cancel: 2 - 1 - 1 for the first component, 1 - 1 for the second.
      if (type == 5 && comp <= 3) want = 2 * (pwgt[0] / epow[0] + pwgt[1] / epow[1]);
      // Where want is 0 the tolerance is 0 as well, so those components must vanish exactly.
      EXPECT_NEAR(sg[0], want, 1e-15 * std::abs(want)) << type << " " << comp;
      EXPECT_EQ(sg[1], 0.0);
      // A centre at the box's first point: theta = 0, real for even and
      // imaginary for odd angular powers.
      const std::vector<double> at0 = coefficients(pr, type, comp, box, -box.Lx / 2, -box.Ly / 2, -box.Lz / 2);
      const int l = type == 1 || (type == 3 && comp == 1) ? 0 : type <= 3 ? 1 : type <= 5 ? 2 : 3;
      // With no phase left the spectrum is a power of -i times a real number. Even l checks the
      // imaginary slot 2q + 1, odd l the real slot 2q.
      for (std::size_t q = 0; q < at0.size() / 2; ++q) EXPECT_EQ(at0[2 * q + (l % 2 == 0 ? 1 : 0)], 0.0);
    }
  // The s-only routine equals the general one for s; nothing for empty
  // sizes; zeros without primitives.
  ftc_sharp_weights(1, 1, 2, 0, pr.tab, epow, pwgt);
  std::vector<double> gx(5, 0.5), gy(6, 0.7), gz(6, 0.9), a(2 * 4 * 6 * 5), b(a.size());
  // The component numbers 0 here and 99 below are no valid ones; for an s function neither routine
  // refuses them. The constant tables are arbitrary, since just the agreement of both results
  // counts.
  anal_sharp_ongrid_new2(1, epow, pwgt, 0, 0.1, 0.2, 0.3, box, a, gx, gy, gz);
  anal_sharp_ongrid_new3(1, epow, pwgt, 99, 0.1, 0.2, 0.3, box, b, gx, gy, gz);
  EXPECT_EQ(a, b);
  // One of nx, ny and nzh is zero in turn, and the output must keep its old contents.
  for (const SharpGridBox& e : {SharpGridBox{0, 6, 6, 4, 1, 1, 1}, SharpGridBox{5, 0, 6, 4, 1, 1, 1}, SharpGridBox{5, 6, 6, 0, 1, 1, 1}}) {
    std::vector<double> c(a.size(), 3.0);
    anal_sharp_ongrid_new3(2, epow, pwgt, 1, 0.1, 0.2, 0.3, e, c, gx, gy, gz);
    for (double v : c) EXPECT_EQ(v, 3.0);
  }
  std::vector<double> z(a.size(), 3.0);
  // Unlike an empty box, an empty primitive list still means a full output: the sum over nothing
  // is written as zeros over the 3.0.
  anal_sharp_ongrid_new3(4, {}, {}, 2, 0.1, 0.2, 0.3, box, z, gx, gy, gz);
  for (double v : z) EXPECT_EQ(v, 0.0);
}

TEST_F(SharpGrid, Refusals) {
  std::vector<double> e(1, 1.0), sg(8, 3.0), g(2, 1.0);
  const SharpGridBox box{1, 1, 1, 1, 1, 1, 1};
  struct Case {
    int type, comp;
  };
  // Two cases have an unknown type, 7 and 0. The others go one past the component count: 3 for p,
  // 6 for type 5 and 7 for type 6.
  for (const Case c : {Case{7, 1}, Case{2, 4}, Case{5, 7}, Case{0, 1}, Case{6, 8}}) {
    xaltest::expect_termination([&] { anal_sharp_ongrid_new3(c.type, e, e, c.comp, 0, 0, 0, box, sg, g, g, g); });
    EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in anal_sharp_ongrid_new3 **");
    EXPECT_EQ(getchtrim("errm2"), " only s,p,l,d,d6,f sharps right now !!!");
  }
  xaltest::expect_termination([&] { anal_sharp_ongrid_new2(2, e, e, 1, 0, 0, 0, box, sg, g, g, g); });
  EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in anal_sharp_ongrid_new2 **");
  EXPECT_EQ(getchtrim("errm2"), " only S here!!!");
  // The same array went through all the refused calls, so this shows that the check comes before
  // the first write.
  for (double v : sg) EXPECT_EQ(v, 3.0);
}

// The work of one box from the pool.
struct Work {
  SharpWork w;
  std::vector<double> gx, gy, gz;
  explicit Work(const SharpGridBox& b) : gx(std::size_t(b.nx)), gy(std::size_t(b.ny)), gz(std::size_t(b.nz)) {
    ftc_kgauss(gx, gy, gz, b.nx, b.ny, b.nz, b.Lx, b.Ly, b.Lz);
    const PoolWord nx = b.nx, ny = b.ny, nz = b.nz;
    // getmem returns a start index through its second argument, and pool_doubles turns that index
    // into a view of n doubles.
    const auto take = [](PoolWord n) {
      PoolWord i = 0;
      getmem(n, i);
      return pool_doubles(i, n);
    };
    w.gfx = gx;
    w.gfy = gy;
    w.gfz = gz;
    // The sizes follow the steps of the transform: the complex half spectrum, one complex x-y
    // plane, then the full real grid.
    w.sgrid = take(2 * b.nzh * ny * nx);
    w.cwork = take(2 * nx * ny);
    w.rwork = take(nx * ny * nz);
    PoolWord iq = 0;
    // These are four-byte integers, enough for the ny * nz values of one x plane, which is what a
    // record holds.
    getmem4(ny * nz, iq);
    w.iqplane = pool_ints(iq, ny * nz);
    // Only the z direction goes from half a spectrum to real numbers; y and x are complex
    // transforms with work of a different size.
    w.wsavz = FftWork(take(fft_work_words(FftKind::real, nz)));
    w.wsavy = FftWork(take(fft_work_words(FftKind::complex, ny)));
    w.wsavx = FftWork(take(fft_work_words(FftKind::complex, nx)));
  }
};

TEST_F(SharpGrid, ValuesAgainstTheInverseSum) {
  const Prims pr({4.0, 9.0}, {0.7, 0.4}, {0.5, 0.3}, 0.31, -0.12, 0.2);
  const double xb = 0.2, yb = -0.1, zb = 0.05;  // box centre
  for (const SharpGridBox box : {make_box(6, 5, 7, 2.75), make_box(4, 6, 8, 2.75), make_box(1, 5, 1, 2.75),
                                 make_box(3, 1, 4, 2.75)})
    for (int type = 1; type <= 6; ++type)
      for (int comp = 1; comp <= ncomp(type); ++comp) {
        // The mark has to stand before Work, so that what this pass takes from the pool is given
        // back at its end.
        PoolMark mark;
        Work wk(box);
        int iprim = 0;
        ftc_sharp_values(type, comp, box, 2, iprim, pr.tab, xb, yb, zb, wk.w);
        EXPECT_EQ(iprim, 2);
        // ftc_sharp_values gets the box centre and finds the shell centre in the table, while this
        // helper wants the difference of the two.
        const std::vector<double> sg = coefficients(pr, type, comp, box, pr.x - xb, pr.y - yb, pr.z - zb);
        const double vol = box.Lx * box.Ly * box.Lz;
        double big = 0;
        std::vector<double> ref;
        for (int jz = 0; jz < box.nz; ++jz)
          for (int jy = 0; jy < box.ny; ++jy)
            for (int jx = 0; jx < box.nx; ++jx) {
              cplx s = 0;
              for (int ix = 1; ix <= box.nx; ++ix)
                for (int iy = 1; iy <= box.ny; ++iy)
                  for (int iz = 1; iz <= box.nzh; ++iz) {
                    const std::size_t q = std::size_t((ix - 1) * box.ny + iy - 1) * box.nzh + iz - 1;
                    // A coefficient at kz stands also for its conjugate at -kz and counts twice.
                    // Zero and, for even nz, the middle wave number have no partner: with nz = 8
                    // the weights 1, 2, 2, 2, 1 add up to 8.
                    const double wz = iz == 1 || (box.nz % 2 == 0 && iz == box.nz / 2 + 1) ? 1.0 : 2.0;
                    const double ph = 2 * M_PI * (double(wrap(ix, box.nx)) * jx / box.nx +
                                                  double(wrap(iy, box.ny)) * jy / box.ny + double(iz - 1) * jz / box.nz);
                    s += wz * cplx(sg[2 * q], sg[2 * q + 1]) * std::exp(cplx(0, ph));
                  }
              // Taking the real part completes the conjugate pairs. Division by the volume turns
              // the sampled transform into the Fourier series of the periodic function.
              ref.push_back(s.real() / vol);
              big = std::max(big, std::abs(ref.back()));
            }
        for (std::size_t q = 0; q < ref.size(); ++q)
          EXPECT_NEAR(wk.w.rwork[q], ref[q], 1e-12 * big) << type << " " << comp << " " << q;
      }
}

TEST_F(SharpGrid, WideFineBoxGivesTheFunction) {
  // 48 points at 4 per bohr: exp(-K^2/(4 a)) = 5e-15 at the top wave
  // number and exp(-a (L/2)^2) = 2e-19 at the faces.
  const double d = 4.0, a = 1.2;
  const SharpGridBox box = make_box(48, 48, 48, d);
  const Prims pr({a}, {0.9}, {0.6}, 0.11, -0.07, 0.05);
  const double xb = 0.0, yb = 0.0, zb = 0.0;
  for (const auto& [type, comp] : {std::pair{1, 1}, {2, 1}, {3, 1}, {3, 3}, {4, 1}, {4, 3}, {5, 1}, {5, 6}, {6, 1}, {6, 7}}) {
    // Each pass takes over 230000 doubles: 2 * 25 * 48 * 48 for the spectrum and 48 * 48 * 48 for
    // the grid are most of it. Ten passes would overrun the 2000000 of the fixture if nothing were
    // given back.
    PoolMark mark;
    Work wk(box);
    int iprim = 0;
    ftc_sharp_values(type, comp, box, 1, iprim, pr.tab, xb, yb, zb, wk.w);
    // The first grid point lies on the lower face of the box, at the centre minus half a length,
    // and not half a spacing inside.
    const double h = 1 / d, x0 = xb - box.Lx / 2, y0 = yb - box.Ly / 2, z0 = zb - box.Lz / 2;
    double big = 0, err = 0;
    for (int jz = 0; jz < box.nz; ++jz)
      for (int jy = 0; jy < box.ny; ++jy)
        for (int jx = 0; jx < box.nx; ++jx) {
          // Repeats the choice made in Prims::ft: 0.6 for the p components of type 3, 0.9 for
          // everything else.
          const double coef = type == 3 && comp > 1 ? 0.6 : 0.9;
          const double f = ftctest::prim_value(type, comp, a, coef, x0 + jx * h - pr.x, y0 + jy * h - pr.y, z0 + jz * h - pr.z);
          big = std::max(big, std::abs(f));
          err = std::max(err, std::abs(f - wk.w.rwork[std::size_t((jz * box.ny + jy) * box.nx + jx)]));
        }
    EXPECT_LT(err, 1e-10 * big) << type << " " << comp;
  }
}

TEST_F(SharpGrid, RecordsScalesAndTheirOrder) {
  // Two sharp shells (p and s) on a set-up grid; the records of the file
  // against the values, shell by shell, component by component, plane by
  // plane.
  ftctest::TestBasis tb;
  // The third shell, with exponent 0.3, stays out of the sharp set, as the count of 2 asserted
  // below shows.
  tb.add(2, 0.0, 0.1, -0.2, {8.0, 4.5}, {0.6, 0.5}).add(1, 0.4, 0.0, 0.3, {12.0}).add(1, 0.0, 0.0, 0.0, {0.3});
  FtcGrid g = ftctest::classify(tb, 6);
  // A fatal assertion, because the loop below asks for sharp shells 1 and 2 by number.
  ASSERT_EQ(g.ncspl, 2);
  ftctest::lay_box(tb, g, 2.75, 6, 6);
  g.icorecut = 0;
  // With icorecut at 0 the boxes are the shells' own ranges, so this array is taken but not
  // filled.
  g.ISHARPGRIDRANGE2.take(6, 2);
  const SharpgrdSize size = ftc_sharpgrd_size(g, tb.view());
  // Every record stores a scale, so the array must have its full length before ftc_sharpgrids
  // runs; sharp_ongrid stops when there are too few.
  g.PLSCALES.take(size.records);
  {
    FtcRecordFile f(51, "t.sharpgrd", FtcRecordFile::Mode::write);
    ftc_sharpgrd_header(f, size);
    ftc_sharpgrids(g, tb.view(), f);
  }
  FtcRecordFile f(51, "t.sharpgrd", FtcRecordFile::Mode::read);
  // The header precedes the records, so the check also brings the reader to the first plane.
  // Without it the first ftc_rdsharp would meet the header.
  ftc_sharpgrd_check(f, size, "test");
  std::int64_t r = 0, ints = 0;
  int iprim = 0;
  for (int k = 1; k <= 2; ++k) {
    const SharpBox sb = ftc_sharp_box(g, tb.view(), k);
    const SharpGridBox box{sb.nx, sb.ny, sb.nz, sb.nzh, sb.Lx, sb.Ly, sb.Lz};
    for (int c = 1; c <= ncomp(sb.type); ++c) {
      PoolMark mark;
      Work wk(box);
      // ftc_sharp_values advances the offset it is given. All components of a shell use the same
      // primitives, so each gets a copy, and iprim itself moves on once per shell.
      int ip = iprim;
      ftc_sharp_values(sb.type, c, box, sb.nprim, ip, g.PLBASDAT, sb.cx, sb.cy, sb.cz, wk.w);
      for (int ix = 1; ix <= sb.nx; ++ix) {
        std::vector<int> q(std::size_t(sb.ny * sb.nz));
        // One record is one x plane with z running fastest.
        ftc_rdsharp(f, sb.nz, sb.ny, q);
        // The counter runs through all shells without a restart, so scale r belongs to record r of
        // the file.
        const double scale = g.PLSCALES(++r);
        int qmax = 0;
        for (int iy = 1; iy <= sb.ny; ++iy)
          for (int iz = 1; iz <= sb.nz; ++iz) {
            const int v = q[std::size_t((iy - 1) * sb.nz + iz - 1)];
            qmax = std::max(qmax, std::abs(v));
            // The grid has x running fastest and the record z, so the same point has a different
            // place in each.
            const double x = wk.w.rwork[std::size_t((ix - 1) + sb.nx * ((iy - 1) + sb.ny * (iz - 1)))];
            // Dividing by the scale restores the value to within one integer step, which is 1 /
            // scale.
            EXPECT_LE(std::abs(v / scale - x), 1 / scale);
          }
        // Each plane has its own scale, chosen so that its largest magnitude reaches the top of
        // the 32-bit range, 2147483647, or one below it.
        EXPECT_GE(qmax, 2147483646);
        ints += std::int64_t(sb.ny) * sb.nz;
      }
    }
    iprim += sb.nprim;
  }
  EXPECT_EQ(r, size.records);
  // The p shell writes three components and the s shell one, each with as many records as its box
  // has x planes.
  EXPECT_EQ(r, 3 * ftc_sharp_box(g, tb.view(), 1).nx + ftc_sharp_box(g, tb.view(), 2).nx);
  EXPECT_EQ(ints, size.integers);
  std::vector<int> one(1);
  xaltest::expect_termination([&] { ftc_rdsharp(f, 1, 1, one); });
  EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in ftc_rdsharp **");
  // A header of other boxes stops its reader.
  FtcRecordFile again(51, "t.sharpgrd", FtcRecordFile::Mode::read);
  // The same file with one record too many expected. The last argument is the name under which the
  // error is reported, as the next check shows.
  xaltest::expect_termination([&] { ftc_sharpgrd_check(again, {size.records + 1, size.integers}, "ftc_coulomb"); });
  EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in ftc_coulomb **");
}

TEST_F(SharpGrid, ZeroPlaneAndTooFewScales) {
  const SharpGridBox box = make_box(3, 2, 2, 2.75);
  const Prims pr({4.0}, {0.0}, {0.0}, 0, 0, 0);  // a zero coefficient: every plane zero
  PoolArray<double> scales;
  scales.take(3);
  PoolMark mark;
  Work wk(box);
  int iprim = 0, irec = 0;
  {
    FtcRecordFile f(51, "z.sharpgrd", FtcRecordFile::Mode::write);
    // nx = 3 gives three records for the one component, which uses up the three scales.
    sharp_ongrid(1, 1, box, f, 1, iprim, pr.tab, 0, 0, 0, wk.w, scales, irec);
    EXPECT_EQ(irec, 3);
    // A plane of zeros has no largest value to scale by, and its scale is stored as 0.
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(scales(r), 0.0);
    // The offset is put back because the first call moved it past the only primitive. irec stays
    // at 3, so the next record would need a fourth scale.
    iprim = 0;
    xaltest::expect_termination([&] { sharp_ongrid(1, 1, box, f, 1, iprim, pr.tab, 0, 0, 0, wk.w, scales, irec); });
    EXPECT_EQ(getchtrim("errm1"), "** Error no. 2 in sharp_ongrid **");
  }
  FtcRecordFile f(51, "z.sharpgrd", FtcRecordFile::Mode::read);
  std::vector<int> q(4, 5);
  // A zero plane still has its record, which keeps the count the same for readers. The buffer
  // starts at 5 to show that the zeros come from the file.
  ftc_rdsharp(f, 2, 2, q);
  EXPECT_EQ(q, std::vector<int>(4, 0));
}


// The derivative spectra of every component, called in the order in which
// the shared sums are filled and read, against -i k_d times the image
// spectra; k = 0 gives zero, the centre comes back shifted.
TEST_F(SharpGrid, DerivativeSpectraAgainstTheImageSpectra) {
  const Prims pr({4.0, 9.0}, {0.7, 0.4}, {0.5, 0.3}, 0.31, -0.12, 0.2);
  for (const SharpGridBox box : {make_box(6, 5, 7, 2.75), make_box(4, 6, 8, 2.75), make_box(1, 3, 1, 2.75)})
    for (int type = 1; type <= 6; ++type) {
      const std::size_t nk = std::size_t(box.nzh) * box.ny * box.nx;
      // work lives across the component loop on purpose of the call order: some components store
      // sums in it that later ones of the same type read.
      std::vector<double> work(2 * nk, 5.0), gx(std::size_t(box.nx)), gy(std::size_t(box.ny)), gz(std::size_t(box.nz));
      ftc_kgauss(gx, gy, gz, box.nx, box.ny, box.nz, box.Lx, box.Ly, box.Lz);
      for (int comp = 1; comp <= ncomp(type); ++comp) {
        SCOPED_TRACE(testing::Message() << "type " << type << " component " << comp << " nx " << box.nx);
        std::vector<double> epow(2), pwgt(2), out(6 * nk, 9.0);
        ftc_sharp_weights(type, comp, 2, 0, pr.tab, epow, pwgt);
        // These components take their sums from work: after component 1 for p, after 2 for the p
        // part of type 3, after 4 for type 5 and after 1 for type 6. Component 7 of type 6 forms
        // its own again.
        const bool reads = (type == 2 && comp > 1) || (type == 3 && comp > 2) || (type == 5 && comp > 4) ||
                           (type == 6 && comp > 1 && comp < 7);
        // Values this large would spoil the result at once if the routine used them.
        if (reads) epow.assign(2, 1e9), pwgt.assign(2, 1e9);  // not read
        double rx = pr.x - 0.1, ry = pr.y, rz = pr.z + 0.05;
        anal_sharp_derivatives_ongrid(type, epow, pwgt, comp, rx, ry, rz, box, out, gx, gy, gz, work);
        EXPECT_DOUBLE_EQ(rx, pr.x - 0.1 + box.Lx / 2);
        EXPECT_DOUBLE_EQ(ry, pr.y + box.Ly / 2);
        EXPECT_DOUBLE_EQ(rz, pr.z + 0.05 + box.Lz / 2);
        // The centre is written out again, since rx, ry and rz were changed by the call.
        const std::vector<double> sg = coefficients(pr, type, comp, box, pr.x - 0.1, pr.y, pr.z + 0.05);
        double big = 0;
        for (double v : sg) big = std::max(big, std::abs(v));
        for (int ix = 1; ix <= box.nx; ++ix)
          for (int iy = 1; iy <= box.ny; ++iy)
            for (int iz = 1; iz <= box.nzh; ++iz) {
              const std::size_t q = std::size_t((ix - 1) * box.ny + iy - 1) * box.nzh + iz - 1;
              const double k[3] = {2 * M_PI * wrap(ix, box.nx) / box.Lx, 2 * M_PI * wrap(iy, box.ny) / box.Ly,
                                   2 * M_PI * (iz - 1) / box.Lz};
              for (int d = 0; d < 3; ++d) {
                // The centre enters the spectrum as exp(-i k R), so a derivative in its coordinate
                // d multiplies by -i k_d.
                const cplx want = cplx(0, -k[d]) * cplx(sg[2 * q], sg[2 * q + 1]);
                // The three directions of one wave vector lie next to each other, so direction d
                // of coefficient q starts at 2 * (3 * q + d).
                const cplx got(out[2 * (3 * q + std::size_t(d))], out[2 * (3 * q + std::size_t(d)) + 1]);
                EXPECT_LE(std::abs(got - want), 1e-14 * big * 10) << q << " " << d;
                if (q == 0) { EXPECT_EQ(std::abs(got), 0.0); }
              }
            }
      }
    }
}

TEST_F(SharpGrid, DerivativeSpectraEdges) {
  const SharpGridBox box = make_box(4, 3, 5, 2.75);
  const std::size_t nk = std::size_t(box.nzh) * box.ny * box.nx;
  std::vector<double> work(2 * nk, 5.0), out(6 * nk, 9.0), gx(4), gy(3), gz(5);
  ftc_kgauss(gx, gy, gz, box.nx, box.ny, box.nz, box.Lx, box.Ly, box.Lz);
  const std::vector<double> none;
  // No primitives: zeros, also in the work array it fills.
  double rx = 0, ry = 0, rz = 0;
  // Component 1 of type 6 is one that fills the shared array, so the old 5.0 in work must go too.
  anal_sharp_derivatives_ongrid(6, none, none, 1, rx, ry, rz, box, out, gx, gy, gz, work);
  for (double v : out) EXPECT_EQ(v, 0.0);
  for (double v : work) EXPECT_EQ(v, 0.0);
  // An empty box writes nothing but shifts the centre.
  std::fill(out.begin(), out.end(), 9.0);
  SharpGridBox empty = box;
  empty.nx = 0;
  rx = ry = rz = 1.0;
  // The type, the component and the centre are still handled for nx = 0; just the loops have
  // nothing to do.
  anal_sharp_derivatives_ongrid(1, none, none, 1, rx, ry, rz, empty, out, gx, gy, gz, work);
  EXPECT_DOUBLE_EQ(rx, 1.0 + box.Lx / 2);
  for (double v : out) EXPECT_EQ(v, 9.0);
  struct Case {
    int type, comp;
  };
  // Component 0 is refused as well as numbers past the end, so the lower bound is checked too.
  for (const Case c : {Case{6, 8}, Case{2, 4}, Case{7, 1}, Case{0, 1}, Case{3, 0}}) {
    xaltest::expect_termination(
        [&] { anal_sharp_derivatives_ongrid(c.type, none, none, c.comp, rx, ry, rz, box, out, gx, gy, gz, work); });
    EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in anal_sharp_derivatives_ongrid **");
    EXPECT_EQ(getchtrim("errm2"), " only S,P,l,D,d6,F");
  }
}

// The derivative grids against central differences (h = 1e-5) of the image
// values in the shell centre; nz = 1, 8, 9 and a 2 bohr box; the primitive
// offset stepped back between components.
TEST_F(SharpGrid, DerivativeGridsAgainstCentralDifferences) {
  const double xb = 0.2, yb = -0.1, zb = 0.05, h = 1e-5;
  for (const SharpGridBox box : {make_box(6, 5, 1, 2.75), make_box(5, 6, 8, 2.75), make_box(4, 5, 9, 2.75),
                                 make_box(8, 8, 8, 4.0)})
    for (int type = 1; type <= 6; ++type) {
      PoolMark mark;
      const std::size_t nk = std::size_t(box.nzh) * box.ny * box.nx, np = std::size_t(box.nx) * box.ny * box.nz;
      std::vector<double> spec(6 * nk), work(2 * nk), deriv(3 * np), gx(std::size_t(box.nx)), gy(std::size_t(box.ny)),
          gz(std::size_t(box.nz));
      ftc_kgauss(gx, gy, gz, box.nx, box.ny, box.nz, box.Lx, box.Ly, box.Lz);
      // The shell is the second of the table: its primitives are 2 and 3.
      const Prims pr({2.0, 4.0, 9.0}, {0.2, 0.7, 0.4}, {0.1, 0.5, 0.3}, 0.31, -0.12, 0.2);
      // The offset 1 skips the first primitive of the table, and the call then uses two, ending at
      // 3. Different exponents and coefficients in column 1 would show a wrong start.
      int iprim = 1;
      for (int comp = 1; comp <= ncomp(type); ++comp) {
        SCOPED_TRACE(testing::Message() << "type " << type << " component " << comp << " nz " << box.nz);
        sharp_grad_ongrid(type, comp, box, 2, iprim, pr.tab, xb, yb, zb, spec, work, gx, gy, gz, deriv);
        EXPECT_EQ(iprim, 3);
        double big = 0, err = 0;
        for (int d = 0; d < 3; ++d) {
          // v[0] holds the grid for the centre moved by -h and v[1] the one for +h.
          std::vector<double> v[2];
          for (int sgn = 0; sgn < 2; ++sgn) {
            // Both the moved table and the work arrays go back to the pool after each
            // displacement. The grid is therefore copied into v before the block ends.
            PoolMark m2;
            double c[3] = {0.31, -0.12, 0.2};
            c[d] += sgn ? h : -h;
            const Prims moved({2.0, 4.0, 9.0}, {0.2, 0.7, 0.4}, {0.1, 0.5, 0.3}, c[0], c[1], c[2]);
            Work wk(box);
            int ip = 1;
            ftc_sharp_values(type, comp, box, 2, ip, moved.tab, xb, yb, zb, wk.w);
            v[sgn].assign(wk.w.rwork.begin(), wk.w.rwork.begin() + std::ptrdiff_t(np));
          }
          for (int ix = 0; ix < box.nx; ++ix)
            for (int iy = 0; iy < box.ny; ++iy)
              for (int iz = 0; iz < box.nz; ++iz) {
                const std::size_t r = std::size_t((iz * box.ny + iy) * box.nx + ix);
                // The error of a central difference falls with h squared, while rounding grows
                // with 1 / h. At h = 1e-5 both stay below the bound of 1e-7 times the largest
                // derivative.
                const double want = (v[1][r] - v[0][r]) / (2 * h);
                // The derivative grid has the direction innermost, then z, y and x, whereas the
                // values compared with it have x innermost.
                const double got = deriv[3 * std::size_t((ix * box.ny + iy) * box.nz + iz) + std::size_t(d)];
                big = std::max(big, std::abs(want));
                err = std::max(err, std::abs(got - want));
              }
        }
        EXPECT_LE(err, 1e-7 * big);
        // Each call moves the offset on by two, so it is stepped back for the next component to
        // use primitives 2 and 3 again. After the last one this is not needed, as the next type
        // starts with a new iprim.
        if (comp < ncomp(type)) iprim -= 2;
      }
    }
}

}  // namespace
