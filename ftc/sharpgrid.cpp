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

inline int wrapped(int i, int n) { return i - 1 - n * (i / (n / 2 + 2)); }

// The polynomial in k and the angular power l of one component, with the
// axis of the diagonal d6 components (Q_p = k_a^2 - 2 alpha_p), 0 for none.
struct KPoly {
  int l = 0, diag = 0;
  double (*p)(double, double, double) = nullptr;
};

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

// The coefficients of one component; the s function for type 1.
void coefficients(int type, int comp, std::span<const double> epow, std::span<const double> pwgt,
                  double xc, double yc, double zc, const SharpGridBox& box, std::span<double> sgrid,
                  std::span<const double> gfx, std::span<const double> gfy,
                  std::span<const double> gfz) {
  const KPoly kp = kpoly(type, type == 1 ? 1 : comp);
  if (box.nx <= 0 || box.ny <= 0 || box.nzh <= 0) return;
  const int nprim = int(std::min(epow.size(), pwgt.size()));
  const double dkx = kTwoPi / box.Lx, dky = kTwoPi / box.Ly, dkz = kTwoPi / box.Lz;
  const double px = (xc + 0.5 * box.Lx) * dkx, py = (yc + 0.5 * box.Ly) * dky,
               pz = (zc + 0.5 * box.Lz) * dkz;
  // G^epow(p) = gfx^e gfy^e gfz^e: the powers of the axis tables, once per
  // primitive and axis.
  std::vector<double> ax(std::size_t(nprim) * box.nx), ay(std::size_t(nprim) * box.ny),
      az(std::size_t(nprim) * box.nzh);
  for (int p = 0; p < nprim; ++p) {
    const double e = epow[std::size_t(p)];
    for (int i = 0; i < box.nx; ++i) ax[std::size_t(p * box.nx + i)] = std::pow(gfx[std::size_t(i)], e);
    for (int i = 0; i < box.ny; ++i) ay[std::size_t(p * box.ny + i)] = std::pow(gfy[std::size_t(i)], e);
    for (int i = 0; i < box.nzh; ++i) az[std::size_t(p * box.nzh + i)] = std::pow(gfz[std::size_t(i)], e);
  }
  std::vector<double> wxy(static_cast<std::size_t>(nprim)), q2(static_cast<std::size_t>(nprim));
  for (int p = 0; p < nprim; ++p) q2[std::size_t(p)] = 2.0 / epow[std::size_t(p)];
  // (-i)^l as (re, im) multipliers of P S (c - i s).
  for (int ix = 1; ix <= box.nx; ++ix) {
    const int m1 = wrapped(ix, box.nx);
    const double kxv = m1 * dkx, t1 = m1 * px;
    for (int iy = 1; iy <= box.ny; ++iy) {
      const int m2 = wrapped(iy, box.ny);
      const double kyv = m2 * dky, t2 = t1 + m2 * py;
      for (int p = 0; p < nprim; ++p)
        wxy[std::size_t(p)] = pwgt[std::size_t(p)] * ax[std::size_t(p * box.nx + ix - 1)] *
                              ay[std::size_t(p * box.ny + iy - 1)];
      double* out = sgrid.data() + 2 * (std::size_t(ix - 1) * box.ny + (iy - 1)) * box.nzh;
      for (int iz = 1; iz <= box.nzh; ++iz) {
        const int m3 = iz - 1;
        const double kzv = m3 * dkz, th = t2 + m3 * pz;
        const double s = std::sin(th), c = std::cos(th);
        const double kd = kp.diag == 1 ? kxv : kp.diag == 2 ? kyv : kzv;
        double S = 0.0;
        for (int p = 0; p < nprim; ++p) {
          const double q = kp.diag ? kd * kd - q2[std::size_t(p)] : 1.0;
          S += wxy[std::size_t(p)] * q * az[std::size_t(p * box.nzh + iz - 1)];
        }
        const double v = kp.p(kxv, kyv, kzv) * S;
        double re = 0, im = 0;
        switch (kp.l) {
          case 0: re = v * c, im = -v * s; break;
          case 1: re = -v * s, im = -v * c; break;
          case 2: re = -v * c, im = v * s; break;
          default: re = v * s, im = v * c; break;
        }
        out[2 * (iz - 1)] = re;
        out[2 * (iz - 1) + 1] = im;
      }
    }
  }
}

PoolWord take(PoolWord n) {
  PoolWord i = 0;
  getmem(n, i);
  return i;
}

}  // namespace

void anal_sharp_ongrid_new3(int itype, std::span<const double> epow, std::span<const double> pwgt,
                            int icomp, double xc, double yc, double zc, const SharpGridBox& box,
                            std::span<double> sgrid, std::span<const double> gfx,
                            std::span<const double> gfy, std::span<const double> gfz) {
  if (itype < 1 || itype > 6 || (itype > 1 && (icomp < 1 || icomp > ftc_ncomp(itype))))
    fatalerr(1, "anal_sharp_ongrid_new3", "only s,p,l,d,d6,f sharps right now !!!");
  coefficients(itype, icomp, epow, pwgt, xc, yc, zc, box, sgrid, gfx, gfy, gfz);
}

