// Force-field types and bonds from the builder molecule file (rdxlbff).
#include <algorithm>
#include <string>

#include "framework/atoms.h"
#include "framework/fatal.h"
#include "framework/listread.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "properties/ffld/ffcard.h"
#include "properties/ffld/ffint.h"

namespace xal {

namespace {

// Fills the force-field types and the bond table of a molecule from a builder file, and stops the
// run when the file does not fit. The file is read in one forward pass: two heading lines, the
// atom lines, a "$con" line, the bond lines and "$end". Atom lines are matched to atoms purely by
// order, so element symbols can be compared as a guard against a file of another molecule. A
// reader that counts lines supplies the position for the messages.
constexpr std::string_view kRoutine = "<xlb> file";
constexpr std::size_t kSybylColumn = 56;  // columns 57-61
constexpr std::size_t kUffColumn = 63;    // columns 64-68
constexpr std::size_t kSymbolColumn = 53; // columns 54-55

// The lines of the open file, counted for the messages.
struct XlbLines {
  int unit;
  std::string path;
  int lineno = 0;
  // False at the end of the file.
  bool next(std::string& line) {
    const int rc = io::read_line(unit, line);
    if (rc == io::kEof) return false;
    // Counted after the end-of-file test, so a message at the end of the file names the last line
    // read, while a read error names the failing line.
    ++lineno;
    if (rc != 0) fatalerr(3, kRoutine, "Read error in " + where());
    return true;
  }
  std::string where() const { return path + ", line " + std::to_string(lineno); }
};

// Columns from..from+len-1 (0-based start) of a line, blank-padded.
std::string cols(const std::string& line, std::size_t from, std::size_t len) {
  // A line that ends before the column gives blanks instead of an out-of-range exception, and is
  // then reported as a missing type.
  return pad(from < line.size() ? std::string_view(line).substr(from) : std::string_view{}, len);
}

}  // namespace

// Types are set for atoms 1 to m, while iconn is an n by n table. When m < n, the types past m
// keep the caller's values and their bonds stay 0.
void rdxlbff(int unit, std::string_view name, int n, int m, std::span<int> itype,
             std::span<int> iconn, std::span<const int> iz) {
  const bool uff = name.substr(0, 3) == "UFF";
  io::write_line(ffld::out_unit(), " Force Field data read from <xlb> file");
  XlbLines in{unit, io::unit_path(unit)};
  std::string line;
  for (int h = 0; h < 2; ++h)
    if (!in.next(line)) fatalerr(3, kRoutine, in.path + " ends before its first atom line");
  for (int a = 1; a <= m; ++a) {
    // A "$" line this early means the atom block is shorter than the molecule.
    if (!in.next(line) || line.compare(0, 1, "$") == 0)
      fatalerr(3, kRoutine,
               in.path + " holds " + std::to_string(a - 1) + " atom lines, not the " +
                   std::to_string(m) + " of the molecule (" + in.where() + ")");
    const std::string label = cols(line, uff ? kUffColumn : kSybylColumn, 5);
    const int t = uff ? uff_builder_type_of(label) : syb_type_of(label);
    if (t == 0) {
      const std::string what = rtrim(label).empty() ? std::string("no ") + (uff ? "UFF" : "Sybyl") + " type"
                                                    : (uff ? "UFF type \"" : "Sybyl type \"") + rtrim(label) +
                                                          "\", which is not a type of the table";
      fatalerr(4, kRoutine, "Atom " + std::to_string(a) + " has " + what + " (" + in.where() + ")");
    }
    // An empty iz turns the element check off.
    if (!iz.empty()) {
      const std::string given = cols(line, kSymbolColumn, 2);
      std::string sym = given;
      int z = -1;
      symtoz(sym, z);
      if (z != iz[std::size_t(a - 1)])
        fatalerr(5, kRoutine,
                 "Atom " + std::to_string(a) + " is \"" + rtrim(given) +
                     "\" in " + in.where() + ", not the element of the molecule's atom " +
                     std::to_string(a) + " (atomic number " + std::to_string(iz[std::size_t(a - 1)]) +
                     "): the builder file belongs to another molecule");
    }
    itype[std::size_t(a - 1)] = t;
  }
  // The file's further atom lines (the real system's rest when m < n).
  int file_atoms = m;
  // The bond lines name just the bonded pairs, so the rest must already be 0.
  std::fill_n(iconn.begin(), std::size_t(n) * std::size_t(n), 0);
  for (;;) {
    if (!in.next(line)) fatalerr(1, kRoutine, "Problem reading atom connectivity data");
    if (line.compare(0, 4, "$con") == 0) break;
    if (line.compare(0, 1, "$") != 0 && !rtrim(line).empty()) ++file_atoms;
  }
  // Atoms a bond line may name: the molecule's, or on the QM/MM model
  // system those of the file, whose bonds past m are skipped.
  const int known = m < n ? std::max(file_atoms, m) : n;
  for (;;) {
    if (!in.next(line)) fatalerr(2, kRoutine, "Reached End of File in Error");
    if (line.compare(0, 4, "$end") == 0) break;
    const std::string head = cols(line, 0, 20);
    ListReader rd(head);
    int v[3] = {0, 0, 0};
    bool ok = true;
    // The call stands before "&& ok" so that all three numbers are read even after one fails.
    for (int& x : v) ok = rd.next_int(x) == 0 && ok;
    if (!ok || v[2] < kBondNone || v[2] > kBondAromatic)
      fatalerr(6, kRoutine, "The bond line \"" + rtrim(line) + "\" of " + in.where() +
                                " is not two atom numbers and a bond code 0 to 5");
    const int i = v[0], j = v[1];
    for (const int a : {i, j})
      if (a < 1 || a > known)
        fatalerr(7, kRoutine,
                 "The bond line \"" + rtrim(line) + "\" of " + in.where() + " names atom " + std::to_string(a) +
                     (m < n ? ", but the file holds " + std::to_string(known) + " atom lines"
                            : ", but the molecule has " + std::to_string(n) + " atoms") +
                     ": the builder file belongs to another molecule or is damaged");
    // Comes after the range check, so a damaged line is still caught when its bond would be
    // skipped.
    if (i > m || j > m) continue;
    // Both halves are set to keep the table symmetric; if a bond is listed twice, the later code
    // wins.
    iconn[ffld::at(n, i - 1, j - 1)] = iconn[ffld::at(n, j - 1, i - 1)] = v[2];
  }
}

}  // namespace xal
