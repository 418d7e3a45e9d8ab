// Electron-transfer recursion.
//  Transfer.MatchesReference  every transferred entry of a class against a
//                             two-electron Obara-Saika recursion in long
//                             double (no transfer step), per direction and
//                             route, lists of three quartets, of one, of
//                             five and of 13 (whole vectors and an
//                             overlapping last one); the entries the transfer does not own
//                             stay untouched; both routes also with the
//                             built side's level-1 functions that recef
//                             holds read from recef (absent from the level
//                             buffer), four-wide on 13
//  Transfer.RoutesAgree       route 1 and route 2 on quartets that share
//                             their exponents
//  Forms/TransferForms.*/<form>: each kernel form the run allows (plain,
//                             avx2, avx512; a form it does not allow
//                             skipped):
//  .SplitHalvesSameBits       the long-double transfer of one quartet over
//                             split halves (trfext1) against the one over
//                             long double buffers (trfext) bit for bit, both
//                             directions, double results, results with +0
//                             and -0, level 1 with values near 1e-290; the
//                             double-double transfer of the wide classes
//                             on the same entries against the same
//                             recursion in quad precision, in the
//                             instance's form bit for bit the plain form
//  .WideAgainstReference      the double-double transfer of (hg|hg),
//                             (gg|gg) and (gg|gp) quartets across centres
//                             1.8 bohr apart against the reference's
//                             recursions in quad precision, each entry
//                             within level 1's rounding carried through
//                             the transfer, and against the exact transfer
//                             of the rounded level 1 within 1e-27 of the
//                             largest, a millionth of the long double
//                             transfer's own error; with its top two
//                             levels in double within double's rounding
//                             of them
//  .EveryLengthSameBits       lists of 1 to 13 quartets of one class in
//                             mixed order (the level plans shared across
//                             lengths), both routes and directions: each
//                             quartet's entries those of the road without
//                             a plan (route 1 a list of one, route 2 the
//                             list of 13) bit for bit
//  Transfer.OrderCount        Boys orders per task word
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "integrals/engine/datlog.h"
#include "integrals/engine/qrtclass.h"
#include "integrals/engine/trfbk.h"
#include "integrals/setup/settings.h"
#include "tests/support/gauss_ref.h"
#include "tests/support/kernel_forms.h"
#include "tests/support/osref.h"
#include "tests/support/xaltest.h"

