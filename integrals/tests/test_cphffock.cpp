// The multi-density first-order Fock builders on the molecules and bases of
// real jobs (the "scf" card replaced by the check).
//  CphfFockTable  every kernel of the two builders (closed and open shell,
//                 symmetry on and off, Hartree-Fock, hybrid, pure and
//                 Coulomb-only functionals) from every source (computed,
//                 in memory, on disk, and "non -direct" forced after a
//                 store that kept every block) against J[D] - a K[D]/2 and
//                 J[DA + DB] - a K[DA] from libint2's integrals; D (DA, DB)
//                 bit for bit after the build and the pool as it was
//  CphfFockIdentities  DA = DB = D/2 is the closed shell; ax = 1 is
//                 Hartree-Fock bit for bit; a store at 1e-10 read at 1e-9
//                 is the direct build at 1e-9; flagged atoms; the kernel
//                 table of the builders
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "integrals/fock/cphffock.h"
#include "integrals/tests/cphftest.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/fock/intdisk.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/settings.h"
#include "tests/support/driver_run.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

using cphftest::Built;
using cphftest::Dense;
using cphftest::JobBasis;
using cphftest::max_abs;
using cphftest::Method;
using cphftest::Task;
using cphftest::Vec;

constexpr Method kHF{"Hartree-Fock (ax 0.3 not read)", 0, 0.3, 1.0};
constexpr Method kHybrid{"hybrid ax 0.2", 5, 0.2, 0.2};
constexpr Method kPure{"functional ax 0", 3, 0.0, 0.0};
constexpr Method kCoulomb{"idft < 0 (ax 0.25 not read)", -1, 0.25, 0.0};

std::string water_deck(const std::string& basis) {
  return "geom=xal\n"
         "o  0.0  0.0    0.0\n"
         "h  0.0  0.757  0.587\n"
         "h  0.0 -0.757  0.587\n"
         "basis=" + basis + "\nscf\nstop\n";
}

std::string ethylene_deck() {
  return "geom=xal\n"
         "c  0.0  0.0     0.6695\n"
         "c  0.0  0.0    -0.6695\n"
         "h  0.0  0.9289  1.2321\n"
         "h  0.0 -0.9289  1.2321\n"
         "h  0.0  0.9289 -1.2321\n"
         "h  0.0 -0.9289 -1.2321\n"
         "basis=6-31g*\nscf\nstop\n";
}

std::string ammonia_deck() {
  return "geom=xal\n"
         "n  0.0     0.0     0.1173\n"
         "h  0.9377  0.0    -0.2737\n"
         "h -0.4689  0.8121 -0.2737\n"
         "h -0.4689 -0.8121 -0.2737\n"
         "basis=6-31g*\nscf\nstop\n";
}

// One molecule of the table with the settings its builds cover.
struct Row {
  const char* name;
  std::string deck;
  int nsym;                     // the job's symmetry operations
  std::vector<int> natb;        // passes of natb perturbed atoms
  std::vector<Method> methods;  // functionals
  bool library_tz = false;      // the deck's basis is the library file cc-pvtz.bas
};

std::vector<Row> rows() {
  const std::vector<Method> all = {kHF, kHybrid, kPure, kCoulomb};
  return {{"water_631gss", water_deck("6-31g**"), 3, {1, 3}, all},
          {"ethylene_631gs", ethylene_deck(), 7, {1, 3}, all},
          {"ammonia_631gs", ammonia_deck(), 1, {1, 3}, all},
          {"water_ccpvtz", water_deck("cc-pvtz"), 3, {1}, {kHF, kHybrid, kCoulomb}, true}};
}

// libint2's integrals of a molecule's basis, computed once per molecule.
const std::vector<double>& eri_of(const std::string& name, const JobBasis& b) {
  static std::map<std::string, std::vector<double>> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    int n = 0;
    it = cache.emplace(name, xaltest::ref_basis_eri(b.ncs, b.inx, b.bas, n)).first;
    EXPECT_EQ(n, b.ncf);
  }
  return it->second;
}

// The reference of one build: closed F = J[D] - a K[D]/2; open FA =
// J[DA + DB] - a K[DA], FB = J[DA + DB] - a K[DB].
struct Reference {
  Vec F, FA, FB;
};
Reference reference(const Dense& d, const Dense& db, double a) {
  Reference r;
  r.F = r.FA = r.FB = d.J;
  for (std::size_t q = 0; q < d.J.size(); ++q) {
    r.F[q] = d.J[q] - 0.5 * a * d.K[q];
    r.FA[q] = d.J[q] + db.J[q] - a * d.K[q];
    r.FB[q] = d.J[q] + db.J[q] - a * db.K[q];
  }
  return r;
}

