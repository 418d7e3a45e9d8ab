// SYMMETRY module: point-group algebra for labelling vibrations. From a
// Schoenflies symbol: the generators in a standard orientation (principal
// axis z), the closed group with its generation record, the real
// irreducible representations, the representation matrices of the
// generators and the character table.
//
// Conventions:
// - Symbols and representation labels: 4 lower-case characters,
//   blank-padded ("c2v ", "a1g ", "e2u "; '\'' single prime, '"' double).
// - 3 x 3 matrices by columns, element (i, j) at m[(i-1) + 3*(j-1)];
//   matrix k (1-based) of a list at m[9*(k-1)].
// - Element indices, generation records and inverse indices are 1-based.
//   Record (a, b): (0, 0) the identity, (-k, 0) the k-th generator,
//   a, b > 0 the product of element a applied after element b.
// - Representation matrices by columns, d x d each.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace xal {

// Parses the 4-character symbol into letter (c d s t o i), order (0 when
// none) and modifier (v h d or blank). S_n with odd n comes back as c, n, h;
// cs/ch as c, 1, h; ci as s, 2, blank.
void grpsym(std::string_view symbol, char& letter, char& modifier, int& order);

// Up to 3 generators (gens: room for 27 reals) of the parsed group. For
// i with modifier h the modifier becomes v. ierr 1 after a refused fourth
// generator (message on "iout").
void grpgen(char letter, int order, char& modifier, double* gens, int& ngen, int& ierr);

// Closes the group of the ngen generators: elems (room 9*ndi14), their
// number, the inverse table and the generation record (reca, recb; room
// ndi14 each). tol compares matrices (Euclidean distance of the 9 entries).
// ierr 1 (message on "iout") when the group exceeds ndi14 or an element has
// no inverse; the lists stand as far as built.
void grpclos(const double* gens, int ngen, double* elems, int& nelem, int ndi14, double tol,
             int* inv, int* reca, int* recb, int& ierr);

// Real irreducible representations: nrep labels (4 characters each) and
// dimensions, S2 = sum of dim^2, S1 = sum of dim. labels and dims need room
// for ndi17 entries. An s of odd order changes the caller's letter and
// modifier to c and h. More than ndi17 representations is fatal ("getrep").
// The list is printed on "iout". A letter outside c d s t o i leaves
// nrep = 0, S2 = S1 = 0.
void getrep(char& letter, int order, char& modifier, int& nrep, std::span<std::string> labels,
            int* dims, int ndi17, int& s2, int& s1);

// Representation matrices of the generators: out holds ngen blocks of s2
// reals, block k the matrices of generator k, representation r after those
// of 1..r-1. For d_nd the caller's order is doubled.
void grpmats(char letter, int& order, char modifier, const double* gens, int ngen, int s2,
             int nrep, std::span<const std::string> labels, const int* dims, double* out);

// Characters chi(r, g) at chars[(g-1) + h*(r-1)] of the h elements built by
// grpclos, from the generator matrices of grpmats. work: h*s2 reals, the
// matrices of every element (representation r's run after those of
// 1..r-1, element g's matrix at offset dim^2*(g-1) inside it).
void grpchar(int h, const int* reca, const int* recb, int nrep, int s2, const int* dims,
             double* chars, double* work, const double* genmats);

}  // namespace xal
