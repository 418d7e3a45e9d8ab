// Internal helpers of properties/ffld/: matrix positions, the neighbour
// lists of a connectivity matrix, the output unit, the coincident-atom
// stop. Not for use outside this folder.
#pragma once
#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/pool.h"

namespace xal::ffld {

// Position of element (i, j) of an n x n matrix by columns, atoms 0-based.
inline std::size_t at(int n, int i, int j) { return std::size_t(i) + std::size_t(j) * std::size_t(n); }

// Neighbours of every atom in ascending order, 0-based: the atoms k != a
// with iconn(a, k) nonzero (any code, open ones included) are
// nbr[first[a] .. first[a+1]-1].
struct Neighbours {
  std::vector<int> first;
  std::vector<int> nbr;
  int count(int a) const { return first[std::size_t(a) + 1] - first[std::size_t(a)]; }
  std::span<const int> of(int a) const {
    return {nbr.data() + first[std::size_t(a)], std::size_t(count(a))};
  }
};
Neighbours neighbours(int n, std::span<const int> iconn);

// Sequential views of one pool request, word by word from `at`.
struct PoolCarver {
  PoolWord at;
  std::span<double> reals(PoolWord n) {
    std::span<double> v = pool_doubles(at, n);
    at += n;
    return v;
  }
  // n integers in `words` words (their lifetime started here), zeroed.
  std::span<int> ints(PoolWord n, PoolWord words) {
    std::span<int> v = pool_start_ints(at, n);
    std::fill(v.begin(), v.end(), 0);
    at += words;
    return v;
  }
  std::span<int> ints(PoolWord n) { return ints(n, n); }
};

// The output unit ("iout").
int out_unit();

// The head of the parameter print on `iout`: `title`, " Distance
// Parameters" and a line i, j, rpar(i, j), kpar(i, j) (1X,2I4,2F12.6) for
// every pair i > j (1-based) whose kpar is nonzero.
void print_pair_parameters(int iout, std::string_view title, int n, std::span<const double> rpar,
                           std::span<const double> kpar);

// The type table of the typing ("   UFF Atom types" or "   Sybyl Atom
// types", then atom (I3) and type (I4) per line) and the bond table: its
// head, and one line per bond, atoms j and i (1-based, I4) and the code.
void print_type_table(int iout, bool uff, int n, std::span<const int> itype);
void print_bond_head(int iout);
std::string bond_line(int j, int i, int code);
// Both tables of a finished set-up: bonds j = 2..n, i < j with a code.
void print_setup_tables(int iout, bool uff, int n, std::span<const int> itype,
                        std::span<const int> iconn);

// Atoms a and b (0-based) at distance d: fatal 6 of the "Force Field
// module" naming both (1-based) when d is below 1e-4 angstrom.
void check_apart(int a, int b, double d);

}  // namespace xal::ffld
