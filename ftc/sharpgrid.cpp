// anal_sharp_ongrid_new3 and new2, the primitive weights, sharp_ongrid and
// ftc_sharpgrids: the plane-wave images of the sharp functions and the
// records of the sharp-grid file.
#include "ftc/sharpgrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/shelltypes.h"
#include "ftc/comppoly.h"
#include "ftc/gridline.h"
#include "ftc/sharpbox.h"

namespace xal {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Frequency of the 1-based index i, by the same rule as kgauss_axis in ftc/sharpbox.cpp. The two
// have to agree, because the Gaussian tables are looked up by index while the polynomials use the
// k computed from this value.
inline int wrapped(int i, int n) { return i - 1 - n * (i / (n / 2 + 2)); }

// The polynomial in k and the angular power l of one component, with the
// axis of the diagonal d6 components (Q_p = k_a^2 - 2 alpha_p), 0 for none.
struct KPoly {
  // With diag set, p is the constant 1 and the quadratic factor comes from spectrum_loop, since it
  // depends on the exponent of each primitive and cannot be pulled out of the sum over primitives.
  int l = 0, diag = 0;
  double (*p)(double, double, double) = nullptr;
};

// Type 3 is a combined shell: component 1 is the s part and components 2 to 4 are x, y and z. Type
// 5 has its three diagonal components first, then xy, xz and yz. Types outside 1 to 5 fall into
// the f table, and comp indexes the tables unchecked, so the public entry points test both values
// before they get here.
KPoly kpoly(int type, int comp) {
  using F = double (*)(double, double, double);
  static constexpr F one = [](double, double, double) { return 1.0; };
  static constexpr F kx = [](double x, double, double) { return x; };
  static constexpr F ky = [](double, double y, double) { return y; };
  static constexpr F kz = [](double, double, double z) { return z; };
  static constexpr F xy = [](double x, double y, double) { return x * y; };
  static constexpr F xz = [](double x, double, double z) { return x * z; };
  static constexpr F yz = [](double, double y, double z) { return y * z; };
  static constexpr F d[5] = {[](double x, double y, double z) { return 2 * z * z - x * x - y * y; },
                             [](double x, double y, double) { return x * x - y * y; }, xy, xz, yz};
  static constexpr F f[7] = {
      [](double x, double y, double z) { return y * (4 * x * x - y * y - z * z); },
      [](double x, double y, double z) { return z * (4 * x * x - y * y - z * z); },
      [](double x, double y, double z) { return x * (4 * y * y - x * x - z * z); },
      [](double x, double y, double z) { return z * (4 * y * y - x * x - z * z); },
      [](double x, double y, double z) { return x * (4 * z * z - x * x - y * y); },
      [](double x, double y, double z) { return y * (4 * z * z - x * x - y * y); },
      [](double x, double y, double z) { return x * y * z; }};
  switch (type) {
    case 1: return {0, 0, one};
    case 2: return {1, 0, comp == 1 ? kx : comp == 2 ? ky : kz};
    case 3: return comp == 1 ? KPoly{0, 0, one} : KPoly{1, 0, comp == 2 ? kx : comp == 3 ? ky : kz};
    case 4: return {2, 0, d[comp - 1]};
    case 5: return comp <= 3 ? KPoly{2, comp, one} : KPoly{2, 0, comp == 4 ? xy : comp == 5 ? xz : yz};
    default: return {3, 0, f[comp - 1]};
  }
}

// The loop over the wave vectors of a box for one component (the s
// function for type 1): sink(at, kx, ky, kz, S, sin theta, cos theta), at
// the complex index of (iz, iy, ix), theta = k . (xc + Lx/2, ...). Nothing
// for an empty box.
template <class Sink>
void spectrum_loop(int type, int comp, std::span<const double> epow, std::span<const double> pwgt, double xc,
                   double yc, double zc, const SharpGridBox& box, std::span<const double> gfx,
                   std::span<const double> gfy, std::span<const double> gfz, Sink&& sink) {
  const KPoly kp = kpoly(type, type == 1 ? 1 : comp);
  if (box.nx <= 0 || box.ny <= 0 || box.nzh <= 0) return;
  // The shorter of the two spans sets the number of primitives, so neither is read past its end.
  const int nprim = int(std::min(epow.size(), pwgt.size()));
  const double dkx = kTwoPi / box.Lx, dky = kTwoPi / box.Ly, dkz = kTwoPi / box.Lz;
  // Phase step per unit of frequency. xc is measured from the box centre, and adding half the edge
  // measures it from the first grid point, which is the origin of the discrete transform. The
  // angle is then m1 px + m2 py + m3 pz.
  const double px = (xc + 0.5 * box.Lx) * dkx, py = (yc + 0.5 * box.Ly) * dky,
               pz = (zc + 0.5 * box.Lz) * dkz;
  // G^epow(p) = gfx^e gfy^e gfz^e: the powers of the axis tables, once per
  // primitive and axis.
  std::vector<double> ax(std::size_t(nprim) * box.nx), ay(std::size_t(nprim) * box.ny),
      az(std::size_t(nprim) * box.nzh);
  // The Gaussian is a product over the axes, so its powers are needed per axis point and not per
  // wave vector. For nx = ny = 8 and nzh = 5 that is 21 calls of pow per primitive instead of 320.
  for (int p = 0; p < nprim; ++p) {
    const double e = epow[std::size_t(p)];
    for (int i = 0; i < box.nx; ++i) ax[std::size_t(p * box.nx + i)] = std::pow(gfx[std::size_t(i)], e);
    for (int i = 0; i < box.ny; ++i) ay[std::size_t(p * box.ny + i)] = std::pow(gfy[std::size_t(i)], e);
    for (int i = 0; i < box.nzh; ++i) az[std::size_t(p * box.nzh + i)] = std::pow(gfz[std::size_t(i)], e);
  }
  std::vector<double> wxy(static_cast<std::size_t>(nprim)), q2(static_cast<std::size_t>(nprim));
  // epow holds 1 / alpha, so 2 / epow is the 2 alpha subtracted in the diagonal factor.
  for (int p = 0; p < nprim; ++p) q2[std::size_t(p)] = 2.0 / epow[std::size_t(p)];
  for (int ix = 1; ix <= box.nx; ++ix) {
    const int m1 = wrapped(ix, box.nx);
    const double kxv = m1 * dkx, t1 = m1 * px;
    for (int iy = 1; iy <= box.ny; ++iy) {
      const int m2 = wrapped(iy, box.ny);
      const double kyv = m2 * dky, t2 = t1 + m2 * py;
      // The weight and the x and y factors are fixed along a z line, so their product is formed
      // once here and the inner loop multiplies in just the z factor.
      for (int p = 0; p < nprim; ++p)
        wxy[std::size_t(p)] = pwgt[std::size_t(p)] * ax[std::size_t(p * box.nx + ix - 1)] *
                              ay[std::size_t(p * box.ny + iy - 1)];
      // z runs fastest, then y, then x. Code that walks the spectrum itself, such as
      // spectrum_to_values and the reuse branch of anal_sharp_derivatives_ongrid, repeats this
      // formula and has to change with it.
      const std::size_t at = (std::size_t(ix - 1) * box.ny + (iy - 1)) * box.nzh;
      for (int iz = 1; iz <= box.nzh; ++iz) {
        // No wrapping along z: the values on the grid are real, so the half with kz >= 0
        // determines the rest, and nzh = nz/2 + 1 planes suffice.
        const int m3 = iz - 1;
        const double kzv = m3 * dkz, th = t2 + m3 * pz;
        // For diag 0 this picks kz, but the value is then unused because q is 1.
        const double kd = kp.diag == 1 ? kxv : kp.diag == 2 ? kyv : kzv;
        double S = 0.0;
        for (int p = 0; p < nprim; ++p) {
          const double q = kp.diag ? kd * kd - q2[std::size_t(p)] : 1.0;
          S += wxy[std::size_t(p)] * q * az[std::size_t(p * box.nzh + iz - 1)];
        }
        sink(at + std::size_t(iz - 1), kxv, kyv, kzv, S, std::sin(th), std::cos(th));
      }
    }
  }
}

// The coefficients of one component; the s function for type 1.
void coefficients(int type, int comp, std::span<const double> epow, std::span<const double> pwgt,
                  double xc, double yc, double zc, const SharpGridBox& box, std::span<double> sgrid,
                  std::span<const double> gfx, std::span<const double> gfy,
                  std::span<const double> gfz) {
  const KPoly kp = kpoly(type, type == 1 ? 1 : comp);
  spectrum_loop(type, comp, epow, pwgt, xc, yc, zc, box, gfx, gfy, gfz,
                [&](std::size_t at, double kx, double ky, double kz, double S, double s, double c) {
                  // (-i)^l P S (c - i s).
                  const double v = kp.p(kx, ky, kz) * S;
                  double re = 0, im = 0;
                  // Multiplying c - i s by (-i)^l swaps and negates the parts instead of doing a
                  // complex product. For l = 1, -i (c - i s) = -s - i c; for l = 2 the factor is
                  // -1; for l = 3 it is i, which gives s + i c.
                  switch (kp.l) {
                    case 0: re = v * c, im = -v * s; break;
                    case 1: re = -v * s, im = -v * c; break;
                    case 2: re = -v * c, im = v * s; break;
                    default: re = v * s, im = v * c; break;
                  }
                  // Real and imaginary parts are interleaved, so sgrid needs 2 nx ny nzh doubles.
                  sgrid[2 * at] = re;
                  sgrid[2 * at + 1] = im;
                });
}

// The complex spectrum element (kz, iy, ix) of component d of a strided
// spectrum (stride complex numbers per (kz, iy, ix), component d at offset
// d) to the box's values into rwork (x fastest), unnormalised.
void spectrum_to_values(const SharpGridBox& box, const double* spec, std::size_t stride, std::size_t d,
                        std::span<double> cwork, std::span<double> rwork, FftWork& wx, FftWork& wy,
                        FftWork& wz) {
  // Works plane by plane in kz: each plane is transformed along x and y in cwork, stored in rwork,
  // and after the last plane a single batch of real transforms runs along z. This keeps the
  // complex work array at one xy plane. Both work arrays are overwritten, while the spectrum stays
  // intact.
  const int nx = box.nx, ny = box.ny, nz = box.nz, nzh = box.nzh;
  const std::size_t nxy = std::size_t(nx) * ny;
  for (int kz = 1; kz <= nzh; ++kz) {
    for (int ix = 1; ix <= nx; ++ix)
      for (int iy = 1; iy <= ny; ++iy) {
        // The spectrum has z fastest and cwork has x fastest, so this copy also transposes. stride
        // and d let one routine serve a plain spectrum (1, 0) and the three interleaved gradient
        // components (3 with d = 0, 1, 2).
        const std::size_t from = 2 * (stride * ((std::size_t(ix - 1) * ny + (iy - 1)) * nzh + (kz - 1)) + d);
        const std::size_t to = 2 * (std::size_t(iy - 1) * nx + (ix - 1));
        cwork[to] = spec[from];
        cwork[to + 1] = spec[from + 1];
      }
    for (int iy = 1; iy <= ny; ++iy) zfftoneb(nx, cwork.subspan(2 * std::size_t(iy - 1) * nx, 2 * std::size_t(nx)), wx);
    // After the x rows, nx transforms of length ny run across them, with neighbouring y elements
    // nx complex numbers apart.
    vzfftb(1, nx, 1, ny, cwork.first(2 * nxy), nx, wy);
    // Half-complex order along z.
    const auto plane = [&](int iz) { return rwork.data() + std::size_t(iz - 1) * nxy; };
    double* re = nullptr;
    double* im = nullptr;
    // A real sequence of length nz packs as the constant term, then real and imaginary pairs, then
    // for even nz a lone last real term. With nz = 6 the planes kz = 1 to 4 go to 1, (2, 3), (4,
    // 5) and 6; with nz = 5, kz = 1 to 3 go to 1, (2, 3) and (4, 5). The unpaired planes have no
    // slot for an imaginary part; for even nz a pair at the last kz would run to plane nz + 1,
    // past the array.
    if (kz == 1) {
      re = plane(1);
    } else if (nz % 2 == 0 && kz == nz / 2 + 1) {
      re = plane(nz);
    } else {
      re = plane(2 * kz - 2);
      im = plane(2 * kz - 1);
    }
    for (std::size_t q = 0; q < nxy; ++q) {
      re[q] = cwork[2 * q];
      if (im) im[q] = cwork[2 * q + 1];
    }
  }
  // One real transform of length nz for each of the nxy columns, in place; successive z values lie
  // nxy doubles apart.
  vrfftb(1, int(nxy), 1, nz, rwork.first(nxy * nz), int(nxy), wz);
}

PoolWord take(PoolWord n) {
  PoolWord i = 0;
  getmem(n, i);
  return i;
}

// The requests of ftc_sharpgrids for the box of one sharp shell, in order:
// gfx, gfy, gfz, sgrid, cwork, rwork, iqplane (integers), wsavz, wsavy,
// wsavx.
std::array<PoolWord, 10> box_sizes(const SharpBox& sb) {
  // ftc_sharpgrids allocates from this list and ftc_sharpgrids_words adds it up, both by position,
  // so a size or an order changed here has to suit the two of them. The counts are copied to
  // PoolWord first so that the products are formed in that type.
  const PoolWord nx = sb.nx, ny = sb.ny, nz = sb.nz, nzh = sb.nzh;
  return {nx, ny, nz, 2 * nzh * ny * nx, 2 * nx * ny, nx * ny * nz, ny * nz,
          fft_work_words(FftKind::real, nz), fft_work_words(FftKind::complex, ny),
          fft_work_words(FftKind::complex, nx)};
}

}  // namespace

