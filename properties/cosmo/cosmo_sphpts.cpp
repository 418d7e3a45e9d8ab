// Unit-sphere point sets: the icosahedral construction (cosmo_sphpts), the
// fixed 1082-direction set (cosmo_sph1082) and the count rules of the card.
#include <cmath>
#include <cstdint>
#include <string>

#include "properties/cosmo/cosmo.h"
#include "properties/cosmo/cosmoint.h"

namespace xal {

namespace {

// The fixed set, rows in the order of the construction for n = 1082
// (tools/make_cosmo_sph1082.py).
constexpr double kSph1082[1082][3] = {
#include "properties/cosmo/sph1082_data.inc"
};

// Edges and faces of the icosahedron (vertices 1..12); their order fixes
// the order of the points.
constexpr int kEdges[30][2] = {
    {1, 2},  {1, 3},  {1, 4},   {1, 5},  {1, 6},   {12, 11}, {12, 10}, {12, 9}, {12, 8}, {12, 7},
    {2, 3},  {3, 4},  {4, 5},   {5, 6},  {6, 2},   {7, 8},   {8, 9},   {9, 10}, {10, 11}, {11, 7},
    {2, 7},  {7, 3},  {3, 8},   {8, 4},  {4, 9},   {9, 5},   {5, 10},  {10, 6}, {6, 11}, {11, 2}};
constexpr int kFaces[20][3] = {
    {1, 2, 3},   {1, 3, 4},   {1, 4, 5},  {1, 5, 6},   {1, 6, 2},   {12, 11, 10}, {12, 10, 9},
    {12, 9, 8},  {12, 8, 7},  {12, 7, 11}, {2, 3, 7},  {3, 4, 8},   {4, 5, 9},    {5, 6, 10},
    {6, 2, 11},  {7, 8, 3},   {8, 9, 4},  {9, 10, 5},  {10, 11, 6}, {11, 7, 2}};

// The ring constants, decimal values used as written (not derived from pi).
constexpr double kRingH = 0.4472135954999579, kRingR = 0.8944271909999159;
constexpr double kRingAngle[5] = {2.25663706, 3.51327412, 4.76991118, 6.02654824, 7.2831853};
constexpr double kRingShift = 0.3141593;

constexpr std::string_view kCountMessage =
    "COSMO: value of nspa, nsph, or nppa not allowed: it must be 10*3**k*4**l+2";

// k and l of n = 10*3^k*4^l + 2 (at most 11 divisions each); false when n
// has another form.
bool count_powers(int n, int& k, int& l) {
  int m = (n - 2) / 10;
  k = 0;
  while (m % 3 == 0 && k < 11) {
    m /= 3;
    ++k;
  }
  l = 0;
  while (m % 4 == 0 && l < 11) {
    m /= 4;
    ++l;
  }
  std::int64_t v = 10;
  for (int i = 0; i < k; ++i) v *= 3;
  for (int i = 0; i < l; ++i) v *= 4;
  return std::int64_t(n) == v + 2;
}

}  // namespace

bool cosmo_count_allowed(int n) {
  int k = 0, l = 0;
  return count_powers(n, k, l);
}

void cosmo_nspa_reduce(int nspa_in, int& nspa, int& nsph) {
  // The largest m = 3^k 4^l with 10 m + 2 not above nspa; the offset
  // 0.199999 keeps an exact count from rounding down.
  std::int64_t m = 0;
  const double arg = 0.1 * nspa_in - 0.199999;
  if (arg > 0.0) {
    const double x = std::log(arg);
    const int lmax = int(x / std::log(4.0));
    for (int l = 0; l <= lmax; ++l) {
      const int k = int((x - l * std::log(4.0)) / std::log(3.0));
      if (k < 0) continue;
      std::int64_t cand = 1;
      for (int i = 0; i < k; ++i) cand *= 3;
      for (int i = 0; i < l; ++i) cand *= 4;
      if (cand > m) m = cand;
    }
  }
  nspa = int(10 * m + 2);
  const std::int64_t q = m % 3 == 0 ? m / 3 : m / 4;
  nsph = int(10 * q + 2);
  if (nsph < 12) nsph = 12;
}

void cosmo_sphpts(int n, double* dirs, int& status, std::string& message) {
  int k = 0, l = 0;
  if (!count_powers(n, k, l)) {
    cosmo_fail(status, message, kCountMessage);
    return;
  }
  status = 0;
  double v[13][3] = {};
  v[1][0] = -1.0;
  v[12][0] = 1.0;
  for (int ring = 0; ring < 2; ++ring) {
    const int s = ring == 0 ? -1 : 1;
    for (int j = 0; j < 5; ++j) {
      const double beta = kRingAngle[j] + (s + 1) * kRingShift;
      double* p = v[2 + 5 * ring + j];
      p[0] = s * kRingH;
      p[1] = kRingR * std::cos(beta);
      p[2] = kRingR * std::sin(beta);
    }
  }
  int M = 1;
  for (int i = 0; i < l; ++i) M *= 2;
  for (int i = 0; i < k / 2; ++i) M *= 3;

  std::int64_t np = 0;
  auto put = [&](double wa, const double* a, double wb, const double* b, double wc,
                 const double* c) {
    double* p = dirs + 3 * np++;
    for (int x = 0; x < 3; ++x) p[x] = wa * a[x] + wb * b[x] + wc * c[x];
  };
  const double zero[3] = {0.0, 0.0, 0.0};
  for (int i = 1; i <= 12; ++i) put(1.0, v[i], 0.0, zero, 0.0, zero);
  for (const auto& e : kEdges)
    for (int j = 1; j <= M - 1; ++j) put(M - j, v[e[0]], j, v[e[1]], 0.0, zero);
  for (const auto& f : kFaces)
    for (int j1 = 1; j1 <= M - 1; ++j1)
      for (int j2 = 1; j2 <= M - j1 - 1; ++j2)
        put(M - j1 - j2, v[f[0]], j1, v[f[1]], j2, v[f[2]]);
  if (k % 2 == 1) {
    for (const auto& f : kFaces)
      for (int j1 = 0; j1 <= M - 1; ++j1)
        for (int j2 = 0; j2 <= M - j1 - 1; ++j2)
          put(M - j1 - j2 - 2.0 / 3.0, v[f[0]], j1 + 1.0 / 3.0, v[f[1]], j2 + 1.0 / 3.0, v[f[2]]);
    for (const auto& f : kFaces)
      for (int j1 = 0; j1 <= M - 2; ++j1)
        for (int j2 = 0; j2 <= M - j1 - 2; ++j2)
          put(M - j1 - j2 - 4.0 / 3.0, v[f[0]], j1 + 2.0 / 3.0, v[f[1]], j2 + 2.0 / 3.0, v[f[2]]);
  }
  for (std::int64_t i = 0; i < np; ++i) {
    double* p = dirs + 3 * i;
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (int x = 0; x < 3; ++x) p[x] /= r;
  }
}

void cosmo_sph1082(double* dirs) {
  for (int i = 0; i < 1082; ++i)
    for (int x = 0; x < 3; ++x) dirs[3 * i + x] = kSph1082[i][x];
}

}  // namespace xal
