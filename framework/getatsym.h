// Names of the centres of the nuclear-data block (pool index "inuc": five
// words a centre, the 8-character name in word 5).
#pragma once
#include <string>

namespace xal {

// name = the full 8-character name of centre i (1-based) of the natoms
// centres, lower-cased. i outside 1..natoms: fatal "getatsymex",
// "invalid atom number" with i and natoms.
void getatsymex(int i, int natoms, std::string& name);

}  // namespace xal