// Fourier coefficients of one component on the half spectrum of the box, without the 1 / volume
// factor. The axis tables must have been filled for the same box. For type 1 icomp is neither
// checked nor used.
void anal_sharp_ongrid_new3(int itype, std::span<const double> epow, std::span<const double> pwgt,
                            int icomp, double xc, double yc, double zc, const SharpGridBox& box,
                            std::span<double> sgrid, std::span<const double> gfx,
                            std::span<const double> gfy, std::span<const double> gfz) {
  // The order of the tests matters: ftc_ncomp is asked for a count once the type is known to lie
  // in 2 to 6.
  if (itype < 1 || itype > 6 || (itype > 1 && (icomp < 1 || icomp > ftc_ncomp(itype))))
    fatalerr(1, "anal_sharp_ongrid_new3", "only s,p,l,d,d6,f sharps right now !!!");
  coefficients(itype, icomp, epow, pwgt, xc, yc, zc, box, sgrid, gfx, gfy, gfz);
}

// The s case alone, with the same arguments as anal_sharp_ongrid_new3; ftc_sharp_values sends type
// 1 here and the other types there.
void anal_sharp_ongrid_new2(int itype, std::span<const double> epow, std::span<const double> pwgt,
                            int icomp, double xc, double yc, double zc, const SharpGridBox& box,
                            std::span<double> sgrid, std::span<const double> gfx,
                            std::span<const double> gfy, std::span<const double> gfz) {
  if (itype != 1) fatalerr(1, "anal_sharp_ongrid_new2", "only S here!!!");
  coefficients(1, 1, epow, pwgt, xc, yc, zc, box, sgrid, gfx, gfy, gfz);
}

