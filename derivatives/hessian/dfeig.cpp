/*
 * Loads the converged SCF matrices from the job's tapes into pool arrays and forms the
 * energy-weighted density from them. The caller must have reserved the arrays and stored their
 * pool positions under the keys. Orbitals and energies are read before the WDens call that uses
 * them.
 */
#include "derivatives/hessian/dfeig.h"

#include "derivatives/force/frconee.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "jobfiles/tapes.h"

namespace xal {

void read_dfeig(bool closed, int ncf, int nalpha, int nbeta) {
  const int ntri = ncf * (ncf + 1) / 2;
  const int nsq = ncf * ncf;
  auto at = [](std::string_view k) { return bl(getivalf(k)); };
  double* W = at(key::ldewsi);
  if (tapefind_rescan(1, "s matrix") == 0)
    fatalerr(1, "In <read_dfeig>", "Program cannot find the 0th-order overlap on <jobname>.14");
  REA(at(key::lsmat), ntri, 1, "s matrix");
  if (closed) {
    // Places tape 4 at the density record before the four reads that follow.
    tapefind_rescan(4, "den0_rhf");
    REA(at(key::ldensi), ntri, 4, "den0_rhf");
    REA(at(key::lfock0), ntri, 4, "fock_rhf");
    REA(at(key::lvec), nsq, 4, "evec_rhf");
    REA(at(key::lval), ncf, 4, "eval_rhf");
    WDens(ncf, nalpha, at(key::lvec), at(key::lval), W, true);
    return;
  }
  REA(at(key::ldensi), ntri, 4, "dena_uhf");
  REA(at(key::lfock0), ntri, 4, "foca_uhf");
  REA(at(key::ldensB), ntri, 4, "denb_uhf");
  REA(at(key::lfock0B), ntri, 4, "focb_uhf");
  REA(at(key::lvec), nsq, 4, "evea_uhf");
  REA(at(key::lval), ncf, 4, "evaa_uhf");
  // The alpha sum overwrites W (nalpha >= 1 here), the beta sum is added.
  WDens(ncf, nalpha, at(key::lvec), at(key::lval), W, false);
  REA(at(key::lvecB), nsq, 4, "eveb_uhf");
  REA(at(key::lvalB), ncf, 4, "evab_uhf");
  // The negative count marks the beta call, which adds to W, so it has to come after the alpha
  // call.
  WDens(ncf, -nbeta, at(key::lvecB), at(key::lvalB), W, false);
}

}  // namespace xal
