// Pseudopotential matrix of SnI4 (Td, Sn-I 5.08 bohr) with Cartesian
// def2-TZVPP and def2-SVP functions and potentials (ecp/tests/data/
// ecp_bench.txt, tools/make_ecp_fixtures.py --bench), one thread, against
// psi4 1.3.2's MintsHelper.ao_ecp() on the same molecule (its CPU seconds
// are in the data file). Prints the CPU seconds of one pspints call, the
// ratio, and the CPU seconds of the one-electron Hamiltonian (inton kind 1,
// kinetic energy and nuclear attraction) of the same basis beside it.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ecp/tests/ecpcase.h"
#include "framework/depot.h"
#include "framework/timers.h"
#include "integrals/onel/inton.h"
#include "tests/support/xaltest.h"

namespace {

double psi4_cpu(const std::string& name) {
  std::ifstream in(xaltest::source_path("ecp/tests/data/ecp_bench.txt"));
  std::string line, w, cur;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    s >> w;
    if (w == "case") s >> cur;
    if (w == "psi4_cpu" && cur == name) {
      double t = 0;
      s >> t;
      return t;
    }
  }
  return 0.0;
}

}  // namespace

int main() {
  for (const ecptest::Case& c : ecptest::read_cases("ecp_bench.txt")) {
    xaltest::reset_program_state();
    xaltest::alloc_pool(20000000);
    ecptest::install_potentials(c.centres);
    xal::setival("iout", 6);
    const ecptest::Tables t = ecptest::tables(c);
    const double t0 = xal::cpusecs();
    const std::vector<double> V = ecptest::psp_matrix(t, int(c.centres.size()));
    const double cpu = xal::cpusecs() - t0;
    const double ref = psi4_cpu(c.name);
    xal::setrval("ithr", 1e-10);
    xal::setival("iprn", 0);
    std::vector<double> H(V.size());
    const double t1 = xal::cpusecs();
    xal::inton(1, int(c.xyz.size()), H.data(), t.inx.data(), 0, 0, t.basdat.data(), t.xnuc.data(), t.ncs);
    const double h0 = xal::cpusecs() - t1;
    std::printf("%-12s %4d functions  pspints %8.3f s CPU  psi4 ao_ecp %8.2f s  ratio %6.1f"
                "  (kinetic + attraction %6.3f s)\n",
                c.name.c_str(), t.ncf, cpu, ref, ref / cpu, h0);
  }
  return 0;
}
