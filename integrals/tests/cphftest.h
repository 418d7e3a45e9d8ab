// What the tests of the first-order Fock builders share: the basis of the
// job at the "scf" card, integral tasks (direct or with a store), random
// first-order densities in the perturbation-major layout, the dense
// reference J[D] and K[D] from libint2's integrals, and one build with the
// caller's finishing (closed shell times 0.5 thrC, open shell times thrC,
// the diagonal doubled).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "integrals/fock/cphffock.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/fock/intdisk.h"
#include "integrals/fock/intstore.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twelopts.h"
#include "tests/support/driver_run.h"
#include "tests/support/libint_ref.h"

namespace cphftest {

using Vec = std::vector<double>;

// 0-based packed position of functions i, j (1-based).
inline std::size_t tri(int i, int j) {
  return i >= j ? std::size_t(i) * (i - 1) / 2 + j - 1 : std::size_t(j) * (j - 1) / 2 + i - 1;
}

inline double max_abs(const Vec& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

// The basis of the job: shell table, primitive table.
struct JobBasis {
  int ncs = 0, ncf = 0, ntri = 0;
  const int* inx = nullptr;
  const double* bas = nullptr;
};

inline JobBasis job_basis() {
  JobBasis b;
  b.ncs = xal::getivalf("ncs");
  b.ncf = xal::getivalf("ncf");
  b.ntri = b.ncf * (b.ncf + 1) / 2;
  b.inx = xal::pool_ints(xal::getivalf("ictr"), 12 * xal::PoolWord(b.ncs)).data();
  b.bas = xal::bl(xal::getivalf("ibas"));
  return b;
}

// n3 random symmetric densities (values in [-1, 1]), perturbation index
// fastest: element (c, p) at c + n3 p.
inline Vec random_densities(int ntri, int n3, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec D(std::size_t(ntri) * n3);
  for (double& x : D) x = u(g);
  return D;
}

// J[D] and K[D] of every density of a perturbation-major set, in the same
// layout: J[D]ij = sum (ij|kl) Dkl, K[D]ij = sum (ik|jl) Dkl.
struct Dense {
  Vec J, K;
};
inline Dense dense_jk(const std::vector<double>& eri, int ncf, int n3, const Vec& D) {
  const std::size_t N = std::size_t(ncf), ntri = N * (N + 1) / 2;
  Dense r{Vec(ntri * n3, 0.0), Vec(ntri * n3, 0.0)};
  Vec full(N * N);
  for (int m = 0; m < n3; ++m) {
    for (int i = 1; i <= ncf; ++i)
      for (int j = 1; j <= ncf; ++j) full[(i - 1) * N + j - 1] = D[m + n3 * tri(i, j)];
    for (std::size_t a = 0; a < N; ++a)
      for (std::size_t b = 0; b <= a; ++b) {
        double j = 0.0, k = 0.0;
        const double* g = eri.data() + (a * N + b) * N * N;
        for (std::size_t q = 0; q < N * N; ++q) j += g[q] * full[q];
        for (std::size_t c = 0; c < N; ++c) {
          const double* h = eri.data() + ((a * N + c) * N + b) * N;
          const double* d = full.data() + c * N;
          for (std::size_t e = 0; e < N; ++e) k += h[e] * d[e];
        }
        const std::size_t p = tri(int(a + 1), int(b + 1));
        r.J[m + n3 * p] = j;
        r.K[m + n3 * p] = k;
      }
  }
  return r;
}

// An integral task of the job's basis at threshold thr, with the integrals
// stored at thrS first when thrS > 0 (the deck's memory card says where);
// with unstored > 0 the super-blocks b with b % unstored = 0 get the state
// 0 first (never stored, always computed). Lives inside the caller's pool
// mark.
struct Task {
  int nblocks = 0;
  std::string mode;
  std::vector<int> labels, fnsh;
};
inline Task make_task(const JobBasis& b, double thr, double thrS = 0.0, int unstored = 0) {
  xal::TwelOpts o;
  o.thresh = thr;
  o.task = 1;
  o.storage_flag = thrS > 0.0 ? 1 : 0;
  xal::twelopts(o);
  Task t;
  t.nblocks = o.nblocks;
  t.mode = o.mode;
  t.labels.assign(std::size_t(std::max(o.maxlabels, 1)), 0);
  t.fnsh.assign(std::size_t(b.ncf), 0);
  if (unstored > 0) {
    int* state = xal::pool_ints(xal::twelcom.isbflag, o.nblocks).data();
    for (int q = unstored; q <= o.nblocks; q += unstored) state[q - 1] = 0;
  }
  if (thrS > 0.0) xal::pstore(o.nblocks, b.inx, thrS, t.labels.data());
  if (unstored > 0) {
    int computed = 0;
    for (int q = 1; q <= t.nblocks; ++q) computed += xal::recompute(xal::twelcom, q, q);
    EXPECT_EQ(computed, t.nblocks / unstored) << "super-blocks left to the computed part";
  }
  return t;
}

// Whether the stored integrals hold every super-block of the task.
inline bool all_stored(const Task& t) {
  for (int b = 1; b <= t.nblocks; ++b)
    if (xal::recompute(xal::twelcom, b, b)) return false;
  return true;
}

// How a build contracts: functional number and exact-exchange fraction,
// and the exchange weight a of the reference.
struct Method {
  const char* name;
  int idft;
  double ax;
  double a;
};

// One build of natb perturbations at thrC (open shell with DB), finished
// as the first-order Fock entries do. Raises the new-density word when the
// task stores (unless told not to). Checks that D (and DB) come back bit
// for bit and the pool as it was.
struct Built {
  Vec F, FB;
};
struct Options {
  std::vector<int> atflag;           // none: every atom 0
  xal::PassStats* stats = nullptr;   // the build's statistics
  int first = 0, count = 0;          // super-block range
  bool admit = true;                 // raise the new-density word in a stored mode
};
inline Built build(const JobBasis& b, Task& t, int natb, const Method& m, double thrC,
                   const Vec& D, const Vec* DB = nullptr, Options o = {}) {
  const int n3 = 3 * natb;
  const bool open = DB != nullptr;
  std::vector<int>& atflag = o.atflag;
  if (atflag.empty()) atflag.assign(std::size_t(std::max(natb, 1)), 0);
  Vec dmax(std::size_t(b.ntri)), DM(std::size_t(b.ncs) * b.ncs);
  if (open)
    xal::dens1maxu(atflag.data(), natb, D.data(), DB->data(), b.ntri, dmax.data());
  else
    xal::dens1max(atflag.data(), natb, D.data(), b.ntri, dmax.data());
  xal::shdenmax(b.inx, b.ncf, b.ncs, dmax.data(), DM.data(), t.fnsh.data());
  Built r;
  r.F.assign(std::size_t(b.ntri) * n3, 0.0);
  if (open) r.FB.assign(r.F.size(), 0.0);
  const Vec D0 = D, DB0 = open ? *DB : Vec();
  xal::CphfFockArgs a;
  a.atflag = atflag.data();
  a.natb = natb;
  a.idft = m.idft;
  a.ax = m.ax;
  a.nsblk = t.nblocks;
  a.inx = b.inx;
  a.ntri = b.ntri;
  a.thrC = thrC;
  a.fnsh = t.fnsh.data();
  a.DM = DM.data();
  a.D = D.data();
  a.DB = open ? DB->data() : nullptr;
  a.F = r.F.data();
  a.FB = open ? r.FB.data() : nullptr;
  a.labels = t.labels.data();
  a.first = o.first;
  a.count = o.count;
  a.stats = o.stats;
  if (t.mode != "full-direct" && o.admit) xal::twelcom.newden = 1;
  int nreq0 = 0, nmark0 = 0, nreq1 = 0, nmark1 = 0;
  xal::PoolWord last0 = 0, av0 = 0, hw0 = 0, bm0 = 0, last1 = 0, av1 = 0, hw1 = 0, bm1 = 0;
  xal::memstat(nreq0, nmark0, last0, av0, hw0, bm0);
  if (open)
    xal::CphfFockU(a);
  else
    xal::CphfFockC(a);
  xal::memstat(nreq1, nmark1, last1, av1, hw1, bm1);
  EXPECT_EQ(nreq1, nreq0) << "pool requests";
  EXPECT_EQ(nmark1, nmark0) << "pool marks";
  EXPECT_EQ(last1, last0) << "pool end";
  EXPECT_EQ(std::memcmp(D.data(), D0.data(), D.size() * sizeof(double)), 0) << "D written";
  if (open) {
    EXPECT_EQ(std::memcmp(DB->data(), DB0.data(), DB->size() * sizeof(double)), 0)
        << "DB written";
  }
  const double s = open ? thrC : 0.5 * thrC;
  for (Vec* f : {&r.F, &r.FB})
    for (int i = 1; i <= b.ncf && !f->empty(); ++i)
      for (int j = 1; j <= i; ++j)
        for (int c = 0; c < n3; ++c) (*f)[c + n3 * tri(i, j)] *= i == j ? 2.0 * s : s;
  return r;
}

// A job whose "scf" card runs the check, with the statistics lines of
// computed batches on its timing file (run with "-tim").
class TimedJob : public drvtest::ScfCardRun {
 protected:
  int stats_lines() {
    xal::io::flush(91);
    int n = 0;
    for (const std::string& l : drvtest::lines_of(file("job.tim")))
      n += l.starts_with("screening of shell quartets with threshold=");
    return n;
  }
};

}  // namespace cphftest
