/*
 * Solves the three coupled response equations of an electric field for a closed-shell Hartree-Fock
 * wave function. cphffld gathers orbitals, energies and settings into a Field, builds the
 * uncoupled densities from F1 and S1, and lets cphfiter drive Field::respond, which turns a trial
 * density into its first-order Fock matrix and that into the next density. The uncoupled densities
 * must be formed before the iterations, because these reuse F1 as Fock storage. With a level shift
 * a second, shifted set of densities starts the iterations.
 */
#include "derivatives/cphf/cphffld.h"

#include <cblas.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfalloc.h"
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
#include "properties/cosmo/cosmo.h"

namespace xal {

namespace {

constexpr int kDcon = 65;

void put(int iout, std::string_view s) { io::write_lines(iout, s); }

void banner(int iout) {
  put(iout, "");
  put(iout, std::string(72, '-'));
  put(iout, "");
  put(iout, "            The CPHF Solver ");
  put(iout, "");
  io::flush(iout);
}

// Stops the job unless 6n + 3 ntri words lie strictly below the pool size; n = 100 gives ntri =
// 5050 and a need of 600 + 15150 = 15750 words.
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
  std::unique_ptr<CosmoResponse> solvent;  // after a COSMO SCF

  // F := the first-order Fock matrices of D (both stacked packed), with
  // the solvent's response after a COSMO SCF.
  void fock(const double* D, double* F, double thrC) {
    respfock(0, 0.0, nsblk, bl(), inx, ntri, thrC, 0, D, F, labels);
    if (solvent)
      for (int c = 0; c < 3; ++c) solvent->add_response(D + std::size_t(c) * ntri, F + std::size_t(c) * ntri);
  }
  // D := K D through F: the Fock build, the level shift, the updates.
  void respond(double* D, double* F, double thrC, bool shift) {
    fock(D, F, thrC);
    // The shift enters twice and both places must agree: pksym3acc changes F with the help of the
    // current D, so it has to run before den1upd overwrites D, and den1upd gets the same xlvsh.
    // With shift false neither step sees it.
    if (shift && xlvsh != 0.0) cphfsvc().pksym3acc(W3.data(), n, ntri, itri, S, D, xlvsh, F);
    for (int c = 0; c < 3; ++c)
      cphfsvc().den1upd(2.0, n, nocc, shift ? xlvsh : 0.0, F + std::size_t(c) * ntri, C, e,
                        D + std::size_t(c) * ntri, Wa.data(), Wc.data());
  }
};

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
  // S is fetched only with a level shift and stays null otherwise; respond reads it under the same
  // condition.
  if (f.xlvsh != 0.0) f.S = bl(getivalf(key::lsmat));
  f.itri = pool_ints(twelcom.itrioff, n).data();
  f.inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(twelcom.ncs)).data();
  if (ivalexf(key::cosmo) && getivalf(key::cosmo) != 0)
    f.solvent = std::make_unique<CosmoResponse>(
        pool_doubles(getivalf(key::ibas), 13 * PoolWord(getivalf(key::nsh))).data(), f.inx, twelcom.ncs, n);
  f.Wa.resize(std::size_t(n) * n);
  // Sized for the occupied or the virtual orbitals, whichever are more: n = 10 and nocc = 3 give
  // 10 * 7 = 70 doubles.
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
  // Record 1 of the uncoupled-density file takes the shifted set, while W keeps the unshifted one
  // for the call of cphfiter. The record must be written before that call.
  slv_targets().wrdirec(kDcon, 1, f.t3, Ws.data());
  std::vector<double> V(f.t3);
  CphfLoop3 loop;
  loop.set = s;
  loop.ntri = ntri;
  loop.warning = "the field CPHF did not converge; the polarizability is from the last solution";
  loop.incomplete = true;
  // The final flag is passed on negated as shift, so the last step applies the plain operator,
  // which matches the unshifted densities in W.
  cphfiter(
      loop, [&](double* D, double* F, double thrC, bool final) { f.respond(D, F, thrC, !final); },
      V.data(), F1, D1, W.data());
  if (getivalf(key::printh) >= 2) {
    io::write_line(6, " 1st-order density matrix ");
    const char* titles[3] = {"dens1-X ", "dens1-Y ", "dens1-Z "};
    for (int c = 0; c < 3; ++c) PrTriMat(D1 + std::size_t(c) * ntri, n, 6, titles[c]);
  }
}

}  // namespace xal
