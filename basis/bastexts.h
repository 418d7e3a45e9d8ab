// Stored basis-set texts: the internal basis library.
//
// Each text is a fixed, ordered sequence of 40-character lines (lower case,
// blank-padded) in the basis library format: element lines ("for" in
// columns 1-3, the symbol from column 11) and shell lines (type word in
// columns 1-4, exponent in 11-20, coefficients in 21-30 and 31-40, each
// field with its decimal point), with no title, blank or end line.
#pragma once
#include <span>
#include <string_view>

namespace xal {

// Lines of the stored text of the routine name ("bsto3g", "b321g",
// "b421g", "b431g", "b631g", "b6311g", "bpold6", "bpold", "bpolhp",
// "bpol6311", "bpol2d", "bpolhdf", "bpol3p3d", "bpolhp75", "bpolh2p",
// "bdifsp", "bdifs", "bpold8"). An empty span when the program holds no
// text of that name. The lines stay valid for the whole run.
std::span<const std::string_view> stored_text(std::string_view routine);

}  // namespace xal
