// Neighbour lists, the output unit and the coincident-atom stop.
#include "properties/ffld/ffint.h"

#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"

namespace xal::ffld {

namespace {
constexpr double kMinSeparation = 1e-4;  // angstrom: closer atoms have no defined terms
}

// Reads column a, the entries (k, a), because a column is contiguous in memory; this gives the
// neighbours of a only while iconn is symmetric, as set_code keeps it. For three atoms in a chain
// 0-1-2, first becomes {0, 1, 3, 4} and nbr {1, 0, 2, 1}.
Neighbours neighbours(int n, std::span<const int> iconn) {
  Neighbours nb;
  // One entry more than there are atoms, so that count() can subtract first[a] from first[a + 1]
  // for the last atom too.
  nb.first.assign(std::size_t(n) + 1, 0);
  for (int a = 0; a < n; ++a) {
    const int* col = iconn.data() + at(n, 0, a);
    for (int k = 0; k < n; ++k)
      if (col[k] != 0 && k != a) nb.nbr.push_back(k);
    // Written even when atom a added nothing: equal offsets are what make its count 0.
    nb.first[std::size_t(a) + 1] = int(nb.nbr.size());
  }
  return nb;
}

int out_unit() { return getivalf(key::iout); }

void print_pair_parameters(int iout, std::string_view title, int n, std::span<const double> rpar,
                           std::span<const double> kpar) {
  io::write_line(iout, title);
  io::write_line(iout, " Distance Parameters");
  // Row i > j of both matrices is read, the same half that pair_terms takes kpar from.
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j)
      if (kpar[at(n, i, j)] != 0.0)
        io::write_line(iout, fmt::ff("(1X,2I4,2F12.6)",
                                     {i + 1, j + 1, rpar[at(n, i, j)], kpar[at(n, i, j)]}));
}

void print_type_table(int iout, bool uff, int n, std::span<const int> itype) {
  io::write_line(iout, "");
  io::write_line(iout, uff ? "   UFF Atom types" : "   Sybyl Atom types");
  io::write_line(iout, "");
  io::write_line(iout, "    ATOM  TYPE");
  io::write_line(iout, "    ----  ----");
  for (int a = 0; a < n; ++a)
    io::write_line(iout, "    " + fmt::I(a + 1, 3) + "  " + fmt::I(itype[std::size_t(a)], 4));
}

void print_bond_head(int iout) {
  io::write_line(iout, "");
  io::write_line(iout, "  BONDS info");
  io::write_line(iout, "");
  io::write_line(iout, "    Atom1  Atom2  Bond Type");
  io::write_line(iout, "    -----  -----  ---------");
}

// Atom numbers arrive 1-based and are printed as given; the caller adds the 1.
std::string bond_line(int j, int i, int code) {
  return "    " + fmt::I(j, 4) + "    " + fmt::I(i, 4) + "    " + fmt::I(code, 4);
}

void print_setup_tables(int iout, bool uff, int n, std::span<const int> itype,
                        std::span<const int> iconn) {
  print_type_table(iout, uff, n, itype);
  print_bond_head(iout);
  // Visiting only i < j lists each bond once. The test is for nonzero, so a negative (still open)
  // code is printed too.
  for (int j = 1; j < n; ++j)
    for (int i = 0; i < j; ++i)
      if (const int code = iconn[at(n, i, j)]; code != 0) io::write_line(iout, bond_line(j + 1, i + 1, code));
}

void check_apart(int a, int b, double d) {
  // A distance of exactly 1e-4 passes; a NaN fails the comparison and so goes on to the fatal
  // exit.
  if (d >= kMinSeparation) return;
  fatalerr(6, "Force Field module",
           "Atoms " + std::to_string(a + 1) + " and " + std::to_string(b + 1) +
               " are closer than 0.0001 Angstrom: no force-field terms are defined");
}

}  // namespace xal::ffld
