// One cycle of an optimisation: the coordinates (built, regenerated, or a
// fall-back to Cartesians), the transformation of gradient and Hessian,
// the step routine and the way back to Cartesians or z-matrix values.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/hessrot.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "molecule/zmatconv.h"
#include "optimizer/intcoords/consrep.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/jobs/optstate.h"
#include "optimizer/step/optstep.h"

namespace xal {

namespace {
// The entries are matched to the members of OptimizeServices by position, so the order here must
// follow the struct.
OptimizeServices real_services() { return {GetCARTZ, GetZINT, GetCART}; }
}  // namespace

// Returns a reference to one static table: an entry replaced by a caller is used by all later
// steps until optimize_services_reset puts the real routines back.
OptimizeServices& optimize_services() {
  static OptimizeServices s = real_services();
  return s;
}

void optimize_services_reset() { optimize_services() = real_services(); }

// Negative options mean "choose here". The default gdiis is 3 or 4: ndeg 12 with 20 atoms gives 4,
// with 3 atoms 3, and ndeg 1 is raised to 3. It is settled first because the default update
// depends on it; an explicit 0 stays 0.
void step_defaults(const optrec& o, int ndeg, int natoms, int& gdiis, int& update) {
  gdiis = o[opt::gdiis] < 0 ? std::max(3, std::min({4, ndeg, natoms})) : o[opt::gdiis];
  const bool ts = o[opt::transition_state] == 1;
  // A minimum search skips an update that would endanger positive
  // definiteness (a step along which the gradient falls gives y.dx < 0).
  update = o[opt::update] < 0 ? (ts && gdiis <= 0 ? 3 : 5) : o[opt::update];
}

bool steepest_descent(int natoms, const double* grad, double stol, bool ts, double& rmsgrad) {
  double ss = 0;
  for (int k = 0; k < 3 * natoms; ++k) ss += grad[k] * grad[k];
  // Divided by the atoms, not by the 3N components.
  rmsgrad = std::sqrt(ss / natoms);
  // A squared sum of 0.08 over 2 atoms gives rmsgrad 0.2; with stol 0.1 a minimum search returns
  // true and a transition-state search false. rmsgrad is set in both cases.
  return rmsgrad > stol && !ts;
}

namespace {

[[noreturn]] void internal_error() {
  intc::stop9("\n  ***ERROR*** Problems with Internal Coordinates\n              Terminating Optimization");
}
[[noreturn]] void lagrangian_error() {
  intc::stop9("\n  ***ERROR*** Problems with Lagrangian - Terminating Optimization");
}

void switching_warning(int iprnt) {
  if (iprnt >= 1) intc::out("**WARNING** Problems with Internal Coordinates\n  Switching to Cartesian Coordinates");
}

// The work array of a routine: what is left after the words taken.
struct Work {
  double* p;
  std::int64_t n;
  // Returns the remainder, not the words taken: those begin at p of the object it is called on,
  // which the caller must still have to reach them. The object itself is unchanged, so two takes
  // from the same one overlap.
  Work take(std::int64_t k, std::string_view tag) const {
    memneed(n, k, int(tag.size()), tag);
    return {p + k, n - k};
  }
};

std::string title(int oc, int ct, bool cons) {
  if (oc == 0) return cons ? "** CONSTRAINED OPTIMIZATION IN CARTESIAN COORDINATES **"
                           : "** GEOMETRY OPTIMIZATION IN CARTESIAN COORDINATES **";
  if (std::abs(oc) == 1) {
    static const char* plain[] = {"** GEOMETRY OPTIMIZATION IN DELOCALIZED INTERNAL COORDINATES **",
                                  "** SURFACE OPTIMIZATION IN DELOCALIZED INTERNAL COORDINATES **",
                                  "** GEOMETRY OPTIMIZATION IN DELOCALIZED CLUSTER COORDINATES **"};
    static const char* con[] = {"** CONSTRAINED OPTIMIZATION IN DELOCALIZED INTERNAL COORDINATES **",
                                "** CONSTRAINED SURFACE OPTIMIZATION IN DELOCALIZED INTERNAL COORDINATES **",
                                "** CONSTRAINED OPTIMIZATION IN DELOCALIZED CLUSTER COORDINATES **"};
    // Values outside 0 to 2 are clamped so that the index stays inside the tables; 5 prints the
    // cluster title.
    const int k = std::clamp(ct, 0, 2);
    return cons ? con[k] : plain[k];
  }
  if (std::abs(oc) == 2) return "** GEOMETRY OPTIMIZATION IN Z-MATRIX COORDINATES **";
  if (oc == 3) return "** LARGE MOLECULE OPTIMIZATION IN CARTESIAN COORDINATES **";
  return "** LARGE MOLECULE OPTIMIZATION IN DELOCALIZED INTERNAL COORDINATES **";
}

// The z-matrix variable map with ties signed by their meaning.
std::vector<int> signed_map(const OptState& s, int nz) {
  // Works on a copy, leaving the stored map unsigned. An entry 3 with zpar2[2] = -1.0 becomes -3;
  // the values 0 and 1000 are kept and never used as an index.
  std::vector<int> map(s.zmap.begin(), s.zmap.begin() + nz);
  for (int& m : map)
    if (m != 0 && m != 1000) m *= int(s.zpar2[std::size_t(std::abs(m) - 1)]);
  return map;
}

std::vector<std::string> element_symbols(int n, std::span<const std::string> lab) {
  std::vector<std::string> sym(static_cast<std::size_t>(n));
  // Passes exactly the first n labels; the list may be longer.
  atsymchk(n, lab.first(std::size_t(n)), sym);
  return sym;
}

}  // namespace

namespace {

// One cycle of OPTIMIZE: its options, work areas and coordinates, and what
// the stages hand on.
struct OptCycle {
  OptCycle(OptState& st, double e, bool& sd, double& rms, bool& cv);

