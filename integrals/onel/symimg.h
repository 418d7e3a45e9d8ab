// The symmetry image tables of basis functions and shells, and the
// symmetry switch.
//
// Conventions: tables are pool words holding 4-byte integers (iputat
// convention); counts and indices 1-based. The geometry and basis modules,
// below this one, call symimg through the task layer (slvsymimg).
#pragma once

namespace xal {

// Builds the symmetry image tables of the current basis (named values
// "SymFunPr", "SymShPr": pool addresses of 7*ncf and 7*ncs four-byte
// integers). With reuse and existing tables, refreshes the coordinates from
// the coordinate file and rebuilds the tables in place; otherwise takes new
// tables from the pool; the images come from symfunov (symovl.h) with the
// matching threshold 1000 "acc". Reads "ncs", "ncf", "nsh", "na", "inuc",
// "ibas", "ictr", "acc".
void symimg(bool reuse);
// Symmetry off for a step: "nsymC" := "nsym"; the task record's nsymx and
// the geometry symmetry block's count := 0, symfac := 1; "nsym" := 0.
void symoff();
// Symmetry back on: nsymx, the symmetry block's count and "nsym" :=
// "nsymC", symfac := 1/(nsymC + 1). Stops through the store when "nsymC"
// was never set.
void symon();
// The job's symmetry during a loop whose geometries (or applied fields)
// have less symmetry than the molecule (the finite-difference loops, the
// dynamics): while the loop runs (finished false) the cards inside it run
// without it (symoff, when it is on); when the loop has finished it is
// switched back on (symon), when a loop switched it off.
void loop_symmetry(bool finished);

// ---- seams ------------------------------------------------------------------
// Services of other subsystems that symimg needs (symimg_seams.cpp).

// The symmetry block's operation count and its list of operations.
const int* symblock_ops(int& nops);

}  // namespace xal