// Prepares what the spectrum routines expect: epow = 1/a turns the tabulated exp(-k^2/4) into
// exp(-k^2/(4a)), and pwgt gathers the factors that do not depend on k. iprim counts the
// primitives that come before the shell, so its own are columns iprim + 1 to iprim + nprim.
void ftc_sharp_weights(int itype, int icomp, int nprim, int iprim, const PoolArray<double>& PLBASDAT,
                       std::span<double> epow, std::span<double> pwgt) {
  // Type 7 leaves both spans unwritten; the spectrum routines that take them next stop on that
  // type before reading them.
  if (itype == 7) return;
  for (int p = 1; p <= nprim; ++p) {
    const int r = iprim + p;
    const double a = PLBASDAT(1, r);
    // The s part of a combined shell takes its coefficient from row 2, and the x, y and z parts
    // take theirs from row 6.
    const double c = itype == 3 && icomp > 1 ? PLBASDAT(6, r) : PLBASDAT(2, r);
    // B is (2 pi / a)^(3/4), the product of the s normalisation (2a/pi)^(3/4) and the transform
    // factor (pi/a)^(3/2). For a = 2 pi it is 1.
    const double B = std::pow(std::sqrt(std::sqrt(kTwoPi / a)), 3);
    double T = 1.0;
    // Each angular power brings a factor 1/(2a) from the transform: at a = 1 that is 0.5 for p,
    // 0.25 for d and 0.125 for f. The first two d components and the last f component carry a
    // further constant, so their weights differ from those of the other components of the shell.
    switch (itype) {
      case 2: T = 0.5 / a; break;
      case 3: T = icomp == 1 ? 1.0 : 0.5 / a; break;
      case 4: T = icomp == 1 ? (0.25 / (a * a)) / 3.4641016151377544 : icomp == 2 ? 0.25 / (a * a) * 0.5 : 0.25 / (a * a); break;
      case 5: T = 0.25 / (a * a); break;
      case 6: T = icomp == 7 ? 0.7905694150420949 / (a * a * a) : 0.125 / (a * a * a); break;
      default: break;
    }
    epow[std::size_t(p - 1)] = 1.0 / a;
    pwgt[std::size_t(p - 1)] = B * T * c;
  }
}

