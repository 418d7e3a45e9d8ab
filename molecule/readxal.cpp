// The native geometry style: "symbol x y z [charge [mass]]" lines.
#include <algorithm>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/cards.h"
#include "framework/elements.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/listread.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "molecule/geometry.h"
#include "molecule/readers.h"
#include "molecule/readforeign.h"

namespace xal {
namespace {

enum class LineKind { End, Skip, Molecule, Centre };

LineKind classify(const std::string& line) {
  const std::string w = lower(line.substr(0, 4));
  if (w == "    ") return LineKind::End;
  if (card_number(w) != 0) return LineKind::End;  // a card word ends the geometry
  if (line.compare(0, 6, "$coord") == 0 || line.compare(0, 4, "$end") == 0) return LineKind::Skip;
  if (line[0] == '$') return LineKind::Molecule;
  return LineKind::Centre;
}

// The stop for a symbol that names no element: the lines of the element
// lookup with the centre's number, then the message naming symbol and line.
[[noreturn]] void unknown_symbol(const std::string& sym, int n, const ReaderInput& in) {
  io::write_lines(6, fmt::ff("(/,2X,'***ERROR*** Unidentified Atomic Symbol',/,5X,"
                             "'Atomic centre: ',I3,' Atomic Symbol: ',A)",
                             {n, sym}));
  fatalerr(1, "Subroutine GetAtNo",
           " Unidentified Atomic Symbol " + sym + " (" + in.where() +
               "): a symbol is an element symbol followed only by digits or the marks " +
               std::string(kLabelMarks) + ", or a dummy centre x, du or q");
}

// The numbers behind the symbol of a centre line: three, four or five, each
// readable (1e309 and NaN are not). False otherwise.
bool centre_numbers(const std::string& rest, double (&v)[5], int& nw) {
  nw = 0;
  nwords(rest, int(rest.size()), nw);
  if (nw < 3 || nw > 5) return false;
  ListReader lr(rest);
  for (int k = 0; k < nw; ++k)
    if (lr.next_real(v[k]) != 0) return false;
  return true;
}

// A line as the reader sees it: 80 columns, moved left, the 80th a blank.
std::string reader_line(const std::string& raw) {
  std::string line = pad(raw, 80);
  int len = 0;
  leftjust(line, 80, len);
  line[79] = ' ';
  return line;
}

// An empty line ends the geometry. When the next line that is not empty
// reads as a centre line, the empty line cut the centres short: stop naming
// both lines. Otherwise the input stands again where it stood.
void check_after_empty_line(ReaderInput& in) {
  const std::string empty_at = in.where();
  std::string raw;
  int nread = 0;
  bool eof = false;
  for (;;) {
    if (in.get(raw, 0) != 0) {
      eof = true;
      break;
    }
    ++nread;
    const std::string line = reader_line(raw);
    if (line.compare(0, 4, "    ") == 0) continue;
    const std::size_t blank = line.find(' ');
    double v[5];
    int nw = 0;
    if (classify(line) == LineKind::Centre && blank < 9 && centre_numbers(line.substr(blank), v, nw)) {
      fatal_detail("Remove the empty line: the centre lines run to the first empty line or card");
      fatalerr(5, "GEOMETRY module",
               "The empty line (" + empty_at + ") ends the geometry, but a centre line follows it (" +
                   in.where() + ": \"" + rtrim(line) + "\")");
    }
    break;
  }
  for (int k = 0; k < nread + (eof ? 1 : 0); ++k) io::backspace(in.unit());
}

}  // namespace

void ReadXAL(int inp, int iprint, std::span<double> xnuc, int& nat, std::span<double> xmass,
             int& nmol, std::span<int> nmolend) {
  const int room = int(std::min(xnuc.size() / 5, xmass.size()));
  const int molroom = int(nmolend.size()) - 1;
  nat = 0;
  nmol = 0;
  if (molroom >= 0) nmolend[0] = 0;
  auto close_molecule = [&]() {
    if (nmol + 1 > molroom)
      fatalerr(4, "GEOMETRY module", "Too many molecules in geometry input, room for", molroom);
    ++nmol;
    nmolend[std::size_t(nmol)] = nat;
  };

  ReaderInput in(inp);
  auto problems = [&]() {
    fatalerr(2, "GEOMETRY module",
             "Problems reading geometry - check your input (" + in.where() + ")");
  };
  std::string raw;
  bool at_end = false;
  for (;;) {
    if (in.get(raw, 0) != 0) {
      at_end = true;
      break;
    }
    const std::string line = reader_line(raw);
    const LineKind kind = classify(line);
    if (kind == LineKind::End) {
      if (line.compare(0, 4, "    ") == 0) check_after_empty_line(in);
      break;
    }
    if (kind == LineKind::Skip) continue;
    if (kind == LineKind::Molecule) {
      close_molecule();
      continue;
    }

    const int n = nat + 1;
    reader_room_check("ReadXAL", n, room);
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos || blank >= 9)
      fatalerr(1, "GEOMETRY module",
               "Atomic Symbol Too Long for input atom (" + in.where() + ")", n);
    std::string sym = lower(line.substr(0, blank));
    const std::string rest = line.substr(blank);

    int nw = 0;
    double v[5] = {};
    if (!centre_numbers(rest, v, nw)) problems();

    // With three numbers the symbol names the element; with four or five
    // it is a label, which must still begin with a letter, and with four
    // the set-up takes the mass of the element it begins with.
    int z = symbol_element(sym);
    if (z < 0 && nw > 3 && sym[0] >= 'a' && sym[0] <= 'z') {
      std::string two = sym.substr(0, 2);
      symtoz(two, z);
      if (nw == 5) z = std::max(z, 0);
    }
    if (z < 0) unknown_symbol(sym, n, in);
    double q = 0.0, m = 0.0;
    if (nw == 3) {
      q = z;
      amass(z, m);
    } else {
      q = v[3];
      if (nw == 5) m = v[4];
    }
    double* rec = xnuc.data() + 5 * std::size_t(nat);
    rec[0] = q;
    rec[1] = v[0];
    rec[2] = v[1];
    rec[3] = v[2];
    set_atom_label(rec, pad(sym, 8));
    xmass[std::size_t(nat)] = m;
    nat = n;
  }
  close_molecule();
  // The line that ended the geometry is the driver's next card. (After the
  // end of the input the unit already meets the end again.)
  if (!at_end) in.back();
}

}  // namespace xal
