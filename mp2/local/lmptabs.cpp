/*
 * Prepares the tables that let the integral transformation skip small contributions, and prints
 * statistics on them. Coefficients are ordered by size for each function, and from that order
 * mktab lists the strong partners of each orbital, largest first, so that a loop over them can
 * stop early. lmpartab gives the same partners in plain orbital order, and lmscreen bounds what a
 * shell pair can contribute. Orbital numbers in the tables count from 1, while the array offsets
 * count from 0.
 */
#include "mp2/local/lmptabs.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr int kOut = 6;

void put(std::string_view s) { io::write_line(kOut, s); }

}  // namespace

void lmcsort(int ncol, int nrow, std::span<double> A, std::span<int> order) {
  const std::size_t nr = std::size_t(nrow);
  std::vector<int> idx(nr);
  std::vector<double> col(nr);
  for (std::size_t c = 0; c < std::size_t(ncol); ++c) {
    double* a = A.data() + c * nr;
    std::iota(idx.begin(), idx.end(), 1);
    // Sorts the numbers, not the values, by falling magnitude; equal magnitudes keep their old
    // order. A column 0.1, -0.9, 0.5 becomes -0.9, 0.5, 0.1 with order 2, 3, 1.
    std::stable_sort(idx.begin(), idx.end(),
                     [a](int x, int y) { return std::fabs(a[x - 1]) > std::fabs(a[y - 1]); });
    // Goes through col because writing into the column directly would overwrite values still to be
    // fetched.
    for (std::size_t k = 0; k < nr; ++k) col[k] = a[idx[k] - 1];
    std::copy(col.begin(), col.end(), a);
    std::copy(idx.begin(), idx.end(), order.begin() + std::ptrdiff_t(c * nr));
  }
}

void lmcstat(std::span<const double> C) {
  double n[5] = {};
  for (double c : C) {
    const double v = std::fabs(c);
    // The limits are strict, so a magnitude of exactly 0.1 counts in the second class.
    ++n[v > 0.1 ? 0 : v > 0.01 ? 1 : v > 0.001 ? 2 : v > 0.0001 ? 3 : 4];
  }
  // An empty C divides by 1 and prints zero percentages.
  const double total = C.empty() ? 1.0 : double(C.size());
  const char* text[5] = {" % of coeffcients > 0.1", " % of coeffcients > 0.01 and <0.1",
                         " % of coeffcients > 0.001 and <0.01", " % of coeffcients > 0.0001 and <0.001",
                         " % of coeffcients < 0.0001"};
  for (int k = 0; k < 5; ++k) put(fmt::ld({100.0 * n[k] / total, text[k]}));
}

void mktab(std::span<const int> istab, std::span<std::int16_t> istab1, int nbf, int nocc, int a,
           std::span<const std::int8_t> notstrong, int prin) {
  const std::size_t no = std::size_t(nocc), aa = std::size_t(a);
  if (prin >= 4) {
    put(fmt::ld({"istab"}));
    for (std::size_t mu = 0; mu < std::size_t(nbf); ++mu) {
      std::vector<fmt::FArg> row(istab.begin() + std::ptrdiff_t(mu * no), istab.begin() + std::ptrdiff_t((mu + 1) * no));
      put(fmt::ld(std::span<const fmt::FArg>(row)));
    }
  }
  double total = 0.0;
  for (std::size_t mu = 0; mu < std::size_t(nbf); ++mu)
    for (std::size_t i = 0; i < no; ++i) {
      std::int16_t* t = istab1.data() + aa * (i + no * mu);
      // cnt counts the leading length word too, so a column of a words holds at most a - 1
      // partners. If istab gives 2, 3, 1 and orbital 2 is not strong with i, the column starts 2,
      // 3, 1: two partners, then orbitals 3 and 1. Words after the last partner are left as they
      // were.
      int cnt = 1;
      for (std::size_t k = 0; k < no; ++k) {
        const int j = istab[k + no * mu];
        if (notstrong[std::size_t(j - 1) + no * i] != 0) continue;
        ++cnt;
        if (cnt > a) fatalerr(1, "mktab", "toobig", cnt, a);
        t[cnt - 1] = std::int16_t(j);
      }
      t[0] = std::int16_t(cnt - 1);
      total += cnt - 1;
    }
  if (prin >= 2) put(fmt::ld({"Average jmax-value in inner loop: ", double(float(total / (double(nocc) * nbf)))}));
  if (prin >= 6)
    for (std::size_t i = 0; i < no; ++i)
      for (std::size_t mu = 0; mu < std::size_t(nbf); ++mu) {
        std::vector<fmt::FArg> row = {"istab1(", int(i + 1), ",", int(mu + 1), ")", "="};
        const std::int16_t* t = istab1.data() + aa * (i + no * mu);
        for (std::size_t k = 0; k < aa; ++k) row.emplace_back(int(t[k]));
        put(fmt::ld(std::span<const fmt::FArg>(row)));
      }
}

