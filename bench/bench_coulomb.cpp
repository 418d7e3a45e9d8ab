// coulomb_on_grid on a 100 x 110 x 105 density region (3.75 points per
// bohr) with the set-up's padding, one thread, time per call; and, where
// FFTW is installed, the same convolution with FFTW plans made once
// beforehand (FFTW_MEASURE), the kernel evaluated per element in both:
// BM_fftw_planes runs the routine's own plane-by-plane scheme (x over the
// region's lines, y over its rows, z over whole columns) with FFTW's
// one-dimensional transforms, BM_fftw_box one 3-D real transform of the
// whole padded box and back.
//
// The truncation radius is the set-up's for a molecule that fills the
// region: s shells of exponent 0.3 (extent 3.99 / sqrt(0.3) bohr) at two
// opposite corners, PLDmax = their distance + both extents.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "framework/pool.h"
#include "ftc/coulomb.h"
#include "ftc/ftcgrid.h"

#ifdef XAL_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

// Sets the unpadded region and the truncation radius, then lets ftc_gridsize derive the padded
// grid from them.
xal::FtcGrid region() {
  xal::FtcGrid g;
  g.griddens = 3.75;
  g.npwx = 100;
  g.npwy = 110;
  g.npwz = 105;
  // Points divided by density give the edges: 26.67, 29.33 and 28 bohr.
  g.Lxo = g.npwx / g.griddens;
  g.Lyo = g.npwy / g.griddens;
  g.Lzo = g.npwz / g.griddens;
  // The extent is 7.28 bohr. The shell centres sit that far inside two opposite corners, 23.34
  // bohr apart, so PLDmax is 23.34 + 14.57 = 37.9 bohr.
  const double e = 3.99 / std::sqrt(0.3);
  const double sx = g.Lxo - 2 * e, sy = g.Lyo - 2 * e, sz = g.Lzo - 2 * e;
  g.PLDmax = std::sqrt(sx * sx + sy * sy + sz * sz) + 2 * e;
  // Called last, once its inputs are set; the benchmarks read the padded sizes npwxe, npwye, npwze
  // and the lengths Lxe, Lye, Lze after it.
  xal::ftc_gridsize(g);
  return g;
}

std::vector<double> density(const xal::FtcGrid& g) {
  std::vector<double> rho(std::size_t(g.npw()));
  // A smooth made-up pattern is enough, as the work of the transforms does not depend on the
  // values.
  for (std::size_t i = 0; i < rho.size(); ++i) rho[i] = std::sin(0.001 * double(i)) * 1e-3;
  return rho;
}

void pool_once() {
  // The library may enter a benchmark function more than once, but the pool is to be set up once
  // per process.
  static bool done = false;
  if (done) return;
  int st = 0;
  xal::allocwork(400000000, st);  // 3.2 GB of address space, touched as used
  xal::meminit(0);
  xal::PoolWord first = 0;
  xal::getmem(0, first);
  done = true;
}

