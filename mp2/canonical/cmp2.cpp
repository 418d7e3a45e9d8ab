/*
 * Computes the canonical MP2 energy from a finished RHF calculation and, on request, writes the
 * files the gradient needs. Integrals are first half-transformed into a direct-access file with
 * one record per function pair. A bin sort then regroups that file by orbital pair, and each
 * pair's exchange matrix goes to the virtual orbitals and yields its energy parts. One run object
 * holds the orbitals, the sort plan and the sums, and its stages read what earlier ones set, so
 * their call order is fixed. A restart skips the integrals and takes a kept file, once its
 * companion record, layout and checksum agree.
 */
#include "mp2/canonical/cmp2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "framework/basfun.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/numeric.h"
#include "framework/optcard.h"
#include "framework/optcheck.h"
#include "framework/pool.h"
#include "framework/scratchdir.h"
#include "framework/textutil.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/engine/blkstate.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "jobfiles/tapes.h"
#include "mp2/canonical/mp2bins.h"
#include "mp2/canonical/mp2blkset.h"
#include "mp2/canonical/intlmp2b.h"
#include "mp2/canonical/mp2dual.h"
#include "mp2/canonical/mp2getmix.h"
#include "mp2/canonical/mp2half.h"
#include "mp2/canonical/mp2orbsym.h"
#include "mp2/canonical/mp2intsml.h"
#include "mp2/canonical/mp2pass.h"
#include "mp2/canonical/mp2pener.h"
#include "mp2/canonical/mp2print.h"
#include "mp2/canonical/mp2screen.h"

namespace xal {

namespace {

// Unit numbers. kHtr is opened and closed several times in one run (restart scan, integral pass,
// sort, keep scan), so each user must leave it closed for the next.
constexpr int kHtr = 41, kBins = 42, kTij = 43, kKov = 44, kCtl = 1, kTim = 91;

// The order is tied to kTable: entry n here is the n-th four-character word of the option string
// and the n-th number of the type list. A new option has to go into all three at the same place,
// before kWords.
enum Word { kNofr, kOrbs, kThre, kCore, kRest, kDual, kBig, kSmal, kMaxd, kKeep, kPrin, kGrad, kPmij, kScs, kWords };

// maxd (units of 10^9 bytes): at least kMp2MaxdLeast, at most what the
// disk lines print (F15.0 bytes). scs: published spin-component factors lie
// within 0 to 1.8 (a first value of 0 or below asks for the conventional
// 1.2 and 1/3).
constexpr OptionRange kRanges[] = {{"thre", 0, 5.0, 14.0, "the integral threshold exponent"},
                                   {"maxd", 0, kMp2MaxdLeast, 1e5, "disk limit in units of 10**9 bytes"},
                                   {"scs", 0, -3.0, 3.0, "opposite-spin scale factor; 0 or below: conventional SCS-MP2"},
                                   {"scs", 1, 0.0, 3.0, "same-spin scale factor"}};
// Words shorter than four characters are padded with a blank ("big ", "scs "), because the string
// is cut at fixed width. The type numbers fit how read_card fetches the values: 0 takes none, 1 an
// integer, 2 two integers, 11 a real, 12 two reals.
constexpr OptTable<kWords> kTable{{.card = "mp2", .routine = "CMP2 Module"},
    "nofrorbsthrecorerestdualbig smalmaxdkeepprin"
                                  "gradpmijscs ",
                                  {0, 2, 11, 11, 0, 0, 0, 0, 11, 0, 1, 0, 2, 12}, kRanges};

void put(int unit, std::string_view s) { io::write_line(unit, s); }

// Ends the run when the file cannot be opened, so callers go on without testing a status.
void open_direct(int unit, const std::string& path, std::int64_t reclen, io::Status st) {
  const io::OpenSpec spec{st, io::Form::Unformatted, io::Access::Direct, reclen};
  if (io::open(unit, path, spec) != 0) fatalerr(1, "cmp2", "Unable to open file " + path);
}

// The settings the card gives.
struct Mp2Card {
  // These are the values of a run whose card gives nothing; read_card overwrites what the card or
  // the store supplies.
  bool nofr = false, rest = false, keep = false, grad = false, dual = false, big = false;
  bool orbs = false;
  int i1 = 0, i2 = 0;
  bool thre = false;
  double texp = 0.0;
  double core = -3.0;
  // 2.5e9 words of 8 bytes are 20*10**9 bytes, the same as maxd=20 on the card.
  double maxdisk = 2.5e9;  // words
  int prin = 1;
  int pmij1 = 0, pmij2 = 0;
  // 0 reports the plain MP2 energy, 1 the conventional SCS energy, 2 the energy scaled with p1 and
  // p2; final_energies writes the one chosen here to the control file.
  int iscs = 0;
  double p1 = 1.2, p2 = 1.0 / 3.0;
};

// The companion record of a kept .htr: what a restart must match (the
// orbital sums do not see the sign of an orbital, which a new SCF may flip
// without changing the energy), then the file's record count and checksum.
struct HtrId {
  // The fields appear in the order of the text record: htr_id_text writes them and htr_id_read
  // takes them back in this sequence, so a change here needs both.
  int ncf = 0, nact = 0, first = 0, last = 0, nsym = 0;
  double thresh = 0.0, sum = 0.0, sq = 0.0;
  std::int64_t nrec = 0;
  std::uint64_t check = 0;
};

// Builds the identity of the present run from the nact occupied columns. The record count and the
// checksum stay 0; they come from htr_scan once the file is complete.
HtrId htr_id(int ncf, int nact, int first, int last, int nsym, double thresh, const double* occu) {
  HtrId id{ncf, nact, first, last, nsym, thresh, 0.0, 0.0};
  for (std::size_t k = 0; k < std::size_t(ncf) * std::size_t(nact); ++k) {
    // Absolute values make the sum blind to a flipped orbital sign. The weight, running from 1 to
    // 97 and over again, makes it depend on where a coefficient stands, which the plain sum of
    // squares does not.
    id.sum += std::fabs(occu[k]) * double(k % 97 + 1);
    id.sq += occu[k] * occu[k];
  }
  return id;
}

std::string htr_id_text(const HtrId& id) {
  // Sixteen hexadecimal digits for 64 bits and the terminating null.
  char check[17];
  std::snprintf(check, sizeof check, "%016llx", static_cast<unsigned long long>(id.check));
  return fmt::ld({id.ncf, id.nact, id.first, id.last, id.nsym}) + " " + fmt::ldreal(id.thresh) + " " + fmt::ldreal(id.sum) +
         " " + fmt::ldreal(id.sq) + " " + std::to_string(id.nrec) + " " + check;
}

// False when the file is absent or any field fails to read, since one failed extraction makes the
// whole chain fail. The switch to hexadecimal stands just before the checksum, so the record count
// is still read as decimal.
bool htr_id_read(const std::string& path, HtrId& got) {
  std::ifstream f(path);
  return bool(f >> got.ncf >> got.nact >> got.first >> got.last >> got.nsym >> got.thresh >> got.sum >> got.sq >>
              got.nrec >> std::hex >> got.check);
}

bool htr_id_same_run(const HtrId& got, const HtrId& want) {
  // The tolerance is relative for large sums and absolute below 1: a sum of 5000 may differ by
  // 5e-5, a sum of 0.2 by 1e-8. The counts and the threshold must agree exactly.
  const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-8 * std::max(1.0, std::fabs(b)); };
  return got.ncf == want.ncf && got.nact == want.nact && got.first == want.first && got.last == want.last && got.nsym == want.nsym &&
         got.thresh == want.thresh && near(got.sum, want.sum) && near(got.sq, want.sq);
}

// A .htr file read record by record: the records before the end record,
// the checksum of every byte up to and including it, and the first break
// of the layout (empty when none): a size not of whole records, a function
// pair outside 1 <= nu <= mu <= ncf, more records than function pairs, no
// end record or records after it.
struct HtrScan {
  std::int64_t nrec = 0;
  // The starting value of the running FNV-1a hash; htr_scan passes the result of one record on as
  // the start of the next, so the order of the records counts too.
  std::uint64_t check = kFnvBasis;
  std::string fault;
};

// Used on both sides of a restart: keep_or_close_files takes the count and checksum from it,
// check_restart compares against them. It opens the unit itself and closes it again, so the unit
// must be free on entry.
HtrScan htr_scan(int unit, const std::string& path, std::int64_t recl, int ncf) {
  HtrScan s;
  std::error_code ec;
  const std::int64_t size = std::int64_t(std::filesystem::file_size(path, ec));
  // The error code is tested first, because the size means nothing when the query failed. An empty
  // file passes this test and is caught in the loop as ending after 0 records.
  if (ec || size % recl != 0) {
    s.fault = "its size is not a whole number of " + std::to_string(recl) + "-byte records";
    return s;
  }
  // The product is formed in 64 bits, so a large ncf does not overflow. For ncf = 3 there are 6
  // pairs, and a valid file has at most 7 records with its end record.
  const std::int64_t nfile = size / recl, npairs = std::int64_t(ncf) * (ncf + 1) / 2;
  open_direct(unit, path, recl, io::Status::Old);
  std::vector<std::byte> rec(static_cast<std::size_t>(recl));
  for (std::int64_t r = 1; s.fault.empty(); ++r) {
    if (r > nfile) {
      s.fault = "it ends after " + std::to_string(nfile) + " records without its end record";
      break;
    }
    if (io::read_direct(unit, r, rec) != 0) {
      s.fault = "record " + std::to_string(r) + " cannot be read";
      break;
    }
    // The hash is updated before the header is looked at, so the end record is part of the
    // checksum.
    s.check = fnv1a(rec, s.check);
    // The record is raw bytes; copying the two leading integers out avoids reading them through a
    // pointer of another type.
    std::int32_t head[2];
    std::memcpy(head, rec.data(), sizeof head);
    // The pair (-1, -1) marks the end record and must be the last one in the file. It is not
    // counted in nrec.
    if (head[0] == -1 && head[1] == -1) {
      if (r != nfile) s.fault = std::to_string(nfile - r) + " records follow its end record";
      break;
    }
    // Setting a fault ends the loop through its condition, so nrec keeps the number of the last
    // good record.
    if (r > npairs)
      s.fault = "it holds more than the " + std::to_string(npairs) + " records of the function pairs";
    else if (!(1 <= head[1] && head[1] <= head[0] && head[0] <= ncf))
      s.fault = "record " + std::to_string(r) + " holds the function pair (" + std::to_string(head[0]) + ", " +
                std::to_string(head[1]) + "), outside 1 <= nu <= mu <= " + std::to_string(ncf);
    else
      s.nrec = r;
  }
  io::close(unit);
  return s;
}

}  // namespace

