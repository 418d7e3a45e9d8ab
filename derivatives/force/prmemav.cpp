/*
 * Prints pool statistics, derivative Fock matrices and an analytical Hessian as formatted text.
 * The three routines are independent and leave the data they print unchanged; PrMEMAV and PrHess33
 * write to the unit stored under iout, while PrFDER uses unit 6.
 */
#include "derivatives/force/prmemav.h"

#include <string>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"

namespace xal {

void PrMEMAV(std::string_view label) {
  const int iout = getivalf(key::iout);
  int nreq = 0, nmark = 0;
  PoolWord lastw = 0, avail = 0, highw = 0, basem1 = 0;
  memstat(nreq, nmark, lastw, avail, highw, basem1);
  const std::string rule(72, '-');
  io::write_line(iout, rule);
  // The last used address is printed relative to basem1, whereas the high water mark appears as
  // memstat returned it.
  io::write_lines(iout, fmt::ff("(' Memory status:',A20,/,' request number=',I4,' memory marks=',I3,"
                                "' last used address=',I9,/,' high water=',I9,"
                                "' total available memory=',I9)",
                                {label, nreq, nmark, lastw - basem1, highw, avail}));
  io::write_line(iout, rule);
  io::flush(iout);
}

void PrFDER(const double* data, int n, int ntri, double factor) {
  constexpr int kUnit = 6;
  io::write_line(kUnit, fmt::ld({"           Derivative Fock matrices "}));
  io::write_line(kUnit, fmt::ld({"           X          Y           Z "}));
  for (int a = 1; a <= n; ++a) {
    io::write_line(kUnit, fmt::ld({"Atom no : ", a}));
    for (int t = 1; t <= ntri; ++t) {
      // The direction runs fastest, then the atom, then the pair index: with n = 2, atom 1 of pair
      // 2 starts at 3 (1 x 2 + 0) = 6.
      const double* v = data + 3 * ((std::size_t(t) - 1) * std::size_t(n) + std::size_t(a) - 1);
      io::write_line(kUnit, fmt::ff("('ij=',I3,2X,3(F12.6,1X))",
                                    {t, factor * v[0], factor * v[1], factor * v[2]}));
    }
  }
}

void PrHess33(const double* H, int n, double factor, std::string_view title) {
  const int iout = getivalf(key::iout);
  const std::string rule(61, '-');
  io::write_line(iout, "");
  io::write_line(iout, rule);
  io::write_line(iout, fmt::ld({"            The Analytical Hessian Matrix "}));
  io::write_line(iout, fmt::ld({"                 " + std::string(title)}));
  io::write_line(iout, fmt::ld({"  "}));
  const std::size_t ld = 3 * std::size_t(n);
  static constexpr const char* kRows[3] = {"xx xy xz :", "yx yy yz :", "zx zy zz :"};
  // All n x n atom blocks are printed as stored, without mirroring, so a matrix filled only in its
  // upper triangle shows its lower elements as they stand.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      io::write_line(iout, fmt::ld({"Atoms =", i, j}));
      for (int x = 0; x < 3; ++x) {
        // Zero-based row of direction x at atom i: atom 2, direction y gives 3 + 1 = 4.
        const std::size_t r = 3 * std::size_t(i - 1) + std::size_t(x);
        auto h = [&](int y) { return factor * H[r + ld * (3 * std::size_t(j - 1) + std::size_t(y))]; };
        io::write_line(iout, fmt::ff("(A10,3(F15.3,1X))", {kRows[x], h(0), h(1), h(2)}));
      }
    }
  io::write_line(iout, "");
  io::write_line(iout, rule);
}

}  // namespace xal
