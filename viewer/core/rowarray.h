// Row arrays: the tables of numbers the molecule records keep (coordinates,
// bonds, normal modes, histories, orbital coefficients, grids), in two and
// three dimensions and as a lower triangle, over int32, float, double and
// char. One template serves every shape and element type.
//
// An array is "none" until allocated; an allocated array of 0 rows is valid.
// Element (r, c) of a two-dimensional array is a[r][c]: a[r] is the row as a
// pointer (rows are contiguous runs of `cols` elements). A three-dimensional
// array of P planes, R rows and C columns gives a(p, r), the row of C
// elements; a triangular array of N rows gives t[i] with i + 1 elements.
// Indices are 0-based. New elements are not cleared.
//
// Growth and shrinking keep the elements that stay (up to the smaller of the
// old and new lengths). A failed growth leaves the array valid and unchanged.
// Storage comes from the gated allocator (memgate.h), so tests can make any
// allocation fail. Growth in rows alone is a realloc of one block: glibc
// moves large blocks by remapping pages, without copying.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "viewer/core/memgate.h"

namespace orvane {

// One block of n elements of a trivially copyable type.
template <class T>
class Block {
  static_assert(std::is_trivially_copyable_v<T>, "blocks are moved with realloc");

 public:
  Block() = default;
  ~Block() { gated_free(p_); }
  Block(Block&& o) noexcept : p_(std::exchange(o.p_, nullptr)), n_(std::exchange(o.n_, 0)) {}
  Block& operator=(Block&& o) noexcept {
    if (this != &o) {
      gated_free(p_);
      p_ = std::exchange(o.p_, nullptr);
      n_ = std::exchange(o.n_, 0);
    }
    return *this;
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  bool valid() const { return p_ != nullptr; }
  std::size_t size() const { return n_; }
  T* data() { return p_; }
  const T* data() const { return p_; }
  T& operator[](std::size_t i) { return p_[i]; }
  const T& operator[](std::size_t i) const { return p_[i]; }

  // A fresh block of n elements in place of this one; false (and this block
  // unchanged) when it cannot be had.
  bool allocate(std::size_t n) {
    void* q = gated_malloc(n * sizeof(T));
    if (!q) return false;
    gated_free(p_);
    p_ = static_cast<T*>(q);
    n_ = n;
    return true;
  }
  // n elements keeping the first min(n, size) ones; a none block is
  // allocated. False (and unchanged) when memory cannot be had.
  bool resize(std::size_t n) {
    if (p_ && n == n_) return true;
    void* q = gated_realloc(p_, n * sizeof(T));
    if (!q) return false;
    p_ = static_cast<T*>(q);
    n_ = n;
    return true;
  }
  void fill(const T& v, std::size_t from = 0) {
    for (std::size_t i = from; i < n_; ++i) p_[i] = v;
  }
  void release() {
    gated_free(p_);
    p_ = nullptr;
    n_ = 0;
  }

 private:
  T* p_ = nullptr;
  std::size_t n_ = 0;
};

// A one-dimensional array (per-atom and per-bond tables).
template <class T>
using Buffer = Block<T>;

template <class T>
class Rows2 {
 public:
  bool valid() const { return block_.valid(); }
  explicit operator bool() const { return valid(); }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  T* operator[](int r) { return block_.data() + std::size_t(r) * std::size_t(cols_); }
  const T* operator[](int r) const { return block_.data() + std::size_t(r) * std::size_t(cols_); }

  bool alloc(int rows, int cols) {
    const int r = rows > 0 ? rows : 0, c = cols > 0 ? cols : 0;
    if (!block_.allocate(std::size_t(r) * std::size_t(c))) return false;
    rows_ = r;
    cols_ = c;
    return true;
  }
  bool resize(int rows, int cols) {
    const int r = rows > 0 ? rows : 0, c = cols > 0 ? cols : 0;
    if (!valid()) return alloc(r, c);
    if (c == cols_) {
      if (!block_.resize(std::size_t(r) * std::size_t(c))) return false;
      rows_ = r;
      return true;
    }
    Rows2 fresh;
    if (!fresh.alloc(r, c)) return false;
    const int keep = r < rows_ ? r : rows_, kc = c < cols_ ? c : cols_;
    for (int i = 0; i < keep; ++i) std::memcpy(fresh[i], (*this)[i], std::size_t(kc) * sizeof(T));
    *this = std::move(fresh);
    return true;
  }
  void release() {
    block_.release();
    rows_ = cols_ = 0;
  }

