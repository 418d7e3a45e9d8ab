// Uniform view of the open-shell point kernels for the tests: energy per
// volume E, its gradient and Hessian in x = (ra, rb, saa, sbb, sab).
#pragma once

#include <cmath>
#include <vector>

#include "dft/xckernels.h"

namespace xcwrap {

// One libxc functional of a reference sum: name, weight and parameters set
// by name or as the whole list.
struct Param {
  const char* name;
  double value;
};

struct Term {
  const char* functional;
  double coef;
  std::vector<Param> params = {};  // by name
  std::vector<double> all = {};    // or the whole parameter list
};

// Results of one kernel call at one point. Indices 0 to 4 follow the order of x, and h holds both
// triangles. Everything starts at zero, so a derivative that a kernel does not return reads as
// zero, not as garbage.
struct Full {
  double eps = 0;
  double e = 0;
  double g[5] = {};
  double h[5][5] = {};
};

using Fn = Full (*)(const double* x);

// Pairs a wrapper with its kernel's name. For order 1 the Hessian in Full is zero because it was
// not computed, so look at order before comparing h.
struct Kernel {
  const char* name;
  Fn fn;
  int order;  // 1: first derivatives only
};

// Fills both triangles, so the converters below list each index pair once. On the diagonal the two
// writes hit the same element.
inline void sym(Full& f, int i, int j, double v) { f.h[i][j] = f.h[j][i] = v; }

// Turns energy per particle into energy per volume by multiplying with the total density: eps =
// -0.5 at ra = 0.3, rb = 0.2 gives e = -0.25. Gradient and Hessian stay zero for the converter to
// fill.
inline Full start(const double* x, double eps) {
  Full f;
  f.eps = eps;
  f.e = eps * (x[0] + x[1]);
  return f;
}

// eps, va, vb, faa, fbb, fab
inline Full from_local(const double* x, const double* o, bool second) {
  // A local functional does not depend on the density gradient, so g[2..4] and the Hessian
  // elements that involve saa, sbb or sab keep the zeros from start.
  Full f = start(x, o[0]);
  f.g[0] = o[1];
  f.g[1] = o[2];
  if (second) {
    sym(f, 0, 0, o[3]);
    sym(f, 1, 1, o[4]);
    sym(f, 0, 1, o[5]);
  }
  return f;
}

// The 21-value layout (n = 15 or 21; n = 6 first derivatives only).
inline Full from21(const double* x, const double* o, int n) {
  // Index pairs of o[6] onwards: the nine that involve a density come first, the six between
  // gradient invariants last. This follows the kernels' output order, so it can't be rearranged on
  // its own.
  static constexpr int kPair[15][2] = {{0, 0}, {1, 1}, {0, 1}, {0, 2}, {0, 3},
                                       {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 2},
                                       {3, 3}, {4, 4}, {2, 3}, {2, 4}, {3, 4}};
  Full f = start(x, o[0]);
  for (int i = 0; i < 5; ++i) f.g[i] = o[1 + i];
  // n counts the valid entries of o: 6 runs no pass, 15 stops after pair (1, 4), 21 reads all
  // fifteen pairs. Entries past n are never touched, so callers may leave them unset.
  for (int k = 0; k + 6 < n; ++k) sym(f, kPair[k][0], kPair[k][1], o[6 + k]);
  return f;
}

// eps, E_ra, E_rb, E_saa, E_sbb, E_ra,ra, E_rb,rb, E_ra,saa, E_rb,sbb, E_saa,saa, E_sbb,sbb
inline Full from_x11(const double* x, const double* o) {
  // Exchange is a sum of separate spin parts without sab, so g[4] and the mixed-spin elements stay
  // zero. All eleven values are read whatever the kernel's order, so a first-derivative caller
  // must zero o[5..10] itself.
  Full f = start(x, o[0]);
  f.g[0] = o[1];
  f.g[1] = o[2];
  f.g[2] = o[3];
  f.g[3] = o[4];
  sym(f, 0, 0, o[5]);
  sym(f, 1, 1, o[6]);
  sym(f, 0, 2, o[7]);
  sym(f, 1, 3, o[8]);
  sym(f, 2, 2, o[9]);
  sym(f, 3, 3, o[10]);
  return f;
}

// B97 open shell: eps, 4 first, 10 second derivatives.
inline Full from_b97(const double* x, const double* o, bool second) {
  // Unlike the 21-value layout there is no sab, so four first derivatives precede the pairs and
  // the Hessian begins at o[5]. The order matches the outputs of second_open in xcb97.cpp; (0, 1)
  // here is the same element as (1, 0) there.
  static constexpr int kPair[10][2] = {{0, 0}, {1, 1}, {0, 1}, {0, 2}, {0, 3},
                                       {1, 2}, {1, 3}, {2, 2}, {3, 3}, {2, 3}};
  Full f = start(x, o[0]);
  for (int i = 0; i < 4; ++i) f.g[i] = o[1 + i];
  if (second)
    for (int k = 0; k < 10; ++k) sym(f, kPair[k][0], kPair[k][1], o[5 + k]);
  return f;
}

#define XC_REF21                                                                                \
  double&, double&, double&, double&, double&, double&, double&, double&, double&, double&,     \
      double&, double&, double&, double&, double&, double&, double&, double&, double&, double&, \
      double&
// Expands an array into separate arguments, so that a kernel with reference outputs writes
// straight into its elements.
#define XC_O6(o) o[0], o[1], o[2], o[3], o[4], o[5]
#define XC_O11(o) o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8], o[9], o[10]
#define XC_O15(o) \
  o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8], o[9], o[10], o[11], o[12], o[13], o[14]
