// Open-shell (unrestricted) Hartree-Fock driver: set-up, iterations, end
// steps. Alpha and beta orbitals, densities (occupation 1) and Fock
// matrices of their own.
//
// Packed symmetric matrices (shape s) hold the upper triangle by columns;
// indices printed or written to files are 1-based.
#include <algorithm>
#include <cmath>
#include <string>

#include "dft/xcfunset.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/textutil.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/fock/intdisk.h"
#include "integrals/fock/intfock.h"
#include "integrals/fock/intstore.h"
#include "integrals/onel/inton.h"
#include "integrals/setup/prthresh.h"
#include "integrals/setup/twelopts.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/fileio.h"
#include "jobfiles/matstore.h"
#include "jobfiles/resultsec.h"
#include "jobfiles/tapes.h"
#include "molecule/geometry.h"
#include "molecule/symmetrise.h"
#include "scf/diagfock.h"
#include "scf/diis.h"
#include "scf/localize.h"
#include "scf/mkdens.h"
#include "scf/mosfile.h"
#include "scf/scfadd.h"
#include "scf/scfdft.h"
#include "scf/scfdrv.h"
#include "scf/scfentry.h"
#include "scf/scfopts.h"
#include "scf/scfprop.h"
#include "scf/scfsupp.h"
#include "scf/uhfocc.h"

