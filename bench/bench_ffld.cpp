// UFF set-up and one energy of a molecule read from an xyz file (angstrom):
// bond perception and typing (ufftype), parameters and term lists
// (uffparam) and one energy with gradient (eguff), on one thread, the
// arrays sized as the force-field step sizes them. Prints the best of
// `repeats` runs (default 5) of the four steps together and of each step,
// and the energy in kcal/mol. bench/ffld_alkane.sh compares the time with
// obenergy -ff UFF on the same file.
//
// Usage: bench_ffld file.xyz [repeats]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/units.h"
#include "properties/ffld/tests/ffcase.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s file.xyz [repeats]\n", argv[0]);
    return 2;
  }
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::ifstream in(argv[1]);
  std::string line;
  std::getline(in, line);
  const int natoms = std::atoi(line.c_str());
  std::getline(in, line);  // title
  std::ostringstream atoms;
  for (int a = 0; a < natoms && std::getline(in, line); ++a) atoms << line << '\n';
  const fftest::Molecule m = fftest::molecule(atoms.str());
  if (m.n() != natoms || natoms < 1) {
    std::fprintf(stderr, "%s: expected %d atoms, read %d\n", argv[1], natoms, m.n());
    return 2;
  }
  // The store the routines read: the output unit and a job name whose
  // bonding-data file does not exist.
  xal::io::open_std(6, 1);
  xal::setival("iout", 6);
  const std::string job = (std::filesystem::temp_directory_path() / "xal-bench-ffld-none").string();
  xal::setchval("jobname", job);
  if (std::filesystem::exists(job + ".fld")) {
    std::fprintf(stderr, "%s.fld exists\n", job.c_str());
    return 2;
  }
  double best = 1e30, best_type = 1e30, best_param = 1e30, best_energy = 1e30, energy = 0.0;
  int ierr = 0;
  try {
    for (int r = 0; r < repeats; ++r) {
      fftest::UffSetup s(natoms);
      std::vector<double> grad(std::size_t(3 * natoms), 0.0);
      const double t0 = now();
      s.type(m, 0);
      const double t1 = now();
      s.param(0);
      const double t2 = now();
      xal::eguff(natoms, 10.0, 0, m.xyz, s.itype, s.iconn, s.dist, s.rpar, s.kpar, s.bends(),
                 s.tors(), s.invs(), s.cnt, energy, grad);
      const double t3 = now();
      ierr = s.ierr;
      best = std::min(best, t3 - t0);
      best_type = std::min(best_type, t1 - t0);
      best_param = std::min(best_param, t2 - t1);
      best_energy = std::min(best_energy, t3 - t2);
      if (r == 0)
        std::printf("atoms %d  bends %d  torsions %d  inversions %d\n", natoms, s.cnt.nbend,
                    s.cnt.ntors, s.cnt.noop);
    }
  } catch (const xal::Termination& t) {
    return t.status;
  }
  if (ierr != 0) std::fprintf(stderr, "typing failed (%d)\n", ierr);
  std::printf("energy %.8f kcal/mol = %.5f kJ/mol\n", energy, energy * 4.1868);
  std::printf("ufftype %.4f s  uffparam %.4f s  eguff %.4f s\n", best_type, best_param,
              best_energy);
  std::printf("set-up and energy %.4f s (best of %d)\n", best, repeats);
  return ierr == 0 ? 0 : 1;
}