// A given t is an exponent: thre=10 means 1e-10. Without it the threshold follows the square of
// the smallest overlap eigenvalue, within 1e-12 to 1e-10: xlow = 1e-3 gives 1e-10, xlow = 5e-6
// gives 2.5e-11, and xlow = 5e-7 would give 2.5e-13, so it is raised to 1e-12 with a warning.
double mp2_threshold(bool given, double t, double xlow, int iout) {
  if (given) return std::pow(10.0, -t);
  double thresh = std::min(xlow * xlow, 1e-10);
  if (thresh < 1e-12) {
    io::write_line(iout, "**WARNING** Smallest eigenvalue of overlap is " + fmt::E(xlow, 12, 4));
    io::write_line(iout, "  Final MP2 energy may have greater than mhartree error");
    thresh = 1e-12;
  }
  return thresh;
}

// Sets the scaling mode and both factors. scs=(1.3,0.5) gives mode 2 with these values;
// scs=(1.2,0.5) gives mode 1 with 1.2 and 1/3 and a notice that 0.5 is dropped; scs=(0,0) gives
// mode 1 and a notice that neither value is used.
void mp2_scs(double s1, double s2, int iout, int& iscs, double& p1, double& p2) {
  p1 = 1.2;
  p2 = 1.0 / 3.0;
  // A first value within 1e-5 of 1.2 counts as the conventional one, whatever the second value is.
  if (s1 > 0.0 && std::fabs(1.2 - s1) > 1e-5) {
    iscs = 2;
    p1 = s1;
    p2 = s2;
    io::write_line(iout, " Scaled MP2 with p1: " + fmt::F(p1, 8, 5) + " p2: " + fmt::F(p2, 8, 5));
    return;
  }
  iscs = 1;
  if (s1 <= 0.0) io::write_line(iout, " Conventional SCS-MP2");
  // what the user wrote and is not used goes where the user looks
  const std::string given = "scs=(" + option_value_text(s1) + "," + option_value_text(s2) + "): ";
  if (s1 <= 0.0)
    job_notice(given + "the values are not used; conventional SCS-MP2 (1.2, 1/3)");
  else if (std::fabs(s2 - p2) > 1e-5)
    job_notice(given + "the second value is not used; conventional SCS-MP2 (1.2, 1/3)");
}

namespace {

// One canonical MP2 run: what each stage fixes for the later ones.
struct Mp2Run {
  // The stages are declared in the order they run. The exception is check_restart, which a
  // dual-basis run calls from inside prepare_screening, when its orbitals exist.
  void read_control();
  void read_card();
  void read_orbitals();
  void check_restart();
  void announce();
  void prepare_screening();
  void integral_pass();
  void plan_sort();
  void energy_pass();
  void store_gradient_files();
  void keep_or_close_files();
  void report_times();
  void final_energies();

  // Taken when the object is constructed, before any stage, and used for the startup time that
  // integral_pass prints.
  const double cpu0 = cpusecs();
  const int inp = getivalf(key::inp), iout = getivalf(key::iout);
  const int nsym = getivalf(key::nsym);

  // The control file and the card.
  double xlow = 0.0, thresh = 0.0;
  std::string wavefunc;
  Mp2Card o;

  // Work files in the run's scratch; what `keep` saves for a later job
  // under the keep prefix, moved there only when the run has succeeded.
  std::string scrf, kept, kept_htr, kept_bins, id_path, htr_path, bins_path, tij_path, kov_path;

