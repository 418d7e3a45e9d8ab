/*
 * Keeps the single table of function pointers through which the Hessian code reaches routines of
 * other subsystems. Callers get it by reference, so an entry they assign stays in force for later
 * calls until the reset copies the constant start table back.
 */
#include "derivatives/hessian/hessvc.h"

#include <string>

#include "ecp/pspderiv.h"
#include "framework/fatal.h"

namespace xal {

namespace {
[[noreturn]] void not_built(const char* name) {
  fatalerr(1, name, std::string(name) + " is not available in this build");
}
void dipsymgen_standin(int, int, const int*, const int*, const double*, int*, double*, double*) {
  not_built("DipSymGen");
}
void symdipd_standin(int, int, const int*, const double*, double*, double*, double, double*) {
  not_built("SymDIPD");
}
void hessymgen_standin(int, int, const int*, const int*, const double*, int*, double*, double*) {
  not_built("HesSymGen");
}
void symatt33_standin(int, int, const int*, const int*, const double*, const double*, double*, int*) {
  not_built("SymAtT33");
}
void symhess_standin(int, int, const int*, const double*, const double*, double*, double*, double,
                     double*) {
  not_built("SymHESS");
}
// Entries match the members of HessServices by position; dipsymgen and hessymgen share a
// signature, so swapping them would still compile.
constexpr HessServices kStart{pspfderd,          psphessd,         dipsymgen_standin, symdipd_standin,
                              hessymgen_standin, symatt33_standin, symhess_standin};
HessServices table = kStart;
}  // namespace

HessServices& hessvc() { return table; }
void hessvc_reset() { table = kStart; }

}  // namespace xal
