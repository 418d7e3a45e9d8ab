// The element table: index 0 is hydrogen (index + 1 = nuclear charge) up to
// Mt at 108, then the pseudo-elements "bd" (109), "lp" (110, a lone pair),
// "OO" (111, the free valence) and "XX" (112).
#pragma once
#include <array>
#include <string>

namespace orvane {

inline constexpr int config_num = 113;  // entries of the built-in table
inline constexpr int kElementOO = 111;  // the "OO" entry
inline constexpr double kBohrPerAngstrom = 1.88972666351;
inline constexpr double kAngstromPerBohr = 0.52917706;

struct ElementRow {
  const char* name;  // two characters: "H " .. "Mt", "bd", "lp", "OO", "XX"
  float bond_len;    // bonding length in bohr (make_connection)
  float weight;      // mass
  float radius;      // built-in drawing radius, used as it stands
  std::array<float, 3> rgb;  // built-in colour, 0..1
};

// The built-in rows, config_num of them.
const std::array<ElementRow, config_num>& element_table();

inline const char* config_name(int e) { return element_table()[std::size_t(e)].name; }
inline float bond_len(int e) { return element_table()[std::size_t(e)].bond_len; }
inline float config_weight(int e) { return element_table()[std::size_t(e)].weight; }

// Element number of a symbol; the text is changed in place (cut at its first
// digit or punctuation character). "OO" gives 111; a symbol that names no
// entry gives config_num - 2.
int get_atom_type_num(std::string& symbol);

// The symbol of an element with a one-letter symbol's trailing blank removed.
std::string element_symbol(int e);

}  // namespace orvane