 private:
  Block<T> block_;
  int rows_ = 0, cols_ = 0;
};

// Planes x rows x columns; stored row-major over (row, plane), so that growth
// in rows alone only lengthens the block.
template <class T>
class Rows3 {
 public:
  bool valid() const { return block_.valid(); }
  explicit operator bool() const { return valid(); }
  int planes() const { return planes_; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  T* operator()(int p, int r) { return block_.data() + offset(p, r); }
  const T* operator()(int p, int r) const { return block_.data() + offset(p, r); }

  bool alloc(int planes, int rows, int cols) {
    const int p = planes > 0 ? planes : 0, r = rows > 0 ? rows : 0, c = cols > 0 ? cols : 0;
    if (!block_.allocate(std::size_t(p) * std::size_t(r) * std::size_t(c))) return false;
    planes_ = p;
    rows_ = r;
    cols_ = c;
    return true;
  }
  bool resize(int planes, int rows, int cols) {
    const int p = planes > 0 ? planes : 0, r = rows > 0 ? rows : 0, c = cols > 0 ? cols : 0;
    if (!valid()) return alloc(p, r, c);
    if (p == planes_ && c == cols_) {
      if (!block_.resize(std::size_t(p) * std::size_t(r) * std::size_t(c))) return false;
      rows_ = r;
      return true;
    }
    Rows3 fresh;
    if (!fresh.alloc(p, r, c)) return false;
    const int kp = p < planes_ ? p : planes_, kr = r < rows_ ? r : rows_,
              kc = c < cols_ ? c : cols_;
    for (int i = 0; i < kp; ++i)
      for (int j = 0; j < kr; ++j)
        std::memcpy(fresh(i, j), (*this)(i, j), std::size_t(kc) * sizeof(T));
    *this = std::move(fresh);
    return true;
  }
  void release() {
    block_.release();
    planes_ = rows_ = cols_ = 0;
  }

 private:
  std::size_t offset(int p, int r) const {
    return (std::size_t(r) * std::size_t(planes_) + std::size_t(p)) * std::size_t(cols_);
  }
  Block<T> block_;
  int planes_ = 0, rows_ = 0, cols_ = 0;
};

// Lower triangle: row i holds i + 1 elements.
template <class T>
class TriRows {
 public:
  bool valid() const { return block_.valid(); }
  explicit operator bool() const { return valid(); }
  int rows() const { return rows_; }
  T* operator[](int i) { return block_.data() + start(i); }
  const T* operator[](int i) const { return block_.data() + start(i); }

  bool alloc(int rows) {
    const int n = rows > 0 ? rows : 0;
    if (!block_.allocate(start(n))) return false;
    rows_ = n;
    return true;
  }
  bool resize(int rows) {
    const int n = rows > 0 ? rows : 0;
    if (!valid()) return alloc(n);
    if (!block_.resize(start(n))) return false;
    rows_ = n;
    return true;
  }
  void release() {
    block_.release();
    rows_ = 0;
  }

