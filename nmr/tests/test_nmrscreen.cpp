// nmrscreen: record 1 of .screen against the estimate formed densely,
// o(f) v(l) / |e(HOMO) - e(LUMO)| maximised over the functions of each
// shell pair, for a basis of several shells, one shell, and no virtual
// orbital; the orbital positions of the NMR array record; pool given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/units.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "jobfiles/tapes.h"
#include "derivatives/cphf/nmrfiles.h"
#include "nmr/nmrrec.h"
#include "nmr/nmrscreen.h"
#include "nmr/tests/nmrstep.h"
#include "tests/support/xaltest.h"

namespace {

// Stages small random orbital sets for nmrscreen and checks the ncs by ncs record it leaves on
// unit 69 against a brute-force search over function pairs. The fixture allocates the pool and
// opens the tapes before the test, and calls nmrclose ahead of the base class teardown. For each
// case the orbitals and energies go into the pool, their offsets and the dimensions into the
// depot, and the occupation onto a tape. All of this has to be in place before nmrscreen runs,
// since it is handed only the shell table.
class NmrScreen : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(100000);
    ASSERT_EQ(nmrtest::open_tapes(), 0);
  }
  void TearDown() override {
    xal::nmrclose();
    FreshJob::TearDown();
  }
};

TEST_F(NmrScreen, RecordHoldsTheShellPairEstimate) {
  const struct {
    const char* what;
    std::vector<int> sizes;  // functions per shell
    int nocc;
  } cases[] = {
      {"s, p, d, s shells", {1, 3, 6, 1}, 4},
      {"one shell", {3}, 1},
      {"no virtual orbital", {1, 3}, 4},
  };
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int ncs = int(c.sizes.size());
    // Each shell owns 12 integers, of which zero-based slot 10 holds the functions before it and
    // slot 9 the functions through its end. With sizes 1, 3, 6, 1 the second shell gets 1 and 4.
    std::vector<int> inx(12 * std::size_t(ncs), 0), shell;
    int ncf = 0;
    for (int s = 0; s < ncs; ++s) {
      inx[std::size_t(12 * s + 10)] = ncf;
      ncf += c.sizes[std::size_t(s)];
      inx[std::size_t(12 * s + 9)] = ncf;
      shell.insert(shell.end(), std::size_t(c.sizes[std::size_t(s)]), s);
    }
    std::vector<double> C(std::size_t(ncf) * ncf), e(static_cast<std::size_t>(ncf));
    for (double& x : C) x = u(rng);
    // Energies rise in steps of 0.4, so the last occupied orbital is i = nocc - 1: for nocc 4 the
    // gap runs from -0.3 to 0.1.
    for (int i = 0; i < ncf; ++i) e[std::size_t(i)] = -1.5 + 0.4 * i;
    xal::PoolWord ic = 0, ie = 0;
    xal::getmem(xal::PoolWord(C.size()), ic);
    std::copy(C.begin(), C.end(), xal::bl(ic));
    xal::getmem(ncf, ie);
    std::copy(e.begin(), e.end(), xal::bl(ie));
    xal::setival(xal::key::ncf, ncf);
    xal::setival(xal::key::ncs, ncs);
    xal::setival(xal::key::lvec, int(ic));
    xal::setival(xal::key::lval, int(ie));
    const double nocc = c.nocc + 0.25;  // a real on the tape, truncated
    xal::WRI(&nocc, 1, 4, 0, "nocc_rhf");
    // The files are opened in the first pass only; later cases write over record 1 of the open
    // file.
    if (first) {
      xal::setchval(xal::key::scrf, (dir / "job").string());
      xal::nmropen(0);
      first = false;
    }
    // Counted after the test's own two getmem calls, so these do not enter the comparison.
    const int req = xaltest::pool_requests();
    xal::nmrscreen(inx.data());
    EXPECT_EQ(xaltest::pool_requests(), req);
    EXPECT_EQ(xal::nmrarrays.lvec, ic);
    EXPECT_EQ(xal::nmrarrays.lval, ie);
    // No estimate is negative, so an element the read leaves untouched shows up as -1.
    std::vector<double> got(std::size_t(ncs) * ncs, -1.0);
    xal::slv_targets().rddirec(69, 1, ncs * ncs, got.data());
    std::vector<double> want(got.size(), 0.0);
    const int no = c.nocc;
    // With 4 functions and 4 occupied orbitals e[no] would lie past the end, and the expected
    // record stays zero.
    if (no < ncf) {
      const double gap = std::abs(e[std::size_t(no - 1)] - e[std::size_t(no)]);
      for (int f = 0; f < ncf; ++f)
        for (int l = 0; l < ncf; ++l) {
          double o = 0.0, v = 0.0;
          for (int i = 0; i < no; ++i) o = std::max(o, std::abs(C[std::size_t(f + ncf * i)]));
          for (int a = no; a < ncf; ++a) v = std::max(v, std::abs(C[std::size_t(l + ncf * a)]));
          // The occupied function's shell runs fastest, so the matrix is not symmetric in general.
          double& w = want[std::size_t(shell[std::size_t(f)] + ncs * shell[std::size_t(l)])];
          w = std::max(w, o * v / gap);
        }
    }
    // The tolerance is relative, so an expected zero must be met exactly.
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-15 * want[k]) << k;
    if (no < ncf) EXPECT_GT(*std::max_element(want.begin(), want.end()), 0.0);
    xal::relmem(2);
  }
}

}  // namespace
