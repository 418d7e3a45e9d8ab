/*
 * Writes a job's basis set to its text file, reads it back into shell and primitive arrays, and
 * lowers nuclear charges where pseudopotentials replace core electrons. WrBasCtl stores a block of
 * shells once per distinct atom label, and read_basis expands such a block onto the atoms that
 * carry the label. The other basis readers go through read_basis, with basis_fit running it as a
 * dry count that earlier_basis_sizes compares with the file's header. Section reads continue from
 * where rdcntrl leaves the unit, so nothing may read or rewind it in between. Atom numbers count
 * from 1 throughout.
 */
#include "jobfiles/basfiles.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/pool.h"
#include "framework/shelltypes.h"
#include "framework/textutil.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/fileio.h"

namespace xal {
namespace {

constexpr std::string_view kWr = "File IO routine <WrBasCtl>";
constexpr std::string_view kRd = "File IO routine <RdBASIS>";
constexpr std::string_view kCrd = "File IO routine <RdBasCrd>";
constexpr std::string_view kPsp = "File IO routine <RdBasPsp>";

constexpr int kLine = 136;       // columns of a basis-file line
// Together with the exponent and three coordinates these make the 13 doubles of a primitive row:
// the exponent at 0, coefficients at 1 to 9, x, y, z at 10 to 12.
constexpr int kMaxContr = 9;     // coefficients a line can hold

// Labels of the real atoms from the $coordinates section of the open unit.
std::vector<std::string> coord_labels(int unit, int nreal, int nmol) {
  int iv = 0;
  double rv = 0;
  std::string cv, line;
  rdcntrl(unit, 12, "$coordinates", 0, iv, rv, cv);
  std::vector<std::string> labels;
  if (nmol == 1) {
    for (int i = 0; i < nreal; ++i) {
      jfio::read_fixed_or_fail(unit, line, 80, kWr, "the centre labels of the <coord> file");
      labels.push_back(line.substr(0, 8));
    }
    return labels;
  }
  // With several molecules the section has further "$" lines between the atoms, so the labels are
  // collected up to "$end" instead of by count. "$end" must be tested before the general "$" skip,
  // which would otherwise swallow it.
  for (;;) {
    jfio::read_fixed_or_fail(unit, line, 80, kWr, "the centre labels of the <coord> file");
    if (line.compare(0, 4, "$end") == 0) break;
    if (line[0] == '$') continue;
    labels.push_back(line.substr(0, 8));
  }
  // A surplus is accepted here; WrBasCtl uses the first nreal labels.
  if (int(labels.size()) < nreal)
    jfio::io_fail(kWr, unit, "The <coord> file holds fewer centres than the <control> file");
  return labels;
}

// v in w columns: Fw.7 when that reads back as v (or does not fit: the
// asterisks stop the reader); else the fewest further decimals that read
// back as v, at most as many as the field holds (a fraction drops its
// leading zero for one more). So a number of a library line (up to nine
// decimals in ten columns) comes back from the file as it was read.
std::string basis_number(double v, int w) {
  const auto reads_back = [v](const std::string& t) {
    return std::strtod(t.c_str(), nullptr) == v;
  };
  const std::string f7 = fmt::F(v, w, 7);
  // Asterisks are returned as they are, so the loop below starts from a number whose integer part
  // fits the field, which also keeps the 17 decimals within buf.
  if (f7.find('*') != std::string::npos || reads_back(f7)) return f7;
  std::string best = f7;
  // For 0.123456789 in 10 columns, F10.7 gives 0.1234568, which does not read back. Eight decimals
  // give 0.12345679, still different; nine need 11 characters, drop the leading zero and give
  // .123456789, which does. For 1/3 nothing reads back, and .333333333 is returned as the longest
  // text that fits.
  for (int d = 8; d <= 17; ++d) {
    std::array<char, 64> buf{};
    std::snprintf(buf.data(), buf.size(), "%.*f", d, v);
    std::string t = buf.data();
    // Erasing the first '0' also handles negative fractions: "-0.5" becomes "-.5", which strtod
    // reads as the same number.
    if (int(t.size()) > w && (t.starts_with("0.") || t.starts_with("-0.")))
      t.erase(t.find('0'), 1);
    if (int(t.size()) > w) break;
    best = std::string(std::size_t(w) - t.size(), ' ') + t;
    if (reads_back(t)) break;
  }
  return best;
}

// The columns must agree with what read_basis cuts out. Counted from 0, the type word or blanks
// take 0 to 5, the exponent 6 to 25, the first coefficient ends at 37, and further ones fill
// 12-column fields from 38. Nine coefficients end at column 133, inside kLine.
std::string prim_line(bool first, int type, const double* row, int ncoef) {
  std::string s = first ? pad(kShellTypeWord[std::size_t(type - 1)], 3) + "   " : "      ";
  s += basis_number(row[0], 20);
  for (int c = 0; c < ncoef; ++c) s += "  " + basis_number(row[1 + c], 10);
  return s;
}

// The $basis section reader: fills shells (4 per shell) and basdat (13 per
// primitive) and returns the counts in fit. With count_only nothing is
// stored (shells, basdat and coords are not used).
void read_basis(int iunit, int natoms, std::span<const std::string> labels, const double* coords,
                std::span<int> atomlist, std::span<int> shells, std::span<double> basdat,
                BasisFit& fit, bool count_only = false) {
  // Works in one pass: a "for" line selects the atoms, a type line opens a shell, and its
  // primitives are stored for the first selected atom. When the shell closes, close_shell repeats
  // it for the remaining atoms.
  std::vector<std::string> clean(std::size_t(std::max(natoms, 0)));
  cleanlab(natoms, labels, clean);
  int iv = 0;
  double rv = 0;
  std::string cv;
  rdcntrl(iunit, 6, "$basis", 0, iv, rv, cv);

  fit = BasisFit{};
  // Both names refer into fit, so the running counts double as the write positions in shells and
  // basdat and are already in place on return.
  int& nshell = fit.nshell;
  int& nrow = fit.nprim;
  std::vector<char> covered(clean.size(), 0);
  // Takes the rows of a counting run, so that primitive can write without testing for an absent
  // basdat.
  double spare_row[13];
  int natl = 0;  // atoms in atomlist
  // The shell being read.
  int type = 0, nprim = 0, first_row = 0, ngc = 0;

  // Checks the room before handing out row r, counted from 0: a basdat of 26 doubles serves rows 0
  // and 1, and row 2 stops the run because it needs 39.
  auto row_ptr = [&](int r) -> double* {
    if (count_only) return spare_row;
    if (std::size_t(13) * std::size_t(r + 1) > basdat.size())
      fatalerr(2, kRd, "More primitives on the basis file than the basis arrays hold", r + 1,
               int(basdat.size() / 13));
    return basdat.data() + 13 * std::size_t(r);
  };
  // Records the current type, nprim and ngc for one atom, so it must run before close_shell clears
  // them. A shell with ngc further coefficient columns stands for ngc + 1 contractions, and its
  // functions are counted that many times.
  auto add_shell = [&](int atom) {
    covered[std::size_t(atom - 1)] = 1;
    fit.nfun += (long long)shell_functions(type) * (ngc + 1);
    if (count_only) {
      ++nshell;
      return;
    }
    if (std::size_t(4) * std::size_t(nshell + 1) > shells.size())
      fatalerr(3, kRd, "More shells on the basis file than the shell list holds", nshell + 1,
               int(shells.size() / 4));
    int* s = shells.data() + 4 * nshell++;
    s[0] = type;
    s[1] = nprim;
    s[2] = atom;
    s[3] = ngc;
  };
  // Rows stay in the order of the shells: a shell of 3 primitives on two atoms fills rows 0 to 2
  // for the first and 3 to 5 for the second, adding 2 shells and 6 primitives. Calling it with no
  // shell open changes nothing, because nprim is then 0.
  auto close_shell = [&] {
    if (nprim > 0 && natl > 0) {
      add_shell(atomlist[0]);
      // Exponent plus ngc + 1 coefficients. The minimum of 3 is for SP shells, which leave ngc at
      // 0 but have two coefficients.
      const int keep = std::max(ngc + 2, 3);
      for (int a = 1; a < natl; ++a) {
        if (count_only) {
          nrow += nprim;
          add_shell(atomlist[std::size_t(a)]);
          continue;
        }
        // Copies differ from the first atom's rows in their centre alone.
        const double* xyz = coords + 3 * (atomlist[std::size_t(a)] - 1);
        for (int p = 0; p < nprim; ++p) {
          double* to = row_ptr(nrow);
          const double* from = basdat.data() + 13 * std::size_t(first_row + p);
          std::fill_n(to, 13, 0.0);
          std::copy_n(from, keep, to);
          std::copy_n(xyz, 3, to + 10);
          ++nrow;
        }
        add_shell(atomlist[std::size_t(a)]);
      }
    }
    nprim = 0;
    type = 0;
  };
  auto bad = [&](const std::string& line) {
    jfio::io_fail(kRd, iunit, "Unreadable basis line \"" + rtrim(line) + "\"");
  };
  auto primitive = [&](const std::string& line) {
    double v[1 + kMaxContr] = {};
    int count = 0;
    // An SP line holds an exponent and exactly two coefficients, read freely spaced after the type
    // word, and leaves ngc at 0.
    if (type == kShellSP) {
      ListReader r(std::string_view(line).substr(4, 76));
      for (int m = 0; m < 3; ++m)
        if (r.next_real(v[m]) != 0) bad(line);
    } else {
      // These 34 columns end at 37, just before the first of the 12-column fields, so a further
      // coefficient cannot be taken for the first one.
      ListReader r(std::string_view(line).substr(4, 34));
      if (r.next_real(v[0]) != 0 || r.next_real(v[1]) != 0) bad(line);
      // Further coefficients, one per 12-column field up to the first
      // empty or unreadable one (a coefficient of 0 counts).
      for (int m = 0; m < kMaxContr - 1; ++m) {
        ListReader f(std::string_view(line).substr(38 + 12 * std::size_t(m), 12));
        if (f.next_real(v[2 + m]) != 0) break;
        ++count;
      }
      // Set anew by every non-SP line, so the last primitive of a shell decides the value that
      // add_shell records.
      ngc = count;
    }
    // Only a positive exponent gives a function, and the writer's F20.7
    // field holds no larger one than this.
    if (!(v[0] > 0.0))
      jfio::io_fail(kRd, iunit, "The exponent of basis line \"" + rtrim(line) + "\" is not positive");
    if (fmt::F(v[0], 20, 7).find('*') != std::string::npos)
      jfio::io_fail(kRd, iunit,
                    "The exponent of basis line \"" + rtrim(line) +
                        "\" is more than the basis file holds (F20.7)");
    // Comes after the checks above, so an unreadable line stops the run even in a block that is
    // not used.
    if (natl == 0) return;  // a block no atom of the molecule carries
    // Remembers where the shell starts, before nrow moves on; close_shell copies from here.
    if (nprim == 0) first_row = nrow;
    double* row = row_ptr(nrow++);
    std::fill_n(row, 13, 0.0);
    // Copies all nine coefficient places; v starts as zeros, so places the line did not fill are
    // stored as 0.
    std::copy_n(v, 1 + kMaxContr, row);
    // basis_fit passes null coordinates, so a counting run must not reach this copy.
    if (!count_only) std::copy_n(coords + 3 * (atomlist[0] - 1), 3, row + 10);
    ++nprim;
  };

  std::string line;
  bool in_shell = false, seen_for = false;
  // The offset is 1 for the line after "$basis". earlier_basis_sizes adds the line number of
  // "$basis" to turn it into a file line.
  for (int offset = 1;; ++offset) {
    jfio::read_fixed_or_fail(iunit, line, kLine, kRd, "the $basis section");
    if (line.compare(0, 3, "for") == 0) {
      seen_for = true;
      // The shell must be closed before atomlist is refilled, since it belongs to the atoms of the
      // previous "for" line.
      close_shell();
      in_shell = false;
      // Atoms are matched on the first four characters of the cleaned label, although the writer
      // puts out eight.
      const std::string want = line.substr(10, 4);
      natl = 0;
      for (int a = 0; a < natoms; ++a)
        if (clean[std::size_t(a)].compare(0, 4, want) == 0) {
          if (std::size_t(natl) >= atomlist.size())
            fatalerr(4, kRd, "Atom list too short", natl + 1, int(atomlist.size()));
          atomlist[std::size_t(natl++)] = a + 1;
        }
      // Keeps the first label without an atom. This is no error here: the block is parsed and
      // dropped, and the caller decides what it means.
      if (natl == 0 && fit.stray_label.empty()) {
        fit.stray_label = rtrim(line.substr(10, 8));
        fit.stray_offset = offset;
      }
    } else if (line[0] == '$') {
      // Any "$" line ends the section. The last shell is still open at this point and has to be
      // stored before looking for atoms that received none.
      close_shell();
      for (std::size_t a = 0; a < covered.size() && fit.bare_atom == 0; ++a)
        if (covered[a] == 0) fit.bare_atom = int(a) + 1;
      return;
    } else if (line[0] == ' ') {
      // A line starting with a blank continues the open shell; directly after a "for" line there
      // is none, and the line is refused.
      if (!in_shell) bad(line);
      primitive(line);
    } else {
      // Must precede the change of type and ngc, which still describe the previous shell. The line
      // that names a type also carries the shell's first primitive.
      close_shell();
      const std::string word = line.substr(0, 3);
      const int t = shell_type_of(word);
      if (t == 0) fatalerr(1, kRd, "Unknown basis function type: " + word);
      if (t == kShellSphericalI)
        fatalerr(7, kRd,
                 "spherical i functions (type i) are not supported: they have no spherical "
                 "transformation; use i28");
      // Before any "for" line natl is 0, so such a shell is not stored; its position is kept for
      // earlier_basis_sizes to report.
      if (!seen_for && fit.orphan_offset == 0) fit.orphan_offset = offset;
      type = t;
      ngc = 0;
      in_shell = true;
      primitive(line);
    }
  }
}

}  // namespace

// The basis goes out once per distinct label, taken from the first atom that has it, while the
// three header counts are written as passed in. The previous file is copied to .basis2 before the
// new one replaces it, because RdBasPsp later looks there for centres that used to have a
// pseudopotential.
void WrBasCtl(int nbf, int ncs, int nprim, int npsp, std::span<int> iwork, const int* inx,
              const double* basdat, std::string_view basname, int ipsp) {
  constexpr int u = 1;
  int natoms = 0, nmol = 0, nd1 = 0, nd2 = 0, iv = 0;
  double rv = 0;
  std::string cv;
  jfio::open_or_fail(u, jfio::job_file(".control"), io::Status::Old, kWr);
  rdcntrl(u, 7, "$natoms", 1, natoms, rv, cv);
  cntrl_ndummy(u, nd1, nd2);
  rdcntrl(u, 5, "$nmol", 1, nmol, rv, cv);
  wrcntrl(u, 6, "$basis", 3, iv, rv, basname.substr(0, std::min<std::size_t>(20, basname.size())));
  jfio::close(u);
  const int nreal = natoms - nd1 - nd2;

  jfio::open_or_fail(u, jfio::job_file(".coord"), io::Status::Old, kWr);
  const std::vector<std::string> raw = coord_labels(u, nreal, nmol);
  jfio::close(u);
  std::vector<std::string> clean(std::size_t(std::max(nreal, 0)));
  cleanlab(nreal, raw, clean);

  // Representative (first) atom of each distinct cleaned label, in order.
  if (iwork.size() < std::size_t(std::max(nreal, 0)))
    fatalerr(5, kWr, "Work list shorter than the number of atoms", int(iwork.size()), nreal);
  // 0 means not yet grouped. Labels h, o, h give groups 1, 2, 1 and iwork 1, 2: the shells of
  // atoms 1 and 2 are written, and a reader gives atom 3 those of atom 1.
  std::vector<int> group(std::size_t(std::max(nreal, 0)), 0);
  int ngroups = 0;
  for (int i = 0; i < nreal; ++i) {
    if (group[std::size_t(i)] != 0) continue;
    group[std::size_t(i)] = ++ngroups;
    iwork[std::size_t(ngroups - 1)] = i + 1;
    for (int j = i + 1; j < nreal; ++j)
      if (clean[std::size_t(j)] == clean[std::size_t(i)]) group[std::size_t(j)] = ngroups;
  }

  const std::string basis = jfio::job_file(".basis");
  if (io::file_exists(basis)) CopyTxt(basis, jfio::job_file(".basis2"));

  // The lines are written beside the file and renamed over it, so that a
  // run stopped or killed while writing leaves the earlier file whole.
  std::vector<std::string> out;
  out.push_back("$nbasis " + jfio::iwide(nbf, 6));
  out.push_back("$nshell " + jfio::iwide(ncs, 6));
  out.push_back("$nprim  " + jfio::iwide(nprim, 6));
  if (npsp > 0) {
    io::rewind(ipsp);
    std::string line;
    // Skips the three lines that stand above the rows of the table.
    for (int k = 0; k < 3; ++k)
      jfio::read_fixed_or_fail(ipsp, line, 256, kWr, "the pseudopotential table");
    out.push_back("$npseud " + jfio::iwide(npsp, 6));
    for (int n = 0; n < npsp; ++n) {
      jfio::read_fixed_or_fail(ipsp, line, 256, kWr, "the pseudopotential table");
      ListReader r(line);
      int lmax = 0, core = 0, centre = 0;
      if (r.next_int(lmax) != 0 || r.next_int(core) != 0 || r.next_int(centre) != 0)
        jfio::io_fail(kWr, ipsp, "Unreadable pseudopotential row \"" + rtrim(line) + "\"");
      // The table row has the core electrons before the centre; the file has the centre first,
      // which is the order psp_core_electrons reads.
      out.push_back(" " + fmt::I(centre, 4) + " " + fmt::I(core, 4));
    }
  }
  out.push_back("$basis");
  for (int k = 0; k < ngroups; ++k) {
    const int rep = iwork[std::size_t(k)];
    bool header = false;
    for (int s = 0; s < ncs; ++s) {
      const int* e = inx + 12 * s;
      if (e[1] != rep) continue;
      // The "for" line waits for the first shell, so an atom without shells leaves no empty block.
      if (!header) {
        out.push_back("for       " + jfio::padto(clean[std::size_t(rep - 1)], 8));
        header = true;
      }
      const int type = e[11];
      const int ncoef = type == kShellSP ? 2 : std::min(e[3] + 1, kMaxContr);
      // e[0] is the number of primitives before the shell and e[4] its last one, counted from 1.
      // With 3 and 6 the rows 4, 5 and 6 are written, and row 4 carries the type word.
      for (int p = e[0] + 1; p <= e[4]; ++p)
        out.push_back(prim_line(p == e[0] + 1, type, basdat + 13 * (p - 1), ncoef));
    }
  }
  out.push_back("$end");
  jfio::replace_file(basis, out, kWr);
}

// The coordinates are read first because read_basis copies them into the primitive rows. The
// caller allocates from known sizes: nprim bounds basdat during the read, and the shell count is
// compared afterwards.
void RdBasCrd(int natoms, int ncs, int nprim, std::span<int> shells, double* basdat) {
  constexpr int u = 1;
  const std::size_t n = std::size_t(std::max(natoms, 0));
  std::vector<std::string> labels(n);
  std::vector<double> xyz(3 * n);
  std::vector<int> atomlist(n);
  int b0[1];
  jfio::open_or_fail(u, jfio::job_file(".coord"), io::Status::Old, kCrd);
  RdCoord(u, natoms, labels, xyz.data(), -1, b0);
  jfio::close(u);
  jfio::open_or_fail(u, jfio::job_file(".basis"), io::Status::Old, kCrd);
  BasisFit fit;
  read_basis(u, natoms, labels, xyz.data(), atomlist, shells,
             std::span<double>(basdat, 13 * std::size_t(std::max(nprim, 0))), fit);
  jfio::close(u);
  if (fit.nshell != ncs)
    fatalerr(6, kCrd, "Number of shells on <basis> file differs from the basis", fit.nshell, ncs);
}

// Reads from a unit the caller has opened and leaves it open. The counts and mismatch marks in fit
// are not passed on; basis_fit returns them.
void RdBASIS(int iunit, int natoms, std::span<const std::string> labels, const double* coords,
             std::span<int> atomlist, std::span<int> shells, std::span<double> basdat) {
  BasisFit fit;
  read_basis(iunit, natoms, labels, coords, atomlist, shells, basdat, fit);
}

// The null coordinates and empty spans are allowed because count_only keeps read_basis from
// touching them. The atom list is still needed, since the counts depend on how many atoms share a
// label.
BasisFit basis_fit(int iunit, int natoms, std::span<const std::string> labels) {
  std::vector<int> atomlist(std::size_t(std::max(natoms, 0)));
  BasisFit fit;
  read_basis(iunit, natoms, labels, nullptr, atomlist, {}, {}, fit, true);
  return fit;
}

// Reads the three header counts, expands the $basis section over the present molecule, and returns
// the sizes when both agree. The tests run from specific causes to the plain count comparison, so
// that the message names the lost line or foreign label instead of just a wrong total.
BasisSizes earlier_basis_sizes(int natoms, std::string_view routine, int errnum) {
  constexpr int u = 1;
  const std::string path = jfio::job_file(".basis");
  const auto stop = [&](int line, const std::string& why) {
    fatalerr(errnum, routine,
             path + (line > 0 ? ", line " + std::to_string(line) : std::string()) + ": " + why);
  };
  // The header lines and the line of "$basis", numbered from 1.
  struct Count {
    std::string_view key, what;
    int* value;
    int line;
  };
  BasisSizes z;
  // The order must match given[] below, which is compared entry by entry.
  Count counts[] = {{"$nbasis", "basis functions", &z.nbf, 0},
                    {"$nshell", "shells", &z.nshell, 0},
                    {"$nprim", "primitives", &z.nprim, 0}};
  int basis_line = 0;
  jfio::open_or_fail(u, path, io::Status::Old, routine);
  {
    std::string line;
    // Ends at "$basis", so a count line standing after it is treated as absent. The first line
    // found for a key is the one used.
    for (int n = 1; basis_line == 0 && io::read_line(u, line) == 0; ++n) {
      if (jfio::key_matches(line, 6, "$basis")) basis_line = n;
      for (Count& c : counts) {
        if (c.line != 0 || !jfio::key_matches(line, int(c.key.size()), c.key)) continue;
        c.line = n;
        ListReader r(std::string_view(line).substr(c.key.size()));
        if (r.next_int(*c.value) != 0 || *c.value < 1)
          stop(n, "its " + std::string(c.key) + " line \"" + rtrim(line) + "\" holds no count of " +
                      std::string(c.what) + ": the file is damaged");
      }
    }
  }
  for (const Count& c : counts)
    if (c.line == 0)
      stop(0, "there is no " + std::string(c.key) + " line before \"$basis\": it is not the basis file "
                  "of an earlier job, or it is damaged");
  if (basis_line == 0) stop(0, "there is no \"$basis\" line: the file is damaged");
  // The loop above has already read past "$basis", which read_basis has to find again.
  io::rewind(u);
  const std::size_t n = std::size_t(std::max(natoms, 0));
  std::vector<std::string> labels(n);
  {
    // Unit 1 still holds the basis file, so the coordinates need a unit of their own.
    constexpr int c = 2;
    std::vector<double> xyz(3 * n);
    int b0[1];
    jfio::open_or_fail(c, jfio::job_file(".coord"), io::Status::Old, routine);
    RdCoord(c, natoms, labels, xyz.data(), -1, b0);
    jfio::close(c);
  }
  const BasisFit fit = basis_fit(u, natoms, labels);
  jfio::close(u);
  if (fit.orphan_offset != 0)
    stop(basis_line + fit.orphan_offset,
         "a shell stands before the first \"for\" line, so it belongs to no atom: a \"for\" line "
         "is lost and the file is damaged");
  if (!fit.stray_label.empty())
    stop(basis_line + fit.stray_offset,
         "no atom of this molecule is labelled " + fit.stray_label +
             ": the file belongs to another molecule");
  if (fit.bare_atom != 0)
    stop(0, "its $basis section (from line " + std::to_string(basis_line) +
                ") gives no shell to atom " + std::to_string(fit.bare_atom) + " (" +
                rtrim(labels[std::size_t(fit.bare_atom - 1)]) +
                "): a \"for\" line is lost, or the file belongs to another molecule");
  const long long given[] = {fit.nfun, fit.nshell, fit.nprim};
  for (int k = 0; k < 3; ++k)
    if (*counts[k].value != given[k])
      stop(counts[k].line, "its " + std::string(counts[k].key) + " line gives " +
                               std::to_string(*counts[k].value) + " " + std::string(counts[k].what) +
                               " where its $basis section (from line " + std::to_string(basis_line) +
                               ") gives the " + std::to_string(natoms) + " atoms of this molecule " +
                               std::to_string(given[k]) +
                               ": a line is lost or damaged, or the file belongs to another molecule");
  return z;
}

void get_psp_centre(const double* table, int maxlpsp, int npsp, int n, int& centre) {
  if (n < 1 || n > npsp) fatalerr(1, "get_psp_centre", "n is out of range", n, npsp);
  // A row takes maxlpsp + 6 places. With maxlpsp 4 the second row's centre is at 10 + 3 = 13.
  igetat(table, (n - 1) * (maxlpsp + 6) + 3, centre);
}

// Sets the charge from the element symbol, not from the charge already there, so repeated calls do
// not subtract the core twice. A gold atom with 60 core electrons gets 79 - 60 = 19; without a row
// for the centre core stays 0 and the full 79 is restored.
void pspzeff(int icentre, const double* ecpdat, int maxlpsp, int npsp, double* atoms) {
  int core = 0;
  for (int n = 0; n < npsp; ++n) {
    int centre = 0;
    igetat(ecpdat, n * (maxlpsp + 6) + 3, centre);
    if (centre == icentre) igetat(ecpdat, n * (maxlpsp + 6) + 2, core);
  }
  double* rec = atoms + 5 * (icentre - 1);
  std::string sym = atom_label(rec).substr(0, 2);
  int z = -1;
  symtoz(sym, z);
  rec[0] = double(z - core);
}

// Sets charges for the centres in the current table, then for those listed in the two basis files.
// The second step gives an atom its full charge back when a file still lists it but the table no
// longer does. With npsp 0 the table stays null, and pspzeff's loop does not reach it.
void RdBasPsp(int iunit, double* atoms, int natoms) {
  if (!ivalexf(key::npsp)) setival(key::npsp, 0);
  const int npsp = getivalf(key::npsp);
  const double* table = nullptr;
  int maxl = 0;
  auto centre_ok = [&](int c) {
    if (c < 1 || c > natoms)
      fatalerr(1, kPsp, "Pseudopotential centre outside the molecule", c, natoms);
  };
  if (npsp != 0) {
    table = bl(getivalf(key::iiecpdat));
    maxl = getivalf(key::maxlpsp);
    for (int n = 1; n <= npsp; ++n) {
      int c = 0;
      get_psp_centre(table, maxl, npsp, n, c);
      centre_ok(c);
      pspzeff(c, table, maxl, npsp, atoms);
    }
  }
  for (const char* ext : {".basis", ".basis2"}) {
    const std::string path = jfio::job_file(ext);
    if (!io::file_exists(path) || !jfio::try_open(iunit, path, io::Status::Old)) continue;
    // .basis2 only keeps an older basis; one cut short (empty, no "$end")
    // lists nothing to use, and the next basis card writes it anew.
    if (std::string_view(ext) == ".basis2" && !cntrl_has_anywhere(iunit, 4, "$end")) {
      jfio::close(iunit);
      warnmsg(kPsp, "WARNING - " + path +
                        " ends without $end (cut short, as a run killed while writing it leaves "
                        "it): not read; the next basis card writes it anew");
      continue;
    }
    std::vector<int> listed;
    psp_core_electrons(iunit, natoms, kPsp, &listed);
    // The file supplies the centres alone; the core electrons come from the table.
    // psp_core_electrons has checked the range, which pspzeff relies on when it indexes atoms.
    for (int c : listed) pspzeff(c, table, maxl, npsp, atoms);
    jfio::close(iunit);
  }
}

// Returns core electrons per atom, 0 where none are listed, and all zeros when there is no $npseud
// section. If a centre appears twice, its last line gives the value, while listed receives both
// entries in file order.
std::vector<int> psp_core_electrons(int iunit, int natoms, std::string_view routine,
                                    std::vector<int>* listed) {
  std::vector<int> core(std::size_t(std::max(natoms, 0)), 0);
  if (listed != nullptr) listed->clear();
  if (!cntrl_has(iunit, 7, "$npseud")) return core;
  int cnt = 0;
  double rv = 0;
  std::string cv, line;
  rdcntrl(iunit, 7, "$npseud", 1, cnt, rv, cv);
  for (int k = 0; k < cnt; ++k) {
    jfio::read_fixed_or_fail(iunit, line, 80, routine, "the $npseud lines");
    ListReader r(line);
    int centre = 0, electrons = 0;
    if (r.next_int(centre) != 0 || r.next_int(electrons) != 0)
      jfio::io_fail(routine, iunit, "Unreadable $npseud line \"" + rtrim(line) + "\"");
    if (centre < 1 || centre > natoms)
      jfio::io_fail(routine, iunit,
                    "Pseudopotential centre outside the molecule in the $npseud line \"" +
                        rtrim(line) + "\" (" + std::to_string(natoms) + " atoms)");
    core[std::size_t(centre - 1)] = electrons;
    if (listed != nullptr) listed->push_back(centre);
  }
  return core;
}

}  // namespace xal