namespace {

using xaltest::Quartet;
using xaltest::Reference;
using Triple = xaltest::Triple;
using ld = long double;


const xal::LogicTables& T = xal::logtab;
Triple fn(int g) { return {T.nxyz[g][1], T.nxyz[g][2], T.nxyz[g][3]}; }
int group(int g) { return T.nxyz[g][1] + T.nxyz[g][2] + T.nxyz[g][3]; }

// n quartets at different geometries; with shared exponents all share the
// first quartet's exponents (as on route 2).
std::vector<Quartet> quartets(int n, bool shared) {
  std::vector<Quartet> qs;
  for (int i = 0; i < n; ++i) {
    const ld s = 0.37L * i;
    Quartet q{{0.1L + s, -0.2L, 0.3L},
              {-0.5L, 0.6L - s, 0.2L},
              {0.4L, 0.9L, -0.7L + 0.5L * s},
              {1.1L, -0.3L + s, -0.2L},
              1.3L, 0.7L, 0.9L, 0.45L};
    if (!shared) {
      q.alpha += 0.4L * i;
      q.beta *= 1 + 0.3L * i;
      q.gamma += 0.25L * i;
      q.delta *= 1 + 0.5L * i;
    }
    qs.push_back(q);
  }
  return qs;
}

struct TransferRun {
  std::vector<double> recef, ref;
  std::vector<bool> owned;  // entries the transfer writes
  std::vector<bool> input;  // level-1 entries given in recef (inef)
};

// Sets up the class, fills level 1 and the coefficients from the reference,
// runs the transfer and returns recef with the reference values of the
// entries that the transfer owns. inef: level 1's functions up to
// the built side's count in recef only, the level buffer's NaN there.
TransferRun run_transfer(xal::BlockState& st, std::array<int, 4> codes, const char* word,
                         bool ket_to_bra, int route, const std::vector<Quartet>& qs,
                         bool inef = false) {
  xal::qrtlims(st.qrtclass, codes[0], codes[1], codes[2], codes[3], word);
  xal::QrtClass& q = st.qrtclass;
  const int drop = std::string(word) == "forc" ? 1 : std::string(word) == "hess" ? 2 : 0;
  q.MIJ = std::max(q.MIJ - drop, 1);  // as the block routines do
  q.MKL = std::max(q.MKL - drop, 1);
  const int L = xal::twel_order_count(word, q.LT);
  const int n = int(qs.size());
  const int NIJ = q.NIJ, NKL = q.NKL;
  // Transfer size of the block layout: the larger of the two sums.
  auto side = [&](int from) {
    int s = 0;
    for (int m = from; m <= q.LT; ++m) s += xal::c3(m) * xal::c3(q.LT + 1 - m);
    return s;
  };
  const int tsize = std::max(side(q.LIJ), side(q.LKL));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> recsum(std::size_t(n) * tsize, nan);
  TransferRun out;
  out.recef.assign(std::size_t(n) * NIJ * NKL, nan);
  out.ref.assign(out.recef.size(), 0.0);
  out.owned.assign(out.recef.size(), false);
  out.input.assign(out.recef.size(), false);
  const int NB = ket_to_bra ? NKL : NIJ;
  const int nk = xal::c3(L + 1);
  std::vector<double> C(std::size_t(n) * 3), R(std::size_t(n) + 0),
      kap1(std::size_t(n) * 3 * nk), kap2(3 * std::size_t(nk));
  for (int i = 0; i < n; ++i) {
    const Quartet& x = qs[std::size_t(i)];
    Reference ref(x);
    const ld zeta = x.alpha + x.beta, eta = x.gamma + x.delta;
    for (int g = 1; g <= xal::c3(L); ++g) {
      const double v = double(ket_to_bra ? ref({0, 0, 0}, fn(g)) : ref(fn(g), {0, 0, 0}));
      if (inef && g <= NB) {
        const std::size_t at = std::size_t(i) + std::size_t(n) * (ket_to_bra ? std::size_t(NIJ) * (g - 1) : std::size_t(g - 1));
        out.recef[at] = out.ref[at] = v;
        out.input[at] = true;
        continue;
      }
      recsum[std::size_t(i) + std::size_t(n) * (g - 1)] = v;
    }
    for (int u = 0; u < 3; ++u)
      C[std::size_t(i) + std::size_t(n) * u] =
          double(-(x.beta * (x.A[u] - x.B[u]) + x.delta * (x.C[u] - x.D[u])) / eta);
    R[std::size_t(i)] = double(ket_to_bra ? eta / zeta : zeta / eta);
    for (int g = 1; g <= nk; ++g)
      for (int u = 1; u <= 3; ++u) {
        const double k = double(T.nxyz[g][u] / (2 * eta));
        kap1[std::size_t(i) + std::size_t(n) * ((u - 1) + 3 * std::size_t(g - 1))] = k;
        if (i == 0) kap2[(u - 1) + 3 * std::size_t(g - 1)] = k;
      }
    // Owned entries: at transferred-side group gt = 1..S-1 from the class's
    // lowest needed group, built-side functions from the lowest needed group
    // with total angular momentum below L.
    const int S = ket_to_bra ? q.LIJ : q.LKL;
    const int xlow = ket_to_bra ? q.MIJ : q.MKL, blow = ket_to_bra ? q.MKL : q.MIJ;
    for (int e = 1; e <= NIJ; ++e)
      for (int f = 1; f <= NKL; ++f) {
        const int gt = ket_to_bra ? group(e) : group(f);
        const int b = ket_to_bra ? f : e;
        if (S < 2 || gt < std::max(xlow - 1, 1) || b <= xal::c3(blow - 1) ||
            group(e) + group(f) > L - 1)
          continue;
        const std::size_t at = std::size_t(i) + std::size_t(n) * ((e - 1) + std::size_t(NIJ) * (f - 1));
        out.owned[at] = true;
        out.ref[at] = double(ref(fn(e), fn(f)));
      }
  }
  const double* kap = route == 1 ? kap1.data() : kap2.data();
  st.taskwd = word;
  if (route == 1) {
    (ket_to_bra ? xal::trfkb1 : xal::trfbk1)(st, out.recef.data(), NIJ, NKL, n, recsum.data(),
                                             tsize, C.data(), R.data(), kap, inef);
  } else {
    (ket_to_bra ? xal::trfkb2 : xal::trfbk2)(st, out.recef.data(), NIJ, NKL, n, recsum.data(),
                                             tsize, C.data(), R.data(), kap, inef);
  }
  return out;
}

// Transfer size of the block layout: the larger of the two sums.
int transfer_size(const xal::QrtClass& q) {
  auto side = [&](int from) {
    int s = 0;
    for (int m = from; m <= q.LT; ++m) s += xal::c3(m) * xal::c3(q.LT + 1 - m);
    return s;
  };
  return std::max(side(q.LIJ), side(q.LKL));
}

// The long double transfer's kappa (k/(2 eta) by function), the split
// road's k/(2 eta) by k (hi, then hi - value) and the recursion columns
// as split halves (hi, then hi - value rlo further on).
struct SplitInputs {
  std::vector<ld> kap;
  std::vector<double> kn, rh;
  std::ptrdiff_t rlo = 0;
};
SplitInputs split_inputs(const xal::QrtClass& q, int NT, ld eta, const std::vector<ld>& recm) {
  const xal::LogicTables& T = xal::logtab;
  SplitInputs in;
  in.kap.resize(3 * std::size_t(NT));
  in.kn.resize(2 * std::size_t(q.LT + 1));
  for (int g = 1; g <= NT; ++g)
    for (int u = 1; u <= 3; ++u) in.kap[(u - 1) + 3 * std::size_t(g - 1)] = T.nxyz[g][u] / (2 * eta);
  for (int k = 0; k <= q.LT; ++k) {
    const ld v = k / (2 * eta);
    in.kn[2 * std::size_t(k)] = double(v);
    in.kn[2 * std::size_t(k) + 1] = double(in.kn[2 * std::size_t(k)] - v);
  }
  in.rlo = std::ptrdiff_t(recm.size());
  in.rh.resize(2 * recm.size());
  for (std::size_t i = 0; i < recm.size(); ++i) {
    in.rh[i] = double(recm[i]);
    in.rh[i + recm.size()] = double(in.rh[i] - recm[i]);
  }
  return in;
}

// The transfer in quad precision from level 1 (order 0 of function g at
// recm[lt (g - 1)]) with the transfer's C_u, R and k/(2 eta): [e|f] by f's
// last direction u, e the built side's function (bra to ket: o(e) = C_u
// a(e) - R a(e + 1_u) + ...; ket to bra the sum times R). With magnitude,
// every term's magnitude summed instead (what a change of level 1 of
// relative size r changes [e|f] by at most, times r).
class QuadTransfer {
 public:
  using Q = __float128;
  QuadTransfer(const std::vector<ld>& recm, int lt, const ld* C, ld R, ld eta, bool kb,
               bool magnitude = false)
      : recm_(recm), lt_(lt), C_(C), R_(R), eta_(eta), kb_(kb), mag_(magnitude) {}
  Q operator()(int e, int f) {
    const auto m = [this](Q v) { return mag_ && v < 0 ? -v : v; };
    if (f == 1) return m(Q(recm_[std::size_t(lt_) * (e - 1)]));
    const auto it = memo_.find({e, f});
    if (it != memo_.end()) return it->second;
    const int u = T.dirlst[f], tl = T.lowlst[f], t2 = T.idlow[tl][u];
    const Q r = Q(R_), one = kb_ ? Q(1) : r;
    Q v = m(Q(C_[u - 1])) * (*this)(e, tl) + (mag_ ? one : -one) * (*this)(T.idup[e][u], tl);
    if (T.nxyz[e][u] > 0) v += Q(ld(T.nxyz[e][u]) / (2 * eta_)) * (*this)(T.idlow[e][u], tl);
    if (t2 > 0) v += Q(ld(T.nxyz[tl][u]) / (2 * eta_)) * (*this)(e, t2);
    if (kb_) v *= r;
    return memo_[{e, f}] = v;
  }

