/*
 * Adds the one-electron, two-electron and nuclear force terms, passes the total through the
 * gradient file and reports it. SumForce accumulates into the lforc3 array and ends with WrGRAD.
 * FrcFinal refills that array with RdGRAD before calling NetForce, so the report rests on the
 * file, not on what lforc3 still holds. NetForce changes no forces; it only prints them and their
 * balance checks.
 */
#include "derivatives/force/sumforce.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "integrals/deriv/forcopt.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"
#include "jobfiles/derivfiles.h"

namespace xal {

namespace {

// The centre's name: word 5 of its record, 8 characters.
std::string centre_name(const double* rec) {
  // The name's bytes sit in a real word, so they are copied, not converted; the explicit length 8
  // keeps zero bytes too, so the string always has 8 characters.
  char c[9] = {};
  std::memcpy(c, rec + 4, 8);
  return std::string(c, 8);
}

std::string three(double a, double b, double c, int w, int d) {
  return fmt::F(a, w, d) + " " + fmt::F(b, w, d) + " " + fmt::F(c, w, d) + " ";
}

}  // namespace

void SumForce(int nreal, int nprint, double* work) {
  const int iout = getivalf(key::iout);
  const double* F1 = work + getivalf(key::lforc1) - 1;
  const double* F2 = work + getivalf(key::lforc2) - 1;
  double* F3 = work + getivalf(key::lforc3) - 1;
  const double* xnuc = work + twelcom.inuc - 1;
  if (nprint > 1) {
    io::write_line(iout, "Atom  Name       force-x    force-y    force-z     Coordinates");
    io::write_line(iout, "");
  }
  for (int i = 0; i < nreal; ++i) {
    const double* f1 = F1 + 3 * i;
    const double* f2 = F2 + 3 * i;
    double* f3 = F3 + 3 * i;
    // lforc3 enters holding the nuclear term and is overwritten by the total, so the term is saved
    // for the printout; a repeated call would add lforc1 and lforc2 again.
    const double nuc[3] = {f3[0], f3[1], f3[2]};
    for (int c = 0; c < 3; ++c) f3[c] += f1[c] + f2[c];
    if (nprint <= 1) continue;
    const double* r = xnuc + 5 * i;
    const std::string pad(3, ' ');
    io::write_line(iout, "");
    io::write_line(iout, fmt::I(i + 1, 3) + "  (1-el.)  " + three(f1[0], f1[1], f1[2], 10, 5) +
                             " " + three(r[1], r[2], r[3], 9, 5));
    io::write_line(iout, pad + "  (2-el.)  " + three(f2[0], f2[1], f2[2], 10, 5));
    io::write_line(iout, pad + "  (nucl.)  " + three(nuc[0], nuc[1], nuc[2], 10, 5));
    io::write_line(iout, pad + " -----------------------------------------");
    io::write_line(iout, pad + "  sum      " + three(f3[0], f3[1], f3[2], 10, 5));
  }
  WrGRAD(nreal, F3);
}

void FrcFinal(int idft, int nreal, double* work) {
  double* F3 = work + getivalf(key::lforc3) - 1;
  RdGRAD(nreal, F3, "save");
  NetForce(nreal, idft, work + getivalf(key::inuc) - 1, F3);
}

void NetForce(int nreal, int idft, const double* xnuc, const double* F) {
  const int iout = getivalf(key::iout);
  const int nprint = FORCOPT.nprint;
  if (nprint > 0) {
    io::write_line(iout, "Atom  Name       force-x    force-y    force-z");
    io::write_line(iout, "");
  }
  double sum[3] = {0.0, 0.0, 0.0}, tor[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < nreal; ++i) {
    const double* f = F + 3 * i;
    const double* r = xnuc + 5 * i;
    for (int c = 0; c < 3; ++c) sum[c] += f[c];
    // Torque r x f about the coordinate origin; r[0] is the charge, so x, y, z are r[1] to r[3].
    tor[0] += r[2] * f[2] - r[3] * f[1];
    tor[1] += r[3] * f[0] - r[1] * f[2];
    tor[2] += r[1] * f[1] - r[2] * f[0];
    if (nprint > 0)
      io::write_line(iout, fmt::I(i + 1, 3) + "     " + centre_name(r).substr(0, 3) + "   " +
                               three(f[0], f[1], f[2], 10, 7));
  }
  double m = 0.0;
  for (int c = 0; c < 3; ++c) m = std::max({m, std::abs(sum[c]), std::abs(tor[c])});
  // With idft nonzero and nprint at most 1 the threshold rises from 1e-6 to 5e-5: m = 2e-5 warns
  // for idft 0 but passes silently otherwise.
  if (m > 1e-6 && (idft == 0 || nprint > 1 || m > 5e-5)) {
    io::write_line(iout, "Sum or total torque of the forces does not vanish");
    io::write_line(iout, "Sum=" + fmt::F(sum[0], 10, 7) + fmt::F(sum[1], 10, 7) +
                             fmt::F(sum[2], 10, 7) + " Torque=" + fmt::F(tor[0], 10, 7) +
                             fmt::F(tor[1], 10, 7) + fmt::F(tor[2], 10, 7));
  }
  int at = 0;
  // Starting below zero lets the first component win even when all forces vanish, giving atom 1;
  // with nreal 0, at stays 0 and the printed maximum is clamped to 0.
  double big = -1.0;
  for (int k = 0; k < 3 * nreal; ++k)
    if (std::abs(F[k]) > big) {
      big = std::abs(F[k]);
      at = k / 3 + 1;
    }
  io::write_line(iout, "");
  io::write_line(iout, " Maximum Cartesian force component=" + fmt::F(std::max(big, 0.0), 12, 7) +
                           " Eh/a0 on atom " + fmt::I(at, 4));
}

}  // namespace xal
