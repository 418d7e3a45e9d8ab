// Steps with Lagrange multipliers: the constrained P-RFO, the bordered
// gradient and Hessians, and the oscillation watch of the Cartesian method.
#include <cmath>
#include <string>

#include "framework/fortfmt.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/step/optstep.h"
#include "optimizer/step/stepshift.h"

namespace xal {
namespace {

constexpr ShiftTexts kTexts{"Lamda", "CONFormD", 43, 44};

}  // namespace

// Modes 1..ncon are taken to be the constraint modes, so they must come first in V, B and F. One
// shift drives them, and mode it if it lies beyond them, uphill; lower_shift supplies the other
// for the remaining modes.
void CONFormD(int ncyc, int ns, int n, int ncon, int negreq, int& mode, int iprnt,
              const double* V, double* B, const double* F, double* vmode, double* D, int& ierr) {
  ierr = -1;
  for (int k = 0; k < n; ++k) D[k] = 0.0;
  // The uphill part is already in D when the lower shift is sought, so a late failure must clear D
  // again. ierr is still -1 from the start.
  auto fail = [&] {
    for (int k = 0; k < n; ++k) D[k] = 0.0;
  };
  auto add = [&](int i, double lam) {
    const double h = F[i - 1] / (lam - B[i - 1]);
    const double* v = V + std::size_t(i - 1) * n;
    for (int k = 0; k < n; ++k) D[k] += h * v[k];
  };
  int it = ncon;
  if (ncon != 0) {
    if (mode != 0) {
      it = follow_mode(ncyc, ns, n, mode, iprnt, V, vmode, kTexts);
      // A followed mode already among the negreq lowest needs no more tracking in later cycles,
      // but it still applies to this step.
      if (negreq >= it) {
        mode = 0;
        if (iprnt >= 2) intc::out(" Mode Following Switched Off");
      }
    } else {
      if (iprnt >= 2)
        intc::out(negreq == ncon ? " Searching for Lamda that Maximizes Along the Constraint modes Only"
                                 : " Searching for Lamda that Maximizes Along the Lowest Non-Constraint mode");
      if (negreq > ncon) it = negreq;
    }
    // The upper shift over the constraint modes and, beyond them, mode it.
    double lamp = 0;
    if (negreq == 1) {
      const double b = B[it - 1], f = F[it - 1];
      lamp = 0.5 * (b + std::sqrt(b * b + 4.0 * f * f));
      if (iprnt >= 2) intc::out(" Value Taken    Lamda = " + fmt::F(lamp, 12, 8));
    } else {
      // Substitution starts at 0, or just above B(it) when that is positive. For two constraint
      // modes with B = -0.5, -0.4 and F = 0.1, 0.2 the first values are 0.12 and 0.0931.
      double lam = B[it - 1] > 0 ? B[it - 1] + 0.05 : 0.0;
      for (int eval = 1;; ++eval) {
        double temp = 0;
        for (int i = 1; i <= ncon; ++i) temp += F[i - 1] * F[i - 1] / (lam - B[i - 1]);
        if (it > ncon) temp += F[it - 1] * F[it - 1] / (lam - B[it - 1]);
        if (iprnt >= 5)
          intc::out(" in iterative cycle:  Lamda = " + fmt::F(lam, 12, 8) + " TEMP = " +
                    fmt::F(temp, 12, 8));
        if (std::abs(lam - temp) < 1.0e-8) break;
        if (eval == 1000) {
          shift_unable(kTexts);
          return fail();
        }
        lam = temp;
      }
      lamp = lam;
      if (iprnt >= 2) intc::out(" Value Taken    Lamda = " + fmt::F(lamp, 12, 8));
      if (lamp < 0) {
        shift_error(kTexts);
        return fail();
      }
    }
    // The next mode bounds the upper shift (when there is a next kept mode).
    if (it + 1 <= ns && B[it] > 0 && lamp > B[it]) {
      B[0] = B[it];
      B[1] = lamp;
      shift_error(kTexts);
      return fail();
    }
    for (int i = 1; i <= ncon; ++i) add(i, lamp);
    if (it > ncon) add(it, lamp);
  }
  if (iprnt >= 2)
    intc::out(ncon == 0 ? " Searching for Lamda that Minimizes Along All modes"
                        : " Searching for Lamda that Minimizes Along All other modes");
  // The lowest mode left for the downhill part: for ncon = 2, it = 2 gives mode 3, it = 3 gives
  // mode 4, and it = 5 gives mode 3 again.
  const int jt = it + 1 > ncon + 2 ? ncon + 1 : it + 1;
  double lamn = 0;
  if (!lower_shift(ncon + 1, ns, it, jt, B, F, iprnt, kTexts, lamn)) return fail();
  for (int j = ncon + 1; j <= ns; ++j)
    if (j != it) add(j, lamn);
  ierr = 0;
}

// nact must equal the number of entries 1 in icon, since it fixes where the last block starts. For
// n = 6, ncon = 3, icon = 1, 0, 1, constraint 3 is the second active one and fills gaug[7] and
// gaug[9].
void AugGRAD(int n, int ncon, int nact, const int* icon, const double* cdev, const double* x,
             const double* gint, double* gaug) {
  for (int i = 0; i < n; ++i) gaug[i] = gint[i];
  int k = 0;
  for (int j = 1; j <= ncon; ++j) {
    if (icon[j - 1] != 1) continue;
    ++k;
    gaug[n + k - 1] = gint[n + j - 1] + x[n + ncon + j - 1];
    gaug[n + nact + k - 1] = -cdev[j - 1];
  }
}

// Rows and columns follow the order AugGRAD uses: coordinates, active constraints, then their
// multipliers. Both count active constraints in the same way, so the two results fit together.
void AugHESS(int n, int ncon, int nact, const int* icon, const double* hint, double* haug) {
  const int m = n + 2 * nact, ld = n + ncon;
  auto Hi = [&](int i, int j) { return hint[std::size_t(i - 1) + std::size_t(j - 1) * ld]; };
  auto Ha = [&](int i, int j) -> double& { return haug[std::size_t(i - 1) + std::size_t(j - 1) * m]; };
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= m; ++i) Ha(i, j) = 0.0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) Ha(i, j) = Hi(i, j);
  int k = 0;
  for (int j = 1; j <= ncon; ++j) {
    if (icon[j - 1] != 1) continue;
    ++k;
    for (int l = 1; l <= n; ++l) Ha(l, n + k) = Ha(n + k, l) = Hi(l, n + j);
    int k2 = 0;
    for (int j2 = 1; j2 <= ncon; ++j2)
      if (icon[j2 - 1] == 1) Ha(n + k, n + ++k2) = Hi(n + j, n + j2);
    // The constraint gradient contains its multiplier with factor 1, hence the unit coupling. The
    // block between multipliers stays zero.
    Ha(n + nact + k, n + k) = Ha(n + k, n + nact + k) = 1.0;
  }
}

