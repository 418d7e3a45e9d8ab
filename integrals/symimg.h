// The symmetry image tables of basis functions and shells, and the
// symmetry switch.
//
// Conventions: tables are pool words holding 4-byte integers (iputat
// convention); counts and indices 1-based.
#pragma once

namespace xal {

// Builds the symmetry image tables of the current basis (named values
// "SymFunPr", "SymShPr": pool addresses of 7*ncf and 7*ncs four-byte
// integers). With reuse and existing tables, refreshes the coordinates from
// the coordinate file and rebuilds the tables in place; otherwise takes new
// tables from the pool; the images come from symfunov (symovl.h) with the
// matching threshold 1000 "acc". Reads "ncs", "ncf", "nsh", "inuc", "ibas",
// "ictr", "acc".
void symimg(bool reuse);
// Symmetry off for a step: "nsymC" := "nsym"; the count copies := 0, the
// weight := 1; "nsym" := 0.
void symoff();
// Symmetry back on: the copies and "nsym" := "nsymC", the weight
// 1/(nsymC + 1). Stops through the store when "nsymC" was never set.
void symon();

// ---- seams ------------------------------------------------------------------
// Services of other subsystems that symimg, symoff and symon need
// (symimg_seams.cpp). The integral task copy (integrals/settings.h
// twotask_nsym) and the geometry symmetry block (molecule/symload.h
// symblock) are set directly; the parts marked SEAM are stand-ins for
// their owners to complete:
//   symcopies_set/get  - integral block machinery (count, weight): SEAM.

// The copies of the operation count kept outside the named-value store.
struct SymCountCopies {
  int twotask = 0;      // integral task
  int oneblock = 0;     // integral block machinery
  double weight = 1.0;  // block machinery weight 1/(nsym + 1)
  int symblock = 0;     // geometry symmetry block
};
// Stores nsym in every copy and the weight (block machinery part: SEAM).
void symcopies_set(int nsym, double weight);
// The copies as they stand.
SymCountCopies symcopies_get();
// The block machinery's copies back to their load-time values (tests).
void symcopies_reset();
// The symmetry block's operation count and its list of operations.
const int* symblock_ops(int& nops);

}  // namespace xal