void anal_sharp_ongrid_new2(int itype, std::span<const double> epow, std::span<const double> pwgt,
                            int icomp, double xc, double yc, double zc, const SharpGridBox& box,
                            std::span<double> sgrid, std::span<const double> gfx,
                            std::span<const double> gfy, std::span<const double> gfz) {
  if (itype != 1) fatalerr(1, "anal_sharp_ongrid_new2", "only S here!!!");
  coefficients(1, 1, epow, pwgt, xc, yc, zc, box, sgrid, gfx, gfy, gfz);
}

void ftc_sharp_weights(int itype, int icomp, int nprim, int iprim, const PoolArray<double>& PLBASDAT,
                       std::span<double> epow, std::span<double> pwgt) {
  if (itype == 7) return;
  for (int p = 1; p <= nprim; ++p) {
    const int r = iprim + p;
    const double a = PLBASDAT(1, r);
    const double c = itype == 3 && icomp > 1 ? PLBASDAT(6, r) : PLBASDAT(2, r);
    const double B = std::pow(std::sqrt(std::sqrt(kTwoPi / a)), 3);
    double T = 1.0;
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

void ftc_sharp_values(int itype, int icomp, const SharpGridBox& box, int nprim, int& iprim,
                      const PoolArray<double>& PLBASDAT, double xbox, double ybox, double zbox,
                      SharpWork& w) {
  {
    PoolMark mark;
    const PoolWord n = std::max(nprim, 0);
    const std::span<double> epow = pool_doubles(take(n), n), pwgt = pool_doubles(take(n), n);
    ftc_sharp_weights(itype, icomp, nprim, iprim, PLBASDAT, epow, pwgt);
    const double xc = PLBASDAT(3, iprim + 1) - xbox, yc = PLBASDAT(4, iprim + 1) - ybox,
                 zc = PLBASDAT(5, iprim + 1) - zbox;
    if (itype == 1)
      anal_sharp_ongrid_new2(itype, epow, pwgt, icomp, xc, yc, zc, box, w.sgrid, w.gfx, w.gfy, w.gfz);
    else
      anal_sharp_ongrid_new3(itype, epow, pwgt, icomp, xc, yc, zc, box, w.sgrid, w.gfx, w.gfy, w.gfz);
  }
  iprim += nprim;
  const int nx = box.nx, ny = box.ny, nz = box.nz, nzh = box.nzh;
  vrfftini(nz, w.wsavz);
  vzfftini(ny, w.wsavy);
  vzfftini(nx, w.wsavx);
  const std::size_t nxy = std::size_t(nx) * ny;
  for (int kz = 1; kz <= nzh; ++kz) {
    for (int ix = 1; ix <= nx; ++ix)
      for (int iy = 1; iy <= ny; ++iy) {
        const std::size_t from = 2 * ((std::size_t(ix - 1) * ny + (iy - 1)) * nzh + (kz - 1));
        const std::size_t to = 2 * (std::size_t(iy - 1) * nx + (ix - 1));
        w.cwork[to] = w.sgrid[from];
        w.cwork[to + 1] = w.sgrid[from + 1];
      }
    for (int iy = 1; iy <= ny; ++iy) zfftoneb(nx, w.cwork.subspan(2 * std::size_t(iy - 1) * nx, 2 * std::size_t(nx)), w.wsavx);
    vzfftb(1, nx, 1, ny, w.cwork.first(2 * nxy), nx, w.wsavy);
    // Half-complex order along z.
    const auto plane = [&](int iz) { return w.rwork.data() + std::size_t(iz - 1) * nxy; };
    double* re = nullptr;
    double* im = nullptr;
    if (kz == 1) {
      re = plane(1);
    } else if (nz % 2 == 0 && kz == nz / 2 + 1) {
      re = plane(nz);
    } else {
      re = plane(2 * kz - 2);
      im = plane(2 * kz - 1);
    }
    for (std::size_t q = 0; q < nxy; ++q) {
      re[q] = w.cwork[2 * q];
      if (im) im[q] = w.cwork[2 * q + 1];
    }
  }
  vrfftb(1, int(nxy), 1, nz, w.rwork.first(nxy * nz), int(nxy), w.wsavz);
  const double vol = 1.0 / (box.Lx * box.Ly * box.Lz);
  for (std::size_t q = 0; q < nxy * nz; ++q) w.rwork[q] *= vol;
}

void sharp_ongrid(int itype, int icomp, const SharpGridBox& box, FtcRecordFile& file, int nprim,
                  int& iprim, const PoolArray<double>& PLBASDAT, double xbox, double ybox, double zbox,
                  SharpWork& w, PoolArray<double>& PLSCALES, int& irec) {
  ftc_sharp_values(itype, icomp, box, nprim, iprim, PLBASDAT, xbox, ybox, zbox, w);
  const int nx = box.nx, ny = box.ny, nz = box.nz;
  const std::size_t nxy = std::size_t(nx) * ny;
  if (PLSCALES.size() < irec + nx)
    fatalerr(2, "sharp_ongrid", " internal error: more records than scales", irec + nx, PLSCALES.size());
  for (int ix = 1; ix <= nx; ++ix) {
    const auto v = [&](int iy, int iz) {
      return w.rwork[std::size_t(ix - 1) + std::size_t(iy - 1) * nx + std::size_t(iz - 1) * nxy];
    };
    double m = 0.0;
    for (int iz = 1; iz <= nz; ++iz)
      for (int iy = 1; iy <= ny; ++iy) m = std::max(m, std::abs(v(iy, iz)));
    const double scale = m > 0 ? 2147483647.0 / m : 0.0;
    PLSCALES(++irec) = scale;
    for (int iy = 1; iy <= ny; ++iy)
      for (int iz = 1; iz <= nz; ++iz)
        w.iqplane[std::size_t(iy - 1) * nz + (iz - 1)] = int(std::trunc(v(iy, iz) * scale));
    file.write(w.iqplane.first(std::size_t(ny) * nz));
  }
}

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
std::array<int, 4> header_words(const SharpgrdSize& s) {
  std::array<int, 4> h{};
  std::memcpy(h.data(), &s.records, 8);
  std::memcpy(h.data() + 2, &s.integers, 8);
  return h;
}
}  // namespace

void ftc_sharpgrd_header(FtcRecordFile& file, const SharpgrdSize& s) { file.write(header_words(s)); }

void ftc_sharpgrd_check(FtcRecordFile& file, const SharpgrdSize& s, const char* routine) {
  std::array<int, 4> h{};
  file.read(h, routine);
  SharpgrdSize got;
  std::memcpy(&got.records, h.data(), 8);
  std::memcpy(&got.integers, h.data() + 2, 8);
  if (got.records != s.records || got.integers != s.integers)
    fatalerr(1, routine, " the sharp-grid file " + file.path() + " belongs to other boxes, records wanted and found",
             s.records, got.records);
}

std::string ftc_sharpgrd_path() { return getchtrim(key::scrf) + ".sharpgrd"; }

void ftc_sharpgrids(FtcGrid& g, const FtcBasis& b, FtcRecordFile& file) {
  if (g.ncspl < 1) return;
  int iprim = 0, irec = 0;
  for (int k = 1; k <= g.ncspl; ++k) {
    const SharpBox sb = ftc_sharp_box(g, b, k);
    if (sb.nx < 1 || sb.ny < 1 || sb.nz < 1)
      fatalerr(2, "ftc_sharpgrids", " internal error: empty grid box of sharp shell, shell and points", sb.shell,
               std::min({sb.nx, sb.ny, sb.nz}));
    PoolMark mark;
    const SharpGridBox box{sb.nx, sb.ny, sb.nz, sb.nzh, sb.Lx, sb.Ly, sb.Lz};
    const PoolWord nx = sb.nx, ny = sb.ny, nz = sb.nz, nzh = sb.nzh;
    const std::span<double> gfx = pool_doubles(take(nx), nx), gfy = pool_doubles(take(ny), ny),
                            gfz = pool_doubles(take(nz), nz);
    ftc_kgauss(gfx, gfy, gfz, sb.nx, sb.ny, sb.nz, sb.Lx, sb.Ly, sb.Lz);
    SharpWork w;
    w.gfx = gfx;
    w.gfy = gfy;
    w.gfz = gfz;
    w.sgrid = pool_doubles(take(2 * nzh * ny * nx), 2 * nzh * ny * nx);
    w.cwork = pool_doubles(take(2 * nx * ny), 2 * nx * ny);
    w.rwork = pool_doubles(take(nx * ny * nz), nx * ny * nz);
    PoolWord iq = 0;
    getmem4(ny * nz, iq);
    w.iqplane = pool_ints(iq, ny * nz);
    const auto fft = [&](FftKind kind, PoolWord n) {
      const PoolWord words = fft_work_words(kind, n);
      return FftWork::in_pool(take(words), words);
    };
    w.wsavz = fft(FftKind::real, nz);
    w.wsavy = fft(FftKind::complex, ny);
    w.wsavx = fft(FftKind::complex, nx);
    const int ncomp = shell_functions(sb.type);
    for (int c = 1; c <= ncomp; ++c) {
      sharp_ongrid(sb.type, c, box, file, sb.nprim, iprim, g.PLBASDAT, sb.cx, sb.cy, sb.cz, w, g.PLSCALES, irec);
      if (c < ncomp) iprim -= sb.nprim;
    }
  }
}

}  // namespace xal
