// Names and element symbols of the centres of the nuclear-data block (pool
// index "inuc": five words a centre, the 8-character name in word 5).
#pragma once
#include <string>

namespace xal {

// name = the full 8-character name of centre i (1-based) of the natoms
// centres, lower-cased. i outside 1..natoms: fatal "getatsymex",
// "invalid atom number" with i and natoms.
void getatsymex(int i, int natoms, std::string& name);

// sym = the element symbol of centre i (1-based): the first two characters
// of its name in lower case, the second blanked when it is a digit or one
// of ~!@#$%^&*+=<>?", then six blanks (C12, Cl3, N: "c", "cl", "n"). i
// outside 1..natoms: fatal "getatsym1", "invalid atom number" with i and
// natoms.
void getatsym1(int i, int natoms, std::string& sym);

}  // namespace xal
