// The shell-pair loop of the one-electron Hessian and derivative terms.
#pragma once

namespace xal {

// fn(s, g, t, h, A, B, ns, nt, mu0, nu0) for every shell s, contraction g,
// shell t <= s and contraction h (h <= g when t = s): A, B the atoms, ns,
// nt the functions of one contraction, mu0, nu0 the functions before the
// two contractions (functions numbered shell by shell, contraction by
// contraction).
template <class Fn>
void each_shell_pair(const int* inx, int ncs, Fn fn) {
  int fs = 0;
  for (int s = 1; s <= ncs; ++s) {
    const int* ws = inx + 12 * (s - 1);
    for (int g = 0; g <= ws[3]; ++g, fs += ws[2]) {
      int ft = 0;
      for (int t = 1; t <= s; ++t) {
        const int* wt = inx + 12 * (t - 1);
        for (int h = 0; h <= wt[3]; ++h, ft += wt[2]) {
          if (t == s && h > g) continue;
          fn(s, g, t, h, ws[1], wt[1], ws[2], wt[2], fs, ft);
        }
      }
    }
  }
}

}  // namespace xal
