/*
 * Drives the closed-shell MP2 gradient from the amplitude and integral files of the preceding MP2
 * step to the summed forces. mp2grad loads and orders the orbitals and defines the named matrices
 * that mp2gbody and the routines below it look up by name. mp2gbody then builds the density, "W"
 * and "Y", solves for the Z vector and contracts the results with derivative integrals, adding to
 * one force array. The order matters, because steps update the same matrices in place and reuse
 * file units. mp2grad_refusal tests the preconditions beforehand and returns a message instead of
 * stopping.
 */
#include "mp2/gradient/mp2gbody.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "basis/segbasis.h"
#include "derivatives/force/sumforce.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/settings.h"
#include "jobfiles/matstore.h"
#include "jobfiles/tapes.h"
#include "mp2/canonical/mp2pener.h"
#include "mp2/gradient/aterms.h"
#include "mp2/gradient/binsorev.h"
#include "mp2/gradient/d1terms.h"
#include "mp2/gradient/fxtrace.h"
#include "mp2/gradient/gradsize.h"
#include "mp2/gradient/mp2cphf.h"
#include "mp2/gradient/mp2dipol.h"
#include "mp2/gradient/mp2fxsx.h"
#include "mp2/gradient/mp2gmat.h"
#include "mp2/gradient/mp2zic.h"
#include "mp2/gradient/rphas2.h"
#include "mp2/gradient/xwyterms.h"

namespace xal {

namespace {

// Units 41 and 42 serve twice: .Tij and .Kov must be closed before .Zai and .Gai are opened.
constexpr int kTij = 41, kKov = 42, kBins = 43, kFock1 = 39, kOver1 = 40, kZai = 41, kGai = 42;

// The CPU and elapsed clocks of one step.
struct StepClock {
  double cpu = cpusecs(), wall = wallsecs();
  void restart() {
    cpu = cpusecs();
    wall = wallsecs();
  }
  // The title line and the minutes since the last restart (print level 2).
  void report(int iprint, std::string_view title) {
    // Below print level 2 nothing is written, but the clocks restart all the same, so the next
    // report covers its own step only.
    if (iprint >= 2) {
      io::write_line(6, fmt::ld({std::string(title)}));
      io::write_line(6, fmt::ff("(1X,F8.2,' minutes ',F8.2,' minutes ')",
                                {(cpusecs() - cpu) / 60.0, (wallsecs() - wall) / 60.0}));
    }
    restart();
  }
};

void open_direct(int unit, const std::string& path, std::int64_t reclen, io::Status st) {
  const io::OpenSpec spec{st, io::Form::Unformatted, io::Access::Direct, reclen};
  if (io::open(unit, path, spec) != 0) fatalerr(1, "MP2 Gradient module", "Unable to open file " + path);
}

// The forces printed are the running sum, so the share of one term is the difference between two
// successive prints.
void print_force(int iprint, std::string_view title, int natoms, std::span<const double> force) {
  if (iprint < 2) return;
  io::write_line(6, std::string(title));
  NetForce(natoms, 0, pool_doubles(getivalf(key::inuc), 5 * PoolWord(natoms)).data(), force.data());
}

// The first correlated orbital of the last MP2 step: its frozen orbitals
// are the occupied ones outside first..first + nocc - ncore - 1.
int mp2_first_correlated(int ncore) { return ivalexf("mp2first") ? getivalf("mp2first") : ncore + 1; }

// Free pool words after the last request.
std::int64_t pool_free() { return std::int64_t(getivalf(key::lcore)) - std::int64_t(pool_last_word()); }

void memory_lines(int iprint, std::int64_t avail) {
  if (iprint < 2) return;
  io::write_line(6, fmt::ld({" Memory available for sort: ", avail}));
  io::write_line(6, fmt::ld({" Memory assigned for job:   ",
                             std::int64_t(getivalf(key::lcore)) - std::int64_t(getivalf(key::ioffset))}));
}

// The core-active relaxation density Dc = sym(C_a Zic C_c^T)/2 changes the
// Fock matrix too: its term 4 C_v^T G(Dc) C_o joins the right-hand side
// "Yai" of the Z-vector equations (without it a frozen-core gradient is off
// by about 1e-6).
void zicrhs(int ncf, int nocc, int ncore, double thresh) {
  matdef("zicc", 'r', ncf, ncore);
  matdef("zicd", 'q', ncf, ncf);
  matmult("occu", "Zic", "zicc");
  matmmul2("zicc", "coro", "zicd", 'n', 't', 'n');
  matdef("zicdt", 'q', ncf, ncf);
  // The transpose needs a matrix of its own; the sum halved is the symmetric Dc, which then fits
  // the packed "zicp" that the build reads.
  matpose2("zicd", "zicdt", 'n');
  matadd("zicdt", "zicd");
  matscal("zicd", 0.5);
  matdef("zicp", 's', ncf, ncf);
  matcopy("zicd", "zicp");
  matdef("zicg", 's', ncf, ncf);
  matdef("zicgo", 'r', ncf, nocc);
  {
    PoolMark build;
    mp2gmat(ncf, nocc, thresh, "zicp", "zicg");
  }
  matmult("zicg", "occa", "zicgo");
  // The same factor 4 as in the solver's G(Z), so this term has the scale of the equations it
  // joins.
  matscal("zicgo", 4.0);
  matmmul2("virt", "zicgo", "Yai", 't', 'n', 'a');
  for (const char* name : {"zicgo", "zicg", "zicp", "zicdt", "zicd", "zicc"}) matrem(name);
}

}  // namespace

// Expects the orbital matrices "virt", "occa", "occu", "epsi" and "den0", and "coro" when ncore >
// 0. The caller's force array is only added to.
void mp2gbody(int ncf, int nact, int nvirt, int iprint, double thresh, int nocc, int natoms,
              std::span<double> force, int ncore) {
  if (getivalf("mp2only") >= 1)
    fatalerr(13, "MP2 Gradient module", "Gradient files NOT written in preceeding MP2 step");
  PoolMark body;
  const Mp2Solvent solvent;
  const int iscs = getivalf("iscs");
  if (iscs == 1) io::write_line(6, fmt::ld({"SCS gradient will be calculated"}));
  if (iscs == 2) io::write_line(6, fmt::ld({"Scaled MP2 gradient will be calculated"}));
  const int ncs = getivalf(key::ncs);
  const int* inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(ncs)).data();
  setival(key::printh, iprint);
  const int nv2 = nvirt * nvirt, npair = nact * (nact + 1) / 2, nvp = nvirt * (nvirt + 1) / 2;
  const int nbp = ncf * (ncf + 1) / 2;

