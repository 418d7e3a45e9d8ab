// The options file's sections: extra bonds, dummy atoms, fixed atoms and
// the fixed surface atoms.
#include <algorithm>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/listread.h"
#include "framework/textutil.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/jobs/optfile.h"
#include "optimizer/intcoords/optimizer.h"

namespace xal {
namespace {

// Turns the sections of the options file into integer arrays: a symmetric bond matrix, a table of
// dummy atoms and one flag per Cartesian component for fixed atoms. Each reader opens the file for
// itself, finds its section and stops the run on bad data; only RdCONNECT accepts a file without
// its section. The others rely on line counts from the caller. RdOPTFIX and RdOPTSURF take nfix as
// a number of lines and give it back as the number of fixed components, so the value returned must
// not be used again as a line count.
constexpr std::string_view kModule = "OPTIMIZE module";
constexpr std::string_view kFixModule = "OPTIMIZATION module";

// Bonds of atom i to the partners w up to the first 0, into ic(natoms,
// natoms); atoms outside 1..natoms are fatal 37 with the section line.
void enter_bonds(int natoms, int i, std::span<const int> w, int lineno, std::span<int> ic) {
  const std::size_t n = std::size_t(natoms);
  for (int k : w) {
    if (k == 0) break;
    // Atom i is checked only together with a nonzero partner, so a line without partners adds
    // nothing and raises no error, even with i = 0.
    if (i < 1 || i > natoms || k < 1 || k > natoms)
      fatalerr(37, kModule, "Connectivity Data (Line # given) Contains too Large Entry", lineno,
               natoms);
    // Both halves are set, which keeps the matrix symmetric: with 3 atoms, a bond 1-3 sets
    // elements 6 and 2.
    ic[std::size_t(i - 1) + n * std::size_t(k - 1)] = 1;
    ic[std::size_t(k - 1) + n * std::size_t(i - 1)] = 1;
  }
}

// No atom bonded to itself (fatal 38).
void check_diagonal(int natoms, std::span<const int> ic) {
  // The step natoms + 1 walks the diagonal: for 3 atoms, elements 0, 4 and 8.
  for (int i = 1; i <= natoms; ++i)
    if (ic[std::size_t(i - 1) * std::size_t(natoms + 1)] != 0)
      fatalerr(38, kModule, "Atom (# given) is Connected to itself!  Check input data", i);
}

// Consecutive fixed integer fields of width w from column col (1-based);
// false when one cannot be read.
bool fields(std::string_view line, int col, int w, std::span<int> out) {
  for (std::size_t k = 0; k < out.size(); ++k) {
    const std::size_t a = std::size_t(col - 1) + k * std::size_t(w);
    // A field past the end of the line is passed as empty text, because substr throws for a start
    // beyond the string.
    if (!intc::read_iw(a < line.size() ? line.substr(a, std::size_t(w)) : "", out[k])) return false;
  }
  return true;
}

int count_flags(std::span<const int> ifix) {
  return int(std::count(ifix.begin(), ifix.end(), 1));
}

}  // namespace

void RdOPTCONN(int natoms, int nline, int mxc, int iprnt, std::span<int> iw, std::span<int> ic) {
  {
    intc::OptFile f("RdOPTCONN");
    if (!f.open() || !f.find("$opt"))
      fatalerr(39, kModule, "There Should be Connectivity Data but no <opt> file found!");
    if (!f.find("$connect"))
      fatalerr(40, kModule, "There Should be Connectivity Data but none found in <opt> file!");
    if (iprnt >= 2) intc::out(" Additional Atomic Connectivity Read from <opt> file");
    // The first mxc elements of iw serve as scratch space and lose their contents. The matrix ic
    // is not cleared, so the bonds read here join those already in it.
    const std::span<int> w = iw.first(std::size_t(mxc));
    std::string line;
    for (int l = 1; l <= nline; ++l) {
      // Cleared for every line, so that an end of file leaves no partners from the line before.
      std::fill(w.begin(), w.end(), 0);
      int i = 0;
      // An end of file reads as an empty line.
      if (f.next(line) && !(intc::read_iw(line.substr(0, 4), i) && fields(line, 7, 4, w)))
        fatalerr(41, kModule, "Problem Reading Atomic Connectivity");
      enter_bonds(natoms, i, w, l, ic);
    }
  }
  check_diagonal(natoms, ic);
}

// Unlike RdOPTCONN it reads a named file, in free format, up to the end marker instead of by a
// line count. New bonds are added to what ic already holds.
void RdCONNECT(std::string_view fname, int natoms, int mxc, std::span<int> ic) {
  {
    intc::OptFile f("RdCONNECT");
    if (!f.open(rtrim(fname)))
      fatalerr(39, kModule, "There Should be an options file but none found!");
    if (!f.find("$connect")) return;
    std::vector<int> w(static_cast<std::size_t>(mxc));
    std::string line;
    for (int l = 1; f.next(line) && !intc::starts(line, "$endconn"); ++l) {
      // Free format; missing numbers are 0 and a line that cannot be read adds nothing.
      ListReader r(line);
      int i = 0, rc = r.next_int(i);
      std::fill(w.begin(), w.end(), 0);
      // Stops reading at the first nonzero rc and leaves the rest 0, which ends the partner list:
      // "5 6 7" gives the bonds 5-6 and 5-7.
      for (int& v : w)
        if (rc == 0) rc = r.next_int(v);
      if (rc > 0) continue;
      enter_bonds(natoms, i, w, l, ic);
    }
  }
  check_diagonal(natoms, ic);
}

// idum(ndum, mxd) by columns: idum(i, 1) the type, idum(i, 2..mxd) the atoms.
void RdOPTDUM(int ndum, int mxd, std::span<int> idum) {
  std::fill_n(idum.begin(), std::size_t(ndum) * std::size_t(mxd), 0);
  intc::OptFile f("RdOPTDUM");
  if (!f.open())
    fatalerr(25, kModule, "There Should be Dummy Atoms but no <opt> file found!", ndum);
  if (!f.find("$opt")) fatalerr(26, kModule, "No $optimize section found on <opt> file!");
  if (!f.find("$dummy"))
    fatalerr(27, kModule, "There Should be Dummy Atoms but none found in <opt> file!", ndum);
  std::vector<int> v(static_cast<std::size_t>(std::max(mxd - 1, 0)));
  std::string line;
  for (int i = 1; i <= ndum; ++i) {
    f.need(line);
    int serial = 0, type = 0;  // the serial number is not used
    // Fixed columns: serial in 1 to 4, type in 7 to 10, atoms in fields of 4 from column 13.
    if (!fields(line, 1, 4, std::span<int>(&serial, 1)) ||
        !fields(line, 7, 4, std::span<int>(&type, 1)) || !fields(line, 13, 4, v))
      f.bad_value();
    idum[std::size_t(i - 1)] = type;
    // Stored by columns, so the atoms of one dummy lie ndum apart: with ndum = 2 and mxd = 4,
    // dummy 1 has its type at 0 and its atoms at 2, 4 and 6.
    for (int k = 2; k <= mxd; ++k)
      idum[std::size_t(i - 1) + std::size_t(ndum) * std::size_t(k - 1)] = v[std::size_t(k - 2)];
  }
}

// Flags are only added to ifix, so the caller must have initialised it, and flags set earlier are
// included in the final count.
void RdOPTFIX(int natoms, int& nfix, std::span<int> ifix) {
  intc::OptFile f("RdOPTFIX");
  if (!f.open() || !f.find("$opt"))
    fatalerr(23, kFixModule, "There Should be Fixed Atoms but no <opt> file found!", nfix);
  if (!f.find("$fix"))
    fatalerr(24, kFixModule, "There Should be Fixed Atoms but none found in <opt> file!", nfix);
  std::string line;
  for (int l = 1; l <= nfix; ++l) {
    f.need(line);
    int a = 0;
    if (!intc::read_iw(line.substr(0, 4), a)) f.bad_value();
    if (a < 1 || a > natoms)
      fatalerr(22, kFixModule, "Trying to Fix Coordinates of Non-Existent Atom!", a, natoms);
    // Columns 7 to 9 name the components in any order: atom 2 with "XZ" sets flags 3 and 5.
    const std::string_view xyz = std::string_view(line).substr(6, 3);
    for (int c = 0; c < 3; ++c)
      if (xyz.find("XYZ"[c]) != std::string_view::npos) ifix[std::size_t(3 * (a - 1) + c)] = 1;
  }
  // The number of components fixed (one named twice counts once).
  nfix = count_flags(ifix.first(3 * std::size_t(natoms)));
}

void RdOPTSURF(int natoms, int nmol, std::span<const int> imol, int iprnt, int& nfix,
               std::span<int> ifix) {
  (void)nmol;
  // Clears every flag, including those from RdOPTFIX, so fixed atoms read before this call would
  // be lost.
  std::fill_n(ifix.begin(), 3 * std::size_t(natoms), 0);
  // The surface atoms are taken to be the first imol[1] atoms, and higher numbers are refused
  // below.
  const int nsurf = imol[1];
  intc::OptFile f("RdOPTSURF");
  if (!f.open() || !f.find("$opt"))
    intc::stop9("\n  ***ERROR*** There should be surface data but no OPT file found!");
  if (!f.find("$surface"))
    intc::stop9("\n  ***ERROR*** There should be surface data but none found in OPT file!");
  if (iprnt >= 2) intc::out(" Surface Constraint Data Read from OPT file");
  std::string line;
  const bool any = f.next(line);
  if (any && intc::starts(line, "fixed all")) {
    std::fill_n(ifix.begin(), 3 * std::size_t(nsurf), 1);
  } else {
    // The line just read is not "fixed all" but may be the first data line, so it is put back for
    // the loop.
    if (any) f.backspace();
    int w[10];
    // Here nfix is only an upper limit on the lines, as the end marker may come sooner.
    for (int l = 1; l <= nfix; ++l) {
      // The data end at the section's end marker.
      const bool got = f.next(line);
      if (got && intc::starts(line, "$endsurf")) break;
      if (!got || !fields(line, 11, 4, w))
        intc::stop9("\n  ***ERROR*** Problem Reading Surface Data\n     Check your OPT file");
      for (int a : w) {
        if (a == 0) break;
        if (a < 1 || a > nsurf)
          intc::stop9("\n  ***ERROR*** Fixed Atom " + fmt::I(a, 4) + " of surface data" +
                      " is greater than " + fmt::I(nsurf, 3) +
                      "\n   the total number of surface atoms. Check your input data");
        // A surface atom is fixed in all three components: atom 4 sets flags 9, 10 and 11.
        for (int c = 0; c < 3; ++c) ifix[std::size_t(3 * (a - 1) + c)] = 1;
      }
    }
  }
  nfix = count_flags(ifix.first(3 * std::size_t(natoms)));
}

}  // namespace xal
