// A store of one real vector per record that returns, from the second
// iteration on, the change of the vector since the record was last
// written, compacted to the elements above a threshold.
#pragma once
#include <cstdint>

namespace xal {

// The records of dirdiff: an anonymous direct-access scratch file (it
// vanishes when closed) with records of m reals on a unit of its own, so
// that it never meets the Hessian scratch files or the SCF batch files of
// unit 41. A unit that cannot be opened stops with a fatal naming the unit.
class DiffFile {
 public:
  static constexpr int kUnit = 44;
  explicit DiffFile(int m, int unit = kUnit);
  ~DiffFile();  // closes the unit (the file goes with it)
  DiffFile(const DiffFile&) = delete;
  DiffFile& operator=(const DiffFile&) = delete;
  int unit() const { return unit_; }
  int length() const { return m_; }

 private:
  int unit_;
  int m_;
};

// cnt = 0. it >= 2: record rec is read into old(1..m), x is written as
// record rec, x(i) becomes x(i) - old(i). it = 1: x is written as record
// rec; it <= 0: nothing is transferred. Then every element with |x(i)| >
// thr (strict) is moved to x(cnt), its position (from 1) to ix(cnt).
// A negative m transfers and keeps nothing. A record that cannot be read or
// written (one never written, m above the file's record length) stops with
// a fatal naming dirdiff.
void dirdiff(DiffFile& file, int it, int m, double thr, int rec, double* old, double* x, int* ix,
             int& cnt);

}  // namespace xal