  // the sort in the MO basis
  const std::int64_t avail1 = pool_free() - 4 * std::int64_t(nv2);
  memory_lines(iprint, avail1);
  // For 1000000 free words, 40 virtuals and 10 correlated orbitals there are 820 bins and 55
  // pairs: 8000000 / 8200 = 975 entries would fit, so f drops to 55 and one record of 550 bytes
  // per bin is enough.
  const GradBinPlan p1 = gradbin_plan(avail1, nvp, npair, 2, "ATerms");
  if (iprint >= 2) gradbin_report(6, p1, nvp, false);

  const std::string scrf = getchtrim(key::scrf);
  const std::string tij = scrf + ".Tij", kov = scrf + ".Kov", bins = scrf + ".bins";
  open_direct(kTij, tij, tij_reclen(nvirt), io::Status::Old);
  open_direct(kKov, kov, kov_reclen(nvirt, nocc), io::Status::Old);
  open_direct(kBins, bins, 10 * std::int64_t(p1.f), io::Status::Replace);

  StepClock clock;
  matdef("Aik", 's', nact, nact);
  matzero("Aik");
  ATerms(nact, nvirt, kTij, kBins, iprint, p1.f, p1.npass, thresh);
  clock.report(iprint, " Construction of Matrix A:");

  matsub("evir", "epsi", nocc + 1, ncf);
  // "eocc" starts at the first correlated orbital, unlike the eocc argument of mp2cphf, which
  // covers the frozen ones too.
  matsub("eocc", "epsi", ncore + 1, nocc);
  matdef("Y", 'r', ncf, nocc);
  // "Yp" is the block of "Y" columns that belongs to the correlated orbitals; columns 1..ncore
  // stay outside it.
  matsub("Yp", "Y", ncore + 1, nocc);
  matdef("DDT", 's', ncf, ncf);
  matdef("W", 'q', ncf, ncf);
  matdef("X", 's', ncf, ncf);
  matdef("Gmat", 's', ncf, ncf);
  matdef("W1", 's', ncf, ncf);
  matdef("W2", 's', ncf, ncf);
  matdef("B1", 'r', nvirt, nocc);
  matzero("B1");
  matdef("Ttilda", 'q', nvirt, nvirt);
  matdef("Tij", 'q', nvirt, nvirt);
  matdef("Kvo", 'r', nvirt, nocc);
  matdef("tvir", 'r', nvirt, ncf);
  matpose2("virt", "tvir", 'n');
  if (iprint >= 6) {
    matprint(ncore > 0 ? "occa" : "occu", 6);
    matprint("virt", 6);
  }
  {
    PoolMark step;
    xwyterms(ncf, nact, nvirt, kTij, kKov, iprint, thresh, nocc);
  }
  // Reverse order of definition; "Gmat" was defined before these and stays for the next step.
  for (const char* name : {"tvir", "Kvo", "Tij", "Ttilda", "B1", "W2", "W1"}) matrem(name);
  if (iprint >= 6) {
    matprint("X", 6);
    matprint("W", 6);
    matprint("Aik", 6);
  }
  clock.report(iprint, " CPU and elapsed time for X, W, and Y-terms:");
  io::close(kKov, true);
  io::close(kBins, true);

