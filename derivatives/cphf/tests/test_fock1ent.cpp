// The first-order Fock entries of a CPHF batch on water 6-31G* (the "scf"
// card replaced by the check).
//  Fock1Entries.AgainstLibint  fock1rhf in the caller layout is
//                   J[D] - K[D]/2 from libint2's integrals with the table
//                   from the current densities ("delta" 1) and from the
//                   batch's .screen record ("delta" 0, the same table: the
//                   same F); D bit for bit, the pool as found
//  Fock1Entries.OpenShellAndFlags  fock1uhf with DA = DB = D/2 gives FA = FB =
//                   fock1rhf(D); DA, DB bit for bit
//                   and "delta" 1 leaves a flagged atom out of the table,
//                   "delta" 0 keeps the batch's table whatever the flags
//  Fock1Entries.HartreeFockXC  CPHFDFT of a Hartree-Fock job leaves F as it
//                   was
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfkern.h"
#include "derivatives/cphf/cphfxc.h"
#include "derivatives/cphf/fock1ent.h"
#include "integrals/tests/cphftest.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/onel/symimg.h"
#include "tests/support/driver_run.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

using cphftest::Vec;

const char* kWater =
    "geom=xal\n"
    "o  0.0  0.0    0.0\n"
    "h  0.0  0.757  0.587\n"
    "h  0.0 -0.757  0.587\n"
    "basis=6-31g*\nscf\nstop\n";

// Caller layout (ntri, n3) from the builders' (n3, ntri) and back.
Vec to_caller(const Vec& b, int ntri, int n3) {
  Vec c(b.size());
  for (int p = 0; p < ntri; ++p)
    for (int k = 0; k < n3; ++k) c[p + std::size_t(ntri) * k] = b[k + std::size_t(n3) * p];
  return c;
}

class Fock1Entries : public drvtest::ScfCardRun {
 protected:
  static constexpr int kNatb = 2, kN3 = 6;
  static constexpr double kThr = 1e-11;
  // One entry call; D (DB) must come back bit for bit and the pool as it
  // was.
  struct Call {
    std::vector<int> flags = std::vector<int>(kNatb, 0);
    int delta = 1;
    bool open = false;
  };
  Vec run(const cphftest::JobBasis& b, cphftest::Task& t, Vec D, Vec* DB, const Call& c,
          Vec* FB = nullptr) {
    xal::setival("delta", c.delta);
    const Vec D0 = D, DB0 = DB ? *DB : Vec();
    Vec F(D.size(), 7.0), G(D.size(), 7.0);
    int ncall = 0;
    xal::Fock1Args a;
    a.na = 3;
    a.atflag = c.flags.data();
    a.natb = kNatb;
    a.nsblk = t.nblocks;
    a.inx = b.inx;
    a.ntri = b.ntri;
    a.thrC = kThr;
    a.ncall = &ncall;
    a.labels = t.labels.data();
    a.D = D.data();
    a.F = F.data();
    const int req = xaltest::pool_requests();
    if (DB) {
      a.DB = DB->data();
      a.FB = G.data();
      xal::fock1uhf(a);
      EXPECT_EQ(std::memcmp(DB->data(), DB0.data(), DB0.size() * 8), 0) << "DB written";
      if (FB) *FB = G;
    } else {
      xal::fock1rhf(a);
    }
    EXPECT_EQ(xaltest::pool_requests(), req);
    EXPECT_EQ(std::memcmp(D.data(), D0.data(), D0.size() * 8), 0) << "D written";
    return F;
  }
  // The batch's .dcon1 records and its .screen table (cphfscrn).
  void write_screen(const cphftest::JobBasis& b, const Vec& D, const std::vector<int>& flags) {
    auto open = [&](int unit, const char* name, int words) {
      xal::io::OpenSpec s;
      s.form = xal::io::Form::Unformatted;
      s.access = xal::io::Access::Direct;
      s.reclen = std::int64_t(words) * 8;
      xal::io::close(unit);
      ASSERT_EQ(xal::io::open(unit, (dir / name).string(), s), 0);
    };
    open(65, "job.dcon1", 3 * b.ntri);
    open(69, "job.screen", b.ncs * b.ncs);
    for (int k = 0; k < kNatb; ++k)
      xal::slv_targets().wrdirec(65, k + 1, 3 * b.ntri, D.data() + std::size_t(k) * 3 * b.ntri);
    Vec A(3 * kNatb * b.ntri), B(A.size());
    std::vector<int> fnsh(b.ncf);
    xal::cphfscrn(A.data(), B.data(), b.inx, fnsh.data(), flags.data(), kNatb, b.ncs, b.ncf, b.ntri);
  }
};

