// The scanned coordinate of a potential scan as an extra constraint.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/units.h"
#include "optimizer/intcoords/consrep.h"
#include "optimizer/intcoords/intcutil.h"

namespace xal {
namespace {

constexpr std::string_view kModule = "OPTIMIZE module";

// To be called before the append, because conrec::add itself has no limit; a list already holding
// maxcon entries raises the error.
void room_for_one(int maxcon, const conrec& con) {
  if (con.ncon() + 1 > maxcon)
    fatalerr(28, kModule, "Trying to Impose Too Many Constraints.  Maximum Allowed is", maxcon);
}

// Present value of a primitive of type code on atoms a (constraint order).
double present(int type, int natoms, const int* a, const double* x) {
  // A type with no case below, such as the inverse distance, yields 0.
  double v = 0.0;
  switch (type) {
    case kStretch:
      bondlen(natoms, a[0], a[1], x, v, false, nullptr);
      break;
    case kBend:
      bangle(natoms, a[0], a[1], a[2], x, v, false, nullptr);
      break;
    case kOutOfPlane:
      oopangle(natoms, a[0], a[1], a[2], a[3], x, v);
      break;
    case kTorsion:
      dihedr(natoms, a[0], a[1], a[2], a[3], x, v, false, nullptr);
      break;
    case kLinBendC:
      // The centre is the second atom in this order, whereas a primitive list holds it third.
      v = LinCVAL(a[0], a[1], a[2], a[3], x);
      break;
    case kLinBendP:
      v = LinPVAL(a[0], a[1], a[2], a[3], x);
      break;
  }
  return v;
}

// The first four characters, blank-padded and lower-cased.
std::string key4(std::string_view s) {
  // Padding makes short names comparable, so R1 matches r1; names that differ only after the
  // fourth character count as equal.
  std::string k(s.substr(0, 4));
  k.resize(4, ' ');
  for (char& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

}  // namespace

void ScanCONS(int maxcon, conrec& con, int natoms, const double* x, std::string_view word, int i,
              int j, int k, int l) {
  room_for_one(maxcon, con);
  static constexpr std::string_view kWords[6] = {"stre", "bend", "outp", "tors", "linc", "linp"};
  const auto* w = std::find(std::begin(kWords), std::end(kWords), word);
  if (w == std::end(kWords))
    fatalerr(44, kModule, "Unknown Type of Scanned Coordinate: " + std::string(word));
  // The position in kWords is the type code less one, so the order of the words must follow the
  // codes: tors has index 3 and becomes 4.
  const int type = int(w - std::begin(kWords)) + 1;
  const int a[4] = {i, j, k, l};
  con.add(type, i, j, k, l, present(type, natoms, a, x));
}

void ScanZCONS(int maxcon, conrec& con, int natoms, const double* x, std::string_view name,
               std::span<const std::string> zvname, std::span<const int> iz) {
  room_for_one(maxcon, con);
  const int N = natoms, nv = 3 * N - 6;
  // Two atoms give nv = 0, so the name is not looked up and the single variable, the bond length,
  // is taken.
  int pos = 1;
  if (nv > 0) {
    const std::string want = key4(name);
    pos = 0;
    for (int v = 1; v <= nv && pos == 0; ++v)
      if (key4(zvname[std::size_t(v - 1)]) == want) pos = v;
    if (pos == 0)
      fatalerr(45, kModule, "Scanned Variable not Found in Z-Matrix: " + std::string(name));
  }
  // Stored by columns with 1-based indices: columns 1 to 3 name the reference atoms of a row and
  // column 4 selects the kind of its last angle.
  auto Z = [&](int row, int c) { return iz[std::size_t(c - 1) * N + std::size_t(row - 1)]; };
  int type = 0, a[4] = {0, 0, 0, 0};
  // Variables are numbered with all lengths first, then angles, then torsions. For N = 4,
  // positions 1 to 3 are lengths of rows 2 to 4, 4 and 5 are angles of rows 3 and 4, and 6 is the
  // torsion of row 4.
  if (pos <= N - 1) {
    const int row = pos + 1;
    type = kStretch;
    a[0] = row;
    a[1] = Z(row, 1);
  } else if (pos <= 2 * N - 3) {
    const int row = pos - N + 3;
    type = kBend;
    a[0] = row;
    a[1] = Z(row, 1);
    a[2] = Z(row, 2);
  } else {
    const int row = pos - 2 * N + 6;
    type = Z(row, 4) == 0 ? kTorsion : kOutOfPlane;
    a[0] = row;
    a[1] = Z(row, 1);
    a[2] = Z(row, 2);
    a[3] = Z(row, 3);
  }
  // The value at the present geometry becomes the constraint target, so the constraint is met when
  // it is added.
  const double v = present(type, natoms, a, x);
  con.add(type, a[0], a[1], a[2], a[3], v);
  intc::out(fmt::ld({"scanned z-matrix variable is: ", a[0], a[1], a[2], a[3]}) + "\n" +
            fmt::ld({"value: ", v}));
}

}  // namespace xal