  // Y += 4 G(DDT) C_occ
  {
    PoolMark step;
    mp2gmat(ncf, nocc, thresh, "DDT", "Gmat");
    matscal("Gmat", 4.0);
    // The response of the correction density is added to what "Y" already holds, for all occupied
    // orbitals including the frozen ones.
    matmmul2("Gmat", "occa", "Y", 'n', 'n', 'a');
    if (iprint >= 6) {
      matprint("Gmat", 6);
      io::write_line(6, " Y before D1-terms:");
      matprint("Y", 6);
    }
  }
  // The Z-vector solver defines its own matrix of this name, so this one has to go first.
  matrem("Gmat");
  clock.report(iprint, " CPU and elapsed time for construction of Gmat:");

  // the reversed sort
  GradBinPlan p2;
  {
    PoolMark step;
    // The free memory is measured again, since matrices defined after the first sort now take part
    // of the pool.
    const std::int64_t avail2 =
        pool_free() - nv2 - std::int64_t(ncf) * nvirt - 3 * std::int64_t(ncf) * ncf;
    memory_lines(iprint, avail2);
    p2 = gradbin_plan(avail2, nbp, npair, 3, "BinSoRev");
    if (iprint >= 2) gradbin_report(6, p2, nbp, true);
    // The bins get a new record length and an index over basis-function pairs, so the file is
    // created afresh.
    open_direct(kBins, bins, 10 * std::int64_t(p2.f), io::Status::Replace);
    BinSoRev(ncf, nact, iprint, kTij, kBins, thresh, nvirt, nbp, p2.f, p2.npass);
  }
  clock.report(iprint, " CPU and elapsed time for binsort, phase 1");
  io::close(kTij, true);

  const int nsym = getivalf(key::nsym);
  {
    PoolMark step;
    // Symmetry is off for this step only and must be on again before the later builds; the same
    // bracket stands around Rphas2.
    if (nsym > 0) symoff();
    d1terms(kBins, nact, iprint, thresh, p2.f, p2.npass, ncf);
    if (nsym > 0) symon();
  }
  clock.report(iprint, " CPU and elapsed time  for D1-terms: ");

  {
    PoolMark step;
    // The files written here are read by fxtrace near the end, so units 39 and 40 stay open until
    // then.
    mp2fxsx(natoms, iprint, kFock1, kOver1);
  }
  clock.restart();