 private:
  const std::vector<ld>& recm_;
  int lt_;
  const ld* C_;
  ld R_, eta_;
  bool kb_, mag_;
  std::map<std::pair<int, int>, Q> memo_;
};

class Transfer : public xaltest::StateJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::datlog(xal::kMaxAngCode);
  }
};

TEST_F(Transfer, MatchesReference) {
  // Codes: 1 s, 2 p, 4 d, 5 f.
  struct Case {
    const char* why;
    std::array<int, 4> codes;
    const char* word;
    bool ket_to_bra;
    int owned;  // entries of one quartet the transfer writes
  } cases[] = {
      {"(ps|ps): one level, p targets", {2, 1, 2, 1}, "fock", false, 9},
      {"(pp|pp): d targets with and without the f_u term", {2, 2, 2, 2}, "fock", false, 81},
      {"(pp|ss): no ket levels", {2, 2, 1, 1}, "fock", false, 0},
      {"(ss|pp) ket to bra: no bra levels", {1, 1, 2, 2}, "fock", true, 0},
      {"(ps|pp) ket to bra: one level over the bra p", {2, 1, 2, 2}, "fock", true, 3 * 9},
      {"(dd|dd) bra to ket", {4, 4, 4, 4}, "fock", false, -1},
      {"(dd|dd) ket to bra", {4, 4, 4, 4}, "fock", true, -1},
      {"(fd|dp) bra to ket", {5, 4, 4, 2}, "fock", false, -1},
      {"(ps|fd) ket to bra", {2, 1, 5, 4}, "fock", true, -1},
      {"(dp|sd) first derivatives", {4, 2, 1, 4}, "forc", false, -1},
      {"(pp|pp) second derivatives, ket to bra", {2, 2, 2, 2}, "hess", true, -1},
      {"(sd|pp) field derivatives, ket to bra", {1, 4, 2, 2}, "shif", true, -1},
      {"(dd|pp) field derivatives", {4, 4, 2, 2}, "shif", false, -1},
  };
  for (const Case& c : cases) {
    for (int route : {1, 2})
    for (bool inef : {false, true})
    for (int nq : {3, 1, 5, 13}) {
      SCOPED_TRACE(std::string(c.why) + ", route " + std::to_string(route) +
                   (inef ? ", level 1 partly in recef, " : ", ") + std::to_string(nq) +
                   " quartets");
      const auto qs = quartets(nq, route == 2);
      const TransferRun r = run_transfer(st, c.codes, c.word, c.ket_to_bra, route, qs, inef);
      double big = 0;
      int owned = 0;
      for (std::size_t k = 0; k < r.ref.size(); ++k) big = std::max(big, std::abs(r.ref[k]));
      for (std::size_t k = 0; k < r.recef.size(); ++k) {
        if (r.owned[k]) {
          ++owned;
          ASSERT_NEAR(r.recef[k], r.ref[k], 1e-13 * big) << "entry " << k;
        } else if (r.input[k]) {
          ASSERT_EQ(r.recef[k], r.ref[k]) << "input entry " << k << " changed";
        } else {
          ASSERT_TRUE(std::isnan(r.recef[k])) << "entry " << k << " written";
        }
      }
      if (c.owned >= 0) {
        EXPECT_EQ(owned, nq * c.owned);
      } else {
        EXPECT_GT(owned, 0);
      }
    }
  }
}

