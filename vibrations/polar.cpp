// The analytic polarizability module.
#include "vibrations/polar.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfsvc.h"
#include "derivatives/force/prmemav.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/optcard.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "integrals/setup/blocklimits.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "jobfiles/resultsec.h"
#include "jobfiles/symfile.h"
#include "jobfiles/tapes.h"
#include "molecule/symframe.h"
#include "properties/population/dipints3.h"
#include "derivatives/force/ldcommon.h"
#include "derivatives/cphf/nmrfiles.h"
#include "properties/cosmo/cosmo.h"
#include "vibrations/ckpt.h"
#include "vibrations/numpol.h"
#include "vibrations/symgen.h"

namespace xal {

namespace {

// One unit number serves both job files: polarmain closes the control file before it opens the
// symmetry file on the same unit.
constexpr int kUnit = 1;
// Keys that polarmain deletes once the pool mark has released the arrays. An array added with
// reserve() needs its key here too, or the key would go on naming a position that no longer
// belongs to it.
const char* const kArrays[] = {"polar", "lhxyz", "lfxyz", "lsxyz", "ldxyz", "lsmat", "ldensi", "lvec", "lval"};

// The cache factor of the module's integral task (option "ncac").
int cache_factor = 1;

// A new pool array of n words under the store's key.
double* reserve(const char* key, long long n) {
  int idx = 0;
  getmem(n, idx);
  // The store holds the pool index rather than a pointer, so a routine that knows only the key can
  // reach the array through bl().
  setival(key, idx);
  return bl(idx);
}

// Reads a named record, rescanning the tape's directory once when it is
// not found; still missing: the POLAR fatal with `what`.
void read_record(double* a, int len, int tape, const char* name, const char* what) {
  if (tapefind_rescan(tape, name) == 0) fatalerr(5, "POLAR module", what);
  REA(a, len, tape, name);
}

}  // namespace

namespace pola_card {
// The order is shared by four tables: the four-letter words and the kinds in kTable, this enum,
// and kNvals in the echo. A new option must take the same place in each; kNopt stays last because
// it is the count.
enum Word { kPrin, kThr1, kThr2, kThre, kIter, kNcac, kNoac, kRese, kLimi, kLvsh, kNopt };
// The level shift is in hartree; a reset above 30 is 30.
constexpr OptionRange kRanges[] = {
    kCphfThr1, kCphfThr2Final, kCphfThr2Loose, kCphfThre, kCphfIter, kCphfRese,
    {"ncac", 0, 1.0, 1000.0, "cache factor"},
    {"lvsh", 0, 0.0, 10.0, "level shift in hartree"},
};
// The kinds match the way polaropts reads the values: 0 takes none, 1 one integer, 3 three
// integers, 11 one real and 12 two reals. The echo relies on reals having kinds above 10.
constexpr OptTable<kNopt> kTable{
    {.card = "pola", .routine = "POLAR module", .values_required = kValuesRequired},
    "printhr1thr2threiterncacnoacreselimilvsh", {1, 11, 12, 11, 1, 1, 0, 1, 3, 11}, kRanges};
}  // namespace pola_card

CardOptions card_options_pola() { return pola_card::kTable.options(); }

void polaropts() {
  const int iout = getivalf(key::iout);
  io::write_line(iout, "");
  io::write_line(iout, std::string(72, '='));
  io::write_line(iout, fmt::ld({"          The Analytical Dipole Polarizability Module "}));
  io::write_line(iout, fmt::ld({" "}));
  io::flush(iout);

  int printh = 0, maxit = 30, noacc = 0, reset = 20;
  double thr1 = 1e-10, thr2 = 1e-10, thr3 = 1e-8, thres = 1e-5, xlvsh = 0.0;
  // The factor is a file variable that outlives the call, so it restarts from the integral
  // package's value; otherwise a second card without "ncac" would inherit the factor of the first.
  cache_factor = twelcom.ncache;
  // Default limits go in before the card is read, so that a "limi" option further down replaces
  // them.
  set_block_limits(2000000, 0, 100);

  using namespace pola_card;
  OptCard<Word, kNopt> c;
  c.read(getivalf(key::inp), kTable);
  c.take(kPrin, printh);
  // Thresholds are given as positive exponents: thr1=10 means 1e-10, and a larger number is a
  // tighter threshold.
  if (c.given(kThr1)) thr1 = std::pow(10.0, -c.r(kThr1));
  // One option carries two thresholds: the values 10 and 8 give thr2 = 1e-10 and thr3 = 1e-8, the
  // same as the defaults.
  if (c.given(kThr2)) {
    thr2 = std::pow(10.0, -c.r(kThr2, 0));
    thr3 = std::pow(10.0, -c.r(kThr2, 1));
  }
  if (c.given(kThre)) thres = std::pow(10.0, -c.r(kThre));
  c.take(kIter, maxit);
  if (c.given(kNcac)) cache_factor = c.i(kNcac);
  if (c.given(kNoac)) noacc = 1;
  c.take(kRese, reset);
  if (c.given(kLimi)) set_block_limits(c.i(kLimi, 0), c.i(kLimi, 1), c.i(kLimi, 2));
  c.take(kLvsh, xlvsh);

  cphfadvice(thr2, thr3, thres);
  setival(key::nopola, 1);
  setival(key::printh, printh);
  setrval(key::thr1, thr1);
  setrval(key::thr2, thr2);
  setrval(key::thr3, thr3);
  setrval(key::thres, thres);
  setival(key::maxit, maxit);
  setival(key::noacc, noacc);
  // The cap acts on the stored value alone: a card with 40 stores 30, while the echo below still
  // shows 40.
  setival(key::reset, std::min(reset, 30));
  setrval(key::xlvsh, xlvsh);

  // The echo: one line per option given, in table order.
  static constexpr int kNvals[kNopt] = {1, 1, 2, 1, 1, 1, 1, 1, 3, 1};
  // The echo prints the card's own numbers, not the converted ones, so a threshold of 1e-10
  // appears as 10.00000.
  for (int k = 0; k < kNopt; ++k) {
    if (!c.given(Word(k))) continue;
    std::string line = " POLA option = " + std::string(kTable.word(k)) + "   is on ; value = ";
    for (int v = 0; v < kNvals[k]; ++v) {
      // This word has no value on the card, so a fixed 1 is printed instead of asking the card for
      // one.
      if (k == kNoac)
        line += fmt::I(1, 10) + " ";
      else if (kTable.kinds[std::size_t(k)] > 10)
        line += fmt::F(c.r(Word(k), v), 10, 5) + " ";
      else
        line += fmt::I(c.i(Word(k), v), 10) + " ";
    }
    io::write_line(iout, line);
  }
  io::write_line(iout, "");
  io::write_line(iout, std::string(72, '-'));
  io::flush(iout);
}

void polarmem() {
  const long long na = getivalf(key::na), n = getivalf(key::ncf), ncs = getivalf(key::ncs);
  // 64-bit arithmetic matters here: n(n+1) passes the 32-bit range from n = 46341, before the
  // division by 2.
  const long long ntri = n * (n + 1) / 2;
  int nreq, nmark;
  PoolWord lastw, avail, highw, basem1;
  memstat(nreq, nmark, lastw, avail, highw, basem1);
  const long long need = 9 * na + 10 * ntri + lastw + ncs * ncs + ncs * ncs / 10;
  const long long lcore = getivalf(key::lcore), ioffset = getivalf(key::ioffset);
  // Equality is refused as well. The message takes ioffset off both figures, which leaves their
  // difference, and so the outcome of the test, unchanged.
  if (need >= lcore)
    fatalerr(3, "POLAR module", "Memory: needed and available ", need - ioffset, lcore - ioffset);
}

// Nothing is released here, not even the scratch words, so the caller must hold a pool mark. The
// density and overlap are looked up by name before they are read; the orbital records are read
// directly from the tape on which the density was just found.
void polarzero(double* /*work*/) {
  const int n = getivalf(key::ncf);
  const int ntri = n * (n + 1) / 2;
  double* dens = reserve("ldensi", ntri);
  double* smat = reserve("lsmat", ntri);
  read_record(smat, ntri, 1, "s matrix", "Cannot find the 0th-order overlap on <jobname>.14");
  read_record(dens, ntri, 4, "den0_rhf", "Cannot find the 0th-oder density on <jobname>.14");
  double* vec = reserve("lvec", (long long)n * n);
  double* val = reserve("lval", n);
  int iscr = 0;
  getmem(2, iscr);
  REA(vec, n * n, 4, "evec_rhf");
  REA(val, n, 4, "eval_rhf");
  // The occupied count is read as a real word, hence the pool scratch and the conversion to an
  // integer before it goes to the store.
  REA(bl(iscr), 1, 4, "nocc_rhf");
  setival(key::nocc, int(bl(iscr)[0]));
}

// Needs polaropts first, for the thr2 and printh keys and the cache factor, and ldcommon before
// that for ictr. A storage line is printed only when the mode is not full-direct; a positive
// incore then means core storage.
void polarints(double* /*work*/, const int* /*inx*/) {
  const double thr2 = getrvalf(key::thr2);
  const TaskResult tr = twoinit(getivalf(key::ictr), cache_factor, getivalf(key::printh), thr2, 1, 0);
  if (rtrim(tr.intmode) != "full-direct")
    io::write_line(getivalf(key::iout), "Integral calculation is " + tr.intmode +
                                            (getivalf(key::incore) <= 0 ? " with disk storage"
                                                                        : " with core storage"));
}

// Component k of a stacked block starts at k ntri. The field index i runs fastest in the result,
// so the trace of H_x with D_y lands in tensor[3] and that of H_y with D_x in tensor[1].
void polartensor(const double* H, const double* D, int n, int ntri, double* tensor) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) trprodpk(H + std::size_t(i) * ntri, D + std::size_t(j) * ntri, n, tensor[i + 3 * j]);
  for (int k = 0; k < 9; ++k) tensor[k] *= -1.0;
}

