// xalconv FILE [STYLE]: the viewer file of FILE on standard output; errors
// on standard error with exit status 1 and nothing on standard output.
#include <iostream>
#include <sstream>
#include <string>

#include "viewer/convert/convert.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: xalconv FILE [STYLE]\n"
                 "  FILE   a job's .out, .log or .coord, or a geometry file\n"
                 "         (.xyz .pdb .mop .car .hin .zmat .rv90)\n"
                 "  STYLE  the file kind (default: the file's extension)\n";
    return 1;
  }
  std::ostringstream out;
  const int rc = xalconv::convert(argv[1], argc > 2 ? argv[2] : "", out, std::cerr);
  if (rc == 0) {
    std::cout << out.str();
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "xalconv: cannot write the viewer file on standard output\n";
      return 1;
    }
  }
  return rc;
}
