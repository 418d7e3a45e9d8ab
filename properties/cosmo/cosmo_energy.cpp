// The dielectric energy (cosmo_qvdot), the nuclear potential at the
// segments (cosmo_vnuc) and the COSMO summary of the SCF (cosmo_eprint).
#include <cmath>
#include <string>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "properties/cosmo/cosmo.h"

namespace xal {

// Forms the dielectric energy from charges and potential, sums the nuclear potential over the
// atoms for each segment, and prints the closing summary of charges and energies. The first two
// functions work on the caller's arrays alone. cosmo_eprint gets the total energy and the times as
// arguments but reads the charges, the correction and the dielectric energy from the depot, so
// those keys must hold their final values before it is called.
void cosmo_qvdot(const double* q, const double* phi, double f, int n, double& e) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += q[i] * phi[i];
  // For q = {1, -2}, phi = {3, 1} and f = 0.5 the sum is 1 and e becomes 0.25; with n = 0 it is 0.
  e = f * 0.5 * s;
}

void cosmo_vnuc(const double* xyz, const int* nucchg, double* phin, const double* cosurf,
                int natoms, int n) {
  for (int i = 0; i < n; ++i) {
    const double* s = cosurf + 3 * i;
    double v = 0.0;
    for (int a = 0; a < natoms; ++a) {
      const double* x = xyz + 3 * a;
      const double dx = s[0] - x[0], dy = s[1] - x[1], dz = s[2] - x[2];
      // The distance is a divisor, so no segment may lie exactly on an atom centre.
      v += double(nucchg[a]) / std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    phin[i] = v;
  }
}

void cosmo_eprint(int unit, double etot, double cpu, double elapsed) {
  const double qsum = getrvalf(key::c_qsum), dq = getrvalf(key::c_dq);
  const double de = getrvalf(key::c_de), ediel = getrvalf(key::c_ediel);
  const auto q = [&](const char* label, double v) {
    io::write_line(unit, std::string(" ") + label + fmt::F(v, 12, 6));
  };
  const auto e = [&](const char* label, double v, const char* unit_text) {
    io::write_line(unit, std::string(" ") + label + fmt::F(v, 20, 9) + unit_text);
  };
  io::write_line(unit, "");
  io::write_line(unit, "====================== COSMO RESULTS =========================");
  io::write_line(unit, "");
  io::write_line(unit, "   Screening charge:");
  q("       Cosmo      =", qsum);
  q("       Correction =", dq);
  q("       Total      =", qsum + dq);
  io::write_line(unit, "");
  e("  Total energy                 =", etot, " Eh");
  e("  Total energy + OC corr.      =", etot + de, "");
  e("  Dielectric energy            =", ediel, "");
  e("  Dielectric energy + OC corr. =", ediel + de, "");
  io::write_line(unit, "");
  // Both times are taken as seconds, so 90 prints as 1.50.
  io::write_line(unit, "Master CPU time for COSMO = " + fmt::F(cpu / 60.0, 7, 2) + " Elapsed = " +
                           fmt::F(elapsed / 60.0, 7, 2) + " min");
}

}  // namespace xal