// Grid values of one component, left in w.rwork with x fastest. w.gfx, w.gfy and w.gfz must hold
// the tables of this box; the other arrays of w are scratch that each call refills. iprim is
// advanced past the shell, so a caller that goes on to another component of the same shell has to
// step it back.
void ftc_sharp_values(int itype, int icomp, const SharpGridBox& box, int nprim, int& iprim,
                      const PoolArray<double>& PLBASDAT, double xbox, double ybox, double zbox,
                      SharpWork& w) {
  {
    // The block confines the weight arrays to the spectrum step, so they do not overlap the
    // transform scratch. ftc_sharpgrids_words counts on this when it takes the larger of the two
    // and not their sum.
    PoolMark mark;
    const PoolWord n = std::max(nprim, 0);
    const std::span<double> epow = pool_doubles(take(n), n), pwgt = pool_doubles(take(n), n);
    ftc_sharp_weights(itype, icomp, nprim, iprim, PLBASDAT, epow, pwgt);
    // The centre is read from the first primitive's column and used for the whole shell. This has
    // to come before iprim is advanced.
    const double xc = PLBASDAT(3, iprim + 1) - xbox, yc = PLBASDAT(4, iprim + 1) - ybox,
                 zc = PLBASDAT(5, iprim + 1) - zbox;
    if (itype == 1)
      anal_sharp_ongrid_new2(itype, epow, pwgt, icomp, xc, yc, zc, box, w.sgrid, w.gfx, w.gfy, w.gfz);
    else
      anal_sharp_ongrid_new3(itype, epow, pwgt, icomp, xc, yc, zc, box, w.sgrid, w.gfx, w.gfy, w.gfz);
  }
  iprim += nprim;
  vrfftini(box.nz, w.wsavz);
  vzfftini(box.ny, w.wsavy);
  vzfftini(box.nx, w.wsavx);
  spectrum_to_values(box, w.sgrid.data(), 1, 0, w.cwork, w.rwork, w.wsavx, w.wsavy, w.wsavz);
  const std::size_t nxy = std::size_t(box.nx) * box.ny, nz = std::size_t(box.nz);
  // The coefficients are integrals over space and the backward transforms are unnormalised, so
  // dividing by the box volume turns the sums into function values.
  const double vol = 1.0 / (box.Lx * box.Ly * box.Lz);
  for (std::size_t q = 0; q < nxy * nz; ++q) w.rwork[q] *= vol;
}

