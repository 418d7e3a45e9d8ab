// One SCF run over a spin set of one or two groups of named matrices:
// set-up, the passes, the end steps.
#include "scf/scfiter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "integrals/fock/intdisk.h"
#include "integrals/fock/intfock.h"
#include "integrals/fock/intstore.h"
#include "integrals/onel/inton.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/prthresh.h"
#include "integrals/setup/twelopts.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/fileio.h"
#include "jobfiles/matstore.h"
#include "jobfiles/mosfile.h"
#include "jobfiles/tapes.h"
#include "molecule/geometry.h"
#include "molecule/symmetrise.h"
#include "properties/cosmo/cosmo.h"
#include "scf/diagfock.h"
#include "scf/diis.h"
#include "scf/localize.h"
#include "scf/mkdens.h"
#include "scf/scfadd.h"
#include "scf/scfdft.h"
#include "scf/scfdrv.h"
#include "scf/scfentry.h"
#include "scf/scfopts.h"
#include "scf/scfprop.h"
#include "scf/scfpwav.h"
#include "scf/scfsupp.h"
#include "scf/uhfocc.h"

namespace xal {

namespace {

void put(int unit, const std::string& s) { io::write_line(unit, s); }

// Tape record codes. A run writes its first record of tape 1 and of tape 4
// with code 1, which drops every record of that tape and starts it again
// (the earlier run's records and those of the modules after it are out of
// date now); the other records go after it with code 0. So the tapes and
// their directory hold one run's records however many runs a job makes.
constexpr int kTapeAfresh = 1;
constexpr int kTapeAppend = 0;

double* mat(std::string_view name) { return matview(name).data(); }

double max_abs(const double* v, long long n) {
  double m = 0.0;
  for (long long q = 0; q < n; ++q) m = std::max(m, std::abs(v[q]));
  return m;
}

// Symmetrises a density; with warn, a deviation above tconv is warned about.
void symmetrise(const ScfSpin& s, int ngener, int ncf, bool warn, double tconv) {
  if (ngener <= 0) return;
  double change = 0.0;
  symmpack(ngener, ncf, mat(s.dens), scf_symfun_table(), change);
  if (warn && change > tconv) {
    std::string text(s.sym_text);
    text.resize(59, ' ');
    warnmsg("**WARNING** from SCF module", text + fmt::D(change, 10, 4));
  }
}

// $nalpha and $nbeta of .control.
void read_spin_counts(int& nalpha, int& nbeta) {
  constexpr int kUnit = 1;
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  const std::string path = jfio::job_file(".control");
  if (io::open(kUnit, path, spec) != 0) fatalerr(1, "SCF Module", "Unable to open file " + path);
  double rv = 0.0;
  std::string cv;
  rdcntrl(kUnit, 7, "$nalpha", 1, nalpha, rv, cv);
  rdcntrl(kUnit, 6, "$nbeta", 1, nbeta, rv, cv);
  io::close(kUnit);
}

void timing_summary(int iout, const ScfClock& clk, bool with_ftc) {
  const auto m = [&](ScfAccount a) { return fmt::F(clk.mins(a), 10, 2); };
  const std::string misc = fmt::F(clk.misc_min(), 10, 2), total = fmt::F(clk.wall_min(), 10, 2);
  scf_job_information(iout, clk);
  put(iout, " 1-el=   " + m(kOneEl) + "  2-el=   " + m(kTwoEl) + "  DFT=    " + m(kDft));
  if (with_ftc) {
    put(iout, " ftc=    " + m(kFtc) + "  cosmo=  " + m(kCosmo) + "  diag=   " + m(kDiag));
    put(iout, " diis=   " + m(kDiis) + "  misc=   " + misc + "  total=  " + total);
  } else {
    put(iout, " cosmo=  " + m(kCosmo) + "  diag=   " + m(kDiag) + "  diis=   " + m(kDiis));
    put(iout, " misc=   " + misc + "  total=  " + total);
  }
  scf_memory_status(iout);
}

// Looks at the next deck line: a "forc" card takes the plane-wave
// hand-over values. Returns true when no FORCE card follows.
bool look_ahead_force(int inp, const ScfPwav& pw) {
  std::string line;
  if (io::read_cols(inp, line, 4) != 0) return true;
  io::backspace(inp);
  if (lower(pad(line, 4)) != "forc") return true;
  scf_pwav_handover(pw);
  return false;
}

// The pool addresses of one spin's matrices.
struct SpinData {
  double *dens = nullptr, *fock = nullptr, *oldf = nullptr, *oldd = nullptr;
  int nocc = 0, nlow = 0;
  std::string mos;
  std::string g_part, xc_part;  // the Fock parts checked each pass, by name
};

// One SCF run: what the set-up fixes, and the iteration state the stages
// hand on from pass to pass.
struct ScfRun {
  explicit ScfRun(const ScfKind& kind) : K(kind), spins(kind.spins), nspin(int(kind.spins.size())) {}

