// The FFLD card (rdffld), the module driver FFIELD with its block of the
// work pool, and the module's run-wide state.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/optcard.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "properties/ffld/ffcard.h"
#include "properties/ffld/ffint.h"
#include "properties/ffld/ffvariant.h"

namespace xal {

namespace ffld {

FFModuleState& module_state() {
  static FFModuleState s;
  return s;
}

int variant_of(std::string_view name) {
  if (name.substr(0, 9) == "sybyl_5.2") return kSybVariant;
  if (name.substr(0, 3) == "uff") return kUffVariant;
  return -1;
}

}  // namespace ffld

void ffld_reset() { ffld::module_state() = ffld::FFModuleState{}; }

namespace {

constexpr std::string_view kModule = "Force Field module";
constexpr int kCtl = 1;  // .control

enum Word { kFfld, kHess, kPreo, kCuto, kFile, kPrin, kWords };

// The cut-off goes to $vdw_cutoff (F20.10): above 0 and within that field.
constexpr OptionRange kRanges[] = {
    {"cuto", 0, 1e-10, 999999999.0, "van der Waals cut-off in angstrom"}};
constexpr OptTable<kWords> kTable{{.card = "ffld", .routine = kModule, .first_is_card = true},
    "ffldhesspreocutofileprin", {21, 0, 0, 11, 21, 1}, kRanges};

// A card's name as $basis holds it: blanks removed, lower case.
std::string basis_name(const std::string& name) {
  std::string b;
  for (char ch : name)
    if (ch != ' ') b.push_back(ch);
  return lower(b);
}

// Records the kept card: the bonding-data file and the control keys.
void record_card(ffld::FFModuleState& s) {
  if (!s.file.empty()) {
    CopyTxt(s.file, jfio::job_file(".fld"));
    s.fld_from_card = true;
  }
  jfio::open_or_fail(kCtl, jfio::job_file(".control"), io::Status::Old, kModule);
  wrcntrl(kCtl, 6, "$print", 1, s.iprint, 0.0, "");
  wrcntrl(kCtl, 6, "$basis", 3, 0, 0.0, basis_name(s.name));
  wrcntrl(kCtl, 7, "$fftype", 1, s.jobtype, 0.0, "");
  wrcntrl(kCtl, 11, "$vdw_cutoff", 2, 0, s.cutoff, "");
  jfio::close(kCtl);
  s.card_pending = false;
}

// The kept card's settings as a card would give them.
std::string card_text(const std::string& name, int jobtype, double cutoff, int iprint,
                      const std::string& file) {
  std::string t = "ffld=" + name;
  if (jobtype % 10 == 1) t += " hess";
  if (jobtype >= 10) t += " preo";
  if (cutoff != 10.0) t += " cuto=" + option_value_text(cutoff);
  if (iprint != 1) t += " prin=" + std::to_string(iprint);
  if (!file.empty()) t += " file=" + file;
  return t;
}

// The force-field name a card gives ("sybyl_5.2" for a blank value).
std::string card_name(const std::string& v) {
  return lower(rtrim(v.empty() || v[0] == ' ' ? std::string("sybyl_5.2") : v));
}

// A card read past while the step counter runs: the options that differ
// from those of the card in force are not used, which standard error and
// the log are told (the step does not do what this card asked for).
void say_unused(const OptCard<Word, kWords>& c, ffld::FFModuleState& s) {
  if (s.name.empty()) return;
  // The same card again (a loop's card on its later passes) says nothing.
  const bool same = basis_name(c.given(kFfld) ? card_name(c.text(kFfld)) : s.name) == basis_name(s.name) &&
                    (c.given(kHess) ? 1 : 0) + (c.given(kPreo) ? 10 : 0) == s.jobtype &&
                    (c.given(kCuto) ? c.r(kCuto) : 10.0) == s.cutoff &&
                    (c.given(kPrin) ? c.i(kPrin) : 1) == s.iprint &&
                    (c.given(kFile) ? rtrim(c.text(kFile)) : std::string()) == s.file;
  if (same) return;
  // The options this card gives that the one in force does not: the
  // pre-optimisation and the bonding-data file belong to the first step of
  // a series, the rest to every step.
  std::vector<std::string> unused;
  if (c.given(kFfld) && basis_name(card_name(c.text(kFfld))) != basis_name(s.name))
    unused.push_back("ffld=" + card_name(c.text(kFfld)));
  if (c.given(kHess) && s.jobtype % 10 != 1) unused.push_back("hess");
  if (c.given(kPreo) && s.jobtype < 10) unused.push_back("preo");
  if (c.given(kCuto) && c.r(kCuto) != s.cutoff) unused.push_back("cuto=" + option_value_text(c.r(kCuto)));
  if (c.given(kPrin) && c.i(kPrin) != s.iprint) unused.push_back("prin=" + std::to_string(c.i(kPrin)));
  if (c.given(kFile) && rtrim(c.text(kFile)) != s.file) unused.push_back("file=" + rtrim(c.text(kFile)));
  if (unused.empty()) return;
  std::string list;
  for (const std::string& u : unused) list += (list.empty() ? "" : ", ") + u;
  if (list == s.unused_said) return;
  s.unused_said = list;
  step_incomplete("**WARNING** in Force Field module",
                  "  a later ffld card is read past (the step counter runs until an optimisation "
                  "ends or a QMMM card starts a series): the step runs with " +
                      card_text(s.name, s.jobtype, s.cutoff, s.iprint, s.file) + "; not used: " + list);
}

}  // namespace

long long ffield_words(bool uff, int n, int jobtype) {
  const long long m = n;
  long long w = 11 * m + 4 * m * m + (uff ? 8 * 6 * m + 7 * 18 * m + 8 * 12 * m : 5 * 6 * m + 6 * 18 * m);
  if (jobtype == 1 || jobtype == 11) w += 9 * m * m;
  return w;
}

void rdffld(int inp, int& ffstate) {
  OptCard<Word, kWords> c;
  c.read(inp, kTable);
  // A repeated card (inside a loop) is read past; its options wait for the
  // counter to be reset.
  if (ffstate > 0) {
    say_unused(c, ffld::module_state());
    return;
  }
  ffld::FFModuleState& s = ffld::module_state();
  s.unused_said.clear();
  if (c.given(kFfld)) {
    s.name = card_name(c.text(kFfld));
    // The named value is the card's name, so that FFIELD's second look
    // cannot find the name of an earlier card of the run.
    setchval(key::ffld, s.name);
  }
  s.jobtype = (c.given(kHess) ? 1 : 0) + (c.given(kPreo) ? 10 : 0);
  s.cutoff = c.given(kCuto) ? c.r(kCuto) : 10.0;
  s.file = c.given(kFile) ? rtrim(c.text(kFile)) : std::string();
  s.iprint = c.given(kPrin) ? c.i(kPrin) : 1;
  s.card_pending = true;
}

void FFIELD(int& ffstate, int nfree, double*) {
  ffld::FFModuleState& s = ffld::module_state();
  jfio::open_or_fail(kCtl, jfio::job_file(".control"), io::Status::Old, kModule);
  const int natoms = ctl_int(kCtl, "$natoms");
  int ndum1 = 0, ndum2 = 0;
  cntrl_ndummy(kCtl, ndum1, ndum2);
  std::string basis;
  int jobtype = 0;
  if (s.card_pending) {
    basis = basis_name(s.name);
    jobtype = s.jobtype;
  } else {
    int iv = 0;
    double rv = 0.0;
    std::string cv;
    rdcntrl(kCtl, 6, "$basis", 3, iv, rv, basis);
    rdcntrl(kCtl, 7, "$fftype", 1, jobtype, rv, cv);
  }
  jfio::close(kCtl);
  int variant = ffld::variant_of(basis);
  if (variant < 0 && chvalexf(key::ffld)) variant = ffld::variant_of(getchtrim(key::ffld));
  if (variant < 0) fatalerr(1, kModule, "Unrecognizable Force Field - Check Input File");
  const bool uff = variant == ffld::kUffVariant;
  const int n = natoms - ndum1 - ndum2;
  if (n < 1) fatalerr(8, kModule, "No real atoms for the force field: centres and dummies", natoms, ndum1 + ndum2);

  // Everything is checked before the card's keys and the bonding-data copy
  // are recorded: a step that does not fit changes no file.
  const long long need = ffield_words(uff, n, jobtype);
  if (need > nfree) {
    const long long lcore = ivalexf(key::lcore) ? getivalf(key::lcore) : nfree;
    errstopi(int(std::min<long long>(8 * need, INT_MAX)), 6, "FFIELD",
             memory_card_hint(lcore - nfree + need));
  }
  if (s.card_pending) record_card(s);

  PoolWord first = 0;
  getmem(need, first);
  std::fill_n(bl(first), std::size_t(need), 0.0);
  const PoolWord m = n, mm = m * m, nb = 6 * m, nt = 18 * m, ni = 12 * m;
  ffld::PoolCarver cv{first};
  FFArrays a;
  a.iz = cv.ints(m);
  a.xyz = cv.reals(3 * m);
  a.grad = cv.reals(3 * m);
  a.itype = cv.ints(m);
  a.iconn = cv.ints(mm);
  a.dist = cv.reals(mm);
  a.rpar = cv.reals(mm);
  a.kpar = cv.reals(mm);
  if (uff) {
    UffBends b;
    b.IB = cv.ints(nb), b.JB = cv.ints(nb), b.KB = cv.ints(nb);
    b.C0 = cv.reals(nb), b.C1 = cv.reals(nb), b.C2 = cv.reals(nb), b.B3 = cv.reals(nb);
    b.NB = cv.ints(nb);
    UffTors t;
    t.IT = cv.ints(nt), t.JT = cv.ints(nt), t.KT = cv.ints(nt), t.LT = cv.ints(nt);
    t.CosD = cv.reals(nt), t.B4 = cv.reals(nt);
    t.NT = cv.ints(nt);
    UffInvs v;
    v.II = cv.ints(ni), v.JI = cv.ints(ni), v.KI = cv.ints(ni), v.LI = cv.ints(ni);
    v.S0 = cv.reals(ni), v.S1 = cv.reals(ni), v.S2 = cv.reals(ni), v.B5 = cv.reals(ni);
    a.grad2 = cv.reals(3 * m);
    if (jobtype == 1 || jobtype == 11) a.hess = cv.reals(9 * mm);
    uffmain(n, jobtype, int(nb), int(nt), int(ni), a, b, t, v, ffstate);
  } else {
    SybBends b;
    b.IB = cv.ints(nb), b.JB = cv.ints(nb), b.KB = cv.ints(nb);
    b.theta0 = cv.reals(nb), b.kbend = cv.reals(nb);
    SybTors t;
    t.IT = cv.ints(nt), t.JT = cv.ints(nt), t.KT = cv.ints(nt), t.LT = cv.ints(nt);
    t.nper = cv.ints(nt);
    t.vtors = cv.reals(nt);
    a.grad2 = cv.reals(3 * m);
    if (jobtype == 1 || jobtype == 11) a.hess = cv.reals(9 * mm);
    sybmain(n, jobtype, int(nb), int(nt), a, b, t, ffstate);
  }
  relmem(1);
}

CardOptions card_options_ffld() { return kTable.options(); }

}  // namespace xal
