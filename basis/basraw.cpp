// Raw basis dump `wrbasraw`: <jobname>.raw, one line per primitive of each
// function component, coefficients taken back from the normalised form.
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "basis/basis.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {

namespace {

// Writes the shell and primitive tables as plain text, taking back the per-type factor that
// basnorm put on the coefficients of types 2 to 7. A first pass turns away shell types without
// labels; then rows go out shell by shell and, within a shell, by contraction, component and
// primitive. The tables are only read. The factor 1/sqrt(S) of each contraction stays in, so the
// dump shows coefficients of normalised contractions.
constexpr int kUnitRaw = 46;
constexpr int kRawTypes = 8;  // types with labels and factors: s .. g15

// Component labels of types 1..8.
const std::array<std::vector<std::string_view>, kRawTypes> kLabels = {{
    {"S"},
    {"Px", "Py", "Pz"},
    {"S", "Px", "Py", "Pz"},
    {"Dz2-r2", "Dx2-y2", "Dxy", "Dxz", "Dyz"},
    {"Dxx", "Dyy", "Dzz", "Dxy", "Dxz", "Dyz"},
    {"Fx2y", "Fx2z", "Fxy2", "Fy2z", "Fxz2", "Fyz2", "Fxyz"},
    {"Fxxx", "Fxxy", "Fxxz", "Fxyy", "Fxyz", "Fxzz", "Fyyy", "Fyyz", "Fyzz", "Fzzz"},
    {"Gxxxx", "Gxxxy", "Gxxxz", "Gxxyy", "Gxxyz", "Gxxzz", "Gxyyy", "Gxyyz", "Gxyzz", "Gxzzz",
     "Gyyyy", "Gyyyz", "Gyyzz", "Gyzzz", "Gzzzz"},
}};

// Factor that takes the stored coefficient of component k (0-based) of a
// primitive of exponent a back to the form of a basis text.
double back_factor(int type, int k, double a) {
  // For types 2 to 7 these are reciprocals of type_factor: an exponent of 4 in a p shell was given
  // 2*sqrt(4) = 4 and gets 0.5/2 = 0.25 here. In type 5 the first three components (xx, yy, zz)
  // take a further sqrt(3): 0.25*1.7320508 = 0.433012702.
  switch (type) {
    case 2: return 0.5 / std::sqrt(a);
    case 3: return k == 0 ? 1.0 : 0.5 / std::sqrt(a);
    case 4: return 0.25 / a;
    case 5: return k < 3 ? 0.433012702 / a : 0.25 / a;
    case 6: return 0.7905694150420948 / (a * std::sqrt(a));
    case 7: return 0.6123724356957945 / (a * std::sqrt(a));
    default: return 1.0;  // s, g15
  }
}

}  // namespace

void wrbasraw(int ncs, const int* inx, int unused, const double* basdat) {
  // The whole table is checked before the file is opened with status Replace, so a rejected basis
  // leaves an earlier dump alone. The check also keeps kLabels[type - 1] inside its rows.
  for (int s = 0; s < ncs; ++s) {
    const int type = inx[12 * s + 11];
    if (type < 1 || type > kRawTypes)
      fatalerr(1, "wrbasraw",
               "no raw dump for shells of type " +
                   (type >= 1 && type <= kShellTypes
                        ? std::string(kShellTypeWord[std::size_t(type - 1)])
                        : std::to_string(type)),
               s + 1, type);
  }
  io::OpenSpec spec;
  spec.status = io::Status::Replace;
  const std::string path = getchtrim(key::jobname) + ".raw";
  if (io::open(kUnitRaw, path, spec) != 0)
    fatalerr(2, "wrbasraw", "cannot open the raw basis file " + path);
  io::write_line(kUnitRaw,
                 "Type   Exponent     Coefficient      Atom         x             y            z");
  for (int s = 0; s < ncs; ++s) {
    const int* row = inx + 12 * s;
    const int type = row[11];
    const auto& labels = kLabels[std::size_t(type - 1)];
    for (int c = 1; c <= row[3] + 1; ++c) {
      for (std::size_t k = 0; k < labels.size(); ++k) {
        // An "l" shell holds s in word 1 and p in word 2, so Px, Py and Pz read word 2; other
        // types read the word of contraction c.
        const int word = type == 3 && k > 0 ? 2 : c;
        for (int p = row[0]; p < row[4]; ++p) {
          const double* b = basdat + 13 * p;
          // Only the first primitive carries the label: a p contraction of 3 primitives gives 9
          // lines, 3 of them labelled.
          const std::string lab = p == row[0] ? std::string(labels[k]) : std::string();
          io::write_line(kUnitRaw, pad(lab, 6) + " " + fmt::F(b[0], 14, 8) +
                                       fmt::F(b[word] * back_factor(type, int(k), b[0]), 14, 8) +
                                       fmt::I(row[1], 5) + " " + fmt::F(b[10], 14, 8) +
                                       fmt::F(b[11], 14, 8) + fmt::F(b[12], 14, 8));
        }
      }
    }
  }
  io::close(kUnitRaw);
}

}  // namespace xal
