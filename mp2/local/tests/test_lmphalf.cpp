// The half-transformation to the strong pairs and the packed stream.
//  LmpHalf.Packing    remzero: truncation toward zero (-27.9 as -27), a
//      value of exactly the storage threshold not stored, lambda = sigma
//      only i <= j, both orders otherwise, the record written when 3 words
//      are left (a record never ends with an entry in its last word), the
//      records spread over the files, "integral too large" (above 2^31 and
//      at +2^31), skriv's "wrong wordcount"
//  LmpHalf.Batches    lmphalf on batches of both routes: every stored value
//      the truncated sum C X C written out here, every pair above the
//      storage threshold stored once, nothing of the pair that is not
//      strong, the same entries from both layouts
//  LmpHalf.Screening  lmphalf with the screening at work (six orbitals,
//      coefficients and integrals over decades): the entries, in stream
//      order, of the orbital loop of the decreasing coefficient order
//      written out here (its early exit, the best-partner test, the sums
//      formed term by term), the same words from every kernel form, for 6,
//      21 and 70 orbitals
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "framework/fatal.h"
#include "integrals/engine/cpufeat.h"
#include "mp2/canonical/mp2half.h"
#include "framework/units.h"
#include "mp2/local/lmphalf.h"
#include "mp2/local/lmptabs.h"
#include "tests/support/xaltest.h"