class CphfFockTable : public drvtest::ScfCardRun, public ::testing::WithParamInterface<Row> {
 protected:
  // Every build of one job: the store of the deck's memory card (in
  // memory or on disk), symmetry on and off, every natb, functional and
  // spin. The direct builds run with the in-memory deck.
  void run_job(const Row& row, bool disk) {
    if (row.library_tz) {
      std::filesystem::create_directories(dir / "basis");
      std::ifstream in(xaltest::source_path("integrals/tests/data") / "cc-pvtz.bas");
      std::ofstream(dir / "basis" / "cc-pvtz.bas") << in.rdbuf();
    }
    const std::string mem = disk ? "%mem=8 disk=200\n" : "%mem=8 core=3\n";
    // Direct and in memory at 1e-11; on disk stored at 1e-10.
    const double thr = disk ? 1e-10 : 1e-11;
    const double tol = disk ? 1e-7 : 1e-9;
    at_scf(mem + row.deck, [&] {
      ASSERT_EQ(xal::getivalf("nsym"), row.nsym);
      const JobBasis b = cphftest::job_basis();
      const std::vector<double>& eri = eri_of(row.name, b);
      double worst[3] = {};  // max |dF| / max |D| by source
      for (int natb : row.natb) {
        const int n3 = 3 * natb;
        const Vec D = cphftest::random_densities(b.ntri, n3, 11u + unsigned(natb));
        const Vec DB = cphftest::random_densities(b.ntri, n3, 29u + unsigned(natb));
        const double dmax = std::max(max_abs(D), max_abs(DB));
        const Dense jd = cphftest::dense_jk(eri, b.ncf, n3, D);
        const Dense jb = cphftest::dense_jk(eri, b.ncf, n3, DB);
        for (bool sym : {true, false}) {
          if (!sym) xal::symoff();
          // Direct (in the first job only), then the store, then the store
          // alone as "non -direct" when it kept every block.
          for (int source = disk ? 1 : 0; source < 3; ++source) {
            xal::mmark();
            // The stored builds keep every third super-block out of the
            // store (state 0: always computed), so stored and computed
            // parts meet.
            Task t = cphftest::make_task(b, thr, source == 0 ? 0.0 : thr, source == 1 ? 3 : 0);
            if (source == 2) {
              if (!cphftest::all_stored(t)) {
                ADD_FAILURE() << "the store kept only part of the blocks";
                xal::relmark();
                continue;
              }
              xal::twelcom.intmode = "non -direct";
            }
            const char* src[] = {"direct", disk ? "on disk" : "in memory", "non -direct"};
            for (const Method& m : row.methods) {
              const Reference ref = reference(jd, jb, m.a);
              for (bool open : {false, true}) {
                SCOPED_TRACE(std::string(src[source]) + ", " + m.name + (open ? ", open" : ", closed") +
                             ", natb " + std::to_string(natb) + (sym ? ", symmetry" : ", no symmetry"));
                xal::PassStats stats;
                cphftest::Options o;
                o.stats = &stats;
                const Built r = cphftest::build(b, t, natb, m, thr, D, open ? &DB : nullptr, o);
                const double err =
                    open ? std::max(xaltest::max_abs_diff(r.F, ref.FA),
                                    xaltest::max_abs_diff(r.FB, ref.FB))
                         : xaltest::max_abs_diff(r.F, ref.F);
                EXPECT_LE(err, tol * dmax);
                worst[source] = std::max(worst[source], err / dmax);
                // "non -direct" computes no batch, a direct build does.
                if (source != 1) {
                  EXPECT_EQ(stats.nqall == 0, source == 2);
                }
              }
            }
            xal::relmark();
            if (source > 0 && disk) xal::intfdel();
          }
          if (!sym) xal::symon();
        }
      }
      std::printf("%s (ncf %d) %s: max |dF|/max |D| direct %.1e, stored %.1e, non -direct %.1e\n",
                  row.name, b.ncf, disk ? "on disk" : "in memory", worst[0], worst[1], worst[2]);
    });
  }
};