  void build_coordinates();
  bool setup_call();
  void orient_and_symmetrise();
  void steepest_or_update();
  void print_header() const;
  void internal_transform();
  void cartesian_step();
  void zmatrix_step();
  void bfgs_step();
  void delocalised_step();
  void end_cycle();

  void to_cartesian_or_stop(bool allowed);
  bool back_to_cartesian();
  void give_up_internal(int to);
  void internal_hessian_to_cartesian();
  CartSystem cart_system() const {
    return {N, s.ndum, s.nfix, s.symbols, s.ifix.data(), s.ntrans, s.symops.data(), s.atimage.data()};
  }

  OptState& s;
  const double energy;
  bool& sdflag;
  double& rmsgrad;
  bool& cnvgd;
  // Must stay declared before iprnt, ts, oc, contype, hstate and mode: members are initialised in
  // order of declaration, and these read from it.
  optrec& o;
  const int N, n3, nt3, iprnt;
  const bool ts;
  // A reference into the stored options, like contype and hstate below, so a switch to Cartesians
  // or to penalty functions made in one cycle holds for the following ones.
  int& oc;
  int& contype;
  int& hstate;
  // A copy, unlike the references above; end_cycle writes it back, and then only for a transition
  // state.
  int mode;

  // Options and their defaults for this call.
  StepOptions so;
  double stol = 0.0, ctol = 0.0, linear = 0.0, bskal = 0.0, cutoff = 0.0;
  int regen = 0, ctype = 0, idtyp = 0;
  bool fullback = false, invhess = false;

  // Three 3N x 3N blocks for the symmetrisation and the update, then the rest.
  Work all, free;
  double *W1 = nullptr, *W2 = nullptr, *W3 = nullptr;
  std::int64_t lw = 0;
  double* w = nullptr;

  // What the coordinate (re)generation hands to the transformation.
  std::vector<double> Uold;
  // Filled by a cluster regeneration alone; in other cycles GetINT sees nmap 0, an empty pmap and
  // pchanged false.
  int npold = 0, nmap = 0;
  std::vector<int> pmap;
  bool pchanged = false;