void BM_coulomb_on_grid(benchmark::State& st) {
  pool_once();
  const xal::FtcGrid g = region();
  const auto rho = density(g);
  std::vector<double> v(rho.size());
  for (auto _ : st) {
    // Declared before w, so it is destroyed after w at the end of each pass. Taking the work space
    // is part of the measured time.
    xal::PoolMark mark;
    xal::CoulombWork w = xal::coulomb_work(g);
    // The routine overwrites v with its result, so each pass starts from a fresh copy of the
    // density.
    v = rho;
    xal::coulomb_on_grid(g, v, w);
    benchmark::DoNotOptimize(v.data());
  }
  st.counters["Nx"] = g.npwxe;
  st.counters["Ny"] = g.npwye;
  st.counters["Nz"] = g.npwze;
}
BENCHMARK(BM_coulomb_on_grid)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef XAL_HAVE_FFTW
void BM_fftw_box(benchmark::State& st) {
  const xal::FtcGrid g = region();
  const auto rho = density(g);
  // A real transform stores only Nz / 2 + 1 values along the last axis; the rest follow by
  // symmetry.
  const int Nx = g.npwxe, Ny = g.npwye, Nz = g.npwze, Nzh = Nz / 2 + 1;
  // The region sits in the middle of the padded box.
  const int ox = (Nx - g.npwx) / 2, oy = (Ny - g.npwy) / 2, oz = (Nz - g.npwz) / 2;
  double* box = fftw_alloc_real(std::size_t(Nx) * Ny * Nz);
  fftw_complex* spec = fftw_alloc_complex(std::size_t(Nx) * Ny * Nzh);
  // FFTW_MEASURE overwrites the arrays while planning, so the plans are made before any data goes
  // in.
  fftw_plan f = fftw_plan_dft_r2c_3d(Nx, Ny, Nz, box, spec, FFTW_MEASURE);
  fftw_plan b = fftw_plan_dft_c2r_3d(Nx, Ny, Nz, spec, box, FFTW_MEASURE);
  std::vector<double> kx2(static_cast<std::size_t>(Nx)), ky2(static_cast<std::size_t>(Ny)),
      kz2(static_cast<std::size_t>(Nzh)), v(rho.size());
  // Maps an index to its signed frequency: for n = 8, 0 to 4 stay and 5, 6, 7 become -3, -2, -1.
  auto freq = [](int i, int n) { return i <= n / 2 ? i : i - n; };
  for (int i = 0; i < Nx; ++i) kx2[std::size_t(i)] = std::pow(2 * M_PI * freq(i, Nx) / g.Lxe, 2);
  for (int i = 0; i < Ny; ++i) ky2[std::size_t(i)] = std::pow(2 * M_PI * freq(i, Ny) / g.Lye, 2);
  for (int i = 0; i < Nzh; ++i) kz2[std::size_t(i)] = std::pow(2 * M_PI * i / g.Lze, 2);
  const double R = g.PLDmax;
  for (auto _ : st) {
    // The backward transform left the last result all over the box, so the padding must be zeroed
    // again as well.
    std::fill(box, box + std::size_t(Nx) * Ny * Nz, 0.0);
    for (int x = 0; x < g.npwx; ++x)
      for (int y = 0; y < g.npwy; ++y) {
        const double* src = rho.data() + std::size_t(g.npwz) * (y + std::size_t(g.npwy) * x);
        std::copy(src, src + g.npwz, box + oz + std::size_t(Nz) * ((y + oy) + std::size_t(Ny) * (x + ox)));
      }
    fftw_execute(f);
    for (int x = 0; x < Nx; ++x)
      for (int y = 0; y < Ny; ++y) {
        fftw_complex* c = spec + std::size_t(Nzh) * (y + std::size_t(Ny) * x);
        for (int z = 0; z < Nzh; ++z) {
          const double k2 = kx2[std::size_t(x)] + ky2[std::size_t(y)] + kz2[std::size_t(z)];
          // Transform of 1/r cut off at R. At k = 0 the quotient would be 0/0; since 1 - cos(kR)
          // tends to k²R²/2, the limit is 2 pi R².
          const double K = k2 == 0 ? 2 * M_PI * R * R : (1 - std::cos(std::sqrt(k2) * R)) * (4 * M_PI / k2);
          c[z][0] *= K;
          c[z][1] *= K;
        }
      }
    fftw_execute(b);
    for (int x = 0; x < g.npwx; ++x)
      for (int y = 0; y < g.npwy; ++y) {
        const double* src = box + oz + std::size_t(Nz) * ((y + oy) + std::size_t(Ny) * (x + ox));
        std::copy(src, src + g.npwz, v.data() + std::size_t(g.npwz) * (y + std::size_t(g.npwy) * x));
      }
    benchmark::DoNotOptimize(v.data());
  }
  fftw_destroy_plan(f);
  fftw_destroy_plan(b);
  fftw_free(box);
  fftw_free(spec);
}
BENCHMARK(BM_fftw_box)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_fftw_planes(benchmark::State& st) {
  const xal::FtcGrid g = region();
  const auto rho = density(g);
  const int Dx = g.npwx, Dy = g.npwy, Dz = g.npwz, Nx = g.npwxe, Ny = g.npwye, Nz = g.npwze;
  // A plane holds only the region's own y and z points, 110 x 105 = 11550; y and z are padded
  // later, one kx plane at a time.
  const int plane = Dy * Dz, nkx = Nx / 2 + 1;
  const int ox = (Nx - Dx) / 2, oy = (Ny - Dy) / 2, oz = (Nz - Dz) / 2;
  double* ext = fftw_alloc_real(std::size_t(plane) * Nx);
  fftw_complex* spec = fftw_alloc_complex(std::size_t(plane) * nkx);
  fftw_complex* cp = fftw_alloc_complex(std::size_t(Ny) * Nz);
  int nx[] = {Nx}, ny[] = {Ny}, nz[] = {Nz};
  // Stride plane and distance 1: one transform along x for each (y, z) point of the region.
  fftw_plan fx = fftw_plan_many_dft_r2c(1, nx, plane, ext, nullptr, plane, 1, spec, nullptr, plane, 1, FFTW_MEASURE);
  fftw_plan bx = fftw_plan_many_dft_c2r(1, nx, plane, spec, nullptr, plane, 1, ext, nullptr, plane, 1, FFTW_MEASURE);
  // Only the Dz columns from oz on are transformed along y. The others hold padding zeros on the
  // way in and are not copied out on the way back.
  fftw_plan fy = fftw_plan_many_dft(1, ny, Dz, cp + oz, nullptr, Nz, 1, cp + oz, nullptr, Nz, 1, FFTW_FORWARD, FFTW_MEASURE);
  fftw_plan by = fftw_plan_many_dft(1, ny, Dz, cp + oz, nullptr, Nz, 1, cp + oz, nullptr, Nz, 1, FFTW_BACKWARD, FFTW_MEASURE);
  // Along z, all Ny rows are needed, since the y transform has spread the data into the padded
  // rows.
  fftw_plan fz = fftw_plan_many_dft(1, nz, Ny, cp, nullptr, 1, Nz, cp, nullptr, 1, Nz, FFTW_FORWARD, FFTW_MEASURE);
  fftw_plan bz = fftw_plan_many_dft(1, nz, Ny, cp, nullptr, 1, Nz, cp, nullptr, 1, Nz, FFTW_BACKWARD, FFTW_MEASURE);
  std::vector<double> ky2(static_cast<std::size_t>(Ny)), kz2(static_cast<std::size_t>(Nz)), v(rho.size());
  auto freq = [](int i, int n) { return i <= n / 2 ? i : i - n; };
  for (int i = 0; i < Ny; ++i) ky2[std::size_t(i)] = std::pow(2 * M_PI * freq(i, Ny) / g.Lye, 2);
  for (int i = 0; i < Nz; ++i) kz2[std::size_t(i)] = std::pow(2 * M_PI * freq(i, Nz) / g.Lze, 2);
  const double R = g.PLDmax;
  for (auto _ : st) {
    std::fill(ext, ext + std::size_t(plane) * Nx, 0.0);
    // ext has the same y-z layout as rho, so the whole region goes in as one block, shifted by ox
    // planes.
    std::copy(rho.begin(), rho.end(), ext + std::size_t(plane) * ox);
    fftw_execute(fx);
    for (int ix = 0; ix < nkx; ++ix) {
      const double kx2 = std::pow(2 * M_PI * ix / g.Lxe, 2);
      // cp is shared by the kx planes and still holds the previous one, so its padding has to be
      // cleared.
      std::fill(&cp[0][0], &cp[0][0] + 2 * std::size_t(Ny) * Nz, 0.0);
      for (int j = 0; j < Dy; ++j)
        for (int k = 0; k < Dz; ++k) {
          const fftw_complex& s = spec[std::size_t(ix) * plane + std::size_t(j) * Dz + k];
          cp[std::size_t(oy + j) * Nz + oz + k][0] = s[0];
          cp[std::size_t(oy + j) * Nz + oz + k][1] = s[1];
        }
      fftw_execute(fy);
      fftw_execute(fz);
      for (int iy = 0; iy < Ny; ++iy)
        for (int iz = 0; iz < Nz; ++iz) {
          const double k2 = ky2[std::size_t(iy)] + kx2 + kz2[std::size_t(iz)];
          const double K = k2 == 0 ? 2 * M_PI * R * R : (1 - std::cos(std::sqrt(k2) * R)) * (4 * M_PI / k2);
          cp[std::size_t(iy) * Nz + iz][0] *= K;
          cp[std::size_t(iy) * Nz + iz][1] *= K;
        }
      // The way back reverses the order, z before y, so that y again needs only the region's
      // columns.
      fftw_execute(bz);
      fftw_execute(by);
      for (int j = 0; j < Dy; ++j)
        for (int k = 0; k < Dz; ++k) {
          fftw_complex& s = spec[std::size_t(ix) * plane + std::size_t(j) * Dz + k];
          s[0] = cp[std::size_t(oy + j) * Nz + oz + k][0];
          s[1] = cp[std::size_t(oy + j) * Nz + oz + k][1];
        }
    }
    fftw_execute(bx);
    // Only the region's planes are kept, and x padding is dropped.
    std::copy(ext + std::size_t(plane) * ox, ext + std::size_t(plane) * (ox + Dx), v.begin());
    benchmark::DoNotOptimize(v.data());
  }
  for (fftw_plan p : {fx, bx, fy, by, fz, bz}) fftw_destroy_plan(p);
  fftw_free(ext);
  fftw_free(spec);
  fftw_free(cp);
}
BENCHMARK(BM_fftw_planes)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
