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
#include <cstdint>
#include <cstring>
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
// n words (n >= 0); index := first word.
void getmem(PoolWord n, PoolWord& index);
void getmem(PoolWord n, int& index);
// Element variants: n elements of 1, 2, 4 or 8 bytes, rounded up to words.
void getmem1(PoolWord n, PoolWord& index);
void getmem1(PoolWord n, int& index);
void getmem1b(PoolWord n, PoolWord& index);
void getmem1b(PoolWord n, int& index);
void getmem2(PoolWord n, PoolWord& index);
void getmem2(PoolWord n, int& index);
void getmem4(PoolWord n, PoolWord& index);  // 32-bit integers
void getmem4(PoolWord n, int& index);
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
// The last word of the last open request (the pool size in use).
PoolWord pool_last_word();
// The stop of a step that does not fit the pool: the "***ERROR***" report
// naming the step and the pool, on the output and standard error, with the
// memory card that is enough for the step (for the larger of `need`, the
// pool size the request in hand needs, and the declared need); status 9.
[[noreturn]] void pool_memory_stop(PoolWord need);

// Typed views of n elements from word `addr` (1-based); they stop
// ("pool view outside the work array") when the elements pass its end.
std::span<double> pool_doubles(PoolWord addr, PoolWord n);
// 32-bit integers, two per word, element 0 in the first 4 bytes of word
// addr, of a request holding integers (getmem4, getmem4b, pool_start_ints).
std::span<int> pool_ints(PoolWord addr, PoolWord n);
// Starts the lifetime of an integer array of n elements over words from
// addr (values indeterminate) and returns its view: once per request,
// right after the getmem that took the words.
std::span<int> pool_start_ints(PoolWord addr, PoolWord n);

// Word `index` (1-based) of the work array; nullptr outside it.
double* bl(PoolWord index = 1);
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
