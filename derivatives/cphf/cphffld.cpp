#include "derivatives/cphf/cphffld.h"

#include <cblas.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfconv.h"
#include "derivatives/cphf/cphfhist.h"
#include "derivatives/cphf/cphfiter.h"
#include "derivatives/cphf/cphfkern.h"
#include "derivatives/cphf/cphfset.h"
#include "derivatives/cphf/cphfsvc.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/fock/respfock.h"
#include "integrals/setup/settings.h"
#include "properties/common/cphfalloc.h"

namespace xal {

namespace {

constexpr int kFirst = 63, kDcon = 65;

void put(int iout, std::string_view s) { io::write_lines(iout, s); }

void banner(int iout) {
  put(iout, "");
  put(iout, std::string(72, '-'));
  put(iout, "");
  put(iout, "            The CPHF Solver ");
  put(iout, "");
  io::flush(iout);
}

void memory_check(int n, int ntri) {
  const PoolWord need = 6 * PoolWord(n) + 3 * PoolWord(ntri);
  const PoolWord avail = pool_words();
  if (need < avail) return;
  const int iout = getivalf(key::iout);
  put(iout, fmt::ff("(' more memory needed in CPHF : needed=',I5,'  available=',I5)", {need, avail}));
  fatalerr(1, "CPHF ", "Memory: needed and available ", need, avail);
}

// The state of one field solve.
struct Field {
  int n = 0, ntri = 0, t3 = 0, nocc = 0;
  const double *C = nullptr, *e = nullptr, *S = nullptr;
  double xlvsh = 0.0;
  const int* itri = nullptr;
  int nsblk = 0;
  int* labels = nullptr;
  const int* inx = nullptr;
  std::vector<double> Wa, Wc, W3;