  // The basis and the orbitals.
  int ncs = 0, ncf = 0, nocc = 0, nvirt = 0, ncs_sm = 0, ncf_sm = 0;
  // ncore comes from the energy limit, nfrozen from the final range, and the two differ when orbs
  // is given. With nocc = 10, ncore = 2 and orbs 4 8, first = 4, last = 8, nact = 5 and nfrozen =
  // 5.
  int ncore = 0, first = 0, last = 0, nact = 0, nfrozen = 0, npairs = 0;
  // ncf in the type of vector sizes, so that products such as nf * nf are not formed in int.
  std::size_t nf = 0;
  const int* inx = nullptr;
  double escf = 0.0;
  // cano holds one orbital per column of ncf coefficients, the occupied ones first and the virtual
  // ones from column nocc on.
  std::vector<double> cano, epsi;
  std::span<const int> maf;
  // Points into cano at the first correlated orbital. cano must not be resized after
  // read_orbitals, or this pointer dangles.
  const double* occu = nullptr;
  std::int64_t kept_records = 0;

  // Screening and symmetry.
  std::vector<double> dsmx;
  std::vector<int> orbimg;
  // Both image tables stay null, and orbimg stays empty, in a run without symmetry.
  const int* funimg = nullptr;
  const int* shimg = nullptr;
  std::int64_t recl = 0;

  // The integral pass.
  std::int64_t records = 0, dr = 0, ds = 0;
  double tint_cpu = 0, tint_wall = 0, thalf_cpu = 0, thalf_wall = 0;

  // The sort and the energy pass.
  Mp2SortPlan plan;
  int nko = 0;
  double tsort = 0.0, ecpu0 = 0.0, ewall0 = 0.0;
  Mp2Sums sum;
  std::int64_t ntij = 0, nkov = 0;
};

// The control file on kCtl.
void open_control() {
  // The file must exist already. Both users, read_control and final_energies, close the unit as
  // soon as they are done with it.
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  const std::string path = jfio::job_file(".control");
  if (io::open(kCtl, path, spec) != 0) fatalerr(1, "CMP2 Module", "Unable to open file " + path);
}

// $xlow and $wavefunc; an RHF or MP2 wave function is needed.
void Mp2Run::read_control() {
  open_control();
  xlow = ctl_real(kCtl, "$xlow");
  int iv = 0;
  double rv = 0.0;
  // The number after the unit is the length of the keyword, 9 for "$wavefunc", and the next one
  // selects a text value; final_energies uses 2 for reals.
  rdcntrl(kCtl, 9, "$wavefunc", 3, iv, rv, wavefunc);
  io::close(kCtl);
  // Three letters are enough, and they let a second MP2 run follow a first one, because
  // final_energies changes the entry to a name that starts with "RMP2".
  if (wavefunc.compare(0, 3, "RHF") != 0 && wavefunc.compare(0, 3, "RMP") != 0)
    fatalerr(1, "CMP2 Module", "MP2 Requested But Current Wavefun. is NOT RHF or MP2 !");
}

// The card's options, the threshold, SCS, a following force card, and the
// names of the work files.
void Mp2Run::read_card() {
  OptCard<Word, kWords> c;
  c.read(inp, kTable);
  o.nofr = c.given(kNofr);
  o.rest = c.given(kRest);
  o.keep = c.given(kKeep);
  o.grad = c.given(kGrad);
  o.dual = c.given(kDual);
  // The small-memory route is the default, and smal wins when both words are given.
  o.big = c.given(kBig) && !c.given(kSmal);
  if (o.dual && o.grad)
    option_refused("CMP2 Module", "mp2", "grad", "the MP2 gradient is not available with the dual basis");
  // The range is only stored here; it can be checked once read_orbitals knows nocc.
  if (c.given(kOrbs)) {
    o.orbs = true;
    o.i1 = c.i(kOrbs, 0);
    o.i2 = c.i(kOrbs, 1);
  }
  thresh = mp2_threshold(c.given(kThre), c.r(kThre), xlow, iout);
  // The default is replaced by the store's core limit if there is one, and the card is asked last
  // so that its own value takes precedence.
  if (rvalexf(key::core)) o.core = getrvalf(key::core);
  c.take(kCore, o.core);
  // Units of 10**9 bytes to 8-byte words: 10**9 / 8 = 1.25e8.
  if (c.given(kMaxd)) o.maxdisk = c.r(kMaxd) * 1.25e8;
  c.take(kPrin, o.prin);
  if (c.given(kPmij)) {
    o.pmij1 = c.i(kPmij, 0);
    o.pmij2 = c.i(kPmij, 1);
  }
  if (c.given(kScs)) mp2_scs(c.r(kScs, 0), c.r(kScs, 1), iout, o.iscs, o.p1, o.p2);
  // a following force card asks for the gradient data
  {
    std::string line;
    // Looks ahead one line, in either case of letters. The backspace returns the line to the
    // input, so whoever reads the next card still finds it.
    if (io::read_cols(inp, line, 4) == 0) {
      lowerc(line, 4);
      if (line.compare(0, 4, "forc") == 0) o.grad = true;
      io::backspace(inp);
    }
  }

  scrf = getchtrim(key::scrf);
  // Without a keep prefix the kept names equal the scratch names, and keep_or_close_files then has
  // no .htr or .bins to rename.
  kept = io::keep_prefix().empty() ? scrf : io::keep_prefix();
  kept_htr = kept + ".htr";
  kept_bins = kept + ".bins";
  id_path = kept + ".htr.id";
  // A restart reads the kept file in place; other runs write to scratch, so an earlier kept file
  // stays whole until the new one replaces it.
  htr_path = o.rest ? kept_htr : scrf + ".htr";
  bins_path = scrf + ".bins";
  tij_path = scrf + ".Tij";
  kov_path = scrf + ".Kov";
}

// The SCF orbitals and energies, the core and the correlated range.
void Mp2Run::read_orbitals() {
  ncs = getivalf(key::ncs);
  ncf = getivalf(key::ncf);
  inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(ncs)).data();
  std::vector<double> buf(2);
  if (tapefind_rescan(4, "nocc_rhf") == 0 && tapefind_rescan(1, "nocc_rhf") == 0)
    fatalerr(2, "newtrans", "Program cannot find the number of MOs on " + jfio::job_file(".14"));
  REA(buf.data(), 2, 4, "nocc_rhf");
  // The record holds two reals, the number of occupied orbitals and the SCF energy.
  nocc = int(buf[0]);
  escf = buf[1];
  nvirt = ncf - nocc;
  nf = static_cast<std::size_t>(ncf);
  cano.assign(nf * nf, 0.0);
  epsi.assign(nf, 0.0);
  // a dual-basis run: the occupied energies of the small basis decide the
  // core; get_mix fills the orbitals below
  ncs_sm = ncs;
  ncf_sm = ncf;
  if (o.dual) {
    // Sets the shell and function counts of the small basis, which describe the occupied orbitals;
    // ncs and ncf go on counting the large one.
    mks2bmap(ncs, inx, ncs_sm, ncf_sm);
    maf = pool_ints(getivalf("maf_s2b"), ncf_sm);
    REA(epsi.data(), std::min(ncf_sm, ncf), 4, "eval_rhf");
  } else {
    REA(cano.data(), ncf * ncf, 4, "evec_rhf");
    REA(epsi.data(), ncf, 4, "eval_rhf");
  }
  ncore = o.nofr ? 0 : ifirstgt(o.dual ? std::min(nocc, ncf) : ncf, epsi.data(), o.core);
  first = ncore + 1;
  last = nocc;
  if (o.orbs) {
    // Checked before the range is used, because first and last turn into column offsets of cano
    // below.
    if (!(1 <= o.i1 && o.i1 <= o.i2 && o.i2 <= nocc))
      option_refused("CMP2 Module", "mp2", "orbs",
                     std::to_string(o.i1) + " " + std::to_string(o.i2) + " is not a range 1 <= i1 <= i2 <= " +
                         std::to_string(nocc) + " of occupied orbitals");
    // An explicit range replaces the core limit altogether, so it may take in orbitals below that
    // limit.
    first = o.i1;
    last = o.i2;
  }
  nact = last - first + 1;
  // the occupied orbitals left out of the correlation: the core and, with
  // orbs, those outside the range
  nfrozen = nocc - nact;
  // Without orbs, ncore >= nocc makes nact zero or negative; the run has to stop before sizes and
  // pointers are derived from it.
  if (ncore >= nocc && !o.orbs)
    fatalerr(1, "CMP2 Module", "No correlated occupied orbitals above the core limit", ncore, nocc);
  npairs = int(std::int64_t(nact) * (nact + 1) / 2 > 2147483647 ? 2147483647 : nact * (nact + 1) / 2);
  // Only the address is fixed here. In a dual-basis run the coefficients behind it arrive with
  // get_mix, so they must not be read before that.
  occu = cano.data() + std::size_t(ncf) * std::size_t(first - 1);
}