// Writes one component as nx records, one yz plane per x, and appends one scale per record to
// PLSCALES. Record and scale are matched by their order alone, so irec has to run on across
// components and shells.
void sharp_ongrid(int itype, int icomp, const SharpGridBox& box, FtcRecordFile& file, int nprim,
                  int& iprim, const PoolArray<double>& PLBASDAT, double xbox, double ybox, double zbox,
                  SharpWork& w, PoolArray<double>& PLSCALES, int& irec) {
  ftc_sharp_values(itype, icomp, box, nprim, iprim, PLBASDAT, xbox, ybox, zbox, w);
  const int nx = box.nx, ny = box.ny, nz = box.nz;
  const std::size_t nxy = std::size_t(nx) * ny;
  // The room for all nx scales is tested before the first record goes out.
  if (PLSCALES.size() < irec + nx)
    fatalerr(2, "sharp_ongrid", " internal error: more records than scales", irec + nx, PLSCALES.size());
  for (int ix = 1; ix <= nx; ++ix) {
    const auto v = [&](int iy, int iz) {
      return w.rwork[std::size_t(ix - 1) + std::size_t(iy - 1) * nx + std::size_t(iz - 1) * nxy];
    };
    double m = 0.0;
    for (int iz = 1; iz <= nz; ++iz)
      for (int iy = 1; iy <= ny; ++iy) m = std::max(m, std::abs(v(iy, iz)));
    // Each plane is stretched to the full 32-bit range, and dividing by its scale recovers the
    // values. With m = 0.5 the scale is 4294967294, so 0.5 is stored as 2147483647 and 0.25 as
    // 1073741823 after truncation. A plane of zeros gets scale 0, which a reader cannot divide by.
    const double scale = m > 0 ? 2147483647.0 / m : 0.0;
    PLSCALES(++irec) = scale;
    // Within a record z runs fastest, unlike rwork, where x does.
    for (int iy = 1; iy <= ny; ++iy)
      for (int iz = 1; iz <= nz; ++iz)
        w.iqplane[std::size_t(iy - 1) * nz + (iz - 1)] = int(std::trunc(v(iy, iz) * scale));
    file.write(w.iqplane.first(std::size_t(ny) * nz));
  }
}

// Totals for the whole file, header excluded, found from the boxes alone. A 4 x 5 x 6 box with 3
// components adds 12 records and 360 integers; an axis with no points counts as 0. ftc_sharpgrids
// loops over shell_functions(type), which has to match ncomp here for the totals to describe the
// file.
SharpgrdSize ftc_sharpgrd_size(const FtcGrid& g, const FtcBasis& b) {
  SharpgrdSize s;
  for (int k = 1; k <= g.ncspl; ++k) {
    const PairRange r = ftc_pairrange(k, g, b, g.IGRIDRANGES2, g.ISHARPGRIDRANGE2);
    const std::int64_t nx = std::max(r.xhi - r.xlo + 1, 0), ny = std::max(r.yhi - r.ylo + 1, 0),
                       nz = std::max(r.zhi - r.zlo + 1, 0);
    s.records += r.ncomp * nx;
    s.integers += r.ncomp * nx * ny * nz;
  }
  return s;
}

