// libint2's two-electron integrals and their first derivatives (kept apart
// from libint_ref.cpp, whose compile time is already the build's longest).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <libint2.hpp>

#include "tests/support/libint_ref.h"

namespace xaltest {

// The static is set by the first caller, and C++ guards it against concurrent first calls, so code
// that uses libint2 can call this as often as it likes. finalize is registered only after
// initialize has returned.
void ensure_libint() {
  static const bool done = [] {
    libint2::initialize();
    std::atexit([] { libint2::finalize(); });
    return true;
  }();
  (void)done;
}

namespace {

int ncart(int l) { return (l + 1) * (l + 2) / 2; }

// Program component m of a shell -> libint2's (d differs; pure as given).
int lib_of(const RefShell& x, int m) {
  // libint2 orders a Cartesian d shell xx xy xz yy yz zz, so the program's yy (m = 1) sits at 3
  // and its xy (m = 3) at 1.
  static constexpr int kD[6] = {0, 3, 5, 1, 2, 4};
  return !x.pure && x.l == 2 ? kD[m] : m;
}

// deriv 0: one array of (ab|cd); deriv 1: the twelve centre derivatives.
std::vector<std::vector<double>> eri_sets(const RefShell* const s[4], int deriv) {
  ensure_libint();
  int n[4], maxl = 0;
  std::size_t maxp = 1, size = 1;
  for (int k = 0; k < 4; ++k) {
    n[k] = s[k]->pure ? 2 * s[k]->l + 1 : ncart(s[k]->l);
    size *= std::size_t(n[k]);
    maxl = std::max(maxl, s[k]->l);
    maxp = std::max(maxp, s[k]->exps.size());
  }
  const int nsets = deriv == 0 ? 1 : 12;
  std::vector<std::vector<double>> out(std::size_t(nsets), std::vector<double>(size, 0.0));
  // Derivative integrals have their own limit on l. The test comes before any engine is built, and
  // the zeros returned keep the full shape, so a caller can still index them after the failure.
  if (maxl > (deriv == 0 ? LIBINT_MAX_AM : LIBINT2_MAX_AM_eri1)) {
    ADD_FAILURE() << "libint_eri: l " << maxl << " above libint2's limit";
    return out;
  }
  std::vector<libint2::Shell> sh;
  for (int k = 0; k < 4; ++k) {
    const RefShell* x = s[k];
    std::vector<double> cf(x->exps.size());
    for (std::size_t i = 0; i < cf.size(); ++i)
      cf[i] = x->coefs[i] * std::pow(2.0 * x->exps[i] / M_PI, 0.75);
    // The last argument, false, stops libint2 from normalising the shell itself; cf already
    // carries the whole factor, and a second one would scale the integrals.
    sh.emplace_back(libint2::svector<double>(x->exps.begin(), x->exps.end()),
                    libint2::svector<libint2::Shell::Contraction>{
                        {x->l, x->pure, libint2::svector<double>(cf.begin(), cf.end())}},
                    std::array<double, 3>{x->c[0], x->c[1], x->c[2]}, false);
  }
  libint2::Engine e(libint2::Operator::coulomb, int(maxp), maxl, deriv);
  e.set_precision(0.0);
  e.compute(sh[0], sh[1], sh[2], sh[3]);
  for (int t = 0; t < nsets; ++t) {
    const double* r = e.results()[std::size_t(t)];
    // A null set means libint2 screened it out, and out already holds zeros for it.
    if (r == nullptr) continue;
    for (int i = 0; i < n[0]; ++i)
      for (int j = 0; j < n[1]; ++j)
        for (int k = 0; k < n[2]; ++k)
          for (int l = 0; l < n[3]; ++l) {
            // Read in libint2's order, written in the program's: for (ds|ss) with a Cartesian d
            // shell, i = 1 takes r[3].
            const std::size_t li =
                ((std::size_t(lib_of(*s[0], i)) * n[1] + lib_of(*s[1], j)) * n[2] +
                 lib_of(*s[2], k)) * n[3] + lib_of(*s[3], l);
            out[std::size_t(t)][((std::size_t(i) * n[1] + j) * n[2] + k) * n[3] + l] = r[li];
          }
  }
  return out;
}

}  // namespace

std::vector<double> ref_eri(const RefShell& a, const RefShell& b, const RefShell& c,
                            const RefShell& d) {
  const RefShell* s[4] = {&a, &b, &c, &d};
  return eri_sets(s, 0)[0];
}

std::vector<std::vector<double>> ref_eri_d1(const RefShell& a, const RefShell& b,
                                            const RefShell& c, const RefShell& d) {
  const RefShell* s[4] = {&a, &b, &c, &d};
  return eri_sets(s, 1);
}

}  // namespace xaltest