// A restart needs the kept file of the same run, whole: every record's
// function pair, the record count and the checksum of the companion
// record, all before anything is read.
void Mp2Run::check_restart() {
  // Needs the final range, the threshold and filled occupied columns. The tests go from cheap to
  // costly: presence, companion record, identity of the run, and last a scan of the whole file.
  if (!io::file_exists(htr_path) || !io::file_exists(id_path))
    fatalerr(1, "CMP2 Module", "rest: no kept half-transformed integral file " + htr_path);
  HtrId got;
  if (!htr_id_read(id_path, got))
    fatalerr(1, "CMP2 Module",
             "rest: " + id_path + " is not the companion record of a kept " + htr_path +
                 " (ncf, nact, first, last, nsym, thresh, two orbital sums, the record count and checksum)");
  if (!htr_id_same_run(got, htr_id(ncf, nact, first, last, nsym, thresh, occu)))
    fatalerr(1, "CMP2 Module",
             "rest: " + htr_path + " was written for another basis, orbitals, orbital range or threshold (" +
                 id_path + ")");
  // The record length is computed from nact on the spot, because recl is not set until the end of
  // prepare_screening.
  const HtrScan scan = htr_scan(kHtr, htr_path, htr_reclen(nact), ncf);
  if (!scan.fault.empty()) fatalerr(1, "CMP2 Module", "rest: " + htr_path + " is damaged: " + scan.fault);
  if (scan.nrec != got.nrec || scan.check != got.check)
    fatalerr(1, "CMP2 Module",
             "rest: " + htr_path + " is damaged: its " + std::to_string(scan.nrec) +
                 " records do not match the record count and checksum of " + id_path);
  // energy_pass needs this number to know how many records the sort has to read.
  kept_records = scan.nrec;
}

// The store values of the run and the module's heading.
void Mp2Run::announce() {
  // These values go to the store under fixed names, for routines that fetch them there instead of
  // taking them as arguments.
  setrval("thresh", thresh);
  setival("iscs", o.iscs);
  setrval("p1", o.p1);
  setrval("p2", o.p2);
  // The sign tells the two kinds of run apart: -1 when the gradient data are wanted, 1 for the
  // energy alone.
  setival("mp2only", o.grad ? -1 : 1);

  put(iout, "");
  put(iout, std::string(72, '='));
  put(iout, "                            The MP2 Module  ");
  put(iout, " ");
  if (o.dual) {
    put(iout, std::string(48, '-'));
    put(iout, " Dual basis set will be used in MP2 calculations");
    put(iout, "   " + fmt::ld({ncs_sm}) + " shells & " + fmt::ld({ncf_sm}) + " functions for occupied MOs");
    put(iout, "   " + fmt::ld({ncs}) + " shells & " + fmt::ld({ncf}) + " functions for virtual  MOs");
    put(iout, std::string(48, '-'));
  }
  put(iout, " MP2 integral thresh    = " + fmt::ld({thresh}));
  put(iout, " core orbitals with eps < " + fmt::ld({o.core}));
  // Printed in millions of words: the default of 2.5e9 words shows as 2500.
  put(iout, " max disk storage (MW)  = " + fmt::ld({o.maxdisk * 1e-6}));
  put(iout, " ");
  io::flush(iout);
}

// The dual basis's mixed orbitals, the screening maxima from the localized
// orbitals, the orbital symmetry images and the .htr record length.
void Mp2Run::prepare_screening() {
  if (o.dual) {
    // Besides filling the orbitals and their energies, get_mix returns an occupied count that must
    // equal the one from the SCF record, because the column offsets in cano were already fixed
    // with it.
    if (get_mix(inx, thresh, ncf, ncf_sm, ncs, maf, cano.data(), epsi.data()) != nocc)
      fatalerr(1, "cmp2", "the occupied count of the store differs from the SCF record", nocc);
    setrval("thresh", thresh);
    // The identity check sums the occupied coefficients, which exist only from this point on in a
    // dual-basis run.
    if (o.rest) check_restart();
  }
  // One entry per pair of shells, all 1 at first. A restart leaves them so, since it computes no
  // integrals to screen.
  dsmx.assign(std::size_t(ncs) * ncs, 1.0);
  // Localized orbitals are required even though the energy uses the canonical ones; the run stops
  // after these lines when the SCF left none.
  if (tapefind_rescan(4, "loca_rhf") == 0) {
    put(iout, " Canonical orbitals are used for integral screeing; results");
    put(iout, " may be inaccurate for large molecules. Please use the LOCA");
    put(iout, " option in SCF (say LOCA=PIPEK) to improve accuracy and");
    put(iout, " performance for large systems");
    fatalerr(1, "cmp2", "Please use localized orbitals in SCF for screening");
  }
  put(iout, " Localized orbitals are being used for integral screening");
  if (!o.rest) dmxmakel(nocc - ncore, nocc, ncf, ncs, inx, 4, dsmx, maf);

  put(iout, "  Number of contracted functions =" + fmt::I(ncf, 8));
  put(iout, "  Number of correlated orbitals  =" + fmt::I(nact, 8));
  put(iout, "  Number of virtual orbitals     =" + fmt::I(nvirt, 8));
  put(iout, " ");
  io::flush(iout);

  if (!o.rest) kmatpass(inx, ncs, ncf, nact);
  // symmetry: the orbital images of the final range, the function and
  // shell image tables
  if (nsym > 0) {
    // The pool tables have seven entries for each function and for each shell.
    funimg = pool_ints(getivalf(key::SymFunPr), 7 * PoolWord(ncf)).data();
    shimg = pool_ints(getivalf(key::SymShPr), 7 * PoolWord(ncs)).data();
    // One image per symmetry operation and correlated orbital, so it has to wait until first and
    // last are final.
    orbimg.assign(std::size_t(nsym) * std::size_t(nact), 0);
    OrbSymPair(nsym, ncf, cano.data(), funimg, first, last, o.prin, orbimg, iout);
  }
  if (o.prin > 3) {
    mp2matprint("occu", ncf, nact, occu, 1.0, iout);
    mp2matprint("virt", ncf, nvirt, cano.data() + nf * std::size_t(nocc), 1.0, iout);
  }
  recl = htr_reclen(nact);
  put(iout, " Record length for integral file (bytes): " + fmt::I(recl, 10));
}

