// Stored two-electron integrals: the storage set-up (pstore), the storer
// (int_store), the in-memory store and the readers of the storage state.
//
// Values are integrals divided by the storage threshold A. In memory the
// store lies in the planner's regions (storcom): four 16-bit label arrays
// (function offsets, shell first function - 1, entry q for the q-th kept
// quartet), the value array (reals, block order, quartet order, shell 4
// fastest), four 16-bit size arrays and a 32-bit quartet count per block.
// A quartet is kept when its largest |value| exceeds 0.5.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>

namespace xal {

struct PassStats;
struct TaskPlan;

// The arguments of int_store, as the task layer forwards them.
struct IntStoreArgs {
  int first = 0, last = 0;        // range positions of the pass (1-based)
  const int* inx = nullptr;       // shell table, 12 integers a shell
  const double* dens = nullptr;   // ncs x ncs density maxima (all 1.0)
  double thr = 0.0;               // storage threshold A
  int* labels = nullptr;          // label array of calcint2
  int pass = 0;                   // storage pass flag: 0 first sweep, 1 second
  const TaskPlan* plan = nullptr;  // the integral task; null: the job's current task (twelcom)
  PassStats* stats = nullptr;      // counts of the pass; null: kept by the pass alone
};

// Counters of the store and the storer's statistics (whole storage).
struct IntStoreRec {
  std::int64_t nvalues = 0;  // values held in the value array
  int nquarts = 0;           // kept quartets (memory and disk)
  int nblocks = 0;           // blocks stored (memory and disk)
  int passes = 0;            // storage passes on disk
  std::int64_t total = 0;    // values stored on disk
  // Per value class (intdisk.h order): records written, values written.
  std::array<int, 5> records{};
  std::array<std::int64_t, 5> written{};
};
// Longest record of each value class in the run (not reset by pstore).
extern std::array<int, 5> intbufmax;
extern IntStoreRec intstore;

// Stores the integrals of the task (nsb super-blocks) with threshold A.
void pstore(int nsb, const int* inx, double A, int* labels);
// One storage pass over positions first..last (through the task layer).
void int_store(IntStoreArgs& a);

// s := storage state of super-block n (state array from 1); returns s.
int getblkst(const int* state, int n, int& s);
// Whether a pass over stored integrals computes super-block b (at range
// position p, 1-based) itself: a block counts as stored, and is left to the
// stored part, when its state is positive, the storage reached its second
// sweep (storpass 1) and p <= laststored, or when its state is negative and
// p <= laststored or storpass is 1. State 0 is never stored, so it is always
// computed. The one rule of the SCF, CPHF and "cph2" builders.
bool recompute(const TaskPlan& plan, int p, int b);
// Integral and quartet counts of super-block n (arrays of reals from 1).
void blkinfo(int n, const double* integ, const double* qrts, int& nint, int& nq);

// Entry i (from 0) of a 16-bit array that starts at pool word `base`.
inline std::int16_t get16(const double* base, std::int64_t i) {
  std::int16_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(base) + 2 * i, 2);
  return v;
}
inline void put16(double* base, std::int64_t i, int v) {
  const auto w = static_cast<std::int16_t>(v);
  std::memcpy(reinterpret_cast<char*>(base) + 2 * i, &w, 2);
}

void intstore_reset();

}  // namespace xal