namespace {

using Key = std::tuple<int, int, int, int>;  // lambda, sigma, i, j

class LmpHalf : public xaltest::FreshJob {
 protected:
  // A stream of records of L words over nfiles files of per_file records.
  xal::LmpHtrStream stream(int L, int nfiles, int per_file) {
    xal::LmpHtrStream h;
    h.rec.assign(std::size_t(L), 0);
    h.nfiles = nfiles;
    h.per_file = per_file;
    const xal::io::OpenSpec spec{xal::io::Status::Replace, xal::io::Form::Unformatted, xal::io::Access::Direct,
                                 std::int64_t(4 * L)};
    for (int f = 0; f < nfiles; ++f) {
      xal::io::close(17 + f);
      EXPECT_EQ(xal::io::open(17 + f, "t.htr" + std::to_string(f), spec), 0);
    }
    return h;
  }
  // Every record of the stream, decoded; records holds each record's words.
  // The set-up's tables of C (nocc x nbf) and the not-strong mask ns.
  struct Tables {
    Tables(const std::vector<double>& C, const std::vector<std::int8_t>& ns, int nbf, int nocc, int a)
        : istab(std::size_t(nocc * nbf)), istab1(std::size_t(a * nocc * nbf)), partners(std::size_t(a * nocc)) {
      std::vector<double> T(C);
      xal::lmcsort(nbf, nocc, T, istab);
      xal::mktab(istab, istab1, nbf, nocc, a, ns, 1);
      xal::lmpartab(nocc, a, ns, partners);
      double cmax = 0.0;
      for (double c : C) cmax = std::max(cmax, std::fabs(c));
      tab = {C.data(), cmax, istab, istab1, a, partners};
    }
    std::vector<int> istab;
    std::vector<std::int16_t> istab1;
    std::vector<int> partners;
    xal::LmpHalfTables tab;
  };
  std::multimap<Key, int> decode(const xal::LmpHtrStream& h, std::vector<std::vector<std::int32_t>>* records = nullptr) {
    std::multimap<Key, int> e;
    for (std::int64_t r = 1; r <= h.nrec; ++r) {
      std::vector<std::int32_t> w(h.rec.size());
      xal::lmp_htr_read(h, r, w);
      if (records) records->push_back(w);
      std::vector<xal::LmpHtrEntry> got;
      xal::lmp_htr_decode(w, got);
      for (const xal::LmpHtrEntry& x : got) e.emplace(Key{x.lambda, x.sigma, x.i, x.j}, x.value);
      EXPECT_LT(3 * got.size(), w.size()) << "no terminator in record " << r;
    }
    return e;
  }
};

TEST_F(LmpHalf, Packing) {
  // two orbitals, both pairs strong: partner table (a = 3)
  const std::vector<int> partners = {3, 1, 2, 3, 1, 2};
  const int a = 3, am1 = 2;
  xal::LmpHtrStream h = stream(16, 2, 2);
  // out: orbital 2 touched first, then orbital 1
  const std::vector<double> out = {-27.9, 0.5, 8.0, 3.25};  // (2,1) (2,2) | (1,1) (1,2)
  xal::remzero(out, 0.5, 4, 4, am1, std::vector<int>{2, 1}, 2, partners, a, h);
  // lambda = sigma: (i=2, j=1) skipped, (2,2) = 0.5 not above the threshold
  EXPECT_EQ(h.fill, 6);
  xal::remzero(out, 0.5, 4, 3, am1, std::vector<int>{2, 1}, 2, partners, a, h);
  EXPECT_EQ(h.fill, 15);  // 5 entries: the fifth at words 13-15, word 16 free
  EXPECT_EQ(h.nrec, 0);
  xal::remzero(out, 0.5, 5, 1, am1, std::vector<int>{1}, 1, partners, a, h);  // its first column
  EXPECT_EQ(h.nrec, 1);  // written before the entry with 1 word left
  xal::skriv(h);
  EXPECT_EQ(h.nrec, 2);
  EXPECT_EQ(h.fill, 0);
  xal::skriv(h);  // empty: nothing
  EXPECT_EQ(h.nrec, 2);
  std::vector<std::vector<std::int32_t>> recs;
  const std::multimap<Key, int> e = decode(h, &recs);
  const std::multimap<Key, int> want = {{{4, 4, 1, 1}, 8},   {{4, 4, 1, 2}, 3},    {{4, 3, 2, 1}, -27},
                                        {{4, 3, 1, 1}, 8},   {{4, 3, 1, 2}, 3},    {{5, 1, 1, 1}, -27}};
  EXPECT_EQ(e, want);
  EXPECT_EQ(recs[0][15], -1);
  EXPECT_EQ(recs[1][3], -1);

  // records 3 and 4 go to the second file, a fifth has no file
  h.fill = 14;
  xal::skriv(h);
  h.fill = 3;
  xal::skriv(h);
  EXPECT_EQ(h.nrec, 4);
  h.fill = 3;
  std::string text = stop_output([&] { xal::skriv(h); });
  EXPECT_NE(text.find("Record 5 is beyond the 2 files of the family .htr"), std::string::npos) << text;

  for (const double big : {2147483648.5, 2147483648.0, -2147483649.0}) {
    xal::LmpHtrStream g = stream(16, 1, 10);
    const std::vector<double> o = {big, 0.0};
    text = stop_output([&] { xal::remzero(o, 0.5, 2, 1, am1, std::vector<int>{1}, 1, partners, a, g); });
    EXPECT_NE(text.find("integral too large"), std::string::npos) << big << text;
    EXPECT_NE(text.find("elem="), std::string::npos);
  }
  xal::LmpHtrStream g = stream(16, 1, 10);
  const std::vector<double> o = {-2147483648.0, 0.0};
  xal::remzero(o, 0.5, 2, 1, am1, std::vector<int>{1}, 1, partners, a, g);
  EXPECT_EQ(g.rec[2], std::int32_t(-2147483647 - 1));
  g.fill = 16;
  text = stop_output([&] { xal::skriv(g); });
  EXPECT_NE(text.find("wrong wordcount"), std::string::npos) << text;
}

TEST_F(LmpHalf, Batches) {
  const int nbf = 5, nocc = 3;
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> mag(0.2, 1.0), xv(2.0, 60.0);
  const auto sgn = [&] { return gen() % 2 ? 1.0 : -1.0; };
  // C (nocc x nbf, orbital first)
  std::vector<double> C(std::size_t(nocc * nbf));
  for (double& c : C) c = sgn() * mag(gen);
  // pair (3,1) not strong
  std::vector<std::int8_t> ns(9, 0);
  ns[2] = ns[6] = -1;
  const int a = 4;
  const Tables tb(C, ns, nbf, nocc, a);
  const xal::LmpHalfTables& tab = tb.tab;

  // one shell pair: lambda 3..4, sigma 1..4 (sigma <= lambda); integrals
  // (mu lambda|nu sigma) in units, a few below 1
  const int lam0 = 3, lam1 = 4, sig0 = 1, sig1 = 4, nk = sig1 - sig0 + 1;
  std::map<std::tuple<int, int, int, int>, double> ints;  // mu, lambda, nu, sigma
  for (int lam = lam0; lam <= lam1; ++lam)
    for (int sig = sig0; sig <= sig1; ++sig)
      for (int mu = 1; mu <= nbf; ++mu)
        for (int nu = 1; nu <= nbf; ++nu) ints[{mu, lam, nu, sig}] = (mu + nu == 7 ? 0.5 : 1.0) * sgn() * xv(gen);
  const std::vector<int> all = {1, 2, 3, 4, 5};
  // the small route's batch X(nu, mu) per (sigma, lambda) and the large
  // route's compact batch Xc(nu, mu) over the same lists
  std::vector<double> Xs(std::size_t(nbf * nbf * nk * 2)), Xc(Xs.size());
  for (int lam = lam0; lam <= lam1; ++lam)
    for (int sig = sig0; sig <= sig1; ++sig) {
      const std::size_t base = std::size_t(nbf * nbf) * std::size_t((sig - sig0) + nk * (lam - lam0));
      for (int mu = 1; mu <= nbf; ++mu)
        for (int nu = 1; nu <= nbf; ++nu) {
          const double v = ints[{mu, lam, nu, sig}];
          Xs[base + std::size_t((nu - 1) + nbf * (mu - 1))] = v;
          Xc[base + std::size_t((nu - 1) + nbf * (mu - 1))] = v;
        }
    }
  const double s = 1.0, t1 = 1e-3, t2 = 5.0;
  std::multimap<Key, int> got[2];
  for (const bool smal : {true, false}) {
    xal::LmpHtrStream h = stream(64, 5, 3);
    xal::LmpHalfWork w(nbf, nocc, a);
    xal::lmphalf(nbf, nocc, lam0, lam1, sig0, sig1, smal ? Xs.data() : Xc.data(), all, all, smal, tab, s, t1, t2, w,
                 h);
    xal::skriv(h);
    got[smal ? 0 : 1] = decode(h);
  }
  EXPECT_EQ(got[0], got[1]);
  const std::multimap<Key, int>& e = got[0];
  // the reference: every strong pair, (i lambda|j sigma) = sum C X C
  std::size_t expected = 0;
  for (int lam = lam0; lam <= lam1; ++lam)
    for (int sig = sig0; sig <= std::min(sig1, lam); ++sig)
      for (int i = 1; i <= nocc; ++i)
        for (int j = 1; j <= nocc; ++j) {
          const bool strong = !((i == 3 && j == 1) || (i == 1 && j == 3));
          const auto it = e.find(Key{lam, sig, i, j});
          if (!strong || (lam == sig && j < i)) {
            EXPECT_EQ(it, e.end()) << lam << sig << i << j;
            continue;
          }
          double v = 0.0;
          for (int mu = 1; mu <= nbf; ++mu)
            for (int nu = 1; nu <= nbf; ++nu)
              v += C[std::size_t(i - 1 + nocc * (mu - 1))] * ints[{mu, lam, nu, sig}] *
                   C[std::size_t(j - 1 + nocc * (nu - 1))];
          if (std::fabs(v) <= t2) {
            EXPECT_EQ(it, e.end());
            continue;
          }
          ++expected;
          ASSERT_NE(it, e.end()) << lam << " " << sig << " " << i << " " << j << " v=" << v;
          EXPECT_EQ(e.count(Key{lam, sig, i, j}), 1u);
          EXPECT_EQ(it->second, int(std::trunc(v))) << v;
        }
  EXPECT_EQ(e.size(), expected);
  EXPECT_GT(expected, 40u);
}

TEST_F(LmpHalf, Screening) {
  // 6, 21 and 70 orbitals: the kernels' chunks of orbitals whole and in part
  for (const int nocc : {6, 21, 70}) {
    SCOPED_TRACE("nocc " + std::to_string(nocc));
    const int nbf = 9;
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> dec(-4.0, 0.0), xdec(-0.6, 3.6);
    const auto sgn = [&] { return gen() % 2 ? 1.0 : -1.0; };
    std::vector<double> C(std::size_t(nocc * nbf));
    for (double& c : C) c = sgn() * std::pow(10.0, dec(gen));
    // pairs (1,5), (2,6) and (3,4) not strong; of more orbitals also those of
    // i + j a multiple of 5 past the sixth
    std::vector<std::int8_t> ns(std::size_t(nocc * nocc), 0);
    for (const auto& [i, j] : {std::pair{1, 5}, {2, 6}, {3, 4}})
      ns[std::size_t(i - 1 + nocc * (j - 1))] = ns[std::size_t(j - 1 + nocc * (i - 1))] = -1;
    for (int i = 7; i <= nocc; ++i)
      for (int j = 1; j < i; ++j)
        if ((i + j) % 5 == 0) ns[std::size_t(i - 1 + nocc * (j - 1))] = ns[std::size_t(j - 1 + nocc * (i - 1))] = -1;
    // 1 + the most strong partners of one orbital
    int a = 0;
    for (int i = 0; i < nocc; ++i) {
      int n = 0;
      for (int j = 0; j < nocc; ++j) n += ns[std::size_t(i + nocc * j)] == 0;
      a = std::max(a, 1 + n);
    }
    const Tables tb(C, ns, nbf, nocc, a);
    const xal::LmpHalfTables& tab = tb.tab;
    const auto coef = [&](int i, int mu) { return C[std::size_t(i - 1 + nocc * (mu - 1))]; };

    // the large route's compact batch over all functions, in units
    const int lam0 = 6, lam1 = 8, sig0 = 2, sig1 = 8, nk = sig1 - sig0 + 1;
    std::vector<double> Xc(std::size_t(nbf * nbf * nk * (lam1 - lam0 + 1)));
    for (double& x : Xc) x = sgn() * std::pow(10.0, xdec(gen));
    const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const double s = 2e-9, t1 = 2e-9, t2 = 4e-8, thr1 = t1 / s, thr2 = t2 / s;

    // the orbital loop term by term: (lambda, sigma, i, j) and the value
    struct Entry {
      int lam, sig, i, j;
      double v;
    };
    std::vector<Entry> want;
    int exits = 0, best_skips = 0;
    std::vector<double> B(std::size_t(nbf * nbf));
    std::vector<int> rows, cols;
    for (int lam = lam0; lam <= lam1; ++lam)
      for (int sig = sig0; sig <= std::min(sig1, lam); ++sig) {
        int nr = 0, nc = 0;
        xal::lmpxblk(nbf, lam, sig, lam0, sig0, sig1, Xc.data(), B.data(), all, all, nr, nc, rows, cols);
        double xmax = 0.0;
        for (int c = 0; c < nc; ++c)
          for (int r = 0; r < nr; ++r) xmax = std::max(xmax, std::fabs(B[std::size_t(r + nbf * c)]));
        if (nr == 0 || nc == 0 || tab.cmax * (tab.cmax * xmax) < thr1) continue;
        std::vector<int> touched, pos(std::size_t(nocc + 1), 0);
        std::vector<std::vector<double>> out;
        for (int r = 0; r < nr; ++r) {
          const int mu = rows[std::size_t(r)];
          const double cmu = coef(tab.istab[std::size_t(nocc * (mu - 1))], mu);
          if (std::fabs(cmu * (tab.cmax * xmax)) < thr1) continue;
          for (int c = 0; c < nc; ++c) {
            const int nu = cols[std::size_t(c)];
            const double x = B[std::size_t(r + nbf * c)];
            const double cnu = coef(tab.istab[std::size_t(nocc * (nu - 1))], nu);
            if (std::fabs(x) < 1.0 || std::fabs(cnu * x * cmu) < thr1) continue;
            for (int k = 1; k <= nocc; ++k) {
              const int i = tab.istab[std::size_t(k - 1 + nocc * (mu - 1))];
              const double t = coef(i, mu) * x;
              if (std::fabs(cnu * t) < thr1) {
                ++exits;
                break;
              }
              if (std::fabs(coef(tab.istab1[std::size_t(1 + a * (i - 1 + nocc * (nu - 1)))], nu) * t) < thr1) {
                ++best_skips;
                continue;
              }
              const int* pt = tab.partners.data() + a * (i - 1);
              if (pos[std::size_t(i)] == 0) {
                touched.push_back(i);
                pos[std::size_t(i)] = int(touched.size());
                out.emplace_back(std::size_t(pt[0] - 1), 0.0);
              }
              for (int p = 1; p < pt[0]; ++p) out[std::size_t(pos[std::size_t(i)] - 1)][std::size_t(p - 1)] += t * coef(pt[p], nu);
            }
          }
        }
        for (std::size_t q = 0; q < touched.size(); ++q) {
          const int i = touched[q];
          const int* pt = tab.partners.data() + a * (i - 1);
          for (int p = 1; p < pt[0]; ++p)
            if (!(lam == sig && pt[p] < i) && std::fabs(out[q][std::size_t(p - 1)]) > thr2)
              want.push_back({lam, sig, i, pt[p], out[q][std::size_t(p - 1)]});
        }
      }
    EXPECT_GT(exits, 100);
    EXPECT_GT(best_skips, 20);
    ASSERT_GT(want.size(), 100u);

    std::vector<std::vector<std::int32_t>> words;
    for (const xal::KernelForm f : xal::kKernelForms) {
      if (!xal::kernel_form_allowed(f)) continue;
      const xal::KernelFormScope form(f);
      xal::LmpHtrStream h = stream(64, 5, nocc == 6 ? 40 : 4000);
      xal::LmpHalfWork w(nbf, nocc, a);
      xal::lmphalf(nbf, nocc, lam0, lam1, sig0, sig1, Xc.data(), all, all, false, tab, s, t1, t2, w, h);
      xal::skriv(h);
      std::vector<std::vector<std::int32_t>> recs;
      decode(h, &recs);
      std::vector<std::int32_t> flat;
      for (const auto& r : recs) flat.insert(flat.end(), r.begin(), r.end());
      if (!words.empty()) {
        EXPECT_EQ(flat, words.front()) << xal::kernel_form_name(f);
        continue;
      }
      words.push_back(flat);
      std::vector<xal::LmpHtrEntry> got;
      for (const auto& r : recs) xal::lmp_htr_decode(r, got);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t e = 0; e < got.size(); ++e) {
        const Entry& x = want[e];
        EXPECT_EQ(std::tuple(got[e].lambda, got[e].sigma, got[e].i, got[e].j), std::tuple(x.lam, x.sig, x.i, x.j))
            << "entry " << e;
        EXPECT_EQ(got[e].value, std::int32_t(std::trunc(x.v))) << "entry " << e << " v=" << x.v;
      }
    }
  }
}

}  // namespace
