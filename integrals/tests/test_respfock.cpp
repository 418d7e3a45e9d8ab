// The response Fock step of the field CPHF on water 6-31G* (the "scf" card
// replaced by the check):
//  RespFock.AgainstLibint  respfock of three random densities is J[D] -
//                   K[D]/2 from libint2's integrals per component; the
//                   same with the symmetry images; super-block ranges of
//                   fockdrv add up to the whole; in a storing task every
//                   super-block is computed and the storage words stay;
//                   D1 bit for bit, the pool as found
//  RespFock.FunctionalStops  idft != 0 stops (internal error)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/fock/respfock.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/settings.h"
#include "integrals/tests/cphftest.h"
#include "tests/support/driver_run.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

using cphftest::Vec;

const char* kWater =
    "%mem=8 core=3\n"
    "geom=xal\n"
    "o  0.0  0.0    0.0\n"
    "h  0.0  0.757  0.587\n"
    "h  0.0 -0.757  0.587\n"
    "basis=6-31g*\nscf\nstop\n";
constexpr double kThr = 1e-11;

// Stacked (ntri, 3) from the builders' (3, ntri) layout.
Vec stacked(const Vec& b, int ntri) {
  Vec s(b.size());
  for (int p = 0; p < ntri; ++p)
    for (int c = 0; c < 3; ++c) s[p + std::size_t(ntri) * c] = b[c + 3 * std::size_t(p)];
  return s;
}

class RespFock : public drvtest::ScfCardRun {
 protected:
  Vec step(const cphftest::JobBasis& b, cphftest::Task& t, const Vec& D) {
    const Vec D0 = D;
    Vec F(D.size(), 7.0);
    const int req = xaltest::pool_requests();
    xal::respfock(0, 0.0, t.nblocks, xal::bl(), b.inx, b.ntri, kThr, 0, D.data(), F.data(),
                  t.labels.data());
    EXPECT_EQ(xaltest::pool_requests(), req);
    EXPECT_EQ(std::memcmp(D.data(), D0.data(), D.size() * 8), 0) << "D1 written";
    return F;
  }
};

TEST_F(RespFock, AgainstLibint) {
  at_scf(kWater, [&] {
    xal::symoff();
    const cphftest::JobBasis b = cphftest::job_basis();
    xal::mmark();
    cphftest::Task t = cphftest::make_task(b, kThr);
    const Vec Db = cphftest::random_densities(b.ntri, 3, 11u);
    const Vec D = stacked(Db, b.ntri);
    int n = 0;
    const std::vector<double> eri = xaltest::ref_basis_eri(b.ncs, b.inx, b.bas, n);
    const cphftest::Dense jk = cphftest::dense_jk(eri, b.ncf, 3, Db);
    Vec ref(jk.J.size());
    for (std::size_t q = 0; q < ref.size(); ++q) ref[q] = jk.J[q] - 0.5 * jk.K[q];
    ref = stacked(ref, b.ntri);
    const Vec F = step(b, t, D);
    EXPECT_LE(xaltest::max_abs_diff(F, ref), 1e-9 * cphftest::max_abs(D));
    // Ranges of super-blocks add up to the whole build (threshold units).
    xal::FockdrvArgs a;
    a.nsblk = t.nblocks;
    a.inx = b.inx;
    a.ntri = b.ntri;
    a.thr = kThr;
    a.D1 = D.data();
    Vec whole(D.size(), 0.0), parts(D.size(), 0.0);
    a.F1 = whole.data();
    a.labels = t.labels.data();
    xal::fockdrv(a, 0, 0);
    a.F1 = parts.data();
    const int half = t.nblocks / 2;
    xal::fockdrv(a, 1, half);
    xal::fockdrv(a, half + 1, t.nblocks - half);
    EXPECT_LE(xaltest::max_abs_diff(parts, whole), 1e-12 * cphftest::max_abs(whole));
    xal::relmark();
    // With the images of "SymFunPr".
    xal::symon();
    xal::mmark();
    cphftest::Task ts = cphftest::make_task(b, kThr);
    ASSERT_GT(xal::twelcom.nsym, 0);
    EXPECT_LE(xaltest::max_abs_diff(step(b, ts, D), ref), 1e-9 * cphftest::max_abs(D));
    xal::relmark();
    // A task that stores: the same numbers, the storage words as they were.
    xal::symoff();
    xal::mmark();
    cphftest::Task st = cphftest::make_task(b, kThr, kThr);
    ASSERT_NE(st.mode, "full-direct");
    xal::twelcom.newden = 1;
    const int storpass = xal::twelcom.storpass, last = xal::twelcom.laststored;
    EXPECT_LE(xaltest::max_abs_diff(step(b, st, D), F), 1e-12 * cphftest::max_abs(F));
    EXPECT_EQ(xal::twelcom.newden, 1);
    EXPECT_EQ(xal::twelcom.storpass, storpass);
    EXPECT_EQ(xal::twelcom.laststored, last);
    if (xal::getivalf("indisk") >= 1) xal::intfdel();
    xal::relmark();
    xal::symon();
  });
}

TEST_F(RespFock, FunctionalStops) {
  at_scf(kWater,
         [&] {
           const cphftest::JobBasis b = cphftest::job_basis();
           Vec D(3 * std::size_t(b.ntri), 0.0), F(D.size());
           int label = 0;
           xal::respfock(3, 0.2, 1, xal::bl(), b.inx, b.ntri, kThr, 0, D.data(), F.data(), &label);
         },
         {"XALv33", "job.inp"}, 1);
  EXPECT_NE(out().find("internal error: the response Fock step takes Hartree-Fock wave functions only"),
            std::string::npos);
}

}  // namespace
