// Pseudopotential matrix of SnI4 (Td, Sn-I 5.08 bohr) with Cartesian
// def2-TZVPP and def2-SVP functions and potentials (ecp/tests/data/
// ecp_bench.txt, tools/make_ecp_fixtures.py --bench), one thread, against
// psi4 1.3.2's MintsHelper.ao_ecp() on the same molecule (its CPU seconds
// are in the data file). Prints the CPU seconds of one pspints call, the
// ratio, and the CPU seconds of the one-electron Hamiltonian (inton kind 1,
// kinetic energy and nuclear attraction) of the same basis beside it.
//
// Then the gradient with spherical functions (def2-TZVPP: 250): the CPU
// seconds of one pspforcd call (the FORCE module's threshold 1e-12), its
// ratio to pspints of the same basis, and NWChem 7.0.2's CPU seconds of
// all one-electron gradient terms of the molecule (in the data file when
// measured). pspforcd screens no density: its time is that of the SCF
// density, a random symmetric one serves.
#include <chrono>
#include <cstdio>
#include <random>
#include <fstream>
#include <sstream>
#include <string>

#include "ecp/pspderiv.h"
#include "ecp/tests/ecpcase.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/timers.h"
#include "integrals/onel/inton.h"
#include "tests/support/xaltest.h"

namespace {

// The value of a "<word> <seconds>" line of a case of the data file (0: none).
double recorded_cpu(const std::string& name, const std::string& word) {
  std::ifstream in(xaltest::source_path("ecp/tests/data/ecp_bench.txt"));
  std::string line, w, cur;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    s >> w;
    if (w == "case") s >> cur;
    if (w == word && cur == name) {
      double t = 0;
      s >> t;
      return t;
    }
  }
  return 0.0;
}

// The case with spherical d, f, g and h shells.
ecptest::Case spherical(ecptest::Case c) {
  for (ecptest::Shell& s : c.shells) {
    if (s.type == 5) s.type = 4;
    if (s.type == 7) s.type = 6;
    if (s.type == 8) s.type = 11;
    if (s.type == 9) s.type = 12;
  }
  return c;
}

}  // namespace

int main() {
  for (const ecptest::Case& c : ecptest::read_cases("ecp_bench.txt")) {
    xaltest::reset_program_state();
    xaltest::alloc_pool(20000000);
    ecptest::install_potentials(c.centres);
    xal::setival(xal::key::iout, 6);
    const ecptest::Tables t = ecptest::tables(c);
    const double t0 = xal::cpusecs();
    const std::vector<double> V = ecptest::psp_matrix(t, int(c.centres.size()));
    const double cpu = xal::cpusecs() - t0;
    const double ref = recorded_cpu(c.name, "psi4_cpu");
    xal::setrval(xal::key::ithr, 1e-10);
    xal::setival(xal::key::iprn, 0);
    std::vector<double> H(V.size());
    const double t1 = xal::cpusecs();
    xal::inton(1, int(c.xyz.size()), H.data(), t.inx.data(), 0, 0, t.basdat.data(), t.xnuc.data(), t.ncs);
    const double h0 = xal::cpusecs() - t1;
    std::printf("%-12s %4d functions  pspints %8.3f s CPU  psi4 ao_ecp %8.2f s  ratio %6.1f"
                "  (kinetic + attraction %6.3f s)\n",
                c.name.c_str(), t.ncf, cpu, ref, ref / cpu, h0);
    // The gradient, spherical functions.
    const ecptest::Tables ts = ecptest::tables(spherical(c));
    const double t2 = xal::cpusecs();
    ecptest::psp_matrix(ts, int(c.centres.size()));
    const double cpu_s = xal::cpusecs() - t2;
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> U(-0.1, 0.1);
    std::vector<double> D(std::size_t(ts.ncf) * (ts.ncf + 1) / 2), F(3 * c.xyz.size(), 0.0);
    for (double& d : D) d = U(rng);
    xal::setival(xal::key::lcore, 20000000);
    const double t3 = xal::cpusecs();
    xal::pspforcd(int(c.xyz.size()), int(c.centres.size()), ts.ncf, ts.ncs, ts.inx.data(), ts.xnuc.data(),
                  ts.basdat.data(), D.data(), 1e-12, F.data());
    const double grad = xal::cpusecs() - t3;
    const double nw = recorded_cpu(c.name, "nwchem_grad1e_cpu");
    std::printf("%-12s %4d functions  pspforcd %8.3f s CPU  pspints %8.3f s  ratio %5.1f", c.name.c_str(),
                ts.ncf, grad, cpu_s, grad / cpu_s);
    if (nw > 0) std::printf("  NWChem one-electron gradient %6.2f s (%.2f of it)", nw, grad / nw);
    std::printf("\n");
  }
  return 0;
}