// Card first, then the checks on the wave function, then the arrays: dipole matrices, integral
// task, field CPHF, trace, symmetry average, print. The refusals come before any work array is
// reserved, and the pool mark encloses everything that is reserved by key.
void polarmain() {
  // Both symmetry keys are saved before anything else runs and put back at the end, so later steps
  // find them as they were.
  const int symfun = getivalf(key::SymFunPr), symsh = getivalf(key::SymShPr);
  int ictr = 0;
  const int lifted = ldcommon(1, ictr);
  polaropts();

  jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, "POLAR module");
  const int mult = ctl_int(kUnit, "$multiplicity"), nalpha = ctl_int(kUnit, "$nalpha"),
            nbeta = ctl_int(kUnit, "$nbeta");
  int idft = 0;
  // Reads from the control file, so it has to stay before the close.
  RdDFT(kUnit, idft);
  jfio::close(kUnit);
  jfio::open_or_fail(kUnit, jfio::job_file(".sym"), io::Status::Old, "POLAR module");
  const int natoms = ctl_int(kUnit, "$natoms"), ntrans = ctl_int(kUnit, "$ntrans");
  jfio::close(kUnit);
  if (nalpha == 0) fatalerr(1, "POLAR Module", "There Are No Electrons!");
  // The beta count must be zero, not merely equal to alpha: a singlet with nalpha = 5 and nbeta =
  // 5 is an unrestricted run and is refused, while nalpha = 5 and nbeta = 0 passes.
  if (mult != 1 || nbeta != 0 || idft != 0)
    fatalerr(2, "POLAR module", "Can only handle RHF wavefunctions - use numerical module");
  // The response equations take the solvent's response: its surface and
  // the factor of its A must be those of the last SCF.
  const bool cosmo = ivalexf(key::cosmo) && getivalf(key::cosmo) != 0;
  if (const std::string why = cosmo_scf_refusal(cosmo, "The polarizability with COSMO",
                                                "The polarizability without COSMO", true);
      !why.empty())
    fatalerr(6, "POLAR module", why);

  nmropen(0);
  polarmem();
  const int n = getivalf(key::ncf), ntri = n * (n + 1) / 2;
  // Lives outside the block below because the polar array in the pool disappears with the mark,
  // before the tensor is printed.
  double alpha[9];
  {
    PoolMark mark;
    double* polar = reserve("polar", 9);
    std::fill(polar, polar + 9, 0.0);
    polarzero(bl());
    double* H = reserve("lhxyz", 3LL * ntri);
    double* F1 = reserve("lfxyz", 3LL * ntri);
    double* S1 = reserve("lsxyz", 3LL * ntri);
    std::fill(H, H + 3 * std::size_t(ntri), 0.0);
    std::fill(F1, F1 + 3 * std::size_t(ntri), 0.0);
    std::fill(S1, S1 + 3 * std::size_t(ntri), 0.0);
    const int* inx = pool_ints(ictr, 12 * PoolWord(getivalf(key::ncs))).data();
    int nn = ntri;
    dipints3(0, bl(), inx, nn, getivalf(key::lsxyz), H, F1);
    // The integral task has to be set up before the solver is called on the next lines, since the
    // response of the density enters through the two-electron integrals.
    polarints(bl(), inx);
    double* D1 = reserve("ldxyz", 3LL * ntri);
    cphfsvc().cphffld(idft, true, bl(), n, ntri, S1, F1, D1);
    // The trace takes the plain dipole matrices H, not F1, which was handed to the solver.
    polartensor(H, D1, n, ntri, polar);
    // ntrans counts the identity, so 1 means there is nothing to average. Atoms and diatomics keep
    // the tensor as computed.
    if (ntrans > 1 && natoms > 2) {
      LoopSym sym;
      int nuniq = 0;
      std::vector<int> uniq;
      read_loop_sym(natoms, sym, nuniq, uniq);
      double S[9], T[9];
      // Elements that end below 1e-6 in magnitude become exact zeros, so a component forbidden by
      // symmetry does not print as noise.
      SymPOL(ntrans, sym.ops.data(), S, T, 1e-6, polar);
    }
    std::copy(polar, polar + 9, alpha);
  }
  // The arrays are gone with the mark: so are the keys that named them.
  for (const char* k : kArrays) delival(k);
  // Comes after the block above, because the pool is released from the top: what ldcommon took
  // lies below the mark.
  if (lifted) relmem(lifted);

  const std::string dashes(72, '-');
  for (int u : {getivalf(key::iout), getivalf(key::icon)}) {
    io::write_line(u, dashes);
    io::write_line(u, "--                      POLARIZABILITY TENSOR                         --");
    io::write_line(u, "--                          (atomic units)                            --");
    io::write_line(u, dashes);
    print_alpha(u, alpha);
    io::write_line(u, dashes);
  }
  setival(key::SymFunPr, symfun);
  setival(key::SymShPr, symsh);
  PrMEMAV(" end of polarizab.");
  nmrclose();
}

}  // namespace xal
