/*
 * Holds the one table of function pointers through which the solvers reach their numerical
 * services. Only cphffld is a working entry at the start; the other five stop the job with the
 * routine's name, so a solver that needs one must have it installed first. cphfsvc returns the
 * table itself, so an assignment through it holds for all later calls until cphfsvc_reset.
 */
#include "derivatives/cphf/cphfsvc.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "derivatives/cphf/cphffld.h"

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"

namespace xal {

namespace {
[[noreturn]] void missing(const char* name) {
  fatalerr(1, name, std::string(name) + " is not available in this build");
}
void den1upd_standin(double, int, int, double, const double*, const double*, const double*,
                     double*, double*, double*) {
  missing("Den1Upd");
}
void den1upd3_standin(int, int, int, const double*, const double*, const double*, const double*,
                      const double*, double*) {
  missing("Den1Upd3S");
}
void pksym3acc_standin(double*, int, int, const int*, const double*, const double*, double,
                       double*) {
  missing("PkSym3Acc");
}
void cphfconv3_standin(const double*, double, int, int, int, double, double, int&, double&,
                       double&, double&, double&, int&) {
  missing("CphfCONV3");
}
void vcdaat_standin(int&, int, int, int, int, int, int, const int*, int, double*) {
  missing("VcdAAT");
}
// The entries are matched by position, so their order must follow the members of CphfServices.
constexpr CphfServices kStandins{cphffld,           den1upd_standin,   den1upd3_standin,
                                 pksym3acc_standin, cphfconv3_standin, vcdaat_standin};
CphfServices table = kStandins;
}  // namespace

CphfServices& cphfsvc() { return table; }
void cphfsvc_reset() { table = kStandins; }

}  // namespace xal
