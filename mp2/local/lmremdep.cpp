#include "mp2/local/lmremdep.h"

#include <cmath>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/linalg.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "mp2/local/lmpfiles.h"

namespace xal {

void lmremdep(int& n, std::span<std::int16_t> list, const double* ovl, int ld, double thr, int label, int prin,
              int& count, double& secs) {
  int removed = 0;
  std::vector<double> block, packed, vec;
  double eig = 0.0;
  while (n >= 1) {
    const std::size_t m = std::size_t(n);
    block.resize(m * m);
    lmsubmat(ovl, block.data(), ld, n, n, list, list);
    // the upper triangle by columns
    packed.resize(m * (m + 1) / 2);
    std::size_t q = 0;
    for (std::size_t c = 0; c < m; ++c)
      for (std::size_t r = 0; r <= c; ++r) packed[q++] = block[r + c * m];
    vec.resize(m);
    ++count;
    const double t0 = cpusecs();
    eigselpk(packed.data(), vec.data(), &eig, n, 1);
    secs += cpusecs() - t0;
    if (eig >= thr) break;
    std::size_t k = 0;
    double big = 0.0;
    for (std::size_t i = 0; i < m; ++i)
      if (std::fabs(vec[i]) >= big) {
        big = std::fabs(vec[i]);
        k = i;
      }
    if (n == 1)
      fatalerr(1, "lmremdep",
               "The last function of the domain " + std::to_string(label) +
                   " is below the redundancy threshold: the domain would be empty",
               list[0], label);
    ++removed;
    for (std::size_t i = k; i + 1 < m; ++i) list[i] = list[i + 1];
    --n;
  }
  if (prin >= 3) {
    io::write_line(6, fmt::ld({removed, " functions removed from domain for ", label}));
    io::write_line(6, fmt::ld({"Dimension: ", n}));
    std::vector<fmt::FArg> row = {"AOs: "};
    for (int i = 0; i < n; ++i) row.emplace_back(int(list[std::size_t(i)]));
    io::write_line(6, fmt::ld(std::span<const fmt::FArg>(row)));
  }
}

}  // namespace xal
