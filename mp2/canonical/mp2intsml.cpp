/*
 * Computes the integrals (ij|kl) for one fixed pair of i and k shells and scatters them into X,
 * recording which j and l functions were hit. mp2intsml builds the pair lists, lends them to the
 * block state, lets mp2intblk run the batches and then turns the hit flags into function lists;
 * mp2intsml_pass reserves X first and then calls it. Inside mp2intblk the order matters: scatter
 * the batches, fill in the missing zeros, then dump. The dump routines share one template and a
 * running total in Mp2Routes.
 */
#include "mp2/canonical/mp2intsml.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/engine/batch.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/calcint2l.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/setup/dmxpair.h"
#include "integrals/setup/settings.h"
#include "mp2/canonical/mp2scat.h"

namespace xal {

namespace {

using idx = std::ptrdiff_t;

// The dump of X(ldl, ldj, nk, ni) over j functions jf(r) (r = 0..nj-1) and
// l functions lf(p): the lines of each (i, k), their sum into the running
// total, and the closing line.
template <class J, class L>
void xdump(Mp2Routes& r, const std::string& heading, int icsh, int kcsh, const double* X,
           int icf1, int icf2, int kcf1, int kcf2, idx ldl, idx ldj, int nj, J jf, int nl, L lf,
           double thresh) {
  const int u = getivalf(key::iout);
  io::write_line(u, heading);
  const idx nk = kcf2 - kcf1 + 1;
  double sum = 0.0;
  for (int i = icf1; i <= icf2; ++i)
    for (int k = kcf1; k <= kcf2; ++k) {
      io::write_line(u, fmt::ld({" X mat for icf,kcf=", i, k}));
      // k runs fastest among the matrices: with 3 k functions, the second k of the second i is
      // matrix 1 + 3 * 1 = 4, counted from 0.
      const double* x = X + ldl * ldj * (idx(k - kcf1) + nk * idx(i - icf1));
      for (int rj = 0; rj < nj; ++rj)
        for (int p = 0; p < nl; ++p) {
          const double v = x[idx(p) + ldl * idx(rj)] * thresh;
          sum += v;
          io::write_line(u, fmt::I(jf(rj), 3) + fmt::I(lf(p), 3) + "  " + fmt::F(v, 12, 8));
        }
    }
  r.sum_tot += sum;
  io::write_line(u, " MP2 shells icsh,kcsh=" + fmt::I(icsh, 3) + fmt::I(kcsh, 3) + "  sum=" +
                        fmt::F(sum, 12, 5) + "  sum_tot=" + fmt::F(r.sum_tot, 15, 5));
}

}  // namespace

void mp2xprint(Mp2Routes& r, int icsh, int kcsh, const double* X, int icf1, int icf2, int kcf1,
               int kcf2, int ncf, double thresh) {
  auto fun = [](int n) { return n + 1; };
  xdump(r, fmt::ld({" lmp2 integrals for shell =", icsh, kcsh}), icsh, kcsh, X, icf1, icf2, kcf1,
        kcf2, ncf, ncf, ncf, fun, ncf, fun, thresh);
}

void mp2xprint_compact(Mp2Routes& r, int icsh, int kcsh, const double* X, int icf1, int icf2,
                       int kcf1, int kcf2, const int* jlist, int nj, const int* llist, int nl,
                       double thresh) {
  xdump(r,
        fmt::ld({" lmp2 integrals for shell =", icsh, kcsh,
                 " (compact X over the j and l lists: nj =", nj, ", nl =", nl, ")"}),
        icsh, kcsh, X, icf1, icf2, kcf1, kcf2, nl, nj, nj, [jlist](int n) { return jlist[n]; },
        nl, [llist](int n) { return llist[n]; }, thresh);
}

void mp2intblk(BlockState& st, Mp2Routes& r, const int* inx, double thresh, double* X, int icsh,
               int icf1, int icf2, int kcsh, int kcf1, int kcf2, int* labels, int nsuper,
               const int* fnsh, const double* dsmx, std::int64_t& nint, int* jflag, int* lflag,
               int* cols, int iprint) {
  const int ncf = st.plan.ncfx, ncs = st.plan.ncsx;
  BatchWalk w("lmp2", thresh, inx, dsmx, labels, 1, nsuper);
  w.driver = calcint2l;
  w.want = [&](int, int isbl) {
    dmax_find_4b(st, isbl, dsmx, ncs, "mp2 ");
    return true;
  };
  // Without general contractions every batch goes by mp2scatik or
  // mp2scatii: the touched columns' zeros once the batches are in.
  const bool general = mp2general(inx, ncs);
  thread_local std::vector<std::uint64_t> written;
  // Marks left from an earlier strip would make unwritten elements look written and leave old
  // memory in X, so they are cleared on each call, before sc takes the pointer.
  if (!general) written.assign(std::size_t(ncf) * std::size_t(mp2words(ncf)), 0);
  const Mp2Scatter sc{ncf,  fnsh,   icsh,  kcsh, icf1, icf2,
                      kcf1, kcf2,   X,     jflag, lflag, cols, general ? nullptr : written.data()};
  for_each_batch(st, w, [&](const BatchView& v) {
    const BatchLayout l = v.layout(1);
    // Widened before multiplying, so that a large batch does not overflow int: 10 quartets of four
    // p shells with ncomb = 1 count 10 * 81 = 810.
    nint += std::int64_t(v.b.ncomb) * v.b.nquart * l.sizes[0] * l.sizes[1] * l.sizes[2] *
            l.sizes[3];
    // Tested first, so a batch with several parts goes to mp2scatgc even when the two fixed shells
    // are equal.
    if (v.b.ncomb > 1)
      mp2scatgc(sc, l, v.values);
    else if (icsh == kcsh)
      mp2scatii(sc, l, v.values);
    else
      mp2scatik(sc, l, v.values);
  });
  // Only after the last batch is it known which elements stayed unwritten.
  if (sc.written) mp2zero_unwritten(sc);
  if (iprint < 0) mp2xprint(r, icsh, kcsh, X, icf1, icf2, kcf1, kcf2, ncf, thresh);
}

Mp2Ints mp2intsml(BlockState& st, Mp2Routes& r, const int* inx, double thresh, int icsh, int icf1,
                  int icf2, int kcsh, int kcf1, int kcf2, const int* fnsh, const double* dsmx,
                  int iprint, double* X, int* jlist, int* llist, int* cols) {
  Mp2Ints out;
  const int ncf = st.plan.ncfx;
  st.scrwd = "mp2 ";
  // Until the batches are done these arrays serve as flags indexed by function, so they must start
  // at zero.
  std::fill_n(jlist, ncf, 0);
  std::fill_n(llist, ncf, 0);
  std::fill_n(cols, ncf, 0);
  st.mp2pair = {icsh, kcsh};
  {
    PoolMark mark;
    const PairList pl = mp2blkset(st.plan, inx, icsh, kcsh, 5, thresh, r);
    int lab = 0;
    getmem4(std::max(pl.maxsize, 1), lab);
    st.pairs = &pl;
    mp2intblk(st, r, inx, thresh, X, icsh, icf1, icf2, kcsh, kcf1, kcf2,
              pool_ints(lab, std::max(pl.maxsize, 1)).data(), pl.nsuper, fnsh, dsmx, out.nint,
              jlist, llist, cols, iprint);
    // pl is destroyed at the end of this block, so the state must not keep its address.
    st.pairs = nullptr;
  }
  // The flags into lists, in increasing function order.
  for (int f = 1; f <= ncf; ++f) {
    // The lists overwrite the flags in place, which works because a list never grows past the
    // function being read: flags at 2 and 5 give 2, 5 in the first two slots, while slot 5 still
    // holds its flag.
    if (jlist[f - 1] > 0) jlist[out.nj++] = f;
    if (llist[f - 1] > 0) llist[out.nl++] = f;
  }
  return out;
}

Mp2Ints mp2intsml_pass(BlockState& st, Mp2Routes& r, const int* inx, double thresh, int icsh, const FunRange& a,
                       int kcsh, const FunRange& k, int ncf, const int* fnsh, const double* dsmx, int* jlist,
                       int* llist, int* cols, std::span<double>& X) {
  const PoolWord nx = PoolWord(a.last - a.first + 1) * (k.last - k.first + 1) * ncf * ncf;
  PoolWord ix = 0;
  getmem(nx, ix);
  X = pool_doubles(ix, nx);
  // Opened after X is reserved, so the return releases only what mp2intsml took and X stays for
  // the caller.
  PoolMark inner;
  return mp2intsml(st, r, inx, thresh, icsh, a.first, a.last, kcsh, k.first, k.last, fnsh, dsmx, 0, X.data(), jlist,
                   llist, cols);
}

}  // namespace xal
