#include "derivatives/hessian/hessdft.h"

#include <algorithm>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/units.h"

namespace xal {

void HessDFTMem(bool closed, long long freew, long long last, int natoms, long long ntri,
                int& npass, int& natpass) {
  const long long remaining = freew - last - 1, per = (closed ? 3 : 6) * ntri;
  if (remaining < per) {
    io::write_line(6, "Not enough memory in HessDFT!");
    io::write_line(6, fmt::ld({"Memory needed for one atom (bytes):", per * 8}));
    io::write_line(6, fmt::ld({"Free memory (bytes)               :", remaining * 8}));
    io::write_line(6, fmt::ld({"Please, increase memory allocation by at least",
                               (per - remaining) * 8, " bytes"}));
    fatalerr(3, "HESSDFT", "not enough memory");
  }
  const long long k = remaining / per;
  if (k >= natoms) {
    npass = 1;
    natpass = natoms;
    return;
  }
  natpass = int(k);
  npass = int((natoms + k - 1) / k);
}

std::pair<int, int> HessDFTPassAtoms(int natoms, int npass, int p) {
  const int q = natoms / npass, r = natoms - q * npass;
  const int first = (p - 1) * q + std::min(p - 1, r) + 1;
  return {first, first + q + (p <= r ? 1 : 0) - 1};
}

}  // namespace xal
