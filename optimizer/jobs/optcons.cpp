// The options file's constraint section.
#include <algorithm>
#include <cmath>
#include <string>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/geomutil.h"
#include "framework/listread.h"
#include "framework/textutil.h"
#include "jobfiles/fileio.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/jobs/optfile.h"
#include "optimizer/intcoords/optimizer.h"

namespace xal {
namespace {

constexpr std::string_view kModule = "OPTIMIZE module";

// A constraint type word: its code, atoms, the error for a wrong word
// count (with its text for a constraint and for a composite component) and
// the error for a target out of range (0 for a distance, refused when not
// positive; a bend must lie in 0..180 degrees, the others in -180..180).
struct TypeWord {
  // Compared with the first four characters of a line, so it has to be exactly four letters.
  std::string_view word;
  int code, natoms, nerr;
  // cmsg can be empty for the two linear bends, as type_word never returns them for a component.
  std::string_view msg, cmsg;
  int rerr;
  std::string_view rmsg;
};

// The order matters: when type_word looks up a component it stops at the first code above
// kTorsion, so a type allowed in composites has to stand before linc.
constexpr TypeWord kWords[] = {
    {"stre", kStretch, 2, 50, "Problems with input for Distance Constraint",
     "Problems with input for Distance Composite Constraint", 31,
     "Trying to Impose Zero or Negative Distance Constraint"},
    {"bend", kBend, 3, 51, "Problems with input for Angle Constraint",
     "Problems with input for Angle Composite Constraint", 32,
     "Bond Angle Constraint must lie between 0 and 180 degrees"},
    {"outp", kOutOfPlane, 4, 52, "Problems with input for Out-of-Plane Bend Constraint",
     "Problems with input for Out-of-Plane Bend Composite Constraint", 33,
     "Out-of-Plane Angle Constraint must lie between 0 and 180 degrees"},
    {"tors", kTorsion, 4, 53, "Problems with input for Dihedral Angle Constraint",
     "Problems with input for Torsion Composite Constraint", 34,
     "Dihedral Angle Constraint must lie between -180 and 180 degrees"},
    {"linc", kLinBendC, 4, 54, "Problems with input for Colinear Bend Constraint", "", 35,
     "Colinear Bend Constraint must lie between -180 and 180 degrees"},
    {"linp", kLinBendP, 4, 55, "Problems with input for Coplanar Bend Constraint", "", 35,
     "Colinear Bend Constraint must lie between -180 and 180 degrees"},
};

const TypeWord* type_word(std::string_view w, bool component) {
  for (const TypeWord& t : kWords) {
    if (component && t.code > kTorsion) break;
    if (w == t.word) return &t;
  }
  return nullptr;
}

}  // namespace

// The result has to be in the units of the stored targets (radians for angles), since RdOPTCONS
// stores it unconverted. An atom outside the coordinates gives 0.0 instead of a read past xc; the
// limit comes from the span, so 27 numbers allow atoms 1 to 9.
double constraint_value(int code, const int* a, std::span<const double> xc) {
  const int n = int(xc.size() / 3);
  for (int k = 0; k < prim_atoms(code); ++k)
    if (a[k] < 1 || a[k] > n) return 0.0;
  const double* x = xc.data();
  double v = 0.0;
  switch (code) {
    case kStretch:
      return intc::dist(x, a[0], a[1]);
    case kBend:
      return intc::angle(x, a[0], a[1], a[2]);
    case kOutOfPlane:
      oopangle(n, a[0], a[1], a[2], a[3], x, v);
      return v;
    case kTorsion:
      dihedr(n, a[0], a[1], a[2], a[3], x, v, false, nullptr);
      return v;
    case kLinBendC:
      return LinCVAL(a[0], a[1], a[2], a[3], x);
    case kLinBendP:
      return LinPVAL(a[0], a[1], a[2], a[3], x);
  }
  return 0.0;
}

// ncon counts the entries of the section, a whole #com block being one, while ncmp and ncprim are
// totals for the composites, checked after reading. The function depends on fatalerr not
// returning: t, for instance, is dereferenced straight after its null test.
void RdOPTCONS(int maxcon, int& ictype, int ncon, int ncmp, int ncprim, int ioptc, int natoms,
               std::span<const double> xc, conrec& con) {
  (void)natoms;
  if (maxcon < ncon)
    fatalerr(28, kModule, "Trying to Impose Too Many Constraints.  Maximum Allowed is", maxcon);
  con.clear();
  intc::OptFile f("RdOPTCONS");
  if (!f.open() || !f.find("$opt"))
    fatalerr(29, kModule, "There Should be Constraints but no <opt> file found!", ncon);
  if (!f.find("$constraint"))
    fatalerr(30, kModule, "There Should be Constraints but none found in <opt> file!", ncon);
  const double pi = physconst[0], bohr = physconst[1];

  // Atoms and an optional last value of a line of type t (the word count
  // says which); fatal with the count error otherwise.
  auto parse = [&](const std::string& line, const TypeWord& t, bool component, int* a,
                   double& value) -> bool {
    // The word count alone tells whether a value is given: "stre 1 2" has 3 words, natoms + 1, and
    // "stre 1 2 1.5" has 4, natoms + 2. Without one, value is left untouched and keeps the
    // caller's default.
    int nw = 0;
    nwords(line, int(line.size()), nw);
    const bool with = nw == t.natoms + 2;
    if (!with && nw != t.natoms + 1) fatalerr(t.nerr, kModule, component ? t.cmsg : t.msg);
    ListReader r(std::string_view(line).substr(4));
    for (int k = 0; k < t.natoms; ++k)
      if (r.next_int(a[k]) != 0) f.bad_value();
    if (with && r.next_real(value) != 0) f.bad_value();
    // Atoms count from 1 (those beyond the molecule ChkOPT lists), and a
    // constraint's atoms are different atoms.
    const std::string where = "\"" + rtrim(line) + "\" (line " + std::to_string(f.line_no()) + " of " +
                              jfio::job_file(".opt") + ")";
    for (int k = 0; k < t.natoms; ++k) {
      if (a[k] < 1)
        fatalerr(39, kModule,
                 "Card opti, section $constraint: atom " + std::to_string(a[k]) + " of " + where +
                     " is not an atom: atoms count from 1");
      for (int j = 0; j < k; ++j)
        if (a[j] == a[k])
          fatalerr(40, kModule,
                   "Card opti, section $constraint: atom " + std::to_string(a[k]) + " stands twice in " +
                       where + ": the atoms of a constraint are different atoms");
    }
    return with;
  };

  std::string line;
  for (int i = 1; i <= ncon; ++i) {
    f.need(line);
    const std::string word = line.substr(0, 4);
    if (word == "#com") {
      // The composite takes its place in the list at once, with no atoms and a zero target. Its
      // components go to separate arrays, five integers each in icomp and a weight in wcomp, and
      // ncomp tells how many belong to it: a block with two stre lines adds 10 integers, 2 weights
      // and the count 2.
      con.add(kComposite, 0, 0, 0, 0, 0.0);
      int n = 0;
      for (;;) {
        f.need(line);
        if (intc::starts(line, "#end")) break;
        const TypeWord* t = type_word(line.substr(0, 4), true);
        if (!t) fatalerr(37, kModule, "Unknown Composite Constraint Type: " + line.substr(0, 4));
        int a[4] = {0, 0, 0, 0};
        // For a component the trailing number is a weight, so it is neither converted nor range
        // checked.
        double w = 1.0;
        parse(line, *t, true, a, w);
        con.icomp.insert(con.icomp.end(), {t->code, a[0], a[1], a[2], a[3]});
        con.wcomp.push_back(w);
        ++n;
      }
      con.ncomp.push_back(n);
      continue;
    }
    const TypeWord* t = type_word(word, false);
    if (!t) fatalerr(36, kModule, "Unknown Constraint Type: " + word);
    int a[4] = {0, 0, 0, 0};
    double v = 0.0;
    if (parse(line, *t, false, a, v)) {
      if (t->code == kStretch) {
        // The negated test also refuses a value that is not a number.
        if (!(v > 0.0)) fatalerr(t->rerr, kModule, t->rmsg);
        v *= bohr;
      } else {
        // The small excess over 180 admits a straight angle despite rounding.
        const bool bad = t->code == kBend ? (v < 0.0 || v > 180.000001) : std::abs(v) > 180.000001;
        if (bad) fatalerr(t->rerr, kModule, t->rmsg);
        v = v * pi / 180.0;
      }
    } else {
      // Without a target the constraint holds the coordinate at its value in xc.
      v = constraint_value(t->code, a, xc);
    }
    con.add(t->code, a[0], a[1], a[2], a[3], v);
  }
  if (con.ncmp() != ncmp || con.ncprim() != ncprim)
    fatalerr(38, kModule, "Error in number or composition of Composite Constraints");

  // Constraint handling, when the file leaves it open: torsions near 0 or
  // 180 degrees in Cartesian coordinates go to penalty functions.
  if (ictype == 0) {
    ictype = -1;
    if (ioptc == 0)
      for (int k = 1; k <= con.ncon(); ++k) {
        // A composite has a type of its own, so torsions inside it are not looked at.
        if (con.type(k) != kTorsion) continue;
        const double deg = std::abs(con.rcon[std::size_t(k - 1)]) * 180.0 / pi;
        // d is the distance in degrees from the nearer of 0 and 180, whatever the sign. As the
        // only torsion, a target of -175 gives about 5 and ictype 2, 165 gives about 15 and -2,
        // and 100 gives about 80 and leaves -1.
        const double d = std::min(deg, 180.000001 - deg);
        if (d < 20) ictype = -2;
        if (d < 10) ictype = 2;
      }
  }
}

}  // namespace xal
