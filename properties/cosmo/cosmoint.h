// Internal helpers of the COSMO module (not for other folders).
#pragma once
#include <string>
#include <string_view>

namespace xal {

// The first unit from lo to hi that is not open, 0 when all are.
int cosmo_free_unit(int lo, int hi);

// message = text cut or blank-padded to the 100 characters of the status
// routines' message; status = -1.
void cosmo_fail(int& status, std::string& message, std::string_view text);

}  // namespace xal