// The work of the integral pass, sized once.
struct HtrPass {
  // Works for one integral pass and writes its timings and record counts back into the run it
  // refers to.
  explicit HtrPass(Mp2Run& run);
  void big_store();
  void shell_pair(int ics, int kcs);
  void finish();

  Mp2Run& r;
  // Must stay declared before st: members are initialized in declaration order, and st is built
  // from stats.
  PassStats stats;
  BlockState st{twelcom, stats};
  Mp2Routes routes;
  Mp2HalfWork w;
  Mp2HalfCounts counts;
  // shell_of maps a function to its shell. jl and ll receive the function lists of the current
  // shell pair, of which just the first nj and nl entries are valid, as the spans passed to
  // mp2half show.
  std::vector<int> shell_of, jl, ll, cols;
  std::vector<FunRange> ir, kr;
  // Counts retained shell pairs that gave no integrals; those dropped by symmetry are counted in
  // omitted.
  std::int64_t skipped = 0;
  int omitted = 0, retained = 0;
  // the large-memory route: the record block of dL words, the compact
  // integral store and the packed value buffer of 4 dL words each
  std::int64_t dL = 0;
  PoolWord istore = 0;
  std::vector<std::int16_t> lrecords;
  std::vector<int> lmap, jmap;
};

HtrPass::HtrPass(Mp2Run& run)
    : r(run), w(run.ncf, run.nact), shell_of(run.nf), jl(run.nf), ll(run.nf), cols(run.nf) {
  intreset(stats, "fock");
  w.iprint = r.o.prin;
  w.thresh = r.thresh;
  mkbf2sh(shell_of, r.ncs, r.inx);
}

// The large route's integral store in the pool, with its lines.
void HtrPass::big_store() {
  const int ncf = r.ncf, iout = r.iout;
  const std::int64_t lcore = getivalf(key::lcore), ioff = getivalf(key::ioffset);
  const std::int64_t top = pool_last_word() + 1;
  // After 6 ncf*ncf + 2000000 words are set aside, the rest is cut into nine parts: one for the
  // record block and four each for the store and the value buffer. With ncf = 500 and 93.5 million
  // words left, 90 million remain, dL is 10 million and the store has 40 million words.
  dL = (lcore - top - 6 * std::int64_t(ncf) * ncf - 2000000) / 9;
  if (dL < 1) pool_memory_stop(lcore - 9 * dL + 9);
  // Rounded down to a multiple of six 16-bit numbers; dL = 10 gives 6 * (40 / 6) = 36. Four of
  // them fit in a word, hence the block of about dL words.
  lrecords.resize(std::size_t(6 * ((4 * dL) / 6)));
  lmap.resize(r.nf);
  jmap.resize(r.nf);
  // Held for the whole pass and given back in finish, which must therefore run after the last
  // shell pair.
  getmem(4 * dL, istore);
  put(iout, " BIG option used for integrals");
  put(iout, " memory assigned to the job:     " + fmt::ld({lcore - ioff}));
  put(iout, " memory available for integrals: " + fmt::ld({4 * dL}) + "*2");
  put(iout, " lmp2int start:" + fmt::ld({istore - ioff, 4 * dL}) + " long");
  put(iout, " end integral storage" + fmt::ld({istore + 2 * 4 * dL - ioff}));
}

// One shell pair: its integrals on the large route or in memory passes of
// the small one, each half-transformed into .htr.
void HtrPass::shell_pair(int ics, int kcs) {
  const int ncf = r.ncf, nact = r.nact;
  const double thresh = r.thresh;
  if (r.o.big) {
    double c0 = cpusecs(), w0 = wallsecs();
    const Lmp2Ints got = int_lmp2b_pair(st, routes, r.inx, thresh, ics, kcs, shell_of.data(), r.dsmx.data(),
                                        ll.data(), jl.data(), lmap, jmap, lrecords, istore, dL);
    // Leaves before the timers are added up, so a pair without integrals is counted as skipped and
    // its time appears nowhere.
    if (got.nint <= 0) {
      ++skipped;
      return;
    }
    r.tint_cpu += cpusecs() - c0;
    r.tint_wall += wallsecs() - w0;
    c0 = cpusecs();
    w0 = wallsecs();
    int i1, i2, k1, k2;
    shpairlim(r.inx, ics, kcs, i1, i2, k1, k2);
    mp2half(ncf, nact, i1, i2, k1, k2, kHtr, pool_doubles(istore, 4 * dL).data(), r.occu,
            std::span<const int>(jl.data(), std::size_t(got.nj)),
            std::span<const int>(ll.data(), std::size_t(got.nl)), w, counts, true);
    r.thalf_cpu += cpusecs() - c0;
    r.thalf_wall += wallsecs() - w0;
    return;
  }
  int si = 0, sk = 0;
  shsize(r.inx, ics, si);
  shsize(r.inx, kcs, sk);
  // Words needed to hold all integrals of the pair at once: two shells of 3 functions with ncf =
  // 200 need 3 * 3 * 40000 = 360000. mp2npass turns this into a number of passes, and set_passes
  // into ranges of functions of each shell.
  const std::int64_t need = std::int64_t(si) * sk * ncf * ncf;
  int npass = mp2npass(need, ncf, nact);
  set_passes(r.inx, ics, kcs, npass, ir, kr);
  bool any = false;
  for (const FunRange& a : ir)
    for (const FunRange& k : kr) {
      double c0 = cpusecs(), w0 = wallsecs();
      std::span<double> X;
      const Mp2Ints got = mp2intsml_pass(st, routes, r.inx, thresh, ics, a, kcs, k, ncf, shell_of.data(),
                                         r.dsmx.data(), jl.data(), ll.data(), cols.data(), X);
      if (got.nint > 0) {
        any = true;
        r.tint_cpu += cpusecs() - c0;
        r.tint_wall += wallsecs() - w0;
        c0 = cpusecs();
        w0 = wallsecs();
        // Only the function ranges of this pass are transformed. The X block lasts until the
        // relmem below, so its contents must be used up here.
        mp2half(ncf, nact, a.first, a.last, k.first, k.last, kHtr, X.data(), r.occu,
                std::span<const int>(jl.data(), std::size_t(got.nj)),
                std::span<const int>(ll.data(), std::size_t(got.nl)), w, counts);
        r.thalf_cpu += cpusecs() - c0;
        r.thalf_wall += wallsecs() - w0;
      }
      // Runs on each pass, with or without integrals, to balance the pool block behind X; moving
      // it into the branch above would leak a block for every empty pass.
      relmem(1);
    }
  // A pair split into several passes counts as skipped once, and only if none of them gave
  // integrals.
  if (!any) ++skipped;
}