 private:
  static std::size_t start(int i) { return std::size_t(i) * std::size_t(i + 1) / 2; }
  Block<T> block_;
  int rows_ = 0;
};

// The array family under its usual names. The allocators give a none array
// when memory cannot be had; the growth routines take the old sizes as the
// callers keep them and return false, the array unchanged, on failure.
template <class T>
Rows2<T> alloc_2d_array(int rows, int cols) {
  Rows2<T> a;
  a.alloc(rows, cols);
  return a;
}
template <class T>
bool realloc_2d_array(Rows2<T>& a, int new_rows, int cols, int /*old_rows: a.rows()*/) {
  return a.resize(new_rows, cols);
}
template <class T>
void dealloc_2d_array(Rows2<T>& a, int /*rows*/) {
  a.release();
}
template <class T>
Rows3<T> alloc_3d_array(int planes, int rows, int cols) {
  Rows3<T> a;
  a.alloc(planes, rows, cols);
  return a;
}
template <class T>
bool realloc_3d_array(Rows3<T>& a, int new_planes, int new_rows, int cols, int /*old_planes*/,
                      int /*old_rows*/) {
  return a.resize(new_planes, new_rows, cols);
}
template <class T>
void dealloc_3d_array(Rows3<T>& a, int /*planes*/, int /*rows*/) {
  a.release();
}

inline Rows2<std::int32_t> alloc_2d_int_array(int r, int c) { return alloc_2d_array<std::int32_t>(r, c); }
inline Rows2<float> alloc_2d_float_array(int r, int c) { return alloc_2d_array<float>(r, c); }
inline Rows2<double> alloc_2d_double_array(int r, int c) { return alloc_2d_array<double>(r, c); }
inline Rows2<char> alloc_2d_char_array(int r, int c) { return alloc_2d_array<char>(r, c); }
inline bool realloc_2d_int_array(Rows2<std::int32_t>& a, int nr, int c, int orow) { return realloc_2d_array(a, nr, c, orow); }
inline bool realloc_2d_float_array(Rows2<float>& a, int nr, int c, int orow) { return realloc_2d_array(a, nr, c, orow); }
inline bool realloc_2d_double_array(Rows2<double>& a, int nr, int c, int orow) { return realloc_2d_array(a, nr, c, orow); }
inline bool realloc_2d_char_array(Rows2<char>& a, int nr, int c, int orow) { return realloc_2d_array(a, nr, c, orow); }
inline void dealloc_2d_int_array(Rows2<std::int32_t>& a, int r) { dealloc_2d_array(a, r); }
inline void dealloc_2d_float_array(Rows2<float>& a, int r) { dealloc_2d_array(a, r); }
inline void dealloc_2d_double_array(Rows2<double>& a, int r) { dealloc_2d_array(a, r); }
inline void dealloc_2d_char_array(Rows2<char>& a, int r) { dealloc_2d_array(a, r); }

inline Rows3<std::int32_t> alloc_3d_int_array(int p, int r, int c) { return alloc_3d_array<std::int32_t>(p, r, c); }
inline Rows3<float> alloc_3d_float_array(int p, int r, int c) { return alloc_3d_array<float>(p, r, c); }
inline Rows3<double> alloc_3d_double_array(int p, int r, int c) { return alloc_3d_array<double>(p, r, c); }
inline bool realloc_3d_int_array(Rows3<std::int32_t>& a, int np, int nr, int c, int op, int orow) { return realloc_3d_array(a, np, nr, c, op, orow); }
inline bool realloc_3d_float_array(Rows3<float>& a, int np, int nr, int c, int op, int orow) { return realloc_3d_array(a, np, nr, c, op, orow); }
inline bool realloc_3d_double_array(Rows3<double>& a, int np, int nr, int c, int op, int orow) { return realloc_3d_array(a, np, nr, c, op, orow); }
inline void dealloc_3d_int_array(Rows3<std::int32_t>& a, int p, int r) { dealloc_3d_array(a, p, r); }
inline void dealloc_3d_float_array(Rows3<float>& a, int p, int r) { dealloc_3d_array(a, p, r); }
inline void dealloc_3d_double_array(Rows3<double>& a, int p, int r) { dealloc_3d_array(a, p, r); }

inline TriRows<double> alloc_tri_double_array(int n) {
  TriRows<double> t;
  t.alloc(n);
  return t;
}
inline bool realloc_tri_double_array(TriRows<double>& t, int new_rows, int /*old_rows*/) {
  return t.resize(new_rows);
}
inline void dealloc_tri_double_array(TriRows<double>& t, int /*rows*/) { t.release(); }

// 1 when one block of rows x cols + rows floats can be had now, else 0.
int test_alloc_2d_float_array(int rows, int cols);

}  // namespace orvane