  void setup(int inp, std::string_view guess);
  void read_counts();
  void read_card(int inp);
  void field_and_nuclei();
  void count_electrons();
  void define_matrices();
  void dft_and_buffer();
  void orthogonaliser();
  void integral_package();
  void one_electron_hamiltonian();
  void starting_orbitals(std::string_view guess);
  void print_parameters();
  void iteration_start();
  void pass();
  bool convergence_test();
  void keep_for_next(bool last);
  bool full_fock_switch();
  void new_orbitals();
  void new_density(bool sw);
  bool concluded() const;
  void closing_pass(bool done);
  void write_out(bool done);

  double total_change();
  void write_mos(int n, bool energies);

  const ScfKind& K;
  const std::span<const ScfSpin> spins;
  const int nspin;
  ScfClock clk;

  // Set-up.
  int iout = 0, ncf = 0, ncs = 0, nsh = 0, ibas = 0, inuc = 0, na = 0;
  int ngener = 0, npsp = 0, nalpha = 0, nbeta = 0, nel = 0, nwrite = 0;
  const int* inx = nullptr;
  double charge = 0.0, enuc = 0.0, tconv = 0.0, tlin = 0.0, xlows = 0.0, alpha = 0.0, smin = 0.0;
  long long ntri = 0;
  ScfSettings o;
  bool noforce = false, dft = false;
  ScfPwav pw;
  ScfField fld;
  ScfDft xc;
  TwelOpts tw;
  int task = 1;
  std::vector<SpinData> sp;
  PoolWord ibuf = 0, nbuf = 0;
  double* dbuf = nullptr;  // the density change the next build sees; DIIS work
  double* hmat = nullptr;
  int* labels = nullptr;
  std::string_view oldd0;
  const SpinData* b1 = nullptr;  // beta, when there is one
  bool cosmo_on = false;
  CosmoScf cos;  // the COSMO state of the run

