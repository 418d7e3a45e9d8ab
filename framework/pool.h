// Work pool: one array of 8-byte words, indices from 1, with a stack of
// requests (at most 19999 open) and a stack of marks (at most 100).
//
// Word addresses and lengths are 64-bit (`PoolWord`). Every size reaching
// the pool is checked: a negative size, or a request ending beyond the
// words available, stops through fatalerr ("getmem"). Each request routine
// has a second form with an `int` index for callers that keep addresses in
// 32-bit places (the named-value store); it stops when the index does not
// fit.
//
// Element types: words outside open integer requests hold doubles. getmem4
// and getmem4b requests hold 32-bit integers from the moment they are taken
// (their lifetime is started once, at the request); `pool_start_ints` does
// the same for a word request that is to hold an integer array. Kernels
// reach a request through `pool_doubles` / `pool_ints` (spans), never
// through a cast pointer. `bl` stays for the double callers written before
// the views; new code uses the views.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <string_view>

namespace xal {

using PoolWord = std::int64_t;  // word address (1-based) or length in words

constexpr int kMaxRequests = 20000;
constexpr int kMaxMarks = 100;
constexpr int kPoolAlign = 64;  // bytes: alignment of the pool base and getmem_aligned

void allocwork(PoolWord nwords, int& status);
void freework(int& status);  // also ends the step (pool_step(""))
void meminit(PoolWord base);
// n words (n >= 0); index := first word (inline below).
// Element variants: n elements of 1, 2, 4 or 8 bytes, rounded up to words.
void getmem1(PoolWord n, PoolWord& index);
void getmem1(PoolWord n, int& index);
void getmem1b(PoolWord n, PoolWord& index);
void getmem1b(PoolWord n, int& index);
void getmem2(PoolWord n, PoolWord& index);
void getmem2(PoolWord n, int& index);
// getmem4: 32-bit integers (inline below).
void getmem4b(PoolWord n, PoolWord& index);  // 32-bit integers
void getmem4b(PoolWord n, int& index);
void getmem8(PoolWord n, PoolWord& index);
void getmem8(PoolWord n, int& index);
// n words whose first word lies on a 64-byte boundary; the words skipped
// to reach it belong to the same request (one request, released as one).
void getmem_aligned(PoolWord n, PoolWord& index);
void getmem_aligned(PoolWord n, int& index);
void relmem(int n);
void mmark();
void relmark();
// request count; mark count; last word of the last request; words
// available; high-water mark; base minus one.
void memstat(int& nreq, int& nmark, PoolWord& lastw, PoolWord& avail, PoolWord& highw,
             PoolWord& basem1);
// Lowers the high-water mark to the last word of the last request.
void memhwreset();
int nprocenv();
int allocwarn();
void systext(std::string& text);

// Memory of a job step. The driver names the step before each card
// (pool_step, which also clears the step's declared need); a module that
// knows what the whole step takes may declare it (pool_step_needs: a pool
// size in words, counted from word 1). A request beyond the pool during a
// named step stops the job through pool_memory_stop; outside a step (no
// name) it stops through fatalerr ("getmem").
void pool_step(std::string_view step);
void pool_step_needs(PoolWord words);
// True while a named step runs (its memory stops go through pool_memory_stop).
bool pool_in_step();
// The last word of the last open request (the pool size in use).
PoolWord pool_last_word();
// The stop of a step that does not fit the pool: the "***ERROR***" report
// naming the step and the pool, on the output and standard error, with the
// memory card that is enough for the step (for the larger of `need`, the
// pool size the request in hand needs, and the declared need); status 9.
[[noreturn]] void pool_memory_stop(PoolWord need);
// Whether a memory card gave the pool its size (the driver says so when it
// sizes the pool; allocwork sets it true). The memory stop names the card's words
// ("the memory card gave 3000000") or the default ("the default pool of
// 2,000,000 words").
void pool_sized_by_card(bool by_card);
std::string pool_source();

// The pool's state, read and written by the inline requests and views
// below (their stops out of line in pool.cpp).
namespace pool_detail {
struct State {
  double* base = nullptr;  // the work array, word i at base[i - 1]
  PoolWord len = 0;        // words allocated
  PoolWord avail = 0;      // words available
  int nreq = 0;            // open requests
  PoolWord highw = 0;      // high-water mark
  std::array<PoolWord, kMaxRequests + 1> ends{};  // ends[1] = base, ends[k + 1] = last word of request k
};
extern State state;
// The checks of a request of n words from word start + 1 that failed: the
// request is counted and stops as getmem stops.
[[noreturn]] void take_stop(PoolWord n, PoolWord start);
[[noreturn]] void narrow_stop(PoolWord index);
[[noreturn]] void view_stop(PoolWord addr, PoolWord n, const char* routine);

// The index in a 32-bit place; stops when it does not fit.
inline int narrow(PoolWord index) {
  if (index > std::numeric_limits<int>::max()) [[unlikely]]
    narrow_stop(index);
  return static_cast<int>(index);
}
// Words for n elements when `per_word` of them fit in one word, rounded
// up; a negative n stays negative so that the request stops.
inline PoolWord words_for(PoolWord n, int per_word) {
  return n < 0 ? n : n / per_word + (n % per_word != 0);
}

// One request of n words from word `start + 1` on; returns start + 1.
inline PoolWord take(PoolWord n, PoolWord start) {
  State& s = state;
  const int k = s.nreq + 1;
  // start + n must not overflow: a size beyond any pool stops.
  if (k > kMaxRequests - 1 || n < 0 || n > std::numeric_limits<PoolWord>::max() / 2 - start ||
      start + n > s.avail) [[unlikely]]
    take_stop(n, start);
  const PoolWord e = start + n;
  s.nreq = k;
  s.ends[std::size_t(k) + 1] = e;
  if (e > s.highw) s.highw = e;
  return start + 1;
}
// Start of word addr for n elements of elem_bytes; stops when they pass the array.
inline void* view_start(PoolWord addr, PoolWord n, int elem_bytes, const char* routine) {
  const State& s = state;
  // n is bounded before it is scaled, so the byte count cannot overflow.
  const bool inside = s.base && n >= 0 && addr >= 1 && addr <= s.len + 1 && n <= s.len * 2 &&
                      (n * elem_bytes + 7) / 8 <= s.len - (addr - 1);
  if (!inside) [[unlikely]]
    view_stop(addr, n, routine);
  return s.base + (addr - 1);
}
}  // namespace pool_detail

inline void getmem(PoolWord n, PoolWord& index) {
  index = pool_detail::take(n, pool_detail::state.ends[std::size_t(pool_detail::state.nreq) + 1]);
}
inline void getmem(PoolWord n, int& index) {
  PoolWord i = 0;
  getmem(n, i);
  index = pool_detail::narrow(i);
}

// Typed views of n elements from word `addr` (1-based); they stop
// ("pool view outside the work array") when the elements pass its end.
inline std::span<double> pool_doubles(PoolWord addr, PoolWord n) {
  return {static_cast<double*>(pool_detail::view_start(addr, n, 8, "pool_doubles")),
          std::size_t(n)};
}
// 32-bit integers, two per word, element 0 in the first 4 bytes of word
// addr, of a request holding integers (getmem4, getmem4b, pool_start_ints).
// The int array whose lifetime pool_start_ints began lives at these bytes;
// std::launder yields a pointer to it from the word's address.
inline std::span<int> pool_ints(PoolWord addr, PoolWord n) {
  return {std::launder(reinterpret_cast<int*>(pool_detail::view_start(addr, n, 4, "pool_ints"))),
          std::size_t(n)};
}
// Starts the lifetime of an integer array of n elements over words from
// addr (values indeterminate) and returns its view: once per request,
// right after the getmem that took the words. Placement new of an int
// array reuses the words' storage for integers (C++20 has no
// start_lifetime_as_array); for a trivial type it emits no code.
inline std::span<int> pool_start_ints(PoolWord addr, PoolWord n) {
  void* p = pool_detail::view_start(addr, n, 4, "pool_ints");
  if (n == 0) return {};
  return {::new (p) int[std::size_t(n)], std::size_t(n)};
}

inline void getmem4(PoolWord n, PoolWord& index) {
  const PoolWord words = pool_detail::words_for(n, 2);
  getmem(words, index);
  pool_start_ints(index, 2 * words);
}
inline void getmem4(PoolWord n, int& index) {
  PoolWord i = 0;
  getmem4(n, i);
  index = pool_detail::narrow(i);
}

// Word `index` (1-based) of the work array; nullptr outside it.
inline double* bl(PoolWord index = 1) {
  const pool_detail::State& s = pool_detail::state;
  // Pointer arithmetic only inside the array (and one past it).
  if (!s.base || index < 1 || index > s.len + 1) return nullptr;
  return s.base + (index - 1);
}
PoolWord pool_words();  // words available

// 32-bit integers stored in a double region, element i from 1: the layout
// of mixed records (integers and doubles in one request).
inline void iputat(double* a, int i, int v) {
  std::memcpy(reinterpret_cast<char*>(a) + 4 * std::size_t(i - 1), &v, 4);
}
inline void igetat(const double* a, int i, int& v) {
  std::memcpy(&v, reinterpret_cast<const char*>(a) + 4 * std::size_t(i - 1), 4);
}

// Releases to the mark set at construction (mmark/relmark bracket).
class PoolMark {
 public:
  PoolMark() { mmark(); }
  ~PoolMark() { relmark(); }
  PoolMark(const PoolMark&) = delete;
  PoolMark& operator=(const PoolMark&) = delete;
};

}  // namespace xal
