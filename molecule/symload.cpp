// Loading of the symmetry file into the store and the symmetry block.
// Centre, operation and code numbers are 1-based in the file and tables;
// local arrays are 0-based (entry (i, k) of an image table at [i + ld*k]).
#include "molecule/symload.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "molecule/geometry.h"
#include "molecule/symframe.h"

namespace xal {

int symblock[8] = {};

namespace {

constexpr int kUnit = 1;
constexpr const char* kModule = "GEOMETRY module";
// Rows of the atom-image tables this loading reserved, and the "SymNuPr"
// index they belong to (the Abelian finder may have put its own there).
constexpr const char* kRowsKey = "SymLdRow";
constexpr const char* kRows1Key = "SymLdRw1";
constexpr const char* kIndexKey = "SymLdIdx";

// Diagonals (x, y, z) of the codes 1..7.
constexpr int kDiag[7][3] = {{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {-1, -1, 1},
                             {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};

struct SymReader {
  std::string path;
  int lineno = 0;

  std::string next() {
    std::string line;
    const int rc = io::read_line(kUnit, line);
    if (rc != 0) fatalerr(6, kModule, "Unexpected end of <sym> file " + path);
    ++lineno;
    return line;
  }
  [[noreturn]] void bad() const {
    fatalerr(6, kModule, "Unreadable line of <sym> file " + path, lineno);
  }
  // Columns [c, c + w) of the line as a number.
  double real(const std::string& line, std::size_t c, std::size_t w) const {
    double v = 0.0;
    if (line.size() <= c || !parse_real(std::string_view(line).substr(c, w), v)) bad();
    return v;
  }
  int integer(const std::string& line, std::size_t c, std::size_t w) const {
    int v = 0;
    if (line.size() <= c || !parse_int(std::string_view(line).substr(c, w), v)) bad();
    return v;
  }
};

// 7 * rows four-byte integers set to 0.
void clear_table(int index, int count) {
  double* t = bl(index);
  for (int k = 1; k <= count; ++k) iputat(t, k, 0);
}

}  // namespace

std::string abelian_name(int nsym, const int* codes) {
  if (nsym == 7) return "d2h";
  if (nsym == 3) {
    if (codes[0] > 3) return "d2 ";
    return codes[1] <= 3 ? "c2v" : "c2h";
  }
  if (nsym == 1) {
    if (codes[0] <= 3) return "cs ";
    if (codes[0] <= 6) return "c2 ";
    if (codes[0] == 7) return "ci ";
  }
  return "c1 ";
}

void symload(int natoms, int nreal, double* /*work1*/, double* /*work2*/, double* /*work3*/) {
  const std::string job = getchtrim(key::jobname);
  const int inuc = getivalf(key::inuc);

  // The final geometry into the nuclear-data block.
  {
    int na = 0, nd1 = 0, nd2 = 0, nmol = -1, mult = 0;
    double charge = 0.0;
    std::vector<double> masses(std::size_t(std::max(natoms, 1)));
    std::vector<int> b(std::size_t(natoms) + 2, 0);
    RdGEOM(na, nd1, nd2, std::span<double>(bl(inuc), 5 * std::size_t(natoms)), masses, nmol, b,
           charge, mult);
    nucparam_read(na, bl(inuc));
  }

  SymReader rd{job + ".sym"};
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  if (io::open(kUnit, rd.path, spec) != 0) fatalerr(1, kModule, "Unable to open file " + rd.path);
  int ntrans = 0, iv = 0;
  double rv = 0.0;
  std::string group;
  rdcntrl(kUnit, 6, "$group", 3, iv, rv, group);
  const std::string sflies = pad(group, 4);
  rdcntrl(kUnit, 7, "$ntrans", 1, ntrans, rv, group);

  // The operations, from the first "symmetry_operation" line.
  io::rewind(kUnit);
  for (;;) {
    std::string line;
    if (io::read_line(kUnit, line) != 0)
      fatalerr(4, kModule, "No Symmetry Operations found on <sym> file!");
    ++rd.lineno;
    if (line.compare(0, 18, "symmetry_operation") == 0) {
      io::backspace(kUnit);
      --rd.lineno;
      break;
    }
  }
  std::array<int, 7> slot{};  // operation number of each code, 0 for none
  for (int i = 1; i <= ntrans; ++i) {
    rd.next();
    double diag[3];
    for (int r = 0; r < 3; ++r) diag[r] = rd.real(rd.next(), 20 * std::size_t(r), 20);
    for (int g = 0; g < 7; ++g)
      if (diag[0] == kDiag[g][0] && diag[1] == kDiag[g][1] && diag[2] == kDiag[g][2])
        slot[std::size_t(g)] = i;
  }
  if (rd.next().compare(0, 20, "$equivalent_atoms_ar") != 0)
    fatalerr(5, kModule, "Equivalent atoms array missing from <sym> file!");
  const std::size_t nr = std::size_t(std::max(nreal, 0));
  std::vector<int> images(nr * std::size_t(std::max(ntrans, 0)));
  for (int k = 0; k < ntrans; ++k) {
    std::size_t m = 0;
    while (m < nr) {
      const std::string line = rd.next();
      for (std::size_t c = 0; c < 20 && m < nr; ++c, ++m) {
        const int v = rd.integer(line, 4 * c, 4);
        if (v < 1 || v > nreal) rd.bad();
        images[m + nr * std::size_t(k)] = v;
      }
    }
  }
  io::close(kUnit);

  // Codes in use, in increasing order, with their atom images.
  std::vector<int> table(std::size_t(natoms) * 7, 0);
  int nsym = 0;
  for (int g = 1; g <= 7; ++g) {
    const int L = slot[std::size_t(g - 1)];
    if (L == 0) continue;
    slot[std::size_t(g - 1)] = 0;
    slot[std::size_t(nsym)] = g;
    std::copy_n(images.begin() + std::ptrdiff_t(nr) * (L - 1), nr,
                table.begin() + std::ptrdiff_t(natoms) * nsym);
    ++nsym;
  }
  symblock[0] = nsym;
  for (int k = 0; k < 7; ++k) symblock[k + 1] = k < nsym ? slot[std::size_t(k)] : 0;

  const std::string abel = abelian_name(nsym, slot.data());
  std::string up = abel;
  upcase(up, 3);
  io::write_line(getivalf(key::iout),
                 "   Largest Abelian subgroup of the molecular point group is " + up);
  setchval(key::Sflies, sflies);
  setchval(key::Abelian, abel);
  const int ngener = nsym == 3 ? 2 : nsym == 7 ? 3 : nsym;

  // Tables kept to the end of the job: those of an earlier load while they
  // are large enough, else new ones of this geometry's size.
  const bool separate = nreal < natoms;
  const bool have = ivalexf(key::nsyo) && ivalexf(kIndexKey) && ivalexf(key::SymNuPr) &&
                    getivalf(key::SymNuPr) == getivalf(kIndexKey) && getivalf(kRowsKey) >= natoms;
  int inu = 0, inu1 = 0, isyo = 0;
  if (have) {
    inu = getivalf(key::SymNuPr);
    isyo = getivalf(key::nsyo);
    inu1 = inu;
    if (separate) {
      const int old1 = ivalexf(key::SymNuPr1) ? getivalf(key::SymNuPr1) : inu;
      if (old1 != inu && getivalf(kRows1Key) >= nreal) {
        inu1 = old1;
      } else {
        getmem4(7 * nreal, inu1);
        setival(kRows1Key, nreal);
      }
    }
  } else {
    getmem4(7 * natoms, inu);
    inu1 = inu;
    if (separate) getmem4(7 * nreal, inu1);
    getmem4(7, isyo);
    setival(kIndexKey, inu);
    setival(kRowsKey, natoms);
    setival(kRows1Key, separate ? nreal : 0);
  }

  double* t = bl(inu);
  for (int k = 0; k < 7 * natoms; ++k) iputat(t, k + 1, table[std::size_t(k)]);
  if (inu1 != inu) {
    std::vector<int> t1(7 * nr, 0);
    eqvtrim(natoms, nreal, nsym, table.data(), t1.data());
    double* p1 = bl(inu1);
    for (std::size_t k = 0; k < t1.size(); ++k) iputat(p1, int(k) + 1, t1[k]);
  }
  clear_table(isyo, 7);
  for (int k = 0; k < nsym; ++k) iputat(bl(isyo), k + 1, slot[std::size_t(k)]);

  setival(key::nsym, nsym);
  setival(key::ngener, ngener);
  setival(key::SymNuPr, inu);
  setival(key::SymNuPr1, inu1);
  setival(key::nsyo, isyo);

  if (ivalexf(key::ncs)) slvsymimg(true);
}

}  // namespace xal
