#include "derivatives/hessian/hessvc.h"

#include "ecp/pspderiv.h"

namespace xal {

namespace {
constexpr HessServices kReal{pspfderd, psphessd};
HessServices table = kReal;
}  // namespace

HessServices& hessvc() { return table; }
void hessvc_reset() { table = kReal; }

}  // namespace xal
