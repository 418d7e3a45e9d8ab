// The translation of the "trsl" option: a vector T that brings the origin
// near the lines through the atom pairs, the molecule moved by it for the
// NMR step (options 1, 2) or T handed to the CPHF (option 3, and with
// symmetry in use). Positions in bohr; atoms 1-based.
#pragma once

#include <string_view>
#include <vector>

namespace xal {

// word "forw": find T and move the molecule (or set the option to 3);
// "back": move it back (options 1 and 2), T negated. Nothing without the
// option or without GIAO.
void nmrtrans(const int* inx, std::string_view word);

// W(A, B), A > B (na x na by columns, strict lower triangle; 1-based A, B
// at (A-1) + na (B-1)): the basis-function pairs with one function on
// each atom.
std::vector<int> transweights(int na, const int* inx, int ncs);
// T from the least-squares fit (t 1 or 3) or the pairwise average (t 2);
// t := 0 when no vector is found (no pair, a singular fit, all components
// below 0.1 bohr).
void transfit(const std::vector<int>& W, int na, const double* xnuc, double* T, int& t);
void transpair(const std::vector<int>& W, int na, const double* xnuc, double* T, int& t);
// Adds T to every atom position and to the centre of every primitive.
void transmol(double* xnuc, double* basdat, const int* inx, const double* T, int na, int ncs);
// c := a x b.
void cross3(const double* a, const double* b, double* c);

}  // namespace xal
