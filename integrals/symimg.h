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
// tables from the pool. Reads "ncs", "ncf", "nsh", "inuc", "ibas", "ictr",
// "iout", "acc".
void symimg(bool reuse);
// Symmetry off for a step: "nsymC" := "nsym"; the task record's nsymx and
// the geometry symmetry block's count := 0, symfac := 1; "nsym" := 0.
void symoff();
// Symmetry back on: nsymx, the symmetry block's count and "nsym" :=
// "nsymC", symfac := 1/(nsymC + 1). Stops through the store when "nsymC"
// was never set.
void symon();

// ---- seams ------------------------------------------------------------------
// Services of other subsystems that symimg needs (symimg_seams.cpp). The
// part marked SEAM is a stand-in for its owner to complete:
//   symimg_overlap     - one-electron integrals (symfunov): SEAM.

// The symmetry block's operation count and its list of operations.
const int* symblock_ops(int& nops);
// SEAM (one-electron integrals): symfunov with the arguments symimg passes.
// The tables are pool words holding 4-byte integers (iputat convention).
void symimg_overlap(int ncs, int nsh, int ncf, int nops, const int* ops, double* nuc,
                    double* bas, double* work, double* ctr, double* funtab, double* shtab,
                    double tol, int iout);

}  // namespace xal