TEST_F(Transfer, RoutesAgree) {
  for (bool ket_to_bra : {false, true}) {
    SCOPED_TRACE(ket_to_bra ? "ket to bra" : "bra to ket");
    const auto qs = quartets(4, true);
    const std::array<int, 4> codes = {5, 5, 5, 5};
    const TransferRun r1 = run_transfer(st, codes, "fock", ket_to_bra, 1, qs);
    const TransferRun r2 = run_transfer(st, codes, "fock", ket_to_bra, 2, qs);
    double big = 0;
    for (double v : r2.ref) big = std::max(big, std::abs(v));
    for (std::size_t k = 0; k < r1.recef.size(); ++k) {
      if (!r1.owned[k]) continue;
      ASSERT_NEAR(r1.recef[k], r2.recef[k], 1e-14 * big) << k;
    }
  }
}

using TransferForms = xaltest::EachKernelForm<Transfer>;
XAL_EACH_KERNEL_FORM(TransferForms);

TEST_P(TransferForms, SplitHalvesSameBits) {
  struct Case {
    const char* why;
    std::array<int, 4> codes;  // 6 g, 5 f
    const char* word;
  } cases[] = {{"(gg|gg)", {6, 6, 6, 6}, "fock"},
               {"(gf|gd)", {6, 5, 6, 4}, "fock"},
               {"(gg|fd)", {6, 6, 5, 4}, "fock"},
               {"(gg|gf) first derivatives", {6, 6, 6, 5}, "forc"}};
  for (const Case& c : cases)
    for (bool kb : {false, true}) {
      SCOPED_TRACE(std::string(c.why) + (kb ? " ket to bra" : " bra to ket"));
      xal::qrtlims(st.qrtclass, c.codes[0], c.codes[1], c.codes[2], c.codes[3], c.word);
      st.taskwd = c.word;
      xal::QrtClass& q = st.qrtclass;
      const int drop = std::string(c.word) == "forc" ? 1 : 0;
      q.MIJ = std::max(q.MIJ - drop, 1);  // as the block routines do
      q.MKL = std::max(q.MKL - drop, 1);
      const int L = xal::twel_order_count(c.word, q.LT), lt = L, NT = xal::c3(q.LT + 1);
      const int tsize = transfer_size(q);
      // Level 1 (order 0 of each function at recm[lt (g - 1)]): values of
      // both signs and sizes and tiny values; zeros of either sign for odd
      // x exponents, which with C_x = 0 make the results of odd x exponent
      // zeros of either sign.
      std::vector<ld> recm(std::size_t(lt) * xal::c3(L)), sum(static_cast<std::size_t>(tsize));
      for (int g = 1; g <= xal::c3(L); ++g) {
        ld v = std::sin(ld(g)) * std::exp(-0.01L * g) / 3;
        if (T.nxyz[g][1] % 2) v = g % 3 ? 0.0L : -0.0L;
        if (g % 53 == 0) v *= 1e-290L;
        recm[std::size_t(lt) * (g - 1)] = sum[std::size_t(g - 1)] = v;
      }
      const ld eta = 1.7L, R = kb ? 1 / 0.9L : 0.9L;
      const ld C[3] = {0.0L, 0.77L, -1.13L};
      auto [kap, kn, rh, rlo] = split_inputs(q, NT, eta, recm);
      const std::size_t ne = std::size_t(q.NIJ) * q.NKL;
      std::vector<ld> ref(ne, 7.0L);
      std::vector<double> gh(ne, 7.0), gl(ne, 0.0);
      std::vector<double> refd(ne, 7.0), gotd(ne, 7.0), buf(2 * std::size_t(tsize));
      std::vector<ld> sumd = sum;
      xal::trfext(st, kb, ref.data(), q.NIJ, q.NKL, 1, sum.data(), tsize, C, &R, kap.data());
      xal::trfext(st, kb, refd.data(), q.NIJ, q.NKL, 1, sumd.data(), tsize, C, &R, kap.data());
      xal::trfext1(st, kb, gotd.data(), q.NIJ, q.NKL, rh.data(), rlo, lt, buf.data(), tsize, C,
                   &R, kn.data());
      // The double-double form in the instance's form, and in the plain
      // form (the same bits).
      xal::trfext1(st, kb, xal::DDv{gh.data(), gl.data()}, q.NIJ, q.NKL, rh.data(), rlo, lt,
                   buf.data(), tsize, C, &R, kn.data());
      {
        const xal::KernelFormScope plain(xal::KernelForm::plain);
        std::vector<double> ph(ne, 7.0), pl(ne, 0.0);
        xal::trfext1(st, kb, xal::DDv{ph.data(), pl.data()}, q.NIJ, q.NKL, rh.data(), rlo, lt,
                     buf.data(), tsize, C, &R, kn.data());
        for (std::size_t k = 0; k < ne; ++k) {
          ASSERT_EQ(std::memcmp(&gh[k], &ph[k], sizeof(double)), 0) << "entry " << k;
          ASSERT_EQ(std::memcmp(&gl[k], &pl[k], sizeof(double)), 0) << "entry " << k;
        }
      }
      // The same transfer in quad precision from the same level 1 and
      // coefficients.
      using Q = __float128;
      QuadTransfer val(recm, lt, C, R, eta, kb);
      int written = 0, zeros = 0, negzeros = 0;
      double errdd = 0, errld = 0, big = 0;
      for (std::size_t k = 0; k < ne; ++k) {
        ASSERT_EQ(std::memcmp(&refd[k], &gotd[k], sizeof(double)), 0) << "entry " << k;
        ASSERT_EQ(ref[k] != 7.0L, gh[k] != 7.0) << "entry " << k;
        if (ref[k] == 7.0L) {
          EXPECT_EQ(gl[k], 0.0);
          continue;
        }
        const int i = int(k % std::size_t(q.NIJ)) + 1, j = int(k / std::size_t(q.NIJ)) + 1;
        const Q want = kb ? val(j, i) : val(i, j);
        // A normalised pair: hi the value rounded to double.
        EXPECT_EQ(gh[k], gh[k] + gl[k]) << "entry " << k;
        errdd = std::max(errdd, double(std::abs(double((Q(gh[k]) + Q(gl[k])) - want))));
        errld = std::max(errld, double(std::abs(double(Q(ref[k]) - want))));
        big = std::max(big, std::abs(double(want)));
        written += 1;
        zeros += ref[k] == 0;
        negzeros += ref[k] == 0 && std::signbit(ref[k]);
      }
      std::printf("%s %s: of the largest, double-double %.2e, long double %.2e\n", c.why,
                  kb ? "ket to bra" : "bra to ket", errdd / big, errld / big);
      EXPECT_LE(errdd, 1e-28 * big);
      EXPECT_GT(written, 0);
      EXPECT_GT(negzeros, 0);
      EXPECT_GT(zeros, negzeros);
    }
}

