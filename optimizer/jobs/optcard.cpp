// The OPTIMIZE card: the options file <job>.opt and the estimate of the
// number of primitive internal coordinates; that count from a connectivity.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/cards.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/optcheck.h"
#include "framework/optcard.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/fileio.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/optimizer.h"
#include "optimizer/jobs/optstate.h"

namespace xal {
namespace {

constexpr std::string_view kModule = "OPTIMIZE module";
constexpr std::string_view kCard = "opti";

// The last estimate of the run (the depot value when a card makes none).
int g_last_estimate = 0;

// The option table; the card's own word first, as the reader expects.
enum Opt {
  // The position of a name ties the tables together: it picks the four letters in kWords, the
  // entry in kTypes and found, and the three slots from 3 * o in ivals and rvals. kMode is 4,
  // hence letters 16 to 19, "mode". A new option has to go in at the same place in all of them.
  kOpti, kCoor, kRege, kType, kMode, kGdii, kDmax, kGtol, kDtol, kEtol, kStol, kUpda, kProj,
  kTran, kOptc, kCtol, kLine, kScal, kBack, kCuto, kHcnv, kNoto, kHess, kPrin, kFile, kQmmm,
  kNopt
};
constexpr std::string_view kWords =
    "opticoorregetypemodegdiidmaxgtoldtoletolstolupdaprojtranoptcctollinescalbackcutohcnvnotohessprinfileqmmm";
// As optcard uses them, 0 is a bare flag, 1 is read from ivals, 11 from rvals and 21 from cvals.
constexpr int kTypes[kNopt] = {0,  21, 21, 21, 1,  1, 11, 11, 11, 11, 11, 21, 21,
                               0,  1,  11, 11, 11, 21, 11, 0, 0,  21, 1,  21, 0};

// The values the fixed columns of the options file can hold.
constexpr OptionRange kFields[] = {
    {"mode", 0, -999, 9999, "the field of $mode"},       {"gdii", 0, -999, 9999, "the field of $gdiis"},
    {"dmax", 0, -9.999999, 99.999999, "the field of $stepsize"},
    {"gtol", 0, -9.999999, 99.999999, "the field of $gtol"},
    {"dtol", 0, -9.999999, 99.999999, "the field of $dtol"},
    {"etol", 0, -0.99999999, 9.99999999, "the field of $etol"},
    {"stol", 0, -9.999, 99.999, "the field of $stol"},   {"optc", 0, -999, 9999, "the field of $optcycle"},
    {"ctol", 0, -9.999999, 99.999999, "the field of $ctol"},
    {"line", 0, -99.999, 999.999, "the field of $linear"},
    {"scal", 0, -99.999, 999.999, "the field of $bskal"},
    {"cuto", 0, -9.999999, 99.999999, "the field of $cutoff"},
    {"prin", 0, -9, 99, "the field of $print"},
};

constexpr CardOptions kOptions{{.card = kCard, .routine = kModule, .first_is_card = true}, kWords, kTypes, kFields};

// A prefix test that respects case, so the words are lowered first; a value shorter than the
// prefix does not match.
bool starts(const std::string& s, std::string_view with) { return s.compare(0, with.size(), with) == 0; }

[[noreturn]] void section_error() {
  intc::stop9("\n  ***ERROR*** Problems Reading Optimization Options\n   Check Your Input File");
}

// The deck's $-sections after the card; `keep` receives their lines (cut
// to 80 columns, trailing blanks dropped) unless it is null. The deck is
// left on the line that ends them.
void deck_sections(int inp, std::vector<std::string>* keep) {
  std::string line;
  // Each turn takes one section: its opening line, then everything up to and including the next
  // line that starts with $, whatever follows that sign. Another section may follow directly.
  for (;;) {
    if (io::read_cols(inp, line, 80) != 0) return;  // the deck ends: so do the sections
    if (line[0] != '$') {
      // The line belongs to the next card, so it is put back for the reader that comes after.
      io::backspace(inp);
      return;
    }
    if (keep) keep->push_back(rtrim(line));
    do {
      // Between sections the end of the deck is normal, but here a section is still open, so it is
      // an error.
      if (io::read_cols(inp, line, 80) != 0) section_error();
      if (keep) keep->push_back(rtrim(line));
    } while (line[0] != '$');
  }
}

// The code of a word among its forms (prefix, code), first match.
int word_code(std::string_view routine, std::string_view opt, const std::string& value,
              std::initializer_list<std::pair<std::string_view, int>> forms) {
  // Since a form matches as a prefix, one that begins another must come after it in the list.
  for (const auto& [prefix, code] : forms)
    if (starts(value, prefix)) return code;
  std::string list;
  for (const auto& f : forms) list += (list.empty() ? "" : ", ") + std::string(f.first);
  option_refused(routine, kCard, opt, "\"" + rtrim(value) + "\" is not one of " + list);
}

// Primitive estimate from the connectivity of the molecule in .coord.
int estimate(int natoms, bool cluster, double cutoff, bool torsions) {
  std::vector<std::string> sym(static_cast<std::size_t>(natoms));
  std::vector<double> x(3 * std::size_t(natoms));
  std::vector<int> b(2, 0);
  jfio::open_or_fail(1, jfio::job_file(".coord"), io::Status::Old, kModule);
  RdCoord(1, natoms, sym, x.data(), -1, b);
  jfio::close(1);
  // Clusters are counted from distances alone, without a connectivity: 10 atoms with 12 pairs
  // inside the cutoff give 12 + 50 = 62.
  if (cluster) {
    int npair = 0;
    NumPAIRS(natoms, x.data(), cutoff, npair);
    const int n = npair + 5 * natoms;
    intc::out(fmt::ld({"Estimated maximum number of primitives is:", n}));
    return n;
  }
  std::vector<int> ian(static_cast<std::size_t>(natoms));
  GetAtNo(natoms, sym, ian.data());
  std::vector<int> ic(std::size_t(natoms) * std::size_t(natoms), 0);
  // Reads the .opt file that optcard has just written, so bonds given in the deck's sections or
  // the extra file are there to be found; the matrix starts as all zeros.
  RdCONNECT(jfio::job_file(".opt"), natoms, 8, ic);
  int ierr = 0;
  ConnMAT(natoms, ian.data(), x.data(), 0.85, ic.data(), ierr);
  if (ierr != 0) fatalerr(1, "preopt", "**ERROR FORMING CONNECTIVITY MATRIX**");
  int count = 0;
  NumPRIM(natoms, torsions, ic, count);
  // The count is enlarged to leave room: for three atoms with two bonds NumPRIM gives 9, and the
  // estimate is max(18, 15) = 18.
  return std::max(2 * count, count + 2 * natoms);
}

}  // namespace

void optcard_reset() { g_last_estimate = 0; }

void NumPRIM(int N, bool torsions, std::span<const int> ic, int& count) {
  // ic is an N x N matrix with 0-based indices here, and any nonzero entry is a bond. It has to be
  // symmetric, because degrees are taken from both halves but bonds only from i < j.
  auto bonded = [&](int i, int j) { return ic[std::size_t(i) + std::size_t(N) * std::size_t(j)] != 0; };
  std::vector<int> deg(static_cast<std::size_t>(N), 0);
  int nbond = 0;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j)
      if (i != j && bonded(i, j)) {
        ++deg[std::size_t(i)];
        if (i < j) ++nbond;
      }
  count = nbond + 2 * N;
  // A centre with d partners has d(d - 1)/2 bends, so four partners give 6. For ethane the sum is
  // 7 bonds + 16 + 12 bends = 35, and the 9 torsions below make it 44.
  for (int a = 0; a < N; ++a) count += deg[std::size_t(a)] * (deg[std::size_t(a)] - 1) / 2;
  if (torsions)
    for (int j = 0; j < N; ++j)
      for (int k = j + 1; k < N; ++k) {
        // Taking the central bond with j < k counts a torsion i-j-k-l once, not again from its
        // other end. Requiring i and l to differ leaves out three-membered rings, whose ends would
        // be the same atom.
        if (!bonded(j, k)) continue;
        for (int l = 0; l < N; ++l) {
          if (l == j || l == k || !bonded(k, l)) continue;
          for (int i = 0; i < N; ++i)
            if (i != k && i != l && i != j && bonded(j, i)) ++count;
        }
      }
  // A centre with three partners and nothing else: its out-of-plane bends.
  if (N == 4 && nbond == 3 && std::count(deg.begin(), deg.end(), 3) == 1) count += 3;
}

