// The layout of one integral batch of the block driver as its consumers
// read it, one iterator over it, and how a consumer contracts it.
//
// Batch: ncomp values per function quadruple (1; 9 derivatives for "forc",
// 45 for second derivatives), the quartet fastest, then the slot
// quadruples of a contraction part (functions of shells 1..4, shell 4
// fastest), then the part. Labels part 1: the four function offsets (first
// function - 1) of part p of quartet q at offsets[4 (p + nparts q)]; part
// 2: the four shell sizes; part 3: the parts of each quartet (counts).
// Indices here are 0-based.
#pragma once
#include <cstddef>

namespace xal {

struct BatchLayout {
  int ncomp = 1;                 // values per function quadruple
  int nq = 0;                    // quartets
  int slot = 0;                  // quadruples per contraction part
  int nparts = 0;                // parts per quartet (the label stride)
  const int* offsets = nullptr;  // labels part 1
  const int* sizes = nullptr;    // labels part 2
  const int* counts = nullptr;   // labels part 3; null: every quartet has nparts

  // First value of part p of quartet q; the quadruples follow stride()
  // values apart.
  std::size_t first(int q, int p) const {
    return std::size_t(ncomp) *
           (std::size_t(q) + std::size_t(nq) * std::size_t(slot) * std::size_t(p));
  }
  std::size_t stride() const { return std::size_t(ncomp) * std::size_t(nq); }
  const int* offs(int q, int p) const {
    return offsets + 4 * (std::size_t(p) + std::size_t(nparts) * std::size_t(q));
  }
  int parts(int q) const { return counts ? counts[q] : nparts; }
};

// fn(q, p, offs) for every part p of every quartet q, quartets outer.
template <class Fn>
void for_each_part(const BatchLayout& l, Fn&& fn) {
  for (int q = 0; q < l.nq; ++q)
    for (int p = 0; p < l.parts(q); ++p) fn(q, p, l.offs(q, p));
}

// The two-electron contraction of a consumer: functional 0 Hartree-Fock; a
// functional with a non-zero exact-exchange weight scaled exchange, with
// weight exactly 0 Coulomb only.
enum class ExchKind { hf, hybrid, coulomb };
inline ExchKind exch_kind(int idft, double xfac) {
  if (idft == 0) return ExchKind::hf;
  return xfac == 0.0 ? ExchKind::coulomb : ExchKind::hybrid;
}

}  // namespace xal
