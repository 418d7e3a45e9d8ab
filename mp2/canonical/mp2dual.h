// The maps of a dual-basis MP2 run: where each shell and function of the
// small (SCF) basis sits in the extended basis; and the function-to-shell
// map of a basis. Shells and functions 1-based.
#pragma once

#include <span>

namespace xal {

// map[f - 1] = the shell (1-based) of function f, for the functions of the
// ncs shells of `inx`; other entries untouched.
void mkbf2sh(std::span<int> map, int ncs, const int* inx);

// For each small shell s: the first extended shell on the same atom whose
// first primitive has the same exponent and coefficient (relative
// difference at most 2^-52 each) into shmap[s - 1], its functions in order
// into fnmap. Primitive data: 13 reals per primitive (exponent, then
// coefficient); shell tables of 12 integers (word 1 the primitives before
// the shell, word 2 its atom). No match stops (fatal 1,
// "check_if_included", "shell of small basis not found in ext. basis", s).
void check_if_included(const double* bas, const int* inx, int ncs, const double* bas_sm, const int* inx_sm,
                       int ncs_sm, std::span<int> shmap, std::span<int> fnmap);

// The maps of the small basis of the store ("ncs_sm", "ncf_sm", "nsh_sm",
// tape 4 "smallbas", "smallinx") in the extended basis (`inx`, "ibas"):
// two pool requests of 4-byte integers, kept, at "map_s2b" (shells) and
// "maf_s2b" (functions). A function map that does not increase stops
// (fatal 1, "mks2bmap"). Returns ncs_sm and ncf_sm.
void mks2bmap(int ncs, const int* inx, int& ncs_sm, int& ncf_sm);

// The integral task's second and fourth shell lists ("list_2", "list_4")
// := the first n shells of the small-basis shell map ("map_s2b"); "ncs_2"
// and "ncs_4" := n.
void mp2list24(int n);

// True when the map increases strictly.
bool map_increases(std::span<const int> map);

}  // namespace xal
