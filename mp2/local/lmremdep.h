// Removal of nearly dependent projected functions from a domain.
#pragma once
#include <cstdint>
#include <span>

namespace xal {

// Removes functions from the domain list(1..n) (1-based function numbers
// into ovl, ld x ld by columns) one at a time, the one with the largest
// coefficient in the lowest eigenvector of the domain block (ties to the
// later), until the lowest eigenvalue is at least thr. label names the
// domain (an orbital, or minus a pair's number); count and secs add the
// diagonalisations and their CPU seconds. Print level 3 prints the removed
// count, the dimension and the list. A domain that would lose its last
// function stops.
void lmremdep(int& n, std::span<std::int16_t> list, const double* ovl, int ld, double thr, int label, int prin,
              int& count, double& secs);

}  // namespace xal
