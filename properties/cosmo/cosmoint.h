// Internal helpers of the COSMO module (not for other folders).
#pragma once
#include <string>
#include <string_view>

namespace xal {

// cosmo_parseradii, whose stops name the deck's "$radi" line (deck_lines:
// the file is the copy of those lines) or the file and line. With natoms 0
// it only checks the file.
void cosmo_readradii(std::string_view file, double* radius, int natoms, bool deck_lines);

// The segments the cavity builder may make: maxnps (the estimate of
// cosmo_radii, which covers the atomic spheres) plus, for a closed cavity
// (c_lcavit), a bound on the seam and triangle segments of every pair of
// intersecting spheres; crad the COSMO radii (bohr) and xyz the positions
// of the nratom COSMO atoms. Reads c_lcavit and c_rsolv.
int cosmo_segment_room(int nratom, const double* crad, const double* xyz, int maxnps);

// The first unit from lo to hi that is not open, 0 when all are.
int cosmo_free_unit(int lo, int hi);

// message = text cut or blank-padded to the 100 characters of the status
// routines' message; status = -1.
void cosmo_fail(int& status, std::string& message, std::string_view text);

}  // namespace xal
