/*
 * Keeps the latest full vector of each record on a scratch file and hands back only the
 * significant changes. A DiffFile must outlive the dirdiff calls that use it, and a record needs a
 * pass with it = 1 before one with it >= 2.
 */
#include "dft/dirdiff.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "framework/fatal.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr const char* kRoutine = "File IO routine <dirdiff>";

}  // namespace

DiffFile::DiffFile(int m, int unit) : unit_(unit), m_(std::max(m, 0)) {
  io::OpenSpec spec;
  spec.status = io::Status::Scratch;
  spec.form = io::Form::Unformatted;
  spec.access = io::Access::Direct;
  // At least one real per record, so m = 0 still gives a valid record length.
  spec.reclen = 8 * std::int64_t(std::max(m_, 1));
  const int st = io::open(unit_, "", spec);
  if (st != 0) fatalerr(13, kRoutine, "Error Opening the difference file on unit", unit_, st);
}

DiffFile::~DiffFile() { io::close(unit_); }

void dirdiff(DiffFile& file, int it, int m, double thr, int rec, double* old, double* x, int* ix,
             int& cnt) {
  cnt = 0;
  const std::size_t len = std::size_t(std::max(m, 0));
  if (it >= 2) {
    int st = io::read_direct(file.unit(), rec, io::bytes_of_mut(old, len));
    if (st != 0) fatalerr(13, kRoutine, "Error Reading the difference file, record", rec, st);
    // Written before the subtraction, so the record holds the full vector: record (1, 2, 3) and x
    // = (1, 2.5, 3) with thr 0.1 return x(1) = 0.5, ix(1) = 2, cnt = 1.
    st = io::write_direct(file.unit(), rec, io::bytes_of(x, len));
    if (st != 0) fatalerr(13, kRoutine, "Error Writing the difference file, record", rec, st);
    for (std::size_t i = 0; i < len; ++i) x[i] -= old[i];
  } else if (it == 1) {
    const int st = io::write_direct(file.unit(), rec, io::bytes_of(x, len));
    if (st != 0) fatalerr(13, kRoutine, "Error Writing the difference file, record", rec, st);
  }
  // Compacted in place: position cnt is never ahead of i.
  for (std::size_t i = 0; i < len; ++i)
    if (std::abs(x[i]) > thr) {
      x[cnt] = x[i];
      ix[cnt] = int(i) + 1;
      ++cnt;
    }
}

}  // namespace xal