  conrec con;
  int ihess = 0;
};

OptCycle::OptCycle(OptState& st, double e, bool& sd, double& rms, bool& cv)
    : s(st),
      energy(e),
      sdflag(sd),
      rmsgrad(rms),
      cnvgd(cv),
      o(st.opt),
      N(st.natoms),
      n3(3 * st.natoms),
      nt3(3 * (st.natoms + st.ndum)),
      iprnt(o[opt::print]),
      ts(o[opt::transition_state] == 1),
      oc(o[opt::optcoord]),
      contype(o[opt::contype]),
      hstate(o[opt::hessian]),
      mode(o[opt::mode]) {
  // Cleared at once, so the set-up call, which returns early, also reports no convergence.
  cnvgd = false;
  int gdiis = 0, update = 0;
  step_defaults(o, s.ndeg, N, gdiis, update);
  so.ts = ts;
  so.gdiis = gdiis;
  // Tolerances are stored as integers and scaled here: a gtol option of 300 becomes 3.0e-4, a
  // stepsize option of 300 a dmax of 0.3.
  so.gtol = o[opt::gtol] * 1e-6;
  so.dtol = o[opt::dtol] * 1e-6;
  so.etol = o[opt::etol] * 1e-8;
  so.dmax = o[opt::stepsize] * 1e-3;
  so.update = update;
  so.project = o[opt::project];
  so.modescreen = o[opt::usesym] == 1;
  so.iprnt = iprnt;
  stol = o[opt::stol] * 1e-3, ctol = o[opt::ctol] * 1e-6;
  linear = o[opt::linear] * physconst[0] / 180.0, bskal = o[opt::bskal] * 1e-3;
  cutoff = o[opt::cutoff] * 1e-6;
  regen = o[opt::regenerate], ctype = o[opt::coordtype], idtyp = o[opt::gradterm];
  fullback = o[opt::backtrans] == 1 || oc == 0;
  // backflag lives in the state, and internal_transform reads it to set fullback again, so this
  // choice outlasts the call.
  if (fullback) s.backflag = -1;
  // Fixed for the whole cycle: when bfgs_step falls back from oc 4 to 3, the value chosen for 4 is
  // still the one used.
  invhess = oc == 3 ? hstate == 0 : oc > 2 ? hstate != -2 : false;

  all = Work{s.work.data(), std::int64_t(s.work.size())};
  // For 10 atoms n3 is 30, so 3 * 900 + 1 = 2701 words are set aside. Everything later taken from
  // free starts behind W1, W2 and W3 and cannot overwrite them.
  free = all.take(3 * std::int64_t(n3) * n3 + 1, "OPTIMIZE");
  W1 = all.p;
  W2 = W1 + std::int64_t(n3) * n3;
  W3 = W2 + std::int64_t(n3) * n3;
  lw = free.n;
  w = free.p;
  npold = s.npold;
}

// Internal coordinates that cannot be built or transformed: Cartesians
// from here on, unless they were asked for or a chosen mode is followed.
void OptCycle::to_cartesian_or_stop(bool allowed) {
  // A negative oc permits the fall-back, a positive one stops the job, and so does a
  // transition-state search following a chosen mode.
  if (!(oc <= 0 && (!ts || mode < 1) && allowed)) internal_error();
  oc = 0;
  // The saved DIIS vectors belong to the internal coordinates and share their arrays with the
  // Cartesian step, so the history must start empty.
  s.ndiis = 0;
  switching_warning(iprnt);
}

// The internal coordinates: built on the set-up call, rebuilt every cycle
// with regeneration.
void OptCycle::build_coordinates() {
  const bool internal = std::abs(oc) == 1 || oc == 4;
  // ncycle is still the value of the previous call: -1 is the set-up call. At 0 the coordinates
  // have just been built, so the first real cycle does not regenerate them.
  if (!internal || !(s.ncycle == -1 || (regen >= 1 && s.ncycle != 0))) return;
  const int bmode = s.ncycle == -1 ? 2 : regen;
  if (iprnt >= 2)
    intc::out(s.ncycle < 1 ? "\n** GENERATION OF INTERNAL COORDINATES **"
                           : "\n** REGENERATION OF INTERNAL COORDINATES **");
  const int P = s.sz.P;
  const Work mw = free.take(24 * std::int64_t(P), "OPTIMIZE");
  primint old = opt_primitives(s);
  // Copied before MakeINTC overwrites umat; GetINT needs the old matrix beside the new one. npold
  // and the primitives in old are saved at this point for the same reason.
  if (regen >= 1) Uold.assign(s.umat.begin(), s.umat.begin() + std::ptrdiff_t(s.nprim) * s.ndeg);
  npold = s.nprim;
  // Mode 2 starts from a fresh set made with P; the other modes go on from the stored primitives.
  primint prim = bmode == 2 ? primint(P) : old;
  conrec cg = opt_constraints(s);
  if (bmode == 2 && s.ncycle != -1) {
    // The fixed-atom constraints of the last generation are made again.
    cg.ictyp.resize(std::size_t(s.ncons_user));
    cg.ic.resize(4 * std::size_t(s.ncons_user));
    cg.rcon.resize(std::size_t(s.ncons_user));
    cg.iprim.resize(std::size_t(s.ncons_user));
  }
  zmatmap zm;
  std::vector<int> bi(12 * std::size_t(P));
  // take has moved mw.p past the reserved words, so mw.p - 24P is free.p again; bd covers the
  // first 12P of them, and MakeINTC gets the rest of the pool from mw.p on.
  const std::span<double> bd(mw.p - 24 * std::int64_t(P), 12 * std::size_t(P));
  const bool cluster_regen = ctype > 1 && regen == 2 && s.ncycle > 0;
  int nlin = 0, nfull = 0, ierr = 0;
  // The fixed-coordinate count goes in without 3 for each dummy atom: nfix 9 with one dummy atom
  // passes 6.
  MakeINTC(N, s.symbols, s.xc.data(), s.nmol, s.mollist, s.pgroup, cg, s.nfix - 3 * s.ndum, s.ifix,
           s.nq, s.ntrans, iprnt, prim, nlin, s.ic, bmode, ctype, o[opt::notors], cutoff, bskal,
           linear, bd, bi, s.umat, s.pval, zm, mw.n, std::span<double>(mw.p, std::size_t(mw.n)), ierr,
           cluster_regen, nfull);
  // Only this combination stops with its own message; any other failure goes on to the choice
  // between Cartesians and a stop below.
  if (cluster_regen && ierr == -1 && nfull > 0)
    intc::stop9("\n  ***ERROR*** Too Many Primitives in Cluster Optimization\n"
                "              Suggest Restart with Current Geometry");
  if (ierr == 0 && cluster_regen) {
    // Sized for the old and new primitives together. The comparison needs old as it was before the
    // store below.
    pmap.assign(std::size_t(old.np + prim.np), 0);
    ChkPRIMSP(nlin, old, prim, pchanged, nmap, pmap);
  }
  if (ierr != 0) {
    // On failure nothing is stored, so the primitives and constraints in the state stay those of
    // the last generation.
    to_cartesian_or_stop(true);
  } else {
    opt_store_primitives(s, prim);
    opt_store_constraints(s, cg);
    opt_store_zmatmap(s, zm);
  }
}

// The cycle count; true on the set-up call (cycle 0), which only says which
// coordinates the optimisation uses.
bool OptCycle::setup_call() {
  // Must run after build_coordinates, which recognises the set-up call by -1. The first call goes
  // from -1 to 0 and returns true, the second makes 1 and does a full cycle.
  ++s.ncycle;
  if (s.ncycle != 0) return false;
  if (iprnt >= 2) {
    const char* what = nullptr;
    if (oc == 0) what = " OPTIMIZATION WILL USE CARTESIAN COORDINATES";
    if (std::abs(oc) == 1)
      what = ctype < 2 ? " OPTIMIZATION WILL USE DELOCALIZED INTERNAL COORDINATES"
                       : " OPTIMIZATION WILL USE DELOCALIZED CLUSTER COORDINATES";
    if (std::abs(oc) == 2) what = " OPTIMIZATION WILL USE Z-MATRIX COORDINATES";
    // The large-molecule choices 3 and 4 leave what null, and nothing is printed for them.
    if (what) intc::out(std::string("\n") + what);
  }
  return true;
}

// Orientation, symmetry, dummy atoms, fixed coordinates.
void OptCycle::orient_and_symmetrise() {
  bool rotated = false;
  ChkROT(s.rotmat, iprnt, 1e-5, rotated);
  // gold, dxc and the Hessian were kept from the previous cycle in the old orientation; without
  // the rotation they could not be combined with the new gradient in the updates.
  if (rotated && s.sz.Z == 0) {
    RotCOOR(N, s.rotmat, s.gold.data());
    RotCOOR(N, s.rotmat, s.dxc.data());
    double w9[9];
    RotHESS(N, s.rotmat, w9, s.hessc.data());
    // Only in a Cartesian optimisation do the DIIS arrays hold 3N vectors, one after another: for
    // 2 atoms the second starts at element 6. Internal ones do not turn with the molecule.
    if (oc == 0)
      for (int k = 0; k < s.ndiis; ++k) {
        RotCOOR(N, s.rotmat, s.diisx.data() + std::size_t(k) * n3);
        RotCOOR(N, s.rotmat, s.diisg.data() + std::size_t(k) * n3);
      }
  }
  symcart(N, s.ntrans, s.atimage.data(), s.symops.data(), W1, 1e-8, s.xc.data());
  symcart(N, s.ntrans, s.atimage.data(), s.symops.data(), W1, 1e-8, s.grad.data());
  if (hstate == 0) {
    SymHESS(N, s.ntrans, s.atimage.data(), s.symops.data(), s.hessc.data(), W2, W3, 1e-8, W1);
    // SymHESS leaves its result in W1, which is scratch that the Hessian update uses again, so it
    // is copied back here.
    std::copy_n(W1, std::size_t(n3) * n3, s.hessc.begin());
  }
  // Loaded after a possible regeneration has stored new constraints; the header and the step
  // routines of this cycle use this copy.
  con = opt_constraints(s);
  if (s.ndum > 0) DumPOS(s.ncycle, N, s.ndum, s.xc.data(), 8, s.dumatoms, con);
  // Fixed coordinates are zeroed here for Cartesians alone, and only when some remain beyond the 3
  // counted for each dummy atom.
  if (oc == 0 && s.nfix > 3 * s.ndum) ZapFIX(n3, s.ifix.data(), s.grad.data(), s.dxc.data(), s.hessc.data());
}

// The steepest-descent request; the Cartesian Hessian update.
void OptCycle::steepest_or_update() {
  sdflag = false;
  // With contype other than 0, rmsgrad is left for the step routine to set.
  if (contype == 0) sdflag = steepest_descent(N, s.grad.data(), stol, ts, rmsgrad);
  // A negative oc takes part too, so that the Cartesian Hessian is current if the internals fail
  // later. fullback still has its value from the constructor here; internal_transform may widen it
  // afterwards. gold and dxc must still be those of the previous cycle.
  if (hstate == 1 && oc <= 0 && !sdflag && fullback) {
    if (iprnt >= 2) intc::out("\n Cartesian Hessian Update");
    UpdHESS(n3, so.update, iprnt, s.dxc.data(), s.grad.data(), s.gold.data(), W1, W2, s.hessc.data());
  }
}

// The cycle header.
void OptCycle::print_header() const {
  if (iprnt < 2) return;
  const int iout = intc::iout();
  intc::out("\n\n" + title(oc, ctype, s.ncons > 0) +
            (ts ? "\n   Searching for a Transition State" : "\n   Searching for a Minimum") +
            "\n\n   Optimization Cycle: " + fmt::I(s.ncycle, 3));
  if (std::abs(oc) == 2) {
    PrnZMAT(iout, s.sz.Z, s.zsym, s.zval, s.ziz);
  } else {
    prtcoord(iout, 0, N + s.ndum, s.symbols, s.xc.data());
    intc::out("   Point Group: " + fmt::A(upper(s.pgroup), 4) + "  Number of degrees of freedom: " +
              fmt::I(s.ndeg, 3) + "\n");
  }
  intc::out("\n   Energy is " + fmt::F(energy, 16, 9) + "\n");
  if (s.nfix > 3 * s.ndum) PrFIXAT(iout, N, s.ifix);
  // con was loaded by orient_and_symmetrise, so the header has to come after it.
  if (s.ncons > 0) PrCONS(iout, N + s.ndum, s.xc.data(), con);
  if (iprnt >= 3) prtatoms(iout, N, s.symbols, s.grad.data());
}

// Gradient and Hessian in the internal coordinates; the geometry kept.
void OptCycle::internal_transform() {
  ihess = hstate;
  if (std::abs(oc) == 1 || oc == 4) {
    // The gradient of the last cycle must be saved before GetINT writes the new one into gint.
    std::copy_n(s.gint.begin(), s.ndeg, s.goldint.begin());
    primint prim = opt_primitives(s);
    // Without a regeneration in this call the old transformation is simply the current one.
    if (Uold.empty()) Uold.assign(s.umat.begin(), s.umat.begin() + std::ptrdiff_t(s.nprim) * s.ndeg);
    // At least one element, so that data() gives a usable pointer when there are no constraints.
    std::vector<int> map(std::size_t(std::max(s.ncons, 1)), 0);
    int ierr = 0;
    GetINT(s.ncycle, N, s.symbols, s.xc.data(), s.pgroup, s.ndeg, con, map, s.ncint, sdflag, iprnt,
           ihess, so.update, idtyp, s.grad.data(), s.hessc.data(), prim, npold, nmap, pmap.data(),
           pchanged, regen, bskal, s.nfree, s.umat.data(), s.pval.data(), s.pmat.data(), Uold.data(),
           s.backflag, s.iunit, s.goldint.data(), s.dint.data(), s.intval.data(), s.gint.data(),
           s.hint.data(), free.n, free.p, ierr);
    // Evaluated after GetINT, which is handed backflag and ncint. Active constraints, more than
    // one symmetry operation or a ctype above 0 each force the full back-transformation.
    fullback = fullback || s.backflag == -1 || s.ncint > 0 || s.ntrans > 1 || ctype > 0;
    if (ierr != 0) {
      // Falling back is allowed only together with the full back-transformation; otherwise the job
      // stops.
      to_cartesian_or_stop(fullback);
    } else {
      opt_store_primitives(s, prim);
      s.npold = prim.np;
      // Stored for ChkCONS, which receives icskip in delocalised_step.
      std::copy_n(map.begin(), s.ncons, s.icskip.begin());
      // On the first cycle the entries behind the coordinates start at zero: with ndeg 12 and 2
      // constraints these are elements 12 and 13. It must follow GetINT, which works on intval.
      if (s.ncycle == 1 && s.ncint > 0)
        std::fill_n(s.intval.begin() + s.ndeg, s.ncons, 0.0);
    }
  }
  // Taken before any step routine changes xc.
  std::copy_n(s.xc.begin(), n3, s.xold.begin());
  // GetINT may have changed ihess, so the step options get its value only now.
  so.hessian = ihess;
}

// Cartesian steps: plain, Lagrange multipliers, penalty functions.
void OptCycle::cartesian_step() {
  const CartSystem cs = cart_system();
  if (contype == 0) {
    OPTCART(s.ncycle, cs, so, s.ndiis, mode, energy, s.eold, s.xc.data(), s.grad.data(),
            s.hessc.data(), s.dxc.data(), s.diisx.data(), s.diisg.data(), s.modevec.data(), sdflag,
            lw, w, rmsgrad, cnvgd);
    return;
  }
  // At most three passes. From contype -1 a failed OPTCON leads to -2 and OPTPEN; if that
  // converges, contype 1 runs OPTCON once more, where another failure stops the job.
  for (;;) {
    if (std::abs(contype) == 1) {
      int ierr = 0;
      OPTCON(s.ncycle, cs, con, so, mode, energy, s.eold, s.xc.data(), s.grad.data(), s.hessc.data(),
             s.dxc.data(), s.modevec.data(), s.lagcyc, s.ehist.data(), s.chist.data(), s.nosc,
             s.losc, lw, w, rmsgrad, cnvgd, ierr);
      if (ierr == 0) return;
      if (contype == 1 || ts) lagrangian_error();
      contype = -2;
      if (iprnt >= 1) intc::out("**WARNING** Problems with Lagrangian - Switching to Penalty functions");
      continue;
    }
    if (std::abs(contype) != 2) return;
    // OPTPEN works on grad, and the tidying pass needs the true gradient back; modevec serves as
    // the store until then.
    if (contype == -2) std::copy_n(s.grad.begin(), n3, s.modevec.begin());
    OPTPEN(s.ncycle, cs, con, so, s.ndiis, energy, s.eold, s.xc.data(), s.grad.data(), s.hessc.data(),
           s.dxc.data(), s.diisx.data(), s.diisg.data(), lw, w, rmsgrad, cnvgd);
    // With contype 2 the penalty result is final; -2 goes on to the multiplier pass once it has
    // converged.
    if (!cnvgd || contype == 2) return;
    if (iprnt >= 1) intc::out("\n** Tidying up geometry using Lagrange multiplier algorithm **");
    contype = 1;
    cnvgd = false;
    // The multiplier pass starts afresh: a unit Hessian, the saved gradient, and zero multipliers
    // behind the real and dummy coordinates. For 5 atoms and 1 dummy, nt3 is 18, so they begin at
    // element 18.
    unitmat(n3, 1.0, s.hessc.data());
    std::copy_n(s.modevec.begin(), n3, s.grad.begin());
    std::fill_n(s.xc.begin() + nt3, s.ncons, 0.0);
    s.lagcyc = s.nosc = 0;
  }
}

// Back to Cartesians after an internal step; false when it failed.
bool OptCycle::back_to_cartesian() {
  primint prim = opt_primitives(s);
  // dxc holds the old geometry during the conversion: DispPREV needs it on success, and
  // give_up_internal restores xc from it on failure.
  std::copy_n(s.xc.begin(), n3, s.dxc.begin());
  int ierr = 0;
  if (!fullback) {
    // This shorter route relies on the z-matrix map that build_coordinates stored.
    const zmatmap zm = opt_zmatmap(s);
    optimize_services().GetCARTZ(N, s.ndeg, s.intval.data(), s.dint.data(), prim, s.umat.data(), iprnt,
                                 s.pval.data(), zm, s.xc.data(), lw, w, ierr);
  } else {
    double f = 1.0;
    optimize_services().GetCART(N, s.ndeg, s.intval.data(), s.dint.data(), prim, s.umat.data(),
                                s.ntrans, s.symops.data(), s.atimage.data(), bskal, iprnt, f,
                                s.xc.data(), lw, w, ierr);
  }
  // Stored before the error test, so the state takes over prim after a failed conversion as well.
  opt_store_primitives(s, prim);
  if (ierr != 0) return false;
  if (iprnt >= 2) prtcoord(intc::iout(), 0, N, s.symbols, s.xc.data());
  DispPREV(n3, iprnt, s.xc.data(), s.dxc.data());
  return true;
}

// A failed back-transformation: the stop, or Cartesians from here on.
void OptCycle::give_up_internal(int to) {
  // Unlike to_cartesian_or_stop, this lets oc 4 pass, since bfgs_step can go on with a Cartesian
  // step.
  if (oc == 1 || (ts && mode > 0)) internal_error();
  oc = to;
  s.ndiis = 0;
  // The caller takes a Cartesian step in the same cycle, so xc must be the geometry that the
  // energy and gradient belong to.
  std::copy_n(s.dxc.begin(), n3, s.xc.begin());
  switching_warning(iprnt);
}

// The z-matrix step: the variables' gradient and Hessian, the step, the
// new z-matrix values.
void OptCycle::zmatrix_step() {
  const int Z = s.sz.Z, nz = zmat_params(Z);
  // Saved before GetZINT fills gint with the new gradient.
  std::copy_n(s.gint.begin(), s.nzvar, s.goldint.begin());
  const std::vector<int> map = signed_map(s, nz);
  const std::vector<std::string> zs = element_symbols(Z, s.zsym);
  // With Z 4 and nz 6 this sets aside 18 words: xz takes the first 12 and zpar the last 6. GetZINT
  // and OPTINT get their scratch from zx, behind both.
  const Work zx = free.take(3 * std::int64_t(Z) + nz, "OPTIMIZE");
  double* xz = free.p;
  double* zpar = xz + 3 * Z;
  int ierr = 0;
  optimize_services().GetZINT(Z, N, nz, s.nzvar, iprnt, ihess, zs, s.zval.data(), s.ziz.data(),
                              map.data(), idtyp, s.grad.data(), s.hessc.data(), s.rotmat, xz, zpar,
                              s.intval.data(), s.gint.data(), s.hint.data(), zx.n, zx.p, ierr);
  // There is no fall-back to Cartesians on this route.
  if (ierr != 0) internal_error();
  // GetZINT may change ihess, so the value set in internal_transform is replaced before the step.
  so.hessian = ihess;
  OPTINT(s.ncycle, s.nzvar, so, s.ndiis, mode, energy, s.eold, s.intval.data(), s.gint.data(),
         s.goldint.data(), s.hint.data(), s.dint.data(), s.diisx.data(), s.diisg.data(),
         s.modevec.data(), sdflag, zx.n, zx.p, rmsgrad, cnvgd);
  // Needs zpar from GetZINT and the variables OPTINT has just moved; the new geometry ends up in
  // zval, not in xc.
  BackToZ(Z, nz, s.nzvar, map.data(), s.intval.data(), zpar, s.zval.data());
}

// The large-molecule step: Cartesian (3), or internal (4) with the way back
// and the Cartesian fall-back.
void OptCycle::bfgs_step() {
  auto cartesian = [&] {
    optbfgs(s.ncycle, n3, so, invhess, energy, s.eold, s.xc.data(), s.grad.data(), s.gold.data(),
            s.hessc.data(), W1, W2, s.dxc.data(), rmsgrad, cnvgd);
  };
  if (oc == 3) {
    cartesian();
    return;
  }
  optbfgs(s.ncycle, s.ndeg, so, invhess, energy, s.eold, s.intval.data(), s.gint.data(),
          s.goldint.data(), s.hint.data(), W1, W2, s.dint.data(), rmsgrad, cnvgd);
  // A converged step needs no conversion, so xc stays as it was. After a failure the Cartesian
  // step uses the restored xc with gold, which end_cycle has not yet overwritten.
  if (!cnvgd && !back_to_cartesian()) {
    give_up_internal(3);
    cartesian();
  }
}

// The step in delocalised internal coordinates (the constraints' targets
// driven when they are not met), the way back, the Cartesian Hessian.
void OptCycle::delocalised_step() {
  std::vector<int> ifl(std::size_t(std::max(s.ncons, 1)));
  std::vector<double> dev(std::size_t(std::max(s.ncons, 1)));
  bool notsat = false;
  ChkCONS(N + s.ndum, s.ncons, s.xc.data(), s.ictyp.data(), s.rcon.data(), s.iconat.data(),
          s.icskip.data(), ctol, iprnt, ifl.data(), dev.data(), notsat);
  if (!notsat) {
    const int nf = s.nfree;
    const Work hw = free.take(std::int64_t(nf) * nf, "OPTINT");
    // OPTINT is given dimension nf, while hint has dimension ndeg. With ndeg 12 and nf 10 the
    // leading 10 by 10 block is packed into 100 words of its own, leaving hint intact.
    CpyMAT(nf, s.ndeg, nf, s.hint.data(), free.p);
    // The satisfied constraints must not move: with nf 10 and ncint 2, elements 10 and 11 of the
    // step are zero when the back-transformation reads dint.
    std::fill_n(s.dint.begin() + nf, s.ncint, 0.0);
    OPTINT(s.ncycle, nf, so, s.ndiis, mode, energy, s.eold, s.intval.data(), s.gint.data(),
           s.goldint.data(), free.p, s.dint.data(), s.diisx.data(), s.diisg.data(), s.modevec.data(),
           sdflag, hw.n, hw.p, rmsgrad, cnvgd);
  } else {
    int ierr = 0;
    // Works in all ndeg coordinates, because the deviations in dev have to be driven out along the
    // constrained ones too.
    OPTINTL(s.ncycle, s.ndeg, s.nfree, s.ncint, so, mode, energy, s.eold, ifl.data(), dev.data(),
            s.intval.data(), s.gint.data(), s.hint.data(), s.dint.data(), s.modevec.data(), lw, w,
            rmsgrad, cnvgd, ierr);
    if (ierr != 0) lagrangian_error();
  }
  if (!cnvgd && !back_to_cartesian()) {
    // Sets oc to 0 and restores xc, which the Cartesian step below relies on.
    give_up_internal(0);
    cartesian_step();
  } else if (cnvgd || o[opt::hcnvrt] == 1) {
    // Done at convergence, or in every cycle when hcnvrt is 1; not after a fall-back, where the
    // Cartesian step has its own Hessian.
    internal_hessian_to_cartesian();
  }
}

// The internal Hessian carried back to the Cartesian one.
void OptCycle::internal_hessian_to_cartesian() {
  primint prim = opt_primitives(s);
  // For 20 primitives, ndeg 12 and n3 18 this is 360 + 2 * 216 + 1 = 793 words, split into BP, S
  // and Sm in that order.
  const std::int64_t need = std::int64_t(prim.np) * n3 + 2 * std::int64_t(s.ndeg) * n3 + 1;
  memneed(lw, need, 8, "OPTIMIZE");
  double* BP = w;
  double* S = BP + std::int64_t(prim.np) * n3;
  double* Sm = S + std::int64_t(s.ndeg) * n3;
  // S and BP are each passed twice, so two pairs of arguments share storage; HesINT2C must be done
  // with the first use before it fills the second.
  HesINT2C(N, s.ndeg, idtyp, iprnt, s.xc.data(), s.gint.data(), s.hint.data(), prim, bskal,
           s.umat.data(), BP, S, Sm, S, BP, s.hessc.data());
}

// End of every cycle: the gradient and energy kept, the mode followed.
void OptCycle::end_cycle() {
  // Comes last in the cycle, since the Hessian updates compare grad with the gold of the cycle
  // before. The set-up call returns earlier and leaves gold and eold alone.
  std::copy_n(s.grad.begin(), n3, s.gold.begin());
  s.eold = energy;
  if (ts) o[opt::mode] = mode;
}

}  // namespace

// The stages depend on this order: each leaves its results in the cycle object or in s for the
// next, and the set-up call ends after the coordinates have been built.
void OPTIMIZE(OptState& s, double energy, bool& sdflag, double& rmsgrad, bool& cnvgd) {
  OptCycle c(s, energy, sdflag, rmsgrad, cnvgd);
  c.build_coordinates();
  if (c.setup_call()) return;
  c.orient_and_symmetrise();
  c.steepest_or_update();
  c.print_header();
  c.internal_transform();
  // oc is read only now because internal_transform may have set it to 0. Of the remaining values,
  // 2 and -2 take the z-matrix step, 3 and 4 the large-molecule step, 1 and -1 the delocalised
  // one.
  if (c.oc == 0)
    c.cartesian_step();
  else if (std::abs(c.oc) == 2)
    c.zmatrix_step();
  else if (c.oc >= 3)
    c.bfgs_step();
  else
    c.delocalised_step();
  c.end_cycle();
}

}  // namespace xal
