// Helpers shared by the files of the basis folder (not for other folders).
#pragma once
#include <string_view>

namespace xal::basis_detail {

// A 10-column field of a basis text: six implied decimals unless a decimal
// point stands in it, an optional exponent (E, D or a bare sign after the
// digits), blanks ignored, an all-blank field 0. False when the field holds
// anything else.
bool read_field(std::string_view field, double& v);

}  // namespace xal::basis_detail
