// Element symbols and the mass tables of the geometry input.
#pragma once
#include <string>
#include <string_view>

namespace xal {

constexpr int kMaxElement = 103;

// Two-character lower-case symbol of atomic number z, blank-padded: "x "
// for 0 (a dummy centre), "h " .. "lr" for 1..103; "" outside 0..103.
std::string_view element_symbol2(int z);
// Chemical symbol with a capital first letter and no blank ("C", "Cl"),
// z 1..103; "" outside.
std::string element_symbol(int z);
// Mass (amu) of the mass table by element, z 0..103 (0 for the dummy);
// 0 outside.
double element_mass(int z);

}  // namespace xal
