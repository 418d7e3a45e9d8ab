// xyzmorph <input_file> <input_style>: the molecule as a "$coord" block.
#include <string>
#include <vector>

#include "xyzmorph/convert.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return xyzmorph::cnvmain(args);
}
