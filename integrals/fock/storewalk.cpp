/*
 * Walks the stored-integral files from their start, one record group at a time: it reads a group's
 * header and value-group table, gives the group buffers of sufficient length, and passes both to
 * the caller's function. That function reads the block tables and values itself, as
 * walk_disk_group does. The reads carry no record number, so a group must be consumed before the
 * next header is taken.
 */
#include "integrals/fock/storewalk.h"

#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"

namespace xal {

bool for_each_disk_group(double denmax, std::array<double, 8>* rt,
                         const std::function<void(DiskGroup&)>& group) {
  using storewalk_detail::lap;
  // A store that kept nothing may have no header record at all.
  const int total = intstore.nblocks;
  if (total <= 0) return false;
  intfrewind();
  const std::size_t depot[5] = {std::size_t(getivalf(key::intbu72)),
                                std::size_t(getivalf(key::intbu62)),
                                std::size_t(getivalf(key::intbuf2)),
                                std::size_t(getivalf(key::intbuf4)),
                                std::size_t(getivalf(key::intbuf8))};
  int sum = 0;
  for (;;) {
    double c0 = cpusecs(), w0 = wallsecs();
    DiskGroup g;
    rdblkhdr(160, g.nblk, g.nquart, g.ngrp);
    if (g.nblk <= 0) return false;
    if (rt) lap(rt->data(), c0, w0);
    c0 = cpusecs(), w0 = wallsecs();
    const std::size_t ngrp = std::size_t(std::max(g.ngrp, 0));
    std::vector<int> pairs(2 * ngrp), counts(5 * ngrp);
    rdqrtrec(165, pairs.data(), counts.data(), g.ngrp);
    if (rt) lap(rt->data() + 2, c0, w0);
    sum += g.nblk;
    // Groups are counted in blocks, not records: with 10 stored blocks and groups of 6 and 4, sum
    // goes 6, 10 and the second group is the last.
    const bool last = sum >= total;
    g.last = last;
    // Class buffers: the depot's longest record, and never shorter than
    // this group's own counts.
    std::size_t len[5];
    for (int c = 0; c < 5; ++c) {
      len[c] = std::max<std::size_t>(depot[c], 1);
      for (std::size_t s = 0; s < ngrp; ++s)
        len[c] = std::max(len[c], std::size_t(std::max(counts[5 * s + std::size_t(c)], 0)));
    }
    // These vectors die at the end of each pass of the loop, so the function must not keep g's
    // pointers after it returns.
    std::vector<std::int16_t> sizes(4 * std::size_t(g.nblk)), qc(std::size_t(g.nblk)),
        labs(4 * std::size_t(std::max(g.nquart, 0)));
    std::vector<std::int16_t> b72(len[kC72]), b62(len[kC62]), b2(len[kCI2]);
    std::vector<std::int32_t> b4(len[kCI4]);
    std::vector<double> b8(len[kCR8]);
    g.pairs = pairs.data(), g.counts = counts.data();
    g.b16[0] = b72.data(), g.b16[1] = b62.data(), g.b16[2] = b2.data();
    g.b4 = b4.data(), g.b8 = b8.data();
    g.sizes = sizes.data(), g.qcounts = qc.data(), g.labels = labs.data();
    if (rt) g.table_time = rt->data() + 4, g.value_time = rt->data() + 6;
    g.denmax = denmax;
    group(g);
    if (last) return true;
  }
}

}  // namespace xal
