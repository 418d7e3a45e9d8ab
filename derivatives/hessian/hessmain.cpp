/*
 * Computes the analytic Hessian of one finished SCF job by driving a chain of stages on a single
 * HessRun object, with hessmain as the entry. The stages share the Hessian H, the other
 * zeroth-order arrays and the counts through HessRun, and pass arrays to outside routines through
 * pool offsets stored under named keys. Terms at fixed density come first, then the CPHF solution
 * for the symmetry-unique atoms, the response term with symmetry completion, and the dipole
 * derivatives and result files. The basis is segmented before the work files are sized and
 * restored at the end, where the pool, the keys and the atom count also return to their former
 * state.
 */
#include "derivatives/hessian/hessmain.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/segbasis.h"
#include "derivatives/cphf/cphfhess.h"
#include "derivatives/cphf/cphfkern.h"
#include "derivatives/hessian/cphffiles.h"
#include "derivatives/hessian/cphfio.h"
#include "derivatives/hessian/dfeig.h"
#include "derivatives/hessian/dipder.h"
#include "derivatives/hessian/hes2e1.h"
#include "derivatives/hessian/hes2e.h"
#include "derivatives/hessian/hesone.h"
#include "derivatives/hessian/hesresp.h"
#include "derivatives/hessian/hessdft.h"
#include "derivatives/hessian/hessopt.h"
#include "derivatives/hessian/hessvc.h"
#include "derivatives/hessian/unqat.h"
#include "derivatives/force/prmemav.h"
#include "derivatives/force/symops.h"
#include "dft/xcfunset.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"
#include "jobfiles/control.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/fileio.h"
#include "jobfiles/resultsec.h"
#include "jobfiles/symfile.h"
#include "derivatives/force/ldcommon.h"

namespace xal {

namespace {

constexpr const char* kModule = "Analytical Hessian Module";
constexpr int kControl = 1;
// Run counter handed to ldcommon; it outlives a run and goes back to 0 only in hess_steps_reset.
int ncall = 0;

// Positional initialisation: the entries must keep the order of the fields in HessSteps.
constexpr HessSteps kStart{
    hess2e1,
    HesOneE,
    WrScrDen0,
    cphfhess,
    HesCphfUnq,
    HesCphfAll,
    FlagUnqAt,
    DipDerHess};
// Working copy that the stages call through; a replacement made via hess_steps() stays in force
// for later runs until hess_steps_reset.
HessSteps steps = kStart;
HessStepHook step_hook = nullptr;

void show(const char* step, const double* H, int N) {
  if (step_hook) step_hook(step, H, N);
}

// Reads from whichever file is open on unit 1, so the caller opens .control or .sym first. The
// result starts at 0, which is what comes back if rdcntrl leaves it untouched.
int control_int(std::string_view key) {
  int i = 0;
  double r = 0.0;
  std::string c;
  rdcntrl(kControl, int(key.size()), key, 1, i, r, c);
  return i;
}

void open_control() {
  jfio::open_or_fail(kControl, jfio::job_file(".control"), io::Status::Old, kModule);
}

// A pool array of n words under its key.
double* take(std::string_view key, long long n) {
  // The pool index goes under the key and the address to the caller, so routines that receive no
  // pointer can still find the array.
  int at = 0;
  getmem(n, at);
  setival(key, at);
  return bl(at);
}

// Must list every key passed to take, since finish deletes exactly these. The B keys exist only
// for an open shell, hence the existence test there.
constexpr std::string_view kArrayKeys[] = {key::lhess,   key::lsmat, key::ldensi, key::ldensB,
                                           key::lfock0,  key::lfock0B, key::ldewsi, key::lvec,
                                           key::lval,    key::lvecB, key::lvalB};

}  // namespace

HessSteps& hess_steps() { return steps; }
void hess_steps_reset() {
  steps = kStart;
  ncall = 0;
  step_hook = nullptr;
}
void set_hess_step_hook(HessStepHook hook) { step_hook = hook; }

namespace {

// One run of the module: the counts and arrays the steps hand on.
struct HessRun {
  void start();
  void options();
  void zeroth_order_arrays();
  void segment_basis();
  void work_files();
  void fixed_density_terms();
  void point_group();
  void cphf_stage();
  void response_term();
  void symmetry_completion();
  void dipoles_and_files();
  void finish();

