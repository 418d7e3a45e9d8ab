/*
 * Builds the one-electron share of the Hessian H and of the per-atom derivative Fock and overlap
 * records, then the one-electron dipole derivatives. H takes up its terms one after another
 * through contribution. After the first term the records are worked in batches of unique atoms:
 * read, extended, written back, and finally carried over to the image atoms. The batch buffers sit
 * on the pool stack, so the count given to each relmem has to match the blocks taken since. The
 * electronic Hessian terms at the end contract with a density summed over both spins.
 */
#include "derivatives/hessian/hesone.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "derivatives/hessian/fder1e.h"
#include "derivatives/hessian/fderpass.h"
#include "derivatives/hessian/hes2e1.h"
#include "derivatives/hessian/hesnuc.h"
#include "derivatives/hessian/hesovlkin.h"
#include "derivatives/hessian/hessvc.h"
#include "derivatives/hessian/vnehess.h"
#include "derivatives/force/prmemav.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "molecule/geometry.h"

namespace xal {

namespace {

constexpr int kFock1 = 61, kOver1 = 62, kFock1B = 71;

// The hook lives in a function-local static, built on first use, so set_hess_term_hook works
// whatever the order in which static objects are initialised.
HessTermHook& term_hook() {
  static HessTermHook hook;
  return hook;
}

// A contribution added to H by `add`: printed at print level 2 and shown
// to the hook alone.
template <class Add>
void contribution(int no, const char* title, int na, int printh, double* H, Add add) {
  std::vector<double> before;
  const std::size_t n = 3 * std::size_t(na);
  // The copy takes (3 na)^2 reals, 810000 for 300 atoms, so it is made when a hook is installed
  // and otherwise left out.
  if (term_hook()) before.assign(H, H + n * n);
  add();
  if (term_hook()) {
    // add accumulates into the shared H, so the term by itself is the change: an element going
    // from 1.5 to 1.2 reaches the hook as -0.3.
    for (std::size_t e = 0; e < n * n; ++e) before[e] = H[e] - before[e];
    term_hook()(no, before.data(), na);
  }
  // What is printed is H as it stands after this term, earlier terms included, unlike the
  // difference the hook gets.
  if (printh >= 2) PrHess33(H, na, 1.0, title);
}

void print_pass(int printh, bool closed, const char* what, int nat, int ntri, const double* FA,
                const double* FB) {
  if (printh < 3) return;
  const std::string w(what);
  if (closed) {
    io::write_line(6, " Derivative Fock after 1st-order " + w);
    PrFDER(FA, nat, ntri, 1.0);
    return;
  }
  io::write_line(6, " Alpha derivative Fock after 1st-order " + w);
  PrFDER(FA, nat, ntri, 1.0);
  io::write_line(6, " Beta derivative Fock after 1st-order " + w);
  PrFDER(FB, nat, ntri, 1.0);
}

}  // namespace

void set_hess_term_hook(HessTermHook hook) { term_hook() = std::move(hook); }

void HesOneE(bool closed, int ictr) {
  matreset();
  matmark();
  const double c0 = cpusecs(), w0 = wallsecs();
  const int sw1 = int(extfield[0]), sw2 = int(extfield[1]);
  const double* F = extfield + 2;
  double* H = bl(getivalf(key::lhess));
  const double* densi = bl(getivalf(key::ldensi));
  const double* dewsi = bl(getivalf(key::ldewsi));
  const double* densB = closed ? nullptr : bl(getivalf(key::ldensB));
  const int npsp = getivalf(key::npsp);
  const int na = getivalf(key::na), ncf = getivalf(key::ncf), ncs = getivalf(key::ncs);
  const int ntri = ncf * (ncf + 1) / 2;
  const int* inx = pool_ints(ictr, 12 * PoolWord(ncs)).data();
  const double* basdat = bl(getivalf(key::ibas));
  const double* xnuc = bl(getivalf(key::inuc));
  const int printh = getivalf(key::printh);

  contribution(2, "+ contr. no=2 : nuclear repulsion", na, printh, H,
               [&] { HesNucRep(na, xnuc, H); });

  const int natunq = getivalf(key::natunq);
  const int* listunq = pool_ints(getivalf(key::listunq), natunq).data();
  const int* listrea = pool_ints(getivalf(key::listrea), na).data();
  int npass = 0, natpass = 0;
  FderPasses(-5, closed, natunq, ntri, npass, natpass);
  fder_pass_count("Hder will be calculated in ", npass);
  std::vector<int> table(2 * std::size_t(npass));
  FderPassTab(natunq, natpass, npass, table.data());

  for (int p = 1; p <= npass; ++p) {
    // Both ends are 1-based places in the list of unique atoms, not atom numbers; listunq goes
    // along with the record calls to turn a place into an atom.
    const int first = table[2 * std::size_t(p - 1)], last = table[2 * std::size_t(p - 1) + 1];
    const int nat = last - first + 1;
    fder_pass_line("Constructing Hder matrices", p, nat);
    // One spin's block holds three packed triangles an atom: 2 atoms and 4 functions give 3 * 2 *
    // 10 = 60 reals. The PoolWord casts keep the product out of int arithmetic.
    const PoolWord len = 3 * PoolWord(nat) * ntri, t3 = 3 * PoolWord(ntri);
    PoolWord ifa = 0, ifb = 0, iscr = 0;
    getmem(len, ifa);
    double* FA = bl(ifa);
    getmem(t3, iscr);
    // FA starts from what unit 61 already holds, not from zero, so the records must exist before
    // this call and the parts below add to them.
    FderRdUnq(kFock1, ntri, first, last, FA, bl(iscr), listunq);
    relmem(1);
    double* FB = nullptr;
    if (!closed) {
      getmem(len, ifb);
      FB = bl(ifb);
      getmem(t3, iscr);
      FderRdUnq(kFock1B, ntri, first, last, FB, bl(iscr), listunq);
      relmem(1);
    }
    if (closed)
      FderKin(first, last, inx, sw1, sw2, F, basdat, ncs, listrea, FA);
    else
      FderKinU(first, last, inx, sw1, sw2, F, basdat, ncs, listrea, FA, FB);
    print_pass(printh, closed, "Kinetic ", nat, ntri, FA, FB);
    if (closed)
      FderVne(na, first, last, inx, basdat, xnuc, ncs, listrea, FA);
    else
      FderVneU(na, first, last, inx, basdat, xnuc, ncs, listrea, FA, FB);
    print_pass(printh, closed, "Ele-Nuc  ", nat, ntri, FA, FB);
    if (npsp != 0) {
      // A closed shell has no FB, so FA stands in for the beta argument instead of a null pointer.
      hessvc().pspfderd(closed, na, first, last, npsp, ncf, ncs, inx, xnuc, basdat, listrea, FA,
                        closed ? FA : FB);
      print_pass(printh, closed, "Pseudopot", nat, ntri, FA, FB);
    }
    getmem(t3, iscr);
    FderWrUnq(kFock1, ntri, first, last, FA, bl(iscr), listunq);
    if (!closed) FderWrUnq(kFock1B, ntri, first, last, FB, bl(iscr), listunq);
    relmem(1);
    // FA now changes from Fock to overlap derivatives, so this must stay behind the write to unit
    // 61. Overlap does not depend on spin, hence one set of records and no use of FB.
    std::fill(FA, FA + len, 0.0);
    FderOvl(first, last, inx, basdat, ncs, listrea, FA);
    if (printh >= 3) {
      io::write_line(6, " 1st-order Overlap          ");
      PrFDER(FA, nat, ntri, 1.0);
    }
    getmem(t3, iscr);
    FderWrUnq(kOver1, ntri, first, last, FA, bl(iscr), listunq);
    // Releases the scratch block, FA and, for an open shell, FB, leaving the pool as the pass
    // found it.
    relmem(closed ? 2 : 3);
  }

  const int nsym = getivalf(key::nsym);
  if (nsym != 0) {
    const int* symfun = pool_ints(getivalf(key::SymFunPr), 7 * PoolWord(ncf)).data();
    const int* symnu = pool_ints(getivalf(key::SymNuPr1), PoolWord(na) * nsym).data();
    const int* nsyo = pool_ints(getivalf(key::nsyo), nsym).data();
    PoolWord iscr = 0;
    getmem(6 * PoolWord(ntri), iscr);
    // The beta unit comes last, so the break for a closed shell skips nothing else.
    for (int unit : {kOver1, kFock1, kFock1B}) {
      if (unit == kFock1B && closed) break;
      FderSymGen(unit, 0, nsym, ncf, ntri, na, bl(iscr), nsyo, symfun, symnu, natunq, listunq);
    }
    relmem(1);
  }

  const double* D0 = densi;
  PoolWord isum = 0;
  // The terms below need the total density. For a closed shell densi is used as it is; for an open
  // shell alpha and beta are added in a pool block that stays alive until after the dipole
  // derivatives.
  if (!closed) {
    getmem(ntri, isum);
    std::fill(bl(isum), bl(isum) + ntri, 0.0);
    vecadd3(ntri, densi, densB, bl(isum));
    D0 = bl(isum);
  }
  contribution(3, "+ contr. no=3 : S2*W0 + T2*D0    ", na, printh, H,
               [&] { HesOvlKin(na, inx, sw1, sw2, F, basdat, ncs, D0, dewsi, H); });
  contribution(4, "+ contr. no=4 :         V2*D0    ", na, printh, H,
               [&] { VneHess(na, inx, basdat, xnuc, ncs, D0, H); });
  if (npsp != 0)
    contribution(5, "+ contr. no=5 : Pseudopotentials ", na, printh, H, [&] {
      hessvc().psphessd(na, npsp, ncf, ncs, inx, xnuc, basdat, D0, H);
    });

  const int nad = getivalf(key::na);
  PoolWord idip = 0;
  getmem(9 * PoolWord(nad), idip);
  DipDer1E(nad, inx, basdat, ncs, D0, bl(idip));
  // Gives back the dipole block and, for an open shell, the summed density, so D0 must not be used
  // after this point.
  relmem(closed ? 1 : 2);
  hess_time_line("1e part of hessian  =", c0, w0);
  matremark();
}

}  // namespace xal