  // the Z vector
  const std::span<const double> epsi = matview("epsi");
  // "Zic" comes before the Z vector because its density contributes to the right-hand side through
  // zicrhs. It needs the final "Y", with the D1 terms in it.
  if (ncore > 0) {
    matdef("Zic", 'r', nact, ncore);
    matdef("Yoo", 'q', nocc, nocc);
    if (iprint >= 6) matprint("Y", 6);
    matmmul2("occa", "Y", "Yoo", 't', 'n', 'n');
    mp2zic(matview("Zic").data(), matview("Yoo").data(), nocc, nact, ncore, epsi.data());
    if (iprint >= 3) {
      matprint("Yoo", 6);
      matprint("Zic", 6);
    }
    matrem("Yoo");
  }
  // "Zai" needs no starting value, as the solver fills it from "Yai".
  matdef("Zai", 'r', nvirt, nocc);
  matdef("Yai", 'r', nvirt, nocc);
  matmmul2("virt", "Y", "Yai", 't', 'n', 'n');
  if (ncore > 0) zicrhs(ncf, nocc, ncore, thresh);
  const std::int64_t zrec = 8 * std::int64_t(nvirt) * nocc;
  open_direct(kZai, scrf + ".Zai", zrec, io::Status::Replace);
  open_direct(kGai, scrf + ".Gai", zrec, io::Status::Replace);
  // The energies are split at nocc, so the occupied part begins with the frozen orbitals. The call
  // also completes "DDT" with the relaxation density and adds to "W", and the traces below need
  // both.
  mp2cphf(ncf, nact, nvirt, epsi.first(std::size_t(nocc)), epsi.subspan(std::size_t(nocc)), nocc, thresh, iprint,
          ncore, kZai, kGai);
  io::close(kZai, true);
  io::close(kGai, true);
  // Printed at any print level, from the clocks directly instead of through report.
  io::write_line(6, fmt::ff("(/'Master CPU time for   CPHF  solver    = ',F8.2,'  Elapsed = ',F8.2,' min')",
                            {(cpusecs() - clock.cpu) / 60.0, (wallsecs() - clock.wall) / 60.0}));
  io::flush(6);
  matrem("Yai");
  matrem("Zai");
  if (ncore > 0) matrem("Zic");
  clock.restart();

  // the A2 terms
  matdef("TMO", 'q', nact, nact);
  matdef("TAO", 'q', ncf, ncf);
  matdef("tocc", 'r', nact, ncf);
  matpose2("occu", "tocc", 'n');
  if (nsym > 0) symoff();
  Rphas2(ncf, nact, kBins, p2.f, thresh, iprint, inx, p2.npass, force);
  if (nsym > 0) symon();
  matrem("tocc");
  matrem("TAO");
  matrem("TMO");
  // The last reader of the reversed bins is done.
  io::close(kBins, true);
  clock.report(iprint, " Binsort Phase2");
  print_force(iprint, " MP2 gradients after A2-terms", natoms, force);

  // the X and W terms
  matdef("fxsx", 's', ncf, ncf);
  matdef("fxsy", 's', ncf, ncf);
  matdef("fxsz", 's', ncf, ncf);
  // The packed "DDT" is expanded into a full square matrix for the trace with the Fock
  // derivatives.
  matdef("XF", 'q', ncf, ncf);
  matcopy("DDT", "XF");
  fxtrace(natoms, force, kFock1, nbp, "XF", ncf);
  matrem("XF");
  print_force(iprint, " MP2 gradients after X-terms:", natoms, force);
  if (iprint >= 3) {
    io::write_line(6, " final W");
    matprint("W", 6);
  }
  // "W" lacks one term until here, -den0 Y C_o^T / 4, which has to be in before the overlap trace.
  matdef("DY", 'r', ncf, nocc);
  matmult("den0", "Y", "DY");
  matscal("DY", -0.25);
  matmmul2("DY", "occa", "W", 'n', 't', 'a');
  matrem("DY");
  fxtrace(natoms, force, kOver1, nbp, "W", ncf);
  matrem("fxsz");
  matrem("fxsy");
  matrem("fxsx");
  if (iprint >= 3) {
    io::write_line(6, " Final W:");
    matprint("W", 6);
  }
  print_force(iprint, " MP2 gradients after W-terms:", natoms, force);
  if (solvent.on()) {
    // The solvent term takes the correction density and the SCF density separately, so it must
    // come before mp2dipol adds one to the other.
    solvent.add_forces(matview("DDT"), matview("den0"), force, natoms);
    print_force(iprint, " MP2 gradients after COSMO terms:", natoms, force);
  }

