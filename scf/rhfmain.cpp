// Closed-shell Hartree-Fock driver: set-up, iterations, end steps.
//
// Packed symmetric matrices (shape s) hold the upper triangle by columns;
// indices printed or written to files are 1-based.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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
#include "integrals/onel/symimg.h"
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
#include "scf/scfpwav.h"
#include "scf/scfsupp.h"

namespace xal {

namespace {

void put(int unit, const std::string& s) { io::write_line(unit, s); }

double* mat(std::string_view name) { return matview(name).data(); }

// Options of one card after the defaults of the closed-shell driver.
struct Settings {
  double gapm = 0.3, sthr = 6.0, thre = 5.0, diis = 2.0, lvsh = 1.0, pseu = 0.0, grid = 1.25;
  double core = -3.0;
  int nodd = 30, prin = 0, iter = 50, virt = 5, gran = 20, nbat = 50, aufb = 0;
  // lvsh_given separates a shift asked for on the card from the default of 1.0: only the default
  // is dropped for Hartree-Fock runs that start from stored orbitals.
  bool lvsh_given = false, semi = false, loca = false;
  int nfun = 0;  // functional number, 0 Hartree-Fock
  double xfac = 0.0;
};

// The value of word w when it is on the card.
void take(const ScfCard& c, ScfOpt w, double& v) {
  if (c.given(w)) v = c.r(w);
}
void take(const ScfCard& c, ScfOpt w, int& v) {
  if (c.given(w)) v = c.i(w);
}

// Words whose value goes straight into the settings.
constexpr std::pair<ScfOpt, double Settings::*> kRealWords[] = {
    {kOptGapm, &Settings::gapm}, {kOptSthr, &Settings::sthr}, {kOptThre, &Settings::thre},
    {kOptDiis, &Settings::diis}, {kOptLvsh, &Settings::lvsh}, {kOptPseu, &Settings::pseu},
    {kOptGrid, &Settings::grid}, {kOptCore, &Settings::core}};
constexpr std::pair<ScfOpt, int Settings::*> kIntWords[] = {
    {kOptNodd, &Settings::nodd}, {kOptPrin, &Settings::prin}, {kOptIter, &Settings::iter},
    {kOptVirt, &Settings::virt}, {kOptGran, &Settings::gran}, {kOptNbat, &Settings::nbat}};

Settings apply_card(const ScfCard& c, int inp, int ncf, int iout, std::string& method) {
  Settings s;
  // Set before the card's values are taken, so a pseu on the card replaces it. With 250 functions
  // or fewer the default stays 0, which in practice keeps full diagonalisation throughout.
  if (ncf > 250) s.pseu = 0.002;
  for (const auto& [w, m] : kRealWords) take(c, w, s.*m);
  for (const auto& [w, m] : kIntWords) take(c, w, s.*m);
  take(c, kOptFact, s.grid);  // wins over grid
  s.lvsh_given = c.given(kOptLvsh);
  ScfModuleState& m = scf_module_state();
  s.loca = c.given(kOptLoca);
  if (s.loca) m.locmeth = lower(pad(c.cval[kOptLoca], 5));
  s.semi = c.given(kOptSemi);
  // Without the word aufb stays 0 and holds nothing back; on the card it delays level shift and
  // DIIS until iteration aufb + 1, and values below 1 count as 1.
  if (c.given(kOptAufb)) s.aufb = std::max(1, c.i(kOptAufb));
  take(c, kOptLrad, m.lrad);
  take(c, kOptLang, m.lang);
  setival(key::gran, s.gran);
  setrval("core", s.core);
  // Functional: "dft" wins over "dftp".
  std::string name;
  if (c.given(kOptDftp)) name = c.cval[kOptDftp].substr(0, 6);
  if (c.given(kOptDft)) name = c.cval[kOptDft].substr(0, 6);
  method = "RHF";
  if (!name.empty()) {
    method = "RDFT";
    s.nfun = dft_number_of_card(name);
    put(iout, fmt::ld({"DFT exchange-correlation potential=", std::string(dft_name(s.nfun))}));
    setival("dft", s.nfun);
    XCFunSet(inp, iout, s.nfun, s.xfac);
  }
  return s;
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

void symmetrise(std::string_view name, int ngener, int ncf, double& change) {
  change = 0.0;
  if (ngener > 0) symmpack(ngener, ncf, mat(name), scf_symfun_table(), change);
}

}  // namespace

// Runs one closed-shell SCF. Each pass builds the two-electron matrix of a density difference,
// adds the stored matrix of the earlier density, and from the totals gets energy, error and new
// orbitals. The shared matrices change meaning within a pass: dens enters as a difference and
// becomes the total, fock grows from the two-electron part to the full Fock matrix, and olddens
// holds Vxc for a while. After convergence one closing pass evaluates the energy of the last
// density; final orbitals, records and properties follow.
void rhfmain(int inp, std::string_view guess) {
  ScfClock clk;
  // First of the nested pool marks; DFT, when used, and the integral package set further ones
  // inside it. They are released in reverse order at the end, so a new allocation has to sit
  // inside the mark whose lifetime it shares.
  mmark();
  std::string method = "RHF";

  const int iout = getivalf(key::iout);
  const int ncf = getivalf(key::ncf), ncs = getivalf(key::ncs), nsh = getivalf(key::nsh);
  const int ibas = getivalf(key::ibas), inuc = getivalf(key::inuc), ictr = getivalf(key::ictr);
  const int na = getivalf(key::na);
  const int nsym = ivalexf(key::nsym) ? getivalf(key::nsym) : 0;
  const int ngener = nsym > 0 && ivalexf(key::ngener) ? getivalf(key::ngener) : 0;
  const int npsp = ivalexf(key::npsp) ? getivalf(key::npsp) : 0;
  const double qtot = getrvalf(key::qtot);
  const int* inx = pool_ints(ictr, 12 * PoolWord(ncs)).data();
  GetCoord(na, 0, ncs, inx, bl(inuc), bl(ibas));
  optthres();
  const double charge = getrvalf(key::charge);

  // The card and its options.
  ScfModuleState& ms = scf_module_state();
  read_scf_card(inp, ms.card);
  const Settings o = apply_card(ms.card, inp, ncf, iout, method);
  setival(key::ftc0, 0);
  ScfPwav pw = scf_pwav_card(ms.card);
  if (pw.on)
    scf_pwav_choice(pw, o.nfun, o.xfac, inx, ncs);
  else
    put(6, "Using traditional integral algorithm");
  const bool noforce = look_ahead_force(inp, pw);

  const ScfField fld = scf_field(na, bl(inuc));
  if (ivalexf("cosmo") && getivalf("cosmo") != 0) scf_not_built("COSMO solvation");
  if (!ivalexf("cosmo")) setival("cosmo", 0);

  double enuc = 0.0;
  calcenuc(na, bl(inuc), enuc);
  setrval("enuc", enuc);

  // The small addend guards the truncation: a difference that comes out as 9.9999999 still gives
  // 10 electrons and nocc = 5.
  const int nel = int(qtot + 0.0001 - charge);
  const int nocc = nel / 2;
  setival("nmo", nocc);
  // One orbital beyond the occupied ones, when the basis has it, so that the gap can be read after
  // a partial diagonalisation.
  const int nlow = std::min(ncf, nocc + 1);
  const int nwrite = mos_columns(ncf, nocc);
  const double tconv = std::pow(10.0, -o.thre);
  const double tlin = std::pow(10.0, -o.sthr);
  const long long ntri = (long long)ncf * (ncf + 1) / 2;

  for (const char* n : {"hmat", "diag", "coef", "dens", "fock", "oldfock", "olddens", "u", "uinv",
                        "commut"}) {
    const std::string_view name = n;
    const char shape = name == "diag" ? 'd'
                       : name == "coef" || name == "u" || name == "uinv" ? 'q'
                       : name == "commut"                                 ? 'a'
                                                                          : 's';
    matdef(name, shape, ncf, ncf);
  }
  scf_pool_need();
  const bool dft = o.nfun >= 1;
  ScfDft xc;
  if (dft) {
    clk.start();
    if (o.semi) matdef("oldxc", 's', ncf, ncf);
    mmark();  // DFT
    xc.nfun = o.nfun;
    xc.xfac = o.xfac;
    xc.iprint = o.prin;
    xc.lrad = ms.lrad;
    xc.lang = ms.lang;
    xc.grid = o.grid;
    xc.nbat = o.nbat;
    scf_dft_setup(xc, ncf);
    clk.stop(kDft);
  }
  PoolWord ibuf = 0;
  // One buffer serves the density difference, the DIIS step and the exchange-correlation build, so
  // it takes the larger need. dbuf has to be refilled with the density before the next Fock build,
  // since the other two users may overwrite it.
  const PoolWord nbuf = std::max<long long>((long long)ncf * nocc + xc.extra, 3 * ntri);
  getmem(nbuf, ibuf);
  double* dbuf = bl(ibuf);

  // Overlap, orthogonaliser, thresholds.
  clk.start();
  // Borrows the storage of olddens for the overlap; the second matredef gives the name back once
  // the orthogonaliser is made. olddens then holds the overlap until it is zeroed before the loop.
  matredef("olddens", "smat", 's', ncf, ncf);
  scf_onel(0, 0, 0, mat("smat"), na, inx, ibas, ncs);
  matwrite("smat", 1, 0, "s matrix");
  double xlows = 0.0;
  Cholesky("smat", "u", ncf, xlows);
  setrval("xlows", xlows);
  U_inverse("u", "uinv", ncf);
  matredef("smat", "olddens", 's', ncf, ncf);
  matwrite("olddens", 4, 0, "ovlap");
  double tnow = 0.0, tfin = 0.0;
  prthresh(std::max(xlows, tlin), tnow, tfin, iout);
  clk.stop(kOneEl);

  // Integral package (task 11 with the plane-wave Coulomb method, whose
  // basis split the integral set-up reads).
  clk.start();
  mmark();
  const int task = pw.on ? 11 : 1;
  if (pw.on) scf_pwav_split(pw);
  TwelOpts tw;
  tw.thresh = tnow;
  tw.thresh_final = tfin;
  tw.task = task;
  tw.storage_flag = 1;
  tw.functional = o.nfun;
  tw.xfac = o.xfac;
  tw.grid_sizes = {400, 434};
  tw.lrad = ms.lrad;
  tw.lang = ms.lang;
  tw.nbat = o.nbat;
  tw.closed = -1;
  tw.nalpha = nocc;
  tw.nbeta = 0;
  tw.semi = o.semi ? -1 : 0;
  twelopts(tw);
  if (rtrim(tw.mode) != "full-direct") {
    put(iout, "Integral calculation is " + rtrim(tw.mode) +
                  (ivalexf(key::incore) && getivalf(key::incore) >= 1 ? " with core storage"
                                                                       : " with disk storage"));
  }
  clk.stop(kTwoEl);

  // One-electron Hamiltonian; h0-str in fock for the fallback guess.
  clk.start();
  scf_onel(9, 0, 0, mat("fock"), na, inx, ibas, ncs);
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
  scf_psp_terms(npsp, "oldfock", ncf, ncs, inx, ibas, nsh, inuc, na, o.prin);
  scf_field_terms(fld, mat("hmat"), ncf, na, inx, ibas, ncs, iout);
  const double alpha = scf_penalty_setup(xlows, tlin, ncf, iout);
  matwrite("hmat", 1, 0, "h0-mtx ");
  // The first pass adds both to its results, so leftovers of the set-up, such as the overlap in
  // olddens, would enter the energy. With both at zero the first difference density is the whole
  // density.
  matzero("oldfock");
  matzero("olddens");
  clk.stop(kOneEl);

  // Starting orbitals.
  const std::string mosname =
      chvalexf("mos-file") ? getchtrim("mos-file") : getchtrim(key::jobname) + ".mos";
  int kind = lower(std::string(guess.substr(0, std::min<std::size_t>(4, guess.size())))) == "atom"
                 ? 3
                 : 1;
  const int readmode = kind;
  const bool restart = lower(rtrim(guess)) == "read";
  int status = -1;
  matzero("coef");
  ReadMOS(ncf, mat("coef"), nullptr, false, int(mosname.size()), mosname, kind, status);
  double shift = o.lvsh;
  int c = 0;  // build counter
  double dchange = 0.0;
  if (status != 0) {
    clk.start();
    diagfock("fock", "u", "uinv", "diag", "coef", "dens", 0.0, nocc, 'U');
    clk.stop(kDiag);
    mkdens("coef", "dens", nocc, true);
  } else {
    if (o.nfun == 0 && !o.lvsh_given) shift = 0.0;
    if (readmode == 3) {
      matcopy("coef", "dens");  // the square density read, packed
    } else {
      mkdens("coef", "dens", nocc, true);
      // The orbitals of an earlier SCF ("read") are better than the loose
      // threshold can tell apart: start at the final one.
      if (restart) tnow = tfin;
    }
    // Stored orbitals count as one build done. The first pass then reaches c = 2, which lets DIIS
    // start without waiting for a second pass and skips the mixing with hmat meant for c = 1.
    c = 1;
  }
  symmetrise("dens", ngener, ncf, dchange);
  const double smin = 0.3 * shift;

  // Parameter block.
  put(iout, " SCF parameters:");
  put(iout, " wave function type              =  rhf");
  put(iout, " charge                          =" + fmt::F(charge, 8, 3));
  put(iout, " number of electrons             =" + fmt::I(nel, 5));
  scf_param_tail(iout, o.prin, tlin, tconv, o.diis, shift, smin, clk.wall_min(), o.aufb);
  scf_field_line(fld, iout);

  // Fock-build workspace and the iteration state.
  PoolWord ilab = 0;
  getmem4(std::max(1, tw.maxlabels), ilab);
  int* labels = pool_ints(ilab, std::max(1, tw.maxlabels)).data();
  scf_iter_header(iout);

  double errest = 0.0;
  int ndiis = 0;
  clk.start();
  diis(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, int(ntri), false, true,
       o.prin, errest, ndiis);
  clk.stop(kDiis);
  double* dens = mat("dens");
  double* fock = mat("fock");
  double* oldfock = mat("oldfock");
  double* olddens = mat("olddens");
  double* hmat = mat("hmat");
  std::copy(dens, dens + ntri, dbuf);
  double ddens = 0.0;
  for (long long k = 0; k < ntri; ++k) ddens = std::max(ddens, std::abs(dens[k]));

  // Stored with the final threshold, so every build finds them valid; with
  // the plane-wave method only the quartets left to the integral package,
  // without symmetry.
  if (pw.on) scf_pwav_replan(tw.storage_flag, tw.mode, iout);
  if (rtrim(tw.mode) != "full-direct") {
    if (pw.on) symoff();
    pstore(tw.nblocks, inx, tfin, labels);
    if (pw.on) symon();
  }

  // r starts at 1 only when the run begins at the final threshold, and once non-zero it grows by
  // one per pass; the closing steps below ask for r >= 2.
  int k = 0, r = tnow <= tfin ? 1 : 0, state = 1;
  // semi is 0 when the option is off, -1 for a start at the loose threshold and 1 at the final
  // one; a positive value becomes 3 for the closing pass.
  int semi = o.semi ? (tnow <= tfin ? 1 : -1) : 0;
  double B = 10000.0, errsq = 0.0, gap = 0.0, e1 = 0.0, e2 = 0.0, etot = 0.0;
  double lastshift = 0.0;
  bool converged = false, closing = false, limit = false, allvec = false;
  char letter = 'D';
  const auto build = [&] {
    mmark();
    IntFockArgs fa{.functional = o.nfun,
                   .xfac = o.xfac,
                   .nsupbl = tw.nblocks,
                   .nfock = 1,
                   .closed = true,
                   .ncf = ncf,
                   .inx = inx,
                   .thr = tnow,
                   .dt = dbuf,
                   .f = fock,
                   .d = dens,
                   .labels = labels};
    if (pw.on) symoff();
    fockbld(fa, task);
    if (pw.on) symon();
    relmark();
  };

  for (;;) {
    io::flush(iout);
    std::fill(fock, fock + ntri, 0.0);
    clk.start();
    build();
    clk.stop(kTwoEl);
    if (pw.on) {
      // The closing pass (a full build) leaves the potentials for a gradient.
      clk.start();
      scf_pwav_pass(pw, dens, fock, ntri, tnow, tfin, closing && !noforce);
      clk.stop(kFtc);
    }
    ++c;
    if (r >= 1) ++r;
    // The two-electron part is linear in the density, so G(D) = G(D - Dold) + G(Dold). Building
    // only the difference lets screening drop more integrals as the density settles.
    for (long long q = 0; q < ntri; ++q) fock[q] += oldfock[q];
    scf_finite_or_stop(fock, ntri, "two-electron part", k + 1);
    // oldfock: the density the exchange-correlation build screens with.
    if (semi == 1 || semi == 2) std::copy(dens, dens + ntri, oldfock);
    for (long long q = 0; q < ntri; ++q) dens[q] += olddens[q];
    // States 1 and 2 took their copy above, before the addition, and so screen with the
    // difference; all other runs screen with the total density. The old two-electron matrix in
    // oldfock can be overwritten because it has already been added to fock.
    if (semi != 1 && semi != 2) std::copy(dens, dens + ntri, oldfock);
    // Both traces must be taken before hmat is added to fock. The half avoids counting electron
    // pairs twice: traces of 80 and -120 give e2 = 40 and e1 = -120, so etot is -80 plus the
    // nuclear and field terms.
    matprodtr("fock", "dens", e2);
    matprodtr("hmat", "dens", e1);
    if (alpha > 0.0) e1 -= scf_penalty_energy("dens", "commut", ncf, o.prin);
    e2 *= 0.5;
    etot = e2 + e1 + enuc + fld.enf;
    for (long long q = 0; q < ntri; ++q) fock[q] += hmat[q];
    if (dft) {
      // Vxc in the olddens storage.
      clk.start();
      double exc = 0.0, nel = 0.0;
      scf_dft_build(xc, ncf, tnow, tfin, semi, oldfock, nullptr, olddens, nullptr, ibuf, nbuf, exc,
                    nel);
      scf_dft_semi(semi, ntri, olddens, o.semi ? mat("oldxc") : nullptr);
      scf_finite_or_stop(olddens, ntri, "exchange-correlation part", k + 1);
      for (long long q = 0; q < ntri; ++q) fock[q] += olddens[q];
      if (o.prin >= 2) scf_dft_block(iout, nel, exc);
      // Exc enters whole, after the halving above, because it is already an energy and not a trace
      // over pairs.
      e2 += exc;
      etot += exc;
      clk.stop(kDft);
    }

    clk.start();
    orthcomm("u", "uinv", "dens", "fock", "commut", B, errsq);
    clk.stop(kDiag);
    converged = B < tconv;
    letter = (B > o.pseu || closing || limit || c < 3) ? 'D' : 'P';
    ++k;
    put(iout, scf_iter_line(k, etot, e2, B, ddens, errsq, clk, letter));
    // The closing pass keeps its Fock matrix unextrapolated.
    if (!converged && !limit && !closing) {
      // Saves only the two-electron part, which can be carried forward by addition; Vxc is not
      // linear in the density and is left out. This must happen before olddens, still holding Vxc,
      // is overwritten with the density, and before DIIS works on fock.
      for (long long q = 0; q < ntri; ++q) oldfock[q] = fock[q] - hmat[q];
      if (dft)
        for (long long q = 0; q < ntri; ++q) oldfock[q] -= olddens[q];
      std::copy(dens, dens + ntri, olddens);
      if (B < o.diis && c >= 2 && k > o.aufb) {
        clk.start();
        diis(0, mat("commut"), nullptr, fock, nullptr, dens, nullptr, dbuf, int(ntri), true, true,
             o.prin, errest, ndiis);
        clk.stop(kDiis);
      }
    }
    // With iter = 50, limit is set at k = 49 and the loop leaves here at k = 50, after the energy
    // of the last density is known.
    if (limit || closing) break;
    slvflag(state);
    if (converged) closing = true;

    const bool loose = tnow > tfin;
    const bool sw = scf_switch(iout, B, tconv, c, o.nodd, converged, tnow, tfin, r, state, true,
                               o.prin, int(ntri), ndiis, clk);
    if (sw && loose) xc.mgrid = -1;
    if (sw && loose && pw.on) scf_pwav_tighten(pw);
    if (sw && semi != 0) semi = 1;
    // Damps the first Fock matrix: 0.9 (h + G) + 0.1 h = h + 0.9 G. oldfock was saved before, so
    // the running two-electron sum is not affected.
    if (c == 1)
      for (long long q = 0; q < ntri; ++q) fock[q] = 0.9 * fock[q] + 0.1 * hmat[q];
    // The shift is passed on as half its size: with shift = 1.0 sigma is 0.5, and diagadd later
    // raises the occupied energies by 2 sigma = 1.0 to take the shift out again.
    const double sigma = k > o.aufb ? 0.5 * shift : 0.0;
    lastshift = sigma;
    clk.start();
    // A partial diagonalisation gives only the lower columns, but pseudiag rotates occupied
    // against all virtual orbitals. So the first pass with B <= pseu still diagonalises, with nvec
    // = 0 for every vector, and sets allvec; pseudiag can take over from the next such pass once c
    // >= 3. After that allvec keeps the full set even if B rises again.
    if (B > o.pseu || c < 3 || !allvec) {
      int nvec = nlow;
      if (B <= o.pseu || allvec) {
        nvec = 0;
        allvec = true;
      }
      // Every column written to the MO file is a finished orbital.
      if (nvec != 0) nvec = std::max(nvec, nwrite);
      diagfock("fock", "u", "uinv", "diag", "coef", "dens", sigma, nvec, 'U');
      if (sigma != 0.0) diagadd("diag", nocc, 2.0 * sigma);
      const double* eps = mat("diag");
      // Taken after the shift is removed, so this is the unshifted gap; in passes that use
      // pseudiag the last value stands.
      gap = eps[nlow - 1] - eps[nocc - 1];
    } else {
      // The 0.001 is relative to the largest rotation angle of the pass: rotations at or below
      // that fraction are skipped.
      pseudiag("fock", "coef", "diag", nocc, ncf, 0.001, sigma);
    }
    clk.stop(kDiag);
    WriteMOS(ncf, nwrite, mat("coef"), nullptr, false, int(mosname.size()), mosname, 1);
    if (k >= o.iter - 1) limit = true;

    mkdens("coef", "dens", nocc, true);
    symmetrise("dens", ngener, ncf, dchange);
    if (dchange > tconv)
      warnmsg("**WARNING** from SCF module",
              "  Density matrix breaks symmetry - maximum deviation: " + std::string(5, ' ') +
                  fmt::D(dchange, 10, 4));
    // A difference density goes with kept olddens and oldfock, a total density with zeroed ones. A
    // change to this test has to be matched in the one below that zeroes them, or the next pass
    // would count the old density twice or lose it.
    if (!sw && (!converged || r < 2))
      for (long long q = 0; q < ntri; ++q) dens[q] -= olddens[q];
    std::copy(dens, dens + ntri, dbuf);
    ddens = 0.0;
    for (long long q = 0; q < ntri; ++q) ddens = std::max(ddens, std::abs(dens[q]));
    if (sw || (closing && r >= 2)) {
      std::fill(oldfock, oldfock + ntri, 0.0);
      std::fill(olddens, olddens + ntri, 0.0);
      if (closing && semi >= 1) semi = 3;
    }
    scf_shift_control(iout, gap, o.gapm, smin, o.lvsh_given, o.prin, shift);
    if (o.prin >= 4)
      for (const char* n : {"fock", "diag", "coef", "dens"}) matprint(n, iout);
  }

  // Final canonical orbitals.
  state = 5;
  slvflag(state);
  // After convergence a large shift keeps the occupied and virtual spaces from mixing; the
  // occupied energies get 2 x 5.0 = 10.0 back afterwards. Without convergence the shift of the
  // last pass is kept.
  const double fshift = closing ? 5.0 : lastshift;
  clk.start();
  diagfock("fock", "u", "uinv", "diag", "coef", "dens", fshift, 0, 'U');
  if (fshift != 0.0) diagadd("diag", nocc, 2.0 * fshift);
  clk.stop(kDiag);
  {
    const double* C = mat("coef");
    double cmax = 0.0;
    for (long long q = 0; q < (long long)ncf * nocc; ++q) cmax = std::max(cmax, std::abs(C[q]));
    if (cmax > 5.0) put(iout, fmt::ld({"** Warning - largest MO coefficient is ", cmax}));
  }
  WriteMOS(ncf, ncf, mat("coef"), mat("diag"), true, int(mosname.size()), mosname, 1);
  if (!closing) {
    scf_no_convergence(iout, k, etot, B);
  } else {
    scf_aufbau_check(mat("diag"), ncf, nocc, "");
  }

  clk.start();
  // From here hmat holds the kinetic matrix, so anything that needs h0 in memory has to come
  // earlier.
  scf_onel(2, 0, 0, hmat, na, inx, ibas, ncs);
  matwrite("hmat", 1, 0, "kinetic ");
  clk.stop(kOneEl);
  const double rec[2] = {double(nocc), etot};
  WRI(rec, 2, 4, 0, "nocc_rhf");
  matwrite("dens", 4, 0, "den0_rhf");
  matwrite("fock", 4, 0, "fock_rhf");
  matwrite("coef", 4, 0, "evec_rhf");
  matwrite("diag", 4, 0, "eval_rhf");
  scf_pwav_end(pw);
  relmark();  // integral package
  if (rtrim(tw.mode) != "full-direct" && getivalf(key::indisk) >= 1) intfdel();
  diis(3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, int(ntri), false, true,
       o.prin, errest, ndiis);
  // Pool memory goes back last in, first out: the integral mark, then this buffer, then the DFT
  // mark set before it. oldxc was defined ahead of the DFT mark and is removed after its release.
  relmem(1);  // the density-difference buffer
  if (dft) {
    relmark();  // DFT
    if (o.semi) matrem("oldxc");
  }
  // Removed in reverse order of definition. coef, fock and diag have to stay, since localisation
  // reads them by name below.
  for (const char* n : {"commut", "uinv", "u", "olddens", "oldfock"}) matrem(n);

  clk.start();
  double dipole[3] = {0.0, 0.0, 0.0};
  scfprop(nocc, 0, ncf, ncs, na, etot, e1, e2, enuc, iout, o.virt, inx, scf_symfun_table(), ibas, o.prin,
          dipole);
  clk.stop(kOneEl);
  setrval("erhf", etot);
  bool localised = false;
  // The dipole matrices exist only around this call, and locorb needs them by name. localised
  // stays false when there was nothing to localise, and loca_done passes that on.
  if (o.loca) {
    loc_dipoles_define();
    localised = localise_set(nocc, ms.locmeth, o.prin, o.core, "coef", "fock", "diag",
                             getchtrim(key::jobname) + ".los");
    loc_dipoles_remove();
  }
  setival("loca_done", localised ? 1 : 0);
  wrsmlbas(pool_doubles(ibas, 13 * PoolWord(nsh)).data(), inx, ncs, ncf, nsh, getivalf(key::nbf));
  if (dft) scf_dft_files_delete(xc, o.semi);
  matreset();
  relmark();  // the SCF's first mark
  if (noforce) setival(key::ftc0, 0);
  setival("nomultipole", 1);
  if (getivalf(key::isumscf) == 0) rdbasnam(etot, k);

  scf_write_control(o.nfun, method, etot, xlows, dipole, nullptr, xc.factor);

  // Timing summary and memory status.
  const double total = clk.wall_min();
  const auto mins = [&](ScfAccount a) { return clk.mins(a); };
  const double misc = clk.misc_min();
  scf_job_information(iout, clk);
  put(iout, " 1-el=   " + fmt::F(mins(kOneEl), 10, 2) + "  2-el=   " + fmt::F(mins(kTwoEl), 10, 2) +
                "  DFT=    " + fmt::F(mins(kDft), 10, 2));
  put(iout, " ftc=    " + fmt::F(mins(kFtc), 10, 2) + "  cosmo=  " + fmt::F(mins(kCosmo), 10, 2) +
                "  diag=   " + fmt::F(mins(kDiag), 10, 2));
  put(iout, " diis=   " + fmt::F(mins(kDiis), 10, 2) + "  misc=   " + fmt::F(misc, 10, 2) +
                "  total=  " + fmt::F(total, 10, 2));
  scf_memory_status(iout);

  // closing is set only when the convergence test was met, so a run ended by the iteration limit
  // alone passes false.
  scf_convergence_flag(closing, true);
}

}  // namespace xal
