/*
 * Writes the second derivatives of a batch's integrals as text. PrD2Int walks the batch part by
 * part and integral by integral, lets TrInv4C expand the 45 stored components to 78, scales them
 * and hands them to PrD2Int1, which formats one integral. A single local buffer is refilled for
 * each integral.
 */
#include "derivatives/hessian/prd2int.h"

#include <string>

#include "integrals/fock/batchwalk.h"
#include "derivatives/force/hesadd.h"
#include "framework/fortfmt.h"
#include "framework/units.h"
#include "integrals/engine/qrtlists.h"

namespace xal {

namespace {
constexpr int kUnit = 6;
}  // namespace

void PrD2Int1(int ncent, int a1, int a2, int a3, int a4, const double* set78, int i, int j, int k,
              int l) {
  io::write_line(kUnit, "Atoms =" + fmt::I(a1, 3) + " " + fmt::I(a2, 3) + " " + fmt::I(a3, 3) +
                            " " + fmt::I(a4, 3) + " " + "   (" + fmt::I(ncent, 2) +
                            "  different centers)");
  io::write_line(kUnit, "");
  int o[4];
  // Only the printed indices are reordered; the atoms and derivative blocks stay in the order
  // given.
  qrtorder(i, j, k, l, o);
  const std::string idx = fmt::I(o[0], 2) + fmt::I(o[1], 2) + fmt::I(o[2], 2) + fmt::I(o[3], 2);
  auto val = [](double v) { return fmt::F(v, 12, 6) + "  "; };
  static constexpr const char* kCentres = "ABCD";
  const double* p = set78;
  // Blocks run AA, AB, AC, AD, BB and so on; p advances 6 values for a diagonal block and 9 for
  // another, so 4 x 6 + 6 x 9 uses up the 78.
  for (int s = 0; s < 4; ++s)
    for (int t = s; t < 4; ++t) {
      const std::string label = std::string("d2/d") + kCentres[s] + "id" + kCentres[t] + "j: ijkl=";
      const std::string head = fmt::A(label, 16) + idx + " ";
      if (s == t) {
        io::write_line(kUnit, head + val(p[0]) + val(p[1]) + val(p[2]));
        // The head takes 16 + 8 + 1 = 25 columns and each value 14, so 39 blanks put yy under xy,
        // and 53 put zz under xz.
        io::write_line(kUnit, std::string(39, ' ') + val(p[3]) + val(p[4]));
        io::write_line(kUnit, std::string(53, ' ') + val(p[5]));
        p += 6;
      } else {
        for (int x = 0; x < 3; ++x)
          io::write_line(kUnit, (x == 0 ? head : std::string(25, ' ')) + val(p[3 * x]) +
                                    val(p[3 * x + 1]) + val(p[3 * x + 2]));
        p += 9;
      }
    }
}

void PrD2Int(const double* batch, double thres, const int*, int, int nq, int npart, int nint,
             const int* fnc, const int* lab1, const int* lab2, const int*) {
  const std::string rule = "    --------------------------------------";
  io::write_line(kUnit, fmt::ld({rule}));
  io::write_line(kUnit, fmt::ld({"    Second derivatives of 2-el. integrals "}));
  io::write_line(kUnit, fmt::ld({rule}));
  double set78[78];
  each_part(BatchLayout{45, nq, nint, npart, lab1, lab2, nullptr}, batch, fnc,
            [&](const int* o, const int* a, const double* g0) {
              // Counts distinct atoms, each compared with those before it: 3, 3, 5, 3 starts at 1,
              // the 5 makes it 2, and the last 3 adds nothing.
              int ncent = a[0] == a[1] ? 1 : 2;
              if (a[2] != a[0] && a[2] != a[1]) ++ncent;
              if (a[3] != a[0] && a[3] != a[1] && a[3] != a[2]) ++ncent;
              each_quadruple(o, lab2, g0, 45 * std::size_t(nq),
                             [&](int i, int j, int k, int l, const double* g) {
                               TrInv4C(g, set78);
                               // Scales the local copy, leaving the batch itself unchanged.
                               for (double& v : set78) v *= thres;
                               PrD2Int1(ncent, a[0], a[1], a[2], a[3], set78, i, j, k, l);
                             });
            });
}

}  // namespace xal