// The pass's counts and statistics, the end record, .htr closed.
void HtrPass::finish() {
  const int iout = r.iout, ncf = r.ncf;
  // Matches the getmem of big_store; the small route has already released its blocks pass by pass.
  if (r.o.big) relmem(1);  // the integral store
  if (r.o.prin > 2 && r.nsym > 0)
    put(iout, "Number of shell pairs omitted by symmetry=" + fmt::ld({omitted}) + " retained=" + fmt::ld({retained}) +
                  "transformed" + fmt::ld({std::int64_t(retained) - skipped}));
  if (skipped > 0) put(iout, fmt::ld({skipped}) + " pairs were skipped because no integrals were calculated");
  intstats(twelcom, stats, r.thresh, 0.0, 0.0, "fock");
  // Copied now because the pass object ends with integral_pass, while plan_sort and energy_pass
  // still need the counts.
  r.records = counts.records;
  r.dr = counts.offdiag;
  r.ds = counts.diag;
  if (r.o.prin > 0) put(iout, " Total number of records written=" + fmt::I(r.records, 10));
  if (r.o.prin > 1 && io::is_open(kTim))
    put(kTim, "CPU time for new blocking =" + fmt::F(getrvalf(key::timeblks) / 60, 8, 2));
  // The buffers still hold the last function pair. They are cleared so that the end record carries
  // nothing but its (-1, -1) header.
  std::fill(w.codes.begin(), w.codes.end(), 0);
  std::fill(w.values.begin(), w.values.end(), 0);
  const std::int32_t end[2] = {-1, -1};
  // Record numbers start at 1, so the end record follows directly after the last function pair.
  // htr_scan relies on finding it there.
  if (w.record.write(kHtr, r.records + 1, end, w.codes, w.values) != 0)
    fatalerr(1, "cmp2", "write error on " + r.htr_path);
  io::close(kHtr);
  if (r.o.prin > 0) {
    // Elements used over all elements of the records written, each an ncf by ncf matrix; 0 when
    // nothing was written, to avoid dividing by zero.
    const double pct =
        r.dr + r.ds > 0 ? 100.0 * counts.elements / (double(r.dr + r.ds) * double(ncf) * ncf) : 0.0;
    put(iout, " Percentage of the AO matrix used in the transformation=" + fmt::F(pct, 7, 3));
    put(iout, "");
  }
}

// The integrals of every shell pair (ics >= kcs) not omitted by symmetry,
// half-transformed into .htr; with rest the kept file.
void Mp2Run::integral_pass() {
  // Stays off through the sort and the energies; final_energies switches it on again.
  if (nsym > 0) symoff();
  if (!o.rest) {
    if (o.prin > 3) put(iout, "Startup time=" + fmt::ld({cpusecs() - cpu0}));
    open_direct(kHtr, htr_path, recl, io::Status::Replace);
    twoinitm(thresh, 5);
    if (o.dual) mp2list24(ncs_sm);
    HtrPass pass(*this);
    if (o.big) pass.big_store();
    // Each unordered pair is visited once, the highest shells first: three shells give (3,3),
    // (3,2), (3,1), (2,2), (2,1), (1,1).
    for (int ics = ncs; ics >= 1; --ics)
      for (int kcs = ics; kcs >= 1; --kcs)
        if (!shpsym(ics, kcs, nsym, shimg, pass.omitted, pass.retained)) pass.shell_pair(ics, kcs);
    pass.finish();
  } else {
    // No pass has counted the records, so the plan is sized for the full set of function pairs:
    // ncf = 4 gives 6 off-diagonal and 4 diagonal ones.
    dr = std::int64_t(ncf) * (ncf - 1) / 2;
    ds = ncf;
  }
  put(iout, "  CPU & Elapsed timings in the MP2 module ");
  put(iout, "  ");
  put(iout, "  Integrals for MP2  =" + fmt::F(tint_cpu / 60, 8, 2) + " and " + fmt::F(tint_wall / 60, 8, 2) + " minutes");
  put(iout, "  First half transf. =" + fmt::F(thalf_cpu / 60, 8, 2) + " and " + fmt::F(thalf_wall / 60, 8, 2) + " minutes");
  io::flush(iout);
}

// The bin sort's plan from the free pool and the disk limit, the .bins
// file, and for the gradient the .Tij and .Kov files.
void Mp2Run::plan_sort() {
  // Opened again for reading, the scratch file or the kept one; it stays open until
  // keep_or_close_files.
  open_direct(kHtr, htr_path, recl, io::Status::Old);
  const double htrwords = double(records) * double(recl) / 8.0;
  int nreq = 0, nmark = 0;
  PoolWord lastw = 0, avail = 0, highw = 0, basem1 = 0;
  memstat(nreq, nmark, lastw, avail, highw, basem1);
  const std::int64_t ioffset = getivalf(key::ioffset);
  const std::int64_t freew = avail - lastw + ioffset;
  // What the sort may use after a reserve of three words per orbital pair, two virtual by virtual
  // matrices, two ncf by nvirt matrices and a million words. For nact = 10 the first term is 3 *
  // 10 * 11 / 2 = 165.
  const std::int64_t mem = freew - (3 * std::int64_t(nact) * (nact + 1)) / 2 - 2 * std::int64_t(nvirt) * nvirt -
                           2 * std::int64_t(ncf) * nvirt - 1000000;
  plan = mp2sortplan(mem, ncf, npairs, dr, ds, o.maxdisk, htrwords, iout, avail);
  io::flush(iout);
  if (o.prin > 1) {
    put(iout, " Maximum Disk Space requested (bytes):" + fmt::F(o.maxdisk * 8, 15, 0));
    put(iout, " Disk Space used for integrals (bytes):" + fmt::F(htrwords * 8, 15, 0));
    put(iout, " Batches used in Yoshimine sort=" + fmt::I(plan.extra + 1, 6));
    put(iout, "NGransInBatch,LdiskPerGran,NeedDisk" + fmt::ld({plan.perbatch, plan.ldisk_gran, plan.need_disk}));
  }
  open_direct(kBins, bins_path, bins_reclen(int(plan.lbin), plan.ngr), io::Status::Replace);
  // Number of occupied columns in each .Kov record. With nothing frozen nact equals nocc, so the
  // record spans all occupied orbitals either way, as the choice of O in energy_pass requires.
  nko = nfrozen > 0 ? nocc : nact;
  if (o.grad) {
    put(iout, " *** Quantitites Stored for MP2 gradient ***");
    open_direct(kTij, tij_path, tij_reclen(nvirt), io::Status::Replace);
    if (o.prin > 1) {
      put(iout, " record length:" + fmt::ld({std::int64_t(nvirt) * nvirt}) + " integers or " +
                    fmt::ld({tij_reclen(nvirt)}) + " bytes");
      put(iout, " number of pairs:" + fmt::ld({npairs}));
    }
    open_direct(kKov, kov_path, kov_reclen(nvirt, nko), io::Status::Replace);
    if (o.prin > 1) {
      put(iout, " record length:" + fmt::ld({2 * std::int64_t(nko) * nvirt}) + " integers or " +
                    fmt::ld({kov_reclen(nvirt, nko)}) + " bytes");
      put(iout, " number of pairs:" + fmt::ld({npairs}));
    }
    io::flush(iout);
  }
  if (o.prin > 1)
    put(iout, "Yoshimine BinSort " + fmt::I(plan.nbins, 9) + " bins" + fmt::I(plan.lbin, 7) + " long " + "Disk space=" +
                  fmt::F(plan.need_disk / 1048576.0, 8, 2) + " MBytes");
}

