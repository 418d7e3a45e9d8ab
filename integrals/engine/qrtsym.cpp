#include "integrals/engine/qrtsym.h"

#include <array>
#include <cstddef>

#include "framework/fatal.h"

namespace xal {

namespace {

constexpr int kMaxOps = 7;

// How many distinct values keys(0..n-1) holds (n at most kMaxOps + 1), by
// comparisons only: no sort, no data-dependent branch.
int distinct(const std::uint64_t* keys, int n) {
  int d = 0;
  for (int a = 0; a < n; ++a) {
    bool seen = false;
    for (int b = 0; b < a; ++b) seen |= keys[b] == keys[a];
    d += !seen;
  }
  return d;
}

}  // namespace

int ndistinct(std::int64_t* list, int n) {
  // Insertion sort: the same order as an exchange sort, fewer moves.
  for (int a = 1; a < n; ++a) {
    const std::int64_t v = list[a];
    int b = a;
    for (; b > 0 && list[b - 1] > v; --b) list[b] = list[b - 1];
    list[b] = v;
  }
  int d = n > 0 ? 1 : 0;
  for (int a = 1; a < n; ++a) d += list[a] != list[a - 1];
  return d;
}

void qrtlist(int bra, int ket, const int* ipairs, int ldb, int ij1, int ij2, int kl1, int kl2,
             const int* isympr, int nsym, int* flags, int& kept) {
  kept = 0;
  if (ij2 < ij1) return;
  if (nsym > kMaxOps) fatalerr(1, "qrtlist", "more than 7 symmetry operations:", nsym);
  // Quartet keys (larger pair, smaller pair) in 64 bits: their order is
  // the lexicographic order of the pairs. keys[0] the quartet's own.
  auto key = [](int a, int b) {
    return std::uint64_t(std::uint32_t(a > b ? a : b)) << 32 | std::uint32_t(a > b ? b : a);
  };
  std::array<std::uint64_t, kMaxOps + 1> keys{};
  std::size_t t = 0;
  for (int i = ij1; i <= ij2; ++i) {
    const int p = ipairs[(bra - 1) + std::size_t(ldb) * (i - 1)];
    const int* pimg = isympr + std::size_t(nsym) * (p - 1);
    const int vend = kl2 == 0 ? i : kl2;
    for (int v = kl1; v <= vend; ++v, ++t) {
      if (flags[t] == 0) continue;
      const int q = ipairs[(ket - 1) + std::size_t(ldb) * (v - 1)];
      const int* qimg = isympr + std::size_t(nsym) * (q - 1);
      keys[0] = key(p, q);
      // Not the representative as soon as one image is larger.
      bool rep = true;
      for (int k = 0; k < nsym; ++k) {
        keys[std::size_t(k) + 1] = key(pimg[k], qimg[k]);
        if (keys[std::size_t(k) + 1] > keys[0]) {
          rep = false;
          break;
        }
      }
      if (rep) {
        ++kept;
        flags[t] = distinct(keys.data(), nsym + 1);
      } else {
        flags[t] = 0;
      }
    }
  }
}

}  // namespace xal