void optcard(int inp, int ncycle, int natoms) {
  setival(key::isumscf, 0);
  int ivals[3 * kNopt] = {};
  double rvals[3 * kNopt] = {};
  std::vector<std::string> cvals(kNopt, std::string(256, ' '));
  int found[kNopt] = {};
  // Done on every pass, even when the values are then ignored, so that the deck moves past the
  // card.
  read_card(inp, kOptions, ivals, rvals, cvals, found);

  // Later cycles only skip the sections: .opt and the stored number of primitives stay as the
  // first pass left them.
  if (ncycle >= 1) {
    deck_sections(inp, nullptr);
    return;
  }
  optdrive_new_run();
  // Every option owns three slots and only the first is used here.
  auto I = [&](int o) { return ivals[3 * o]; };
  auto R = [&](int o) { return rvals[3 * o]; };
  auto W = [&](int o) { return lower(cvals[std::size_t(o)]); };

  std::vector<std::string> opt{"$optimize"};
  // Without a coor option the estimate is still made, by connectivity, and no $optcoord or
  // $coordtype line is written. Only cart and zmat turn it off.
  bool estimate_wanted = true, cluster = false;
  if (found[kCoor]) {
    const std::string w = W(kCoor);
    int oc = 0, ct = 0;
    if (starts(w, "cart")) {
      estimate_wanted = false;
    } else if (starts(w, "int") || starts(w, "deloc")) {
      oc = 1;
    } else if (starts(w, "surface")) {
      oc = 1, ct = 1;
    } else if (starts(w, "cluster")) {
      oc = 1, ct = 2, cluster = true;
    } else if (starts(w, "zmat")) {
      oc = 2, estimate_wanted = false;
    } else {
      option_refused(kModule, kCard, "coor",
                     "\"" + rtrim(w) + "\" is not one of cart, int, deloc, surface, cluster, zmat");
    }
    opt.push_back("$optcoord  " + fmt::I(oc, 2));
    opt.push_back("$coordtype  " + fmt::I(ct, 2));
  }
  // The same option also drops the torsions from the estimate at the end.
  if (found[kNoto]) opt.push_back("$notors");
  // A word other than one starting with "all" is accepted and gives 1.
  if (found[kRege]) opt.push_back(starts(W(kRege), "all") ? "$regenerate  2" : "$regenerate  1");
  if (found[kType] && word_code(kModule, "type", W(kType), {{"ts", 1}, {"min", 0}}) == 1)
    opt.push_back("$transition_state");
  // The mode to follow is one of the Hessian's, which has no more modes
  // than the atoms have coordinates.
  if (found[kMode] && I(kMode) > 3 * natoms)
    option_refused(kModule, kCard, "mode",
                   std::to_string(I(kMode)) + " is above the " + std::to_string(3 * natoms) +
                       " coordinates of the " + std::to_string(natoms) + " atoms");
  if (found[kMode]) opt.push_back("$mode  " + fmt::I(I(kMode), 4));
  // A given 0 is written as -1; other values go out unchanged.
  if (found[kGdii]) opt.push_back("$gdiis  " + fmt::I(I(kGdii) == 0 ? -1 : I(kGdii), 4));
  // The widths here and below agree with the ranges in kFields: 99.999999 and -9.999999 just fill
  // the nine columns of F9.6. Change a format and its range together.
  if (found[kDmax]) opt.push_back("$stepsize  " + fmt::F(R(kDmax), 9, 6));
  if (found[kGtol]) opt.push_back("$gtol  " + fmt::F(R(kGtol), 9, 6));
  if (found[kDtol]) opt.push_back("$dtol  " + fmt::F(R(kDtol), 9, 6));
  if (found[kEtol]) opt.push_back("$etol  " + fmt::F(R(kEtol), 10, 8));
  if (found[kStol]) opt.push_back("$stol  " + fmt::F(R(kStol), 6, 3));
  if (found[kUpda]) {
    // "bfgs-safe" stands before "bfgs" because the first matching prefix wins; in the other order
    // it would get code 4 instead of 5.
    const int code = word_code(kModule, "upda", W(kUpda),
                               {{"no", 0}, {"ms", 1}, {"powell", 2}, {"bofill", 3}, {"bfgs-safe", 5}, {"bfgs", 4}});
    opt.push_back("$update  " + fmt::I(code, 2));
  }
  if (found[kProj]) {
    const int code = word_code(kModule, "proj", W(kProj), {{"no", 0}, {"partial", 1}, {"full", 2}});
    opt.push_back("$project  " + fmt::I(code, 2));
  }
  if (found[kTran]) opt.push_back("$gradterm");
  if (found[kOptc]) opt.push_back("$optcycle  " + fmt::I(I(kOptc), 4));
  if (found[kCtol]) opt.push_back("$ctol  " + fmt::F(R(kCtol), 9, 6));
  if (found[kLine]) opt.push_back("$linear  " + fmt::F(R(kLine), 7, 3));
  if (found[kScal]) opt.push_back("$bskal  " + fmt::F(R(kScal), 7, 3));
  if (found[kBack]) opt.push_back("$backtrans  " + fmt::I(starts(W(kBack), "full") ? 1 : 0, 2));
  if (found[kCuto]) opt.push_back("$cutoff  " + fmt::F(R(kCuto), 9, 6));
  if (found[kHcnv]) opt.push_back("$hcnvrt");
  if (found[kHess]) {
    const int code = word_code(kModule, "hess", W(kHess), {{"unit", -2}, {"defa", -3}});
    opt.push_back("$hessian  " + fmt::I(code, 2));
  }
  if (found[kPrin]) opt.push_back("$print  " + fmt::I(I(kPrin), 2));
  if (found[kQmmm]) opt.push_back("$qmmm");

  // The extra options file, read before anything is written (its name as given).
  std::vector<std::string> extra;
  if (found[kFile]) {
    // Taken from cvals and not through W, which would lower the case of the file name.
    const std::string name = rtrim(cvals[kFile]);
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as no file and gets the
    // refusal below, not an exception.
    if (name.empty() || !std::filesystem::is_regular_file(name, ec))
      option_refused(kModule, kCard, "file", "there is no options file \"" + name + "\"");
    jfio::open_or_fail(40, name, io::Status::Old, kModule);
    std::string line;
    while (io::read_cols(40, line, 80) == 0) extra.push_back(rtrim(line));
    jfio::close(40);
  }
  // The order in .opt is fixed here: the card's own lines, the deck's sections, the extra file,
  // then $end. A section left open stops the run at this point, before an earlier .opt is
  // replaced.
  deck_sections(inp, &opt);
  opt.insert(opt.end(), extra.begin(), extra.end());
  opt.push_back("$end");
  jfio::replace_file(jfio::job_file(".opt"), opt, kModule);

  if (estimate_wanted) {
    // The 5.0 matters only for clusters; the connectivity branch does not use the cutoff.
    const double cutoff = found[kCuto] ? R(kCuto) : 5.0;
    g_last_estimate = estimate(natoms, cluster, cutoff, !found[kNoto]);
  }
  // When this card made no estimate, the value is that of the last card that did, or 0 after a
  // reset.
  setival(key::nprim, g_last_estimate);
}

CardOptions card_options_opti() { return kOptions; }

}  // namespace xal