TEST_P(TransferForms, EveryLengthSameBits) {
  const std::array<int, 4> classes[] = {{4, 4, 4, 4}, {5, 4, 4, 2}, {2, 1, 5, 4}};
  for (const auto& codes : classes)
    for (int route : {1, 2})
      for (bool kb : {false, true}) {
        SCOPED_TRACE("codes " + std::to_string(codes[0]) + std::to_string(codes[1]) +
                     std::to_string(codes[2]) + std::to_string(codes[3]) + ", route " +
                     std::to_string(route) + (kb ? ", ket to bra" : ", bra to ket"));
        const auto all = quartets(13, route == 2);
        // Per quartet its entries from the road without a plan.
        std::vector<TransferRun> alone;
        if (route == 1)
          for (const Quartet& q : all) alone.push_back(run_transfer(st, codes, "fock", kb, 1, {q}));
        const TransferRun whole = run_transfer(st, codes, "fock", kb, 2, all);
        for (int n : {7, 3, 8, 2, 13, 5, 1, 4, 9, 6, 2, 8}) {
          SCOPED_TRACE(std::to_string(n) + " quartets");
          const std::vector<Quartet> qs(all.begin(), all.begin() + n);
          const TransferRun r = run_transfer(st, codes, "fock", kb, route, qs);
          int compared = 0;
          for (std::size_t k = 0; k < r.recef.size(); ++k) {
            if (!r.owned[k]) continue;
            const std::size_t i = k % std::size_t(n), e = k / std::size_t(n);
            const double want = route == 1 ? alone[i].recef[e] : whole.recef[i + 13 * e];
            ASSERT_EQ(r.recef[k], want) << "quartet " << i << ", entry " << e;
            ++compared;
          }
          EXPECT_GT(compared, 0);
        }
      }
}

