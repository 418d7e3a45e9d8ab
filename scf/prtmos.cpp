/*
 * Prints orbitals in blocks of four columns, with one row per basis function. prtmosm fetches
 * sizes, nuclear data and the shell table from the job's stores and passes raw pointers to prtmos,
 * which first builds the row labels by walking the shell table and then reuses them for every
 * block. Rows are numbered simply by shell order, so the table must list its shells in the order
 * of the rows of C.
 */
#include "scf/prtmos.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/fortfmt.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"

namespace xal {

namespace {

// Functions per shell, indexed by type - 1. The last three entries belong to types 11 to 13, so a
// g shell has 15 functions as type 8 and 9 as type 11.
constexpr std::array<int, 13> kFunctions = {1, 3, 4, 5, 6, 7, 10, 15, 21, 28, 9, 11, 13};

constexpr std::string_view kS[] = {"s"};
constexpr std::string_view kP[] = {"x", "y", "z"};
constexpr std::string_view kL[] = {"s", "x", "y", "z"};
constexpr std::string_view kD5[] = {"3zz-rr", "xx-yy", "xy", "xz", "yz"};
constexpr std::string_view kD6[] = {"xx", "yy", "zz", "xy", "xz", "yz"};
constexpr std::string_view kF7[] = {"5xxy-rry", "5xxz-rrz", "5yyx-rrx", "5yyz-rrz",
                                    "5zzx-rrx", "5zzy-rry", "xyz"};
constexpr std::string_view kF10[] = {"xxx", "xxy", "xxz", "xyy", "xyz",
                                     "xzz", "yyy", "yyz", "yzz", "zzz"};
constexpr std::string_view kG15[] = {"xxxx", "xxxy", "xxxz", "xxyy", "xxyz",
                                     "xxzz", "xyyy", "xyyz", "xyzz", "xzzz",
                                     "yyyy", "yyyz", "yyzz", "yzzz", "zzzz"};
constexpr std::string_view kG9[] = {"x4+y4-6x2y2", "x4+z4-6x2z2", "y4+z4-6y2z2",
                                    "x3y-3xyz2",   "xy3-3xyz2",   "x3z-3xy2z",
                                    "xz3-3xy2z",   "y3z-3x2yz",   "yz3-3x2yz"};
constexpr std::string_view kH11[] = {"x5-10x3y2+5xy4", "x5-10x3z2+5xz4", "y5-10x2y3+5x4y",
                                     "y5-10y3z2+5yz4", "z5-10x2z3+5x4z", "z5-10y2z3+5y4z",
                                     "x4z+y4z-6z2y2z", "x4y+yz4-6x2yz2", "xy4+yz4-6xy2z2",
                                     "x3yz-xy3z",      "x3yz-2xyz3+xy3z"};

}  // namespace

// k is not checked here: it must stay below the shell type's entry in kFunctions, as the loop in
// prtmos ensures. Types 9, 10 and 13 give one label for all their functions.
std::string_view shell_function_label(int type, int k) {
  switch (type) {
    case 1: return kS[k];
    case 2: return kP[k];
    case 3: return kL[k];
    case 4: return kD5[k];
    case 5: return kD6[k];
    case 6: return kF7[k];
    case 7: return kF10[k];
    case 8: return kG15[k];
    case 9: return "h21";
    case 10: return "i28";
    case 11: return kG9[k];
    case 12: return kH11[k];
    default: return "i";
  }
}

void prtmos(int ncf, const double* eps, const double* C, int nvirt, int nocc, int iout, int ncs,
            const double* nuc, const int* inx) {
  const int nprint = std::min(nocc + nvirt, ncf);
  // Row labels: atom number (A3), symbol (A4), angular label (A16).
  std::vector<std::string> row(std::size_t(std::max(ncf, 0)));
  std::size_t f = 0;
  for (int s = 0; s < ncs && f < row.size(); ++s) {
    const int* sh = inx + 12 * std::size_t(s);
    const int atom = sh[1], ngc = sh[3], type = sh[11];
    const int nfun = (type >= 1 && type <= 13) ? kFunctions[std::size_t(type - 1)] : 0;
    // The symbol is the first four characters of the centre's name.
    std::string sym = atom_label(nuc + 5 * std::size_t(atom - 1)).substr(0, 4);
    sym.resize(4, ' ');
    const std::string head = fmt::I(atom, 3) + " " + sym;
    // ngc is one less than the number of contractions, hence <=. A p shell with ngc = 1 fills six
    // rows, x y z twice, and repeats the atom heading at each contraction.
    for (int g = 0; g <= ngc; ++g)
      for (int k = 0; k < nfun && f < row.size(); ++k, ++f) {
        std::string label(shell_function_label(type, k));
        label.resize(16, ' ');
        row[f] = (k == 0 ? head : std::string(8, ' ')) + label;
      }
  }
  // Rows no shell reached keep the full label width of 8 + 16 blanks, so the numbers still line
  // up.
  for (; f < row.size(); ++f) row[f] = std::string(24, ' ');
  std::array<std::string, 4> mark;
  mark.fill(" occ");
  for (int first = 1; first <= nprint; first += 4) {
    const int last = std::min(first + 3, nprint);
    std::string l2 = " " + std::string(25, ' ');
    std::string l3 = " atom   type             no.";
    std::string l4 = " " + std::string(28, ' ');
    for (int k = first; k <= last; ++k) {
      // Marks persist between blocks; since k only rises, a slot once set to virt never has to
      // return to occ.
      if (k > nocc) mark[std::size_t(k - first)] = "virt";
      l2 += std::string(7, ' ') + fmt::I(k, 4);
      l3 += fmt::F(eps[k - 1], 11, 6);
      l4 += "    " + mark[std::size_t(k - first)] + (k < last ? "   " : "");
    }
    io::write_line(iout, "");
    io::write_line(iout, l2);
    io::write_line(iout, l3);
    io::write_line(iout, l4);
    for (int i = 1; i <= ncf; ++i) {
      std::string line = row[std::size_t(i - 1)] + fmt::I(i, 4);
      // Columns of C are contiguous, so element (i, k) is at (i - 1) + (k - 1) ncf.
      for (int k = first; k <= last; ++k)
        line += fmt::F(C[std::size_t(i - 1) + std::size_t(k - 1) * ncf], 11, 6);
      io::write_line(iout, line);
    }
    io::write_line(iout, "");
  }
}

void prtmosm(const double* eps, std::string_view coef, int nvirt, int nocc, int iout) {
  const int ncf = getivalf(key::ncf), ncs = getivalf(key::ncs);
  const int natoms = getivalf(key::na);
  const double* nuc = pool_doubles(getivalf(key::inuc), 5 * PoolWord(natoms)).data();
  const int* inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(ncs)).data();
  prtmos(ncf, eps, matview(coef).data(), nvirt, nocc, iout, ncs, nuc, inx);
}

}  // namespace xal
