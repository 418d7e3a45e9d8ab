// Pseudopotential data of the job.
//
// The table (pool index "iiecpdat", "npsp" rows) holds maxlpsp + 6 four-byte
// integers per row, row after row, read with igetat: column 1 Lmax, 2 core
// electrons, 3 centre (1-based), 4 first local term, 5.. channel starts,
// maxlpsp + 6 last term.
#pragma once

namespace xal {

// centre = column 3 of row n (1-based). n outside 1..npsp: fatal
// "get_psp_centre", "n is out of range" with n and npsp.
void get_psp_centre(const double* table, int maxlpsp, int npsp, int n, int& centre);

}  // namespace xal
