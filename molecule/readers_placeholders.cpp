// Stand-ins for the foreign geometry readers until they are built: each
// stops the job naming its style.
#include "framework/fatal.h"
#include "molecule/readers.h"

namespace xal {

namespace {
[[noreturn]] void not_built(std::string_view routine, std::string_view style) {
  std::string msg = "Geometry input style ";
  msg += style;
  msg += " not available in this build";
  fatalerr(1, routine, msg);
}
}  // namespace

void rdrv90(int, std::span<double>, int&) { not_built("rdrv90", "rv90"); }
void rdpdb(int, std::span<double>, int&) { not_built("rdpdb", "pdb"); }
void readmopac(int, std::span<double>, int&) { not_built("readmopac", "mopa"); }
void rdcar(int, std::span<double>, int&, int&, std::span<int>) { not_built("rdcar", "car"); }
void rdzmatin(int, int, std::span<double>, int, int&) { not_built("rdzmatin", "zmat"); }
void readhyper(int, std::span<double>, int&) { not_built("readhyper", "hin"); }
void readmol(int, std::span<double>, int&) { not_built("readmol", "mol"); }
void readxlb(int, std::span<double>, int&) { not_built("readxlb", "xlb"); }

}  // namespace xal
