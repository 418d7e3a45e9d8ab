// Generated constant tables of the pseudopotential integrals
// (tools/make_ecp_tables.py): factorials, double factorials, binomials,
// Gauss-Hermite rules, and the written harmonic forms.
#pragma once

namespace xal::ecptab {
#include "ecp/ecptables.inc"
}  // namespace xal::ecptab

namespace xal::ecpform {
#include "ecp/angforms.inc"
}  // namespace xal::ecpform
