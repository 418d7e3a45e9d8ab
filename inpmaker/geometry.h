// The molecule of the input generator: atoms in bohr with symbols of up to
// two characters (lower case as read from a builder file).
#pragma once
#include <array>
#include <string>
#include <vector>

namespace inpmaker {

struct Geometry {
  std::vector<std::array<double, 3>> xyz;  // bohr
  std::vector<std::string> symbols;
  int count() const { return int(xyz.size()); }
  void clear() {
    xyz.clear();
    symbols.clear();
  }
};

}  // namespace inpmaker
