// DFT memory planning: the molecule-wide grid arrays, the per-shell and
// per-primitive basis data and the work amount of a DFT task.
#pragma once

#include <array>

#include "framework/pool.h"

namespace xal {

// The DFT array table: slot s (1 to 12) is DFTMemTab[s-1]. Slots 1 to 11
// hold the 1-based pool positions of RDIST, AIJ, RMIN, XLeb, WLeb, the
// primitive normalisation factors, the smallest exponent of each shell,
// XGrid, WGrid, the batch work area (task codes 2 to 8) and the extra
// orbital block (count above 1), 0 when not reserved; slot 12 the work
// amount of the task.
extern std::array<PoolWord, 12> DFTMemTab;

// Reserves and fills the DFT arrays for functional number ifun (1 to 3
// local) and task code 0 to 8 (0 closed-shell SCF, 1 open-shell SCF, 2/3
// gradients, 4 NMR, 5/7 Hessians, 6/8 CPHF), with grid buffers of maxrad x
// maxang points and batches of maxbatch points. ian: atomic numbers of
// the real atoms; xc: their coordinates (bohr, 3 per atom). Reads "na",
// "ndum", "nsh", "ncs", "ncf", "ibas", "ictr", "nmo" and, for codes 5 and
// 7, "wghtd"; takes its arrays from the pool (left to the caller).
void DFTMem(int ifun, int task, int count, int maxrad, int maxang, int maxbatch, const int* ian,
            const double* xc);

// The work amount of DFTMem for F functions, batches of b points, A atoms
// and N orbitals (wghtd: weight derivatives wanted, codes 5 and 7).
PoolWord dftmem_work(int ifun, int task, PoolWord ncf, PoolWord maxbatch, PoolWord natoms,
                     PoolWord nmo, int wghtd);

// expmin[i]: smallest exponent of the primitives of contracted shell i+1
// (1.0e25 for a shell without primitives). basdat: 13 reals per primitive
// (word 1 the exponent); inx: 12 integers per shell (word 1 first
// primitive minus 1, word 5 last primitive). The first argument is not read.
void AtMinExp(int unused, int ncs, const double* basdat, const int* inx, double* expmin);

// prinorm[k-1] = (2/pi)^(3/4) alpha_k^(3/4) for every primitive k of every
// shell: the s-type factor, whatever the shell type.
void PrimNorm(int ncs, const double* basdat, const int* inx, double* prinorm);

// Load-time state of the table (all slots 0).
void dftmem_reset();

}  // namespace xal
