// The options file's first pass and its keyword lines.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/numeric.h"
#include "framework/textutil.h"
#include "optimizer/jobs/optfile.h"
#include "optimizer/intcoords/optimizer.h"

namespace xal {
namespace {

// Reads the keyword lines of the options file into an integer record and checks or compares such
// records. ScanOPT is a light first pass that counts section entries and picks out a few keywords;
// RdOPTKEY is the full pass, which sets defaults and then overlays what the file gives. One
// keyword table drives the full pass, the range check in optrec_outside and the wording in
// optrec_difference, so a change to an entry reaches all three. Real options are kept as scaled
// integers. The text of the sections is not stored in the record; opt_sections_hash condenses it
// to one number.
constexpr std::string_view kModule = "OPTIMIZE module";

[[noreturn]] void fail(int num, std::string_view msg) { fatalerr(num, kModule, msg); }

// Counts the lines up to the one beginning with `end`; an end of file first
// stops with error num and msg.
int count_to(intc::OptFile& f, std::string_view end, int num, std::string_view msg) {
  std::string line;
  int n = 0;
  for (;;) {
    if (!f.next(line)) fail(num, msg);
    // The end marker is consumed but not counted: two lines and then the marker give 2, a marker
    // straight after the section keyword gives 0.
    if (intc::starts(line, end)) return n;
    ++n;
  }
}

// Int and Real take a value from the line; Flag reads none and stores 1, so its column and limits
// in the table are 0.
enum class Kind { Int, Real, Flag };

// A keyword line: compared characters, value column, kind, element, scale,
// the allowed range (lo, hi; open_lo: lo itself refused) and its error.
struct Keyword {
  // Only these leading characters are compared, so $optcoor matches $optcoord; full_name restores
  // the long form for messages.
  std::string_view key;
  // Counted from the full written keyword: $regenerate has 11 characters, so its value starts in
  // column 13.
  int col;
  Kind kind;
  int elem;
  // The record holds the written value times this, rounded: $gtol 0.0003 with scale 1e6 is stored
  // as 300.
  double scale;
  // Limits are in the units of the file, not of the record; RdOPTKEY tests them before scaling.
  double lo, hi;
  bool open_lo;
  int err;
  std::string_view msg;
};

// Stands for no limit on that side; optrec_outside recognises it by comparing with this constant,
// so open ends in the table must use it.
constexpr double kAny = 1e300;

// RdOPTKEY takes the first entry that matches and optrec_difference reports the first entry that
// differs, so the order of the table matters for both. A key that is a prefix of a later one would
// hide it.
constexpr Keyword kKeys[] = {
    {"$optcoor", 11, Kind::Int, opt::optcoord, 1, -2, 2, false, 1,
     "Unallowed Coordinate Type for Optimization"},
    {"$contype", 10, Kind::Int, opt::contype, 1, -2, 2, false, 10,
     "Unallowed $contype option.  Allowed Values: -2 to 2"},
    {"$transit", 0, Kind::Flag, opt::transition_state, 1, 0, 0, false, 0, ""},
    {"$project", 10, Kind::Int, opt::project, 1, 0, 2, false, 11,
     "Unallowed $project option.  Allowed Values: 0, 1 or 2"},
    {"$gdiis", 8, Kind::Int, opt::gdiis, 1, -1, kAny, false, 3,
     "Subspace Size for $gdiis Must be a Positive Integer"},
    {"$gtol", 7, Kind::Real, opt::gtol, 1e6, 1e-6, kAny, false, 12,
     "Gradient Convergence $gtol must not be less than 10**-6"},
    {"$dtol", 7, Kind::Real, opt::dtol, 1e6, 1e-6, kAny, false, 13,
     "Maximum Stepsize $dtol must not be less than 10**-6"},
    {"$etol", 7, Kind::Real, opt::etol, 1e8, 1e-8, kAny, false, 14,
     "Energy Convergence $etol must not be less than 10**-8"},
    {"$stol", 7, Kind::Real, opt::stol, 1e3, 1e-3, kAny, false, 15,
     "RMS Gradient for Steepest Descent ($stol) must be > 10**-3"},
    {"$stepsiz", 11, Kind::Real, opt::stepsize, 1e3, 1e-3, kAny, false, 16,
     "Maximum Allowed Stepsize must not be less than 10**-3"},
    {"$mode", 7, Kind::Int, opt::mode, 1, 0, kAny, false, 17,
     "Mode Following $mode must be a Positive Integer"},
    {"$hessian", 10, Kind::Int, opt::hessian, 1, -3, 0, false, 18,
     "Unallowed $hessian option.  Allowed Values: -3 to 0"},
    {"$update", 9, Kind::Int, opt::update, 1, -1, 5, false, 18,
     "Unallowed $update option.  Allowed Values: -1 to 5"},
    {"$optcycl", 11, Kind::Int, opt::optcycle, 1, 1, kAny, false, 18,
     "Maximum Optimization Cycles must be a Positive Integer"},
    {"$regener", 13, Kind::Int, opt::regenerate, 1, 0, 2, false, 2,
     "Unallowed $regenerate option.  Allowed Values: 0, 1 or 2"},
    {"$gradter", 0, Kind::Flag, opt::gradterm, 1, 0, 0, false, 0, ""},
    {"$ctol", 7, Kind::Real, opt::ctol, 1e6, 1e-6, kAny, false, 19,
     "Constraint Criterion $ctol must not be less than 10**-6"},
    // Checked as written (three decimals), stored in whole degrees.
    {"$linear", 9, Kind::Real, opt::linear, 1, 150, 180, false, 20,
     "Near-Linear Bend $linear must be between 150 and 180 degrees"},
    // Read from the second column after the keyword, as every other value.
    {"$bskal", 8, Kind::Real, opt::bskal, 1e3, 0, kAny, true, 21,
     "Scaling Factor for Inverse-Distances must be positive"},
    {"$notors", 0, Kind::Flag, opt::notors, 1, 0, 0, false, 0, ""},
    {"$qmmm", 0, Kind::Flag, opt::qmmm, 1, 0, 0, false, 0, ""},
    {"$backtra", 12, Kind::Int, opt::backtrans, 1, -kAny, kAny, false, 0, ""},
    {"$cutoff", 9, Kind::Real, opt::cutoff, 1e6, 0, kAny, true, 22,
     "Bonding Distance Cutoff must be positive"},
    {"$hcnvrt", 0, Kind::Flag, opt::hcnvrt, 1, 0, 0, false, 0, ""},
    // Only the three kinds of internal coordinates the generation knows.
    {"$coordty", 12, Kind::Int, opt::coordtype, 1, 0, 2, false, 23,
     "Unallowed $coordtype option.  Allowed Values: 0, 1 or 2"},
    {"$print", 8, Kind::Int, opt::print, 1, -kAny, kAny, false, 0, ""},
};

// Section keywords and their end markers.
constexpr std::string_view kSections[][2] = {{"$fix", "$endfix"},
                                             {"$dummy", "$enddum"},
                                             {"$constra", "$endcons"},
                                             {"$connect", "$endconn"},
                                             {"$surface", "$endsurf"}};

}  // namespace

void ScanOPT(int& optcoord, int& iregen, int& icoord, int& nfix, int& ndum, int& ncon,
             int& ncomp, int& ncprim, int& nconn, int& ndiis) {
  // These values stand when there is no options file, which is not an error here.
  optcoord = -1;
  iregen = icoord = nfix = ndum = ncon = ncomp = ncprim = nconn = ndiis = 0;
  intc::OptFile f("ScanOPT");
  if (!f.open()) return;
  if (!f.find("$opt")) fail(4, "No $optimize keyword found on <opt> file!");
  std::string line;
  for (;;) {
    if (!f.next(line)) fail(5, "No $end section marker found in <opt> file!");
    // The section branches below consume their own end markers, so $endfix and its like do not
    // reach this test although they also begin with $end.
    if (intc::starts(line, "$end")) return;
    if (intc::starts(line, "$optcoor")) {
      optcoord = f.int_at(line, 11);
      if (std::abs(optcoord) > 4) fail(1, "Unallowed Coordinate Type for Optimization");
    } else if (intc::starts(line, "$regener")) {
      iregen = f.int_at(line, 13);
    } else if (intc::starts(line, "$gdiis")) {
      ndiis = f.int_at(line, 8);
      if (ndiis < -1) fail(3, "Subspace Size for $gdiis Must be a Positive Integer");
    } else if (intc::starts(line, "$coordty")) {
      icoord = f.int_at(line, 11);
    } else if (intc::starts(line, "$fix")) {
      // Adds up, because $surface lines go into the same nfix: 3 lines here and 2 there give 5.
      // The count is of lines, not of atoms or components.
      nfix += count_to(f, "$endfix", 6, "No $endfix marker found for Fixed Atoms");
    } else if (intc::starts(line, "$dummy")) {
      ndum += count_to(f, "$enddum", 7, "No $enddummy marker found for Dummy Atoms");
    } else if (intc::starts(line, "$constra")) {
      for (;;) {
        if (!f.next(line)) fail(8, "No $endconstraint marker found for Constraints");
        if (intc::starts(line, "$endcons")) break;
        if (intc::starts(line, "#composi")) {
          ++ncomp;
          const int n =
              count_to(f, "#endcomp", 8, "No $endcomposite marker found for Composite Constraint");
          if (n == 0) fail(8, "There is a Composite Constraint with NO primitives");
          ncprim += n;
        }
        // A composite block counts as one constraint whatever its length: a plain line and a block
        // of three primitives give ncon 2, ncomp 1 and ncprim 3.
        ++ncon;
      }
    } else if (intc::starts(line, "$connect")) {
      nconn += count_to(f, "$endconn", 9, "No $endconnect marker found for Atom Connectivity Data");
    } else if (intc::starts(line, "$surface")) {
      nfix += count_to(f, "$endsurf", 9, "No $endsurface marker found for Surface Constraint Data");
    }
  }
}

void RdOPTKEY(optrec& iopt) {
  // Clears the whole record first, so elements without a default below are 0 and flags are off
  // unless the file sets them.
  iopt.v.fill(0);
  iopt[opt::optcoord] = -1;
  iopt[opt::usesym] = 1;
  // Defaults are in stored units: 300 is 3e-4 for gtol and dtol (scale 1e6) but 0.3 for stol and
  // stepsize (scale 1e3), and etol 100 is 1e-6 (scale 1e8).
  iopt[opt::gtol] = 300;
  iopt[opt::dtol] = 300;
  iopt[opt::etol] = 100;
  iopt[opt::stol] = 300;
  iopt[opt::stepsize] = 300;
  iopt[opt::hessian] = -1;
  iopt[opt::update] = -1;
  iopt[opt::project] = 2;
  iopt[opt::optcycle] = 50;
  iopt[opt::ctol] = 1;
  iopt[opt::linear] = 165;
  iopt[opt::bskal] = 1000;
  iopt[opt::backtrans] = 1;
  iopt[opt::print] = 2;

  intc::OptFile f("RdOPTKEY");
  if (!f.open()) return;
  bool cutoff = false;
  std::string line;
  if (f.find("$opt")) {
    while (f.next(line)) {
      // The blank after $end keeps section markers such as $endfix from ending the keyword list.
      if (intc::starts(line, "$end ")) break;
      const Keyword* k = nullptr;
      for (const Keyword& c : kKeys)
        if (intc::starts(line, c.key)) {
          k = &c;
          break;
        }
      if (k) {
        if (k->kind == Kind::Flag) {
          iopt[k->elem] = 1;
          continue;
        }
        const double v = k->kind == Kind::Int ? f.int_at(line, k->col) : f.real_at(line, k->col);
        // Tested on the value as written. Rounding first could lift a value just below the limit
        // onto it: 0.0000006 for $gtol would become a stored 1.
        if (v < k->lo || (k->open_lo && v == k->lo) || v > k->hi) fail(k->err, k->msg);
        // Scaled and rounded, halves away from zero; a value too large to
        // keep is refused like one that cannot be read.
        const double s = std::round(v * k->scale);
        // Written as a negated comparison so that a NaN, which passes the range test above, is
        // refused as well; the conversion to int below needs a value within its range.
        if (!(std::abs(s) <= double(INT_MAX))) f.bad_value();
        iopt[k->elem] = int(s);
        // Remembers that the file gave a cutoff, since its default depends on $coordtype, which
        // may come on a later line.
        cutoff = cutoff || k->elem == opt::cutoff;
        continue;
      }
      bool section = false;
      for (const auto& s : kSections)
        if (intc::starts(line, s[0])) {
          section = true;
          // Passes over the section's contents up to its end marker, as they are not keywords and
          // would otherwise end in error 24.
          do f.need(line);
          while (!intc::starts(line, s[1]));
          break;
        }
      if (section) continue;
      if (line.find_first_not_of(' ') == std::string::npos) continue;
      // A misspelt keyword stops the run here instead of silently leaving the default in force.
      fail(24, "Unknown keyword in <opt> file: " + line.substr(0, 8));
    }
  }
  // Applied only after all lines are read, when the coordinate type is final. In stored units
  // (scale 1e6) these are 3.0 for type 1 and 5.0 for type 2.
  if (!cutoff && iopt[opt::coordtype] == 1) iopt[opt::cutoff] = 3000000;
  if (!cutoff && iopt[opt::coordtype] == 2) iopt[opt::cutoff] = 5000000;
}

namespace {

// The keyword as the card writes it into the options file.
std::string full_name(std::string_view key) {
  // Holds the names longer than their compared characters; the others, such as $gtol, are returned
  // as they are. A new shortened key needs its full name here, or messages show the short form.
  constexpr std::string_view kFull[] = {"$optcoord", "$transition", "$stepsize", "$optcycle",
                                        "$regenerate", "$gradterm", "$backtrans", "$coordtype"};
  for (std::string_view f : kFull)
    if (f.substr(0, key.size()) == key) return std::string(f);
  return std::string(key);
}

}  // namespace

// Returns an empty string when the record is in range, otherwise a phrase about the first bad
// option that lacks its subject, which the caller has to put in front.
std::string optrec_outside(const optrec& o, int natoms) {
  auto outside = [](std::string_view what, long long v, double lo, double hi) {
    // The open ends are tested before rounding, because 1e300 does not fit the integer that
    // llround returns. An entry open at both ends cannot be out of range and does not get this
    // far.
    const std::string range = lo <= -kAny ? "up to " + std::to_string(std::llround(hi))
                              : hi >= kAny ? std::to_string(std::llround(lo)) + " and more"
                                           : std::to_string(std::llround(lo)) + " to " + std::to_string(std::llround(hi));
    return "holds its option " + std::string(what) + " as " + std::to_string(v) +
           " in the record's units, where the options file allows " + range;
  };
  // The run-time states and the codes the options reader and the card take.
  struct Field {
    std::string_view what;
    int elem;
    double lo, hi;
  };
  // These ranges differ from the table's or have no keyword: $hessian may be up to 2 here though
  // the file allows at most 0, and $mode is bounded by 3 per atom, so 9 for three atoms.
  const Field fields[] = {{"$hessian", opt::hessian, -3, 2},
                          {"$update", opt::update, -1, 5},
                          {"$mode", opt::mode, 0, 3.0 * natoms},
                          {"mode screen flag", opt::usesym, 0, 1}};
  for (const Field& f : fields)
    if (o[f.elem] < f.lo || o[f.elem] > f.hi) return outside(f.what, o[f.elem], f.lo, f.hi);
  for (const Keyword& k : kKeys) {
    // The first two were held to their own ranges above; the coordinate code is not checked in
    // this function.
    if (k.elem == opt::hessian || k.elem == opt::mode || k.elem == opt::optcoord) continue;
    const int v = o[k.elem];
    // The stored form of the reader's range: scaled and rounded.
    const double lo = k.kind == Kind::Flag ? 0 : k.lo <= -kAny ? -kAny : std::round(k.lo * k.scale);
    const double hi = k.kind == Kind::Flag ? 1 : k.hi >= kAny ? kAny : std::round(k.hi * k.scale);
    if (v < lo || v > hi) return outside(full_name(k.key), v, lo, hi);
  }
  return {};
}

// Reports only the first difference, from the broadest to the most detailed: coordinates, kind of
// search, keywords, then remaining elements. The cycle limit and print level are ignored, so they
// may differ freely; an empty string means no other difference.
std::string optrec_difference(const optrec& was, const optrec& now) {
  // Folds the codes into kinds for the wording. Codes of one kind, such as 2 and -2, pass the
  // first test and are reported by the keyword loop as different $optcoord values.
  auto coords = [](int oc) -> std::string {
    switch (oc) {
      case 0: return "Cartesian";
      case 2: case -2: return "z-matrix";
      case 4: return "inverse-distance";
      default: return "delocalised internal";
    }
  };
  if (coords(was[opt::optcoord]) != coords(now[opt::optcoord]) || was[opt::coordtype] != now[opt::coordtype])
  {
    auto kind = [&](const optrec& o) {
      // The type is named only if the two types differ, so equal types do not clutter the message.
      return coords(o[opt::optcoord]) + (was[opt::coordtype] != now[opt::coordtype]
                                             ? " of type " + std::to_string(o[opt::coordtype]) : std::string());
    };
    return "coordinates " + kind(was) + ", this job's card " + kind(now);
  }
  if (was[opt::transition_state] != now[opt::transition_state])
    return std::string("a search for ") + (was[opt::transition_state] ? "a transition state" : "a minimum") +
           ", this job's card for " + (now[opt::transition_state] ? "a transition state" : "a minimum");
  for (const Keyword& k : kKeys) {
    if (k.elem == opt::optcycle || k.elem == opt::print || was[k.elem] == now[k.elem]) continue;
    auto text = [&](int v) {
      if (k.kind == Kind::Flag) return std::string(v ? "set" : "not set");
      // Back to the units of the file: a stored 300 for $gtol is shown as 0.0003.
      std::string t = fmt::ldreal(v / k.scale, 10);
      return trim(t);
    };
    return "the option " + full_name(k.key) + " " + text(was[k.elem]) + ", this job's card " + text(now[k.elem]);
  }
  // Catches elements that no keyword covers, such as the mode screen flag; elements are numbered
  // from 1.
  for (int e = 1; e <= int(was.v.size()); ++e)
    if (e != opt::optcycle && e != opt::print && was[e] != now[e])
      return "the option record's element " + std::to_string(e) + " " + std::to_string(was[e]) +
             ", this job's card " + std::to_string(now[e]);
  return {};
}

// Only section lines enter the hash, in file order and including their markers, so changing a
// keyword value leaves it alone. No file gives 0, a file without sections gives the start value
// kFnvBasis.
std::uint64_t opt_sections_hash() {
  intc::OptFile f("RdOPTKEY");
  if (!f.open()) return 0;
  std::uint64_t h = kFnvBasis;
  auto add = [&h](const std::string& line) {
    // The newline keeps line boundaries in the hash: "ab", "c" and "a", "bc" would otherwise be
    // the same text.
    const std::string text = line + "\n";
    h = fnv1a(std::as_bytes(std::span<const char>(text)), h);
  };
  std::string line;
  while (f.next(line))
    for (const auto& s : kSections)
      if (intc::starts(line, s[0])) {
        add(line);
        while (f.next(line) && !intc::starts(line, s[1])) add(line);
        add(line);
        break;
      }
  return h;
}

}  // namespace xal
