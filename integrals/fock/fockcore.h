// Fock kernels over the stored integrals, in memory and on disk.
//
// The store (integrals/fock/intstore.h): values in units of the storage
// threshold A; per quartet four 16-bit function offsets (first function of
// the shell - 1); per block four 16-bit shell sizes and a 32-bit quartet
// count. Matrices are packed lower triangles, (i, j), i >= j, at T(i) + j
// (1-based), T(i) = i(i-1)/2 the task's triangular offsets (tri[i-1]).
//
// For each value x, the indices in canonical order (qrtorder), y = xfac x
// (y = x for Hartree-Fock):
//   closed shell  F(ij) += 4x D(kl), F(kl) += 4x D(ij)
//                 F(ik) -= y D(jl), F(jl) -= y D(ik),
//                 F(jk) -= y D(il), F(il) -= y D(jk)
//   open shell    Fa, Fb (ij) += 2x Dt(kl), (kl) += 2x Dt(ij)
//                 Fa exchange as above with Da, Fb with Db
// Coulomb-only kernels (coul_*) leave out the exchange. In memory every
// value is added; on disk only |x| > 0.5 B/A. At the end (on disk: the
// last record group) the matrices are scaled by A/B when A != B (B the
// current threshold) over their twelcom.ncf (ncf+1)/2 elements.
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
void fockx_core(double xfac, const CoreStore& st, int nblocks, double A, double B, const int* tri,
                const double* D, double* F);

// Open shell: Da, Db the alpha and beta densities, Dt = Da + Db.
// Fatal "integrals NE intx" when the values taken differ from intx.
void fock_core(const CoreStore& st, std::int64_t intx, int nblocks, double A, double B,
               const int* tri, const double* Da, const double* Db, const double* Dt, double* Fa,
               double* Fb);
void coul_coreU(const CoreStore& st, int nblocks, double A, double B, const int* tri,
                const double* Dt, double* Fa, double* Fb);
void fockx_coreU(double xfac, const CoreStore& st, int nblocks, double A, double B,
                 const int* tri, const double* Da, const double* Db, const double* Dt, double* Fa,
                 double* Fb);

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
  double denmax = 0.0;             // square of the build's largest density magnitude
  // Read timers 3 (block tables) and 4 (values): cpu, elapsed seconds;
  // none when null.
  double* table_time = nullptr;
  double* value_time = nullptr;
};

// Each reads the group's block tables and values from units 161..167 and
// adds every value with |t| > 0.5 B/A; ".int72" and ".int62" are read only
// when B < 1e-7 m and B < 1e-6 m, m = min(4 dmax, 1) (g.denmax = dmax^2). The last group scales the
// matrices by A/B when A != B; the reading times are added to g's timers when it has them.
// coulomb_only: no exchange (coul_disk).
void fock_disk(const DiskGroup& g, double A, double B, const int* tri, const double* D, double* F,
               bool coulomb_only);
void fockx_disk(double xfac, const DiskGroup& g, double A, double B, const int* tri,
                const double* D, double* F);
void fock_diskU(const DiskGroup& g, double A, double B, const int* tri, const double* Da,
                const double* Db, const double* Dt, double* Fa, double* Fb);
void fockx_diskU(double xfac, const DiskGroup& g, double A, double B, const int* tri,
                 const double* Da, const double* Db, const double* Dt, double* Fa, double* Fb);
void coul_diskU(const DiskGroup& g, double A, double B, const int* tri, const double* Dt,
                double* Fa, double* Fb);

}  // namespace xal
