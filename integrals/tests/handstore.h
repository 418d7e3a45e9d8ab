// Hand-made stores of two-electron integrals for the tests of the stored-
// integral kernels: quartets of given first functions, shell sizes and
// values, laid out as the in-memory store (one block a quartet) or written
// as one record group of the store on disk (units 160..167, opened here;
// one block a quartet, the splits as given).
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "framework/depot.h"
#include "integrals/fock/fockcore.h"
#include "integrals/fock/intdisk.h"
#include "integrals/fock/intstore.h"

namespace handstore {

using Vec = std::vector<double>;

// One quartet: first functions (1-based), shell sizes, one value per
// function quadruple (shell 4 fastest), its value class on disk.
struct Quartet {
  std::array<int, 4> first;
  std::array<int, 4> sizes;
  Vec values;
  int cls = xal::kCR8;
};

// The in-memory store of the quartets, one block each.
struct CoreQuartets {
  explicit CoreQuartets(const std::vector<Quartet>& qs)
      : off(4, Vec(qs.size() + 1)), size(4, Vec(qs.size() + 1)), counts(qs.size(), 1) {
    for (std::size_t n = 0; n < qs.size(); ++n) {
      for (int k = 0; k < 4; ++k) {
        xal::put16(off[std::size_t(k)].data(), std::int64_t(n), qs[n].first[std::size_t(k)] - 1);
        xal::put16(size[std::size_t(k)].data(), std::int64_t(n), qs[n].sizes[std::size_t(k)]);
      }
      values.insert(values.end(), qs[n].values.begin(), qs[n].values.end());
    }
    st.values = values.data();
    for (int k = 0; k < 4; ++k) st.off[k] = off[std::size_t(k)].data(), st.size[k] = size[std::size_t(k)].data();
    st.counts = counts.data();
  }
  int nblocks() const { return int(counts.size()); }
  std::vector<Vec> off, size;
  std::vector<int> counts;
  Vec values;
  xal::CoreStore st;
};

// Writes one record group: the splits in order (a block of no quartet
// after each split's quartets with empty_block), then, with orphan > 0, a
// split whose range is empty (first > last) holding that many R8 values.
// Units in `skip` get no value records (as if their files were emptied).
// Sets the depot's longest class records and intstore.nblocks. Returns the
// blocks written.
inline int write_store(const std::vector<std::vector<Quartet>>& splits, std::vector<int> skip = {},
                       int orphan = 0, bool empty_block = false) {
  xal::intfopen();
  std::vector<int> ranges, counts;
  std::vector<std::int16_t> bsize, bnq, labels;
  std::array<int, 5> longest{};
  int nblk = 0, nq = 0;
  auto written = [&](int unit) { return std::find(skip.begin(), skip.end(), unit) == skip.end(); };
  auto write_values = [&](const std::array<Vec, 5>& v) {
    const int unit[5] = {166, 167, 164, 164, 164};
    for (std::size_t c = 0; c < 5; ++c) {
      const std::size_t n = v[c].size();
      counts.push_back(int(n));
      longest[c] = std::max(longest[c], int(n));
      if (n == 0 || !written(unit[c])) continue;
      if (c == xal::kCR8) {
        xal::wrr8arr(164, v[c].data(), std::int64_t(n));
      } else if (c == xal::kCI4) {
        std::vector<std::int32_t> w(v[c].begin(), v[c].end());
        xal::wri4arr(164, w.data(), std::int64_t(n));
      } else {
        std::vector<std::int16_t> w(v[c].begin(), v[c].end());
        xal::wri2arr(unit[c], w.data(), std::int64_t(n));
      }
    }
  };
  for (const auto& s : splits) {
    ranges.push_back(nblk + 1);
    std::array<Vec, 5> v;
    for (const Quartet& q : s) {
      ++nblk;
      ++nq;
      for (int k = 0; k < 4; ++k) bsize.push_back(std::int16_t(q.sizes[std::size_t(k)]));
      bnq.push_back(1);
      const int mark = q.cls == xal::kCR8   ? 0
                       : q.cls == xal::kCI4 ? 1
                       : q.cls == xal::kCI2 ? 2
                       : q.cls == xal::kC62 ? 3
                                            : -1;
      for (int k = 0; k < 4; ++k) {
        const int f = q.first[std::size_t(k)];
        labels.push_back(std::int16_t(k == mark ? -f : f));
      }
      Vec& c = v[std::size_t(q.cls)];
      c.insert(c.end(), q.values.begin(), q.values.end());
    }
    if (empty_block) {
      ++nblk;
      for (int k = 0; k < 4; ++k) bsize.push_back(1);
      bnq.push_back(0);
    }
    ranges.push_back(nblk);
    write_values(v);
  }
  if (orphan > 0) {
    ranges.push_back(nblk + 1);
    ranges.push_back(nblk);
    std::array<Vec, 5> v;
    v[xal::kCR8].assign(std::size_t(orphan), 100.0);
    write_values(v);
  }
  const int ngrp = int(ranges.size() / 2);
  xal::wrblkhdr(160, nblk, nq, ngrp);
  xal::wrqrtrec(165, ranges.data(), counts.data(), ngrp);
  xal::wri2arr(161, bsize.data(), std::int64_t(bsize.size()));
  xal::wri2arr(162, bnq.data(), std::int64_t(bnq.size()));
  xal::wri2arr(163, labels.data(), std::int64_t(labels.size()));
  const char* keys[5] = {"intbu72", "intbu62", "intbuf2", "intbuf4", "intbuf8"};
  for (std::size_t c = 0; c < 5; ++c) xal::setival(keys[c], longest[c]);
  xal::intstore.nblocks = nblk;
  return nblk;
}

}  // namespace handstore