namespace {
// The two 64-bit counts are copied bytewise into four 32-bit words, since the file writes spans of
// int. ftc_sharpgrd_check undoes this with the same offsets and in the same byte order.
std::array<int, 4> header_words(const SharpgrdSize& s) {
  std::array<int, 4> h{};
  std::memcpy(h.data(), &s.records, 8);
  std::memcpy(h.data() + 2, &s.integers, 8);
  return h;
}
}  // namespace

// ftc_sharpgrids writes planes but no header, so this record has to be put where
// ftc_sharpgrd_check will read it.
void ftc_sharpgrd_header(FtcRecordFile& file, const SharpgrdSize& s) { file.write(header_words(s)); }

// Consumes one record, which leaves the file at the record after the header.
void ftc_sharpgrd_check(FtcRecordFile& file, const SharpgrdSize& s, const char* routine) {
  std::array<int, 4> h{};
  file.read(h, routine);
  SharpgrdSize got;
  std::memcpy(&got.records, h.data(), 8);
  std::memcpy(&got.integers, h.data() + 2, 8);
  // Either total can reject the file, but the message shows the record counts; two equal numbers
  // there mean that the integer totals differ.
  if (got.records != s.records || got.integers != s.integers)
    fatalerr(1, routine, " the sharp-grid file " + file.path() + " belongs to other boxes, records wanted and found",
             s.records, got.records);
}

std::string ftc_sharpgrd_path() { return getchtrim(key::scrf) + ".sharpgrd"; }

// Takes the shells in order and writes the planes of each component in turn. With no sharp shell
// it returns without touching the file.
void ftc_sharpgrids(FtcGrid& g, const FtcBasis& b, FtcRecordFile& file) {
  if (g.ncspl < 1) return;
  // Both counters run over all shells: iprim through the columns of PLBASDAT, irec through
  // PLSCALES.
  int iprim = 0, irec = 0;
  for (int k = 1; k <= g.ncspl; ++k) {
    const SharpBox sb = ftc_sharp_box(g, b, k);
    if (sb.nx < 1 || sb.ny < 1 || sb.nz < 1)
      fatalerr(2, "ftc_sharpgrids", " internal error: empty grid box of sharp shell, shell and points", sb.shell,
               std::min({sb.nx, sb.ny, sb.nz}));
    // One mark per shell, so the arrays of one box are given back before the next is set up and
    // the peak is that of the largest shell, which is how ftc_sharpgrids_words computes it.
    PoolMark mark;
    const SharpGridBox box{sb.nx, sb.ny, sb.nz, sb.nzh, sb.Lx, sb.Ly, sb.Lz};
    const std::array<PoolWord, 10> n = box_sizes(sb);
    const auto doubles = [&](int r) { return pool_doubles(take(n[std::size_t(r)]), n[std::size_t(r)]); };
    const std::span<double> gfx = doubles(0), gfy = doubles(1), gfz = doubles(2);
    ftc_kgauss(gfx, gfy, gfz, sb.nx, sb.ny, sb.nz, sb.Lx, sb.Ly, sb.Lz);
    SharpWork w;
    w.gfx = gfx;
    w.gfy = gfy;
    w.gfz = gfz;
    w.sgrid = doubles(3);
    w.cwork = doubles(4);
    w.rwork = doubles(5);
    PoolWord iq = 0;
    getmem4(n[6], iq);
    w.iqplane = pool_ints(iq, n[6]);
    const auto fft = [&](int r) { return FftWork::in_pool(take(n[std::size_t(r)]), n[std::size_t(r)]); };
    w.wsavz = fft(7);
    w.wsavy = fft(8);
    w.wsavx = fft(9);
    const int ncomp = shell_functions(sb.type);
    for (int c = 1; c <= ncomp; ++c) {
      sharp_ongrid(sb.type, c, box, file, sb.nprim, iprim, g.PLBASDAT, sb.cx, sb.cy, sb.cz, w, g.PLSCALES, irec);
      // Every component reads the same primitives, so iprim goes back after each one but the last.
      // With 3 primitives and 3 components it runs 0, 3, 0, 3, 0, 3, and the next shell starts at
      // 3.
      if (c < ncomp) iprim -= sb.nprim;
    }
  }
}

