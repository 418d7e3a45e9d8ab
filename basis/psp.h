// Pseudopotential input of the BASIS module and its scratch files.
//
// The readers append, for every centre that receives a potential, one row
// to the table file (unit iunpsp, "<scrf>.psp") and the potential's radial
// terms to the term file (unit iunradp, "<scrf>.radp"), and advance the
// running counters npsp (rows), nradp (terms) and nelpsp (core electrons).
// Centres are 1-based positions in the nuclear-data block ("inuc").
#pragma once
#include <string_view>

namespace xal {

// The highest power n of a radial term d r^(n-2) exp(-zeta r^2) that the
// readers accept (the lowest is 0). The pseudopotential integrals take
// Q-functions up to order 30, and a pair of h shells differentiated twice
// adds up to 14 to n.
constexpr int kPspPowerMax = 16;

// Opens the table and term files (status unknown, formatted) and writes
// their three header lines. Called once per BASIS run before any input.
void WrPSP(int iunpsp, int iunradp, int maxl);

// Reads one potential from iunit, beginning with its "psp"/"ecp" header
// line, and records it for the centres whose symbol equals label (8
// characters). natoms: centres of the "inuc" block. iout is set to the
// store's "iout" and receives all printing (iprint > 0).
void Rpspinp(int iunit, int iunpsp, int iunradp, std::string_view label, int natoms, int& npsp,
             int& nradp, int& nelpsp, int maxl, int iprint, int& iout);

// Reads the "effective core potential" section of the open basis file
// iunit (rewound by the caller); label blank for every element present,
// else the centres of that label only. A file without the section adds
// nothing.
void Rpsplib(int iunit, int iunpsp, int iunradp, std::string_view label, int natoms, int& npsp,
             int& nradp, int& nelpsp, int maxl, int iprint, int& iout);

// Finishing after all basis input, called by basrea only when npsp > 0:
// loads the pseudopotential data into the pool and the store ("iiecpdat",
// "maxlpsp", "nelpsp", "nradp", "inrrad", "iarad", "icrad"), lowers the
// nuclear charges, rewrites .coord, prints the pseudopotential lines and
// the corrected nuclear repulsion, updates "$nalpha"/"$nbeta". basrea then
// closes both files with deletion and stores "npsp".
void PspFinish(int iunpsp, int iunradp, int npsp, int nradp, int nelpsp);

}  // namespace xal
