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

pool_detail::State pool_detail::state;

namespace {

// Frees the 64-byte aligned storage of the work array.
struct AlignedDelete {
  void operator()(double* p) const { ::operator delete[](p, std::align_val_t{kPoolAlign}); }
};

std::unique_ptr<double[], AlignedDelete> work;  // the work array (state.base), word i at work[i - 1]
PoolWord& work_len = pool_detail::state.len;
PoolWord& avail = pool_detail::state.avail;
int& nreq = pool_detail::state.nreq;
int nmark = 0;
PoolWord& highw = pool_detail::state.highw;
std::array<PoolWord, kMaxRequests + 1>& ends = pool_detail::state.ends;
std::array<int, kMaxMarks + 2> marks{};         // marks[1..nmark]

// The work array's storage, kept in step with the state's base pointer.
void set_work(double* p) {
  work.reset(p);
  pool_detail::state.base = work.get();
}

constexpr PoolWord kWordsPerLine = kPoolAlign / sizeof(double);

std::string step_name;       // the job step the pool serves ("" outside steps)
bool sized_by_card = true;   // a memory card gave the pool's size (else the default)
PoolWord step_need = 0;      // the pool size the step declared it needs

// Starts the lifetime of doubles over words first..last (no code runs:
// the values are those the words held, indeterminate for the language).
void start_doubles(PoolWord first, PoolWord last) {
  if (!work || first > last || first < 1 || last > work_len) return;
  ::new (static_cast<void*>(work.get() + (first - 1))) double[std::size_t(last - first + 1)];
}

using pool_detail::narrow;
using pool_detail::words_for;

}  // namespace

void pool_detail::take_stop(PoolWord n, PoolWord start) {
  ++nreq;
  if (nreq > kMaxRequests - 1) fatalerr(1, "getmem", "number of requests exceeds maximum", nreq, kMaxRequests);
  const int k = nreq;
  if (n < 0) fatalerr(1, "getmem", " negative request size, request no., size", k, n);
  if (n > std::numeric_limits<PoolWord>::max() / 2 - start)
    fatalerr(1, "getmem", " memory overflow request no., amount needed", k, n);
  const PoolWord e = start + n;
  if (!step_name.empty()) pool_memory_stop(e);
  fatalerr(1, "getmem", " memory overflow request no., amount needed", k, e - ends[1]);
}

void pool_detail::narrow_stop(PoolWord index) {
  fatalerr(1, "getmem", " pool address beyond a 32-bit index, request no., address", nreq, index);
}

void pool_detail::view_stop(PoolWord addr, PoolWord n, const char* routine) {
  fatalerr(1, routine, "pool view outside the work array", addr, n);
}

void pool_step(std::string_view step) {
  step_name = rtrim(step);
  step_need = 0;
}

void pool_step_needs(PoolWord words) { step_need = std::max(step_need, words); }

bool pool_in_step() { return !step_name.empty(); }

PoolWord pool_last_word() { return ends[nreq + 1]; }

void pool_sized_by_card(bool by_card) { sized_by_card = by_card; }

// What gave the pool its size, for the memory stop.
std::string pool_source() {
  if (sized_by_card) return "the memory card gave " + std::to_string(avail);
  std::string n = std::to_string(avail);
  for (std::size_t k = n.size(); k > 3; k -= 3) n.insert(k - 3, ",");
  return "the default pool of " + n + " words";
}

void pool_memory_stop(PoolWord need) {
  const std::string step = step_name.empty() ? std::string("of the job") : step_name;
  errstop_text(6, "\n  ***ERROR*** Step " + step + " needs a work pool of at least " + std::to_string(need) +
                      " words; " + pool_source() + "\n" +
                      memory_card_hint(std::max(need, step_need)));
  errstop(9);
}

void allocwork(PoolWord nwords, int& status) {
  sized_by_card = true;
  set_work(nullptr);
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
    set_work(::new (raw) double[std::size_t(nwords)]);
    work_len = nwords;
  }
  avail = nwords >= 1 ? nwords : 0;
  status = 0;
}

void freework(int& status) {
  pool_step("");
  set_work(nullptr);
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

void getmem_aligned(PoolWord n, PoolWord& index) {
  // Word w lies on a 64-byte boundary when w - 1 is a multiple of 8 (the
  // base is aligned); the request starts on the first such word.
  const PoolWord free_end = ends[nreq + 1];
  const PoolWord start = (free_end + kWordsPerLine - 1) / kWordsPerLine * kWordsPerLine;
  index = pool_detail::take(n, start);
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

PoolWord pool_words() { return avail; }

}  // namespace xal