void LagHESS(int n, int ncon, const double* H, const double* C, double* hlag) {
  const int m = n + ncon;
  auto L = [&](int i, int j) -> double& { return hlag[std::size_t(i - 1) + std::size_t(j - 1) * m]; };
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) L(i, j) = H[std::size_t(i - 1) + std::size_t(j - 1) * n];
  for (int i = 1; i <= ncon; ++i) {
    for (int l = 1; l <= n; ++l) L(l, n + i) = L(n + i, l) = C[std::size_t(l - 1) + std::size_t(i - 1) * n];
    // Over all i this clears the whole multiplier block, which has no second derivatives of its
    // own.
    for (int l = n + 1; l <= m; ++l) L(l, n + i) = 0.0;
  }
}

void ChkOSCIL(int& icyc, int n, int ncon, const int* ictyp, const int* ic, int iprnt, double tolg,
              double ec, double* xc, double* xsave, double* dx, const double* gc, double* ehist,
              double* chist, int& nosc, bool& losc) {
  auto CH = [&](int i, int k) -> double& { return chist[std::size_t(i - 1) + std::size_t(k - 1) * ncon]; };
  // The histories are shifted before any return, so they stay current even in calls that make no
  // test.
  ++icyc;
  ehist[0] = ehist[1];
  ehist[1] = ehist[2];
  ehist[2] = ec;
  for (int i = 1; i <= ncon; ++i) {
    CH(i, 1) = CH(i, 2);
    CH(i, 2) = CH(i, 3);
    CH(i, 3) = gc[n - ncon + i - 1];
  }
  // The call after an interpolation only clears the flag, so the caller must set losc before the
  // first call and keep it between calls.
  if (losc) {
    losc = false;
    return;
  }
  if (icyc < 3) return;
  const bool osc = (ehist[1] < ehist[0] && ehist[2] > ehist[1]) ||
                   (ehist[1] > ehist[0] && ehist[2] < ehist[1]);
  if (!osc) return;
  for (int k = 0; k < n; ++k) {
    xsave[k] = xc[k];
    // dx turns from the last step into the previous point, which the interpolation needs; the loop
    // near the end turns it back into a displacement.
    dx[k] = xc[k] - dx[k];
  }
  for (int i = 1; i <= ncon; ++i) {
    const double c1 = CH(i, 1), c2 = CH(i, 2), c3 = CH(i, 3);
    if (std::abs(c3) < tolg) continue;
    if (!((c1 < 0 && c2 > 0 && c3 < 0) || (c1 > 0 && c2 < 0 && c3 > 0))) continue;
    losc = true;
    // The weights sum to 1 and place the linear estimate of the deviation at zero. For c2 = 0.3
    // and c3 = -0.1 they are 0.25 and 0.75. The signs of c2 and c3 differ here, so the denominator
    // cannot vanish.
    const double wold = -c3 / (c2 - c3), wnew = c2 / (c2 - c3);
    auto interp = [&](int k) { xc[k - 1] = wold * dx[k - 1] + wnew * xc[k - 1]; };
    interp(n - ncon + i);
    const int type = ictyp[i - 1];
    // Types other than 1, 2 and 4 move no atoms; only their multiplier is interpolated.
    const int na = type == 1 ? 2 : type == 2 ? 3 : type == 4 ? 4 : 0;
    for (int a = 0; a < na; ++a) {
      const int atom = ic[4 * (i - 1) + a];
      for (int c = 1; c <= 3; ++c) interp(3 * (atom - 1) + c);
    }
  }
  for (int k = 0; k < n; ++k) dx[k] = xc[k] - xsave[k];
  if (losc) {
    ++nosc;
    if (iprnt >= 2) intc::out("**WARNING** Energy is Oscillating  Using Linear Interpolation");
  }
}

}  // namespace xal
