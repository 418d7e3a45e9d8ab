// Steps in the Hessian eigenbasis: RFO, P-RFO with mode following and the
// Newton-Raphson fallback.
#include <cmath>
#include <string>

#include "framework/fortfmt.h"
#include "framework/optcheck.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/step/optstep.h"
#include "optimizer/step/stepshift.h"

namespace xal {
namespace {

// The box of a failed shift search: a line of `stars` asterisks around the
// message, two empty lines before and after.
void shift_box(int stars, std::string_view msg) {
  const std::string line = " " + std::string(std::size_t(stars), '*');
  intc::out("\n\n" + line + "\n" + std::string(msg) + "\n" + line + "\n\n");
}

constexpr ShiftTexts kFormDTexts{"Lambda", "FormD", 40, 41};

}  // namespace

void shift_unable(const ShiftTexts& tx) {
  shift_box(tx.stars_unable, " ** UNABLE TO DETERMINE " + std::string(tx.word) + " IN " +
                                 std::string(tx.routine) + " **");
}
void shift_error(const ShiftTexts& tx) {
  shift_box(tx.stars_error, " ** ERROR IN DETERMINING " + std::string(tx.word) + " IN " +
                                std::string(tx.routine) + " **");
}

// The choice of mode is made by ModeOVLP; this wrapper reports a switch and writes the result back
// to mode. The caller must hand the same mode and vmode to the next cycle, or the tracking loses
// its reference.
int follow_mode(int ncyc, int ns, int n, int& mode, int iprnt, const double* V, double* vmode,
                const ShiftTexts& tx) {
  const int it = ModeOVLP(ncyc, ns, n, mode, iprnt, V, vmode);
  if (iprnt >= 2 && it != mode)
    intc::out("**WARNING** Mode Switching: Was Following mode " + fmt::I(mode, 3) +
              " Now Following mode " + fmt::I(it, 3));
  mode = it;
  if (iprnt >= 2)
    intc::out(" Searching for " + std::string(tx.word) + " that Maximizes along mode " + fmt::I(it, 3));
  return it;
}

// Solves lam = sum F(j)^2 / (lam - B(j)) over modes j0..ns without mode it, for the root below
// their eigenvalues. jt must be the lowest of those modes, since its eigenvalue is the pole that
// bounds the root from above. lambda is written only on success.
bool lower_shift(int j0, int ns, int it, int jt, const double* B, const double* F, int iprnt,
                 const ShiftTexts& tx, double& lambda) {
  const double bjt = B[jt - 1];
  double lam = 0, bu = 0, bl = 0;
  // Below a negative pole the root is bracketed and halved; bl = -1000 marks that no lower end has
  // been found yet. With B(jt) = -0.1 and F(jt) = 0.1 as the only term, lam starts at -0.15, steps
  // to -0.20, and then closes in on -0.1618.
  if (bjt < 0) {
    lam = bjt - 0.05;
    bu = bjt;
    bl = -1000.0;
  }
  for (int eval = 1;; ++eval) {
    double temp = 0;
    for (int j = j0; j <= ns; ++j)
      if (j != it) temp += F[j - 1] * F[j - 1] / (lam - B[j - 1]);
    if (iprnt >= 5)
      intc::out(" in iterative cycle:  " + std::string(tx.word) + " = " + fmt::F(lam, 12, 8) +
                " TEMP = " + fmt::F(temp, 12, 8));
    if (std::abs(lam - temp) < 1.0e-8) break;
    if (eval == 1000) {
      shift_unable(tx);
      return false;
    }
    // With a positive lowest eigenvalue plain substitution from lam = 0 is used instead: B = 0.5
    // and F = 0.1 give -0.02, then -0.01923, settling near -0.01926.
    if (bjt > 0) {
      lam = temp;
    } else {
      // Below the pole the sum falls as lam rises, so a sum under lam puts the root lower and a
      // sum over lam puts it higher.
      if (temp < lam) bu = lam;
      if (temp > lam) bl = lam;
      if (bl > -1000.0) {
        // A root closer to the pole B(jt) than the doubles resolve (a mode
        // with next to no gradient): the bracket's lower end stands for it.
        const double mid = 0.5 * (bl + bu);
        if (mid <= bl || mid >= bu) {
          lam = bl;
          break;
        }
        lam = mid;
      } else {
        lam -= 0.05;
      }
    }
  }
  if (iprnt >= 2) intc::out(" Value Taken    " + std::string(tx.word) + " = " + fmt::F(lam, 12, 8));
  // With lam below the eigenvalues in the sum, F / (lam - B) has the opposite sign to F and the
  // step goes downhill. A root on the wrong side would turn modes uphill, so it is refused.
  if (lam > bjt || (bjt > 0 && lam > 0)) {
    shift_error(tx);
    return false;
  }
  lambda = lam;
  return true;
}

// Divides by each eigenvalue as it stands, so the kept modes must have no zero in B; SelMODES
// drops eigenvalues within its threshold of zero.
void NRSTEP(int ns, int n, const double* V, const double* B, const double* F, double* D) {
  for (int k = 0; k < n; ++k) D[k] = 0.0;
  for (int i = 0; i < ns; ++i) {
    const double h = -F[i] / B[i];
    const double* v = V + std::size_t(i) * n;
    for (int k = 0; k < n; ++k) D[k] += h * v[k];
  }
}

int ModeOVLP(int ncyc, int ns, int n, int mode, int iprnt, const double* V, double* vmode) {
  int it = mode;
  if (ncyc == 1) {
    // The mode asked for must be one of the modes the step works on.
    if (it < 1 || it > ns)
      option_refused("OPTIMIZE module", "opti", "mode",
                     std::to_string(it) + " is not one of the " + std::to_string(ns) +
                         " Hessian modes the step works on");
    if (iprnt >= 2) intc::out(" Hessian Mode Following Switched On\n Following mode: " + fmt::I(it, 3));
  } else {
    // The sign of an eigenvector is arbitrary, so overlaps are compared by magnitude. Starting
    // from -1 lets even a zero overlap select a mode.
    double best = -1.0;
    for (int i = 1; i <= ns; ++i) {
      const double* v = V + std::size_t(i - 1) * n;
      double s = 0;
      for (int k = 0; k < n; ++k) s += v[k] * vmode[k];
      if (std::abs(s) > best) {
        best = std::abs(s);
        it = i;
      }
    }
    if (iprnt >= 2)
      intc::out(" Overlap of Current mode with previous mode is " + fmt::F(best, 12, 6));
  }
  const double* v = V + std::size_t(it - 1) * n;
  for (int k = 0; k < n; ++k) vmode[k] = v[k];
  return it;
}

void FormD(int ncyc, int ns, int n, int negreq, int& mode, int iprnt, const double* V,
           const double* B, const double* F, double* vmode, double* D, int& ierr) {
  ierr = -1;
  for (int k = 0; k < n; ++k) D[k] = 0.0;
  int it = 0;
  double lamp = 0, lamn = 0;
  if (negreq != 0) {
    if (mode != 0) {
      it = follow_mode(ncyc, ns, n, mode, iprnt, V, vmode, kFormDTexts);
      // Once the followed mode is the lowest one, the default branch below picks the same mode, so
      // clearing the caller's mode ends the tracking in later cycles.
      if (it == 1) {
        mode = 0;
        if (iprnt >= 2) intc::out(" Mode Following Switched Off");
      }
    } else {
      it = 1;
      if (iprnt >= 2) intc::out(" Searching for Lambda that Maximizes Along the Lowest mode");
    }
    const double b = B[it - 1], f = F[it - 1];
    // The larger root of lam^2 - b lam - f^2 = 0, which is never below b or 0, so the step along
    // this mode goes uphill. For b = -0.1 and f = 0.1 it is 0.0618 and the step is 0.1 / 0.1618 =
    // 0.618.
    lamp = 0.5 * (b + std::sqrt(b * b + 4.0 * f * f));
    if (iprnt >= 2) intc::out(" Value Taken    Lambda = " + fmt::F(lamp, 12, 8));
  }
  // When the only mode is the one maximised, nothing is left to minimise along, and lower_shift
  // would look up the eigenvalue of a second mode.
  if (!(negreq != 0 && ns == 1)) {
    if (iprnt >= 2)
      intc::out(negreq == 0 ? " Searching for Lambda that Minimizes Along All modes"
                            : " Searching for Lambda that Minimizes Along All other modes");
    // The lowest mode other than it: mode 2 when it is 1, otherwise mode 1, also for it = 0.
    const int jt = it + 1 <= 2 ? it + 1 : 1;
    if (!lower_shift(1, ns, it, jt, B, F, iprnt, kFormDTexts, lamn)) return;
  }
  for (int i = 1; i <= ns; ++i) {
    const double h = F[i - 1] / ((i == it ? lamp : lamn) - B[i - 1]);
    const double* v = V + std::size_t(i - 1) * n;
    for (int k = 0; k < n; ++k) D[k] += h * v[k];
  }
  ierr = 0;
}

void FormSTEP(int ncyc, int ns, int n, int ncon, int neg, int negreq, int& mode, int iprnt,
              const double* V, double* B, const double* G, double* F, double* vmode, double* D,
              int& ierr) {
  for (int i = 0; i < ns; ++i) {
    const double* v = V + std::size_t(i) * n;
    double s = 0;
    for (int k = 0; k < n; ++k) s += v[k] * G[k];
    F[i] = s;
  }
  if (iprnt >= 2) {
    if (neg != negreq) intc::out("**WARNING** Hessian does not have the Desired Local Structure");
    const char* what = nullptr;
    if (ncon == 0) {
      if (negreq == 0) what = " Minimum Search - Taking Simple RFO Step";
      if (negreq == 1) what = " Transition State Search - Taking P-RFO Step";
    } else {
      if (negreq == ncon) what = " Minimum Search - Taking P-RFO Step";
      if (negreq == ncon + 1) what = " Transition State Search - Taking P-RFO Step";
    }
    if (what) intc::out(std::string("\n") + what);
  }
  // A failed constrained step has no fallback here: its ierr goes straight to the caller.
  if (ncon != 0) {
    CONFormD(ncyc, ns, n, ncon, negreq, mode, iprnt, V, B, F, vmode, D, ierr);
    return;
  }
  FormD(ncyc, ns, n, negreq, mode, iprnt, V, B, F, vmode, D, ierr);
  // The plain Newton step climbs along negative modes and descends along positive ones, so it
  // stands in only when the number of negative modes is the required one. Otherwise D stays zero
  // and ierr stays -1.
  if (ierr == -1 && neg == negreq) {
    if (iprnt >= 2) intc::out("\n Taking Simple Newton-Raphson Step");
    NRSTEP(ns, n, V, B, F, D);
    ierr = 0;
  }
}

}  // namespace xal
