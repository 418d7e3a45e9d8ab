// The force-field job drivers uffmain and sybmain (one design): settings
// and atoms from the job files, the checkpoint of the series, the step,
// and the results in .control, .grad and .hess.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/ckptfile.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/fileio.h"
#include "properties/ffld/ffcard.h"
#include "properties/ffld/ffvariant.h"
#include "properties/ffld/qmmm.h"

namespace xal {

namespace {

constexpr std::string_view kModule = "Force Field module";
// One unit serves both files in turn, so each must be closed before the other is opened.
// write_positions takes the same unit and may run only while ff_main holds nothing open on it.
constexpr int kCtl = 1;          // .control, .coord
constexpr int kFullUnit = 40;    // .ffchk
constexpr int kModelUnit = 41;   // .ffchk1
constexpr int kHessianKind = 4;  // "$hessian forcefield"

// Types 1 and 11 both carry a Hessian; ff_main treats types from 10 up as pre-optimising on a
// fresh set-up, so 11 is both at once.
bool hessian_job(int jobtype) { return jobtype == 1 || jobtype == 11; }

// Byte count of a record (the third reader of the record lists below).
struct CkptSize {
  // The sum must match the record length on disk: 4 bytes per integer, 8 per real. With n = 3 and
  // pair matrices of 9 elements, the head takes 4 + 12 + 36 + 12 + 3 * 72 = 280 bytes.
  std::int64_t bytes = 0;
  void record() {}
  void io(int) { bytes += 4; }
  void io(std::span<const int> v) { bytes += 4 * std::int64_t(v.size()); }
  void io(std::span<const double> v) { bytes += 8 * std::int64_t(v.size()); }
};
// Clears what a rejected record left in the arrays.
struct CkptZero {
  void record() {}
  // Scalars are left alone here; read_checkpoint resets the three counts itself.
  void io(int&) {}
  void io(std::span<int> v) { std::fill(v.begin(), v.end(), 0); }
  void io(std::span<double> v) { std::fill(v.begin(), v.end(), 0.0); }
};

// The checkpoint record, item by item, for writing, reading, sizing and
// clearing: job type, atomic numbers, bonds, types, the pair matrices
// (both force fields), then the term arrays at full capacity and the
// three counts.
template <class Io>
void record_head(Io& c, int& jobtype, std::span<int> iz, const FFArrays& a) {
  // The order of these calls is the file layout, and one routine serves all four uses, so an item
  // added here is written, read, sized and cleared alike. FFArrays is const but its spans are
  // views, so reading through it fills the caller's arrays. Coordinates are not in the record;
  // ff_main takes them from .coord.
  c.record();
  c.io(jobtype);
  c.io(iz);
  c.io(a.iconn);
  c.io(a.itype);
  c.io(a.dist);
  c.io(a.rpar);
  c.io(a.kpar);
}
template <class Io>
void ff_record(Io& c, int& jobtype, std::span<int> iz, const FFArrays& a,
               const ffld::UffField& f, FFCounts& cnt) {
  record_head(c, jobtype, iz, a);
  const UffBends& b = f.bends;
  for (std::span<int> v : {b.IB, b.JB, b.KB}) c.io(v);
  for (std::span<double> v : {b.C0, b.C1, b.C2, b.B3}) c.io(v);
  c.io(b.NB);
  const UffTors& t = f.tors;
  for (std::span<int> v : {t.IT, t.JT, t.KT, t.LT}) c.io(v);
  for (std::span<double> v : {t.CosD, t.B4}) c.io(v);
  c.io(t.NT);
  const UffInvs& v = f.invs;
  for (std::span<int> w : {v.II, v.JI, v.KI, v.LI}) c.io(w);
  for (std::span<double> w : {v.S0, v.S1, v.S2, v.B5}) c.io(w);
  c.io(cnt.nbend);
  c.io(cnt.ntors);
  c.io(cnt.noop);
}
template <class Io>
void ff_record(Io& c, int& jobtype, std::span<int> iz, const FFArrays& a,
               const ffld::SybField& f, FFCounts& cnt) {
  record_head(c, jobtype, iz, a);
  const SybBends& b = f.bends;
  for (std::span<int> v : {b.IB, b.JB, b.KB}) c.io(v);
  for (std::span<double> v : {b.theta0, b.kbend}) c.io(v);
  const SybTors& t = f.tors;
  // The out-of-plane terms lie in these same arrays behind the torsions, so noop below has no
  // lists of its own.
  for (std::span<int> v : {t.IT, t.JT, t.KT, t.LT, t.nper}) c.io(v);
  c.io(t.vtors);
  c.io(cnt.nbend);
  c.io(cnt.ntors);
  c.io(cnt.noop);
}

// Atom numbers 1..n in the first `count` entries of each list.
bool atoms_in_range(int n, int count, std::initializer_list<std::span<const int>> lists) {
  // Entries past count are not looked at: the record holds the lists at full capacity, and what
  // lies beyond the used part has no meaning.
  for (std::span<const int> l : lists)
    for (int e = 0; e < count; ++e)
      if (l[std::size_t(e)] < 1 || l[std::size_t(e)] > n) return false;
  return true;
}
bool lists_valid(int n, const ffld::UffField& f, const FFCounts& c) {
  // The counts come first because they bound the loops over the lists; a count above its capacity
  // would index past the arrays.
  if (c.nbend < 0 || c.nbend > f.maxbend || c.ntors < 0 || c.ntors > f.maxtors || c.noop < 0 ||
      c.noop > f.maxoop)
    return false;
  const UffBends& b = f.bends;
  const UffTors& t = f.tors;
  const UffInvs& v = f.invs;
  return atoms_in_range(n, c.nbend, {b.IB, b.JB, b.KB}) &&
         atoms_in_range(n, c.ntors, {t.IT, t.JT, t.KT, t.LT}) &&
         atoms_in_range(n, c.noop, {v.II, v.JI, v.KI, v.LI});
}
bool lists_valid(int n, const ffld::SybField& f, const FFCounts& c) {
  // Torsions and out-of-plane terms share maxtors. With maxtors 54 and noop 3, ntors may reach 51.
  // Subtracting noop, already known not to be negative, avoids the integer overflow that summing
  // two damaged counts could cause.
  if (c.nbend < 0 || c.nbend > f.maxbend || c.ntors < 0 || c.noop < 0 ||
      c.ntors > f.maxtors - c.noop)
    return false;
  return atoms_in_range(n, c.nbend, {f.bends.IB, f.bends.JB, f.bends.KB}) &&
         atoms_in_range(n, c.ntors + c.noop, {f.tors.IT, f.tors.JT, f.tors.KT, f.tors.LT});
}

// Why the record just read cannot serve this step, empty when it can.
template <class F>
std::string misfit(const F& f, int n, int jobtype, int ck_jobtype, std::span<const int> iz,
                   std::span<const int> ck_iz, const FFArrays& a, const FFCounts& cnt) {
  // The atomic numbers must agree in order too, since the lists refer to atoms by position. The
  // same atoms in another sequence count as another molecule; changed coordinates do not.
  if (!std::equal(iz.begin(), iz.end(), ck_iz.begin())) return "belongs to another molecule";
  if (hessian_job(ck_jobtype) != hessian_job(jobtype))
    return hessian_job(jobtype) ? "was written by a job without a Hessian"
                                : "was written by a job with a Hessian";
  const int maxtype = F::kUff ? kUffTypes : kSybTypes;
  // Type 0 passes for Sybyl only, whose typing rules can leave an atom at its starting value.
  const int mintype = F::kUff ? 1 : 0;
  for (int t : a.itype)
    if (t < mintype || t > maxtype) return "holds an atom type outside the table";
  // This also turns away kBondOpen (-1), the mark of an unfinished perception.
  for (int code : a.iconn)
    if (code < kBondNone || code > kBondAromatic) return "holds a bond code outside 0 to 5";
  if (!lists_valid(n, f, cnt)) return "holds damaged term lists";
  return {};
}

// Reads the checkpoint into the arrays when it fits this molecule and
// job type; otherwise warns and leaves the arrays cleared.
template <class F>
bool read_checkpoint(const F& f, int unit, const std::string& path, int n, int& jobtype,
                     const FFArrays& a, FFCounts& cnt) {
  std::string why;
  CkptReader r(unit, path, kModule);
  // The record's atomic numbers and job type go into locals, so the job's own values survive a
  // rejected record.
  std::vector<int> ck_iz(std::size_t(n), 0);
  int ck_jobtype = 0;
  if (!ckpt_open_records(r, unit, path)) {
    why = "is missing";
  } else {
    CkptSize size;
    // A dry pass that only adds up sizes; neither the arrays nor cnt change.
    ff_record(size, ck_jobtype, ck_iz, a, f, cnt);
    std::int64_t len = -1;
    // Comparing lengths before reading keeps a record of another shape from being spread over the
    // arrays.
    if (io::peek_record_length(unit, len) != 0 || len != size.bytes) {
      why = "holds a record of another size (another molecule or force field)";
    } else {
      ff_record(r, ck_jobtype, ck_iz, a, f, cnt);
      why = misfit(f, n, jobtype, ck_jobtype, a.iz, ck_iz, a, cnt);
    }
    ckpt_close(unit);
  }
  if (why.empty()) {
    // The record's job type replaces the caller's. The two may differ, for instance 1 against 11,
    // as long as both or neither want a Hessian.
    jobtype = ck_jobtype;
    return true;
  }
  CkptZero zero;
  int scratch = 0;
  // Clearing also covers a missing file. It matters for itype, which a fresh typing expects to
  // start from 0. ck_iz is passed in place of a.iz, so the molecule's atomic numbers stay.
  ff_record(zero, scratch, ck_iz, a, f, cnt);
  cnt = FFCounts{};
  warnmsg("**WARNING** in Force Field module",
          "  the checkpoint " + path + " " + why + ": the force-field set-up is built afresh");
  return false;
}

// Overloads on the field type let ff_main call either step alike. Job type, counts, energy, state
// and error flag are references, so the step can change them.
void run_step(const ffld::UffField& f, int n, int& jobtype, double cutoff, int iprint,
              const FFArrays& a, FFCounts& cnt, double& e, int& ffstate, int& ierr, bool model) {
  uffstep(n, jobtype, f.maxbend, f.maxtors, f.maxoop, cutoff, iprint, a, f.bends, f.tors, f.invs,
          cnt, e, ffstate, ierr, model);
}
void run_step(const ffld::SybField& f, int n, int& jobtype, double cutoff, int iprint,
              const FFArrays& a, FFCounts& cnt, double& e, int& ffstate, int& ierr, bool model) {
  sybstep(n, jobtype, f.maxbend, f.maxtors, cutoff, iprint, a, f.bends, f.tors, cnt, e, ffstate,
          ierr, model);
}

// The pre-optimised positions of the n real atoms into .coord (labels,
// charges, masses, molecules and any dummy centres kept), so that the
// geometry of the job is the one its energy and derivatives belong to.
void write_positions(int n, std::span<const double> xyz) {
  jfio::open_or_fail(kCtl, jfio::job_file(".control"), io::Status::Old, kModule);
  const int natoms = ctl_int(kCtl, "$natoms");
  const int nmol = cntrl_has(kCtl, 5, "$nmol") ? ctl_int(kCtl, "$nmol") : 1;
  jfio::close(kCtl);
  // $natoms may count dummy centres beyond the n real atoms; the larger number keeps the copy
  // below in bounds. With natoms 5 and n 3, x holds 15 values and the first 9 are replaced, which
  // relies on the real atoms standing first.
  const std::size_t nc = std::size_t(std::max(natoms, n));
  std::vector<std::string> labels(nc, std::string(8, ' '));
  std::vector<double> x(3 * nc), charges(nc), masses(nc);
  std::vector<int> b(nc + 2, 0);
  jfio::open_or_fail(kCtl, jfio::job_file(".coord"), io::Status::Old, kModule);
  RdCoordF(kCtl, natoms, labels, x.data(), 0, b, charges.data(), masses.data());
  jfio::close(kCtl);
  std::copy_n(xyz.begin(), 3 * std::size_t(n), x.begin());
  WrCoord(natoms, labels, x.data(), nmol, b, charges.data(), masses.data());
}

template <class F>
void ff_main(const F& f, int n, int& jobtype, const FFArrays& a, int& ffstate) {
  const double kcal = getrvalf(key::kcal_mol);
  jfio::open_or_fail(kCtl, jfio::job_file(".control"), io::Status::Old, kModule);
  const int iprint = ctl_int(kCtl, "$print");
  const double cutoff = ctl_real(kCtl, "$vdw_cutoff");
  jfio::close(kCtl);

  std::vector<std::string> labels(std::size_t(n), std::string(8, ' '));
  int b0[1] = {0};
  jfio::open_or_fail(kCtl, jfio::job_file(".coord"), io::Status::Old, kModule);
  RdCoord(kCtl, n, labels, a.xyz.data(), -1, b0);
  jfio::close(kCtl);
  GetAtNo(n, labels, a.iz.data());

  // The QM/MM model system keeps a checkpoint of its own.
  const bool model = ivalexf(key::nqmmm) && qmmm_layer_state() == 1;
  const int unit = model ? kModelUnit : kFullUnit;
  const std::string path = jfio::job_file(model ? ".ffchk1" : ".ffchk");
  FFCounts cnt;
  // The checkpoint is tried only for a positive ffstate; a rejected one sets it to 0, the same
  // state as a fresh start.
  if (ffstate > 0 && !read_checkpoint(f, unit, path, n, jobtype, a, cnt)) ffstate = 0;

  double e = 0.0;
  int ierr = 0;
  // Must be taken before the step, which receives ffstate and jobtype by reference, and after the
  // checkpoint, which may replace both.
  const bool preoptimised = ffstate == 0 && jobtype >= 10;
  run_step(f, n, jobtype, cutoff, iprint, a, cnt, e, ffstate, ierr, model);

  CkptOut out;
  // Written after every step that returns, including one that started from a checkpoint, with the
  // job type as the step left it.
  ff_record(out, jobtype, a.iz, a, f, cnt);
  ckpt_write_records(unit, path, out, kModule);

  jfio::open_or_fail(kCtl, jfio::job_file(".control"), io::Status::Old, kModule);
  wrcntrl(kCtl, 9, "$wavefunc", 3, 0, 0.0, pad("Force Field", 20));
  wrcntrl(kCtl, 7, "$energy", 2, 0, e * kcal, "");
  if (hessian_job(jobtype)) wrcntrl(kCtl, 9, "$hessqual", 1, 1, 0.0, "");
  jfio::close(kCtl);
  if (preoptimised) write_positions(n, a.xyz);
  WrGRAD(n, a.grad.data());
  if (hessian_job(jobtype)) WrHESS(jfio::job_file(".hess"), 0, kHessianKind, 3 * n, a.hess.data(), a.xyz);
}

}  // namespace

void uffmain(int n, int& jobtype, int maxbend, int maxtors, int maxoop, const FFArrays& a,
             const UffBends& bends, const UffTors& tors, const UffInvs& invs, int& ffstate) {
  // The aggregate is filled by position, and its type selects the record layout, checks and step
  // used throughout ff_main.
  ff_main(ffld::UffField{maxbend, maxtors, maxoop, bends, tors, invs}, n, jobtype, a, ffstate);
}

void sybmain(int n, int& jobtype, int maxbend, int maxtors, const FFArrays& a,
             const SybBends& bends, const SybTors& tors, int& ffstate) {
  ff_main(ffld::SybField{maxbend, maxtors, bends, tors}, n, jobtype, a, ffstate);
}

}  // namespace xal
