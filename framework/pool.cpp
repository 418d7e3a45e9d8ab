// Work pool: the work array and its stack of requests and marks.
//
// Word indices are 1-based throughout: request k (from 1) occupies words
// end[k] + 1 to end[k + 1], with end[1] the base. The request table is kept
// 1-based as well (slot 0 unused) so the code reads like its description.
#include "framework/pool.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include <unistd.h>

#include "framework/fatal.h"

namespace xal {

namespace {

std::unique_ptr<double[]> work;  // the work array, word i at work[i - 1]
std::int64_t work_len = 0;       // words allocated
int avail = 0;                   // words available
int nreq = 0;                    // open requests
int nmark = 0;
int highw = 0;                   // high-water mark
std::array<int, kMaxRequests + 1> ends{};  // ends[1] = base, ends[k + 1] = last word of request k
std::array<int, kMaxMarks + 2> marks{};    // marks[1..nmark]

}  // namespace

void allocwork(std::int64_t nwords, int& status) {
  work.reset();
  work_len = 0;
  avail = 0;
  // Word indices are 32-bit: a larger pool could not be addressed.
  if (nwords > std::numeric_limits<int>::max()) {
    status = -1;
    return;
  }
  if (nwords >= 1) {
    try {
      work = std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(nwords));
    } catch (const std::bad_alloc&) {
      status = -1;
      return;
    }
    work_len = nwords;
  }
  avail = nwords >= 1 ? static_cast<int>(nwords) : 0;
  status = 0;
}

void freework(int& status) {
  work.reset();
  work_len = 0;
  avail = 0;
  status = 0;
}

void meminit(int base) {
  nreq = 0;
  ends[1] = base;
  highw = 0;
  nmark = 0;
}

void getmem(int n, int& index) {
  assert(n >= 0);
  ++nreq;
  if (nreq > kMaxRequests - 1) fatalerr(1, "getmem", "number of requests exceeds maximum", nreq, kMaxRequests);
  const int k = nreq;
  index = ends[k] + 1;
  const std::int64_t e = std::int64_t(ends[k]) + n;
  if (e > avail) {
    const std::int64_t need = e - ends[1];
    fatalerr(1, "getmem", " memory overflow request no., amount needed", k,
             need > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(need));
  }
  ends[k + 1] = static_cast<int>(e);
  if (e > highw) highw = static_cast<int>(e);
}

// Words for n elements when `per_word` of them fit in one word, rounded up.
static int words_for(int n, int per_word) {
  return static_cast<int>((std::int64_t(n) + per_word - 1) / per_word);
}

void getmem1(int n, int& index) { getmem(words_for(n, 8), index); }
void getmem1b(int n, int& index) { getmem(words_for(n, 8), index); }
void getmem2(int n, int& index) { getmem(words_for(n, 4), index); }
void getmem4(int n, int& index) { getmem(words_for(n, 2), index); }
void getmem4b(int n, int& index) { getmem(words_for(n, 2), index); }
void getmem8(int n, int& index) {
  const int words = n;
  getmem(words, index);
}

void relmem(int n) {
  assert(n >= 0);
  // Never below one request; a pool without requests stays without.
  const int floor = nreq < 1 ? nreq : 1;
  nreq = nreq - n < floor ? floor : nreq - n;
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

void memstat(int& nreq_out, int& nmark_out, int& lastw, int& avail_out, int& highw_out,
             int& basem1) {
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

double* bl(int index) {
  // Pointer arithmetic only inside the array (and one past it).
  if (!work || index < 1 || index > work_len + 1) return nullptr;
  return work.get() + (index - 1);
}

int pool_words() { return avail; }

}  // namespace xal
