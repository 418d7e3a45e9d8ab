// rdsemi, SEMIEMP and the job body: the "semi" card and its job.
#include "properties/semi/semi.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/optcard.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/mosfile.h"
#include "jobfiles/resultsec.h"
#include "properties/semi/semgrad.h"
#include "properties/semi/semguess.h"
#include "properties/semi/semhmat.h"
#include "properties/semi/sempop.h"

namespace xal {

namespace {

constexpr std::string_view kModule = "SEMIEMPIRICAL module";
constexpr int kCtl = 1;                       // .control and .coord
constexpr double kHartreePerKcal = 0.0015936;  // energies and gradients written to files
constexpr int kMosExtra = 20;                 // virtual orbitals written beyond the occupied ones

// The order is that of the four-letter words packed in kTable and of its row of codes, so a new
// word takes the same place in all three. kWords stays last because it is the count.
enum Word { Semi, Nogu, Ethr, Dthr, Lvsh, Diis, Iter, Pseu, Uhfs, Prin, kWords };
constexpr OptTable<kWords> kTable{{.card = "semi", .routine = kModule, .first_is_card = true},
    "seminoguethrdthrlvshdiisiterpseuuhfsprin",
                                  {21, 0, 11, 11, 11, 11, 1, 11, 0, 1}};

// Set by rdsemi once a card has passed its checks and used by the later SEMIEMP, so a refused card
// leaves the previous options in force.
SemScfOptions g_options;

std::size_t sz(std::int64_t v) { return std::size_t(v); }

std::string job_path(std::string_view ext) { return rtrim(getchvalf(key::jobname)) + std::string(ext); }

// A job file open on unit 1 for the object's life; a missing file stops naming it.
class JobFile {
 public:
  explicit JobFile(std::string_view ext) {
    const std::string path = job_path(ext);
    if (io::open(kCtl, path, {io::Status::Old}) != 0)
      fatalerr(2, kModule, "Unable to open the job file " + path);
  }
  // Every JobFile uses the same unit, so one must end before the next is made; the callers give
  // each its own scope.
  ~JobFile() { io::close(kCtl); }
  // A copy would close the unit a second time, possibly under another open file.
  JobFile(const JobFile&) = delete;
  JobFile& operator=(const JobFile&) = delete;
};

std::string read_text(std::string_view key) {
  int iv = 0;
  double rv = 0;
  std::string cv;
  // Kind 3 asks for text, which arrives in cv; iv and rv just fill the other value slots.
  rdcntrl(kCtl, int(key.size()), key, 3, iv, rv, cv);
  return cv;
}

// The method word: blanks removed, lower case, 20 characters.
std::string method_word(std::string_view text) {
  // "P M3" becomes "pm3" followed by 17 blanks, so the fixed-length prefix tests work on it.
  std::string w;
  for (char c : text)
    if (c != ' ') w += c;
  return pad(lower(w), 20);
}

// Only the start of the word is compared, so a longer word that begins with a known name passes
// too.
bool known_method(std::string_view w) {
  return w.substr(0, 3) == "pm3" || w.substr(0, 3) == "am1" || w.substr(0, 4) == "mndo" ||
         w.substr(0, 5) == "mindo";
}

void refuse(std::string_view word, const std::string& why) {
  option_refused(kModule, "semi", word, why);
}

// Whole-pool layout of the job (0-based word offsets).
struct SemiLayout {
  // fb to bb stay 0 for a closed shell and must not be used then. iwork points inside the work
  // area and has no reservation of its own.
  std::int64_t iz, xyz, charges, masses, f, m, l, row, diag, u, pdiag, w, h, p;
  std::int64_t fa, ca, ea, pa, paold, ba, fb, cb, eb, pb, pbold, bb, grad, work, iwork;
  std::int64_t work_len, total;
};

// Hands out consecutive ranges, so the order of the take calls fixes the offsets and their sum is
// the block size. For n = 6 a packed triangle t takes 21 words and a square matrix nn takes 36.
SemiLayout layout(int N, int n, std::int64_t w, bool open) {
  SemiLayout L{};
  const std::int64_t t = std::int64_t(n) * (n + 1) / 2, nn = std::int64_t(n) * n;
  const std::int64_t b = (kSemDiisVectors + 1) * (kSemDiisVectors + 1);
  std::int64_t at = 0;
  auto take = [&at](std::int64_t len) {
    const std::int64_t a = at;
    at += len;
    return a;
  };
  L.iz = take(N);
  take(N);  // reserved
  L.xyz = take(3 * std::int64_t(N));
  L.charges = take(N);
  L.masses = take(N);
  L.f = take(N);
  L.m = take(N);
  L.l = take(N);
  L.row = take(n);
  L.diag = take(n);
  L.u = take(n);
  L.pdiag = take(n);
  L.w = take(w);
  L.h = take(t);
  L.p = take(t);
  L.fa = take(t);
  L.ca = take(nn);
  L.ea = take(n);
  L.pa = take(t);
  L.paold = take(t);
  L.ba = take(b);
  if (open) {
    L.fb = take(t);
    L.cb = take(nn);
    L.eb = take(n);
    L.pb = take(t);
    L.pbold = take(t);
    L.bb = take(b);
  }
  L.grad = take(3 * std::int64_t(N));
  // The SCF's scratch, its integer scratch (two per word), and after the
  // SCF the populations and the dipole record.
  const std::int64_t iw = (semscf_int_words(n) + 1) / 2;
  // One range covers the real scratch and the integer scratch behind it. Rounding iw up keeps an
  // odd count whole: 7 integers take 4 words.
  L.work_len = std::max(semscf_scratch_words(n) + iw, std::int64_t(N) + 12);
  L.work = take(L.work_len);
  L.iwork = L.work + semscf_scratch_words(n);
  L.total = at;
  return L;
}

// Sizes the job before any parameters are loaded, with 4 orbitals per heavy atom and 1 per light
// one.
int counts_n(const SemMolecule& mol, std::int64_t& w) {
  const int N = int(mol.iz.size());
  std::vector<double> q = mol.nuclear;
  // A charge of 1 lies above the ghost limit, so a molecule without nuclear charges has no ghosts.
  if (q.empty()) q.assign(sz(N), 1.0);
  int heavy = 0, gh = 0, gl = 0;
  semnheavy(N, mol.iz.data(), heavy);
  semghost(N, mol.iz.data(), q.data(), gh, gl);
  const std::int64_t h = heavy - gh, l = (N - heavy) - gl;
  // A heavy-heavy pair takes 100 values, a heavy-light pair 10 and a light-light pair 1. Water,
  // with h = 1 and l = 2, needs 0 + 20 + 1 = 21 values and has 6 orbitals.
  w = 50 * h * h - 50 * h + 10 * h * l + l * (l - 1) / 2;
  return int(l + 4 * h);
}

// Uses the same counts and the same open-shell test as semcompute, so the size a caller checks is
// the size later taken.
SemiLayout mol_layout(const SemMolecule& mol) {
  std::int64_t w = 0;
  const int n = counts_n(mol, w);
  return layout(int(mol.iz.size()), n, w, mol.nbeta > 0);
}

}  // namespace

const SemScfOptions& semi_card_options() { return g_options; }

std::int64_t semcompute_words(const SemMolecule& mol) { return mol_layout(mol).total; }

bool semcompute(const SemMolecule& mol, const SemScfOptions& opt,
                const std::function<void(const SemOutcome&)>& done) {
  std::int64_t wlen = 0;
  const int n = counts_n(mol, wlen);
  const int N = int(mol.iz.size());
  const bool open = mol.nbeta > 0;
  const SemiLayout L = layout(N, n, wlen, open);
  const std::int64_t t = std::int64_t(n) * (n + 1) / 2, nn = std::int64_t(n) * n;
  // Made before getmem so that leaving the function, by the early false return as well, gives the
  // block back.
  const PoolMark mark;
  PoolWord base = 0;
  getmem(L.total, base);
  // Offsets count pool words while lengths count elements, so an integer view begins on a word
  // boundary but covers two entries per word.
  auto dv = [base](std::int64_t off, std::int64_t len) { return pool_doubles(base + off, len); };
  auto iv = [base](std::int64_t off, std::int64_t len) { return pool_start_ints(base + off, len); };
  const std::string method = pad(mol.method, 20);
  const int iprint = mol.iprint;
  const int iout = getivalf(key::iout);
  const bool talk = mol.job && iprint >= 2;  // the job's own lines
  if (talk) {
    io::write_line(iout, "");
    io::write_line(iout, " ** SEMIEMPIRICAL MODULE **");
    // A nonzero nbeta selects the unrestricted path, so equal counts here mean a singlet treated
    // with separate alpha and beta orbitals.
    if (open && mol.nalpha == mol.nbeta) {
      io::write_line(iout, "");
      io::write_line(iout, " System is an unrestricted open-shell singlet");
    }
  }

  // The atoms of the model: the ghosts (charge not above 0.99) leave it.
  std::span<int> iz = iv(L.iz, N);
  std::span<double> xyz = dv(L.xyz, 3 * std::int64_t(N));
  // Maps a model atom to its input position, which SEMIEMP needs to put forces back in place.
  // Nuclear charges 8, 0, 1 give kept = {0, 2}, with the third atom's data in slot 1.
  std::vector<int> kept;
  for (int a = 0; a < N; ++a)
    if (mol.nuclear.empty() || mol.nuclear[sz(a)] > 0.99) {
      const std::size_t k = kept.size();
      kept.push_back(a);
      iz[k] = mol.iz[sz(a)];
      for (int d = 0; d < 3; ++d) xyz[3 * k + sz(d)] = mol.xyz[3 * sz(a) + sz(d)];
    }
  const int na = int(kept.size());
  int nalpha = mol.nalpha, nbeta = mol.nbeta, status = 0;
  semchkel(method, na, iz.data(), nalpha, nbeta, status);
  if (status != 0) fatalerr(3, kModule, method.substr(0, 5) + " Not Possible for this System");
  // The guess passes valence counts already, so the lowered values are dropped; semchkel was still
  // needed for its element check.
  if (!mol.job) nalpha = mol.nalpha, nbeta = mol.nbeta;

  SemParSet par;
  std::span<int> fo = iv(L.f, N), mo = iv(L.m, N), lo = iv(L.l, N);
  std::span<double> u = dv(L.u, n), pdiag = dv(L.pdiag, n);
  double heat = 0;
  // Must come before semnw and semhmat, which read par and the orbital ranges. The charge is
  // rounded, so 0.9999 read from a file counts as 1.
  semparm(na, n, iz.data(), xyz.data(), int(std::lround(mol.charge)), method, par, fo, mo, lo, u,
          pdiag, heat);
  std::span<int> row = iv(L.row, n), diag = iv(L.diag, n);
  // row holds what comes before a row of the packed triangle, and diag the 1-based place of its
  // diagonal. Row 3 gives 3 and 6, so element (3, 1) is number 4.
  for (int i = 1; i <= n; ++i) {
    row[sz(i - 1)] = i * (i - 1) / 2;
    diag[sz(i - 1)] = i * (i + 1) / 2;
  }
  // The arrays were reserved for all N input atoms; the views are cut to the na that remain.
  const SemOrbitals orb{fo.first(sz(na)), mo.first(sz(na)), lo.first(sz(na)), row};
  std::span<double> h = dv(L.h, t);
  // The length is counted again from the loaded parameters, because MINDO keeps one value per pair
  // where the reservation allows up to 100.
  std::span<double> w = dv(L.w, semnw(par, na, iz.data(), method));
  double ecore = 0;
  semhmat(par, na, iz.data(), xyz.data(), method, iprint, orb.f, orb.m, orb.l, u, h, w, ecore);

  // Holds pointers into the pool block and to the local par, so both must outlive the semscf call.
  SemScfSystem sys;
  sys.par = &par;
  sys.natoms = na;
  sys.iz = iz.data();
  sys.method = method;
  sys.iprint = iprint;
  sys.orb = orb;
  sys.n = n;
  sys.pdiag = pdiag.data();
  sys.nalpha = nalpha;
  sys.nbeta = nbeta;
  sys.h = h.data();
  sys.w = w;
  sys.heat = heat;
  sys.ecore = ecore;
  sys.quiet_files = !mol.job;
  const std::int64_t nb = (kSemDiisVectors + 1) * (kSemDiisVectors + 1);
  // Initialised by position: Fock matrix, orbitals, orbital energies, density, previous density
  // and DIIS matrix must follow the member order of SemSpin.
  SemSpin sa{dv(L.fa, t).data(), dv(L.ca, nn).data(), dv(L.ea, n).data(),
             dv(L.pa, t).data(), dv(L.paold, t).data(), dv(L.ba, nb).data()};
  // Not filled for a closed shell: the beta offsets are then 0 and would point at the atomic
  // numbers at the start of the block.
  SemSpin sb;
  if (open)
    sb = {dv(L.fb, t).data(), dv(L.cb, nn).data(), dv(L.eb, n).data(),
          dv(L.pb, t).data(), dv(L.pbold, t).data(), dv(L.bb, nb).data()};
  std::span<double> ptot = dv(L.p, t);
  std::span<double> work = dv(L.work, L.iwork - L.work);
  // Whatever the work area has behind the real scratch, at two integers per word.
  std::span<int> iwork = iv(L.iwork, 2 * (L.work_len - (L.iwork - L.work)));
  double eel = 0;
  // Starts nonzero, so the run counts as converged only if semscf sets it to 0.
  int notconv = -1;
  {
    const SemDiisFiles files(n, open);
    semscf(sys, opt, ptot.data(), sa, sb, work, iwork, eel, notconv);
  }
  if (notconv != 0) {
    if (!mol.job) return false;
    fatalerr(4, kModule, "SCF Failed to Converge");
  }

  SemOutcome r;
  r.n = n;
  r.nalpha = nalpha;
  r.nbeta = nbeta;
  r.eel = eel;
  r.ecore = ecore;
  // The electronic and core energies are in eV and are converted; the term from semparm is already
  // in kcal/mol and is added as it is.
  r.heat = (eel + ecore) * kSemKcalPerEv + heat;
  if (talk) {
    io::write_line(iout, "");
    io::write_line(iout, " " + method.substr(0, 6) + "  Heat of Formation: " + fmt::F(r.heat, 18, 9) +
                             " Kcal/mol");
  }
  // Reuses the SCF's scratch, so nothing may need that scratch after this point. With mol.job
  // false neither net nor g is computed, and the callback must not read charges or grad.
  std::span<double> net = work.first(sz(na));
  std::span<double> g = dv(L.grad, 3 * std::int64_t(na));
  if (mol.job) {
    // Net charges and the dipole, in the work area.
    sempop(na, orb.f, orb.l, ptot.data(), net.data());
    // Turns electron populations into net charges: a core charge of 6 with a population of 6.4
    // gives -0.4. semdipol needs the net charges, so this comes first.
    for (int a = 0; a < na; ++a) net[sz(a)] = par.elem(iz[sz(a)]).core - net[sz(a)];
    r.dlen = semdipol(par, na, iz.data(), xyz.data(), method, orb.f, ptot.data(), net.data(), r.dwork,
                      r.dipole);
    if (talk) {
      io::write_line(iout, "");
      io::write_line(iout, " Dipole/au = " + fmt::F(r.dipole[0], 10, 6) + fmt::F(r.dipole[1], 10, 6) +
                               fmt::F(r.dipole[2], 10, 6) + " Total: " + fmt::F(r.dlen, 10, 6));
    }
    semgrad(par, na, iz.data(), xyz.data(), method, iprint, orb, nbeta, ptot.data(), sa.p,
            open ? sb.p : nullptr, g.data());
  }

  r.kept = kept;
  r.charges = net;
  r.grad = g;
  r.p = ptot;
  r.pa = {sa.p, sz(t)};
  r.ca = {sa.c, sz(nn)};
  r.ea = {sa.eps, sz(n)};
  if (open) {
    r.pb = {sb.p, sz(t)};
    r.cb = {sb.c, sz(nn)};
    r.eb = {sb.eps, sz(n)};
  }
  r.f = orb.f;
  r.m = orb.m;
  r.l = orb.l;
  done(r);
  return true;
}

void rdsemi(int inp) {
  OptCard<Word, kWords> c;
  c.read(inp, kTable);
  std::string text = c.given(Semi) ? rtrim(c.text(Semi)) : "";
  // An empty value, or one that starts with a blank, selects PM3.
  if (text.empty() || text[0] == ' ') text = "pm3";
  const std::string method = method_word(text);
  // Refusals before any file changes.
  if (!known_method(method))
    fatalerr(3, kModule, trim(text) + " is not a semi-empirical method");
  // Starts from the defaults, so an option absent from the card keeps its default and nothing is
  // carried over from an earlier card.
  SemScfOptions o;
  o.nogu = c.given(Nogu);
  c.take(Ethr, o.ethr);
  c.take(Dthr, o.dthr);
  c.take(Lvsh, o.lvsh);
  c.take(Diis, o.diis);
  c.take(Iter, o.iter);
  // The negated comparison also refuses a NaN, which "ethr <= 0" would let through.
  if (c.given(Ethr) && !(o.ethr > 0))
    refuse("ethr", option_value_text(o.ethr) + " is not above 0 (energy threshold in eV)");
  if (c.given(Dthr) && !(o.dthr > 0))
    refuse("dthr", option_value_text(o.dthr) + " is not above 0 (density threshold)");
  if (c.given(Iter) && o.iter < 1)
    refuse("iter", std::to_string(o.iter) + " is below 1 (largest number of iterations)");
  if (c.given(Diis) && !(o.diis >= 0))
    refuse("diis", option_value_text(o.diis) + " is below 0 (density change that starts DIIS)");
  // The semi-empirical Hamiltonian has no field term and no solvent
  // term: a result that ignored them would pass for the one asked for.
  if (ivalexf(key::field) && getivalf(key::field) != 0) {
    // A field that is switched on but has three zero components is accepted, since it changes
    // nothing.
    const double F[3] = {getrvalf(key::fieldX), getrvalf(key::fieldY), getrvalf(key::fieldZ)};
    if (F[0] != 0.0 || F[1] != 0.0 || F[2] != 0.0)
      fatalerr(5, kModule,
               "semi cannot apply the external electric field in force (" + option_value_text(F[0]) +
                   ", " + option_value_text(F[1]) + ", " + option_value_text(F[2]) +
                   " au, from the geometry card's fiel or a nump loop): the semi-empirical "
                   "methods have no field term; use scf for a molecule in a field");
  }
  if (ivalexf(key::cosmo) && getivalf(key::cosmo) != 0)
    fatalerr(6, kModule,
             "semi cannot run in the COSMO solvent that the cosm card switched on: the "
             "semi-empirical methods have no solvent term and would give the gas-phase heat; "
             "put \"cosm off\" before the semi card for a gas-phase step, or use scf");
  // The default of 2 is the lowest level at which semcompute prints the job's own lines.
  const int iprint = c.given(Prin) ? c.i(Prin) : 2;
  const bool uhfs = c.given(Uhfs);
  {
    JobFile ctl(".control");
    // Checked ahead of the first write, so a refused "uhfs" leaves .control as it was. An nbeta of
    // 0 passes because it marks a closed shell.
    if (uhfs) {
      const int mult = ctl_int(kCtl, "$multiplicity");
      const int na = ctl_int(kCtl, "$nalpha"), nb = ctl_int(kCtl, "$nbeta");
      if (mult != 1 || (nb != 0 && nb != na))
        fatalerr(1, kModule, "UHF Singlet requested and System is Not a Singlet!");
    }
    setchval(key::semi, text);
    g_options = o;
    // The number before the key is its length. The one after it picks the value stored: 1 the
    // integer, 2 the real, 3 the text, 0 the bare key.
    wrcntrl(kCtl, 6, "$print", 1, iprint, 0.0, "");
    wrcntrl(kCtl, 6, "$basis", 3, 0, 0.0, rtrim(method));
    if (uhfs) {
      // Equal nonzero counts make the later job take the unrestricted path; nbeta left at 0 would
      // mean a closed shell.
      wrcntrl(kCtl, 6, "$nbeta", 1, ctl_int(kCtl, "$nalpha"), 0.0, "");
      wrcntrl(kCtl, 12, "$uhf_singlet", 0, 0, 0.0, "");
    }
  }
}

// Reads .control and .coord in turn, checks that the block fits, and runs semcompute. Results are
// written inside the callback because the spans die with the block and a failed SCF must leave the
// result files untouched.
void SEMIEMP(int /*inp: the card's options were kept by rdsemi*/, int nfree,
             double* /*work: the block is taken with getmem*/, int nreal) {
  SemMolecule mol;
  bool singlet = false;
  int N = 0;
  {
    JobFile ctl(".control");
    int nd1 = 0, nd2 = 0;
    N = ctl_int(kCtl, "$natoms");
    cntrl_ndummy(kCtl, nd1, nd2);
    // Dummy centres of both kinds are taken off the count. Ghosts stay in N and are dropped later
    // by semcompute.
    N = std::max(N - nd1 - nd2, 0);
    mol.nalpha = ctl_int(kCtl, "$nalpha");
    mol.nbeta = ctl_int(kCtl, "$nbeta");
    mol.method = rtrim(read_text("$basis"));
    singlet = cntrl_has(kCtl, 12, "$uhf_singlet");
    mol.charge = ctl_real(kCtl, "$charge");
    mol.iprint = ctl_int(kCtl, "$print");
  }
  if (singlet) {
    if (mol.nbeta == 0) mol.nbeta = mol.nalpha;
    if (mol.nbeta != mol.nalpha)
      fatalerr(1, kModule, "UHF Singlet requested and System is Not a Singlet!");
    setival(key::NBeta, mol.nbeta);
  }
  // The molecule of .coord, bohr to Angstrom.
  std::vector<std::string> symbols(sz(std::max(N, nreal)), std::string(8, ' '));
  mol.xyz.assign(sz(3 * N), 0.0);
  mol.nuclear.assign(sz(N), 0.0);
  mol.iz.assign(sz(N), 0);
  {
    std::vector<double> mass(sz(N));
    JobFile coord(".coord");
    int b0[1] = {0};
    RdCoordF(kCtl, N, symbols, mol.xyz.data(), -1, b0, mol.nuclear.data(), mass.data());
  }
  {
    std::vector<std::string> lab(symbols.begin(), symbols.begin() + N);
    GetAtNo(N, lab, mol.iz.data());
  }
  // physconst[1] is the number of bohr in one Angstrom, so dividing gives Angstrom.
  const double bohr = physconst[1];
  for (double& x : mol.xyz) x /= bohr;

  const std::int64_t total = semcompute_words(mol);
  // The stop message takes a byte count in an int, hence 8 bytes per word and the cap at
  // INT32_MAX.
  if (total > nfree) errstopi(int(std::min<std::int64_t>(8 * total, INT32_MAX)), 4, "SEMI");
  memneed(nfree, total, 7, "SEMIEMP");
  semcompute(mol, g_options, [&](const SemOutcome& r) {
    // The results, now that the SCF and the gradient are done.
    {
      JobFile ctl(".control");
      // The method is cut to five characters and trailing blanks go, so "pm3" is written as
      // "Semiemp-pm3".
      wrcntrl(kCtl, 9, "$wavefunc", 3, 0, 0.0, rtrim("Semiemp-" + pad(mol.method, 20).substr(0, 5)));
      // The energy stored is the heat of formation, not a total electronic energy: -57.8 kcal/mol
      // becomes about -0.0921 hartree.
      wrcntrl(kCtl, 7, "$energy", 2, 0, r.heat * kHartreePerKcal, "");
      WrDIPOLE(kCtl, r.dipole);
    }
    // Forces in hartree/bohr for every atom of .coord, zero for the ghosts.
    std::vector<double> forces(sz(3 * N), 0.0);
    // kept leads from model atom k back to its input atom. The sign turns gradient into force, and
    // the division goes from per Angstrom to per bohr: a gradient of 100 gives about -0.084.
    for (std::size_t k = 0; k < r.kept.size(); ++k)
      for (std::size_t d = 0; d < 3; ++d)
        forces[3 * sz(r.kept[k]) + d] = -r.grad[3 * k + d] * kHartreePerKcal / bohr;
    WrGRAD(N, forces.data());
    // With 30 occupied orbitals of 58, 50 are written; with 4 of 6 the cap at n gives 6.
    const int ncols = std::min(r.nalpha + kMosExtra, r.n);
    std::string amos = job_path(".mos"), bmos = job_path(".mob");
    // A named alpha file replaces the default name; the beta name is looked up just for an open
    // shell.
    if (chvalexf(key::mos_file)) {
      amos = rtrim(getchvalf(key::mos_file));
      if (r.nbeta > 0) bmos = rtrim(getchvalf(key::mob_file));
    }
    if (r.nbeta > 0)
      WriteMOSPair(r.n, ncols, r.ca.data(), r.ea.data(), r.cb.data(), r.eb.data(), true, amos, bmos, 2);
    else
      WriteMOS(r.n, ncols, r.ca.data(), r.ea.data(), true, int(amos.size()), amos, 2);
  });
}

CardOptions card_options_semi() { return kTable.options(); }

}  // namespace xal