TEST_F(Fock1Entries, AgainstLibint) {
  at_scf(std::string("%mem=8\n") + kWater, [&] {
    xal::symoff();
    const cphftest::JobBasis b = cphftest::job_basis();
    xal::mmark();
    cphftest::Task t = cphftest::make_task(b, kThr);
    const Vec Db = cphftest::random_densities(b.ntri, kN3, 3u);
    const Vec D = to_caller(Db, b.ntri, kN3);
    int n = 0;
    const std::vector<double> eri = xaltest::ref_basis_eri(b.ncs, b.inx, b.bas, n);
    const cphftest::Dense jk = cphftest::dense_jk(eri, b.ncf, kN3, Db);
    Vec ref(jk.J.size());
    for (std::size_t q = 0; q < ref.size(); ++q) ref[q] = jk.J[q] - 0.5 * jk.K[q];
    ref = to_caller(ref, b.ntri, kN3);
    const Vec F1 = run(b, t, D, nullptr, {});
    EXPECT_LE(xaltest::max_abs_diff(F1, ref), 1e-9 * cphftest::max_abs(D));
    write_screen(b, D, {0, 0});
    Call c;
    c.delta = 0;
    EXPECT_EQ(run(b, t, D, nullptr, c), F1);
    xal::relmark();
    xal::symon();
  });
}

TEST_F(Fock1Entries, OpenShellAndFlags) {
  at_scf(std::string("%mem=8\n") + kWater, [&] {
    const cphftest::JobBasis b = cphftest::job_basis();
    xal::mmark();
    cphftest::Task t = cphftest::make_task(b, kThr);
    const Vec D = to_caller(cphftest::random_densities(b.ntri, kN3, 9u), b.ntri, kN3);
    Vec H = D;
    for (double& x : H) x *= 0.5;
    const Vec F = run(b, t, D, nullptr, {});
    Vec FB;
    const Vec FA = run(b, t, H, &H, {}, &FB);
    EXPECT_EQ(FA, FB);
    EXPECT_LE(xaltest::max_abs_diff(FA, F), 1e-12 * cphftest::max_abs(F));
    // Atom 2's densities large: flagged, "delta" 1 drops them from the
    // table and loses their small integrals; "delta" 0 keeps the batch's
    // table and so the flagged atom's columns of the unflagged build.
    Vec Dbig = D;
    for (int e = 3 * b.ntri; e < 6 * b.ntri; ++e) Dbig[e] *= 1e4;
    Call flagged;
    flagged.flags = {0, 1};
    const Vec all = run(b, t, Dbig, nullptr, {});
    const Vec drop = run(b, t, Dbig, nullptr, flagged);
    EXPECT_NE(drop, all);
    write_screen(b, Dbig, {0, 0});
    flagged.delta = 0;
    EXPECT_EQ(run(b, t, Dbig, nullptr, flagged), all);
    xal::relmark();
  });
}

TEST_F(Fock1Entries, HartreeFockXC) {
  at_scf(std::string("%mem=8\n") + kWater, [&] {
    const cphftest::JobBasis b = cphftest::job_basis();
    Vec D = cphftest::random_densities(b.ntri, kN3, 4u), F = cphftest::random_densities(b.ntri, kN3, 5u);
    const Vec F0 = F;
    const std::vector<int> flags = {0, 1}, list = {1, 2, 3};
    int ncall = 0;
    xal::CPHFDFT(3, kNatb, flags.data(), 0, 3, list.data(), D.data(), D.data(), F.data(), F.data(),
                 kThr, ncall);
    EXPECT_EQ(std::memcmp(F.data(), F0.data(), F.size() * 8), 0);
    EXPECT_EQ(ncall, 0);
  });
}

}  // namespace