TEST_P(CphfFockTable, InMemoryAndDirectAgainstLibint) { run_job(GetParam(), false); }
TEST_P(CphfFockTable, OnDiskAgainstLibint) { run_job(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(Molecules, CphfFockTable, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& i) { return i.param.name; });

// ------------------------------------------------------------ identities

using CphfFockJob = cphftest::TimedJob;

Vec halved(const Vec& D) {
  Vec h = D;
  for (double& x : h) x *= 0.5;
  return h;
}

// DA = DB = D/2 gives FA = FB = the closed-shell F of D (1e-12 relative);
// idft > 0 with ax = 1 is Hartree-Fock bit for bit; a flagged atom leaves
// the screening maxima but its columns are still built. Computed and
// stored (every third super-block computed), symmetry on and off.
TEST_F(CphfFockJob, Identities) {
  at_scf("%mem=8 core=3\n" + water_deck("6-31g*"), [&] {
    const JobBasis b = cphftest::job_basis();
    const int natb = 3, n3 = 9;
    const Vec D = cphftest::random_densities(b.ntri, n3, 5u), H = halved(D);
    const double thr = 1e-11;
    for (bool sym : {true, false}) {
      if (!sym) xal::symoff();
      for (int source = 0; source < 2; ++source) {
        SCOPED_TRACE(std::string(source ? "stored" : "direct") + (sym ? ", symmetry" : ", none"));
        xal::mmark();
        Task t = cphftest::make_task(b, thr, source ? thr : 0.0, source ? 3 : 0);
        for (const Method& m : {kHF, kHybrid, kCoulomb}) {
          SCOPED_TRACE(m.name);
          const Built c = cphftest::build(b, t, natb, m, thr, D);
          const Built u = cphftest::build(b, t, natb, m, thr, H, &H);
          EXPECT_EQ(u.F, u.FB);
          EXPECT_LE(xaltest::max_abs_diff(u.F, c.F), 1e-12 * max_abs(c.F));
        }
        const Method ax1{"functional with ax 1", 7, 1.0, 1.0};
        EXPECT_EQ(cphftest::build(b, t, natb, ax1, thr, D).F,
                  cphftest::build(b, t, natb, kHF, thr, D).F);
        const Built u1 = cphftest::build(b, t, natb, ax1, thr, D, &H);
        const Built u0 = cphftest::build(b, t, natb, kHF, thr, D, &H);
        EXPECT_EQ(u1.F, u0.F);
        EXPECT_EQ(u1.FB, u0.FB);
        // Atom 2 flagged: its densities leave DM, its columns are built.
        cphftest::Options o;
        o.atflag = {0, 1, 0};
        const Built flagged = cphftest::build(b, t, natb, kHF, thr, D, nullptr, o);
        const Built all = cphftest::build(b, t, natb, kHF, thr, D);
        double col = 0.0, diff = 0.0;
        for (int p = 0; p < b.ntri; ++p)
          for (int c = 3; c < 6; ++c) {
            const std::size_t q = std::size_t(c + n3 * p);
            col = std::max(col, std::abs(flagged.F[q]));
            diff = std::max(diff, std::abs(flagged.F[q] - all.F[q]));
          }
        EXPECT_GT(col, 1.0);
        EXPECT_LE(diff, 1e-9 * max_abs(D));
        xal::relmark();
      }
      if (!sym) xal::symon();
    }
    // dens1max and dens1maxu with every atom flagged give 0.
    Vec m(std::size_t(b.ntri), 1.0);
    const std::vector<int> flags(3, 1);
    xal::dens1max(flags.data(), natb, D.data(), b.ntri, m.data());
    EXPECT_EQ(max_abs(m), 0.0);
    xal::dens1maxu(flags.data(), natb, D.data(), H.data(), b.ntri, m.data());
    EXPECT_EQ(max_abs(m), 0.0);
  });
}

// A store made at thrS = 1e-10 and read by a build at thrC = 1e-9 gives the
// direct build at 1e-9 within 1e-8 max |D|, in memory and on disk, closed
// and open shell.
TEST_F(CphfFockJob, StoreReadAtALooserThreshold) {
  for (const char* mem : {"%mem=8 core=3\n", "%mem=8 disk=200\n"}) {
    SCOPED_TRACE(mem);
    at_scf(mem + water_deck("6-31g*"), [&] {
      const JobBasis b = cphftest::job_basis();
      const int natb = 1, n3 = 3;
      const Vec D = cphftest::random_densities(b.ntri, n3, 3u), DB = cphftest::random_densities(b.ntri, n3, 4u);
      const double tol = 1e-8 * std::max(max_abs(D), max_abs(DB));
      for (bool open : {false, true}) {
        xal::mmark();
        Task direct = cphftest::make_task(b, 1e-9);
        const Built want = cphftest::build(b, direct, natb, kHybrid, 1e-9, D, open ? &DB : nullptr);
        xal::relmark();
        xal::mmark();
        Task stored = cphftest::make_task(b, 1e-10, 1e-10);
        const Built got = cphftest::build(b, stored, natb, kHybrid, 1e-9, D, open ? &DB : nullptr);
        EXPECT_LE(xaltest::max_abs_diff(got.F, want.F), tol);
        if (open) {
          EXPECT_LE(xaltest::max_abs_diff(got.FB, want.FB), tol);
        }
        xal::relmark();
        if (xal::getivalf("indisk") >= 1) xal::intfdel();
      }
    });
  }
}

// The course of a build: the statistics of the computed part on the
// timing file with the task word "fock"; a negative first super-block runs
// the stored part alone and prints nothing; "non -direct" computes no
// batch; "full-direct" clears storage words left by an earlier task.
TEST_F(CphfFockJob, StoredPartRangesAndStatistics) {
  at_scf("%mem=8 core=3\n" + water_deck("6-31g*"), [&] {
    const JobBasis b = cphftest::job_basis();
    const Vec D = cphftest::random_densities(b.ntri, 3, 9u);
    const double thr = 1e-10;
    xal::mmark();
    {
      Task t = cphftest::make_task(b, thr);
      const int lines = stats_lines();
      const Built direct = cphftest::build(b, t, 1, kHF, thr, D);
      EXPECT_EQ(stats_lines(), lines + 1);
      // Words left by a store of another task.
      xal::twelcom.storpass = 1;
      xal::twelcom.laststored = t.nblocks;
      xal::twelcom.newden = 1;
      EXPECT_EQ(cphftest::build(b, t, 1, kHF, thr, D).F, direct.F);
      EXPECT_EQ(xal::twelcom.storpass + xal::twelcom.laststored + xal::twelcom.newden, 0);
      cphftest::Options o;
      o.first = -1;
      EXPECT_EQ(max_abs(cphftest::build(b, t, 1, kHF, thr, D, nullptr, o).F), 0.0);
      // A range of super-blocks adds its part: the two halves make the whole.
      cphftest::Options lo, hi;
      lo.first = 1, lo.count = t.nblocks / 2;
      hi.first = t.nblocks / 2 + 1, hi.count = t.nblocks - t.nblocks / 2;
      const Built p1 = cphftest::build(b, t, 1, kHF, thr, D, nullptr, lo);
      const Built p2 = cphftest::build(b, t, 1, kHF, thr, D, nullptr, hi);
      Vec sum = p1.F;
      for (std::size_t q = 0; q < sum.size(); ++q) sum[q] += p2.F[q];
      EXPECT_LE(xaltest::max_abs_diff(sum, direct.F), 1e-13 * max_abs(direct.F));
      EXPECT_EQ(stats_lines(), lines + 4);
    }
    xal::relmark();
    xal::mmark();
    {
      Task t = cphftest::make_task(b, thr, thr, 3);
      const int lines = stats_lines();
      xal::PassStats s1, s2;
      cphftest::Options neg;
      neg.first = -1;
      neg.stats = &s1;
      const Built stored = cphftest::build(b, t, 1, kHF, thr, D, nullptr, neg);
      EXPECT_EQ(stats_lines(), lines);
      EXPECT_EQ(s1.nqall, 0);
      cphftest::Options all;
      all.stats = &s2;
      const Built whole = cphftest::build(b, t, 1, kHF, thr, D, nullptr, all);
      EXPECT_EQ(stats_lines(), lines + 1);
      EXPECT_GT(s2.nqall, 0);
      EXPECT_GT(max_abs(stored.F), 0.0);
      EXPECT_GT(xaltest::max_abs_diff(whole.F, stored.F), 1e-3 * max_abs(whole.F));
    }
    xal::relmark();
    xal::mmark();
    {
      Task t = cphftest::make_task(b, thr, thr);
      ASSERT_TRUE(cphftest::all_stored(t));
      cphftest::Options neg;
      neg.first = -1;
      const Built stored = cphftest::build(b, t, 1, kHF, thr, D, nullptr, neg);
      xal::twelcom.intmode = "non -direct";
      const int lines = stats_lines();
      xal::PassStats s;
      cphftest::Options o;
      o.stats = &s;
      EXPECT_EQ(cphftest::build(b, t, 1, kHF, thr, D, nullptr, o).F, stored.F);
      EXPECT_EQ(s.nqall, 0);
      EXPECT_EQ(stats_lines(), lines);
    }
    xal::relmark();
  }, {"XALv33", "job.inp", "-tim"});
}

// A second stored-mode build without the new-density word raised stops:
// its stored blocks would be lost to it.
TEST_F(CphfFockJob, StoredModeWithoutTheNewDensityWordStops) {
  for (bool open : {false, true}) {
    at_scf("%mem=8 core=3\n" + water_deck("sto-3g"), [&] {
      const JobBasis b = cphftest::job_basis();
      const Vec D = cphftest::random_densities(b.ntri, 3, 1u);
      xal::mmark();
      Task t = cphftest::make_task(b, 1e-10, 1e-10);
      cphftest::build(b, t, 1, kHF, 1e-10, D, open ? &D : nullptr);
      EXPECT_EQ(xal::twelcom.newden, 0);
      cphftest::Options o;
      o.admit = false;
      cphftest::build(b, t, 1, kHF, 1e-10, D, open ? &D : nullptr, o);
      ADD_FAILURE() << "not refused";
    }, {"XALv33", "job.inp"}, 1);
    EXPECT_NE(out().find(open ? "CphfFockU" : "CphfFockC"), std::string::npos);
    EXPECT_NE(out().find("internal error: the stored integrals were not admitted"), std::string::npos)
        << out();
  }
}

// The kernel of every source, symmetry and functional: symmetry first,
// then exchange for idft 0 and for idft > 0 with ax != 0.
TEST(CphfKernelChoice, Table) {
  struct Case {
    bool open;
    xal::CphfSource src;
    int nsym, idft;
    double ax;
    const char* name;
  };
  using S = xal::CphfSource;
  const Case cases[] = {
      {false, S::core, 0, 0, 0.0, "Fock1CoreC"},        {false, S::core, 0, -1, 0.2, "Fock1CoreJC"},
      {false, S::core, 3, 5, 0.2, "Fock1CoreSymC"},     {false, S::core, 3, 5, 0.0, "Fock1CoreSymJC"},
      {false, S::disk, 0, 0, 0.0, "Fock1DiskC"},        {false, S::disk, 0, 4, 0.0, "Fock1DiskJC"},
      {false, S::disk, 1, 0, 0.5, "Fock1DiskSymC"},     {false, S::disk, 7, -2, 0.3, "Fock1DiskJSymC"},
      {false, S::direct, 0, 2, 0.25, "CphfCoulExC"},    {false, S::direct, 0, 2, 0.0, "CphfCoulC"},
      {false, S::direct, 7, 0, 0.0, "CphfCoulExSymC"},  {false, S::direct, 1, -1, 0.0, "CphfCoulSymC"},
      {true, S::core, 0, 1, 0.1, "Fock1CoreU"},         {true, S::core, 0, -1, 0.1, "Fock1CoreJU"},
      {true, S::core, 2, 0, 0.0, "Fock1CoreSymU"},      {true, S::core, 2, 3, 0.0, "Fock1CoreSymJU"},
      {true, S::disk, 0, 0, 0.0, "Fock1DiskU"},         {true, S::disk, 0, 9, 0.0, "Fock1DiskJU"},
      {true, S::disk, 3, 1, 0.2, "Fock1DiskSymU"},      {true, S::disk, 3, -3, 0.2, "Fock1DiskJSymU"},
      {true, S::direct, 0, 0, 0.7, "CphfCoulExU"},      {true, S::direct, 0, -1, 0.7, "CphfCoulU"},
      {true, S::direct, 1, 6, 0.2, "CphfCoulExSymU"},   {true, S::direct, 1, 6, 0.0, "CphfCoulSymU"}};
  for (const Case& c : cases) {
    const xal::CphfKernel k = xal::cphf_kernel(c.open, c.src, c.nsym, c.idft, c.ax);
    EXPECT_EQ(k.name, c.name);
    EXPECT_EQ(k.sym, c.nsym > 0) << c.name;
    EXPECT_EQ(k.exch, c.idft == 0 || (c.idft > 0 && c.ax != 0.0)) << c.name;
  }
}

}  // namespace