  // Iteration state.
  double tnow = 0.0, tfin = 0.0, shift = 0.0, errest = 0.0, ddens = 0.0;
  int c = 0;  // build counter
  int ndiis = 0, k = 0, r = 0, state = 1, semi = 0;
  double B = 10000.0, errsq = 0.0, gap = 0.0, e1 = 0.0, e2 = 0.0, etot = 0.0;
  double lastsigma = 0.0, T = 0.0;
  std::vector<double> mu;  // Fermi levels
  bool converged = false, closing = false, limit = false, allvec = false, fermi = false;
  bool all_full = false;  // every pass a full build (after nodd builds)
  char letter = 'D';
};

// The density change the next build sees: the sum over the spins.
double ScfRun::total_change() {
  std::copy(sp[0].dens, sp[0].dens + ntri, dbuf);
  for (int s = 1; s < nspin; ++s)
    for (long long q = 0; q < ntri; ++q) dbuf[q] += sp[s].dens[q];
  return max_abs(dbuf, ntri);
}

// The MO files: the first n orbitals (with their energies); both spins'
// files together, so a failure never leaves a new .mos beside an old .mob.
void ScfRun::write_mos(int n, bool energies) {
  const auto eps = [&](int s) { return energies ? mat(spins[s].diag) : nullptr; };
  if (nspin == 1)
    WriteMOS(ncf, n, mat(spins[0].coef), eps(0), energies, int(sp[0].mos.size()), sp[0].mos, 1);
  else
    WriteMOSPair(ncf, n, mat(spins[0].coef), eps(0), mat(spins[1].coef), eps(1), energies,
                 sp[0].mos, sp[1].mos, 1);
}

// Set-up: the card, the matrices, overlap and orthogonaliser, integral
// thresholds and package, the one-electron Hamiltonian, the starting
// density, the parameter block and the DIIS opening.
void ScfRun::setup(int inp, std::string_view guess) {
  read_counts();
  read_card(inp);
  field_and_nuclei();
  count_electrons();
  define_matrices();
  dft_and_buffer();
  orthogonaliser();
  integral_package();
  one_electron_hamiltonian();
  starting_orbitals(guess);
  print_parameters();
  iteration_start();
}

// The run's pool mark, the counts of the store, the coordinates, the
// integral thresholds of an optimisation, the charge.
void ScfRun::read_counts() {
  mmark();
  iout = getivalf(key::iout);
  ncf = getivalf(key::ncf), ncs = getivalf(key::ncs), nsh = getivalf(key::nsh);
  ibas = getivalf(key::ibas), inuc = getivalf(key::inuc);
  const int ictr = getivalf(key::ictr);
  na = getivalf(key::na);
  const int nsym = ivalexf(key::nsym) ? getivalf(key::nsym) : 0;
  ngener = nsym > 0 && ivalexf(key::ngener) ? getivalf(key::ngener) : 0;
  npsp = ivalexf(key::npsp) ? getivalf(key::npsp) : 0;
  if (!K.closed) read_spin_counts(nalpha, nbeta);
  inx = pool_ints(ictr, 12 * PoolWord(ncs)).data();
  GetCoord(na, 0, ncs, inx, bl(inuc), bl(ibas));
  optthres();
  charge = getrvalf(key::charge);
}

// The card's options; the plane-wave choice and the look-ahead for a FORCE
// card.
void ScfRun::read_card(int inp) {
  o = K.card(inp, ncf, iout);
  setival(key::ftc0, 0);
  pw.v = o.pwav;  // only the closed-shell card has "pwav"
  if (K.plane_wave_choice) {
    if (pw.on())
      scf_pwav_choice(pw, o.nfun, o.xfac, inx, ncs);
    else
      put(6, "Using traditional integral algorithm");
    noforce = look_ahead_force(inp, pw);
  }
}

// The external field, COSMO's switch, the nuclear repulsion and COSMO's
// set-up.
void ScfRun::field_and_nuclei() {
  fld = scf_field(na, bl(inuc));
  if (!ivalexf(key::cosmo)) setival(key::cosmo, 0);
  cosmo_on = getivalf(key::cosmo) != 0;
  setival(key::c_scf, cosmo_on ? 1 : 0);

  calcenuc(na, bl(inuc), enuc);
  setrval(key::enuc, enuc);
  if (cosmo_on) {
    clk.start();
    cosmo_scf_setup(cos, na, ncf, ncs, inx, pool_doubles(ibas, 13 * PoolWord(nsh)).data(),
                    !K.closed);
    clk.stop(kCosmo);
  }
}

// Electrons (closed shell from the nuclear charge, open shell from
// .control), each spin's counts, the thresholds.
void ScfRun::count_electrons() {
  nel = nalpha + nbeta;
  if (K.closed) {
    nel = int(getrvalf(key::qtot) + 0.0001 - charge);
    nalpha = nel / 2;
  }
  sp.resize(static_cast<std::size_t>(nspin));
  for (int s = 0; s < nspin; ++s) {
    sp[s].nocc = s == 0 ? nalpha : nbeta;
    sp[s].nlow = std::min(ncf, sp[s].nocc + 1);
    sp[s].g_part = std::string(spins[s].word) + "two-electron part";
    sp[s].xc_part = std::string(spins[s].word) + "exchange-correlation part";
  }
  setival(key::nmo, nalpha);
  nwrite = mos_columns(ncf, nalpha);
  tconv = std::pow(10.0, -o.thre);
  tlin = std::pow(10.0, -o.sthr);
  ntri = (long long)ncf * (ncf + 1) / 2;
}

// The named matrices of the run.
void ScfRun::define_matrices() {
  matdef("hmat", 's', ncf, ncf);
  for (const ScfSpin& s : spins) {
    matdef(s.diag, 'd', ncf, ncf);
    matdef(s.coef, 'q', ncf, ncf);
    matdef(s.dens, 's', ncf, ncf);
    matdef(s.fock, 's', ncf, ncf);
  }
  for (const ScfSpin& s : spins) matdef(s.oldf, 's', ncf, ncf);
  for (const ScfSpin& s : spins) matdef(s.oldd, 's', ncf, ncf);
  matdef("u", 'q', ncf, ncf);
  matdef("uinv", 'q', ncf, ncf);
  for (const ScfSpin& s : spins) matdef(s.comm, 'a', ncf, ncf);
  scf_pool_need();
}

// The DFT set-up (its mark stays to the end of the run) and the
// density-difference buffer.
void ScfRun::dft_and_buffer() {
  dft = o.nfun >= 1;
  if (dft) {
    clk.start();
    if (o.semi)
      for (const ScfSpin& s : spins) matdef(s.oldxc, 's', ncf, ncf);
    mmark();  // DFT
    xc.nfun = o.nfun;
    xc.xfac = o.xfac;
    xc.closed = K.closed;
    xc.iprint = o.prin;
    xc.lrad = o.lrad;
    xc.lang = o.lang;
    xc.grid = o.grid;
    xc.nbat = o.nbat;
    scf_dft_setup(xc, ncf);
    clk.stop(kDft);
  }
  const long long orbital_words = K.closed ? (long long)ncf * nalpha : 0;
  nbuf = std::max<long long>(orbital_words + xc.extra, 3 * ntri);
  getmem(nbuf, ibuf);
  dbuf = bl(ibuf);
}

// Overlap, orthogonaliser, integral thresholds.
void ScfRun::orthogonaliser() {
  clk.start();
  oldd0 = spins[0].oldd;
  matredef(oldd0, "smat", 's', ncf, ncf);
  scf_onel(0, 0, 0, mat("smat"), na, inx, ibas, ncs);
  matwrite("smat", 1, kTapeAfresh, "s matrix");
  Cholesky("smat", "u", ncf, xlows);
  if (K.closed) setrval(key::xlows, xlows);
  U_inverse("u", "uinv", ncf);
  matredef("smat", oldd0, 's', ncf, ncf);
  if (K.closed) matwrite(oldd0, 4, kTapeAfresh, "ovlap");
  prthresh(K.closed ? std::max(xlows, tlin) : xlows, tnow, tfin, iout);
  scf_final_threshold(iout, o.thre, tnow, tfin);
  clk.stop(kOneEl);
}

// Integral package (task 11 with the plane-wave Coulomb method, whose
// basis split the integral set-up reads).
void ScfRun::integral_package() {
  clk.start();
  mmark();
  task = pw.on() ? 11 : 1;
  if (pw.on()) scf_pwav_split(pw);
  tw.thresh = tnow;
  tw.thresh_final = tfin;
  tw.task = task;
  tw.storage_flag = 1;
  tw.functional = o.nfun;
  tw.xfac = o.xfac;
  tw.grid_sizes = {400, 434};
  tw.lrad = o.lrad;
  tw.lang = o.lang;
  tw.nbat = o.nbat;
  tw.closed = K.closed ? -1 : 0;
  tw.nalpha = nalpha;
  tw.nbeta = nbeta;
  tw.semi = o.semi ? -1 : 0;
  twelopts(tw);
  if (rtrim(tw.mode) != "full-direct") {
    put(iout, "Integral calculation is " + rtrim(tw.mode) +
                  (ivalexf(key::incore) && getivalf(key::incore) >= 1 ? " with core storage"
                                                                       : " with disk storage"));
  }
  clk.stop(kTwoEl);
}

// One-electron Hamiltonian; h0-str in the Fock matrices for the fallback.
void ScfRun::one_electron_hamiltonian() {
  clk.start();
  scf_onel(9, 0, 0, mat(spins[0].fock), na, inx, ibas, ncs);
  for (int s = 1; s < nspin; ++s) matcopy(spins[0].fock, spins[s].fock);
  IntonArgs h0{.kind = 1,
               .n = na,
               .result = mat("hmat"),
               .inx = inx,
               .dir1 = 0,
               .dir2 = 0,
               .basis = pool_doubles(ibas, 13 * PoolWord(nsh)).data(),
               .nuclei = pool_doubles(inuc, 5 * PoolWord(na)).data(),
               .ncs = ncs};
  slvinton(h0);
  scf_psp_terms(npsp, spins[0].oldf, ncf, ncs, inx, ibas, nsh, inuc, na, o.prin);
  scf_field_terms(fld, mat("hmat"), ncf, na, inx, ibas, ncs, iout);
  alpha = K.closed ? scf_penalty_setup(xlows, tlin, ncf, iout) : 0.0;
  matwrite("hmat", 1, 0, "h0-mtx ");
  for (const ScfSpin& s : spins) {
    matzero(s.oldf);
    matzero(s.oldd);
  }
  clk.stop(kOneEl);
}

// Starting orbitals: every spin's file, or the h0-str guess for all; the
// level shift and its minimum.
void ScfRun::starting_orbitals(std::string_view guess) {
  const bool named = chvalexf(key::mos_file);
  for (int s = 0; s < nspin; ++s)
    sp[s].mos = named ? getchtrim(spins[s].mos_key)
                      : getchtrim(key::jobname) + std::string(spins[s].mos_ext);
  const int readmode =
      lower(std::string(guess.substr(0, std::min<std::size_t>(4, guess.size())))) == "atom" ? 3
                                                                                            : 1;
  int status = 0;
  for (const ScfSpin& s : spins) matzero(s.coef);
  for (int s = 0; s < nspin && status == 0; ++s) {
    int kind = readmode;
    status = -1;
    ReadMOS(ncf, mat(spins[s].coef), nullptr, false, int(sp[s].mos.size()), sp[s].mos, kind,
            status);
  }
  shift = o.lvsh;
  const ScfSpin& a0 = spins[0];
  if (status != 0) {
    clk.start();
    diagfock(a0.fock, "u", "uinv", a0.diag, a0.coef, a0.dens, 0.0, nalpha, 'U');
    clk.stop(kDiag);
    mkdens(a0.coef, a0.dens, nalpha, K.closed);
    symmetrise(a0, ngener, ncf, false, tconv);
    for (int s = 1; s < nspin; ++s) {
      matcopy(a0.coef, spins[s].coef);
      if (sp[s].nocc == nalpha) {
        matcopy(a0.dens, spins[s].dens);
      } else {
        mkdens(spins[s].coef, spins[s].dens, sp[s].nocc, K.closed);
        symmetrise(spins[s], ngener, ncf, false, tconv);
      }
    }
  } else {
    if (o.nfun == 0 && !o.lvsh_given) shift = 0.0;
    for (int s = 0; s < nspin; ++s) {
      if (readmode == 3)
        matcopy(spins[s].coef, spins[s].dens);  // the square density read, packed
      else
        mkdens(spins[s].coef, spins[s].dens, sp[s].nocc, K.closed);
      symmetrise(spins[s], ngener, ncf, false, tconv);
    }
    // The orbitals of an earlier SCF ("read") are better than the loose
    // threshold can tell apart: start at the final one.
    if (K.restart_at_final && readmode != 3 && lower(rtrim(guess)) == "read") tnow = tfin;
    c = 1;
  }
  smin = 0.3 * shift;
}

// The parameter block.
void ScfRun::print_parameters() {
  put(iout, " SCF parameters:");
  put(iout, " wave function type              =  " + std::string(K.wavefunction));
  put(iout, " charge                          =" + fmt::F(charge, 8, 3));
  put(iout, " number of electrons             =" + fmt::I(nel, 5));
  if (!K.closed) {
    put(iout, " number of alpha electrons       =" + fmt::I(nalpha, 5));
    put(iout, " number of beta electrons        =" + fmt::I(nbeta, 5));
  }
  scf_param_tail(iout, o.prin, tlin, tconv, o.diis, shift, smin, clk.wall_min(), o.aufb);
  scf_field_line(fld, iout);
}

// Fock-build workspace, the DIIS opening, the first density change, the
// stored integrals and the iteration state.
void ScfRun::iteration_start() {
  PoolWord ilab = 0;
  getmem4(std::max(1, tw.maxlabels), ilab);
  labels = pool_ints(ilab, std::max(1, tw.maxlabels)).data();
  scf_iter_header(iout);

  clk.start();
  diis(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, int(ntri), false,
       K.closed, o.prin, errest, ndiis);
  clk.stop(kDiis);
  for (int s = 0; s < nspin; ++s) {
    sp[s].dens = mat(spins[s].dens);
    sp[s].fock = mat(spins[s].fock);
    sp[s].oldf = mat(spins[s].oldf);
    sp[s].oldd = mat(spins[s].oldd);
  }
  hmat = mat("hmat");
  ddens = total_change();
  b1 = nspin > 1 ? &sp[1] : nullptr;

  // Stored with the final threshold, so every build finds them valid; with
  // the plane-wave method only the quartets left to the integral package,
  // without symmetry.
  if (pw.on()) scf_pwav_replan(tw.storage_flag, tw.mode, iout);
  if (rtrim(tw.mode) != "full-direct") {
    if (pw.on()) symoff();
    pstore(tw.nblocks, inx, tfin, labels);
    if (pw.on()) symon();
  }

  r = tnow <= tfin ? 1 : 0;
  semi = o.semi ? (tnow <= tfin ? 1 : -1) : 0;
  T = o.anne;
  mu.assign(std::size_t(nspin), 0.0);
}

// One pass: the Fock matrix of the density (the change's G added to the
// previous G), the energies, Vxc, the Brillouin measure and the line.
void ScfRun::pass() {
  io::flush(iout);
  mmark();
  for (const SpinData& s : sp) std::fill(s.fock, s.fock + ntri, 0.0);
  clk.start();
  IntFockArgs fa{.functional = o.nfun,
                 .xfac = o.xfac,
                 .nsupbl = tw.nblocks,
                 .nfock = 1,
                 .closed = K.closed,
                 .ncf = ncf,
                 .inx = inx,
                 .thr = tnow,
                 .dt = dbuf,
                 .f = sp[0].fock,
                 .fb = b1 ? b1->fock : nullptr,
                 .d = sp[0].dens,
                 .db = b1 ? b1->dens : nullptr,
                 .labels = labels};
  if (pw.on()) symoff();
  fockbld(fa, task);
  if (pw.on()) symon();
  clk.stop(kTwoEl);
  relmark();
  if (pw.on()) {
    // The closing pass (a full build) leaves the potentials for a gradient.
    clk.start();
    scf_pwav_pass(pw, sp[0].dens, sp[0].fock, ntri, tnow, tfin, closing && !noforce);
    clk.stop(kFtc);
  }
  ++c;
  if (r >= 1) ++r;
  // oldf: the density the exchange-correlation build screens with (the
  // change while the build is incremental, else the full density).
  const bool incr = semi == 1 || semi == 2;
  double tr2 = 0.0, tr1 = 0.0;
  for (int s = 0; s < nspin; ++s) {
    SpinData& x = sp[s];
    for (long long q = 0; q < ntri; ++q) x.fock[q] += x.oldf[q];
    scf_finite_or_stop(x.fock, ntri, x.g_part, k + 1);
    if (incr) std::copy(x.dens, x.dens + ntri, x.oldf);
    for (long long q = 0; q < ntri; ++q) x.dens[q] += x.oldd[q];
    if (!incr) std::copy(x.dens, x.dens + ntri, x.oldf);
    double t2 = 0.0, t1 = 0.0;
    matprodtr(spins[s].fock, spins[s].dens, t2);
    matprodtr("hmat", spins[s].dens, t1);
    tr2 += t2;
    tr1 += t1;
  }
  e1 = tr1;
  if (cosmo_on) {
    // The charges of the full density; E_diel belongs to the one-electron
    // energy.
    clk.start();
    e1 += cosmo_scf_pass(cos, cosmo_scf_density(cos, sp[0].dens, b1 ? b1->dens : nullptr), ngener,
                         scf_symfun_table());
    clk.stop(kCosmo);
  }
  if (alpha > 0.0) e1 -= scf_penalty_energy(spins[0].dens, spins[0].comm, ncf, o.prin);
  e2 = 0.5 * tr2;
  etot = e2 + e1 + enuc + fld.enf;
  for (const SpinData& x : sp)
    for (long long q = 0; q < ntri; ++q) x.fock[q] += hmat[q];
  if (cosmo_on)
    for (const SpinData& x : sp)
      for (long long q = 0; q < ntri; ++q) x.fock[q] += cos.hcos[q];
  if (dft) {
    // Vxc in the oldd storage.
    clk.start();
    double exc = 0.0, nelx = 0.0;
    scf_dft_build(xc, ncf, tnow, tfin, semi, sp[0].oldf, b1 ? b1->oldf : nullptr, sp[0].oldd,
                  b1 ? b1->oldd : nullptr, ibuf, nbuf, exc, nelx);
    const auto oldxc = [&](int s) { return o.semi ? mat(spins[s].oldxc) : nullptr; };
    scf_dft_semi(semi, ntri, sp[0].oldd, oldxc(0), b1 ? b1->oldd : nullptr,
                 b1 ? oldxc(1) : nullptr);
    for (const SpinData& x : sp) scf_finite_or_stop(x.oldd, ntri, x.xc_part, k + 1);
    for (const SpinData& x : sp)
      for (long long q = 0; q < ntri; ++q) x.fock[q] += x.oldd[q];
    if (o.prin >= 2) scf_dft_block(iout, nelx, exc);
    e2 += exc;
    etot += exc;
    clk.stop(kDft);
  }

  // Brillouin measure: closed shell that of the one commutator; open
  // shell B = ma + mb, Errsq = 4 sqrt(sa sb).
  clk.start();
  double m[2] = {}, sq[2] = {};
  for (int s = 0; s < nspin; ++s)
    orthcomm("u", "uinv", spins[s].dens, spins[s].fock, spins[s].comm, m[s], sq[s]);
  clk.stop(kDiag);
  B = nspin == 1 ? m[0] : m[0] + m[1];
  errsq = nspin == 1 ? sq[0] : 4.0 * std::sqrt(sq[0] * sq[1]);
  letter = (B > o.pseu || closing || limit || c < 3) ? 'D' : 'P';
  ++k;
  put(iout, scf_iter_line(k, etot, e2, B, ddens, errsq, clk, letter));
}

// The convergence test of the pass just printed; true when it is the last.
bool ScfRun::convergence_test() {
  converged = B < tconv;
  return limit || (closing && (converged || !K.converge_again));
}

// The previous G and density for the next incremental build (after a
// converged pass the density only, for the change printed), and the DIIS
// extrapolation; the last pass keeps its Fock matrix unextrapolated.
void ScfRun::keep_for_next(bool last) {
  if (last) return;
  if (!converged)
    for (const SpinData& x : sp) {
      for (long long q = 0; q < ntri; ++q) x.oldf[q] = x.fock[q] - hmat[q];
      if (dft)
        for (long long q = 0; q < ntri; ++q) x.oldf[q] -= x.oldd[q];
      // The solvation operator is rebuilt every pass, never carried.
      if (cosmo_on)
        for (long long q = 0; q < ntri; ++q) x.oldf[q] -= cos.hcos[q];
    }
  for (const SpinData& x : sp) std::copy(x.dens, x.dens + ntri, x.oldd);
  if (!converged && B < o.diis && c >= 2 && k > o.aufb) {
    clk.start();
    diis(0, mat(spins[0].comm), b1 ? mat(spins[1].comm) : nullptr, sp[0].fock,
         b1 ? b1->fock : nullptr, sp[0].dens, b1 ? b1->dens : nullptr, dbuf, int(ntri), true,
         K.closed, o.prin, errest, ndiis);
    clk.stop(kDiis);
  }
}

// The switch to full Fock builds at the final threshold.
bool ScfRun::full_fock_switch() {
  slvflag(state);
  if (converged) closing = true;
  const bool loose = tnow > tfin;
  const bool sw = scf_switch(iout, B, tconv, c, o.nodd, converged, tnow, tfin, r, state,
                             all_full, K.closed, o.prin, int(ntri), ndiis, clk);
  if (sw && loose) xc.mgrid = -1;
  if (sw && loose && pw.on()) scf_pwav_tighten(pw);
  if (sw && semi != 0) semi = 1;
  return sw;
}

// The next orbitals: first-pass damping, the level-shifted diagonalisation
// (or the pseudo-diagonalisation), the gap, the MO file.
void ScfRun::new_orbitals() {
  if (c == 1)
    for (const SpinData& x : sp)
      for (long long q = 0; q < ntri; ++q) x.fock[q] = 0.9 * x.fock[q] + 0.1 * hmat[q];
  const double sigma = k > o.aufb ? K.shift_share * shift : 0.0;
  lastsigma = sigma;
  clk.start();
  if (B > o.pseu || c < 3 || !allvec) {
    if (B <= o.pseu || allvec) allvec = true;
    for (int s = 0; s < nspin; ++s) {
      const ScfSpin& n = spins[s];
      // Every column written to the MO file is a finished orbital.
      const int nvec = allvec || o.anneal ? 0 : std::max(sp[s].nlow, nwrite);
      diagfock(n.fock, "u", "uinv", n.diag, n.coef, n.dens, sigma, nvec, 'U');
    }
    if (sigma != 0.0) {
      for (int s = 0; s < nspin; ++s) {
        if (o.anneal && fermi)
          fermshft(spins[s].diag, ncf, shift, mu[std::size_t(s)], T);
        else
          diagadd(spins[s].diag, sp[s].nocc, sigma / K.shift_share);
      }
      if (o.anneal && fermi) T *= 0.7;
    }
    // The larger gap of the spins that hold electrons (the first always).
    for (int s = 0; s < nspin; ++s) {
      const double* eps = mat(spins[s].diag);
      const double g = eps[sp[s].nlow - 1] - eps[sp[s].nocc - 1];
      if (s == 0)
        gap = g;
      else if (sp[s].nocc > 0)
        gap = std::max(gap, g);
    }
  } else {
    const double ps = K.plain_shift_after ? shift : sigma;
    for (int s = 0; s < nspin; ++s)
      pseudiag(spins[s].fock, spins[s].coef, spins[s].diag, sp[s].nocc, ncf, 0.001, ps);
  }
  clk.stop(kDiag);
  write_mos(nwrite, false);
  if (k >= o.iter - 1) limit = true;
}

// The next density and the change the next build sees (the full density
// after a switch; the change printed is the density's change either way),
// the level-shift control.
void ScfRun::new_density(bool sw) {
  for (int s = 0; s < nspin; ++s) {
    const ScfSpin& n = spins[s];
    if (o.anneal)
      fermiocc(n.coef, n.diag, T, sp[s].nocc, false, n.dens, mu[std::size_t(s)]);
    else
      mkdens(n.coef, n.dens, sp[s].nocc, K.closed);
  }
  if (o.anneal) fermi = true;
  for (const ScfSpin& n : spins) symmetrise(n, ngener, ncf, true, tconv);
  if (!sw && (!converged || r < 2))
    for (const SpinData& x : sp)
      for (long long q = 0; q < ntri; ++q) x.dens[q] -= x.oldd[q];
  if (sw) {
    std::fill(dbuf, dbuf + ntri, 0.0);
    for (const SpinData& x : sp)
      for (long long q = 0; q < ntri; ++q) dbuf[q] += x.dens[q] - x.oldd[q];
    ddens = max_abs(dbuf, ntri);
    total_change();
  } else {
    ddens = total_change();
  }
  if (sw || (converged && r >= 2)) {
    for (const SpinData& x : sp) {
      std::fill(x.oldf, x.oldf + ntri, 0.0);
      std::fill(x.oldd, x.oldd + ntri, 0.0);
    }
    if (closing && semi >= 1) semi = 3;
  }
  scf_shift_control(iout, gap, o.gapm, smin, o.lvsh_given, o.prin, shift);
  if (o.prin >= 4)
    for (const ScfSpin& n : spins)
      for (std::string_view name : {K.closed ? n.fock : n.oldf, n.diag, n.coef, n.dens})
        matprint(name, iout);
}

// Whether the run converged: closed shell once a pass converged; open
// shell when the run ended on a converged pass after an earlier one.
bool ScfRun::concluded() const { return closing && (converged || !K.converge_again); }

// After the last pass: the final canonical orbitals of the last Fock
// matrix and the MO file; the report of a run that did not converge.
void ScfRun::closing_pass(bool done) {
  state = 5;
  slvflag(state);
  const double fshift = closing ? K.closing_shift : K.plain_shift_after ? shift : lastsigma;
  clk.start();
  for (const ScfSpin& n : spins)
    diagfock(n.fock, "u", "uinv", n.diag, n.coef, n.dens, fshift, 0, 'U');
  if (fshift != 0.0)
    for (int s = 0; s < nspin; ++s) diagadd(spins[s].diag, sp[s].nocc, fshift / K.shift_share);
  clk.stop(kDiag);
  if (K.closed) {
    const double cmax = max_abs(mat(spins[0].coef), (long long)ncf * nalpha);
    if (cmax > 5.0) put(iout, fmt::ld({"** Warning - largest MO coefficient is ", cmax}));
  }
  write_mos(ncf, true);
  if (!done)
    scf_no_convergence(iout, k, etot, B);
  else if (!o.anneal)
    for (int s = 0; s < nspin; ++s)
      scf_aufbau_check(mat(spins[s].diag), ncf, sp[s].nocc, spins[s].word);
}

// The write-out: tape records, natural orbitals, the release of the run's
// storage, properties, localisation, .control, the timing summary and the
// convergence flag.
void ScfRun::write_out(bool done) {
  const ScfSpin& a0 = spins[0];
  clk.start();
  scf_onel(2, 0, 0, hmat, na, inx, ibas, ncs);
  matwrite("hmat", 1, 0, "kinetic ");
  clk.stop(kOneEl);
  const double rec[2] = {double(nalpha), K.closed ? etot : double(nbeta)};
  WRI(rec, 2, 4, K.closed ? kTapeAppend : kTapeAfresh, K.nocc_rec);  // open shell: no "ovlap"
  for (const ScfSpin& n : spins) matwrite(n.dens, 4, 0, n.den_rec);
  for (const ScfSpin& n : spins) matwrite(n.fock, 4, 0, n.fock_rec);
  for (const ScfSpin& n : spins) matwrite(n.coef, 4, 0, n.evec_rec);
  for (const ScfSpin& n : spins) matwrite(n.diag, 4, 0, n.eval_rec);
  if (cosmo_on) {
    clk.start();
    cosmo_scf_post(cos,
                   cosmo_scf_density(cos, mat(a0.dens), nspin > 1 ? mat(spins[1].dens) : nullptr),
                   etot);
    clk.stop(kCosmo);
  }

  double s2mult[2] = {0.0, 0.0};  // <S**2>, multiplicity
  if (!K.closed) {
    uhfnato(ncf, nalpha, nbeta, a0.dens, spins[1].dens, oldd0, "u", "uinv", a0.diag, a0.coef,
            o.prin, s2mult[0], s2mult[1]);
    const std::string nosname = getchtrim(key::jobname) + ".nos";
    WriteMOS(ncf, ncf, mat(a0.coef), mat(a0.diag), true, int(nosname.size()), nosname, 1);
    matread(a0.coef, 4, a0.evec_rec);
    matread(a0.diag, 4, a0.eval_rec);
  }

  scf_pwav_end(pw);
  relmark();  // integral package
  if (rtrim(tw.mode) != "full-direct" && getivalf(key::indisk) >= 1) intfdel();
  diis(3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, int(ntri), false,
       K.closed, o.prin, errest, ndiis);
  relmem(1);  // the density-difference buffer
  if (dft) {
    relmark();  // DFT
    if (o.semi)
      for (int s = nspin - 1; s >= 0; --s) matrem(spins[s].oldxc);
  }
  for (int s = nspin - 1; s >= 0; --s) matrem(spins[s].comm);
  matrem("uinv");
  matrem("u");
  for (int s = nspin - 1; s >= 0; --s) matrem(spins[s].oldd);
  for (int s = nspin - 1; s >= 0; --s) matrem(spins[s].oldf);

  clk.start();
  double dipole[3] = {0.0, 0.0, 0.0};
  scfprop(nalpha, nbeta, ncf, ncs, na, etot, e1, e2, enuc, iout, o.virt, inx, scf_symfun_table(),
          ibas, o.prin, dipole);
  clk.stop(kOneEl);
  if (K.closed) setrval(key::erhf, etot);
  bool localised = false;
  if (o.loca) {
    // Every set must be localised for the records to be read.
    std::string& meth = scf_module_state().locmeth;
    const std::string job = getchtrim(key::jobname);
    loc_dipoles_define();
    localised = true;
    for (int s = 0; s < nspin; ++s) {
      const ScfSpin& n = spins[s];
      localised = localise_set(sp[s].nocc, meth, o.prin, o.core, n.coef, n.fock, n.diag,
                               job + std::string(n.loc_ext)) &&
                  localised;
    }
    loc_dipoles_remove();
  }
  setival(key::loca_done, localised ? 1 : 0);
  wrsmlbas(pool_doubles(ibas, 13 * PoolWord(nsh)).data(), inx, ncs, ncf, nsh, getivalf(key::nbf));
  if (dft) scf_dft_files_delete(xc, o.semi);
  matreset();
  if (cosmo_on) cosmo_scf_end(cos);
  relmark();  // the SCF's first mark
  if (K.plane_wave_choice) {
    if (noforce) setival(key::ftc0, 0);
    setival(key::nomultipole, 1);
  }
  if (getivalf(key::isumscf) == 0) rdbasnam(etot, k);

  scf_write_control(o.nfun, o.method, etot, xlows, dipole, K.closed ? nullptr : s2mult,
                    xc.factor);
  timing_summary(iout, clk, K.closed);
  scf_convergence_flag(done, K.closed);
}

}  // namespace

void scf_run(int inp, std::string_view guess, const ScfKind& K) {
  ScfRun run(K);
  run.setup(inp, guess);
  for (;;) {
    run.pass();
    const bool last = run.convergence_test();
    run.keep_for_next(last);
    if (last) break;
    const bool sw = run.full_fock_switch();
    run.new_orbitals();
    run.new_density(sw);
  }
  const bool done = run.concluded();
  run.closing_pass(done);
  run.write_out(done);
}

namespace {

// The spin sets: closed shell, then alpha and beta.
constexpr ScfSpin kSpins[] = {
    {"dens", "fock", "coef", "diag", "oldfock", "olddens", "commut", "oldxc", "mos-file", ".mos",
     ".los", "  Density matrix breaks symmetry - maximum deviation: ", "", "den0_rhf",
     "fock_rhf", "evec_rhf", "eval_rhf"},
    {"dens", "fock", "coef", "diag", "oldfA", "olddA", "commA", "oldxcA", "mos-file", ".mos",
     ".los", "  Alpha Density breaks symmetry - maximum deviation: ", "alpha ", "dena_uhf",
     "foca_uhf", "evea_uhf", "evaa_uhf"},
    {"densB", "fockB", "coefB", "diagB", "oldfB", "olddB", "commB", "oldxcB", "mob-file", ".mob",
     ".lob", "  Beta Density breaks symmetry - maximum deviation: ", "beta ", "denb_uhf",
     "focb_uhf", "eveb_uhf", "evab_uhf"}};

// The two drivers: closed, spins, card, shift share, closing shift,
// converge again, plain shift after, restart at final, plane-wave choice,
// wave function, nocc record.
constexpr ScfKind kClosedShell{true, std::span(kSpins, 1), scf_closed_card, 0.5, 5.0, false,
                               false, true, true, "rhf", "nocc_rhf"};
constexpr ScfKind kOpenShell{false, std::span(kSpins + 1, 2), scf_open_card, 1.0, 2.0, true,
                             true, false, false, "uhf", "nocc_uhf"};

}  // namespace

void rhfmain(int inp, std::string_view guess) { scf_run(inp, guess, kClosedShell); }
void scfmain(int inp, std::string_view guess) { scf_run(inp, guess, kOpenShell); }

}  // namespace xal