#define XC_O21(o)                                                                                \
  o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8], o[9], o[10], o[11], o[12], o[13], o[14], \
      o[15], o[16], o[17], o[18], o[19], o[20]

inline Full pw92_1(const double* x) {
  double o[6] = {};
  xal::xcPW92U(x[0], x[1], o[0], o[1], o[2]);
  return from_local(x, o, false);
}
inline Full pw92_2(const double* x) {
  double o[6];
  xal::xc2PW92(x[0], x[1], XC_O6(o));
  return from_local(x, o, true);
}
inline Full pz81_1(const double* x) {
  double o[6] = {};
  xal::xcPZ81U(x[0], x[1], o[0], o[1], o[2]);
  return from_local(x, o, false);
}
inline Full pz81_2(const double* x) {
  double o[6];
  xal::xc2PZ81(x[0], x[1], XC_O6(o));
  return from_local(x, o, true);
}
inline Full vwn5_1(const double* x) {
  double o[6] = {};
  xal::xcVWN5(x[0], x[1], 0, o[0], o[1], o[2]);
  return from_local(x, o, false);
}
inline Full vwn_1(const double* x) {
  double o[6] = {};
  xal::xcVWN(x[0], x[1], 0, o[0], o[1], o[2]);
  return from_local(x, o, false);
}
inline Full vwn5_2(const double* x) {
  double o[6];
  xal::xc2VWN5(x[0], x[1], 0, XC_O6(o));
  return from_local(x, o, true);
}
inline Full vwn_2(const double* x) {
  double o[6];
  xal::xc2VWN(x[0], x[1], 0, XC_O6(o));
  return from_local(x, o, true);
}
inline Full p86_1(const double* x) {
  double o[21] = {};
  xal::xcP86U(x[0], x[1], x[2], x[3], x[4], 1.0, 1.0, XC_O6(o));
  return from21(x, o, 6);
}
inline Full p86_2(const double* x) {
  double o[21];
  xal::xc2P86(x[0], x[1], x[2], x[3], x[4], 1.0, 1.0, XC_O21(o));
  return from21(x, o, 21);
}
inline Full pw91c_1(const double* x) {
  double o[21] = {};
  xal::xcPW91cU(x[0], x[1], x[2], x[3], x[4], 1.0, 1.0, XC_O6(o));
  return from21(x, o, 6);
}
inline Full pbec_1(const double* x) {
  double o[21] = {};
  xal::xcPBEc(x[0], x[1], x[2], x[3], x[4], XC_O6(o));
  return from21(x, o, 6);
}
// xcLYPU's outputs eps, va, 2 E_saa, vb, 2 E_sbb, E_sab in the 21-value order.
inline Full lyp_1(const double* x) {
  double o[6];
  xal::xcLYPU(x[0], x[1], x[2], x[3], x[4], XC_O6(o));
  // Puts vb ahead of the gradient terms and halves the two doubled ones: a kernel value o[2] =
  // 0.04 becomes E_saa = 0.02, while E_sab passes unchanged.
  const double p[21] = {o[0], o[1], o[3], o[2] / 2, o[4] / 2, o[5]};
  return from21(x, p, 6);
}
inline Full pw91c_2(const double* x) {
  double o[21];
  xal::xc2PW91c(x[0], x[1], x[2], x[3], x[4], 1.0, 1.0, XC_O21(o));
  return from21(x, o, 21);
}
inline Full pbec_2(const double* x) {
  double o[21];
  xal::xc2PBEc(x[0], x[1], x[2], x[3], x[4], XC_O21(o));
  return from21(x, o, 21);
}
inline Full lyp_2(const double* x) {
  double o[21];
  // Fills fifteen values only, so the count given to from21 must stay 15; o[15..20] are unset. The
  // six elements between gradient invariants stay zero, which is exact because LYP is linear in
  // them.
  xal::xc2LYPU(x[0], x[1], x[2], x[3], x[4], XC_O15(o));
  return from21(x, o, 15);
}
// B88 and OPTX outputs reordered to the PW91/PBE order.
template <class F>
inline Full b88_like(F fn, const double* x) {
  double o[11];
  // The kernels take powers of the density and the gradient norm ready made: for ra = 8, ra13 is 2
  // and x[0] * ra13 is 16, that is ra^(4/3); saa = 4 gives a norm of 2.
  const double ra13 = std::cbrt(x[0]), rb13 = std::cbrt(x[1]);
  fn(x[0], ra13, x[0] * ra13, std::sqrt(x[2]), x[2], x[1], rb13, x[1] * rb13, std::sqrt(x[3]), x[3],
     0, XC_O11(o));
  // The kernel groups its outputs by spin: o[1..5] are E_ra, E_saa, E_ra,ra, E_saa,saa and
  // E_ra,saa, and o[6..10] the same for beta, while from_x11 wants the spins interleaved. E_saa is
  // not doubled in this form, so nothing is halved.
  const double p[11] = {o[0], o[1], o[6], o[2], o[7], o[3], o[8], o[5], o[10], o[4], o[9]};
  return from_x11(x, p);
}
inline Full b88_2(const double* x) { return b88_like(xal::xc2B88, x); }
// First-derivative B88 and OPTX: c = 2 E_s per spin.
template <class F>
inline Full b88_like1(F fn, const double* x) {
  double o[5];
  const double ra13 = std::cbrt(x[0]), rb13 = std::cbrt(x[1]);
  fn(x[0], ra13, x[0] * ra13, std::sqrt(x[2]), x[1], rb13, x[1] * rb13, std::sqrt(x[3]), o[0], o[1],
     o[2], o[3], o[4]);
  Full f = start(x, o[0]);
  f.g[0] = o[1];
  // Each spin's potential is followed by its c value, so the beta potential is o[3], not o[2].
  f.g[1] = o[3];
  f.g[2] = o[2] / 2;
  f.g[3] = o[4] / 2;
  return f;
}
inline Full b88_1(const double* x) { return b88_like1(xal::xcB88U, x); }
inline Full optx_1(const double* x) { return b88_like1(xal::xcOPTXU, x); }
inline Full optx_2(const double* x) { return b88_like(xal::xc2OPTX, x); }
inline Full pw91x_1(const double* x) {
  // The kernel sets o[0..4] but from_x11 reads all eleven, so these zeros are what keeps the
  // Hessian defined.
  double o[11] = {};
  xal::xcPW91xU(x[0], x[1], x[2], x[3], o[0], o[1], o[2], o[3], o[4]);
  return from_x11(x, o);
}
inline Full pbex_1(const double* x) {
  double o[11] = {};
  xal::xcPBEx(x[0], x[1], x[2], x[3], o[0], o[1], o[2], o[3], o[4]);
  return from_x11(x, o);
}
inline Full pw91x_2(const double* x) {
  double o[11];
  xal::xc2PW91xU(x[0], x[1], x[2], x[3], XC_O11(o));
  return from_x11(x, o);
}
inline Full pbex_2(const double* x) {
  double o[11];
  xal::xc2PBEx(x[0], x[1], x[2], x[3], XC_O11(o));
  return from_x11(x, o);
}
inline Full b97_B97_1(const double* x) {
  // Five outputs are filled, and the false flag makes from_b97 ignore the other ten. The remaining
  // B97-family wrappers follow this pair and differ only in the kernel called.
  double o[15] = {};
  xal::xcB97U(x[0], x[1], x[2], x[3], o[0], o[1], o[2], o[3], o[4]);
  return from_b97(x, o, false);
}
inline Full b97_B97_2(const double* x) {
  double o[15];
  xal::xc2B97U(x[0], x[1], x[2], x[3], XC_O15(o));
  return from_b97(x, o, true);
}
inline Full b97_B971_1(const double* x) {
  double o[15] = {};
  xal::xcB971U(x[0], x[1], x[2], x[3], o[0], o[1], o[2], o[3], o[4]);
  return from_b97(x, o, false);
}
inline Full b97_B971_2(const double* x) {
  double o[15];
  xal::xc2B971U(x[0], x[1], x[2], x[3], XC_O15(o));
  return from_b97(x, o, true);
}
inline Full b97_B972_1(const double* x) {
  double o[15] = {};
  xal::xcB972U(x[0], x[1], x[2], x[3], o[0], o[1], o[2], o[3], o[4]);
  return from_b97(x, o, false);
}
inline Full b97_B972_2(const double* x) {
  double o[15];
  xal::xc2B972U(x[0], x[1], x[2], x[3], XC_O15(o));
  return from_b97(x, o, true);
}
inline Full b97_HCTH_1(const double* x) {
  double o[15] = {};
  xal::xcHCTHU(x[0], x[1], x[2], x[3], o[0], o[1], o[2], o[3], o[4]);
  return from_b97(x, o, false);
}
inline Full b97_HCTH_2(const double* x) {
  double o[15];
  xal::xc2HCTHU(x[0], x[1], x[2], x[3], XC_O15(o));
  return from_b97(x, o, true);
}
inline Full b97_HCTH93_1(const double* x) {
  double o[15] = {};
  xal::xcHCTH93U(x[0], x[1], x[2], x[3], o[0], o[1], o[2], o[3], o[4]);
  return from_b97(x, o, false);
}
inline Full b97_HCTH93_2(const double* x) {
  double o[15];
  xal::xc2HCTH93U(x[0], x[1], x[2], x[3], XC_O15(o));
  return from_b97(x, o, true);
}
inline Full b97_HCTH120_1(const double* x) {
  double o[15] = {};
  xal::xcHCTH120U(x[0], x[1], x[2], x[3], o[0], o[1], o[2], o[3], o[4]);
  return from_b97(x, o, false);
}
inline Full b97_HCTH120_2(const double* x) {
  double o[15];
  xal::xc2HCTH120U(x[0], x[1], x[2], x[3], XC_O15(o));
  return from_b97(x, o, true);
}
inline Full b97_HCTH147_1(const double* x) {
  double o[15] = {};
  xal::xcHCTH147U(x[0], x[1], x[2], x[3], o[0], o[1], o[2], o[3], o[4]);
  return from_b97(x, o, false);
}
inline Full b97_HCTH147_2(const double* x) {
  double o[15];
  xal::xc2HCTH147U(x[0], x[1], x[2], x[3], XC_O15(o));
  return from_b97(x, o, true);
}