  // State needed to undo the run: the two saved symmetry offsets, the pool index of the shell
  // table, and the number of pool blocks from ldcommon that finish releases.
  int symfun0 = 0, symsh0 = 0, ictr = 0, lifts = 0;
  int natoms = 0, mult = 0, nalpha = 0, nbeta = 0, idft = 0, nd1 = 0, nd2 = 0, N = 0;
  bool closed = true;
  int ncf = 0, ntri = 0;
  // 3N held in 64 bits, so that n3 * n3 is formed without int overflow when the Hessian and its
  // work matrices are sized.
  long long n3 = 0;
  double* H = nullptr;
  int nL = 0, ngc = 0;
  bool seggc = false;
  int ncs2 = 0;
  const int* inx = nullptr;
  int printh = 0;
  double ax = 1.0;
  int ntrans = 1, nunq = 0;
  std::span<int> unique, images;
  std::span<double> ops;
  bool converged = true;
};

// 1. - 5. The symmetry images the segmentation changes, the module record;
// refusals and the molecule's counts.
void HessRun::start() {
  symfun0 = getivalf(key::SymFunPr);
  symsh0 = getivalf(key::SymShPr);
  ++ncall;
  lifts = ldcommon(ncall, ictr);
  if (ivalexf(key::cosmo) && getivalf(key::cosmo) != 0)
    fatalerr(13, kModule, "Cannot do analytical Hessian with COSMO Solvation Model");
  open_control();
  natoms = control_int("$natoms");
  mult = control_int("$multiplicity");
  nalpha = control_int("$nalpha");
  nbeta = control_int("$nbeta");
  RdDFT(kControl, idft);
  cntrl_ndummy(kControl, nd1, nd2);
  jfio::close(kControl);
  // From here on the atom count excludes both kinds of dummies: 5 atoms with nd1 = 1 and nd2 = 1
  // give N = 3. The key and twelcom.na carry this smaller number until finish puts natoms back.
  N = natoms - nd1 - nd2;
  setival(key::ndum1, nd1);
  setival(key::na, N);
  twelcom.na = N;
  if (nalpha == 0) fatalerr(1, kModule, "There Are No Electrons!");
}

// 6. Options; what this build cannot do is refused before any work.
void HessRun::options() {
  // Closed-shell jobs are recognised by nbeta = 0, with nalpha then counting the occupied
  // orbitals. A singlet with nbeta above 0 takes the open-shell path.
  closed = nbeta == 0 && mult == 1;
  RdHessOpt(idft, closed);
  ncf = twelcom.ncf;
  // Length of a packed triangle, e.g. 28 for ncf = 7. The product is formed in int, which holds it
  // up to ncf = 46340.
  ntri = ncf * (ncf + 1) / 2;
  n3 = 3LL * N;
}

// 8. - 10. The Hessian, then the zeroth-order arrays above a mark.
void HessRun::zeroth_order_arrays() {
  // Taken below the mark, so the relmark in finish leaves it and a separate relmem(1) gives it
  // back.
  H = take(key::lhess, n3 * n3);
  std::fill(H, H + n3 * n3, 0.0);
  mmark();
  take(key::lsmat, ntri);
  take(key::ldensi, ntri);
  if (!closed) take(key::ldensB, ntri);
  take(key::lfock0, ntri);
  if (!closed) take(key::lfock0B, ntri);
  take(key::ldewsi, ntri);
  take(key::lvec, 1LL * ncf * ncf);
  take(key::lval, ncf);
  if (!closed) {
    take(key::lvecB, 1LL * ncf * ncf);
    take(key::lvalB, ncf);
  }
  // Receives only counts, so the arrays have to be registered under their keys before this call.
  read_dfeig(closed, ncf, nalpha, nbeta);
  setival(key::nocc, nalpha);
  if (!closed) setival(key::noccB, nbeta);
}

// 11. sp shells and small general contractions segmented for the
// derivative codes.
void HessRun::segment_basis() {
  const int ncs = getivalf(key::ncs);
  twelcom.ncs = ncs;
  int maxtype = 0, maxgc = 0;
  // The shell table holds 12 integers per shell. The call yields the counts of shells to split, nL
  // and ngc, which finish needs again to restore the basis.
  baslim(ncs, pool_ints(ictr, 12LL * ncs).data(), nL, ngc, maxtype, maxgc);
  if (nL > 0) SegLsh(closed, bl(1), pool_ints(ictr, 12LL * ncs).data(), ictr, nL, "hessian");
  seggc = ngc > 0 && maxtype <= 2 && maxgc <= 2;
  // The shell count is read afresh because splitting the sp shells may have changed it. The flag
  // seggc is kept so that finish undoes this step only if it was done.
  if (seggc) SegGcsh(closed, bl(1), pool_ints(ictr, 12LL * getivalf(key::ncs)).data(), ictr, ngc, "hessian");
  // The shell table of the segmented basis (a new pool array when split).
  ncs2 = getivalf(key::ncs);
  inx = pool_ints(ictr, 12LL * ncs2).data();
}

// 12. - 13. Work files, the integral package's operations, unique atoms.
void HessRun::work_files() {
  io::flush(getivalf(key::iout));
  // Comes after the segmentation, since the files are laid out for the ncs2 shells of the split
  // basis.
  OpenCphfFiles(ncs2, ncf, ntri, N, closed);
  const int nsym = getivalf(key::nsym);
  twelcom.nsym = nsym;
  if (nsym > 0) SetSymOps(nsym, pool_ints(getivalf(key::nsyo), nsym).data());
  SetUNQAT(N);
}

// 14. The terms at fixed density, or the saved ones.
void HessRun::fixed_density_terms() {
  printh = getivalf(key::printh);
  // Weight of exact exchange: 1 for Hartree-Fock, the functional's own share otherwise, e.g. 0.2
  // for a hybrid with 20 % exact exchange.
  ax = idft > 0 ? XCCoef.hf : 1.0;
  if (getivalf(key::resta) > 0) {
    // The saved matrix already contains all the fixed-density terms, so the early return skips
    // their computation as well as the saving below.
    rddirec(kUnitHess1, 1, int(n3 * n3), H);
    Hess1SigCheck(closed, N, ncf, ncs2, bl(getivalf(key::inuc)));
    show("restart", H, N);
    return;
  }
  {
    PoolMark m;
    hess2e2(idft, ax, closed, ictr);
  }
  io::flush(getivalf(key::iout));
  show("hess2e2", H, N);
  if (printh > 0) PrHess33(H, N, 1.0, "after hess2e2");
  steps.WrScrDen0(closed, ictr, ncf, ncs2);
  {
    PoolMark m;
    steps.hess2e1(idft, idft > 0 ? &XCCoef.hf : nullptr, closed, ictr);
  }
  if (idft > 0) {
    int f = 0;  // the first free word
    // A request for 0 words reveals the first free index, and relmem(1) drops that empty block so
    // the release count stays balanced. With lcore = 1000000 and f = 400001, HessDFT is offered
    // 599999 words.
    getmem(0, f);
    relmem(1);
    HessDFT(H, getivalf(key::lcore) - f);
    show("HessDFT", H, N);
  }
  {
    PoolMark m;
    steps.HesOneE(closed, ictr);
  }
  show("HesOneE", H, N);
  // Saved only once the one-electron terms are in, because a restart resumes directly at the CPHF
  // stage.
  if (getivalf(key::savef) > 0) {
    wrdirec(kUnitHess1, 1, int(n3 * n3), H);
    DipSave1E(closed, N, ncf, ncs2, bl(getivalf(key::inuc)));
  }
}

// 15. The point group of .sym.
void HessRun::point_group() {
  {
    // Unit 1 is borrowed for .sym, which works because start has already closed .control. The
    // floor of 1 makes a missing or zero group order mean no symmetry.
    jfio::open_or_fail(kControl, jfio::job_file(".sym"), io::Status::Old, kModule);
    ntrans = std::max(control_int("$ntrans"), 1);
    jfio::close(kControl);
  }
  int iunq = 0, iops = 0, iimg = 0;
  // These arrays stand outside any PoolMark since later stages read them; the relmark in finish
  // frees them. Each operation takes 9 doubles and N atom images.
  getmem4(N, iunq);
  unique = pool_start_ints(iunq, N);
  getmem(9LL * ntrans, iops);
  getmem4(1LL * N * ntrans, iimg);
  images = pool_start_ints(iimg, 1LL * N * ntrans);
  ops = std::span<double>(bl(iops), 9 * std::size_t(ntrans));
  // Default without symmetry: each atom is its own representative, numbered from 1, so N = 3 gives
  // 1, 2, 3. RdSYM overwrites the list when the group has more than one operation.
  nunq = N;
  for (int a = 0; a < N; ++a) unique[a] = a + 1;
  if (ntrans > 1) {
    int nat = N, t = 0, f = 0, u = 0;
    double R[9];
    std::string group;
    RdSYM(true, nat, R, group, t, f, u, unique, ops, images);
    nunq = u;
  }
}

// 16. The CPHF stage for the unique atoms.
void HessRun::cphf_stage() {
  PoolMark m;
  // A failure to converge does not stop the run; the flag decides the $hessqual value and the
  // warning at the end.
  converged = steps.cphfhess(idft, ax, closed, bl(1), inx, N, nunq, unique.data());
}

// 17. The response term (of every atom, or of the unique atoms and the
// symmetry completion).
void HessRun::response_term() {
  // Without symmetry the images and operations were never filled, so this branch must return
  // before symmetry_completion.
  if (ntrans == 1) {
    steps.HesCphfAll(closed, N, ncf);
    show("response", H, N);
    return;
  }
  {
    PoolMark m;
    double* b[4];
    int at = 0;
    // Four buffers of 3 ntri words: ntri = 28 makes 336 words, starting at offsets 0, 84, 168 and
    // 252. The mark frees them before symmetry_completion asks for its three full matrices.
    getmem(12LL * ntri, at);
    for (int k = 0; k < 4; ++k) b[k] = bl(at) + 3LL * ntri * k;
    steps.HesCphfUnq(closed, N, nunq, unique.data(), ncf, ntri, b[0], b[1], b[2], b[3], H);
  }
  show("response", H, N);
  symmetry_completion();
}

// The other atoms' rows and columns from the unique atoms', the Hessian
// symmetrised over the group; the atomic axial tensors completed alike.
void HessRun::symmetry_completion() {
  int iflags = 0;
  getmem4(N, iflags);
  int* flags = pool_start_ints(iflags, N).data();
  PoolMark m;
  int iw = 0, imarks = 0;
  getmem(3 * n3 * n3, iw);
  double* W0 = bl(iw);
  double* W1 = W0 + n3 * n3;
  double* W2 = W1 + n3 * n3;
  getmem4(N, imarks);
  int* marks = pool_start_ints(imarks, N).data();
  steps.FlagUnqAt(N, nunq, unique.data(), flags);
  hessvc().hessymgen(N, ntrans, flags, images.data(), ops.data(), marks, W1, H);
  // symhess reads the generated matrix from W0 while H receives the result, so a copy is needed.
  // It runs after hessymgen because it needs the rows of all atoms.
  std::copy(H, H + n3 * n3, W0);
  hessvc().symhess(N, ntrans, images.data(), ops.data(), W0, W1, W2, 1.0e-6, H);
  if (!ivalexf(key::vcd)) return;
  // One 3 x 3 tensor per atom. Without the vcd key, or when RdAAT finds no record, nothing is
  // written.
  std::vector<double> T(9 * std::size_t(N)), Out(9 * std::size_t(N), 0.0);
  std::vector<int> done(std::size_t(N), 0);
  bool got = false;
  RdAAT(int(n3), T.data(), got);
  if (!got) return;
  hessvc().symatt33(N, ntrans, flags, images.data(), ops.data(), T.data(), Out.data(), done.data());
  for (double& v : Out)
    if (std::abs(v) < 1.0e-6) v = 0.0;
  WrAAT(N, Out.data());
}

// 18. - 20. The dipole derivatives, then .hess, .deriv and $hessqual.
void HessRun::dipoles_and_files() {
  {
    PoolMark m;
    twelcom.ibas = getivalf(key::ibas);
    twelcom.inuc = getivalf(key::inuc);
    int ia = 0;
    // Holds dens, densB (open shell only), ints, then P and Q of 9N words each. With ntri = 28 and
    // N = 3 a closed shell takes 222 words, with ints at offset 84, P at 168 and Q at 195.
    getmem(3LL * ntri * (closed ? 2 : 3) + 18LL * N, ia);
    double* dens = bl(ia);
    double* densB = closed ? nullptr : dens + 3LL * ntri;
    double* ints = dens + 3LL * ntri * (closed ? 1 : 2);
    double* P = ints + 3LL * ntri;
    double* Q = P + 9LL * N;
    steps.DipDerHess(closed, getivalf(key::resta) > 0, N, ncf, ntri, ncs2, twelcom.na, inx, P, Q,
                     dens, densB, ints, bl(getivalf(key::ibas)), bl(getivalf(key::inuc)));
    show("final", H, N);
    std::vector<double> frame(static_cast<std::size_t>(n3));
    const double* xnuc = bl(getivalf(key::inuc));
    // Each atom occupies 5 words of the nuclear table, its coordinates at positions 1 to 3. For k
    // = 4, the y of the second atom, the index is 5 + 1 + 1 = 7.
    for (long long k = 0; k < n3; ++k) frame[std::size_t(k)] = xnuc[5 * (k / 3) + 1 + k % 3];
    WrHESS(jfio::job_file(".hess"), 0, 0, int(n3), H, frame);
    if (printh > 0) PrHess33(H, N, 1.0, "the final matrix");
    DipDerWrite(closed, N, P);
  }
  open_control();
  wrcntrl(kControl, 9, "$hessqual", 1, converged ? 1 : 0, 0.0, "");
  jfio::close(kControl);
  if (!converged) {
    const std::string msg = "the CPHF did not converge: the Hessian is written with $hessqual 0";
    warnmsg("**WARNING** in Analytical Hessian Module", msg);
    io::write_line(getivalf(key::icond), " **WARNING** " + msg);
  }
}

// 21. - 22. Work files, the basis as it was, the pool and the keys.
void HessRun::finish() {
  CphfFilesEnd(closed);
  RestLsh(bl(1), ictr, nL);
  if (seggc) RestGcsh(bl(1), ictr, ngc);
  // The pool is a stack, so blocks go in reverse order: all above the mark, then the Hessian, then
  // those of ldcommon. The keys are deleted last, as their offsets no longer point to reserved
  // words.
  relmark();
  setival(key::SymFunPr, symfun0);
  setival(key::SymShPr, symsh0);
  setival(key::na, natoms);
  twelcom.na = natoms;
  relmem(1);
  if (lifts > 0) relmem(lifts);
  for (std::string_view k : kArrayKeys)
    if (ivalexf(k)) delival(k);
  PrMEMAV("end of hessian");
}

}  // namespace

// A new HessRun per call keeps counts and pointers of an earlier run out of this one. The stages
// depend on each other's fields, e.g. cphf_stage needs inx from segment_basis and unique from
// point_group.
void hessmain() {
  HessRun run;
  run.start();
  run.options();
  run.zeroth_order_arrays();
  run.segment_basis();
  run.work_files();
  run.fixed_density_terms();
  run.point_group();
  run.cphf_stage();
  run.response_term();
  run.dipoles_and_files();
  run.finish();
}

}  // namespace xal
