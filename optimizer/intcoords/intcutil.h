// Internal helpers of the optimizer folder: printing on the output unit,
// atom positions, angles, and the record of a full primitive list.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "optimizer/intcoords/optimizer.h"

namespace xal::intc {

// Writes one line (or several, '\n' between them) on the output unit "iout".
void out(std::string_view text);
// The output unit.
int iout();
// The "***ERROR***" report of a stop: the lines on the output unit and on
// standard error (errstop_text), then errstop(9).
[[noreturn]] void stop9(std::string_view text);

// The check of a routine's first block of work: fewer free words than need
// stop the run (errstopi with the byte count, or memneed when that count
// does not fit).
void need_words(std::int64_t free, std::int64_t need, std::string_view name);

// Consecutive blocks of a work array: each call hands out the next n reals.
struct Carver {
  double* at;
  double* operator()(std::int64_t n) {
    double* p = at;
    at += n;
    return p;
  }
};

// PrimBCOL without its failure records: they are returned ("" and ierr 0
// on success) for the caller to write, at every print level.
std::string bcol(int i, const double* x, primint& prim, int bflag, int tmode, double scale, int iprnt,
                 int* bi, double* bd, double& value, int& ierr);

inline const double* pos(const double* x, int a) { return x + 3 * (a - 1); }
// Distance of atoms a and b, and the angle i-j-k at the middle atom j
// (bangle: radians, clipped cosine), without derivatives.
double dist(const double* x, int a, int b);
double dist2(const double* x, int a, int b);  // squared
double angle(const double* x, int i, int j, int k);

// Appends to a primitive list within its capacity, counting what does not
// fit: count() is the length the list would have had.
struct Appender {
  primint& prim;
  int over = 0;
  void operator()(int type, int a, int b, int c = 0, int d = 0) {
    if (!prim.add(type, a, b, c, d)) ++over;
  }
  int count() const { return prim.np + over; }
  // 0 when everything fitted, else count().
  int nfull() const { return over > 0 ? count() : 0; }
};

}  // namespace xal::intc
