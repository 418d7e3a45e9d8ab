// Closed-shell Fock kernels over the integrals stored in memory.
//
// The store (integrals/intstore.h): values in units of the storage
// threshold A; per quartet four 16-bit function offsets (first function of
// the shell - 1); per block four 16-bit shell sizes and a 32-bit quartet
// count. Matrices are packed lower triangles, (i, j), i >= j, at T(i) + j
// (1-based), T(i) = i(i-1)/2 the task's triangular offsets (tri[i-1]).
//
// Every stored value x is added (no threshold), the indices put in
// canonical order (qrtorder):
//   F(ij) += 4x D(kl), F(kl) += 4x D(ij)                   (Coulomb)
//   F(ik) -= x D(jl), F(jl) -= x D(ik),
//   F(jk) -= x D(il), F(il) -= x D(jk)                     (fock_corex)
// then, when A != B (the current threshold), F is scaled by A/B over its
// twelcom.ncf (ncf+1)/2 elements.
#pragma once
#include <cstdint>

namespace xal {

// The in-memory store as the kernels read it. The 16-bit arrays are pool
// regions (get16).
struct CoreStore {
  const double* values = nullptr;
  const double* off[4] = {};    // function offsets of shells 1..4, per quartet
  const double* size[4] = {};   // shell sizes, per block
  const int* counts = nullptr;  // kept quartets, per block
};

// Fatal "integrals .ne. intx" when the values taken differ from intx.
void fock_corex(const CoreStore& st, std::int64_t intx, int nblocks, double A, double B,
                const int* tri, const double* D, double* F);
void coul_core(const CoreStore& st, int nblocks, double A, double B, const int* tri,
               const double* D, double* F);

// The store described by storcom (the planner's regions) and intstore.
CoreStore core_store();

}  // namespace xal

namespace xal {

// One record group of the stored-integral files as the on-disk kernels
// read it: the header and value-group table (read by the caller), the
// class buffers (the longest record of each class), the last-group flag.
struct DiskGroup {
  int nblk = 0, nquart = 0, ngrp = 0;
  const int* pairs = nullptr;   // first, last block of each value group
  const int* counts = nullptr;  // five class counts of each value group
  bool last = false;
  std::int16_t* b16[3] = {};    // classes 72, 62, I2
  std::int32_t* b4 = nullptr;
  double* b8 = nullptr;
  std::int16_t* sizes = nullptr;   // 4 nblk
  std::int16_t* qcounts = nullptr; // nblk
  std::int16_t* labels = nullptr;  // 4 nquart
};

// Reads the group's block tables and values from units 161..167 and adds
// every value with |t| > 0.5 B/A; ".int72" and ".int62" are read only when
// B < 1e-7 m and B < 1e-6 m, m = min(4 dmax, 1) (twelcom.denmax = dmax^2).
// The last group scales F by A/B when A != B. coulomb_only: no exchange.
void fock_disk(const DiskGroup& g, double A, double B, const int* tri, const double* D, double* F,
               bool coulomb_only);

}  // namespace xal
