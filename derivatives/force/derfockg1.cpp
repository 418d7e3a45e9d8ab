/*
 * Walks the super-blocks of one atom pass and hands each batch of derivative integrals to a
 * contraction kernel, which adds it into the caller's accumulators. DerFockG1 settles the block
 * range and, for the unique-atom path, gathers the symmetry tables; derfock_pass then picks the
 * kernel for each batch. The accumulators are not cleared here, so calls over separate block
 * ranges add up. Both paths share one PassStats, printed at the end with the CPU time.
 */
#include "derivatives/force/derfockg1.h"

#include <algorithm>
#include <array>
#include <string>

#include "derivatives/force/derfock.h"
#include "derivatives/force/prmemav.h"
#include "derivatives/force/symops.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/engine/batch.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"

namespace xal {

namespace {

// Symmetry tables of the unique-atom path.
struct UniqueTables {
  const int* symfun = nullptr;
  const int* symnu = nullptr;
  const int* oplist = nullptr;
  // Three direction signs for each operation, with room for seven operations (3 x 7 = 21).
  std::array<int, 21> signs{};
};

// The super-block loop shared by both workers; `unique` selects the
// symmetry kernel.
void derfock_pass(const DerFockG1Args& a, PassStats& stats, int b0, int b1, int printh, int natoms,
                  int nsym, const UniqueTables* unique) {
  const TaskPlan& plan = a.plan ? *a.plan : twelcom;
  BlockState st(plan, stats);
  st.scrwd = "2pde";
  // The screening maxima come ready made from the caller, whereas Force2e forms its own through
  // pass_tables. State and walk both get the same dsmax table.
  st.denmax = denmax_of(a.dsmax, plan.ncs);
  const int ncf = plan.ncf;
  const int* tri = pool_ints(plan.itrioff, ncf).data();
  const ExchKind kind = exch_kind(a.idft, a.xfac);
  const BatchWalk w("forc", a.thrint, a.inx, a.dsmax, a.labels, b0, b1);
  for_each_batch(st, w, [&](const BatchView& v) {
    const int nq = v.b.nquart, nint = v.b.qsize, npart = v.b.ncomb;
    const double* g = v.values;
    const int *lab1 = v.offsets, *lab2 = v.sizes, *lab3 = v.counts;
    const int* fnc = a.fncenter;
    if (a.idft == 0 && printh >= 5)
      PrtDInt1(a.thrint, g, tri, a.ntri, nq, npart, nint, fnc, lab1, lab2, lab3, natoms, nsym);
    // This test comes before the shell and functional choice, because the symmetry kernel replaces
    // all six others. The return leaves only the lambda, so the walk goes on with the next batch.
    if (unique) {
      DerFockSymC(g, a.den, a.fder, tri, a.ntri, nq, npart, nint, fnc, lab1, lab2, lab3, natoms,
                  a.iat1, a.iat2, a.listrea, unique->oplist, unique->symfun, unique->symnu, nsym,
                  unique->signs.data());
      return;
    }
    if (a.rhf) {
      // The hybrid kernels take a scratch argument where the HF and Coulomb kernels take nsym,
      // hence the literal 0; they are also the ones that need xfac.
      if (kind == ExchKind::hf)
        DerFockHFC(g, a.den, a.fder, tri, a.ntri, nq, npart, nint, fnc, lab1, lab2, lab3, natoms,
                   nsym, a.iat1, a.iat2);
      else if (kind == ExchKind::hybrid)
        DerFockJKC(g, a.den, a.fder, tri, a.ntri, nq, npart, nint, fnc, lab1, lab2, lab3, natoms, 0,
                   a.xfac, a.iat1, a.iat2);
      else
        DerFockJC(g, a.den, a.fder, tri, a.ntri, nq, npart, nint, fnc, lab1, lab2, lab3, natoms,
                  nsym, a.iat1, a.iat2);
    } else {
      if (kind == ExchKind::hf)
        DerFockHFU(g, a.den, a.denB, a.fder, a.fderB, tri, a.ntri, nq, npart, nint, fnc, lab1, lab2,
                   lab3, natoms, nsym, a.iat1, a.iat2);
      else if (kind == ExchKind::hybrid)
        DerFockJKU(g, a.den, a.denB, a.fder, a.fderB, tri, a.ntri, nq, npart, nint, fnc, lab1, lab2,
                   lab3, natoms, 0, a.xfac, a.iat1, a.iat2);
      else
        DerFockJU(g, a.den, a.denB, a.fder, a.fderB, tri, a.ntri, nq, npart, nint, fnc, lab1, lab2,
                  lab3, natoms, nsym, a.iat1, a.iat2);
    }
  });
}

}  // namespace

void DerFockG1(DerFockG1Args& a, int first, int count) {
  const double cpu0 = cpusecs();
  const int printh = getivalf(key::printh);
  const int nsym = getivalf(key::nsym);
  // The count goes into the global twelcom even when a.plan supplies the plan that the pass runs
  // on.
  twelcom.nsym = nsym;
  PassStats stats;
  intreset(stats, "forc");
  // With first = 0 the range is 1..nsuper and count is ignored; first = 5 with count = 3 gives
  // blocks 5..7.
  const int b0 = first == 0 ? 1 : first;
  const int b1 = first == 0 ? a.nsuper : first + count - 1;
  const int natoms = getivalf(key::na);
  // An open-shell job takes the all-atom path whatever allat says. The null table pointer is what
  // tells derfock_pass to use the ordinary kernels.
  if (!a.rhf || a.allat) {
    derfock_pass(a, stats, b0, b1, printh, natoms, nsym, nullptr);
  } else {
    // The symmetry kernel is Hartree-Fock's: a functional would get nothing.
    if (a.idft != 0)
      fatalerr(1, "DerFockG1",
               "the unique-atom derivative Fock pass serves closed-shell Hartree-Fock only",
               a.idft);
    UniqueTables t;
    const int ncf = (a.plan ? *a.plan : twelcom).ncf;
    // These pointers refer to pool storage owned elsewhere; nothing is reserved or released here.
    // The lengths use at least one operation, so a job with nsym = 0 still asks for a non-empty
    // range.
    t.symfun = pool_ints(getivalf(key::SymFunPr), 7 * PoolWord(ncf)).data();
    t.oplist = pool_ints(getivalf(key::nsyo), std::max(nsym, 1)).data();
    t.symnu = pool_ints(getivalf(key::SymNuPr1), PoolWord(natoms) * std::max(nsym, 1)).data();
    op_sign_triples(nsym, t.oplist, t.signs.data());
    derfock_pass(a, stats, b0, b1, printh, natoms, nsym, &t);
  }
  if (printh >= 3) {
    // Both ends of the pass count, so atoms 4..6 give npass = 3, the middle dimension of the
    // accumulators.
    const int npass = a.iat2 - a.iat1 + 1;
    const int out = getivalf(key::iout);
    if (a.rhf) {
      io::write_line(out, " Derivative Fock after G(D0,g1)          ");
      PrFDER(a.fder, npass, a.ntri, a.thrint);
    } else {
      io::write_line(out, " Alpha derivative Fock after G(D0,g1)          ");
      PrFDER(a.fder, npass, a.ntri, a.thrint);
      io::write_line(out, " Beta derivative Fock after G(D0,g1)          ");
      PrFDER(a.fderB, npass, a.ntri, a.thrint);
    }
  }
  intstats(a.plan ? *a.plan : twelcom, stats, a.thrint, cpusecs() - cpu0, 0.0, "forc");
}

}  // namespace xal