  matdef("dip", 'v', 3, 1);
  mp2dipol(matview("dip").data(), ncf, inx, ncs);
  matrem("dip");
  clock.report(iprint, " Time forming gradient vector:");
  io::close(kOver1, true);
  io::close(kFock1, true);
}

// Lowers the shared integral limits for the lifetime of the object. The old values are kept in the
// members and return in the destructor, so leaving the scope by any path restores them.
Mp2GradLimits::Mp2GradLimits() : xmem_(twelcom.limxmem), blks_(twelcom.limblks), pair_(twelcom.limpair) {
  twelcom.limxmem = 2000000;
  twelcom.limblks = 300;
  twelcom.limpair = 100;
}
Mp2GradLimits::~Mp2GradLimits() {
  twelcom.limxmem = xmem_;
  twelcom.limblks = blks_;
  twelcom.limpair = pair_;
}

// errnum 0 with an empty routine means the gradient can go ahead; otherwise the first condition
// that fails sets the message.
ForceRefusal mp2grad_refusal(bool rhf, std::string_view wavefunc) {
  ForceRefusal r;
  r.errnum = 1;
  if (!rhf) {
    r.routine = "MP2 GRADIENT module";
    r.message = "Sorry - Open-Shell MP2 gradients currently Unavailable";
    return r;
  }
  // A missing "mp2only" entry counts like a value of 1 or more.
  if (!ivalexf("mp2only") || getivalf("mp2only") >= 1) {
    r.errnum = 13;
    r.routine = "MP2 Gradient module";
    r.message = "Gradient files NOT written in preceeding MP2 step";
    return r;
  }
  r.routine = "MP2 Gradient module";
  if (wavefunc.find("dual") != std::string_view::npos) {
    r.message = "The MP2 gradient of a dual-basis MP2 is not available: the MP2 step ran in a basis given after the SCF";
    return r;
  }
  double occ = 0.0;
  // The orbital count is stored as a real number and converted afterwards.
  REA(&occ, 1, 4, "nocc_rhf");
  const int nocc = int(occ), ncf = getivalf(key::ncf), ncore = getivalf("ncore");
  const int nact = nocc - ncore, nvirt = ncf - nocc;
  const std::int64_t npair = std::int64_t(nact) * (nact + 1) / 2;
  // the core-active block of the Z vector divides by the energy gaps
  // between frozen and correlated orbitals
  if (ncore > 0) {
    // With nocc = 10, ncore = 2 and a first correlated orbital of 2, the range is 2..9 and
    // orbitals 1 and 10 are frozen, so a frozen orbital can lie on either side.
    const int first = mp2_first_correlated(ncore), last = first + nact - 1;
    std::vector<double> eps(static_cast<std::size_t>(ncf));
    // The energies are taken in the stored SCF order, and the orbital numbers in the message refer
    // to that order.
    REA(eps.data(), ncf, 4, "eval_rhf");
    for (int f = 1; f <= nocc; ++f) {
      if (f >= first && f <= last) continue;
      for (int a = first; a <= last; ++a)
        if (std::fabs(eps[std::size_t(a - 1)] - eps[std::size_t(f - 1)]) < 1e-5) {
          r.message = "Card mp2, option orbs: the MP2 gradient cannot follow the correlated range " +
                      std::to_string(first) + ".." + std::to_string(last) + ": frozen orbital " + std::to_string(f) +
                      " and correlated orbital " + std::to_string(a) + " have the same energy";
          return r;
        }
    }
  }
  const std::string scrf = getchtrim(key::scrf);
  struct Need {
    std::string path;
    std::int64_t bytes;
  };
  // Each file needs one record per correlated pair: 4 correlated orbitals make 10 records. The
  // product is formed in 64 bits, and a longer file is accepted.
  for (const Need& n : {Need{scrf + ".Tij", npair * tij_reclen(nvirt)}, Need{scrf + ".Kov", npair * kov_reclen(nvirt, nocc)}}) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(n.path, ec);
    if (ec) {
      r.message = "The MP2 gradient files are gone: " + n.path +
                  " is missing (one gradient per MP2 step; repeat the mp2 card)";
      return r;
    }
    if (std::int64_t(size) < n.bytes) {
      r.message = "The MP2 gradient file " + n.path + " is short: " + std::to_string(size) + " bytes, " +
                  std::to_string(n.bytes) + " expected";
      return r;
    }
  }
  r.errnum = 0;
  r.routine.clear();
  return r;
}