// Every open-shell kernel, first-derivative and second-derivative forms.
inline const std::vector<Kernel>& kernels() {
  // Built on the first call and shared by later ones, so the returned reference stays valid
  // between calls. Each first-derivative form is followed by the second-derivative form of the
  // same functional, and the string is the kernel's name, not the wrapper's.
  static const std::vector<Kernel> k = {
      {"xcPW92U", pw92_1, 1},
      {"xc2PW92", pw92_2, 2},
      {"xcPZ81U", pz81_1, 1},
      {"xc2PZ81", pz81_2, 2},
      {"xcVWN5", vwn5_1, 1},
      {"xc2VWN5", vwn5_2, 2},
      {"xcVWN", vwn_1, 1},
      {"xc2VWN", vwn_2, 2},
      {"xcP86U", p86_1, 1},
      {"xc2P86", p86_2, 2},
      {"xcPW91cU", pw91c_1, 1},
      {"xc2PW91c", pw91c_2, 2},
      {"xcPBEc", pbec_1, 1},
      {"xc2PBEc", pbec_2, 2},
      {"xcLYPU", lyp_1, 1},
      {"xc2LYPU", lyp_2, 2},
      {"xcB88U", b88_1, 1},
      {"xc2B88", b88_2, 2},
      {"xcOPTXU", optx_1, 1},
      {"xc2OPTX", optx_2, 2},
      {"xcPW91xU", pw91x_1, 1},
      {"xc2PW91xU", pw91x_2, 2},
      {"xcPBEx", pbex_1, 1},
      {"xc2PBEx", pbex_2, 2},
      {"xcB97U", b97_B97_1, 1},
      {"xc2B97U", b97_B97_2, 2},
      {"xcB971U", b97_B971_1, 1},
      {"xc2B971U", b97_B971_2, 2},
      {"xcB972U", b97_B972_1, 1},
      {"xc2B972U", b97_B972_2, 2},
      {"xcHCTHU", b97_HCTH_1, 1},
      {"xc2HCTHU", b97_HCTH_2, 2},
      {"xcHCTH93U", b97_HCTH93_1, 1},
      {"xc2HCTH93U", b97_HCTH93_2, 2},
      {"xcHCTH120U", b97_HCTH120_1, 1},
      {"xc2HCTH120U", b97_HCTH120_2, 2},
      {"xcHCTH147U", b97_HCTH147_1, 1},
      {"xc2HCTH147U", b97_HCTH147_2, 2},
  };
  return k;
}

}  // namespace xcwrap
