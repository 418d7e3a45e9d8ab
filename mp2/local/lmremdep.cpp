/*
 * Shrinks a domain list in place until the lowest eigenvalue of its overlap block reaches a
 * threshold. A pass rebuilds the block from the current list, packs it, takes the lowest eigenpair
 * and drops one entry, so the work grows with the number of functions removed. With a memo, the
 * outcome is stored under the starting list and replayed when the same start comes again.
 */
#include "mp2/local/lmremdep.h"

#include <algorithm>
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

namespace {

void print_domain(int removed, int n, std::span<const std::int16_t> list, int label) {
  io::write_line(6, fmt::ld({removed, " functions removed from domain for ", label}));
  io::write_line(6, fmt::ld({"Dimension: ", n}));
  std::vector<fmt::FArg> row = {"AOs: "};
  for (int i = 0; i < n; ++i) row.emplace_back(int(list[std::size_t(i)]));
  io::write_line(6, fmt::ld(std::span<const fmt::FArg>(row)));
}

}  // namespace

void lmremdep(int& n, std::span<std::int16_t> list, const double* ovl, int ld, double thr, int label, int prin,
              int& count, double& secs, LmremMemo* memo) {
  const int n0 = n;
  std::vector<std::int16_t> start;
  if (memo != nullptr) {
    // The key has to be copied before the loop, which shifts list in place.
    start.assign(list.begin(), list.begin() + n0);
    if (const auto hit = memo->done.find(start); hit != memo->done.end()) {
      const LmremMemo::Result& r = hit->second;
      std::copy(r.list.begin(), r.list.end(), list.begin());
      n = r.n;
      // A hit still adds the stored passes to count, but secs stays as it was because nothing is
      // diagonalised.
      count += r.passes;
      if (prin >= 3) print_domain(r.removed, n, list, label);
      return;
    }
  }
  const int count0 = count;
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
    // The tail beyond the new n keeps a stale copy: {4, 7, 9} with k = 1 becomes {4, 9, 9} with n
    // = 2. This is why the memo stores n0 entries and not n.
    for (std::size_t i = k; i + 1 < m; ++i) list[i] = list[i + 1];
    --n;
  }
  if (memo != nullptr)
    memo->done.emplace(std::move(start), LmremMemo::Result{std::vector<std::int16_t>(list.begin(), list.begin() + n0),
                                                           n, count - count0, removed});
  if (prin >= 3) print_domain(removed, n, list, label);
}

}  // namespace xal
