// Symmetry labels of normal modes and their infrared and Raman activity
// from the point group alone.
//
// Conventions: NT operations, 3 x 3 matrices by columns, 9 reals each,
// identity first; atom images img(N, NT), 1-based, column k for operation
// k; character table chars(NT, nirrep): representation j's characters at
// [NT (j-1) .. NT j - 1]; mode characters mchar(NT, m); normal modes
// modes(3N, m) as columns. Labels and activities are 3-character texts.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace xal {

// Builds the point group named `group` (4 characters; "d*h " and "c*v "
// as "d6h " and "c6v ") with the point-group routines: its operations in
// the standard orientation over ops(3, 3, NT), its nirrep (at most K)
// representations, their names (4 characters) and characters. The scratch
// of lscr words must hold K^2 NT + 3 K^2 + K + 3 NT + 27 ("IrrepLBL" memory
// stop). A group whose closure fails or does not have NT elements gives
// nirrep 0.
void IrrepLBL(int K, int nt, std::string_view group, double* ops, long long lscr, double* scr,
              int& nirrep, double* chars, std::span<std::string> names);

// Characters of the m modes under the NT operations, matched against the
// table singly and in degenerate sets of up to five modes (tolerance 0.2);
// labels the first three characters of the representation's name, else
// "???"; "YES"/"NO " infrared and Raman activities from the characters of
// the dipole and the polarizability ("???" for unlabelled modes). Images
// outside 1..N (a failed image search) leave every mode unlabelled. At
// print level 1 and above an unlabelled mode gives "**WARNING**
// Incomplete Symmetry Analysis of Normal Modes". w1, w2: 3N reals each.
void ModeSYM(int natoms, int m, int nirrep, int nt, int iprint, const double* ops, const int* img,
             const double* chars, std::span<const std::string> names, const double* modes,
             const double* freqs, double* mchar, double* w1, double* w2,
             std::span<std::string> labels, std::span<std::string> iract,
             std::span<std::string> ramact);

}  // namespace xal