// Largest pool demand over the shells, in words, from the same size list that ftc_sharpgrids
// allocates. A new pool request there has to be added here too.
PoolWord ftc_sharpgrids_words(const FtcGrid& g, const FtcBasis& b) {
  PoolWord peak = 0;
  for (int k = 1; k <= g.ncspl; ++k) {
    const SharpBox sb = ftc_sharp_box(g, b, k);
    const std::array<PoolWord, 10> n = box_sizes(sb);
    PoolWord words = 0;
    // An odd count of integers is rounded up: 25 integers take 13 words.
    for (std::size_t r = 0; r < n.size(); ++r) words += r == 6 ? (n[r] + 1) / 2 : n[r];  // two integers a word
    // Beside them, the weights of one component, then the largest
    // transform scratch of spectrum_to_values.
    const PoolWord nxy = PoolWord(sb.nx) * sb.ny;
    // The weights and the transform scratches are in use at different times, so the largest of
    // them is enough.
    words += std::max({2 * PoolWord(std::max(sb.nprim, 0)), fft_scratch_words(FftKind::complex, sb.nx),
                       fft_scratch_words(FftKind::complex, sb.ny, sb.nx), fft_scratch_words(FftKind::real, sb.nz, nxy)});
    peak = std::max(peak, words);
  }
  return peak;
}

void anal_sharp_derivatives_ongrid(int itype, std::span<const double> epow, std::span<const double> pwgt,
                                   int icomp, double& Rx, double& Ry, double& Rz, const SharpGridBox& box,
                                   std::span<double> out, std::span<const double> gfx,
                                   std::span<const double> gfy, std::span<const double> gfz,
                                   std::span<double> work) {
  // n stays 0 for a type outside 1 to 6, and the test below then stops the job.
  const int n = itype >= 1 && itype <= 6 ? ftc_ncomp(itype) : 0;
  if (n == 0 || (itype > 1 && (icomp < 1 || icomp > n)))
    fatalerr(1, "anal_sharp_derivatives_ongrid", "only S,P,l,D,d6,F", 0, 0);
  // The unshifted centre is saved because spectrum_loop adds the half edges itself. The caller's
  // Rx, Ry and Rz are returned measured from the first grid point.
  const double xc = Rx, yc = Ry, zc = Rz;
  Rx += 0.5 * box.Lx;
  Ry += 0.5 * box.Ly;
  Rz += 0.5 * box.Lz;
  const int comp = itype == 1 ? 1 : icomp;
  const KPoly kp = kpoly(itype, comp);
  // The base value U = -i (-i)^l S exp(-i theta), and the polynomial,
  // negated for f (its sign goes into U); a filling component keeps U in
  // the work array for the components that read it.
  const double sign = kp.l == 3 ? -1.0 : 1.0;
  // Components with equal weights and no factor of their own inside the primitive sum share U.
  // Hence s of type 3, the diagonal d6 components and the last f component are computed
  // separately. The filling component must be called before those that read, with the same box,
  // centre and work array left untouched between the calls.
  const bool fills = (itype == 2 && comp == 1) || (itype == 3 && comp == 2) || (itype == 5 && comp == 4) ||
                     (itype == 6 && comp == 1);
  const bool reads = (itype == 2 && comp > 1) || (itype == 3 && comp > 2) || (itype == 5 && comp > 4) ||
                     (itype == 6 && comp > 1 && comp < 7);
  // The three gradient components of a coefficient lie side by side as complex numbers: for at = 2
  // and d = 1 they are out[14] and out[15]. sharp_derivs_fft picks them out with stride 3.
  const auto emit = [&](std::size_t at, double kx, double ky, double kz, double ure, double uim) {
    const double pk = sign * kp.p(kx, ky, kz);
    const double k[3] = {kx, ky, kz};
    for (int d = 0; d < 3; ++d) {
      out[2 * (3 * at + std::size_t(d))] = k[d] * pk * ure;
      out[2 * (3 * at + std::size_t(d)) + 1] = k[d] * pk * uim;
    }
  };
  if (!reads) {
    spectrum_loop(itype, comp, epow, pwgt, xc, yc, zc, box, gfx, gfy, gfz,
                  [&](std::size_t at, double kx, double ky, double kz, double S, double sn, double cs) {
                    double ure = 0, uim = 0;
                    switch (kp.l) {
                      case 0: ure = -S * sn, uim = -S * cs; break;
                      case 2: ure = S * sn, uim = S * cs; break;
                      default: ure = -S * cs, uim = S * sn; break;  // p, f
                    }
                    if (fills) {
                      work[2 * at] = ure;
                      work[2 * at + 1] = uim;
                    }
                    emit(at, kx, ky, kz, ure, uim);
                  });
    return;
  }
  // The reading components need no primitive sum, powers or sines: they multiply the stored U by
  // their own polynomial and by k. epow and pwgt are not consulted here.
  const double dkx = kTwoPi / box.Lx, dky = kTwoPi / box.Ly, dkz = kTwoPi / box.Lz;
  for (int ix = 1; ix <= box.nx; ++ix)
    for (int iy = 1; iy <= box.ny; ++iy) {
      const std::size_t at = (std::size_t(ix - 1) * box.ny + (iy - 1)) * box.nzh;
      for (int iz = 1; iz <= box.nzh; ++iz) {
        const std::size_t e = at + std::size_t(iz - 1);
        emit(e, wrapped(ix, box.nx) * dkx, wrapped(iy, box.ny) * dky, (iz - 1) * dkz, work[2 * e],
             work[2 * e + 1]);
      }
    }
}

