// The three-component CPHF iterations of the field and magnetic solvers.
#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfconv.h"
#include "derivatives/cphf/cphfhist.h"
#include "derivatives/cphf/cphfiter.h"
#include "derivatives/cphf/cphfsvc.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/slv_targets.h"
#include "framework/timers.h"
#include "framework/units.h"

namespace xal {

namespace {
// Unit 65 record 1 supplies the constant term. Unit 63 record 1 takes the vector the current cycle
// starts from, which the subspace routines are given by unit number.
constexpr int kFirst = 63, kDcon = 65;
void put(int iout, std::string_view s) { io::write_lines(iout, s); }
}  // namespace

// Iterates on the three components together. Each round K turns D, the newest direction, into its
// image, and x is rebuilt from the images gathered so far. The density returned in x is dcon0 plus
// one closing application of K to that solution, also when the iteration limit is reached, so a
// caller must look at the result flag. D is working storage and does not hold the solution on
// return.
bool cphfiter(const CphfLoop3& a, const CphfStep3& K, double* D, double* F, double* x,
              const double* dcon0) {
  const CphfSettings& s = a.set;
  const int iout = getivalf(key::iout);
  const int ntri = a.ntri, t3 = 3 * ntri;
  const bool acc = s.noacc == 0;
  const double c00 = cpusecs(), w00 = wallsecs();
  int stage = 0;
  double thrC = 0.0;
  cphfstage0(s.thrfinal, s.thrloose, stage, thrC);
  // The caller can skip the loose stage; stage and thrC must change together, because the heading
  // below and cphfthrs both go by them.
  if (a.final_threshold) {
    stage = 3;
    thrC = s.thrfinal;
  }
  put(iout, "");
  put(iout, fmt::ff("('threshold for 1st-order density = ',1PE11.4)", {s.thres}));
  put(iout, "");
  put(iout, "CPHF iter  res-x       res-y       res-z       cpu   elapsed  oscillating");
  put(iout, fmt::ff("('    ',A,' integral threshold = ',1PE11.4)", {stage == 3 ? "Final" : "Loose", thrC}));
  io::flush(iout);

  // With base zero and scale one, the general form x = base + scale*y also holds for the first
  // cycle; cphfrestart is handed both for the cycles after it.
  std::vector<double> dcon(t3), base(t3, 0.0), start(t3), w(t3), buf(t3), scale(3, 1.0);
  slv_targets().rddirec(kDcon, 1, t3, dcon.data());
  std::copy(dcon.begin(), dcon.end(), D);
  std::copy(dcon.begin(), dcon.end(), start.begin());
  std::fill(x, x + t3, 0.0);
  slv_targets().wrdirec(kFirst, 1, t3, D);
  // prev, conv, rmax and rising live outside the loop because cphfconv3 takes them by reference
  // and carries them from one iteration to the next.
  double prev[3] = {100000.0, 100000.0, 100000.0};
  int k = 1, t = 0, count = 0, conv = 0, rising = 0;
  double thrlast = 0.0, rmax = 0.0;
  bool restarted = false;
  // Per component: whether the cycle's images have been above the size the
  // subspace solution drops; once a later one falls to it the cycle
  // restarts on its residual (`cphfimagefell`).
  char live[3] = {0, 0, 0};
  // t counts iterations over the whole solve and k the slot within the cycle. With reset 5, maxit
  // 12 and no early restart, cycles end at t = 5 and t = 10, and the loop stops at t = 12 with k =
  // 2.
  bool renew = false;
  std::string rl, ro;
  for (;;) {
    ++t;
    cphfslot(k, rl, ro);
    const double c0 = cpusecs(), w0 = wallsecs();
    io::flush(6);
    K(D, F, thrC, false);
    file4cphf_o(t3, 1, rl, D, "write");
    // In the plain series D stays the raw image and is the next input as it is; base brings in
    // what earlier rounds of slots summed.
    if (!acc) {
      cphfaddv(kDcon, k, ntri, 1, x, buf.data());
      cblas_daxpy(t3, 1.0, base.data(), 1, x, 1);
    } else {
      // w keeps the raw image, since D goes through cphfovlp and is then stored a second time
      // under ro; cphfextr gets the raw one.
      std::copy(D, D + t3, w.begin());
      for (int c = 0; c < 3; ++c) {
        const double* wc = D + std::size_t(c) * ntri;
        double top = 0.0;
        for (int e = 0; e < ntri; ++e) top = std::max(top, std::abs(wc[e]));
        // renew stays set until the restart below, so one component falling is enough to restart
        // all three, but only after this iteration's convergence test.
        if (cphfimagefell(live[c], top)) renew = true;
      }
      cphfovlp(kFirst, k, ntri, 1, buf.data(), D);
      file4cphf_o(t3, 1, ro, D, "write");
      std::vector<double> y(t3);
      if (k >= 2) {
        std::vector<double> A(std::size_t(k) * k), Aw(A.size()), b(k + 1), c(k);
        std::vector<int> p1(k), p2(k);
        cphfextr(kFirst, k, ntri, 1, Aw.data(), A.data(), b.data(), p1.data(), p2.data(),
                 c.data(), buf.data(), w.data(), y.data());
        for (int c = 0; c < 3; ++c)
          for (int e = c * ntri; e < (c + 1) * ntri; ++e) x[e] = base[e] + scale[c] * y[e];
      } else {
        // With a single image there is no subspace to solve, so x is the cycle's start plus the
        // rescaled image; in the first cycle that is dcon + K(dcon).
        for (int c = 0; c < 3; ++c)
          for (int e = c * ntri; e < (c + 1) * ntri; ++e) x[e] = start[e] + scale[c] * w[e];
      }
      // The test sees the true size of the newest direction.
      for (int c = 0; c < 3; ++c) cblas_dscal(ntri, scale[c], D + c * ntri, 1);
    }
    cphfsvc().cphfconv3(D, s.thres, ntri, 0, k, cpusecs() - c0, wallsecs() - w0, conv, rmax,
                        prev[0], prev[1], prev[2], rising);
    // Undoes the scaling done for the test: the next K must act on the direction as stored in its
    // slot, or the later images would not match the saved ones.
    if (acc) file4cphf_o(t3, 1, ro, D, "read");
    if (conv == 1) break;
    cphfthrs(stage, count, rmax, rising != 0, thrC, thrlast, s.thrfinal, s.thres);
    // Leaving before the restart keeps k at the number of slots in use, which the cphfdelf after
    // the loop needs.
    if (t >= s.maxit) break;
    if (acc && (k == s.reset || renew)) {
      // Runs before cphfdelf because it is given the k slots of the ending cycle; afterwards x is
      // the new start, so a valid solution is at hand even if nothing more is added.
      cphfrestart(kFirst, k, ntri, 1, base.data(), scale.data(), start.data(), D);
      std::copy(start.begin(), start.end(), x);
      restarted = true;
      std::fill_n(live, 3, 0);
      renew = false;
      cphfdelf(t3, k);
      k = 1;
    } else if (!acc && k == kCphfSlots) {
      // All slots are full, so the sum moves into base. dcon is taken out because cphfaddv is
      // given its unit again and would otherwise count it twice.
      for (int e = 0; e < t3; ++e) base[e] = x[e] - dcon[e];
      cphfdelf(t3, k);
      k = 1;
    } else {
      ++k;
    }
  }
  cphfdelf(t3, k);
  // The final step from the current solution (the uncoupled densities
  // after one iteration of the first cycle).
  if (k == 1 && !restarted) std::copy(dcon.begin(), dcon.end(), x);
  K(x, F, thrC, true);
  cblas_daxpy(t3, 1.0, dcon0, 1, x, 1);
  if (conv != 1) {
    put(iout, "");
    put(iout, "**   YOU DID NOT GET THE CONVERGENCE FOR CHF SOLUTION   **");
    put(iout, fmt::ff("('**       mxiter =',I4,'  threshold = ',D12.6,'       **')", {s.maxit, s.thres}));
    put(iout, "**                        S O R R Y                     **");
    if (a.warning != nullptr && a.incomplete)
      step_incomplete(a.routine, a.warning);
    else if (a.warning != nullptr)
      warnmsg(a.routine, a.warning);
  }
  put(iout, "");
  put(iout, "Master CPU time for   CPHF  solver    = " + fmt::F((cpusecs() - c00) / 60.0, 8, 2) +
                "  Elapsed = " + fmt::F((wallsecs() - w00) / 60.0, 8, 2) + " min");
  return conv == 1;
}

}  // namespace xal
