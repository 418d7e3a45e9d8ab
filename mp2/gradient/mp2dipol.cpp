/*
 * Forms the total MP2 density, contracts it with the dipole integrals and prints the dipole moment
 * in atomic units and in Debye. "DDT" is changed for good, so work that needs the bare correction
 * density has to come before the call.
 */
#include "mp2/gradient/mp2dipol.h"

#include <cmath>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/onel/inton.h"
#include "jobfiles/matstore.h"
#include "scf/scfprop.h"

namespace xal {

namespace {
constexpr double kAuPerDebye = 0.39342658;
}

void mp2dipol(double* dipole, int ncf, const int* inx, int ncs) {
  matadd("den0", "DDT");
  matdef("dipp", 's', ncf, ncf);
  const int inuc = getivalf("inuc"), ibas = getivalf("ibas"), na = getivalf("na");
  for (int c = 1; c <= 3; ++c) {
    inton(3, na, matview("dipp").data(), inx, c, 0, bl(ibas), bl(inuc), ncs);
    matprodtr("DDT", "dipp", dipole[c - 1]);
  }
  matrem("dipp");
  io::write_line(6, "");
  io::write_line(6, fmt::ld({"MP2 DIPOLE MOMENTS"}));
  // The traces count electrons as positive, so the sign is turned before nucdip brings in the
  // nuclei.
  for (int c = 0; c < 3; ++c) dipole[c] = -dipole[c];
  nucdip(na, dipole, bl(inuc));
  auto length = [&] { return std::sqrt(dipole[0] * dipole[0] + dipole[1] * dipole[1] + dipole[2] * dipole[2]); };
  io::write_line(6, fmt::ff("(5X,'dipole/au',3F10.6,'  total',F10.6)", {dipole[0], dipole[1], dipole[2], length()}));
  // The components are converted in place, and length() then gives the total in Debye; 0.39342658
  // au becomes 1 D.
  for (int c = 0; c < 3; ++c) dipole[c] /= kAuPerDebye;
  io::write_line(6, fmt::ff("(5X,'dipole/D ',3F10.6,'    total',F10.6)", {dipole[0], dipole[1], dipole[2], length()}));
  io::write_line(6, "");
}

}  // namespace xal
