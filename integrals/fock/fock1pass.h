// The course of a first-order Fock build, shared by the CPHF builders and
// the "cph2" build: the storage words, the stored integrals (in memory, one
// call; on disk, one call per record group) when the new-density word
// ("usestored") admits them, then the super-blocks the storage did not
// keep, computed by calcint2 with the task word "fock".
#pragma once
#include <functional>
#include <string_view>

namespace xal {

struct BatchView;
struct DiskGroup;
struct PassStats;
struct TaskPlan;

struct Fock1Pass {
  const char* routine = "";        // the builder, named in its refusal
  const TaskPlan* plan = nullptr;  // the integral task
  PassStats* stats = nullptr;      // statistics of the computed part (reset here)
  double thrC = 0.0;               // threshold of the computed batches
  const double* DM = nullptr;      // shell-pair maxima handed to calcint2
  std::string_view scrwd;          // screening word of the computed batches
  const int* inx = nullptr;        // shell table
  int* labels = nullptr;           // label area of calcint2
  int nsblk = 0;                   // super-blocks of the task
  int first = 0, count = 0;        // 0 all; > 0 a range; < 0 the stored part only
};

// The pass of a builder whose arguments carry thrC, DM, inx, labels,
// nsblk, first and count.
template <class Args>
Fock1Pass fock1_pass_of(const Args& a, const char* routine, const TaskPlan& plan,
                        PassStats& stats, std::string_view scrwd) {
  Fock1Pass p;
  p.routine = routine;
  p.plan = &plan;
  p.stats = &stats;
  p.thrC = a.thrC;
  p.DM = a.DM;
  p.scrwd = scrwd;
  p.inx = a.inx;
  p.labels = a.labels;
  p.nsblk = a.nsblk;
  p.first = a.first;
  p.count = a.count;
  return p;
}

// What a build does with each source: the store in memory and one record
// group on disk (thrS the storage threshold), one computed batch.
struct Fock1Sources {
  std::function<void(double thrS)> core;
  std::function<void(DiskGroup& g, double thrS)> disk;
  std::function<void(const BatchView& v)> batch;
};

// "full-direct": the storage words (new-density, pass, last stored) to 0.
// A stored mode: the new-density word must be raised (else an internal-
// error stop naming the routine: the stored blocks would be lost), is
// lowered, and the stored part runs; "non -direct" then ends the build
// (unless a header of no block ended the reading). Otherwise, unless first
// < 0, the range's super-blocks that do not count as stored (recompute,
// integrals/fock/intstore.h) are computed batch by batch with DM, the
// screening word and the largest entry of DM squared as denmax. Returns
// false when first < 0 ended the build; t1 is the CPU time at which the
// computed part began (or the stored part ended).
bool fock1_pass(const Fock1Pass& p, const Fock1Sources& s, double& t1);

}  // namespace xal
