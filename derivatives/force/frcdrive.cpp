/*
 * Runs the force step of a job, from reading its input card to the final forces. FrcDrive reads
 * the wave-function data from the control file, refuses what cannot be done, lets RdForcOpt set
 * thresholds and block limits, reserves the force and density arrays, and then calls the
 * one-electron, two-electron and final stages. These stages find their arrays through addresses
 * stored in the depot. Pool requests are released in reverse order at the end, so any new
 * reservation has to fit that sequence.
 */
#include "derivatives/force/frcdrive.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "integrals/deriv/forcopt.h"
#include "derivatives/force/frconee.h"
#include "derivatives/force/frcsvc.h"
#include "derivatives/force/prmemav.h"
#include "derivatives/force/sumforce.h"
#include "framework/cards.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/optcard.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "integrals/setup/blocklimits.h"
#include "integrals/setup/settings.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "jobfiles/matstore.h"
#include "jobfiles/resultsec.h"
#include "jobfiles/tapes.h"
#include "molecule/geometry.h"
#include "derivatives/force/ldcommon.h"

namespace xal {

namespace {

constexpr int kControl = 1;
// Number of FrcDrive calls since the last reset. It is passed to ldcommon and limits the
// external-field print to the first call.
int ncall = 0;

// Characters 2 and 3 of the wave-function kind are "MP": the MP2 road.
bool mp2_road(std::string_view wf) { return wf.size() >= 3 && wf.substr(1, 2) == "MP"; }

// The value of a .control key by type (1 integer, 2 real, 3 text).
struct KeyValue {
  int i = 0;
  double r = 0.0;
  std::string c;
};
// One reader for all three types; the caller picks the member that matches the type it asked for,
// and the members start as zero or empty.
KeyValue control_key(std::string_view key, int type) {
  KeyValue v;
  rdcntrl(kControl, int(key.size()), key, type, v.i, v.r, v.c);
  return v;
}

// The match is exact, so trailing blanks must be trimmed beforehand. An unknown kind gives null,
// and RdForcOpt then leaves the line out.
const char* kind_line(std::string_view wf) {
  struct Kind {
    std::string_view wf;
    const char* line;
  };
  static constexpr Kind kKinds[] = {
      {"RHF", "                            RHF              "},
      {"UHF", "                            UHF              "},
      {"RDFT", "                          RHF/DFT            "},
      {"UDFT", "                          UHF/DFT            "},
      {"RMP2", "                          RHF/MP2            "},
      {"UMP2", "                          UHF/MP2            "},
      {"RMP2-dual", "                        RHF/Dual-MP2         "},
      {"UMP2-dual", "                        UHF/Dual-MP2         "},
  };
  for (const Kind& k : kKinds)
    if (k.wf == wf) return k.line;
  return nullptr;
}

}  // namespace

// Makes the next FrcDrive count as the first call again, external-field print included.
void frcdrive_reset() { ncall = 0; }

namespace forc_card {
// The values index the option table, so their order must match the four-letter words in kTable;
// kWords comes last and gives their number.
enum Word { kPrin, kThr1, kThr2, kNcac, kLimi, kWght, kWords };
constexpr OptionRange kRanges[] = {
    {"thr1", 0, 5.0, 20.0, "one-electron threshold 10**(-thr1)"},
    {"thr2", 0, 5.0, 20.0, "two-electron threshold 10**(-thr2)"},
    {"ncac", 0, 1.0, 1000.0, "cache factor"}};
// The word string is cut into groups of four letters, and the kinds and words run in the order of
// Word. As read below, prin and ncac carry one integer, thr1 and thr2 one real, limi three
// integers, and wght is a bare switch.
constexpr OptTable<kWords> kTable{{.card = "forc", .routine = "FORCE Module"},
    "printhr1thr2ncaclimiwght", {1, 11, 11, 1, 3, 0}, kRanges};
}  // namespace forc_card

// Sets every default first, then lets the card override, and finally stores the print level and
// thresholds in the depot for later stages.
void RdForcOpt(std::string_view wavefunc, double xlow, int& wght) {
  const int iout = getivalf(key::iout);
  io::write_line(iout, "");
  io::write_line(iout, std::string(72, '='));
  io::write_line(iout, "                The Analytical Forces Module ");
  io::write_line(iout, "");
  if (const char* k = kind_line(rtrim(std::string(wavefunc)))) io::write_line(iout, k);
  io::write_line(iout, "");
  io::flush(iout);

  ForcOpt& o = FORCOPT;
  o.thr1 = 1e-11;
  // A small overlap eigenvalue tightens the threshold: xlow = 1e-3 leaves 1e-10, while xlow = 2e-6
  // gives 4e-12, which the next test raises to 1e-11 with a warning.
  o.thr2 = std::min(xlow * xlow, 1e-10);
  o.nprint = 1;
  // Written as a negation so that a NaN from xlow also ends up here and is replaced by 1e-11.
  if (!(o.thr2 >= 1e-11)) {
    io::write_line(iout, "**WARNING** Smallest eigenvalue of overlap is " + fmt::E(xlow, 12, 4));
    io::write_line(iout, "  Final gradient may be numerically inaccurate");
    o.thr2 = 1e-11;
  }
  o.ncache = twelcom.ncache;
  // Default limits go in before the card is read, so a limi option replaces all three.
  set_block_limits(800000, 0, 100);
  wght = 0;

  using namespace forc_card;
  OptCard<Word, kWords> c;
  c.read(getivalf(key::inp), kTable);
  c.take(kPrin, o.nprint);
  // The card gives the positive exponent: thr1 = 10 means 1e-10. The 1e-11 floor above applies to
  // the default only, so thr2 = 12 really gives 1e-12.
  if (c.given(kThr1)) o.thr1 = std::pow(10.0, -c.r(kThr1));
  if (c.given(kThr2)) o.thr2 = std::pow(10.0, -c.r(kThr2));
  c.take(kNcac, o.ncache);
  if (c.given(kLimi)) set_block_limits(c.i(kLimi, 0), c.i(kLimi, 1), c.i(kLimi, 2));
  if (c.given(kWght)) wght = 1;
  setival(key::nprint, o.nprint);
  setrval(key::thr1, o.thr1);
  setrval(key::thr2, o.thr2);

  // Without options there is nothing to echo; the defaults are already stored by now.
  if (!c.any()) return;
  const std::string rule(58, '-');
  io::write_line(iout, "");
  io::write_line(iout, rule);
  for (int k = 0; k < kWords; ++k) {
    if (!c.given(Word(k))) continue;
    const std::string head = "Force option = " + std::string(kTable.word(k)) + "  is on ; value = ";
    switch (k) {
      case kPrin:
      case kNcac:
        io::write_line(iout, head + fmt::I(k == kPrin ? o.nprint : o.ncache, 10));
        break;
      case kThr1:
      case kThr2:
        io::write_line(iout, head + fmt::E(k == kThr1 ? o.thr1 : o.thr2, 12, 5));
        break;
      // The limits are printed from twelcom, not from the card.
      case kLimi:
        io::write_line(iout, head + fmt::I(twelcom.limxmem, 10) + "  " + fmt::I(twelcom.limblks, 10) +
                                 "  " + fmt::I(twelcom.limpair, 10) + "  ");
        break;
      default:
        io::write_line(iout, " Weight Derivatives will be used in DFT gradient");
    }
  }
  io::write_line(iout, "");
  io::write_line(iout, rule);
}

void PrExtFld() {
  const int iout = getivalf(key::iout);
  auto v = [](double x) { return fmt::F(x, 6, 4); };
  if (int(extfield[0]) == 1) {
    io::write_line(iout, "               external electric field is                 ");
    io::write_line(iout, "            fx=" + v(extfield[2]) + "  " + " fy=" + v(extfield[3]) + "  " +
                             " fz=" + v(extfield[4]) + "             ");
    io::write_line(iout, "");
  }
  if (int(extfield[1]) == 1) {
    io::write_line(iout, "          external electric field gradient is             ");
    io::write_line(iout, "            xx=" + v(extfield[5]) + "  " + " yx=" + v(extfield[6]) + "  " +
                             " yy=" + v(extfield[7]) + "             ");
    io::write_line(iout, "            zx=" + v(extfield[8]) + "  " + " zy=" + v(extfield[9]) + "  " +
                             " zz=" + v(extfield[10]) + "             ");
    io::write_line(iout, "");
  }
}

void FrcDrive() {
  ++ncall;
  need_geometry("FORCE Module", "forc");
  need_basis("FORCE Module", "forc");
  {
    io::OpenSpec spec;
    spec.status = io::Status::Old;
    const std::string path = jfio::job_file(".control");
    if (io::open(kControl, path, spec) != 0)
      fatalerr(2, "FORCE Module", "Unable to open file " + path);
  }
  const std::string wavefunc = rtrim(control_key("$wavefunc", 3).c);
  // Semiempirical jobs get no forces here: the card is skipped so that input reading can go on
  // behind it. Nothing has been reserved yet, so closing the control file is the only cleanup.
  if (wavefunc.starts_with("semi") || wavefunc.starts_with("Semi")) {
    io::close(kControl);
    skip_card(getivalf(key::inp));
    return;
  }
  const int natoms = control_key("$natoms", 1).i;
  const int mult = control_key("$multiplicity", 1).i;
  const int nalpha = control_key("$nalpha", 1).i;
  const int nbeta = control_key("$nbeta", 1).i;
  const double xlow = control_key("$xlow", 2).r;
  int idft = 0;
  RdDFT(kControl, idft);
  int nd1 = 0, nd2 = 0;
  cntrl_ndummy(kControl, nd1, nd2);
  // Both kinds of dummy atoms are taken off; the later stages get this count for the real atoms.
  const int nreal = natoms - nd1 - nd2;
  if (nalpha == 0) {
    io::close(kControl);
    fatalerr(1, "FORCE Module", "There Are No Electrons!");
  }
  // Both conditions are needed: a single electron also has nbeta = 0, but its multiplicity is 2.
  const bool rhf = nbeta == 0 && mult == 1;
  // A term this build lacks is refused here, before any file is touched
  // (an earlier job's .grad stays as it was).
  ForceTermsNeeded need;
  need.cosmo = ivalexf(key::cosmo) && getivalf(key::cosmo) != 0;
  need.ftc = ivalexf(key::ftc0) && getivalf(key::ftc0) != 0;
  need.mp2 = mp2_road(wavefunc);
  if (const std::string missing = force_term_missing(need); !missing.empty()) {
    io::close(kControl);
    fatalerr(1, "FORCE Module", missing);
  }
  if (need.mp2) {
    const ForceRefusal why = frcsvc().mp2refusal(rhf, wavefunc);
    // An empty message means the MP2 forces can go ahead. The check runs before any pool request,
    // so only the control file has to be closed.
    if (!why.message.empty()) {
      io::close(kControl);
      fatalerr(why.errnum, why.routine, why.message);
    }
  }
  // Kept so that the depot entries can be put back at the end of the step.
  const int symfun = getivalf(key::SymFunPr), symsh = getivalf(key::SymShPr);

  int ictr = 0;
  // Returns how many pool requests it made, which the release at the end needs, and sets ictr to
  // the shell table used from here on.
  const int nbase = ldcommon(ncall, ictr);
  int wght = 0;
  RdForcOpt(wavefunc, xlow, wght);
  // The two-electron pass needs a block limit above the pool's offset.
  pool_step_needs(PoolWord(getivalf(key::ioffset)) + twelcom.limxmem);
  const int nprint = getivalf(key::nprint);
  if (idft >= 1) wrcntrl(kControl, 7, "$weight", 1, wght, 0.0, "");
  wrcntrl(kControl, 6, "$print", 1, nprint, 0.0, "");
  io::close(kControl);
  if (ncall == 1) PrExtFld();

  const int na = twelcom.na, ncf = twelcom.ncf;
  const PoolWord ntri = PoolWord(ncf) * (ncf + 1) / 2;
  PoolWord l3 = 0, l1 = 0, l2 = 0;
  // Requested before the mark, so lforc3 survives relmark and needs its own release.
  getmem(3 * na, l3);
  mmark();
  getmem(3 * na, l1);
  getmem(3 * na, l2);
  setival(key::lforc1, int(l1));
  setival(key::lforc2, int(l2));
  setival(key::lforc3, int(l3));

  // On either road ldensi ends up with the address of the density: a matrix of the matrix store
  // for MP2, a plain pool array otherwise. For open shells it holds alpha, with beta at ldensB.
  const bool mp2 = mp2_road(wavefunc);
  if (mp2) {
    matreset();
    matmark();
    matdef("den0", 's', ncf, ncf);
    matread("den0", 4, "den0_rhf");
    setival(key::ldensi, int(mataddr("den0")));
  } else {
    PoolWord ld = 0;
    getmem(ntri, ld);
    setival(key::ldensi, int(ld));
    if (rhf) {
      REA(bl(ld), int(ntri), 4, "den0_rhf");
    } else {
      PoolWord lb = 0;
      getmem(ntri, lb);
      setival(key::ldensB, int(lb));
      REA(bl(ld), int(ntri), 4, "dena_uhf");
      REA(bl(lb), int(ntri), 4, "denb_uhf");
    }
  }
  // The stages add their terms into these arrays, so they must start from zero.
  for (PoolWord l : {l1, l2, l3}) std::fill(bl(l), bl(l) + 3 * na, 0.0);

  FrcOneE(rhf, bl(), pool_ints(ictr, 12 * PoolWord(twelcom.ncs)).data(), nprint);
  if (mp2)
    frcsvc().mp2grad(natoms, nreal, rhf, ictr);
  else
    FrcTerms(idft, natoms, nreal, rhf, ictr);
  FrcFinal(idft, nreal, bl());

  // Every road ends here: back to the mark after lforc3, then lforc3, then
  // what ldcommon reserved.
  if (mp2) matremark();
  relmark();
  // One request for lforc3 plus those of ldcommon: with nbase = 3 four are released.
  relmem(1 + nbase);
  PrMEMAV("end of forces");
  setival(key::SymFunPr, symfun);
  setival(key::SymShPr, symsh);
}

// Hands out the options of the same table that RdForcOpt reads with, so the two cannot drift
// apart.
CardOptions card_options_forc() { return forc_card::kTable.options(); }

}  // namespace xal
