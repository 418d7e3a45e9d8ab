// The fixture of the NMR step tests: a fresh job with the basis tables in
// the pool and the store as the basis module leaves them, the module record
// loaded and the NMR scratch files open.
#pragma once
#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "derivatives/force/tests/d1test.h"
#include "framework/units.h"
#include "jobfiles/tapes.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/onel/symimg.h"
#include "molecule/symload.h"
#include "derivatives/force/ldcommon.h"
#include "derivatives/cphf/nmrfiles.h"
#include "tests/support/xaltest.h"

namespace nmrtest {

using d1test::TBasis;

// Tapes 1 to 4 (units 11..14, "tape.11" ..) opened unformatted in the
// test's folder and the tape directory started; the units that failed.
inline int open_tapes() {
  xal::io::OpenSpec tp;
  tp.form = xal::io::Form::Unformatted;
  int failed = 0;
  for (int u = 11; u <= 14; ++u) failed += xal::io::open(u, "tape." + std::to_string(u), tp) != 0;
  xal::tapeinit();
  return failed;
}

// Water in 6-31G* (spherical d) with the sp shells split into s and p
// shells, in rising angular order, as the NMR module hands it to the
// integral package; the nuclei at O, H1, H2 (bohr).
inline TBasis water_631gs_split(const d1test::Vec3& O = d1test::kWaterO,
                                const d1test::Vec3& H1 = d1test::kWaterH1,
                                const d1test::Vec3& H2 = d1test::kWaterH2) {
  TBasis b;
  const std::vector<double> e2 = {15.5396162, 3.59993359, 1.01376175};
  b.add(1, 1, O, {5484.67166, 825.234946, 188.046958, 52.9645, 16.8975704, 5.79963534},
        {{0.00183107443, 0.0139501722, 0.0684450781, 0.232714336, 0.470192898, 0.358520853}});
  b.add(1, 1, O, e2, {{-0.110777550, -0.148026263, 1.13076702}});
  b.add(1, 1, O, {0.270005823}, {{1.0}});
  for (int h = 0; h < 2; ++h) {
    const d1test::Vec3& R = h == 0 ? H1 : H2;
    b.add(1, 2 + h, R, {18.7311370, 2.82539437, 0.640121692},
          {{0.0334946043, 0.234726953, 0.813757326}});
    b.add(1, 2 + h, R, {0.161277759}, {{1.0}});
  }
  b.add(2, 1, O, e2, {{0.0708742682, 0.339752839, 0.727158577}});
  b.add(2, 1, O, {0.270005823}, {{1.0}});
  b.add(4, 1, O, {0.8}, {{1.0}});
  b.normalise();
  return b;
}

// The same basis on water in the yz plane (C2v about z).
inline TBasis water_c2v() {
  return water_631gs_split({0.0, 0.0, 0.2217}, {0.0, 1.4309, -0.8867}, {0.0, -1.4309, -0.8867});
}

// Symmetry tables after install: the operation codes (the first ngener
// the generators), the atom images (natoms per operation), "nsym",
// "ngener", "nsyo", "SymNuPr", "SymNuPr1", the function images "SymFunPr"
// (symimg); the module record loaded again.
inline void install_symmetry(const std::vector<int>& codes, int ngener,
                             const std::vector<int>& images, int natoms) {
  const int nsym = int(codes.size());
  int isyo = 0, inu = 0;
  xal::getmem4(7, isyo);
  std::span<int> o = xal::pool_start_ints(isyo, 7);
  std::fill(o.begin(), o.end(), 0);
  std::copy(codes.begin(), codes.end(), o.begin());
  xal::getmem4(7 * natoms, inu);
  std::span<int> t = xal::pool_start_ints(inu, 7 * natoms);
  std::copy(images.begin(), images.end(), t.begin());
  for (auto [k, v] : {std::pair{xal::key::nsym, nsym},
                      {xal::key::ngener, ngener},
                      {xal::key::nsyo, isyo},
                      {xal::key::SymNuPr, inu},
                      {xal::key::SymNuPr1, inu}})
    xal::setival(k, v);
  xal::symblock[0] = nsym;
  std::copy(codes.begin(), codes.end(), xal::symblock + 1);
  xal::symimg(false);
  int ic = 0;
  xal::ldcommon(0, ic);
}

// water_c2v(): sigma(yz), sigma(xz), C2(z), the hydrogens exchanged by the
// last two; the two planes the generators.
inline void install_c2v() { install_symmetry({1, 2, 4}, 2, {1, 2, 3, 1, 3, 2, 1, 3, 2}, 3); }

// Ethylene in 6-31G* (spherical d, sp shells split, in rising angular
// order) in the yz plane, C=C
// along z, and its nuclei (charge, x, y, z, 0).
inline TBasis ethylene_631gs() {
  const d1test::Vec3 R[6] = {{0.0, 0.0, 1.2651},     {0.0, 0.0, -1.2651},
                             {0.0, 1.7554, 2.3292},  {0.0, -1.7554, 2.3292},
                             {0.0, 1.7554, -2.3292}, {0.0, -1.7554, -2.3292}};
  TBasis b;
  const std::vector<double> e2 = {7.86827235, 1.88128854, 0.544249258};
  for (int c = 0; c < 2; ++c) {
    b.add(1, c + 1, R[c], {3047.52490, 457.369518, 103.948685, 29.2101553, 9.28666296, 3.16392696},
          {{0.00183473, 0.0140373, 0.0688426, 0.232184, 0.467941, 0.362312}});
    b.add(1, c + 1, R[c], e2, {{-0.119332, -0.160854, 1.14346}});
    b.add(1, c + 1, R[c], {0.168714478}, {{1.0}});
  }
  for (int h = 2; h < 6; ++h) {
    b.add(1, h + 1, R[h], {18.7311370, 2.82539437, 0.640121692},
          {{0.0334946043, 0.234726953, 0.813757326}});
    b.add(1, h + 1, R[h], {0.161277759}, {{1.0}});
  }
  for (int c = 0; c < 2; ++c) {
    b.add(2, c + 1, R[c], e2, {{0.0689991, 0.316424, 0.744308}});
    b.add(2, c + 1, R[c], {0.168714478}, {{1.0}});
  }
  for (int c = 0; c < 2; ++c) b.add(4, c + 1, R[c], {0.8}, {{1.0}});
  b.normalise();
  return b;
}
inline std::vector<double> ethylene_nuclei(const TBasis& b) {
  std::vector<double> x;
  for (int a = 1; a <= 6; ++a)
    for (int s = 1; s <= b.ncs; ++s)
      if (b.word(s, 2) == a) {
        const auto c = b.centre(s);
        x.insert(x.end(), {a <= 2 ? 6.0 : 1.0, c[0], c[1], c[2], 0.0});
        break;
      }
  return x;
}

// ethylene_631gs() in D2h: the three planes (the generators), C2(z),
// C2(y), C2(x), the inversion.
inline void install_d2h() {
  install_symmetry({1, 2, 3, 4, 5, 6, 7}, 3,
                   {1, 2, 3, 4, 5, 6, 1, 2, 4, 3, 6, 5, 2, 1, 5, 6, 3, 4, 1, 2, 4, 3, 6, 5,
                    2, 1, 5, 6, 3, 4, 2, 1, 6, 5, 4, 3, 2, 1, 6, 5, 4, 3},
                   6);
}

// Images of function p (from 0) under operation g (from 0): the image
// (from 0) and the sign, from "SymFunPr".
inline std::pair<int, double> function_image(int ncf, int p, int g) {
  const int q = xal::pool_ints(xal::getivalf(xal::key::SymFunPr), 7 * ncf)[std::size_t(7 * p + g)];
  return {std::abs(q) - 1, q < 0 ? -1.0 : 1.0};
}

// Replaces ncol vectors of ncf coefficients (by columns) by their sums over
// the group of nsym operations and the identity: totally symmetric vectors.
inline void symmetrise_columns(int ncf, int ncol, int nsym, double* c) {
  for (int j = 0; j < ncol; ++j) {
    double* v = c + std::ptrdiff_t(j) * ncf;
    const std::vector<double> v0(v, v + ncf);
    for (int g = 0; g < nsym; ++g)
      for (int p = 0; p < ncf; ++p) {
        const auto [q, sign] = function_image(ncf, p, g);
        v[q] += sign * v0[std::size_t(p)];
      }
  }
}

// The same for a packed symmetric matrix (lower triangle by rows).
inline void symmetrise_packed(int ncf, int nsym, double* d) {
  auto at = [](int i, int j) { return i >= j ? std::size_t(i) * (i + 1) / 2 + j : std::size_t(j) * (j + 1) / 2 + i; };
  const std::vector<double> d0(d, d + std::size_t(ncf) * (ncf + 1) / 2);
  for (int g = 0; g < nsym; ++g)
    for (int p = 0; p < ncf; ++p)
      for (int r = 0; r <= p; ++r) {
        const auto [q, sp] = function_image(ncf, p, g);
        const auto [t, sr] = function_image(ncf, r, g);
        d[at(q, t)] += sp * sr * d0[at(p, r)];
      }
}

class NmrStep : public xaltest::FreshJob {
 protected:
  int ncf = 0, ntri = 0, ictr = 0;
  const int* inx = nullptr;
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(2000000);
    xal::FORCOPT.thr1 = 1e-10;
  }
  void TearDown() override {
    xal::nmrclose();
    FreshJob::TearDown();
  }
  // The tables in the pool and the store as the basis module leaves them,
  // the module record loaded and the scratch files open.
  void install(const std::vector<int>& tinx, const std::vector<double>& bas,
               const std::vector<double>& xnuc) {
    const int ncs = int(tinx.size() / 12), nsh = int(bas.size() / 13), na = int(xnuc.size() / 5);
    ncf = tinx[std::size_t(12 * (ncs - 1) + 9)];
    ntri = ncf * (ncf + 1) / 2;
    int ibas = 0, inuc = 0;
    xal::getmem4(12 * ncs, ictr);
    std::copy(tinx.begin(), tinx.end(), xal::pool_ints(ictr, 12 * ncs).begin());
    xal::getmem(13 * nsh, ibas);
    std::copy(bas.begin(), bas.end(), xal::pool_doubles(ibas, 13 * nsh).begin());
    xal::getmem(5 * na, inuc);
    std::copy(xnuc.begin(), xnuc.end(), xal::pool_doubles(inuc, 5 * na).begin());
    for (auto [k, v] : {std::pair{xal::key::ncf, ncf},
                        {xal::key::ncs, ncs},
                        {xal::key::nbf, ncf},
                        {xal::key::nsh, nsh},
                        {xal::key::ibas, ibas},
                        {xal::key::inuc, inuc},
                        {xal::key::ictr, ictr},
                        {xal::key::nsym, 0},
                        {xal::key::lcore, 2000000},
                        {xal::key::na, na},
                        {xal::key::iarc, 9}})
      xal::setival(k, v);
    if (!xal::ivalexf(xal::key::npsp)) xal::setival(xal::key::npsp, 0);
    xal::setchval(xal::key::scrf, (dir / "job").string());
    int ic = 0;
    xal::ldcommon(1, ic);
    inx = xal::pool_ints(ictr, 12 * ncs).data();
    xal::nmropen(0);
  }
  void install(const TBasis& b, const std::vector<double>& xnuc) { install(b.inx, b.bas, xnuc); }
};

}  // namespace nmrtest