// Batch by batch of granules: the bins sorted, each pair's exchange matrix
// to the virtual orbitals, its energy parts, and for the gradient its
// .Kov and .Tij records.
void Mp2Run::energy_pass() {
  const Mp2Granules gr(npairs, plan.ngr);
  // Starts at 1 for the reference wave function; the pairs add their parts, and final_energies
  // takes the square root.
  sum.norm = 1.0;
  if (o.prin > 2) {
    put(iout, " ");
    put(iout, "Orbitals Pair No. occuPair energy  Pair norm");
  }
  ecpu0 = cpusecs();
  ewall0 = wallsecs();
  // One more than the function pairs, so that the sort reads through to the end record.
  const std::int64_t nrec_total = (o.rest ? kept_records : records) + 1;
  Mp2Bins bins(nact, int(plan.lbin), gr);
  Mp2PairFiles pf(ncf, nvirt, nko);
  // Room for the full exchange matrices of one granule, at most ngr pairs of ncf by ncf, reused
  // from granule to granule.
  const PoolWord nx = PoolWord(plan.ngr) * ncf * ncf;
  PoolWord ixp = 0;
  getmem(nx, ixp);
  const std::span<double> Xp = pool_doubles(ixp, nx);
  std::vector<double> work(std::size_t(ncf) * std::max(nvirt, 1)), xmos(std::size_t(nvirt) * nvirt);
  const double* V = cano.data() + std::size_t(ncf) * nocc;
  // the exchange blocks' occupied columns: all occupied orbitals, the
  // frozen ones first, when some are frozen
  std::vector<double> ordered;
  const double* O = nfrozen > 0 ? cano.data() : occu;
  // A plain core is already in front, with first = nfrozen + 1. When orbs leaves out orbitals
  // above the range it is not: nocc = 10 and orbs 4 8 give first = 4 but nfrozen + 1 = 6, so a
  // reordered copy is used and cano itself stays as it is.
  if (o.grad && nfrozen > 0 && first != nfrozen + 1) {
    ordered.assign(cano.begin(), cano.begin() + std::ptrdiff_t(nf * std::size_t(nocc)));
    mp2_order_occupied(ncf, nocc, first, last, ordered.data(), nullptr);
    O = ordered.data();
  }
  // The first batch takes the remainder, so the later ones are full. With 10 granules, 4 per batch
  // and 2 extra batches it ends at 2, and the batches are 1-2, 3-6 and 7-10.
  const int first_batch_end = plan.ngran - plan.perbatch * plan.extra;
  for (int g1 = 1; g1 <= plan.ngran;) {
    const int g2 = g1 == 1 ? std::max(1, first_batch_end) : std::min(plan.ngran, g1 + plan.perbatch - 1);
    const double w0 = wallsecs();
    // One batch of bins is sorted and then used up by the granule loop before the next call.
    const int written = mp2bins(kHtr, kBins, nrec_total, g1, g2, bins);
    tsort += wallsecs() - w0;
    for (int g = g1; g <= g2; ++g) {
      mp2trans(ncf, g, kBins, written, thresh, nsym, orbimg.data(), funimg, Xp, bins);
      for (int p = gr.first[std::size_t(g - 1)]; p <= gr.last[std::size_t(g - 1)]; ++p) {
        int i = 0, j = 0;
        mp2pairij(p, i, j);
        // mp2pairij counts within the correlated range; the energies and the printout need numbers
        // among all orbitals. With first = 4 the pair (2,1) becomes (5,4).
        i += first - 1;
        j += first - 1;
        // Matrices lie one after another in the order of the pairs, counted from the granule's
        // first pair.
        const double* x = Xp.data() + std::size_t(ncf) * ncf * std::size_t(p - gr.first[std::size_t(g - 1)]);
        if (o.grad) {
          // Takes the matrix while it is still in the function basis; the transformation below
          // writes to xmos and covers the virtual orbitals only.
          mp2wkov(ncf, x, V, O, thresh, kKov, p, pf);
          ++nkov;
        }
        if (o.prin > 3) {
          put(iout, " Pair: " + fmt::I(i, 6) + fmt::I(j, 6));
          mp2matprint("xmat", ncf, ncf, x, 1.0, iout);
        }
        // pmij1 merely switches this on. The pair is chosen by its running number over all
        // orbitals, with the core included: (5,4) is 5 * 4 / 2 + 4 = 14.
        if (o.pmij1 > 0 && i * (i - 1) / 2 + j == o.pmij2) {
          put(iout, " AO exchange matrix for pair: " + fmt::I(i, 6) + fmt::I(j, 6));
          mp2matprint("xmat", ncf, ncf, x, 1.0, iout);
        }
        mp2vvtr(ncf, nvirt, x, V, work.data(), xmos.data());
        if (o.prin > 3) mp2matprint("xmos", nvirt, nvirt, xmos.data(), 1.0, iout);
        const Mp2Sums s = mp2pener(nocc, nvirt, i, j, xmos.data(), epsi);
        // The singlet and triplet parts and the opposite-spin and same-spin parts are summed side
        // by side; the second two are what the scaled energies are built from.
        sum.e += s.e;
        sum.norm += s.norm;
        sum.singlet += s.singlet;
        sum.triplet += s.triplet;
        sum.os += s.os;
        sum.ss += s.ss;
        if (o.grad) {
          mp2wtij(nocc, nvirt, i, j, epsi, thresh, xmos.data(), kTij, p, pf);
          ++ntij;
        }
        if (o.prin > 2) put(iout, fmt::I(i, 4) + fmt::I(j, 4) + fmt::I(p, 6) + fmt::F(s.e, 12, 7) + "  " + fmt::F(s.norm, 12, 7));
      }
    }
    g1 = g2 + 1;
  }
  relmem(1);
}

// The gradient's .Tij and .Kov: their counts, closed and kept past the job.
void Mp2Run::store_gradient_files() {
  if (!o.grad) return;
  put(iout, " <Tij>: " + fmt::ld({ntij}) + " records written on unit " + fmt::ld({kTij}) + " record length " +
                fmt::ld({tij_reclen(nvirt)}));
  put(iout, " <Kov>: " + fmt::ld({nkov}) + " records written on unit " + fmt::ld({kKov}) + " record length " +
                fmt::ld({kov_reclen(nvirt, nko)}));
  // Both files are closed before they are marked for keeping, so that their data are written out.
  io::close(kTij);
  io::close(kKov);
  io::keep_after_job(tij_path);
  io::keep_after_job(kov_path);
}

