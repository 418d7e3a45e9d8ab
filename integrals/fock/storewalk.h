// The walks over the stored integrals that every builder of stored
// integrals shares (the SCF Fock build, the CPHF builders, the "cph2"
// build): the store in memory quartet by quartet; the store on disk record
// group by record group and, within a group, value group by value group and
// quartet by quartet, with the value classes, the read flags of the two
// classes of small values and the class counters.
//
// A quartet is handed to visit(o, n, x): o[4] the function offsets of its
// four shells (first function - 1), n[4] the shell sizes, x its
// n[0] n[1] n[2] n[3] values, shell 4 fastest, in units of the storage
// threshold: doubles in memory; on disk a pointer into its class buffer
// (std::int16_t for the three 16-bit classes, std::int32_t, double).
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "framework/timers.h"
#include "integrals/fock/fockcore.h"
#include "integrals/fock/intdisk.h"
#include "integrals/fock/intstore.h"

namespace xal {

// Every stored quartet in memory, in store order. Returns the number of
// values walked.
template <class Visit>
std::int64_t walk_core_quartets(const CoreStore& st, int nblocks, Visit&& visit) {
  std::int64_t v = 0, q = 0;
  for (int b = 0; b < nblocks; ++b) {
    const int n[4] = {get16(st.size[0], b), get16(st.size[1], b), get16(st.size[2], b),
                      get16(st.size[3], b)};
    const std::int64_t nv = std::int64_t(n[0]) * n[1] * n[2] * n[3];
    const int nq = st.counts[b];
    for (int k = 0; k < nq; ++k, ++q) {
      const int o[4] = {get16(st.off[0], q), get16(st.off[1], q), get16(st.off[2], q),
                        get16(st.off[3], q)};
      visit(static_cast<const int*>(o), static_cast<const int*>(n), st.values + v);
      v += nv;
    }
  }
  return v;
}

// Whether a build at threshold B reads the ".int72" and ".int62" records:
// B below 1e-7 m and 1e-6 m, m = min(4 dmax, 1), denmax = dmax^2 the
// square of the build's largest density bound.
struct DiskReadFlags {
  bool read72 = false, read62 = false;
};
inline DiskReadFlags disk_read_flags(double denmax, double B) {
  const double m = std::min(4.0 * std::sqrt(denmax), 1.0);
  return {B < 1.0e-7 * m, B < 1.0e-6 * m};
}

namespace storewalk_detail {
// Adds the cpu and elapsed seconds since (c0, w0) to t (none when null).
inline void lap(double* t, double c0, double w0) {
  if (!t) return;
  t[0] += cpusecs() - c0;
  t[1] += wallsecs() - w0;
}
}  // namespace storewalk_detail

// One record group of the store on disk (the header and the value-group
// table read by for_each_disk_group): reads its block tables (units 161,
// 162, 163) and, per value group, the records of its classes (".int72"
// and ".int62" only under the read flags of g.denmax and B), then visits
// every quartet whose class was read and still has values in the group.
// A quartet of a group's first > last block range is not visited; the
// class of a quartet is that of its one negative label among the classes
// with values in the group (none: class 72). The reading times go to g's
// timers when it has them.
template <class Visit>
void walk_disk_group(const DiskGroup& g, double B, Visit&& visit) {
  using storewalk_detail::lap;
  const DiskReadFlags rf = disk_read_flags(g.denmax, B);
  double c0 = cpusecs(), w0 = wallsecs();
  rdi2arr(161, g.sizes, 4 * std::int64_t(g.nblk));
  rdi2arr(162, g.qcounts, g.nblk);
  rdi2arr(163, g.labels, 4 * std::int64_t(g.nquart));
  lap(g.table_time, c0, w0);
  std::int64_t q = 0;
  for (int grp = 0; grp < g.ngrp; ++grp) {
    const int* N = g.counts + 5 * grp;
    c0 = cpusecs(), w0 = wallsecs();
    const bool read[5] = {rf.read72 && N[kC72] > 0, rf.read62 && N[kC62] > 0, N[kCI2] > 0,
                          N[kCI4] > 0, N[kCR8] > 0};
    if (read[kC72]) rdi2arr(166, g.b16[0], N[kC72]);
    if (read[kC62]) rdi2arr(167, g.b16[1], N[kC62]);
    if (read[kCI2]) rdi2arr(164, g.b16[2], N[kCI2]);
    if (read[kCI4]) rdi4arr(164, g.b4, N[kCI4]);
    if (read[kCR8]) rdr8arr(164, g.b8, N[kCR8]);
    lap(g.value_time, c0, w0);
    std::int64_t pos[5] = {};
    for (int b = g.pairs[2 * grp]; b <= g.pairs[2 * grp + 1]; ++b) {
      const std::int16_t* sz = g.sizes + 4 * std::size_t(b - 1);
      const int n[4] = {sz[0], sz[1], sz[2], sz[3]};
      const std::int64_t nv = std::int64_t(n[0]) * n[1] * n[2] * n[3];
      const int nq = g.qcounts[b - 1];
      for (int k = 0; k < nq; ++k, ++q) {
        int l[4] = {g.labels[4 * q], g.labels[4 * q + 1], g.labels[4 * q + 2], g.labels[4 * q + 3]};
        int cls = kC72;
        if (N[kCR8] > 0 && l[0] < 0) cls = kCR8, l[0] = -l[0];
        else if (N[kCI4] > 0 && l[1] < 0) cls = kCI4, l[1] = -l[1];
        else if (N[kCI2] > 0 && l[2] < 0) cls = kCI2, l[2] = -l[2];
        else if (N[kC62] > 0 && l[3] < 0) cls = kC62, l[3] = -l[3];
        if (!read[cls] || pos[cls] >= N[cls]) continue;
        const int o[4] = {l[0] - 1, l[1] - 1, l[2] - 1, l[3] - 1};
        const int* op = o;
        const int* np = n;
        if (cls == kCR8)
          visit(op, np, static_cast<const double*>(g.b8 + pos[cls]));
        else if (cls == kCI4)
          visit(op, np, static_cast<const std::int32_t*>(g.b4 + pos[cls]));
        else
          visit(op, np, static_cast<const std::int16_t*>(g.b16[cls] + pos[cls]));
        pos[cls] += nv;
      }
    }
  }
}

// The store on disk from its start: rewinds units 160..167, then for each
// record group reads its header (unit 160) and value-group table (165),
// sizes the group's arrays (class buffers at least as long as the depot's
// longest record and as the group's own counts) and calls group(g), with
// g.last set on the group that completes the store's intstore.nblocks
// blocks and g.denmax = denmax. Nothing is read for a store of no block.
// Returns false when the store holds no block or a header of no block
// ended the reading, true after the last group. rt (when given): read
// timers 1 (headers) and 2 (value-group tables), cpu and elapsed each, in
// rt[0..3]; g's block-table and value timers point at rt[4..7].
bool for_each_disk_group(double denmax, std::array<double, 8>* rt,
                         const std::function<void(DiskGroup&)>& group);

}  // namespace xal
