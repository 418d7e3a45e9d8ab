/*
 * Turns lists of 1-based quartet positions into runs and complements, zeroes the buffer places of
 * dropped quartets, and writes the function labels of computed ones. The clearing path goes from
 * the kept list through the complement to one helper that wipes a whole place at a time, whichever
 * buffer is involved. The labelling path walks bra pairs outside and ket pairs inside, with a
 * running counter that ties each quartet to its mask and position entries. The complement scratch
 * is kept in the block state and the ket offsets in a per-thread buffer, so both are reused from
 * call to call.
 */
#include "integrals/engine/qrtlists.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "framework/pool.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/datlog.h"

namespace xal {

namespace {
using Idx = std::ptrdiff_t;

// col(u (drop(e) - 1) + t) := 0 for t < u, e < nd.
inline void clear_places(double* col, Idx u, const int* drop, int nd) {
  // With one value per place a plain store replaces the fill. Otherwise, u = 3 and dropped
  // position 2 clear elements 3..5.
  if (u == 1) {
    for (int e = 0; e < nd; ++e) col[drop[e] - 1] = 0.0;
    return;
  }
  for (int e = 0; e < nd; ++e) std::fill_n(col + u * (drop[e] - 1), u, 0.0);
}
}  // namespace

// The list {3, 4, 5, 9} gives the runs {0, 3, 2} and {3, 1, 8}; an empty list gives 0 runs.
int list_runs(int nlist, const int* list, ListRun* runs) {
  int nr = 0;
  // Each run's length found in a register (not counted up in memory).
  for (int m = 0; m < nlist;) {
    int e = m + 1;
    while (e < nlist && list[e] == list[e - 1] + 1) ++e;
    // Tested before the store, so runs is not written past its kMaxListRuns entries. The -1 can go
    // straight to list_scatter and clear_gaps as nr, where a negative value selects the form
    // without runs.
    if (nr == kMaxListRuns) return -1;
    runs[nr++] = {m, e - m, list[m] - 1};
    m = e;
  }
  return nr;
}

// For n = 5 and the list {2, 4}, out becomes 1, 3, 5 and the result is 3. A number listed twice
// just sets its flag again; numbers outside 1..n would index outside flags.
int idxcompl(int n, int m, const int* list, int* out, int* flags) {
  std::fill(flags, flags + n, 0);
  for (int e = 0; e < m; ++e) flags[list[e] - 1] = 1;
  int c = 0;
  for (int x = 1; x <= n; ++x)
    if (flags[x - 1] != 1) out[c++] = x;
  return c;
}

void zeroqrt(BlockState& st, int nq, int m, int nd, int NIJ, int NKL, const int* kept, int ncomb,
             int gcbuf) {
  const QrtClass& q = st.qrtclass;
  const BlkWork& w = st.blkwork;
  // The dropped list and its flags live in the state, so that a block
  // allocates only when it is larger than every block before.
  std::vector<int>& drop = st.drop;
  // Both vectors grow together, so testing the size of drop covers dropflags too.
  if (int(drop.size()) < nq) {
    drop.resize(nq);
    st.dropflags.resize(nq);
  }
  // The returned count is not used, so nd must equal nq - m for the loops below to read just the
  // entries written here.
  idxcompl(nq, m, kept, drop.data(), st.dropflags.data());
  const Idx u = ncomb;
  if (q.LT <= 2) {
    double* buf = bl(ncomb > 1 ? gcbuf : w.blkbuf);
    for (Idx c = 0; c < q.NQ; ++c) clear_places(buf + u * Idx(nq) * c, u, drop.data(), nd);
  } else {
    double* buf = bl(ncomb > 1 ? gcbuf : w.blkbuf2);
    const int fa = c3(q.MIJ - 1) + 1, fb = c3(q.MKL - 1) + 1;
    for (int b = fb; b <= NKL; ++b)
      for (int a = fa; a <= NIJ; ++a) {
        // Components below fa or fb keep their contents; the column number still counts from a =
        // 1, b = 1 with NIJ columns per b.
        clear_places(buf + u * Idx(nq) * ((a - 1) + Idx(NIJ) * (b - 1)), u, drop.data(), nd);
      }
    if (q.NSP >= 1) {
      // sp partial buffers (position fastest): every component of a
      // dropped quartet. Sizes as memrecur reserved them.
      const Idx PA = c3(q.MIJ), PC = c3(q.MKL);
      // These buffers have no combination index, hence one value per place. The flag is tested
      // before pos is turned into a pointer, so the position of a buffer the class lacks is not
      // used.
      auto clear = [&](bool has, int pos, Idx per) {
        if (!has) return;
        double* p = bl(pos);
        for (Idx c = 0; c < per; ++c) clear_places(p + Idx(nq) * c, 1, drop.data(), nd);
      };
      const Idx SK = Idx(NKL) * PA, SB = Idx(NIJ) * PC;
      clear(q.SPIJ == 1 || q.SPIJ == 3, w.spk1, SK);
      clear(q.SPIJ == 2 || q.SPIJ == 3, w.spk2, SK);
      clear(q.SPKL == 1 || q.SPKL == 3, w.spb1, SB);
      clear(q.SPKL == 2 || q.SPKL == 3, w.spb2, SB);
      if (q.NSP >= 2) {
        clear(q.SPIJ == 3, w.spfk, NKL);
        clear(q.SPKL == 3, w.spfb, NIJ);
        clear(q.SPAC == 1, w.spbk1, PA * PC);
        clear(q.SPAD == 1, w.spbk2, PA * PC);
        clear(q.SPBC == 1, w.spbk3, PA * PC);
        clear(q.SPBD == 1, w.spbk4, PA * PC);
      }
      if (q.NSP >= 3) {
        // One size, the larger of the two, serves the four buffers whichever side their components
        // come from.
        const Idx SM = std::max(PA, PC);
        clear(q.SPABC == 1, w.spm1, SM);
        clear(q.SPABD == 1, w.spm2, SM);
        clear(q.SPACD == 1, w.spm3, SM);
        clear(q.SPBCD == 1, w.spm4, SM);
      }
      clear(q.NSP == 4 && q.SPCASE == 16, w.sp4, 1);
    }
  }
}

void digscat(const QrtClass& q, double* buf, int ea, int eb, int nq, int na, const int* dropped,
             int nd) {
  const int fa = c3(q.MIJ - 1) + 1, fb = c3(q.MKL - 1) + 1;
  // The ea*eb values of a place are contiguous, so they are cleared as one stretch. Unlike in
  // zeroqrt, the a dimension is na.
  const Idx e = Idx(ea) * eb;
  for (int b = fb; b <= q.NKL; ++b)
    for (int a = fa; a <= na; ++a) {
      clear_places(buf + e * Idx(nq) * ((a - 1) + Idx(na) * (b - 1)), e, dropped, nd);
    }
}

// ngcm holds counts less one, so the loops include their upper bound. With off = {0, 5, 10, 15},
// nf[3] = 3 and ngcm = {0, 0, 0, 1} the sets are 0 5 10 15 and 0 5 10 18, and the result is 2.
int qrtlabg(const int off[4], const int nf[4], const int ngcm[4], int* sets) {
  int c = 0;
  for (int g1 = 0; g1 <= ngcm[0]; ++g1)
    for (int g2 = 0; g2 <= ngcm[1]; ++g2)
      for (int g3 = 0; g3 <= ngcm[2]; ++g3)
        for (int g4 = 0; g4 <= ngcm[3]; ++g4, ++c) {
          int* o = sets + 4 * c;
          o[0] = off[0] + g1 * nf[0];
          o[1] = off[1] + g2 * nf[1];
          o[2] = off[2] + g3 * nf[2];
          o[3] = off[3] + g4 * nf[3];
        }
  return c;
}

void derpairs(const QrtClass& q, int ib, int kb, const int* table, int ldb, int ij1, int ij2,
              int kl1, int kl2, const int* mask, const int* ishell, const int* jshell,
              const int* inx, int ncomb, const int* position, int* labels, int* sizes,
              int* counts) {
  qrtlabl(q, ib, table, ldb, ij1, ij2, kb, table, ldb, kl1, kl2, mask, ishell, jshell, inx, ncomb,
          position, labels, sizes, counts);
}

void qrtlabl(const QrtClass& q, int ib, const int* bra, int ldb, int ij1, int ij2, int kb,
             const int* ket, int ldk, int kl1, int kl2, const int* mask, const int* ishell,
             const int* jshell, const int* inx, int ncomb, const int* position, int* labels,
             int* sizes, int* counts) {
  // Taken from the class record and set even when the mask rejects every quartet.
  for (int s = 0; s < 4; ++s) sizes[s] = q.NFSH[s];
  auto word = [&](int shell, int w) { return inx[12 * (shell - 1) + (w - 1)]; };
  int k = 0;
  if (ncomb == 1) {
    // One label per quartet: the ket pairs' shell offsets looked up once
    // (a per-thread buffer that grows to the largest block), the bra
    // pair's once per row.
    static thread_local std::vector<int> ketoff;
    // In a diagonal block the ket range grows with i, so offsets are prepared up to the longest
    // row, i = ij2.
    const int jl = kl2 == 0 ? ij2 : kl2;
    const Idx nj = std::max(jl - kl1 + 1, 0);
    if (ketoff.size() < std::size_t(2 * nj)) ketoff.resize(std::size_t(2 * nj));
    for (int j = kl1; j <= jl; ++j) {
      const int kp = ket[(kb - 1) + Idx(ldk) * (j - 1)];
      ketoff[std::size_t(2 * (j - kl1))] = word(ishell[kp], 11);
      ketoff[std::size_t(2 * (j - kl1) + 1)] = word(jshell[kp], 11);
    }
    for (int i = ij1; i <= ij2; ++i) {
      const int last = kl2 == 0 ? i : kl2;
      const int bp = bra[(ib - 1) + Idx(ldb) * (i - 1)];
      const int o0 = word(ishell[bp], 11), o1 = word(jshell[bp], 11);
      for (int j = kl1; j <= last; ++j) {
        // Counted before the mask test, so skipped quartets keep their number. In a diagonal block
        // starting at 1, (i, j) = (2, 1) is k = 2 and (2, 2) is k = 3.
        ++k;
        if (mask[k - 1] == 0) continue;
        const int pos = position[k - 1];
        int* out = labels + 4 * Idx(pos - 1);
        counts[pos - 1] = 1;
        out[0] = o0;
        out[1] = o1;
        out[2] = ketoff[std::size_t(2 * (j - kl1))];
        out[3] = ketoff[std::size_t(2 * (j - kl1) + 1)];
      }
    }
    return;
  }
  for (int i = ij1; i <= ij2; ++i) {
    const int last = kl2 == 0 ? i : kl2;
    for (int j = kl1; j <= last; ++j) {
      ++k;
      if (mask[k - 1] == 0) continue;
      const int bp = bra[(ib - 1) + Idx(ldb) * (i - 1)];
      const int kp = ket[(kb - 1) + Idx(ldk) * (j - 1)];
      const int sh[4] = {ishell[bp], jshell[bp], ishell[kp], jshell[kp]};
      const int pos = position[k - 1];
      int gcm[4], off[4], size[4];
      for (int s = 0; s < 4; ++s) {
        gcm[s] = word(sh[s], 4);
        off[s] = word(sh[s], 11);
        size[s] = word(sh[s], 3);
      }
      // Each position owns ncomb sets, so the product of the four contraction counts must not
      // exceed ncomb, or the labels would run into the next position.
      counts[pos - 1] = qrtlabg(off, size, gcm, labels + 4 * Idx(ncomb) * (pos - 1));
    }
  }
}

}  // namespace xal