// Takes the three gradient spectra to the grid one after the other. The transform tables are set
// up once and serve all three, and the result is not yet divided by the volume.
void sharp_derivs_fft(const SharpGridBox& box, std::span<const double> spec, std::span<double> gridderiv) {
  PoolMark mark;
  const PoolWord nx = box.nx, ny = box.ny, nz = box.nz;
  const std::span<double> cwork = pool_doubles(take(2 * nx * ny), 2 * nx * ny);
  const std::span<double> rwork = pool_doubles(take(nx * ny * nz), nx * ny * nz);
  const auto fft = [&](FftKind kind, PoolWord n) {
    const PoolWord words = fft_work_words(kind, n);
    return FftWork::in_pool(take(words), words);
  };
  FftWork wz = fft(FftKind::real, nz), wy = fft(FftKind::complex, ny), wx = fft(FftKind::complex, nx);
  vrfftini(box.nz, wz);
  vzfftini(box.ny, wy);
  vzfftini(box.nx, wx);
  const std::size_t nxy = std::size_t(nx) * ny;
  for (std::size_t d = 0; d < 3; ++d) {
    spectrum_to_values(box, spec.data(), 3, d, cwork, rwork, wx, wy, wz);
    // Reorders from x fastest in rwork to direction fastest, then z, y and x in gridderiv, which
    // needs 3 nx ny nz doubles.
    for (int ix = 1; ix <= box.nx; ++ix)
      for (int iy = 1; iy <= box.ny; ++iy)
        for (int iz = 1; iz <= box.nz; ++iz)
          gridderiv[3 * ((std::size_t(ix - 1) * ny + std::size_t(iy - 1)) * nz + std::size_t(iz - 1)) + d] =
              rwork[std::size_t(ix - 1) + std::size_t(iy - 1) * nx + std::size_t(iz - 1) * nxy];
  }
}

// Gradient counterpart of ftc_sharp_values, with the same use of iprim. work must survive from one
// component of a shell to the next, because later components may read what an earlier one stored.
void sharp_grad_ongrid(int itype, int icomp, const SharpGridBox& box, int nprim, int& iprim,
                       const PoolArray<double>& PLBASDAT, double xbox, double ybox, double zbox,
                       std::span<double> specderiv, std::span<double> work, std::span<const double> gfx,
                       std::span<const double> gfy, std::span<const double> gfz, std::span<double> gridderiv) {
  {
    PoolMark mark;
    const PoolWord n = std::max(nprim, 0);
    const std::span<double> epow = pool_doubles(take(n), n), pwgt = pool_doubles(take(n), n);
    ftc_sharp_weights(itype, icomp, nprim, iprim, PLBASDAT, epow, pwgt);
    // Local copies, since the call below shifts them by half the box.
    double Rx = PLBASDAT(3, iprim + 1) - xbox, Ry = PLBASDAT(4, iprim + 1) - ybox,
           Rz = PLBASDAT(5, iprim + 1) - zbox;
    anal_sharp_derivatives_ongrid(itype, epow, pwgt, icomp, Rx, Ry, Rz, box, specderiv, gfx, gfy, gfz, work);
  }
  iprim += nprim;
  sharp_derivs_fft(box, specderiv, gridderiv);
  // Equals 1 / (Lx Ly Lz) for positive edges, the same factor as in ftc_sharp_values: edges of 2
  // give sqrt(1/64) = 1/8.
  const double s = std::sqrt(1.0 / (box.Lx * box.Lx * box.Ly * box.Ly * box.Lz * box.Lz));
  const std::size_t n = 3 * std::size_t(box.nx) * box.ny * box.nz;
  for (std::size_t q = 0; q < n; ++q) gridderiv[q] *= s;
}

}  // namespace xal
