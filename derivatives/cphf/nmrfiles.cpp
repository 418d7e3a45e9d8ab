/*
 * Three independent services: opening and deleting the response scratch files, tightening
 * thresholds for a nearly dependent basis, and symmetrising packed first-order matrices in place.
 * They share no state beyond the unit numbers, which nmropen and nmrclose must keep in step.
 */
#include "derivatives/cphf/nmrfiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"

namespace xal {

namespace {
constexpr struct {
  int unit;
  const char* ext;
} kFiles[] = {{61, ".fock1"}, {62, ".over1"}, {63, ".dens1"}, {64, ".resi1"}, {65, ".dcon1"},
              {69, ".screen"}};

void open_one(int unit, const std::string& path, io::Access access, std::int64_t reclen) {
  io::OpenSpec spec;
  spec.status = io::Status::Unknown;
  spec.form = io::Form::Unformatted;
  spec.access = access;
  spec.reclen = reclen;
  if (io::open(unit, path, spec) != 0)
    fatalerr(1, "nmropen", "Unable to open the scratch file " + path + " on unit " + std::to_string(unit),
             unit);
}
}  // namespace

void nmropen(int flag) {
  const std::string prefix = getchtrim(key::scrf);
  const std::int64_t ncf = getivalf(key::ncf), ncs = getivalf(key::ncs);
  const std::int64_t ntri = ncf * (ncf + 1) / 2;
  // Record lengths are in bytes: for ncf = 10, ntri is 55 and a matrix record takes 8*3*55 = 1320.
  for (const auto& f : kFiles)
    open_one(f.unit, prefix + f.ext, io::Access::Direct, 8 * (f.unit == 69 ? ncs * ncs : 3 * ntri));
  if (flag > 0) open_one(66, prefix + ".temp1", io::Access::Sequential, 0);
}

void nmrclose() {
  for (int unit : {69, 61, 62, 63, 64, 65, 66}) io::close(unit, true);
}

void cphfadvice(double& thr2, double& thr3, double& thres) {
  const int nsym = getivalf(key::nsym), iout = getivalf(key::iout);
  const double xlows = rvalexf(key::xlows) ? getrvalf(key::xlows) : 0.1;
  const int g = nsym > 0 ? nsym : 1;
  if (xlows >= 5e-6) return;
  io::write_line(iout, fmt::ld({"  "}));
  io::write_line(iout, fmt::ld({"              Near Linear Dependency in Basis Set"}));
  io::write_line(iout, fmt::ld({"                sharpen threshold for integrals  "}));
  // With xlows = 4e-6 and no symmetry thr2 is held to 4e-12; with xlows = 1e-6 and nsym = 4 the
  // product is 2.5e-13 and the floor 1e-12 applies.
  thr2 = std::max(std::min(thr2, 1e-6 * xlows / g), 1e-12);
  thr3 = thr2;
  if (xlows < 1e-7) {
    thres *= 5.0;
    io::write_line(iout, fmt::ld({"                loosen  threshold for cphf conv "}));
  }
}

void symfock1(int ngener, int ncf, double* A, const double* symfunpr, const double* nsyo) {
  if (ncf == 1) return;
  // Signs of the components of an axial vector under the operation codes.
  static constexpr int kAxial[7][3] = {{1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, 1},
                                       {-1, 1, -1}, {1, -1, -1}, {1, 1, 1}};
  const std::size_t ntri = std::size_t(ncf) * (ncf + 1) / 2;
  auto image = [&](int g, int p) {
    int v = 0;
    igetat(symfunpr, g + 7 * (p - 1), v);
    return v;
  };
  // Each generator works on the result of the one before, so the images of products of generators
  // are covered too.
  for (int g = 1; g <= ngener; ++g) {
    int code = 0;
    igetat(nsyo, g, code);
    const int* s = kAxial[code - 1];
    std::size_t k = 0;
    for (int j = 1; j <= ncf; ++j)
      for (int m = 1; m <= j; ++m, ++k) {
        const int h = image(g, j), o = image(g, m);
        int t = (h < 0) != (o < 0) ? -1 : 1;
        const int u = std::abs(h), v = std::abs(o);
        std::size_t w;
        // The image falls in the upper triangle, so its transposed partner is used, with the sign
        // turned for antisymmetry: images 3 and 5 lead to w = 5*4/2 + 3 - 1 = 12.
        if (v > u) {
          w = std::size_t(v) * (v - 1) / 2 + u - 1;
          t = -t;
        } else {
          w = std::size_t(u) * (u - 1) / 2 + v - 1;
        }
        for (int c = 0; c < 3; ++c) {
          double* Ac = A + std::size_t(c) * ntri;
          const double st = s[c] * t;
          double value = Ac[k] + st * Ac[w];
          // A pair is met twice, and at the second visit both elements already hold the sum, so
          // adding doubles it. For 3 and 1 with st = -1 the first visit stores 2 and -2; the
          // second forms -2 - 2 = -4, and halving restores -2.
          if (w < k) value *= 0.5;
          Ac[k] = value;
          Ac[w] = st * value;
        }
      }
  }
}

}  // namespace xal
