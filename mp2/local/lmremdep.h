// Removal of nearly dependent projected functions from a domain.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace xal {

// Removes functions from the domain list(1..n) (1-based function numbers
// into ovl, ld x ld by columns) one at a time, the one with the largest
// coefficient in the lowest eigenvector of the domain block (ties to the
// later), until the lowest eigenvalue is at least thr. label names the
// domain (an orbital, or minus a pair's number); count and secs add the
// diagonalisations and their CPU seconds. Print level 3 prints the removed
// count, the dimension and the list. A domain that would lose its last
// function stops.
//
// With memo, a domain that starts from the list of an earlier call (the
// same ovl, ld and thr) ends as that one did, list(1..n) of the start
// included, and counts its diagonalisations without repeating them.
struct LmremMemo {
  struct Result {
    std::vector<std::int16_t> list;  // the starting n entries afterwards
    int n = 0, passes = 0, removed = 0;
  };
  std::map<std::vector<std::int16_t>, Result> done;
};
void lmremdep(int& n, std::span<std::int16_t> list, const double* ovl, int ld, double thr, int label, int prin,
              int& count, double& secs, LmremMemo* memo = nullptr);

}  // namespace xal
