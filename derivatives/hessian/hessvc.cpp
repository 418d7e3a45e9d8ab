#include "derivatives/hessian/hessvc.h"

#include <string>

#include "ecp/pspderiv.h"
#include "framework/fatal.h"

namespace xal {

namespace {
[[noreturn]] void missing(const char* name) {
  fatalerr(1, "Analytical Hessian Module", std::string(name) + " is not available in this build");
}
constexpr HessServices kStart{
    pspfderd,
    psphessd,
    [](int, int, const int*, const int*, const double*, int*, double*, double*) { missing("HesSymGen"); },
    [](int, int, const int*, const int*, const double*, int*, double*, double*) { missing("DipSymGen"); },
    [](int, int, const int*, const double*, double*, double*, double, double*) { missing("SymDIPD"); },
    [](int, int, const int*, const int*, const double*, const double*, double*, int*) {
      missing("SymAtT33");
    },
    [](int, int, const int*, const double*, const double*, double*, double*, double, double*) {
      missing("SymHESS");
    }};
HessServices table = kStart;
}  // namespace

HessServices& hessvc() { return table; }
void hessvc_reset() { table = kStart; }

}  // namespace xal
