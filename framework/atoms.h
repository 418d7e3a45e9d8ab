// Atom, label and geometry helpers shared by the modules.
//
// Conventions: indices in arguments and messages are 1-based (centre i,
// Fortran order); arrays are passed as pointers with explicit counts and
// addressed as in Fortran: xyz(3, n) holds centre i at xyz[3*(i-1) + 0..2],
// matrices by columns. Labels are 8-character texts, blank-padded.
//
// Atomic numbers: 1..94 an element, 0 a dummy centre ("x", "q", "du"),
// -1 not recognised.
//
// Atom record (the nuclear-data block at the pool index "inuc"): five
// 8-byte words per centre: nuclear charge, x, y, z (bohr), and the label in
// the 8 bytes of word 5.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace xal {

// Label held in word 5 of an atom record (8 characters).
std::string atom_label(const double* rec);
void set_atom_label(double* rec, std::string_view label);

// z of the 2-character symbol; lower-cases the two characters of sym in
// place (sym is padded to 2 characters when shorter).
void symtoz(std::string& sym, int& z);
// The marks a label may carry after its element symbol (~!@#$%^&*+=<>?").
inline constexpr std::string_view kLabelMarks = "~!@#$%^&*+=<>?\"";
// z of a symbol as a geometry deck gives it (any case, no blanks): 0 for a
// dummy centre ("x" but not "xe", "du", "q", then anything); 1..94 for an
// element symbol followed only by digits and label marks (h1, ca2, h*,
// fe2+), the labels a basis can be given to; -1 for every other symbol
// (zz, hx, ow, 0, 6).
int symbol_element(std::string_view sym);
// iz[i-1] = atomic number of lab[i-1] (its first two characters, which are
// lower-cased in place). Unrecognised: message on unit 6, then fatal
// "Subroutine GetAtNo".
void GetAtNo(int n, std::span<std::string> lab, int* iz);
// sym[i-1] (8 characters) = element symbol of lab[i-1], lower case, the
// second character blanked when it is a digit, or "Du" for a dummy.
// Unrecognised: message on "iout" and errstop(9).
void atsymchk(int n, std::span<const std::string> lab, std::span<std::string> sym);
// out[i-1] = lab[i-1] with the digits after its first character removed
// (the scan stops at the first blank).
void cleanlab(int n, std::span<const std::string> lab, std::span<std::string> out);
// marks (2 characters) = up to two mark characters of the cleaned label.
void cleanlab1(std::string_view lab, std::string& marks);
// word (4 characters) = word without trailing blanks, then marks, cut to 4.
void catword4(std::string_view marks, std::string& word);
// count = number of blank-separated words in text(1..len).
void nwords(std::string_view text, int len, int& count);

// From the nuclear-data block: coordinates and atomic numbers (-1 for an
// unrecognised symbol, no message), and nuclear charges.
void nucxyzz(int n, double* xyz, int* iz);
void nucchrg(int n, double* q);

// Coordinate table on unit; inang = 1: xyz in angstrom, else in bohr.
void prtcoord(int unit, int inang, int n, std::span<const std::string> lab, const double* xyz);
// Force table (the negated gradient g(3, n)) on unit.
void prtatoms(int unit, int n, std::span<const std::string> lab, const double* g);

// Centroid of n >= 1 points, then every point moved by minus the centroid.
// n <= 0: centroid 0 and nothing moved.
void geocent(int n, double& xc, double& yc, double& zc, double* xyz);
// out(., i) = R . in(., i), R(3, 3) by columns, i = 1..n.
void rotxyz(double* out, const double* R, const double* in, int n);
// Averages v(3, nat) over the nops operations R(3, 3, nops) (operation 1
// the identity) with the image table img(nat, nops); w is 3*nat scratch.
// Components below thr in absolute value become 0.
void symcart(int nat, int nops, const int* img, const double* R, double* w, double thr,
             double* v);

// Angle from its two components: pi/2 when |p| < 1e-11, else atan(q/p),
// plus pi when p < 0. In (-pi/2, 3pi/2).
double atan2q(double p, double q);
// need > avail: message on unit 6 (and standard error) naming the routine
// and the memory card that would be enough, then errstop(9).
void memneed(long long avail, long long need, int len, std::string_view name);
// The line that names the memory card giving a work pool of `words`: mem=N
// with N million words, or that no card reaches so far.
std::string memory_card_hint(long long words);
// Integer named value of key.
int getiv(std::string_view key);
// True when |a(i) - b(i)| <= tol for all i = 1..n (true for n <= 0).
bool veccmp(int n, const double* a, const double* b, double tol);
void cpyi(int n, const int* a, int* b);
// S(n, n) = full symmetric matrix of the packed lower triangle P.
void pk2sq(int n, const double* P, double* S);
// y = A x for the n x n matrix A (by columns).
void matxvec(int n, const double* A, const double* x, double* y);

}  // namespace xal
