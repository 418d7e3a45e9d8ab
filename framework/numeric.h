// General numeric helpers: Gauss-Jordan inverse with determinant, absolute
// extrema, transposing block copy, trimmed concatenation, packed-matrix
// print, guarded arc cosine, 3-vector helpers, packed-pair and block splits,
// a byte checksum.
//
// Conventions: indices 1-based (also the indices returned); arrays are plain
// pointers to element 1; matrices by columns; packed triangle element
// (i, j), j <= i, at i(i-1)/2 + j. None of these routines keeps state or
// reports anything.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/mxm.h"  // mxmspcadd belongs to this family

namespace xal {

// a (n x n) := a^-1 in place by Gauss-Jordan elimination with full
// pivoting; det := the determinant, 0 when a pivot is below thr (a is then
// left part-way transformed). l, m: n ints of work.
void gjinvdet(double* a, int n, double& det, double thr, int* l, int* m);

// Index and value of the largest |v(i)| (IDAMAX: the first such); index 0
// and value 0 for n < 1.
void absmax(int n, const double* v, int& index, double& value);
// Index and value of the smallest |v(i)|, the first on ties; for n < 2
// index 1 and |v(1)|.
void absmin(int n, const double* v, int& index, double& value);
// Largest |p(i) - q(i)| and its index, the first on ties; for n < 2 index 1
// and |p(1) - q(1)|.
void maxdiff(int n, const double* p, const double* q, int& index, double& value);
// dst (nc x nb) := transpose of src (nb x nc).
void blkcopy(const double* src, int nb, double* dst, int nc);
// out := s1 without leading blanks, cut or blank-padded to the length `out`
// has on entry (like a fixed-length text; an empty out counts as maxlen
// long); then, right behind its last non-blank character p, the first k
// characters of s2, at most maxlen - p of them. len := position of the last
// non-blank character of the result.
void catrim(std::string_view s1, int maxlen, std::string_view s2, int k, std::string& out,
            int& len);
// Prints the packed symmetric matrix a of order n on `unit` under an
// 8-character title (orders above 200 only name the order).
void prntsq(const double* a, int n, int unit, std::string_view title);
// arccos(x) with the ends guarded (0 for x >= 1, 3.1415926536 for x <= -1).
double acosc(double x);
// r := unit vector from atom j to atom i of xyz (3 per atom); r2 := the
// squared distance before normalising.
void dirvec(double* r, double& r2, int i, int j, const double* xyz);
void vnorm3(double* v);                        // v := v / |v|
double dot3(const double* x, const double* y);  // x . y
// Row i and column j (j <= i) of packed position n (n >= 1).
void ijpair(int n, int& i, int& j);
// count := ceil(n / b); last := size of the last block (b when b divides n).
void lastblk(int n, int b, int& count, int& last);

// 64-bit FNV-1a of the bytes, going on from h (the offset basis to start).
constexpr std::uint64_t kFnvBasis = 14695981039346656037ull;
std::uint64_t fnv1a(std::span<const std::byte> data, std::uint64_t h = kFnvBasis);

}  // namespace xal
