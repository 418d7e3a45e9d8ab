/*
 * Moves a molecule between memory and the job's .coord and .control files. WrCoord and WrGEOM hand
 * a per-centre callback to write_coord, which gathers the whole text before the file is replaced.
 * The readers go through read_centres, which walks the list and gives each raw line to a callback
 * that has parse_centre split it. A width of 80 columns serves label and position, 110 adds charge
 * and mass. WrGEOM settles the control file before the coordinate file, and RdGEOM reads them in
 * that order too, since $natoms says how many centres to expect.
 */
#include "jobfiles/coordfile.h"

#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/jobstat.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "jobfiles/basfiles.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "jobfiles/resultsec.h"

namespace xal {
namespace {

constexpr std::string_view kRdCoord = "File IO routine <RdCoord>";
constexpr std::string_view kRdCoordF = "File IO routine <RdCoordF>";
constexpr std::string_view kRdGeom = "File IO routine <RdGEOM>";
constexpr std::string_view kWrGeom = "File IO routine <WrGEOM>";

// The line is 8 + 2 + 5 x 20 = 110 columns, the width the full readers ask for; parse_centre takes
// the same fields, so the two change together. F20.14 leaves five characters before the point,
// sign included.
std::string centre_line(std::string_view label, const double* v5) {
  std::string s = jfio::padto(label, 8) + "  ";
  for (int m = 0; m < 5; ++m) s += fmt::F(v5[m], 20, 14);
  return s;
}

// Writes <job>.coord all or nothing; centre i gives its label and its five
// values through get(i, label, v5).
template <class Get>
void write_coord(int natoms, int nmol, std::span<const int> b, Get get, std::string_view routine) {
  std::vector<std::string> lines{"$coordinates"};
  std::string label;
  // One buffer serves all centres, so get must set all five values each time or those of the
  // previous centre are written again.
  double v[5];
  auto centre = [&](int i) {
    get(i, label, v);
    lines.push_back(centre_line(label, v));
  };
  // With a single molecule b is not looked at, so its bounds need not be filled.
  if (nmol == 1) {
    for (int i = 1; i <= natoms; ++i) centre(i);
  } else if (nmol > 1) {
    for (int k = 1; k <= nmol; ++k) {
      // With natoms = 5 and b = {0, 3, 5}, k = 1 writes centres 1 to 3 and a "$molecule" because 3
      // < 5; k = 2 writes 4 and 5 and no separator, as "$end" closes the last molecule.
      for (int i = b[std::size_t(k - 1)] + 1; i <= b[std::size_t(k)]; ++i) centre(i);
      if (b[std::size_t(k)] < natoms) lines.push_back("$molecule");
    }
  }
  lines.push_back("$end");
  jfio::replace_file(jfio::job_file(".coord"), lines, routine);
}

// Reads the centre lines after "$coordinates" in the given mode; put(c,
// line) takes centre c (1-based). Returns the number of "$" lines read.
// A list that ends before natoms centres stops the job; so does one with
// more when `exact` (otherwise the rest is not read).
template <class Put>
int read_centres(int unit, int natoms, int mode, std::span<int> b, int width,
                 std::string_view routine, Put put, bool exact = false) {
  std::string line;
  // n is the line number of the header. The open-ended loop below adds one per line read, so that
  // count_fail can name the line where the list went wrong.
  int n = cntrl_key_line(unit, 12, "$coordinates", line);
  if (n == 0) {
    int iv = 0;
    double rv = 0;
    rdcntrl(unit, 12, "$coordinates", 0, iv, rv, line);  // stops naming the key
  }
  auto count_fail = [&](std::string_view what, int c) {
    jfio::io_fail(routine, unit,
                  "The centre list " + std::string(what) + " at line " + std::to_string(n) +
                      " after " + std::to_string(c) + " centres, but $natoms gives " +
                      std::to_string(natoms));
  };
  // b(0) is set in every mode when there is room for it; an empty span is accepted as long as the
  // mode records no further bounds.
  if (!b.empty()) b[0] = 0;
  if (mode == 1) {
    for (int c = 1; c <= natoms; ++c) {
      jfio::read_fixed_or_fail(unit, line, width, routine, "the centre lines");
      // A separator here is not a centre at the origin: the file has fewer
      // centres (or more molecules) than the caller reads.
      if (line[0] == '$')
        jfio::io_fail(routine, unit,
                      "Centre line " + std::to_string(c) + " expected, found \"" + rtrim(line) +
                          "\"");
      put(c, line);
    }
    if (b.size() < 2) jfio::io_fail(routine, unit, "No room for the molecule bounds");
    b[1] = natoms;
    // Mode 1 stops right after the last centre: "$end" is neither read nor required, and no "$"
    // line has been counted.
    return 0;
  }
  // c counts the centres and k the "$" lines met so far. Three centres, "$molecule", two centres
  // and "$end" give b[1] = 3, b[2] = 5 and the result 2.
  int c = 0, k = 0;
  for (;;) {
    const int rc = jfio::read_fixed(unit, line, width);
    ++n;
    if (rc == io::kEof) fatalerr(4, routine, "No End-Of-File marker ($end) found on <coord> file");
    if (rc != 0) jfio::io_fail(routine, unit, "Read error in the centre lines");
    if (line[0] == '$') {
      // Any other "$" line closes a molecule, whatever its word is; only "end" in characters 2-4
      // closes the list.
      const bool end = line.compare(1, 3, "end") == 0;
      if (end && c < natoms) count_fail("ends", c);
      ++k;
      if (mode >= 0) {
        if (std::size_t(k) >= b.size())
          jfio::io_fail(routine, unit, "More molecules than the molecule bounds can hold");
        b[std::size_t(k)] = c;
      }
      if (end) return k;
      continue;
    }
    // Reading goes on past centre natoms, because the "$" line that closes its molecule still has
    // to set a bound. One centre too many ends the read without `exact`: k then leaves out a
    // molecule whose closing line was not reached, and its bound stays unset.
    if (++c > natoms) {
      if (exact) count_fail("has one more centre", natoms);
      return k;
    }
    put(c, line);
  }
}

// Label and n values (x, y, z[, charge, mass]) of a centre line.
void parse_centre(int unit, const std::string& line, int n, std::string& label, double* v,
                  std::string_view routine) {
  jfio::FieldReader r(line);
  label = r.a(8);
  r.skip(2);
  bool ok = true;
  // The read stands to the left of &&, so every field is still taken in turn after a bad one, and
  // ok cannot become true again.
  for (int m = 0; m < n; ++m) ok = r.f(20, 14, v[m]) && ok;
  if (!ok) jfio::io_fail(routine, unit, "Unreadable centre line \"" + rtrim(line) + "\"");
}

// A null charges selects the short form with three values a line. Only charges is tested, so
// masses must be given whenever charges is. Labels and xyz need room for natoms centres, as no
// size is checked here.
void read_coord(int unit, int natoms, std::span<std::string> labels, double* xyz, int mode,
                std::span<int> b, double* charges, double* masses, std::string_view routine) {
  const bool full = charges != nullptr;
  read_centres(unit, natoms, mode, b, full ? 110 : 80, routine,
               [&](int c, const std::string& line) {
                 double v[5];
                 parse_centre(unit, line, full ? 5 : 3, labels[std::size_t(c - 1)], v, routine);
                 // Centre numbers are 1-based and the array is not: centre 2 fills xyz[3] to
                 // xyz[5].
                 for (int m = 0; m < 3; ++m) xyz[3 * (c - 1) + m] = v[m];
                 if (full) {
                   charges[c - 1] = v[3];
                   masses[c - 1] = v[4];
                 }
               });
}

}  // namespace

void WrCoord(int natoms, std::span<const std::string> labels, const double* xyz, int nmol,
             std::span<const int> b, const double* charges, const double* masses) {
  constexpr std::string_view kWr = "File IO routine <WrCoord>";
  write_coord(
      natoms, nmol, b,
      [&](int i, std::string& label, double* v) {
        label = labels[std::size_t(i - 1)];
        for (int m = 0; m < 3; ++m) v[m] = xyz[3 * (i - 1) + m];
        v[3] = charges[i - 1];
        v[4] = masses[i - 1];
      },
      kWr);
}

void RdCoord(int unit, int natoms, std::span<std::string> labels, double* xyz, int mode,
             std::span<int> b) {
  read_coord(unit, natoms, labels, xyz, mode, b, nullptr, nullptr, kRdCoord);
}

void RdCoordF(int unit, int natoms, std::span<std::string> labels, double* xyz, int mode,
              std::span<int> b, double* charges, double* masses) {
  read_coord(unit, natoms, labels, xyz, mode, b, charges, masses, kRdCoordF);
}

// Centres are matched by position in the list, not by label, so the file must hold them in the
// order of the atom records. Charges and labels in atoms are left as they are.
void GetCoord(int natoms, int ignored, int nshell, const int* inx, double* atoms,
              double* basdat) {
  std::vector<std::string> labels(std::size_t(std::max(natoms, 0)));
  std::vector<double> xyz(3 * labels.size());
  int b0[1];
  jfio::open_or_fail(1, jfio::job_file(".coord"), io::Status::Old, "File IO routine <GetCoord>");
  // A negative mode records nothing beyond b(0), so one element is enough for the bounds.
  RdCoord(1, natoms, labels, xyz.data(), -1, b0);
  jfio::close(1);
  for (int i = 0; i < natoms; ++i)
    for (int m = 0; m < 3; ++m) atoms[5 * i + 1 + m] = xyz[std::size_t(3 * i + m)];
  // This must follow the loop above, since the shells copy their positions from the refreshed atom
  // records.
  for (int s = 0; s < nshell; ++s) {
    const int* e = inx + 12 * s;
    const double* at = atoms + 5 * (e[1] - 1);
    // e[1] is the 1-based centre of the shell, and its primitives run from e[0] + 1 to e[4]. With
    // e[0] = 3 and e[4] = 6 these are 4, 5 and 6; primitive 4 starts at basdat[39] and gets its
    // position in basdat[49] to basdat[51].
    for (int p = e[0] + 1; p <= e[4]; ++p)
      for (int m = 0; m < 3; ++m) basdat[13 * (p - 1) + 10 + m] = at[1 + m];
  }
}

void WrGEOM(int natoms, int ndum1, int ndum2, const double* atoms, int nmol,
            std::span<const int> b, const double* masses, double charge, int multiplicity,
            int nalpha, int nbeta, int iprint, double distthr, double symthr, bool orient,
            bool cms, bool field, const double* fieldv) {
  const std::string control = jfio::job_file(".control");
  const int nbits = ivalexf(key::nbits) ? getivalf(key::nbits) : 0;
  const int ints = ivalexf(key::ints) ? getivalf(key::ints) : 0;
  // Fixed fields, not widened ones: cntrl_ndummy takes the counts from columns 10-13 and 16-19.
  // The key and two blanks fill columns 1-9, I4 fills 10-13, and two more blanks lead to 16.
  const std::string ndummy = "$ndummy  " + fmt::I(ndum1, 4) + "  " + fmt::I(ndum2, 4);
  // Everything is checked before the first change: a stop leaves the
  // earlier files as they were.
  if (nmol < 1 || natoms < 1)
    fatalerr(12, kWrGeom, "No molecule to write: centres and molecules", natoms, nmol);
  jfio::check_replaceable(control, kWrGeom);
  jfio::check_replaceable(jfio::job_file(".coord"), kWrGeom);
  constexpr int u = 1;
  if (!jfio::try_open(u, control, io::Status::Old)) {
    // New file: the molecule keys in their own layouts. Keys read back
    // free-format get a wider field when the value needs one.
    if (io::file_exists(control)) fatalerr(0, kWrGeom, "Unable to read " + control);
    std::vector<std::string> l;
    l.push_back("$natoms  " + jfio::iwide(natoms, 4));
    if (ndum1 + ndum2 > 0) l.push_back(ndummy);
    l.push_back("$nmol " + jfio::iwide(nmol, 4));
    l.push_back("$charge " + jfio::fwide(charge, 12, 6));
    l.push_back("$multiplicity " + jfio::iwide(multiplicity, 4));
    l.push_back("$nalpha " + jfio::iwide(nalpha, 4));
    l.push_back("$nbeta  " + jfio::iwide(nbeta, 4));
    l.push_back("$sym_threshold " + jfio::fwide(symthr, 9, 6));
    // The two switches are keys without a value, written only when orient or cms is off.
    if (!orient) l.push_back("$noorient");
    if (!cms) l.push_back("$nocms");
    l.push_back("$dist_print_thresh " + jfio::fwide(distthr, 9, 6));
    l.push_back("$print  " + jfio::iwide(iprint, 2));
    if (field)
      l.push_back("$field  " + fmt::F(fieldv[0], 10, 6) + fmt::F(fieldv[1], 10, 6) +
                  fmt::F(fieldv[2], 10, 6));
    l.push_back("$nbits  " + jfio::iwide(nbits, 4));
    l.push_back("$intsize  " + jfio::iwide(ints, 4));
    l.push_back("$end");
    jfio::replace_file(control, l, kWrGeom);
  } else {
    cntrl_has(u, 4, "$end");  // no "$end": the stop comes before any change
    const double r0 = 0.0;
    auto wi = [&](int L, const char* key, int v) { wrcntrl(u, L, key, 1, v, r0, ""); };
    auto wr = [&](int L, const char* key, double v) { wrcntrl(u, L, key, 2, 0, v, ""); };
    // Type 0 writes the bare key and -1 deletes it, so a switch set by an earlier job disappears
    // when it no longer applies.
    auto flag = [&](int L, const char* key, bool on) { wrcntrl(u, L, key, on ? 0 : -1, 0, r0, ""); };
    wi(7, "$natoms", natoms);
    // The last argument deletes the line when there are no dummy centres, so that the counts of an
    // earlier molecule do not stay behind.
    cntrl_replace(u, 7, "$ndummy", {ndummy}, ndum1 + ndum2 <= 0);
    wi(5, "$nmol", nmol);
    wr(7, "$charge", charge);
    wi(13, "$multiplicity", multiplicity);
    wi(7, "$nalpha", nalpha);
    // The seventh character is the blank after the key, which keeps a longer key with the same
    // beginning from matching.
    wi(7, "$nbeta ", nbeta);
    wr(14, "$sym_threshold", symthr);
    flag(9, "$noorient", !orient);
    flag(6, "$nocms", !cms);
    // A threshold that is not positive removes the key instead of storing the value.
    if (distthr > 0)
      wr(18, "$dist_print_thresh", distthr);
    else
      flag(18, "$dist_print_thresh", false);
    wi(6, "$print", iprint);
    if (field) {
      WrFIELD(u, fieldv);
    } else if (!loop_running("nump")) {
      // A field applies only to the job whose deck asks for it: the state of
      // an earlier job's nump loop (stopped half way) goes.
      if (cntrl_has(u, 5, "$pol ")) flag(5, "$pol ", false);
      if (cntrl_has(u, 6, "$field")) flag(6, "$field", false);
    }
    wi(6, "$nbits", nbits);
    wi(8, "$intsize", ints);
  }
  jfio::close(u);

  write_coord(
      natoms, nmol, b,
      [&](int i, std::string& label, double* v) {
        // The record has the charge first, whereas the file line has it after the position, hence
        // v[3] = rec[0]. The masses come from their own array.
        const double* rec = atoms + 5 * (i - 1);
        label = atom_label(rec);
        for (int m = 0; m < 3; ++m) v[m] = rec[1 + m];
        v[3] = rec[0];
        v[4] = masses[i - 1];
      },
      kWrGeom);
}

void RdGEOM(int& natoms, int& ndum1, int& ndum2, std::span<double> atoms,
            std::span<double> masses, int& nmol, std::span<int> b, double& charge,
            int& multiplicity) {
  constexpr int u = 1;
  if (!jfio::try_open(u, jfio::job_file(".control"), io::Status::Old))
    fatalerr(9, kRdGeom, "GEOM=READ Specified but old <control> File Does Not Exist");
  int iv = 0;
  double rv = 0;
  std::string cv;
  rdcntrl(u, 7, "$natoms", 1, natoms, rv, cv);
  cntrl_ndummy(u, ndum1, ndum2);
  rdcntrl(u, 7, "$charge", 2, iv, charge, cv);
  rdcntrl(u, 13, "$multiplicity", 1, multiplicity, rv, cv);
  jfio::close(u);

  if (!jfio::try_open(u, jfio::job_file(".coord"), io::Status::Old))
    fatalerr(10, kRdGeom, "GEOM=READ Specified but old <coord> File Does Not Exist");
  // natoms comes from the file, so the arrays are measured before the first centre is stored: 30
  // centres need 150 words in atoms and 30 in masses. The room in b is checked during the read.
  if (natoms < 0 || atoms.size() < 5 * std::size_t(natoms) || masses.size() < std::size_t(natoms))
    fatalerr(11, kRdGeom, "The old <control> file gives more centres than the arrays hold",
             natoms, int(masses.size()));
  // The mode follows nmol as it came in: negative records no bounds, otherwise each "$" line sets
  // one. The final true makes a list longer than $natoms a stop, so both files must agree on the
  // count.
  const int k = read_centres(u, natoms, nmol < 0 ? -1 : 0, b, 110, kRdCoord,
                             [&](int c, const std::string& line) {
                               std::string label;
                               double v[5];
                               parse_centre(u, line, 5, label, v, kRdCoord);
                               double* rec = atoms.data() + 5 * (c - 1);
                               rec[0] = v[3];
                               for (int m = 0; m < 3; ++m) rec[1 + m] = v[m];
                               set_atom_label(rec, label);
                               masses[std::size_t(c - 1)] = v[4];
                             },
                             true);
  jfio::close(u);
  // An exact read returns only at "$end", so k is the number of molecules: one "$molecule" and the
  // "$end" give 2.
  if (nmol != -1) nmol = k;
  // Comes last because it is handed the filled atom records and needs unit 1, which was closed
  // just before.
  RdBasPsp(u, atoms.data(), natoms);
}

}  // namespace xal
