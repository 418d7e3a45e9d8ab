// coulomb_on_grid: the truncated Coulomb potential of a grid density, one
// plane of constant x frequency at a time.
#include "ftc/coulomb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "framework/fatal.h"
#include "framework/pool.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

constexpr double kFourPi2 = 39.47841760435743;
constexpr double kFourPi = 12.566370614359172;
constexpr double kTwoPi = 6.283185307179586;

// Wrapped frequency of index g (1-based) on an axis of n points.
Idx wrapped(Idx g, Idx n) { return g - 1 - n * (g / (n / 2 + 2)); }

// The values are stored in FFT order, with indices past the middle wrapped to negative
// frequencies: n = 8 gives m = 0 1 2 3 4 -3 -2 -1. Squaring drops the sign, so it does not matter
// on which side the middle frequency is counted.
void squared_wave_numbers(std::span<double> ak2, Idx n, double len) {
  const double unit = kFourPi2 / (len * len);
  for (Idx g = 1; g <= n; ++g) {
    const Idx m = wrapped(g, n);
    ak2[std::size_t(g - 1)] = unit * double(m * m);
  }
}

std::span<double> take_doubles(PoolWord n) {
  PoolWord i = 0;
  getmem(n, i);
  return pool_doubles(i, n);
}

void need(std::span<const double> a, PoolWord n, const char* what) {
  if (PoolWord(a.size()) < n)
    fatalerr(2, "coulomb_on_grid", std::string(" internal error: ") + what + " shorter than the grid needs",
             PoolWord(a.size()), n);
}

// The requests of coulomb_work in order: rhoext, wsavx, wsavy, wsavz,
// ak2y, ak2z, cplane.
std::array<PoolWord, 7> work_sizes(const FtcGrid& g) {
  // rhoext is padded along x only. The y and z padding exists just in cplane, for one x frequency
  // at a time, so the full padded box is never stored.
  return {PoolWord(g.npwy) * g.npwz * g.npwxe,         fft_work_words(FftKind::real, g.npwxe),
          fft_work_words(FftKind::complex, g.npwye), fft_work_words(FftKind::complex, g.npwze),
          g.npwye,                                     g.npwze,
          2 * PoolWord(g.npwye) * g.npwze};
}

}  // namespace

CoulombWork coulomb_work(const FtcGrid& g) {
  const std::array<PoolWord, 7> n = work_sizes(g);
  CoulombWork w;
  w.rhoext = take_doubles(n[0]);
  // coulomb_on_grid fills only the data planes and transforms the padding planes as it finds them.
  // It leaves its results in rhoext, so a second call with the same work needs this clearing
  // again.
  std::fill(w.rhoext.begin(), w.rhoext.end(), 0.0);
  w.wsavx = FftWork(take_doubles(n[1]));
  w.wsavy = FftWork(take_doubles(n[2]));
  w.wsavz = FftWork(take_doubles(n[3]));
  w.ak2y = take_doubles(n[4]);
  w.ak2z = take_doubles(n[5]);
  w.cplane = take_doubles(n[6]);
  return w;
}

PoolWord coulomb_words(const FtcGrid& g) {
  PoolWord words = 0;
  // Both the requests and this count come from work_sizes, so a new work array has to be entered
  // there to be counted.
  for (const PoolWord n : work_sizes(g)) words += n;
  // The largest scratch of one transform of coulomb_on_grid.
  return words + std::max({fft_scratch_words(FftKind::real, g.npwxe, PoolWord(g.npwy) * g.npwz),
                           fft_scratch_words(FftKind::complex, g.npwye, g.npwze),
                           fft_scratch_words(FftKind::complex, g.npwze)});
}

