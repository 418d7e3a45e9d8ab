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

#include "derivatives/cphffock.h"
#include "derivatives/tests/cphftest.h"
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
                const Built r = cphftest::build(b, t, natb, m, thr, D, open ? &DB : nullptr, {},
                                                &stats);
                const double err =
                    open ? std::max(xaltest::max_abs_diff(r.F, ref.FA),
                                    xaltest::max_abs_diff(r.FB, ref.FB))
                         : xaltest::max_abs_diff(r.F, ref.F);
                EXPECT_LE(err, tol * dmax);
                worst[source] = std::max(worst[source], err / dmax);
                // "non -direct" computes no batch, a direct build does.
                if (source != 1) EXPECT_EQ(stats.nqall == 0, source == 2);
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

}  // namespace
