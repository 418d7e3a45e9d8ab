// The task layer's target table and the CPHF and Hessian services' kernels.
#include <string>

#include "derivatives/cphf/cphfsvc.h"
#include "derivatives/force/derfockg1.h"
#include "derivatives/force/force2e.h"
#include "derivatives/hessian/hes2e.h"
#include "derivatives/hessian/hessvc.h"
#include "derivatives/force/frcsvc.h"
#include "driver/driver.h"
#include "ftc/ftcdrv.h"
#include "ftc/ftcgrad.h"
#include "ftc/ftcsetup.h"
#include "mp2/canonical/cmp2.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "optimizer/intcoords/optimizer.h"
#include "nmr/giao2e.h"
#include "nmr/giaoxc.h"
#include "nmr/nmrorbcon.h"
#include "vibrations/atomtens.h"
#include "vibrations/respkern.h"
#include "vibrations/symgen.h"

namespace xal {

// Plain assignments into the tables that cphfsvc() and hessvc() return, so calling it again only
// stores the same entries.
void cphf_install_kernels() {
  CphfServices& t = cphfsvc();
  t.den1upd = Den1Upd;
  // The slot takes C, e and P as separate pointers while Den1Upd3S wants them in one
  // Den1Upd3SData, so this lambda packs them and fixes the leading flag and the last two
  // arguments. orb ends with the call, so its address must not be kept.
  t.den1upd3s = [](int n, int ntri, int nocc, const double* C, const double* e, const double* P,
                   const double* F1, const double* S1, double* D1) {
    const Den1Upd3SData orb{C, e, P};
    Den1Upd3S(true, n, ntri, nocc, orb, F1, S1, D1, 0, nullptr);
  };
  t.pksym3acc = PkSym3Acc;
  t.cphfconv3 = CphfCONV3;
  t.vcdaat = VcdAAT;
  hessvc().dipsymgen = DipSymGen;
  hessvc().symdipd = SymDIPD;
  hessvc().hessymgen = HesSymGen;
  hessvc().symatt33 = SymAtT33;
  hessvc().symhess = SymHESS;
}

// The table is built on the first call and the same const object is returned afterwards.
const SlvTargets& slv_default_targets() {
  // Entries are matched to the members of SlvTargets by position alone. Swapping two of the same
  // function type would still compile and send calls to the wrong routine.
  static const SlvTargets table{
      inton,        int_store, int_fock,  fockdrv, ftc_coulomb, ftc_sharpsetup, ftc_splitbas,
      ftc_gradsetup, Force2e,  ftc_gradient, DerFockG1, hes2eD0G2, giao2e, cph2drv,
      nmrorbcon,    PROPMAIN,  cmp2,      trixyzmm, Den1Upd3S, sandxyz, DFTFockC,
      DFTFockU,     DFTNMRC,   rddirec,   wrdirec,   symimg,    ldcommon_basis};
  return table;
}


}  // namespace xal
