// Named-matrix store: real matrices in the work pool under 8-character
// names, with their shape and dimensions, and the operations on them by
// name (element-wise, products and inverse, diagonalisation and similarity
// transform, tape records, elements and traces).
//
// Shapes (one letter, either case; code): v vector (1), q quadratic n x n
// by columns (2), s symmetric packed (3), a antisymmetric packed (4),
// r rectangular n x m by columns (5), d diagonal, the n values (6).
// Packed element (j, i), j <= i, at i(i-1)/2 + j. For s the element below
// the diagonal equals the stored one above; for a, unfolding (matcopy into
// q and every product) takes the stored value as the element above the
// diagonal and its negation below, while matgetel/matputel take it as the
// element below (the two differ in sign).
//
// Names: the first eight characters, blank-padded, case-sensitive; a
// lookup takes the last entry bearing the name. Positions, rows, columns
// and pool addresses are 1-based. At most 200 entries and 20 markers.
// Every failure stops through fatalerr. Reserved temporary names:
// "QZ24tmpX", "QZ24tmpY", "QZ37tmpY", "MxQ27XZb", "MX97sqWH", "XYZqg975",
// "XW7862&z".
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace xal {

constexpr int kMatTableMax = 200;
constexpr int kMatMarkMax = 20;

// ---- table ---------------------------------------------------------------

// Empties the matrix table and the marker stack.
void matreset();
// Pushes a marker holding the current entry count.
void matmark();
// Drops every entry defined since the last marker and pops it (the pool is
// released by the caller's own relmark/relmem).
void matremark();
// Defines a matrix and takes its memory from the pool (not cleared). A v
// with n = 1 < m becomes an r; an r with n = m a q.
void matdef(std::string_view name, char shape, int n, int m);
// Defines a name over pool words the caller holds (address 1-based); n and
// m are kept as given.
void matconn(std::string_view name, char shape, int n, int m, std::int64_t address);
// A submatrix of `oldname` over its memory: columns icol1..icol2 of q/r,
// elements icol1..icol2 of v/d, the leading icol2 block of s/a; icol1 = 0
// takes the whole range.
void matsub(std::string_view newname, std::string_view oldname, int icol1, int icol2);
// Renames an entry and changes its shape and dimensions in place, within
// the memory it describes.
void matredef(std::string_view oldname, std::string_view newname, char shape, int n, int m);
// Removes the last entry; returns its memory to the pool when it owns it
// and that memory is the pool's most recent request.
void matrem(std::string_view name);
// Removes the last entry without touching the pool.
void matdisc(std::string_view name);
// Index of the entry bearing the name, 0 when none.
void matindx(std::string_view name, int& index);
// The same lookup, stopping ("matchec") when the name is not defined.
int matchec(std::string_view name);
// Pool address of the matrix, -1 when the name is not defined.
std::int64_t mataddr(std::string_view name);
// The matrix's storage (its length in words); stops ("matchec") when the
// name is not defined.
std::span<double> matview(std::string_view name);
// Shape code, rows, columns, pool address and length in words.
void matinfo(std::string_view name, int& shape, int& n, int& m, std::int64_t& address,
             std::int64_t& length);
// Length of a matrix of shape code `shape`; rewrites m as the table keeps
// it (v: 1; q, s, a, d: n; r: unchanged). A code outside 1..6 counts as v.
// The length is formed in 64 bits.
void matlen(int shape, int n, int& m, std::int64_t& length);
// Copies count values (count = the matrix's length) into / out of it.
void matfrom(std::string_view name, const double* array, std::int64_t count);
void matout(std::string_view name, double* array, std::int64_t count);

// ---- element-wise ------------------------------------------------------------

void matzero(std::string_view name);               // all words := 0
void matscal(std::string_view name, double factor);  // all words *= factor
void matcopy(std::string_view a, std::string_view b);  // b := a in b's shape
void matadd(std::string_view a, std::string_view b);   // b := b + a
void matadds(std::string_view a, double factor, std::string_view b);  // b += factor a
// op 1 copy, 2 add, 3 add factor times; converts between shapes.
void matmanip(std::string_view a, std::string_view b, int op, double factor);
// Transposes in place (q transposed, a negated, v/s/d unchanged).
void matpose(std::string_view name);
// b := a^T, or b := b + a^T when mode is 'a' or 'A'.
void matpose2(std::string_view a, std::string_view b, char mode);
// Prints the matrix on the unit, five columns to a block.
void matprint(std::string_view name, int unit);

// ---- products and inverse ------------------------------------------------------

// C := op(A) op(B), or C := C + op(A) op(B) when tc is 'a'/'A'; ta, tb 't'/'T'
// transpose. C must exist with the product's dimensions; the result is
// stored in C's shape. Leaves the table and the pool as it found them.
void matmmul2(std::string_view A, std::string_view B, std::string_view C, char ta, char tb,
              char tc);
void matmult(std::string_view A, std::string_view B, std::string_view C);  // C := A B
// A := A^-1 in A's shape (q, s, a or d).
void matinv(std::string_view A);

// Kernels on plain arrays (acc: add into the result). dgfmul modes:
// 1 R = diag(d) F, 2 R = diag(d) F^T, 3 R = F diag(d), 4 R = F^T diag(d);
// F nrow x ncol by columns, R with leading dimension ldr.
void dgfmul(int mode, const double* d, const double* F, double* R, int nrow, int ncol, int ldr,
            int ncr, bool acc);
void dgdgmul(const double* a, const double* b, double* r, int n, bool acc);  // r = a .* b
// R (n x n) := diag(a .* b) (acc: only the diagonal is added to).
void dgdgsq(const double* a, const double* b, double* R, int n, bool acc);
void vrecip(double* x, int n);  // x := 1/x, no test for zero

// ---- diagonalisation and similarity transform ------------------------------------

// E (d) := the eigenvalues of A (s, or q read by its lower triangle)
// ascending, V (q) := the eigenvectors by columns. A is unchanged.
void matdiag(std::string_view A, std::string_view E, std::string_view V);
// R := U^T A U (A square, U n x m, R m x m, in R's shape; R may be A).
void matsimtr(std::string_view A, std::string_view U, std::string_view R);

// ---- records, elements, traces -----------------------------------------------------

// The matrix's whole storage from / to the named record of a tape.
void matread(std::string_view name, int tape, std::string_view record);
void matwrite(std::string_view name, int tape, int code, std::string_view record);
// Element (i, j) (1-based; j not used for v and d). An index outside the
// matrix stops ("matgetel"/"matputel").
void matgetel(std::string_view name, int i, int j, double& value);
void matputel(std::string_view name, int i, int j, double value);
// result := sum over i, j of A(i, j) B(i, j) = trace(A^T B).
void matprodtr(std::string_view A, std::string_view B, double& result);
// result := the trace of a square matrix.
void mattrace(std::string_view name, double& result);
// Trace kernel on the storage x of order n with shape code `shape`.
void shtrace(const double* x, int n, int shape, double& result);

}  // namespace xal
