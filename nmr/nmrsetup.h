// The shielding step of an NMR run: the first-order densities, the
// symmetry-unique atoms, the tensors of the requested atoms and their
// print.
//
// Shielding array S (18 na, ppm): the diamagnetic tensor of unique-list
// position u (1-based) at 9(u-1).., the paramagnetic one at 9 na + 9(u-1)..;
// element 3(k-1) + l - 1 (0-based) couples field direction k with moment
// direction l. Tensors as matrices: element (r, c) at r + 3(c-1) (1-based).
#pragma once

#include <span>
#include <string>
#include <vector>

namespace xal {

// The equivalence of the centres: rep (representative), op (the operation
// that carries rep onto the centre, 0 for a representative), pos (the
// representative's position in the unique list), each 1-based, na entries.
struct NmrEquiv {
  std::vector<int> rep, op, pos;
};

// Removes the dummy atoms nreal+1..nreal+ndum1 from the first n entries of
// list (order kept); n shrinks.
void nmrdumm(int nreal, int ndum1, int& n, int* list);

// Builds the equivalence list from the unique list (nuniq entries; point
// charges, the last ndum2 centres, are appended as their own
// representatives) and the images table (nreal x ntrans by columns). An
// incomplete table stops the job ("NMR Chemical Shifts", fatal 1).
NmrEquiv nmrequiv(int na, int ndum2, int nreal, int& nuniq, std::vector<int>& unique, int ntrans,
                  std::span<const int> images);

// " Symmetry unique atoms :" and the list, 15 to a line.
void nmruniq(int iout, std::span<const int> unique);

// Tensor tables: mode "blank" (diamagnetic A beside paramagnetic B),
// "total" (A) or "short" (the isotropic value of A).
void nmrtprt(int atom, const double* B, const double* A, int unit, std::string_view mode);

// The results of the atoms of the list (ascending atom number): principal
// values, direction cosines, isotropic value and anisotropy on iout, one
// line per atom on the log unit; symbols of the centres (two characters);
// ops the transformation matrices (9 each, by columns). A representative's
// paramagnetic tensor is folded into its diamagnetic slot. When
// `converged` is false the step is reported incomplete first (the warning
// on the output, the log and standard error; exit status 2).
void nmrprint(int na, double* S, std::span<const std::string> symbols, std::span<const double> ops,
              const NmrEquiv& eq, std::span<const int> list, int iout, int ilog, int print,
              bool converged);

// The step after the CPHF: "den1_rhf", the gauge origin, the .sym and
// .control data, the tensors of the unique atoms that the list needs
// (nmrorbcon through the task layer), the timing line and nmrprint.
void nmrsetup(const int* inx, bool converged);

}  // namespace xal