void mp2grad(int natoms, int nreal, bool rhf, int ictr) {
  if (!rhf) fatalerr(1, "MP2 GRADIENT module", "Sorry - Open-Shell MP2 gradients currently Unavailable");
  // Stands before the shell segmentation and lives to the end, so the lowered limits cover the
  // whole gradient.
  Mp2GradLimits limits;
  const int ncf = getivalf(key::ncf), ncore = getivalf("ncore"), iprint = getivalf(key::nprint);
  if (iprint > 0) io::write_line(6, fmt::ld({"print level = ", iprint}));
  const double thresh = getrvalf("thresh");
  matdef("epsi", 'd', ncf, ncf);
  matdef("cano", 'q', ncf, ncf);
  matdef("ovla", 's', ncf, ncf);
  matdef("fock", 's', ncf, ncf);
  matread("epsi", 4, "eval_rhf");
  matread("cano", 4, "evec_rhf");
  matread("ovla", 1, "s matrix");
  matread("fock", 4, "fock_rhf");
  // Code that looks up these matrices by pool address instead of by name finds them through these
  // entries.
  setival(key::lfock0, int(mataddr("fock")));
  setival(key::lvec, int(mataddr("cano")));
  setival(key::lval, int(mataddr("epsi")));
  double occ = 0.0;
  REA(&occ, 1, 4, "nocc_rhf");
  const int nocc = int(occ);
  setival("nocc", nocc);
  // the correlated range of the MP2 step: its frozen orbitals first
  const int first = mp2_first_correlated(ncore);
  // The sub-matrices below are plain column ranges, so the frozen orbitals must occupy columns
  // 1..ncore. Vectors and energies are passed together to keep them matched.
  if (first != ncore + 1)
    mp2_order_occupied(ncf, nocc, first, first + nocc - ncore - 1, matview("cano").data(), matview("epsi").data());
  int nflag = 0;
  const int ncs0 = getivalf(key::ncs);
  SegLsh(rhf, bl(), pool_ints(ictr, 12 * PoolWord(ncs0)).data(), ictr, nflag, "mp2grad");
  // With no frozen orbitals "coro" would be an empty range and is not defined, so its users test
  // ncore first.
  if (ncore > 0) matsub("coro", "cano", 1, ncore);
  matsub("occa", "cano", 1, nocc);
  matsub("occu", "cano", ncore + 1, nocc);
  matsub("virt", "cano", nocc + 1, ncf);
  const int nact = nocc - ncore, nvirt = ncf - nocc;
  if (iprint > 0) io::write_line(6, fmt::ld({"Integral Threshold:", thresh}));
  {
    // The mark ends with the block, so the work memory of mp2gbody is released before the forces
    // are summed.
    PoolMark mark;
    mp2gbody(ncf, nact, nvirt, iprint, thresh, nocc, natoms,
             pool_doubles(getivalf(key::lforc2), 3 * PoolWord(natoms)), ncore);
  }
  SumForce(nreal, iprint, bl());
  // Takes the same ictr and nflag that SegLsh received, so neither may be changed in between.
  RestLsh(bl(), ictr, nflag);
}

}  // namespace xal