  // F := the first-order Fock matrices of D (both stacked packed).
  void fock(const double* D, double* F, double thrC) {
    respfock(0, 0.0, nsblk, bl(), inx, ntri, thrC, 0, D, F, labels);
  }
  // D := K D through F: the Fock build, the level shift, the updates.
  void respond(double* D, double* F, double thrC, bool shift) {
    fock(D, F, thrC);
    if (shift && xlvsh != 0.0) cphfsvc().pksym3acc(W3.data(), n, ntri, itri, S, D, xlvsh, F);
    for (int c = 0; c < 3; ++c)
      cphfsvc().den1upd(2.0, n, nocc, shift ? xlvsh : 0.0, F + std::size_t(c) * ntri, C, e,
                        D + std::size_t(c) * ntri, Wa.data(), Wc.data());
  }
};

// The iterations; x (D1) out. D (S1) and F (F1) are the current vector and
// the Fock matrices; dcon0 the uncoupled densities of the unshifted
// equations (the final step's), ".dcon1" those of the iterations.
void iterate(Field& f, const CphfSettings& s, double* D, double* F, double* x, int iout,
             const double* dcon0) {
  const int t3 = f.t3, ntri = f.ntri;
  const bool acc = s.noacc == 0;
  const double c00 = cpusecs(), w00 = wallsecs();
  int stage = 0;
  double thrC = 0.0;
  cphfstage0(s.thrfinal, s.thrloose, stage, thrC);
  put(iout, "");
  put(iout, fmt::ff("('threshold for 1st-order density = ',1PE11.4)", {s.thres}));
  put(iout, "");
  put(iout, "CPHF iter  res-x       res-y       res-z       cpu   elapsed  oscillating");
  put(iout, fmt::ff("('    ',A,' integral threshold = ',1PE11.4)", {stage == 3 ? "Final" : "Loose", thrC}));
  io::flush(iout);

  std::vector<double> dcon(t3), base(t3, 0.0), start(t3), w(t3), buf(t3), scale(3, 1.0);
  slv_targets().rddirec(kDcon, 1, t3, dcon.data());
  std::copy(dcon.begin(), dcon.end(), D);
  std::copy(dcon.begin(), dcon.end(), start.begin());
  std::fill(x, x + t3, 0.0);
  slv_targets().wrdirec(kFirst, 1, t3, D);
  double prev[3] = {100000.0, 100000.0, 100000.0};
  int k = 1, t = 0, count = 0, conv = 0, rising = 0;
  double thrlast = 0.0, rmax = 0.0;
  bool restarted = false;
  std::string rl, ro;
  for (;;) {
    ++t;
    cphfslot(k, rl, ro);
    const double c0 = cpusecs(), w0 = wallsecs();
    io::flush(6);
    f.respond(D, F, thrC, true);
    file4cphf_o(t3, 1, rl, D, "write");
    if (!acc) {
      cphfaddv(kDcon, k, ntri, 1, x, buf.data());
      cblas_daxpy(t3, 1.0, base.data(), 1, x, 1);
    } else {
      std::copy(D, D + t3, w.begin());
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
        for (int c = 0; c < 3; ++c)
          for (int e = c * ntri; e < (c + 1) * ntri; ++e) x[e] = start[e] + scale[c] * w[e];
      }
      // The test sees the true size of the newest direction.
      for (int c = 0; c < 3; ++c) cblas_dscal(ntri, scale[c], D + c * ntri, 1);
    }
    cphfsvc().cphfconv3(D, s.thres, ntri, 0, k, cpusecs() - c0, wallsecs() - w0, conv, rmax,
                        prev[0], prev[1], prev[2], rising);
    if (acc) file4cphf_o(t3, 1, ro, D, "read");
    if (conv == 1) break;
    cphfthrs(stage, count, rmax, rising != 0, thrC, thrlast, s.thrfinal, s.thres);
    if (t >= s.maxit) break;
    if (acc && k == s.reset) {
      cphfrestart(kFirst, k, ntri, 1, base.data(), scale.data(), start.data(), D);
      std::copy(start.begin(), start.end(), x);
      restarted = true;
      cphfdelf(t3, k);
      k = 1;
    } else if (!acc && k == kCphfSlots) {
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
  f.respond(x, F, thrC, false);
  cblas_daxpy(t3, 1.0, dcon0, 1, x, 1);
  if (conv != 1) {
    put(iout, "");
    put(iout, "**   YOU DID NOT GET THE CONVERGENCE FOR CHF SOLUTION   **");
    put(iout, fmt::ff("('**       mxiter =',I4,'  threshold = ',D12.6,'       **')", {s.maxit, s.thres}));
    put(iout, "**                        S O R R Y                     **");
    warnmsg("CPHF", "the field CPHF did not converge; the polarizability is from the last solution");
  }
  put(iout, "");
  put(iout, "Master CPU time for   CPHF  solver    = " + fmt::F((cpusecs() - c00) / 60.0, 8, 2) +
                "  Elapsed = " + fmt::F((wallsecs() - w00) / 60.0, 8, 2) + " min");
}

}  // namespace

void cphffld(int idft, bool, double*, int n, int ntri, const double* S1, double* F1, double* D1) {
  const int iout = getivalf(key::iout);
  if (idft != 0)
    fatalerr(1, "cphffld", "internal error: the field CPHF takes Hartree-Fock wave functions only",
             idft);
  const CphfSettings s = cphf_settings(true);
  banner(iout);
  memory_check(n, ntri);
  Field f;
  f.n = n;
  f.ntri = ntri;
  f.t3 = 3 * ntri;
  f.nocc = getivalf(key::nocc);
  f.C = bl(getivalf(key::lvec));
  f.e = bl(getivalf(key::lval));
  const double* D0 = bl(getivalf(key::ldensi));
  f.xlvsh = s.xlvsh;
  if (f.xlvsh != 0.0) f.S = bl(getivalf(key::lsmat));
  f.itri = pool_ints(twelcom.itrioff, n).data();
  f.inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(twelcom.ncs)).data();
  f.Wa.resize(std::size_t(n) * n);
  f.Wc.resize(std::size_t(n) * std::max(f.nocc, n - f.nocc));
  if (f.xlvsh != 0.0) f.W3.resize(3 * std::size_t(n) * n);
  PoolMark mark;
  int lbl = 0;
  cphfalloc(f.nsblk, lbl);
  f.labels = pool_ints(lbl, std::max(twelcom.maxsize, 1)).data();

  // The uncoupled densities, then the iterations (F1 becomes the Fock
  // matrices of the current vector).
  std::vector<double> W(f.t3);
  cphfsvc().den1upd3s(n, ntri, f.nocc, f.C, f.e, D0, F1, S1, W.data());
  // A level shift changes the iterations' equations: their uncoupled
  // densities are shifted too, so that they keep the solution.
  std::vector<double> Ws = W;
  if (f.xlvsh != 0.0)
    cphf_shifted_start(n, ntri, f.nocc, f.itri, f.S, f.C, f.e, f.xlvsh, Ws.data());
  slv_targets().wrdirec(kDcon, 1, f.t3, Ws.data());
  std::vector<double> V(f.t3);
  iterate(f, s, V.data(), F1, D1, iout, W.data());
  if (getivalf(key::printh) >= 2) {
    io::write_line(6, " 1st-order density matrix ");
    const char* titles[3] = {"dens1-X ", "dens1-Y ", "dens1-Z "};
    for (int c = 0; c < 3; ++c) PrTriMat(D1 + std::size_t(c) * ntri, n, 6, titles[c]);
  }
}

}  // namespace xal
