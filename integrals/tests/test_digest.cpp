// Digestion of primitive batches into a block's contracted batch.
//  Digest.Semantics     one table of cases: the first batch stores (segmented:
//                       zero in unlisted rows), later batches add, places
//                       outside the class's ranges untouched ("fock" and
//                       "shif", segmented and general contraction, zero
//                       integrals)
//  Digest.EntryPool     intdig1 / intdigg through the pool positions
//  Forms/DigestForms.SpStep  the sp-shell step's targets, ranges and
//                       factors, in each form of the list kernels
//  Words/DigestRefusal  derivative and unknown words, sp shells, sp with
//                       general contraction stop the job
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/pool.h"
#include "integrals/engine/blkwork.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/digest.h"
#include "integrals/engine/qrtclass.h"
#include "integrals/engine/spdig.h"
#include "integrals/setup/settings.h"
#include "tests/support/kernel_forms.h"
#include "tests/support/xaltest.h"

namespace {

class Digest : public xaltest::StateJob {};
class DigestForms : public xaltest::EachKernelForm<Digest> {};
XAL_KERNEL_FORMS(DigestForms, xal::KernelForm::plain, xal::KernelForm::avx2);

constexpr double kSentinel = -777.0;

struct Case {
  const char* word;
  int codes[4];
  int nbls;
  std::vector<std::vector<int>> batches;  // qlist of each batch
  int ngcon;                              // 1: digfock, otherwise gdigfock
};

// Value of bufp(m, e, f) in batch b; some exact zeros.
double pval(int b, int m, int e, int f) {
  if ((m + e + f + b) % 7 == 0) return 0.0;
  return 0.5 + m + 0.1 * e + 0.01 * f + 10.0 * b;
}

double coef(int t, int q, int b) { return 1.0 + 0.25 * t - 0.125 * q + 0.5 * b; }

// Whether (e, f) is digested: bra from the larger angular momentum of the
// pair up to the top, the ket likewise; the segmented "shif" kernel without
// the corner of raised bra and raised ket.
bool digested(const xal::BlockState& st, const std::string& w, bool segmented, int e, int f) {
  const xal::QrtClass& q = st.qrtclass;
  const int eb = xal::c3(q.MIJ - 1), fb = xal::c3(q.MKL - 1);
  if (e <= eb || f <= fb || e > q.NIJ || f > q.NKL) return false;
  if (w == "shif" && segmented) return !(e > xal::c3(q.LIJ - 1) && f > xal::c3(q.LKL - 1));
  return true;
}

TEST_F(Digest, Semantics) {
  // Lists of consecutive runs and one of more runs than the run table holds.
  std::vector<int> odd, all, runs3;
  for (int q = 1; q <= 140; ++q) {
    all.push_back(q);
    if (q % 2 == 1) odd.push_back(q);
    if (q <= 20 || (q > 50 && q <= 90) || q > 130) runs3.push_back(q);
  }
  const std::vector<Case> cases = {
      {"fock", {2, 1, 1, 1}, 140, {runs3, odd, all}, 1},
      {"fock", {1, 1, 1, 1}, 3, {{1, 3}, {2, 3}, {1}}, 1},
      {"fock", {2, 2, 1, 1}, 4, {{2, 4}, {1, 2, 3, 4}}, 1},
      {"fock", {4, 2, 1, 2}, 3, {{1, 2, 3}, {3}}, 1},
      {"fock", {5, 1, 4, 4}, 2, {{2}, {1, 2}}, 1},
      {"shif", {1, 1, 1, 1}, 2, {{1, 2}, {2}}, 1},
      {"shif", {2, 2, 2, 1}, 3, {{3}, {1, 3}}, 1},
      {"fock", {2, 1, 2, 2}, 4, {{1, 4}, {2, 3}, {4}}, 2},
      {"fock", {4, 4, 1, 1}, 3, {{2}, {1, 2, 3}}, 4},
      {"shif", {2, 2, 1, 1}, 2, {{1}, {1, 2}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " codes " + std::to_string(c.codes[0]) +
                 std::to_string(c.codes[1]) + std::to_string(c.codes[2]) +
                 std::to_string(c.codes[3]) + " ngcon " + std::to_string(c.ngcon));
    xal::datlog(8);
    xal::qrtlims(st.qrtclass, c.codes[0], c.codes[1], c.codes[2], c.codes[3], c.word);
    st.taskwd = c.word;
    const xal::QrtClass& q = st.qrtclass;
    const int nfij = q.NIJ, nfkl = q.NKL, G = c.ngcon, nb = c.nbls;
    std::vector<double> buf(size_t(G) * nb * nfij * nfkl, kSentinel), want = buf;
    int flag = -1;
    for (size_t b = 0; b < c.batches.size(); ++b) {
      const std::vector<int>& ql = c.batches[b];
      const int nl = int(ql.size());
      std::vector<double> bufp(size_t(nl) * nfij * nfkl), qc(size_t(G) * nb, 99.0);
      for (int f = 1; f <= nfkl; ++f)
        for (int e = 1; e <= nfij; ++e)
          for (int m = 1; m <= nl; ++m)
            bufp[size_t(m - 1 + nl * (e - 1 + nfij * (f - 1)))] = pval(int(b), m, e, f);
      for (int m = 0; m < nl; ++m)
        for (int t = 1; t <= G; ++t)
          qc[size_t(t - 1 + G * (ql[size_t(m)] - 1))] = coef(t, ql[size_t(m)], int(b));
      // The rule, written out.
      for (int f = 1; f <= nfkl; ++f)
        for (int e = 1; e <= nfij; ++e) {
          if (!digested(st, c.word, G == 1, e, f)) continue;
          if (b == 0 && G == 1)
            for (int qq = 1; qq <= nb; ++qq) want[size_t(qq - 1 + nb * (e - 1 + nfij * (f - 1)))] = 0.0;
          for (int m = 1; m <= nl; ++m) {
            const int qq = ql[size_t(m - 1)];
            const double v = pval(int(b), m, e, f);
            for (int t = 1; t <= G; ++t) {
              double& w = want[size_t(t - 1 + G * (qq - 1 + nb * (e - 1 + nfij * (f - 1))))];
              const double x = G == 1 ? v : v * coef(t, qq, int(b));
              if (b == 0)
                w = x;
              else if (v != 0.0)
                w += x;
            }
          }
        }
      if (G == 1)
        xal::digfock(st, flag, nb, nl, bufp.data(), nfij, nfkl, buf.data(), ql.data());
      else
        xal::gdigfock(st.qrtclass, flag, bufp.data(), nfij, nfkl, nb, buf.data(), ql.data(), nl, G,
                      qc.data());
      EXPECT_EQ(flag, 0) << "batch " << b;
    }
    for (size_t i = 0; i < buf.size(); ++i) ASSERT_EQ(buf[i], want[i]) << "element " << i;
  }
}

TEST_F(Digest, EmptyRangesClearFlag) {
  xal::datlog(2);
  xal::qrtlims(st.qrtclass, 2, 2, 1, 1, "fock");
  st.taskwd = "fock";
  st.qrtclass.MIJ = st.qrtclass.LIJ + 1;  // an empty bra range
  double bufp[1] = {1.0}, buf[1] = {kSentinel}, qc[2] = {1, 1};
  int ql[1] = {1};
  int flag = -1;
  xal::digfock(st, flag, 1, 1, bufp, 1, 1, buf, ql);
  EXPECT_EQ(flag, 0);
  flag = -1;
  xal::gdigfock(st.qrtclass, flag, bufp, 1, 1, 1, buf, ql, 1, 2, qc);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(buf[0], kSentinel);
}

// The entries find their arrays through the block's position words and
// leave the pool as they found it.
TEST_F(Digest, EntryPool) {
  xaltest::alloc_pool(100000);
  xal::datlog(4);
  xal::qrtlims(st.qrtclass, 4, 2, 1, 1, "fock");
  st.taskwd = "fock";
  const xal::QrtClass& q = st.qrtclass;
  const int nb = 3, nl = 2, nfij = q.NIJ, nfkl = q.NKL, G = 2;
  xal::BlkWork& w = st.blkwork;
  xal::getmem(nl * nfij * nfkl, w.recef);
  xal::getmem4(nb, w.qi5);
  xal::getmem(nb * nfij * nfkl, w.blkbuf2);
  xal::getmem(nb * G, w.qgv);
  int gbuf = 0;
  xal::getmem(G * nb * nfij * nfkl, gbuf);
  int* ql = xal::pool_ints(w.qi5, nb).data();
  ql[0] = 1;
  ql[1] = 3;
  for (int i = 0; i < nl * nfij * nfkl; ++i) xal::bl(w.recef)[i] = 1.0 + i;
  for (int i = 0; i < nb * G; ++i) xal::bl(w.qgv)[i] = 2.0;
  for (int i = 0; i < nb * nfij * nfkl; ++i) xal::bl(w.blkbuf2)[i] = kSentinel;
  int nreq0, nm;
  xal::PoolWord lw, av, hw, bm;
  xal::memstat(nreq0, nm, lw, av, hw, bm);
  int first = -1;
  xal::intdig1(st, first, nb, nl, nfij, nfkl, 1, 1, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(first, 0);
  xal::intdig1(st, first, nb, nl, nfij, nfkl, 1, 1, 1, 1, 2, 1, 1, 1);
  first = -1;
  xal::intdigg(st, first, nb, nl, nfij, nfkl, 1, 1, 1, 1, G, gbuf);
  EXPECT_EQ(first, 0);
  int nreq;
  xal::memstat(nreq, nm, lw, av, hw, bm);
  EXPECT_EQ(nreq, nreq0);
  const int e = xal::c3(q.MIJ - 1) + 1;  // first digested bra component (d)
  const double p = xal::bl(w.recef)[nl * (e - 1) + 1];
  EXPECT_EQ(xal::bl(w.blkbuf2)[nb * (e - 1) + 2], 2 * p);
  EXPECT_EQ(xal::bl(w.blkbuf2)[nb * (e - 1) + 1], 0.0);  // unlisted in the first call
  EXPECT_EQ(xal::bl(w.blkbuf2)[nb * (e - 2) + 2], kSentinel);  // p component: not digested
  EXPECT_EQ(xal::bl(gbuf)[G * (nb * (e - 1) + 2) + 1], 2 * p);
}

// The sp-shell step of (sp sp|s s): bufs1 and bufs2 over bra components
// 1..4 (the bra needs the recurrence) and the ket's s, bufs12 over bra
// component 1; first batch stores (zero for its unlisted quartets), the
// second adds; route 1 takes each quartet's own pair ratio. Lists of three
// quartets, and of 140 with gaps at both ends and more runs than the run
// table holds.
TEST_P(DigestForms, SpStep) {
  xaltest::alloc_pool(10000);
  xal::datlog(3);
  xal::qrtlims(st.qrtclass, 3, 3, 1, 1, "fock");
  const xal::QrtClass& q = st.qrtclass;
  const int nfij = q.NIJ, nfkl = q.NKL, nsij = xal::c3(q.MIJ);
  std::vector<int> inner, odd, all;
  for (int k = 1; k <= 140; ++k) {
    if ((k > 5 && k <= 40) || (k > 60 && k <= 130)) inner.push_back(k);
    if (k % 2 == 1) odd.push_back(k);
    all.push_back(k);
  }
  struct SpCase {
    int nb;
    std::vector<std::vector<int>> lists;
  };
  // Lists of every position in order store and add the columns as one
  // stretch.
  const std::vector<SpCase> cases = {{3, {{1, 3}, {2, 3}}},    {140, {inner, odd}},
                                     {140, {odd, inner}},      {3, {{1, 2, 3}, {1, 3}}},
                                     {140, {all, all}},        {140, {odd, all, inner}}};
  for (const SpCase& sc : cases) for (int route : {1, 2}) {
    const int nb = sc.nb;
    SCOPED_TRACE("route " + std::to_string(route) + ", " + std::to_string(nb) +
                 " quartets, first list " + std::to_string(sc.lists[0].size()));
    std::vector<double> tg[16];
    xal::SpTargets t;
    for (int k = 1; k < 16; ++k) {
      tg[k].assign(size_t(nb * nsij * nfkl), kSentinel);
      t.s[k] = tg[k].data();
    }
    // Two bra pairs (route 1), two primitives a shell.
    const std::vector<double> f1 = {0.5, 0.25, 2.0, 4.0}, f2 = {3.0, 5.0, 7.0, 11.0},
                              f12 = {13, 17, 19, 23, 29, 31, 37, 41};
    std::vector<int> qpij(static_cast<size_t>(nb)), qpkl(static_cast<size_t>(nb), 1);
    for (int k = 0; k < nb; ++k) qpij[size_t(k)] = k == 0 ? 1 : 2;
    xal::SpFactors f;
    f.f1 = f1.data();
    f.f2 = f2.data();
    f.f12 = f12.data();
    f.nij = route == 1 ? 2 : 1;
    f.qpij = qpij.data();
    f.qpkl = qpkl.data();
    std::vector<double> want1 = tg[1], want2 = tg[2], want5 = tg[5];
    const std::vector<std::vector<int>>& lists = sc.lists;
    const int ia = 2, ib = 1, ijord = 3;
    int flag = -1;
    for (size_t b = 0; b < lists.size(); ++b) {
      const std::vector<int>& ql = lists[b];
      const int nl = int(ql.size());
      std::vector<double> bufp(size_t(nl * nfij * nfkl));
      for (size_t i = 0; i < bufp.size(); ++i) bufp[i] = 1.0 + double(i) + 10.0 * double(b);
      if (b == 0)
        for (int qq = 1; qq <= nb; ++qq)
          for (int e = 1; e <= 4; ++e) {
            const size_t at = size_t(qq - 1 + nb * (e - 1));
            want1[at] = want2[at] = 0.0;
            if (e == 1) want5[at] = 0.0;
          }
      for (int m = 0; m < nl; ++m) {
        const int qq = ql[size_t(m)], pr = route == 1 ? qpij[size_t(qq - 1)] - 1 : 0;
        const double w1 = f1[size_t(pr + f.nij * (ia - 1))], w2 = f2[size_t(pr + f.nij * (ib - 1))],
                     w12 = f12[size_t(pr + f.nij * (ijord - 1))];
        for (int e = 1; e <= 4; ++e) {
          const double p = bufp[size_t(m + nl * (e - 1))];  // f = 1
          const size_t at = size_t(qq - 1 + nb * (e - 1));
          want1[at] = b == 0 ? w1 * p : want1[at] + w1 * p;
          want2[at] = b == 0 ? w2 * p : want2[at] + w2 * p;
          if (e == 1) want5[at] = b == 0 ? w12 * p : want5[at] + w12 * p;
        }
      }
      xal::spdig(st.qrtclass, route, flag, nb, nl, bufp.data(), nfij, nfkl, ql.data(), ia, ib, 1, 1,
                 ijord, 1, t, f);
      EXPECT_EQ(flag, 0);
    }
    EXPECT_EQ(tg[1], want1);
    EXPECT_EQ(tg[2], want2);
    EXPECT_EQ(tg[5], want5);
    for (int k = 3; k < 16; ++k)
      if (k != 5) {
        EXPECT_EQ(tg[k], std::vector<double>(tg[k].size(), kSentinel)) << "target " << k;
      }
  }
}

struct Refusal {
  const char* word;
  int codes[4];
  bool general;
  const char* text;
};

class DigestRefusal : public xaltest::StateJob, public ::testing::WithParamInterface<Refusal> {};

TEST_P(DigestRefusal, Stops) {
  const Refusal& r = GetParam();
  xal::datlog(4);
  xal::qrtlims(st.qrtclass, r.codes[0], r.codes[1], r.codes[2], r.codes[3], r.word);
  st.taskwd = r.word;
  const auto t = xaltest::expect_termination([&] {
    int f = -1;
    if (r.general)
      xal::intdigg(st, f, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1);
    else
      xal::intdig1(st, f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
  });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find(r.text), std::string::npos) << output();
}

INSTANTIATE_TEST_SUITE_P(
    Words, DigestRefusal,
    ::testing::Values(
        Refusal{"sch1", {2, 1, 1, 1}, false, "unknown task word \"sch1\""},
        Refusal{"fock", {3, 2, 1, 1}, true,
                "a class with sp shells and general contraction is not supported"}));

}  // namespace