void lmpartab(int nocc, int a, std::span<const std::int8_t> notstrong, std::span<int> table) {
  const std::size_t no = std::size_t(nocc), aa = std::size_t(a);
  for (std::size_t i = 0; i < no; ++i) {
    // Unlike in istab1, the first word is the number of partners plus one: partners 1 and 3 give
    // 3, 1, 3. There is no check against a here, so a must exceed the largest number of partners.
    int cnt = 1;
    for (std::size_t j = 0; j < no; ++j)
      if (notstrong[i + no * j] == 0) table[std::size_t(cnt++) + aa * i] = int(j + 1);
    table[aa * i] = cnt;
  }
}

double lmscreen(std::span<double> P, std::span<double> S, int nbf, std::span<const int> shell_size, int nocc,
                std::span<const std::int8_t> notstrong, std::span<const double> C, int prin, std::span<double> D) {
  const std::size_t nb = std::size_t(nbf), no = std::size_t(nocc);
  for (std::size_t i = 0; i < no; ++i)
    for (std::size_t mu = 0; mu < nb; ++mu) {
      // D(mu, i) is the largest |C(mu, j)| over the orbitals j that form a strong pair with i, and
      // 0 if there are none.
      double m = 0.0;
      for (std::size_t j = 0; j < no; ++j)
        if (notstrong[i + no * j] == 0) m = std::max(m, std::fabs(C[mu + nb * j]));
      D[mu + nb * i] = m;
    }
  for (std::size_t mu = 0; mu < nb; ++mu)
    for (std::size_t nu = 0; nu <= mu; ++nu) {
      double m = 0.0;
      // With D this is the largest |C(mu, i) C(nu, j)| over the strong pairs. Computing one
      // triangle and mirroring it relies on notstrong being symmetric.
      for (std::size_t i = 0; i < no; ++i) m = std::max(m, std::fabs(C[mu + nb * i] * D[nu + nb * i]));
      P[mu + nb * nu] = P[nu + nb * mu] = m;
    }
  if (prin >= 2) lmdstat(nbf, P, 0);
  const std::size_t ncs = shell_size.size();
  double smax = 0.0;
  std::size_t f1 = 0;
  for (std::size_t I = 0; I < ncs; ++I) {
    std::size_t f2 = 0;
    for (std::size_t K = 0; K < ncs; ++K) {
      double m = 0.0;
      // f1 and f2 are the first functions of the two shells, so functions must be numbered shell
      // by shell and the sizes must add up to nbf.
      for (std::size_t mu = f1; mu < f1 + std::size_t(shell_size[I]); ++mu)
        for (std::size_t nu = f2; nu < f2 + std::size_t(shell_size[K]); ++nu) m = std::max(m, P[mu + nb * nu]);
      // Capped at 1 and stored squared, while the returned maximum is not squared: 0.02 gives
      // 0.0004 in S, and 3.5 counts as 1.
      m = std::min(m, 1.0);
      smax = std::max(smax, m);
      S[I + ncs * K] = m * m;
      f2 += std::size_t(shell_size[K]);
    }
    f1 += std::size_t(shell_size[I]);
  }
  if (prin >= 2) lmdstat(int(ncs), S, 0);
  return smax;
}

void lmdstat(int n, std::span<const double> M, int mode) {
  double t[4] = {0.1, 0.01, 0.001, 0.0001};
  // Mode 1 compares with the squared limits, 0.01 in place of 0.1 and so on, which suits a matrix
  // of squared elements.
  if (mode == 1)
    for (double& v : t) v = v * v;
  long long c[5] = {};
  const std::size_t nn = std::size_t(n);
  for (std::size_t i = 0; i < nn; ++i)
    for (std::size_t j = 0; j <= i; ++j) {
      // Only the triangle with the diagonal is counted, 6 elements for n = 3. No magnitude is
      // taken, so a negative element falls into the last class.
      const double v = M[i + nn * j];
      ++c[v > t[0] ? 0 : v > t[1] ? 1 : v > t[2] ? 2 : v > t[3] ? 3 : 4];
    }
  const char* text[5] = {" number of D elements > 0.1", " number of D elements > 0.01 and < 0.1",
                         " number of D elements > 0.001 and < 0.01", " number of D elements > 0.0001 and < 0.001",
                         " number of D elements < 0.0001"};
  for (int k = 0; k < 5; ++k) put(fmt::ld({c[k], text[k]}));
  put(fmt::ld({"total number of elements: ", (long long)(nn * (nn + 1) / 2)}));
}

}  // namespace xal