// The reference's recursions (tests/support/osref.h) in quad precision from
// its long double Boys values, prefactor 1: [a0|c0]^(m) exact but for
// those.
using QuadReference = xaltest::BasicReference<__float128>;

TEST_P(TransferForms, WideAgainstReference) {
  // Primitive quartets whose pairs lie across centres 1.8 bohr apart (A = C,
  // B = D); level 1 the quad reference's rounded to long double. The
  // transfer amplifies level 1's rounding about 1e4 times, to about the
  // long double transfer's own error, so which of the two lies nearer the
  // reference turns on level 1's last bits (which the long double exp of
  // the reference's Boys values sets: x87 microcode, not the same on every
  // processor). So: each entry of the double-double transfer within level
  // 1's rounding carried through the transfer (2^-64 of the transfer of the
  // magnitudes) of the quad reference, and off the exact transfer of the
  // rounded level 1 by its own arithmetic alone, far below the long double
  // transfer's.
  struct Case {
    const char* why;
    std::array<int, 4> codes;  // 7 h, 6 g, 2 p
  } cases[] = {{"(hg|hg)", {7, 6, 7, 6}}, {"(gg|gg)", {6, 6, 6, 6}}, {"(gg|gp)", {6, 6, 6, 2}}};
  // Dyadic exponents and centres: C, R and 1/(2 eta) exact in long double,
  // so only level 1's rounding and the transfer's own arithmetic remain.
  const std::array<ld, 3> c1{0.0L, 0.125L, 0.0L}, c2{0.25L, -0.375L, 1.75L};
  const Quartet x{c2, c1, c2, c1, 1.25L, 0.75L, 0.375L, 0.625L};
  QuadReference ref(x, true);
  using Q = __float128;
  for (const Case& c : cases)
    for (bool kb : {false, true}) {
      SCOPED_TRACE(std::string(c.why) + (kb ? " ket to bra" : " bra to ket"));
      xal::qrtlims(st.qrtclass, c.codes[0], c.codes[1], c.codes[2], c.codes[3], "fock");
      st.taskwd = "fock";
      const xal::QrtClass& q = st.qrtclass;
      const int L = xal::twel_order_count("fock", q.LT), lt = L, NT = xal::c3(q.LT + 1);
      const int tsize = transfer_size(q);
      std::vector<ld> recm(std::size_t(lt) * xal::c3(L)), sum(static_cast<std::size_t>(tsize));
      for (int g = 1; g <= xal::c3(L); ++g)
        recm[std::size_t(lt) * (g - 1)] = sum[std::size_t(g - 1)] =
            ld(kb ? ref({0, 0, 0}, fn(g)) : ref(fn(g), {0, 0, 0}));
      // C_u = (zeta/eta)(P - A)_u + (Q - C)_u and k/(2 eta) either way; R
      // zeta/eta bra to ket, eta/zeta ket to bra.
      const ld zeta = x.alpha + x.beta, eta = x.gamma + x.delta;
      const ld R = kb ? eta / zeta : zeta / eta;
      ld C[3];
      for (int u = 0; u < 3; ++u) C[u] = -(x.beta * (x.A[u] - x.B[u]) + x.delta * (x.C[u] - x.D[u])) / eta;
      auto [kap, kn, rh, rlo] = split_inputs(q, NT, eta, recm);
      const std::size_t ne = std::size_t(q.NIJ) * q.NKL;
      std::vector<ld> got(ne, 7.0L);
      std::vector<double> gh(ne, 7.0), gl(ne, 0.0), buf(2 * std::size_t(tsize));
      xal::trfext(st, kb, got.data(), q.NIJ, q.NKL, 1, sum.data(), tsize, C, &R, kap.data());
      xal::trfext1(st, kb, xal::DDv{gh.data(), gl.data()}, q.NIJ, q.NKL, rh.data(), rlo, lt,
                   buf.data(), tsize, C, &R, kn.data());
      // The top two levels in double (the driver's form for 14 orders).
      std::vector<double> th(ne, 7.0), tl(ne, 0.0);
      xal::trfext1(st, kb, xal::DDv{th.data(), tl.data()}, q.NIJ, q.NKL, rh.data(), rlo, lt,
                   buf.data(), tsize, C, &R, kn.data(), nullptr, 2);
      QuadTransfer exact(recm, lt, C, R, eta, kb), mag(recm, lt, C, R, eta, kb, true);
      double errdd = 0, errld = 0, errtop = 0, big = 0, dif = 0, owndd = 0, ownld = 0, lev1 = 0;
      int n = 0, outside = 0;
      for (std::size_t k = 0; k < ne; ++k) {
        // The entries the transfer does not own untouched (the top level
        // bra to ket is written in place).
        ASSERT_EQ(got[k] == 7.0L, th[k] == 7.0 && tl[k] == 0.0) << "entry " << k;
        if (got[k] == 7.0L) continue;
        const int e = int(k % std::size_t(q.NIJ)) + 1, f = int(k / std::size_t(q.NIJ)) + 1;
        const Q want = ref(fn(e), fn(f)), dd = Q(gh[k]) + Q(gl[k]);
        const Q same = kb ? exact(f, e) : exact(e, f);
        // Level 1's rounding (2^-64 relative) carried through.
        const Q carried = std::ldexp(1.0, -64) * (kb ? mag(f, e) : mag(e, f));
        const double off = std::abs(double(dd - want));
        lev1 = std::max(lev1, std::abs(double(same - want)));
        owndd = std::max(owndd, std::abs(double(dd - same)));
        ownld = std::max(ownld, std::abs(double(Q(got[k]) - same)));
        if (off > double(carried) + 1e-28 * std::abs(double(want)) && ++outside <= 3)
          ADD_FAILURE() << "entry " << k << " off by " << off << ", level 1 carried "
                        << double(carried);
        errtop = std::max(errtop, std::abs(double(Q(th[k]) + Q(tl[k]) - want)));
        errdd = std::max(errdd, off);
        errld = std::max(errld, std::abs(double(Q(got[k]) - want)));
        big = std::max(big, std::abs(double(want)));
        dif = std::max(dif, std::abs(double(Q(got[k]) - (Q(gh[k]) + Q(gl[k])))));
        ++n;
      }
      std::printf("%s %s: [e0|f0] of the largest from the quad reference: double-double %.3g, "
                  "long double %.3g (the two apart by %.3g), top two levels in double %.3g; "
                  "level 1's rounding alone %.3g; from the exact transfer of it: "
                  "double-double %.3g, long double %.3g\n",
                  c.why, kb ? "ket to bra" : "bra to ket", errdd / big, errld / big, dif / big,
                  errtop / big, lev1 / big, owndd / big, ownld / big);
      EXPECT_GT(n, 0);
      EXPECT_EQ(outside, 0);
      EXPECT_LE(owndd, 1e-27 * big);
      EXPECT_LE(owndd, 1e-6 * ownld);
      // Two levels of double's rounding (1.1e-16 of each term, the terms
      // up to some ten times the result) on top of the same.
      EXPECT_LE(errtop, errdd + 1e-15 * big);
    }
}

TEST_F(Transfer, OrderCount) {
  EXPECT_EQ(xal::twel_order_count("fock", 7), 7);
  EXPECT_EQ(xal::twel_order_count("scre", 7), 7);
  EXPECT_EQ(xal::twel_order_count("shif", 7), 6);
  EXPECT_EQ(xal::twel_order_count("forc", 7), 6);
  EXPECT_EQ(xal::twel_order_count("hess", 9), 7);
}

}  // namespace