namespace xal {

namespace {

// Runs an unrestricted Hartree-Fock or DFT calculation from input card to final records. Settings
// gathers the card's options, and scfmain then builds the overlap factors, the integral package,
// the one-electron matrix and starting orbitals for both spins. Each pass builds two-electron
// matrices from density differences, restores the full matrices, tests the orbital commutators,
// and makes new orbitals and densities from the Fock matrices. Named matrices are reused for
// several purposes within a pass, so the order of the steps matters throughout. After the loop the
// unshifted orbitals, natural orbitals and properties are written, and storage is released in
// reverse order of its reservation.
constexpr std::string_view kMod = "SCF Module";

void put(int unit, const std::string& s) { io::write_line(unit, s); }

double* mat(std::string_view name) { return matview(name).data(); }

// Defaults that hold unless the card overrides them. thre and sthr are negative powers of ten, so
// thre = 5 means a convergence limit of 1e-5. With pseu at 0 the test B > pseu holds for any
// nonzero commutator, so pseudo-diagonalisation has to be asked for on the card.
struct Settings {
  double gapm = 0.3, sthr = 5.0, thre = 5.0, diis = 2.0, lvsh = 1.0, pseu = 0.0, grid = 1.25;
  double anne = 0.0;
  int nodd = 30, prin = 0, iter = 50, virt = 5, gran = 20, nbat = 50, aufb = 0;
  bool lvsh_given = false, semi = false, loca = false, anneal = false;
  int nfun = 0;
  double xfac = 0.0;
};

// Copies one card value into v and leaves v alone when the option was not given, which is how the
// defaults survive. The type of v selects the integer or the real reader, so a field's type must
// match the kind of option it takes.
template <class T>
void take(const UhfCard& c, UhfOpt w, T& v) {
  if (!c.given(w)) return;
  if constexpr (std::is_same_v<T, int>)
    v = c.i(w);
  else
    v = c.r(w);
}

Settings apply_card(const UhfCard& c, int inp, int iout, std::string& method) {
  Settings s;
  // Annealing changes the defaults before the take calls below, so an explicit level shift or
  // pseudo-diagonalisation limit on the card still wins. The limit of -1 lies below any commutator
  // size, which keeps full diagonalisation on and gives fermiocc all orbitals to occupy.
  s.anneal = c.given(kUoAnne);
  if (s.anneal) {
    s.anne = c.r(kUoAnne);
    s.lvsh = 1.0;
    s.pseu = -1.0;
  }
  take(c, kUoGapm, s.gapm);
  take(c, kUoNodd, s.nodd);
  take(c, kUoPrin, s.prin);
  take(c, kUoSthr, s.sthr);
  take(c, kUoThre, s.thre);
  take(c, kUoDiis, s.diis);
  take(c, kUoIter, s.iter);
  take(c, kUoLvsh, s.lvsh);
  take(c, kUoVirt, s.virt);
  take(c, kUoPseu, s.pseu);
  s.lvsh_given = c.given(kUoLvsh);
  s.loca = c.given(kUoLoca);
  if (s.loca) scf_module_state().locmeth = lower(pad(c.cval[kUoLoca], 5));
  take(c, kUoGran, s.gran);
  setival(key::gran, s.gran);
  s.semi = c.given(kUoSemi);
  std::string name;
  // The second option overrides the first when both name a functional; either name is cut to six
  // characters. An empty name leaves the method at UHF with nfun 0.
  if (c.given(kUoDftp)) name = c.cval[kUoDftp].substr(0, 6);
  if (c.given(kUoDft)) name = c.cval[kUoDft].substr(0, 6);
  method = "UHF";
  if (!name.empty()) {
    method = "UDFT";
    s.nfun = dft_number_of_card(name);
    put(iout, fmt::ld({"DFT exchange-correlation potential=", std::string(dft_name(s.nfun))}));
    setival("dft", s.nfun);
    XCFunSet(inp, iout, s.nfun, s.xfac);
  }
  take(c, kUoGrid, s.grid);
  // Both options write the same field, so the later one wins if the card gives both.
  take(c, kUoFact, s.grid);
  take(c, kUoNbat, s.nbat);
  if (c.given(kUoAufb)) s.aufb = std::max(1, c.i(kUoAufb));
  return s;
}

// Symmetrises a density; a deviation above tconv is warned about.
void symmetrise(std::string_view name, std::string_view spin, int ngener, int ncf, double tconv) {
  // Without symmetry generators the density stays as it is and no warning can arise.
  if (ngener <= 0) return;
  double change = 0.0;
  symmpack(ngener, ncf, mat(name), scf_symfun_table(), change);
  if (change > tconv) {
    std::string text = "  " + std::string(spin) + " Density breaks symmetry - maximum deviation: ";
    // Pads the text to 59 characters so that the number starts in the same column for either spin.
    text.resize(59, ' ');
    warnmsg("**WARNING** from SCF module", text + fmt::D(change, 10, 4));
  }
}

// Largest absolute element of v; zero when n is zero.
double max_abs(const double* v, long long n) {
  double m = 0.0;
  for (long long q = 0; q < n; ++q) m = std::max(m, std::abs(v[q]));
  return m;
}

}  // namespace

// Between passes, dens and densB hold differences from olddA and olddB, while oldfA and oldfB hold
// the two-electron matrices of those older densities. After a reset the old matrices are zero and
// the densities are full ones. Any change to the loop must keep these pairs consistent. The mmark
// on entry is matched by the last relmark, with the DFT, integral and per-pass marks nested inside
// it.
void scfmain(int inp, std::string_view guess) {
  ScfClock clk;
  mmark();
  std::string method = "UHF";

  const int iout = getivalf(key::iout);
  const int ncf = getivalf(key::ncf), ncs = getivalf(key::ncs), nsh = getivalf(key::nsh);
  const int ibas = getivalf(key::ibas), inuc = getivalf(key::inuc), ictr = getivalf(key::ictr);
  const int na = getivalf(key::na);
  const int nsym = ivalexf(key::nsym) ? getivalf(key::nsym) : 0;
  const int ngener = nsym > 0 && ivalexf(key::ngener) ? getivalf(key::ngener) : 0;
  const int npsp = ivalexf(key::npsp) ? getivalf(key::npsp) : 0;
  int nalpha = 0, nbeta = 0;
  {
    constexpr int kUnit = 1;
    io::OpenSpec spec;
    spec.status = io::Status::Old;
    const std::string path = jfio::job_file(".control");
    if (io::open(kUnit, path, spec) != 0) fatalerr(1, kMod, "Unable to open file " + path);
    double rv = 0.0;
    std::string cv;
    rdcntrl(kUnit, 7, "$nalpha", 1, nalpha, rv, cv);
    rdcntrl(kUnit, 6, "$nbeta", 1, nbeta, rv, cv);
    io::close(kUnit);
  }
  const int* inx = pool_ints(ictr, 12 * PoolWord(ncs)).data();
  GetCoord(na, 0, ncs, inx, bl(inuc), bl(ibas));
  optthres();
  const double charge = getrvalf(key::charge);

  UhfCard card;
  read_scf_card(inp, card);
  const Settings o = apply_card(card, inp, iout, method);
  setival(key::ftc0, 0);

  const ScfField fld = scf_field(na, bl(inuc));
  if (ivalexf("cosmo") && getivalf("cosmo") != 0) scf_not_built("COSMO solvation");
  if (!ivalexf("cosmo")) setival("cosmo", 0);

  double enuc = 0.0;
  calcenuc(na, bl(inuc), enuc);
  setrval("enuc", enuc);

  const int nel = nalpha + nbeta;
  setival("nmo", nalpha);
  const int nwrite = mos_columns(ncf, nalpha);
  // Number of the lowest virtual orbital of each spin, capped at ncf. With 7 occupied orbitals of
  // 20 it is 8; with all 20 occupied it stays 20, and the gap computed from it becomes zero.
  const int nlowa = std::min(ncf, nalpha + 1), nlowb = std::min(ncf, nbeta + 1);
  const double tconv = std::pow(10.0, -o.thre);
  const double tlin = std::pow(10.0, -o.sthr);
  const long long ntri = (long long)ncf * (ncf + 1) / 2;

  // Named matrices; the commutators have storage of their own, so the
  // orbitals of the last pass stay for the pseudo-diagonalisation.
  for (const char* n : {"hmat", "diag", "coef", "dens", "fock", "diagB", "coefB", "densB", "fockB",
                        "oldfA", "oldfB", "olddA", "olddB", "u", "uinv", "commA", "commB"}) {
    const std::string_view name = n;
    const char shape = name == "diag" || name == "diagB" ? 'd'
                       : name == "coef" || name == "coefB" || name == "u" || name == "uinv"
                           ? 'q'
                       : name == "commA" || name == "commB" ? 'a'
                                                            : 's';
    matdef(name, shape, ncf, ncf);
  }
  scf_pool_need();
  const bool dft = o.nfun >= 1;
  ScfDft xc;
  if (dft) {
    clk.start();
    if (o.semi) {
      matdef("oldxcA", 's', ncf, ncf);
      matdef("oldxcB", 's', ncf, ncf);
    }
    mmark();  // DFT
    xc.nfun = o.nfun;
    xc.xfac = o.xfac;
    xc.closed = false;
    xc.iprint = o.prin;
    xc.grid = o.grid;
    xc.nbat = o.nbat;
    scf_dft_setup(xc, ncf);
    clk.stop(kDft);
  }
  PoolWord ibuf = 0;
  // One buffer with several uses: it carries the total density change into fockbld, and later in
  // the pass serves the exchange-correlation build and DIIS. It must hold three packed triangles
  // or the DFT requirement, whichever is larger.
  const PoolWord nbuf = std::max<PoolWord>(xc.extra, 3 * ntri);
  getmem(nbuf, ibuf);
  double* dbuf = bl(ibuf);

  // Overlap, orthogonaliser, thresholds.
  clk.start();
  // Borrows the storage of olddA for the overlap under the name smat. The name is given back once
  // u and uinv exist, since the later steps work with those factors instead of the overlap.
  matredef("olddA", "smat", 's', ncf, ncf);
  scf_onel(0, 0, 0, mat("smat"), na, inx, ibas, ncs);
  matwrite("smat", 1, 0, "s matrix");
  double xlows = 0.0;
  Cholesky("smat", "u", ncf, xlows);
  U_inverse("u", "uinv", ncf);
  matredef("smat", "olddA", 's', ncf, ncf);
  double tnow = 0.0, tfin = 0.0;
  prthresh(xlows, tnow, tfin, iout);
  clk.stop(kOneEl);

  // Integral package.
  clk.start();
  mmark();
  const int task = 1;
  TwelOpts tw;
  tw.thresh = tnow;
  tw.thresh_final = tfin;
  tw.task = task;
  tw.storage_flag = 1;
  tw.functional = o.nfun;
  tw.xfac = o.xfac;
  tw.lrad = 0;
  tw.lang = 0;
  tw.nbat = o.nbat;
  tw.closed = 0;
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

  // One-electron Hamiltonian; h0-str in fock and fockB for the fallback.
  clk.start();
  scf_onel(9, 0, 0, mat("fock"), na, inx, ibas, ncs);
  matcopy("fock", "fockB");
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
  scf_psp_terms(npsp, "oldfA", ncf, ncs, inx, ibas, nsh, inuc, na, o.prin);
  scf_field_terms(fld, mat("hmat"), ncf, na, inx, ibas, ncs, iout);
  matwrite("hmat", 1, 0, "h0-mtx ");
  // The first pass adds these matrices to its new densities and Fock matrices, so they must be
  // zero for that pass to be a full build. oldfA and the storage of olddA have already been used
  // in the set-up above.
  for (const char* n : {"oldfA", "olddA", "oldfB", "olddB"}) matzero(n);
  clk.stop(kOneEl);

  // Starting orbitals: both files, or the h0-str guess for both spins.
  const bool named = chvalexf("mos-file");
  const std::string mosname = named ? getchtrim("mos-file") : getchtrim(key::jobname) + ".mos";
  const std::string mobname = named ? getchtrim("mob-file") : getchtrim(key::jobname) + ".mob";
  // A guess starting with "atom", in any case, selects mode 3, in which the matrices read are used
  // directly as densities; otherwise they are orbitals to be occupied.
  const int readmode =
      lower(std::string(guess.substr(0, std::min<std::size_t>(4, guess.size())))) == "atom" ? 3
                                                                                            : 1;
  int kind = readmode, status = -1;
  matzero("coef");
  matzero("coefB");
  ReadMOS(ncf, mat("coef"), nullptr, false, int(mosname.size()), mosname, kind, status);
  // The beta file is read only after the alpha file succeeded. A failure of either leaves status
  // nonzero and sends both spins to the fallback, so a read set is never paired with a guessed
  // one. kind is set again because the first call received it as a variable.
  if (status == 0) {
    kind = readmode;
    ReadMOS(ncf, mat("coefB"), nullptr, false, int(mobname.size()), mobname, kind, status);
  }
  double shift = o.lvsh;
  int c = 0;
  if (status != 0) {
    clk.start();
    // One diagonalisation serves both spins, because the guess matrix has no spin dependence. Only
    // nalpha orbitals are requested, so the beta copy relies on nbeta not exceeding nalpha.
    diagfock("fock", "u", "uinv", "diag", "coef", "olddA", 0.0, nalpha, 'U');
    clk.stop(kDiag);
    mkdens("coef", "dens", nalpha, false);
    // The limit of 1e300 silences the symmetry warning: a starting density may be unsymmetric
    // without meaning anything for the result.
    symmetrise("dens", "Alpha", ngener, ncf, 1e300);
    matcopy("coef", "coefB");
    if (nalpha == nbeta) {
      matcopy("dens", "densB");
    } else {
      mkdens("coefB", "densB", nbeta, false);
      symmetrise("densB", "Beta", ngener, ncf, 1e300);
    }
  } else {
    // Orbitals read from files start plain Hartree-Fock without a level shift, unless the card
    // gave one. DFT keeps its shift in either case.
    if (o.nfun == 0 && !o.lvsh_given) shift = 0.0;
    if (readmode == 3) {
      matcopy("coef", "dens");
      matcopy("coefB", "densB");
    } else {
      mkdens("coef", "dens", nalpha, false);
      mkdens("coefB", "densB", nbeta, false);
    }
    symmetrise("dens", "Alpha", ngener, ncf, 1e300);
    symmetrise("densB", "Beta", ngener, ncf, 1e300);
    // Starting c at 1 makes it 2 after the first build. That skips the core-Hamiltonian admixture
    // meant for a crude guess and lets DIIS act from the first pass.
    c = 1;
  }
  // Lower bound handed to the shift control, fixed from the starting shift: a shift of 1.0 gives
  // 0.3, and a start without shift gives 0.
  const double smin = 0.3 * shift;

  put(iout, " SCF parameters:");
  put(iout, " wave function type              =  uhf");
  put(iout, " charge                          =" + fmt::F(charge, 8, 3));
  put(iout, " number of electrons             =" + fmt::I(nel, 5));
  put(iout, " number of alpha electrons       =" + fmt::I(nalpha, 5));
  put(iout, " number of beta electrons        =" + fmt::I(nbeta, 5));
  scf_param_tail(iout, o.prin, tlin, tconv, o.diis, shift, smin, clk.wall_min(), o.aufb);
  scf_field_line(fld, iout);

  PoolWord ilab = 0;
  getmem4(std::max(1, tw.maxlabels), ilab);
  int* labels = pool_ints(ilab, std::max(1, tw.maxlabels)).data();
  scf_iter_header(iout);

  double errest = 0.0;
  int ndiis = 0;
  clk.start();
  diis(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, int(ntri), false, false,
       o.prin, errest, ndiis);
  clk.stop(kDiis);
  // These pointers and the matrix names refer to the same storage: loops over elements use the
  // pointers, library calls the names.
  double *dens = mat("dens"), *densB = mat("densB"), *fock = mat("fock"), *fockB = mat("fockB");
  double *oldfA = mat("oldfA"), *oldfB = mat("oldfB"), *olddA = mat("olddA"),
         *olddB = mat("olddB"), *hmat = mat("hmat");
  // Leaves the sum of the alpha and beta density changes in dbuf and returns its largest element.
  // fockbld reads dbuf as its total density, so this must run after the last change to dens and
  // densB and before the next build.
  const auto total_change = [&] {
    for (long long q = 0; q < ntri; ++q) dbuf[q] = dens[q] + densB[q];
    return max_abs(dbuf, ntri);
  };
  double ddens = total_change();

  // Stored with the final threshold, so every build finds them valid.
  if (rtrim(tw.mode) != "full-direct") pstore(tw.nblocks, inx, tfin, labels);

  // r starts at 1 if the first threshold is already the final one, and the loop advances it only
  // once it is nonzero. It therefore tracks builds made at the final threshold.
  int k = 0, r = tnow <= tfin ? 1 : 0, state = 1;
  // Zero means the semi-direct option is off; -1 marks the phase with the loose threshold and 1
  // the start of incremental work at the final one.
  int semi = o.semi ? (tnow <= tfin ? 1 : -1) : 0;
  double B = 10000.0, errsq = 0.0, gap = 0.0, e1 = 0.0, e2 = 0.0, etot = 0.0;
  double T = o.anne, mua = 0.0, mub = 0.0;
  bool converged = false, closing = false, limit = false, allvec = false, fermi = false;
  char letter = 'D';

  for (;;) {
    io::flush(iout);
    mmark();
    std::fill(fock, fock + ntri, 0.0);
    std::fill(fockB, fockB + ntri, 0.0);
    clk.start();
    IntFockArgs fa{.functional = o.nfun,
                   .xfac = o.xfac,
                   .nsupbl = tw.nblocks,
                   .nfock = 1,
                   .closed = false,
                   .ncf = ncf,
                   .inx = inx,
                   .thr = tnow,
                   .dt = dbuf,
                   .f = fock,
                   .fb = fockB,
                   .d = dens,
                   .db = densB,
                   .labels = labels};
    fockbld(fa, task);
    clk.stop(kTwoEl);
    relmark();
    ++c;
    if (r >= 1) ++r;
    // The two-electron part is linear in the density, so adding the matrix of the old density to
    // that of the difference gives the matrix of the full density.
    for (long long q = 0; q < ntri; ++q) {
      fock[q] += oldfA[q];
      fockB[q] += oldfB[q];
    }
    // Stops before a bad value can spread into the energies and orbitals. k is advanced further
    // down, hence k + 1 for the current pass.
    scf_finite_or_stop(fock, ntri, "alpha two-electron part", k + 1);
    scf_finite_or_stop(fockB, ntri, "beta two-electron part", k + 1);
    // oldfA, oldfB: the densities the exchange-correlation build screens with.
    const bool incr = semi == 1 || semi == 2;
    const auto screening = [&] {
      std::copy(dens, dens + ntri, oldfA);
      std::copy(densB, densB + ntri, oldfB);
    };
    // Incremental exchange-correlation builds screen with the density differences, so the copy is
    // taken before the old densities are added; other builds screen with the full ones, copied
    // afterwards. oldfA and oldfB are free for this because their contents are already in the Fock
    // matrices.
    if (dft && incr) screening();
    for (long long q = 0; q < ntri; ++q) {
      dens[q] += olddA[q];
      densB[q] += olddB[q];
    }
    if (dft && !incr) screening();
    // The traces are taken while fock and fockB hold only the two-electron part. The factor one
    // half counts each electron pair once; adding hmat first would put half of the one-electron
    // energy into e2 as well.
    double ta = 0.0, tb = 0.0, ha = 0.0, hb = 0.0;
    matprodtr("dens", "fock", ta);
    matprodtr("densB", "fockB", tb);
    matprodtr("dens", "hmat", ha);
    matprodtr("densB", "hmat", hb);
    e2 = 0.5 * (ta + tb);
    e1 = ha + hb;
    etot = e2 + e1 + enuc + fld.enf;
    for (long long q = 0; q < ntri; ++q) {
      fock[q] += hmat[q];
      fockB[q] += hmat[q];
    }
    if (dft) {
      // Va, Vb in the olddA, olddB storage.
      clk.start();
      double exc = 0.0, nel = 0.0;
      // The potentials may overwrite olddA and olddB here because the old densities were added to
      // dens and densB above. The full densities are copied back into them below, after the
      // potentials have been used.
      scf_dft_build(xc, ncf, tnow, tfin, semi, oldfA, oldfB, olddA, olddB, ibuf, nbuf, exc, nel);
      scf_dft_semi(semi, ntri, olddA, o.semi ? mat("oldxcA") : nullptr, olddB,
                   o.semi ? mat("oldxcB") : nullptr);
      scf_finite_or_stop(olddA, ntri, "alpha exchange-correlation part", k + 1);
      scf_finite_or_stop(olddB, ntri, "beta exchange-correlation part", k + 1);
      for (long long q = 0; q < ntri; ++q) {
        fock[q] += olddA[q];
        fockB[q] += olddB[q];
      }
      if (o.prin >= 2) scf_dft_block(iout, nel, exc);
      e2 += exc;
      etot += exc;
      clk.stop(kDft);
    }

    clk.start();
    double ma = 0.0, sa = 0.0, mb = 0.0, sb = 0.0;
    orthcomm("u", "uinv", "dens", "fock", "commA", ma, sa);
    orthcomm("u", "uinv", "densB", "fockB", "commB", mb, sb);
    clk.stop(kDiag);
    // Convergence is judged on the sum over both spins: 4e-6 for alpha and 7e-6 for beta give
    // 1.1e-5, which fails a limit of 1e-5 although each alone would pass.
    B = ma + mb;
    errsq = 4.0 * std::sqrt(sa * sb);
    converged = B < tconv;
    letter = (B > o.pseu || closing || limit || c < 3) ? 'D' : 'P';
    ++k;
    put(iout, scf_iter_line(k, etot, e2, B, ddens, errsq, clk, letter));
    // Saves the pure two-electron parts, without hmat and the potentials, before DIIS or the
    // damping can alter fock. The potentials must come off before olddA and olddB receive the
    // densities. A converged or last pass skips the block, so the Fock matrices that leave the
    // loop are not extrapolated.
    if (!converged && !limit) {
      for (long long q = 0; q < ntri; ++q) {
        oldfA[q] = fock[q] - hmat[q];
        oldfB[q] = fockB[q] - hmat[q];
      }
      if (dft)
        for (long long q = 0; q < ntri; ++q) {
          oldfA[q] -= olddA[q];
          oldfB[q] -= olddB[q];
        }
      std::copy(dens, dens + ntri, olddA);
      std::copy(densB, densB + ntri, olddB);
      // DIIS waits for a moderately small commutator, a second build, and the end of the unshifted
      // opening passes set by aufb.
      if (B < o.diis && c >= 2 && k > o.aufb) {
        clk.start();
        diis(0, mat("commA"), mat("commB"), fock, fockB, dens, densB, dbuf, int(ntri), true,
             false, o.prin, errest, ndiis);
        clk.stop(kDiis);
      }
    }
    // One converged pass only sets closing; a later converged pass is needed to finish. Leaving
    // here, before new orbitals are made, keeps the full densities, Fock matrices and energy of
    // the same pass together.
    if ((closing && converged) || limit) break;
    slvflag(state);
    if (converged) closing = true;

    // Recorded before the call, since scf_switch is handed tnow and tfin and the question is what
    // held beforehand.
    const bool loose = tnow > tfin;
    const bool sw = scf_switch(iout, B, tconv, c, o.nodd, converged, tnow, tfin, r, state, false,
                               o.prin, int(ntri), ndiis, clk);
    if (sw && loose) xc.mgrid = -1;
    if (sw && semi != 0) semi = 1;
    // Damps the first step from a crude guess. As fock is h + G, the mixture equals h + 0.9 G:
    // with h = -2 and G = 1, the value -1 becomes -1.1. The saved two-electron parts keep their
    // full size.
    if (c == 1)
      for (long long q = 0; q < ntri; ++q) {
        fock[q] = 0.9 * fock[q] + 0.1 * hmat[q];
        fockB[q] = 0.9 * fockB[q] + 0.1 * hmat[q];
      }
    const double sigma = k > o.aufb ? shift : 0.0;
    clk.start();
    // Pseudo-diagonalisation needs a complete orbital set. The first time B falls to pseu, allvec
    // is still false, so one more full diagonalisation runs with nva = nvb = 0, which requests all
    // orbitals, and later passes can start from that set.
    if (B > o.pseu || c < 3 || !allvec) {
      int nva = nlowa, nvb = nlowb;
      if (B <= o.pseu || allvec) allvec = true;
      if (allvec || o.anneal) nva = nvb = 0;
      // At least nwrite columns are needed, because that many are written to the orbital files
      // below.
      if (nva != 0) nva = std::max(nva, nwrite);
      if (nvb != 0) nvb = std::max(nvb, nwrite);
      diagfock("fock", "u", "uinv", "diag", "coef", "dens", sigma, nva, 'U');
      diagfock("fockB", "u", "uinv", "diagB", "coefB", "densB", sigma, nvb, 'U');
      if (sigma != 0.0) {
        // Annealed orbitals have fractional occupations, so the shift is taken back in proportion
        // to them. That needs the level and T of the density used in this diagonalisation, so T is
        // cooled only after both spins are corrected: 0.10 then becomes 0.07. Before the first
        // fermiocc call there is no level yet, and whole occupations are assumed.
        if (o.anneal && fermi) {
          fermshft("diag", ncf, shift, mua, T);
          fermshft("diagB", ncf, shift, mub, T);
          T *= 0.7;
        } else {
          diagadd("diag", nalpha, sigma);
          diagadd("diagB", nbeta, sigma);
        }
      }
      const double* ea = mat("diag");
      const double* eb = mat("diagB");
      // Uses energies with the shift already taken back, so the shift control sees the true gap. A
      // pseudo-diagonalised pass keeps the gap of the last full one.
      gap = ea[nlowa - 1] - ea[nalpha - 1];
      // no beta electron: the gap is the alpha one
      if (nbeta > 0) gap = std::max(gap, eb[nlowb - 1] - eb[nbeta - 1]);
    } else {
      pseudiag("fock", "coef", "diag", nalpha, ncf, 0.001, shift);
      pseudiag("fockB", "coefB", "diagB", nbeta, ncf, 0.001, shift);
    }
    clk.stop(kDiag);
    WriteMOSPair(ncf, nwrite, mat("coef"), nullptr, mat("coefB"), nullptr, false, mosname, mobname, 1);
    // Announces that the next pass is the last: with iter = 50, limit is set after pass 49 and
    // pass 50 leaves the loop.
    if (k >= o.iter - 1) limit = true;

    if (o.anneal) {
      fermiocc("coef", "diag", T, nalpha, false, "dens", mua);
      fermiocc("coefB", "diagB", T, nbeta, false, "densB", mub);
      fermi = true;
    } else {
      mkdens("coef", "dens", nalpha, false);
      mkdens("coefB", "densB", nbeta, false);
    }
    symmetrise("dens", "Alpha", ngener, ncf, tconv);
    symmetrise("densB", "Beta", ngener, ncf, tconv);
    // Normally the next build handles only the density change. After a switch, or a converged pass
    // with r of 2 or more, the full density is kept and the old matrices are cleared below, so the
    // next pass is a fresh build without accumulated screening errors.
    if (!sw && (!converged || r < 2))
      for (long long q = 0; q < ntri; ++q) {
        dens[q] -= olddA[q];
        densB[q] -= olddB[q];
      }
    ddens = total_change();
    if (sw || (converged && r >= 2)) {
      for (double* m : {oldfA, olddA, oldfB, olddB}) std::fill(m, m + ntri, 0.0);
      if (closing && semi >= 1) semi = 3;
    }
    scf_shift_control(iout, gap, o.gapm, smin, o.lvsh_given, o.prin, shift);
    if (o.prin >= 4)
      for (const char* n : {"oldfA", "diag", "coef", "dens", "oldfB", "diagB", "coefB", "densB"})
        matprint(n, iout);
  }
  // Converged: the run ended on a converged pass after an earlier one.
  const bool done = closing && converged;

  state = 5;
  slvflag(state);
  // The shift keeps the orbitals occupied in the final density in the first columns during the
  // diagonalisation. Once it is taken off the energies, a virtual orbital may turn out below an
  // occupied one, which is what scf_aufbau_check looks for. Annealed runs skip that check because
  // their occupations are fractional.
  if (closing) shift = 2.0;
  clk.start();
  diagfock("fock", "u", "uinv", "diag", "coef", "dens", shift, 0, 'U');
  diagfock("fockB", "u", "uinv", "diagB", "coefB", "densB", shift, 0, 'U');
  if (shift != 0.0) {
    diagadd("diag", nalpha, shift);
    diagadd("diagB", nbeta, shift);
  }
  clk.stop(kDiag);
  WriteMOSPair(ncf, ncf, mat("coef"), mat("diag"), mat("coefB"), mat("diagB"), true, mosname, mobname, 1);
  if (!done) {
    scf_no_convergence(iout, k, etot, B);
  } else if (!o.anneal) {
    scf_aufbau_check(mat("diag"), ncf, nalpha, "alpha ");
    scf_aufbau_check(mat("diagB"), ncf, nbeta, "beta ");
  }

  clk.start();
  // hmat is overwritten with the kinetic energy matrix, which is possible because the energies and
  // Fock matrices are finished.
  scf_onel(2, 0, 0, hmat, na, inx, ibas, ncs);
  matwrite("hmat", 1, 0, "kinetic ");
  clk.stop(kOneEl);
  const double rec[2] = {double(nalpha), double(nbeta)};
  WRI(rec, 2, 4, 0, "nocc_uhf");
  matwrite("dens", 4, 0, "dena_uhf");
  matwrite("densB", 4, 0, "denb_uhf");
  matwrite("fock", 4, 0, "foca_uhf");
  matwrite("fockB", 4, 0, "focb_uhf");
  matwrite("coef", 4, 0, "evea_uhf");
  matwrite("coefB", 4, 0, "eveb_uhf");
  matwrite("diag", 4, 0, "evaa_uhf");
  matwrite("diagB", 4, 0, "evab_uhf");

  double s2 = 0.0, mult = 0.0;
  // The natural orbitals and occupations replace the alpha orbitals and energies in coef and diag.
  // Those must already be on file, as they are read back below for the property and localisation
  // steps. u and uinv are also needed here, so they are removed only later.
  uhfnato(ncf, nalpha, nbeta, "dens", "densB", "olddA", "u", "uinv", "diag", "coef", o.prin, s2,
          mult);
  const std::string nosname = getchtrim(key::jobname) + ".nos";
  WriteMOS(ncf, ncf, mat("coef"), mat("diag"), true, int(nosname.size()), nosname, 1);
  matread("coef", 4, "evea_uhf");
  matread("diag", 4, "evaa_uhf");

  // From here storage goes back in reverse order of reservation: the integral package, the shared
  // buffer, the DFT area, then the matrices by name, last defined first.
  relmark();  // integral package
  if (rtrim(tw.mode) != "full-direct" && getivalf(key::indisk) >= 1) intfdel();
  diis(3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, int(ntri), false, false,
       o.prin, errest, ndiis);
  relmem(1);  // the density-difference buffer
  if (dft) {
    relmark();  // DFT
    if (o.semi)
      for (const char* n : {"oldxcB", "oldxcA"}) matrem(n);
  }
  for (const char* n : {"commB", "commA", "uinv", "u", "olddB", "olddA", "oldfB", "oldfA"})
    matrem(n);

  clk.start();
  double dipole[3] = {0.0, 0.0, 0.0};
  scfprop(nalpha, nbeta, ncf, ncs, na, etot, e1, e2, enuc, iout, o.virt, inx, scf_symfun_table(), ibas,
          o.prin, dipole);
  clk.stop(kOneEl);
  bool localised = false;
  if (o.loca) {
    // Both sets must be localised for the records to be read.
    std::string& meth = scf_module_state().locmeth;
    const std::string job = getchtrim(key::jobname);
    loc_dipoles_define();
    const bool a = localise_set(nalpha, meth, o.prin, -3.0, "coef", "fock", "diag", job + ".los");
    // Held in a variable of its own so that the beta set is localised even if the alpha set
    // failed; joining the two calls with && would skip it.
    const bool b = localise_set(nbeta, meth, o.prin, -3.0, "coefB", "fockB", "diagB", job + ".lob");
    loc_dipoles_remove();
    localised = a && b;
  }
  setival("loca_done", localised ? 1 : 0);
  wrsmlbas(pool_doubles(ibas, 13 * PoolWord(nsh)).data(), inx, ncs, ncf, nsh, getivalf(key::nbf));
  if (dft) scf_dft_files_delete(xc, o.semi);
  matreset();
  relmark();  // the SCF's first mark
  if (getivalf(key::isumscf) == 0) rdbasnam(etot, k);

  const double s2mult[2] = {s2, mult};
  scf_write_control(o.nfun, method, etot, xlows, dipole, s2mult, xc.factor);

  const double total = clk.wall_min();
  const auto mins = [&](ScfAccount a) { return clk.mins(a); };
  const double misc = clk.misc_min();
  scf_job_information(iout, clk);
  put(iout, " 1-el=   " + fmt::F(mins(kOneEl), 10, 2) + "  2-el=   " + fmt::F(mins(kTwoEl), 10, 2) +
                "  DFT=    " + fmt::F(mins(kDft), 10, 2));
  put(iout, " cosmo=  " + fmt::F(mins(kCosmo), 10, 2) + "  diag=   " + fmt::F(mins(kDiag), 10, 2) +
                "  diis=   " + fmt::F(mins(kDiis), 10, 2));
  put(iout, " misc=   " + fmt::F(misc, 10, 2) + "  total=  " + fmt::F(total, 10, 2));
  scf_memory_status(iout);

  scf_convergence_flag(done, false);
}

}  // namespace xal
