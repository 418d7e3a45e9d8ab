// The one-electron work of an analytic Hessian run: the nuclear repulsion,
// overlap-and-kinetic, nuclear-attraction and pseudopotential terms of the
// Hessian ("lhess", contributions 2 to 5), the one-electron parts of the
// derivative Fock records (".fock1" unit 61, ".fock1B" unit 71) and the
// first-order overlap records (".over1", unit 62) of the unique atoms in
// passes, the image atoms' records by symmetry, and the one-electron
// dipole derivatives in ".deriv_temp".
#pragma once
#include <functional>

namespace xal {

// closed: closed shell; ictr: pool position of the shell table. Reads
// "lhess", "ldensi" ("ldensB"), "ldewsi", "npsp", "natunq", "listunq",
// "listrea", "nsym" and the symmetry tables, the field block of the
// geometry.
void HesOneE(bool closed, int ictr);

// Test hook: sees each contribution (2 to 5) alone, (3 na)^2 by columns,
// upper triangle complete; null switches it off.
using HessTermHook = std::function<void(int contribution, const double* H, int na)>;
void set_hess_term_hook(HessTermHook hook);

}  // namespace xal