// With keep: .htr, .bins and the companion record moved under the keep
// prefix; else the files closed, the scratch ones deleted.
void Mp2Run::keep_or_close_files() {
  if (o.keep) {
    // Closed first, because htr_scan opens the same unit again and the files are about to be
    // renamed.
    io::close(kHtr);
    io::close(kBins);
    const std::string id_new = scrf + ".htr.id";
    HtrId id = htr_id(ncf, nact, first, last, nsym, thresh, occu);
    // The count and checksum are taken from the bytes on disk, not from the counters of the pass,
    // so a restart compares like with like. A damaged file stops the run before anything has been
    // moved.
    const HtrScan scan = htr_scan(kHtr, htr_path, recl, ncf);
    if (!scan.fault.empty()) fatalerr(1, "cmp2", htr_path + " is damaged: " + scan.fault);
    id.nrec = scan.nrec;
    id.check = scan.check;
    if (!(std::ofstream(id_new) << htr_id_text(id) << '\n')) fatalerr(1, "cmp2", "Unable to write " + id_new);
    const auto move = [](const std::string& from, const std::string& to) {
      // Equal names need no move, as in a restart or without a keep prefix. A rename does not
      // cross file systems, so the keep prefix has to lie on the same one as the scratch files.
      if (from != to && std::rename(from.c_str(), to.c_str()) != 0)
        fatalerr(1, "cmp2", "Unable to keep " + from + " as " + to);
      io::keep_after_job(to);
    };
    move(htr_path, kept_htr);
    move(bins_path, kept_bins);
    // Moved last, so the new companion record appears only when the files it belongs to are in
    // place.
    move(id_new, id_path);
  } else {
    // The second argument asks for deletion; after a restart .htr is the kept file and has to
    // survive.
    io::close(kHtr, !o.rest);
    io::close(kBins, true);
  }
}

// The step's timings on the timing file and the output.
void Mp2Run::report_times() {
  if (io::is_open(kTim)) {
    put(kTim, "  Integrals for MP2  =" + fmt::F(tint_cpu / 60, 8, 2) + " and " + fmt::F(tint_wall / 60, 8, 2) + " minutes");
    put(kTim, "  First half transf. =" + fmt::F(thalf_cpu / 60, 8, 2) + " and " + fmt::F(thalf_wall / 60, 8, 2) + " minutes");
  }
  put(iout, "  Binary sorting     =             " + fmt::F(tsort / 60, 8, 2) + " minutes");
  put(iout, "  (number of bins    =" + fmt::I(plan.nbins, 8) + ")");
  // Counted from the start of energy_pass to this call, so it includes the sort and also the scan
  // and moves done for keep.
  put(iout, "  sort & virt.trans. =" + fmt::F((cpusecs() - ecpu0) / 60, 8, 2) + " and " +
                fmt::F((wallsecs() - ewall0) / 60, 8, 2) + " minutes");
  put(iout, " ");
}

// The final energies printed and written to the control file; symmetry
// back on; the frozen orbitals and the range, for the gradient.
void Mp2Run::final_energies() {
  const double norm = std::sqrt(sum.norm);
  // The single-excitation energy exists in a dual-basis run only; elsewhere the corrected SCF
  // energy is the SCF energy itself.
  const double esing = o.dual ? getrvalf("esing_exc") : 0.0, ecorr = escf + esing;
  const double etot = ecorr + sum.e;
  // Printed in every run, with the fixed factors 1.2 and 1/3 whatever the card gave; the user's p1
  // and p2 enter only the line below.
  const double escs = 1.2 * sum.os + sum.ss / 3.0, etscs = escf + escs;
  const double euser = o.p1 * sum.os + o.p2 * sum.ss, etuser = escf + euser;
  const std::string dash(49, '-');
  const auto F = [](double v) { return fmt::F(v, 15, 8); };
  put(iout, " ");
  put(iout, dash);
  put(iout, "                Final SCF/MP2 results ");
  put(iout, " ");
  put(iout, "        Total SCF energy         =" + F(escf));
  if (o.dual) {
    put(iout, "        Single excit. contrib.   =" + F(esing));
    put(iout, "        Corrected SCF energy     =" + F(ecorr));
    put(getivalf(key::icond), "        Corrected SCF energy     =" + F(ecorr));
    put(iout, dash);
  }
  put(iout, "        MP2 correlation energy   =" + F(sum.e));
  put(iout, dash);
  put(iout, "        Total MP2 energy         =" + F(etot));
  put(iout, "        Norm of the wavefunction =" + F(norm));
  put(iout, dash);
  put(iout, "                    Scaled MP2    ");
  put(iout, " ");
  put(iout, "        Singlet part:" + F(sum.singlet) + "  Triplet part:" + F(sum.triplet));
  put(iout, "        Antiparallel:" + F(sum.os) + "  Parallel:    " + F(sum.ss));
  put(iout, "        SCS-MP2 energy           =" + F(escs));
  put(iout, "        Total SCS-MP2 energy     =" + F(etscs));
  if (o.iscs == 2) {
    put(iout, "        Scaled MP2 energy        =" + F(euser) + " p1=" + fmt::F(o.p1, 5, 3) + "p2=" + fmt::F(o.p2, 5, 3));
    put(iout, "        Total Scaled MP2 energy  =" + F(etuser));
  }
  put(iout, dash);
  put(iout, " ");
  io::flush(iout);

  std::string method = "RMP2";
  if (o.dual) method += "-dual";
  if (o.iscs > 0) method += "-scs";
  // Padded with blanks to a fixed 20 characters; the longest name, "RMP2-dual-scs", has 13.
  method.resize(20, ' ');
  {
    open_control();
    wrcntrl(kCtl, 9, "$wavefunc", 3, 0, 0.0, method);
    // Later steps find one energy here, so it follows the card: plain MP2, conventional SCS, or
    // the user's scaling.
    wrcntrl(kCtl, 7, "$energy", 2, 0, o.iscs == 0 ? etot : (o.iscs == 1 ? etscs : etuser), "");
    if (o.dual) wrcntrl(kCtl, 6, "$edual", 2, 0, ecorr, "");
    io::close(kCtl);
  }
  if (nsym > 0) symon();
  // The store's "ncore" receives all occupied orbitals left out, not just those below the core
  // limit: 5 in the case of nocc = 10 and orbs 4 8.
  setival("ncore", nfrozen);
  setival("mp2first", first);
}

}  // namespace

void cmp2() {
  Mp2Run run;
  run.read_control();
  run.read_card();
  run.read_orbitals();
  // Done before the heading is printed, so an unusable kept file stops the run early; a dual-basis
  // run cannot be checked yet.
  if (run.o.rest && !run.o.dual) run.check_restart();
  run.announce();
  PoolMark mark;
  run.prepare_screening();
  run.integral_pass();
  run.plan_sort();
  run.energy_pass();
  run.store_gradient_files();
  run.keep_or_close_files();
  run.report_times();
  run.final_energies();
}

// Gives code outside this unit the card's option list from the same table that read_card uses, so
// the two cannot drift apart.
CardOptions card_options_mp2() { return kTable.options(); }

}  // namespace xal
