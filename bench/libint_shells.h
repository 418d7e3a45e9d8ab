// libint2 shells over the program's shell and primitive tables (timing
// programs): sp shells split into s and p, every shell with the index of
// its first function (0-based).
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <libint2.hpp>
#include <vector>

#include "framework/shelltypes.h"

namespace benchlib {

struct LibintBasis {
  std::vector<libint2::Shell> shells;
  std::vector<int> first;
};

// raw: each primitive as the integral code takes it, table coefficient
// times (2a/pi)^(3/4), no renormalisation (the program's own numbers);
// otherwise libint2 normalises the table coefficients itself. pure: the
// spherical shell types as libint2's spherical shells.
inline LibintBasis libint_basis(int ncs, const int* inx, const double* bas, bool raw,
                                bool pure = false) {
  LibintBasis b;
  for (int s = 0; s < ncs; ++s) {
    const int* w = inx + 12 * s;
    const int type = w[11];
    const int l = xal::kShellL[std::size_t(type - 1)];
    auto add = [&](int lp, int word, int first) {
      libint2::svector<double> alpha, coef;
      for (int p = w[0]; p < w[4]; ++p) {
        const double* row = bas + 13 * p;
        alpha.push_back(row[0]);
        coef.push_back(row[word] * (raw ? std::pow(2.0 * row[0] / M_PI, 0.75) : 1.0));
      }
      const double* row = bas + 13 * w[0];
      const bool sph = pure && (type == 4 || type == 6 || type == 11 || type == 12 || type == 13);
      b.shells.emplace_back(alpha, libint2::svector<libint2::Shell::Contraction>{{lp, sph, coef}},
                            std::array<double, 3>{row[10], row[11], row[12]}, !raw);
      b.first.push_back(first);
    };
    if (type == 3) {
      add(0, 1, w[10]);
      add(1, 2, w[10] + 1);
    } else {
      add(l, 1, w[10]);
    }
  }
  return b;
}

// The largest primitive count and angular momentum of a shell list.
inline void shell_limits(const std::vector<libint2::Shell>& sh, std::size_t& maxp, int& maxl) {
  maxp = 1;
  maxl = 0;
  for (const auto& s : sh) maxp = std::max(maxp, s.nprim()), maxl = std::max(maxl, s.contr[0].l);
}

// Schwarz factors sqrt max |(ab|ab)| of every shell pair (ns x ns).
inline std::vector<double> schwarz_factors(const std::vector<libint2::Shell>& sh) {
  const std::size_t ns = sh.size();
  std::size_t maxp = 1;
  int maxl = 0;
  shell_limits(sh, maxp, maxl);
  libint2::Engine e(libint2::Operator::coulomb, int(maxp), maxl, 0);
  e.set_precision(0.0);
  std::vector<double> Q(ns * ns, 0.0);
  for (std::size_t a = 0; a < ns; ++a)
    for (std::size_t b = 0; b <= a; ++b) {
      e.compute(sh[a], sh[b], sh[a], sh[b]);
      const double* r = e.results()[0];
      double m = 0.0;
      const std::size_t n = sh[a].size() * sh[b].size();
      for (std::size_t k = 0; r && k < n * n; ++k) m = std::max(m, std::abs(r[k]));
      Q[a * ns + b] = Q[b * ns + a] = std::sqrt(m);
    }
  return Q;
}

}  // namespace benchlib
