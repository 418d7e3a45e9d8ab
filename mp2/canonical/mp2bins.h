// The Yoshimine sort of the half-transformed integrals: every .htr record
// (mu, lambda) scattered into one bin per occupied pair p = i(i-1)/2 + j
// (i >= j, 1-based in the correlated range), bins of a granule of P
// consecutive pairs written together as one .bins record (f P codes, then
// f P entries of a value and an index word row + 65536 col), and the pair
// matrices X_ij(mu, lambda) = (mu i|lambda j) of one granule rebuilt from
// its records, symmetry images included.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace xal {

// Granules of P pairs over npair pairs (the last may be shorter): first and
// last pair of granule g at g - 1, the granule of pair p at p - 1.
struct Mp2Granules {
  Mp2Granules(int npair, int P);
  int P;
  std::vector<int> first, last, of_pair;
  int count() const { return int(first.size()); }
};

// The .bins record length in bytes: 9 f P.
std::int64_t bins_reclen(int f, int P);

// The in-memory bins of all pairs and the buffers of one record, sized once.
struct Mp2Bins {
  Mp2Bins(int nact, int f, const Mp2Granules& gr);
  int nact, npair, f;
  const Mp2Granules& gr;
  std::vector<std::int32_t> entries;  // (value, index word) f per pair
  std::vector<std::int8_t> codes;     // f per pair
  std::vector<int> fill;              // entries held per pair
  std::vector<int> reclist;           // granule of each .bins record written
  std::vector<std::byte> record;      // one .bins record
  std::vector<std::int8_t> hcodes;    // one .htr record
  std::vector<std::int32_t> hvalues;
};

// Sorts .htr records 1.. up to the end record (mu = lambda = -1) or nrec
// records into the bins of the pairs of granules g1..g2 (1-based) and
// writes their .bins records from record 1; reclist holds their granules.
// Returns the number of records written. A failed read or write stops
// (fatal 1, "mp2bins").
int mp2bins(int htr_unit, int bins_unit, std::int64_t nrec, int g1, int g2, Mp2Bins& b);

// Writes the codes and entries of the bins of pairs a..last of the granule
// as record rec (the rest of the record zero).
void mp2wbin(int unit, int rec, int a, int last, Mp2Bins& b);

// The P pair matrices (ncf x ncf each, the matrix of pair p at p - first
// pair of granule g) from the .bins records of granule g, values times t.
// nsym > 0: orbimg holds nsym entries per correlated orbital (the sign the
// character), funimg 7 per function (the image function, negative when it
// changes sign), and every image of a stored element is placed too. An
// index outside 1..ncf stops (fatal 1, "mp2trans", "wrong index").
void mp2trans(int ncf, int g, int bins_unit, int written, double t, int nsym, const int* orbimg,
              const int* funimg, std::span<double> X, Mp2Bins& b);

// (i, j), i >= j, of pair p = i(i-1)/2 + j.
void mp2pairij(int p, int& i, int& j);

}  // namespace xal
