// Work pool: the work array and its stack of requests and marks.
//
// Word indices are 1-based throughout: request k (from 1) occupies words
// end[k] + 1 to end[k + 1], with end[1] the base. The request table is kept
// 1-based as well (slot 0 unused) so the code reads like its description.
#include "framework/pool.h"

#include <array>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include <unistd.h>

#include "framework/atoms.h"
#include "framework/fatal.h"
#include "framework/textutil.h"

namespace xal {

namespace {

// Frees the 64-byte aligned storage of the work array.
struct AlignedDelete {
  void operator()(double* p) const { ::operator delete[](p, std::align_val_t{kPoolAlign}); }
};

std::unique_ptr<double[], AlignedDelete> work;  // the work array, word i at work[i - 1]
PoolWord work_len = 0;                          // words allocated
PoolWord avail = 0;                             // words available
int nreq = 0;                                   // open requests
int nmark = 0;
PoolWord highw = 0;                             // high-water mark
std::array<PoolWord, kMaxRequests + 1> ends{};  // ends[1] = base, ends[k + 1] = last word of request k
std::array<int, kMaxMarks + 2> marks{};         // marks[1..nmark]

constexpr PoolWord kWordsPerLine = kPoolAlign / sizeof(double);

std::string step_name;       // the job step the pool serves ("" outside steps)
PoolWord step_need = 0;      // the pool size the step declared it needs

// Starts the lifetime of doubles over words first..last (no code runs:
// the values are those the words held, indeterminate for the language).
void start_doubles(PoolWord first, PoolWord last) {
  if (!work || first > last || first < 1 || last > work_len) return;
  ::new (static_cast<void*>(work.get() + (first - 1))) double[std::size_t(last - first + 1)];
}

// One request of n words from word `start + 1` on; the request's words
// are ends[k] + 1 .. start + n. Returns start + 1.
PoolWord take(PoolWord n, PoolWord start) {
  ++nreq;
  if (nreq > kMaxRequests - 1) fatalerr(1, "getmem", "number of requests exceeds maximum", nreq, kMaxRequests);
  const int k = nreq;
  if (n < 0) fatalerr(1, "getmem", " negative request size, request no., size", k, n);
  // start + n must not overflow: a size beyond any pool stops here.
  if (n > std::numeric_limits<PoolWord>::max() / 2 - start)
    fatalerr(1, "getmem", " memory overflow request no., amount needed", k, n);
  const PoolWord e = start + n;
  if (e > avail) {
    if (!step_name.empty()) pool_memory_stop(e);
    fatalerr(1, "getmem", " memory overflow request no., amount needed", k, e - ends[1]);
  }
  ends[k + 1] = e;
  if (e > highw) highw = e;
  return start + 1;
}

// Words for n elements when `per_word` of them fit in one word, rounded
// up; a negative n stays negative so that the request stops.
PoolWord words_for(PoolWord n, int per_word) {
  return n < 0 ? n : n / per_word + (n % per_word != 0);
}

// The index in a 32-bit place; stops when it does not fit.
int narrow(PoolWord index) {
  if (index > std::numeric_limits<int>::max())
    fatalerr(1, "getmem", " pool address beyond a 32-bit index, request no., address", nreq, index);
  return static_cast<int>(index);
}

}  // namespace

void pool_step(std::string_view step) {
  step_name = rtrim(step);
  step_need = 0;
}

void pool_step_needs(PoolWord words) { step_need = std::max(step_need, words); }

PoolWord pool_last_word() { return ends[nreq + 1]; }

void pool_memory_stop(PoolWord need) {
  const std::string step = step_name.empty() ? std::string("of the job") : step_name;
  errstop_text(6, "\n  ***ERROR*** Step " + step + " needs a work pool of at least " + std::to_string(need) +
                      " words; the memory card gave " + std::to_string(avail) + "\n" +
                      memory_card_hint(std::max(need, step_need)));
  errstop(9);
}

void allocwork(PoolWord nwords, int& status) {
  work.reset();
  work_len = 0;
  avail = 0;
  // Bytes of the array must fit a size_t and a ptrdiff_t.
  if (nwords > PTRDIFF_MAX / PoolWord(sizeof(double)) - kWordsPerLine) {
    status = -1;
    return;
  }
  if (nwords >= 1) {
    void* raw = ::operator new[](std::size_t(nwords) * sizeof(double), std::align_val_t{kPoolAlign},
                                 std::nothrow);
    if (raw == nullptr) {
      status = -1;
      return;
    }
    work.reset(::new (raw) double[std::size_t(nwords)]);
    work_len = nwords;
  }
  avail = nwords >= 1 ? nwords : 0;
  status = 0;
}

void freework(int& status) {
  pool_step("");
  work.reset();
  work_len = 0;
  avail = 0;
  status = 0;
}

void meminit(PoolWord base) {
  nreq = 0;
  ends[1] = base;
  highw = 0;
  nmark = 0;
}

void getmem(PoolWord n, PoolWord& index) { index = take(n, ends[nreq + 1]); }
void getmem(PoolWord n, int& index) {
  PoolWord i = 0;
  getmem(n, i);
  index = narrow(i);
}

void getmem_aligned(PoolWord n, PoolWord& index) {
  // Word w lies on a 64-byte boundary when w - 1 is a multiple of 8 (the
  // base is aligned); the request starts on the first such word.
  const PoolWord free_end = ends[nreq + 1];
  const PoolWord start = (free_end + kWordsPerLine - 1) / kWordsPerLine * kWordsPerLine;
  index = take(n, start);
}
void getmem_aligned(PoolWord n, int& index) {
  PoolWord i = 0;
  getmem_aligned(n, i);
  index = narrow(i);
}

void getmem1(PoolWord n, PoolWord& index) { getmem(words_for(n, 8), index); }
void getmem1(PoolWord n, int& index) { getmem(words_for(n, 8), index); }
void getmem1b(PoolWord n, PoolWord& index) { getmem(words_for(n, 8), index); }
void getmem1b(PoolWord n, int& index) { getmem(words_for(n, 8), index); }
void getmem2(PoolWord n, PoolWord& index) { getmem(words_for(n, 4), index); }
void getmem2(PoolWord n, int& index) { getmem(words_for(n, 4), index); }
void getmem4(PoolWord n, PoolWord& index) {
  const PoolWord words = words_for(n, 2);
  getmem(words, index);
  pool_start_ints(index, 2 * words);
}
void getmem4(PoolWord n, int& index) {
  PoolWord i = 0;
  getmem4(n, i);
  index = narrow(i);
}
void getmem4b(PoolWord n, PoolWord& index) { getmem4(n, index); }
void getmem4b(PoolWord n, int& index) { getmem4(n, index); }
void getmem8(PoolWord n, PoolWord& index) {
  const PoolWord words = n;
  getmem(words, index);
}
void getmem8(PoolWord n, int& index) {
  const PoolWord words = n;
  getmem(words, index);
}

void relmem(int n) {
  if (n < 0) fatalerr(1, "relmem", " negative release count, requests open and count", nreq, n);
  // Never below one request; a pool without requests stays without.
  const int floor = nreq < 1 ? nreq : 1;
  const int left = nreq - n < floor ? floor : nreq - n;
  // The withdrawn words hold doubles again (integer requests end here).
  if (left < nreq) start_doubles(ends[left + 1] + 1, std::min(ends[nreq + 1], work_len));
  nreq = left;
}

void mmark() {
  ++nmark;
  if (nmark > kMaxMarks) fatalerr(1, "mmark", "too many marks, max=100", nmark, nreq);
  marks[nmark] = nreq;
}

void relmark() {
  if (nmark < 1) return;
  const int d = nreq - marks[nmark];
  if (d > 0) relmem(d);
  --nmark;
}

void memhwreset() { highw = ends[nreq + 1]; }

void memstat(int& nreq_out, int& nmark_out, PoolWord& lastw, PoolWord& avail_out,
             PoolWord& highw_out, PoolWord& basem1) {
  nreq_out = nreq;
  nmark_out = nmark;
  lastw = nreq + 1 <= kMaxRequests ? ends[nreq + 1] : highw;
  avail_out = avail;
  highw_out = highw;
  basem1 = ends[1] - 1;
}

int nprocenv() {
  const char* v = std::getenv("NUMBER_OF_PROCESSORS");
  if (v == nullptr) {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 0;
  }
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  while (end && *end == ' ') ++end;
  if (end == v || (end && *end != '\0') || n < 0 || n > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(n);
}

int allocwarn() {
  std::fputs("\nOh my gosh! I am being called!\nThis might end in tears ...\n", stderr);
  return 0;
}

void systext(std::string& text) {}

double* bl(PoolWord index) {
  // Pointer arithmetic only inside the array (and one past it).
  if (!work || index < 1 || index > work_len + 1) return nullptr;
  return work.get() + (index - 1);
}

PoolWord pool_words() { return avail; }

namespace {
// Start of word addr for n elements of elem_bytes; stops when they pass the array.
void* view_start(PoolWord addr, PoolWord n, int elem_bytes, const char* routine) {
  // n is bounded before it is scaled, so the byte count cannot overflow.
  const bool inside = work && n >= 0 && addr >= 1 && addr <= work_len + 1 && n <= work_len * 2 &&
                      (n * elem_bytes + 7) / 8 <= work_len - (addr - 1);
  if (!inside) fatalerr(1, routine, "pool view outside the work array", addr, n);
  return work.get() + (addr - 1);
}
}  // namespace

std::span<double> pool_doubles(PoolWord addr, PoolWord n) {
  return {static_cast<double*>(view_start(addr, n, 8, "pool_doubles")), std::size_t(n)};
}

// The int array whose lifetime pool_start_ints began lives at these bytes;
// std::launder yields a pointer to it from the word's address.
std::span<int> pool_ints(PoolWord addr, PoolWord n) {
  return {std::launder(reinterpret_cast<int*>(view_start(addr, n, 4, "pool_ints"))), std::size_t(n)};
}

// Placement new of an int array reuses the words' storage for integers
// (C++20 has no start_lifetime_as_array); for a trivial type it emits no
// code, so the pool stays constant-time per request.
std::span<int> pool_start_ints(PoolWord addr, PoolWord n) {
  void* p = view_start(addr, n, 4, "pool_ints");
  if (n == 0) return {};
  return {::new (p) int[std::size_t(n)], std::size_t(n)};
}

}  // namespace xal
