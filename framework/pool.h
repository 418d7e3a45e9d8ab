// Work pool: one array of 8-byte words, indices from 1, with a stack of
// requests (at most 19999 open) and a stack of marks (at most 100).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace xal {

constexpr int kMaxRequests = 20000;
constexpr int kMaxMarks = 100;

void allocwork(std::int64_t nwords, int& status);
void freework(int& status);
void meminit(int base);
void getmem(int n, int& index);
void getmem1(int n, int& index);
void getmem1b(int n, int& index);
void getmem2(int n, int& index);
void getmem4(int n, int& index);
void getmem4b(int n, int& index);
void getmem8(int n, int& index);
void relmem(int n);
void mmark();
void relmark();
// request count; mark count; last word of the last request; words
// available; high-water mark; base minus one.
void memstat(int& nreq, int& nmark, int& lastw, int& avail, int& highw, int& basem1);
int nprocenv();
int allocwarn();
void systext(std::string& text);

// Word `index` (1-based) of the work array.
double* bl(int index = 1);
int pool_words();  // words available

// 32-bit integers stored in a double region, element i from 1.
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
