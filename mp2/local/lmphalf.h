// The half-transformation of the local MP2 integral batches to the strong
// pairs and the packed stream of the ".htr" records.
//
// A record is 4096 four-byte words of 3-word entries: word 1 lambda (low
// 16 bits) and sigma (high 16 bits), sigma <= lambda; word 2 j (low) and
// i (high); word 3 the value (i lambda|j sigma) in integral units,
// truncated toward zero; a word -1 after the last entry. Record r of the
// stream lies in file (r-1) div P as record (r-1) mod P + 1.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace xal {

// The stream being written.
struct LmpHtrStream {
  int u0 = 17;                  // the first unit
  int nfiles = 5;               // files of the family
  std::int64_t per_file = 0;    // records a file
  std::vector<std::int32_t> rec = std::vector<std::int32_t>(4096, 0);
  int fill = 0;                 // words of rec in use
  std::int64_t nrec = 0;        // records written
  double tpack = 0.0;           // CPU seconds in remzero
  double nvalues = 0.0;         // half-transformed values formed
};

// Work arrays of one set-up (nbf functions, nocc orbitals, a = maxj + 1).
// The tables of the accumulation hold nop orbitals, nocc rounded up to a
// multiple of 8, the padding zero.
struct LmpHalfWork {
  LmpHalfWork(int nbf, int nocc, int a);
  int nop = 0;
  std::vector<double> block;           // nbf x nbf
  std::vector<int> rows, cols;         // the compact block's functions
  std::vector<int> touched;            // orbitals touched in a function pair, in order of first touch
  std::vector<int> krow;               // nbf: the compact block's rows that pass (0-based)
  std::vector<std::size_t> kofs;       // nbf: the offset of each such row's function in cpad
  std::vector<double> kcmu;            // nbf: the largest |C| at each such row's function
  std::vector<int> sel;                // nbf: the elements of a column that pass
  std::vector<double> cbest;           // nbf: the largest |C| at each column's function
  std::vector<double> first;           // nop: each orbital's first touching element r nc + c, 1e300 for none
  std::vector<std::int64_t> rank;      // nocc: the touched orbitals' sort keys
  std::vector<double> out;             // (a-1) x nocc
  std::vector<double> acc;             // nop x nbf: sum over mu of C(i, mu) X(mu, nu) by orbital and column
  std::vector<double> y;               // nbf x nocc: acc by touched orbital, column first
  std::vector<double> g;               // nocc x nbf: C at the block's columns
  std::vector<double> h;               // nocc x nocc: g y
  // from the tables of the first call:
  std::vector<double> cpad;            // nop x nbf: C
  std::vector<double> bestp;           // nop x nbf: |C| of each orbital's best partner at nu
  std::vector<int> order0;             // nocc x nbf: istab - 1
  std::vector<int> pos0;               // nocc x nbf: the place (0-based) of each orbital in order0
};

// The tables of the set-up the transformation reads (1-based numbers).
struct LmpHalfTables {
  const double* C = nullptr;       // nocc x nbf, orbital index first
  double cmax = 0.0;               // largest |C|
  std::span<const int> istab;      // nocc x nbf
  std::span<const std::int16_t> istab1;  // a x nocc x nbf
  int a = 0;
  std::span<const int> partners;   // a x nocc (lmpartab)
};

// One batch of a shell pair: lambda over lam0..lam1, sigma over
// sig0..min(sig1, lambda); X the batch of the small route (smal) or the
// compact batch of the large route, rowlist and collist its function
// lists. s the integral unit, t1 the screening and t2 the storage
// threshold (absolute).
void lmphalf(int nbf, int nocc, int lam0, int lam1, int sig0, int sig1, const double* X,
             std::span<const int> rowlist, std::span<const int> collist, bool smal, const LmpHalfTables& tab,
             double s, double t1, double t2, LmpHalfWork& w, LmpHtrStream& h);

// Appends the values of one function pair: out (a-1 per touched orbital),
// the m touched orbitals, thr2 in units. A value above 2147483648 units
// stops ("remzero", "integral too large").
void remzero(std::span<const double> out, double thr2, int lambda, int sigma, int am1, std::span<const int> touched,
             int m, std::span<const int> partners, int a, LmpHtrStream& h);

// Writes the partly filled record as the next one (nothing when empty).
void skriv(LmpHtrStream& h);

// Writes rec as record r of the stream (the terminator set by the caller).
void lmp_htr_write(LmpHtrStream& h, std::int64_t r);

// Reads record r of the stream into words (the record's length).
void lmp_htr_read(const LmpHtrStream& h, std::int64_t r, std::span<std::int32_t> words);

// The entries of one record, up to its terminator.
struct LmpHtrEntry {
  int lambda = 0, sigma = 0, i = 0, j = 0;
  std::int32_t value = 0;
};
void lmp_htr_decode(std::span<const std::int32_t> words, std::vector<LmpHtrEntry>& entries);

}  // namespace xal