void coulomb_on_grid(const FtcGrid& g, std::span<double> rhogrid, CoulombWork& w) {
  const Idx Dx = g.npwx, Dy = g.npwy, Dz = g.npwz;
  const Idx Nx = g.npwxe, Ny = g.npwye, Nz = g.npwze;
  // planes_of gives the highest x frequency a single plane at the end, a layout that holds for
  // even lengths only.
  if (Nx % 2 != 0) fatalerr(2, "coulomb_on_grid", " internal error: odd FFT length along x", Nx, 0);
  if (Nx < Dx || Ny < Dy || Nz < Dz || Dx < 1 || Dy < 1 || Dz < 1)
    fatalerr(2, "coulomb_on_grid", " internal error: FFT box smaller than the density region", Nx, Dx);
  const Idx plane = Dy * Dz;
  need(rhogrid, plane * Dx, "rhogrid");
  need(w.rhoext, plane * Nx, "rhoext");
  need(w.cplane, 2 * Ny * Nz, "cplane");
  need(w.ak2y, Ny, "ak2y");
  need(w.ak2z, Nz, "ak2z");
  // Integer division leaves an odd point on the high side: N = 10 and n = 5 give 2 points below
  // the data and 3 above.
  const Idx ox = (Nx - Dx) / 2, oy = (Ny - Dy) / 2, oz = (Nz - Dz) / 2;
  const double R = g.PLDmax;
  double* ext = w.rhoext.data();
  double* cp = w.cplane.data();

  squared_wave_numbers(w.ak2y, Ny, g.Lye);
  squared_wave_numbers(w.ak2z, Nz, g.Lze);
  std::copy(rhogrid.begin(), rhogrid.begin() + plane * Dx, w.rhoext.begin() + plane * ox);
  vrfftini(int(Nx), w.wsavx);
  vzfftini(int(Ny), w.wsavy);
  vzfftini(int(Nz), w.wsavz);
  vrfftf(1, int(plane), 1, int(Nx), w.rhoext, int(plane), w.wsavx);

  // Planes of rhoext holding the real and imaginary parts of x frequency
  // ix - 1 (0-based plane indices; -1: no imaginary part).
  auto planes_of = [&](Idx ix, Idx& pr, Idx& pi) {
    if (ix == 1) {
      pr = 0;
      pi = -1;
    } else if (ix == Nx / 2 + 1) {
      pr = Nx - 1;
      pi = -1;
    } else {
      // For Nx = 8, ix = 2 takes planes 1 and 2, ix = 4 takes 5 and 6, and ix = 5 takes plane 7
      // alone.
      pr = 2 * ix - 3;
      pi = 2 * ix - 2;
    }
  };
  const double kxunit = kFourPi2 / (g.Lxe * g.Lxe);
  // The density is real, so the frequencies above Nx / 2 are conjugates of these and need no pass
  // of their own.
  for (Idx ix = 1; ix <= Nx / 2 + 1; ++ix) {
    const double kx2 = kxunit * double((ix - 1) * (ix - 1));
    Idx pr, pi;
    planes_of(ix, pr, pi);
    // Fill the plane: zero margins, the data block from rhoext.
    std::fill(cp, cp + 2 * Nz * oy, 0.0);
    // cplane still holds the previous frequency's result, so the margins must be cleared on each
    // pass.
    std::fill(cp + 2 * Nz * (oy + Dy), cp + 2 * Nz * Ny, 0.0);
    for (Idx j = 0; j < Dy; ++j) {
      double* col = cp + 2 * Nz * (oy + j);
      std::fill(col, col + 2 * oz, 0.0);
      std::fill(col + 2 * (oz + Dz), col + 2 * Nz, 0.0);
      const double* re = ext + plane * pr + Dz * j;
      const double* im = pi >= 0 ? ext + plane * pi + Dz * j : nullptr;
      for (Idx k = 0; k < Dz; ++k) {
        col[2 * (oz + k)] = re[k];
        col[2 * (oz + k) + 1] = im ? im[k] : 0.0;
      }
    }
    // Only the z lines that hold data are transformed along y, since the others are zero and stay
    // zero. The z transform then has to cover all Ny rows. The way back runs in the opposite
    // order, z first, so that y can again be limited to the lines that are kept.
    vzfftf(int(oz + 1), int(oz + Dz), 1, int(Ny), w.cplane, int(Nz), w.wsavy);
    for (Idx iy = 0; iy < Ny; ++iy) zfftonef(int(Nz), w.cplane.subspan(std::size_t(2 * Nz * iy), std::size_t(2 * Nz)), w.wsavz);
    // The kernel.
    for (Idx iy = 0; iy < Ny; ++iy) {
      const double ky2 = w.ak2y[std::size_t(iy)];
      double* col = cp + 2 * Nz * iy;
      for (Idx iz = 0; iz < Nz; ++iz) {
        const double kz2 = w.ak2z[std::size_t(iz)];
        double K;
        // The general formula would be 0/0 here. For small k, 1 - cos kR tends to k^2 R^2 / 2,
        // which times 4 pi / k^2 gives the finite value used. The test for exact zero works
        // because the index m is an integer 0.
        if (ix == 1 && ky2 == 0.0 && kz2 == 0.0) {
          K = kTwoPi * R * R;
        } else {
          const double k2 = ky2 + kx2 + kz2;
          K = (1.0 - std::cos(std::sqrt(k2) * R)) * (kFourPi / k2);
        }
        // K is real and depends on k^2 alone, so it scales both parts alike and keeps the symmetry
        // that makes the final result real.
        col[2 * iz] *= K;
        col[2 * iz + 1] *= K;
      }
    }
    for (Idx iy = 0; iy < Ny; ++iy) zfftoneb(int(Nz), w.cplane.subspan(std::size_t(2 * Nz * iy), std::size_t(2 * Nz)), w.wsavz);
    vzfftb(int(oz + 1), int(oz + Dz), 1, int(Ny), w.cplane, int(Nz), w.wsavy);
    // Copy the data block back; margins are dropped.
    for (Idx j = 0; j < Dy; ++j) {
      const double* col = cp + 2 * Nz * (oy + j);
      double* re = ext + plane * pr + Dz * j;
      double* im = pi >= 0 ? ext + plane * pi + Dz * j : nullptr;
      for (Idx k = 0; k < Dz; ++k) {
        re[k] = col[2 * (oz + k)];
        // The first and last x frequencies of a real density have no imaginary part, and the even
        // kernel adds none, so only rounding is dropped for them.
        if (im) im[k] = col[2 * (oz + k) + 1];
      }
    }
  }
  // The inverse along x mixes all frequencies, so it has to wait until the loop has put every
  // plane back.
  vrfftb(1, int(plane), 1, int(Nx), w.rhoext, int(plane), w.wsavx);
  std::copy(w.rhoext.begin() + plane * ox, w.rhoext.begin() + plane * (ox + Dx), rhogrid.begin());
}

}  // namespace xal
