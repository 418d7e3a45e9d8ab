// The incremental build: density totals and potential changes over a
// series of cycles, against the full evaluation; compaction edges; the
// checked batch files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dft/densf.h"
#include "dft/rhofock.h"
#include "dft/tests/batch_ref.h"
#include "dft/xcfock.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using dfttest::Batch;

class IncrementalBuild : public xaltest::FreshJob {
 protected:
  // Opens the two batch files of one grid atom as the Fock-build driver does.
  void SetUp() override {
    FreshJob::SetUp();
    xal::setchval(xal::key::scrf, (dir / "job").string());
  }
  // Opens the two batch files of grid atom 1 for a new series.
  void open_files(int ifun, bool closed, int maxbatch) {
    xal::open_batch_files(1, ifun, closed, maxbatch, 1);
    closed_ = closed;
  }
  void close_files() { xal::close_batch_files(closed_); }
  bool closed_ = true;
  // Runs fn, which must stop the job, and returns the report it wrote; the
  // output unit, closed by the stop, is opened again.
  std::string stop_report(const std::function<void()>& fn) {
    const std::string before = output();
    xaltest::expect_termination(fn);
    xal::io::OpenSpec spec;
    spec.append = true;
    EXPECT_EQ(xal::io::open(6, (dir / "out.txt").string(), spec), 0);
    return output().substr(before.size());
  }
};

// A model functional: a nonlinear potential of the totals, and a gradient
// potential of the totals and their gradients.
void model_potential(int n, bool gga, const double* tot, const double* dtot, double* v,
                     double* vg) {
  for (int k = 0; k < n; ++k) {
    v[k] = -std::cbrt(tot[k]) - 0.25 * tot[k] * tot[k];
    if (gga)
      for (int c = 0; c < 3; ++c) vg[3 * k + c] = 0.3 * dtot[3 * k + c] / (1.0 + tot[k]);
  }
}

constexpr int kMaxBatch = 20;
const int kBatchSizes[] = {20, 20, 13};  // the last batch is short

struct Atom {
  std::vector<Batch> batches;
  std::vector<std::vector<double>> w;
};

Atom make_atom(std::mt19937& gen, int ncf) {
  Atom a;
  for (int n : kBatchSizes) {
    a.batches.push_back(dfttest::random_batch(gen, n, ncf, 0.5, {2}));
    a.w.push_back(dfttest::uniform(gen, n, 0.0, 1.0));
  }
  return a;
}

// Positive-definite-ish density: I plus a small random matrix, so the
// batch densities stay away from zero.
std::vector<double> start_density(std::mt19937& gen, int n) {
  auto d = dfttest::random_packed(gen, n);
  for (double& x : d) x *= 0.05;
  for (int i = 0; i < n; ++i) d[std::size_t(i) * (i + 1) / 2 + i] += 1.0;
  return d;
}

// One closed-shell pass over the atom with the given matrix (or change):
// density, totals, model potential, potential step, Fock contribution.
// Returns the totals of every batch; adds to f; nkeep of every batch.
std::vector<std::vector<double>> pass_closed(const Atom& a, int ifun, int incr,
                                             const std::vector<double>& d, std::vector<double>& f,
                                             std::vector<int>* nkeeps = nullptr) {
  const bool gga = ifun > 3;
  const int ncf = a.batches[0].ncf;
  const auto dmax = dfttest::row_max(ncf, d);
  std::vector<std::vector<double>> tots;
  for (std::size_t ib = 0; ib < a.batches.size(); ++ib) {
    const Batch& b = a.batches[ib];
    const int n = b.npts, rec = int(ib) + 1;
    std::vector<double> rho(n), drho(3 * n), tot(n), dtot(3 * n), v(n), vg(3 * n);
    std::vector<int> keep(n);
    xal::RhoFockC(n, ncf, 0.0, b.ipt.data(), d.data(), dmax.data(), b.val.data(), b.idx.data(),
                  b.vmax.data(), rho.data());
    if (gga)
      xal::DRhoFockC(n, ncf, 0.0, b.ipt.data(), d.data(), dmax.data(), b.val.data(),
                     b.grd.data(), b.idx.data(), b.vmax.data(), rho.data(), drho.data());
    xal::DensFC(ifun, incr, n, rec, rho.data(), drho.data(), tot.data(), dtot.data());
    tots.push_back(tot);
    model_potential(n, gga, tot.data(), dtot.data(), v.data(), vg.data());
    int nkeep = -1;
    xal::XCPotFC(ifun, incr, n, 0.0, rec, tot.data(), dtot.data(), v.data(), vg.data(),
                 keep.data(), nkeep);
    if (nkeeps) nkeeps->push_back(nkeep);
    xal::XCFockC(ifun, nkeep, ncf, b.ipt.data(), 0.0, a.w[ib].data(), v.data(), vg.data(),
                 b.val.data(), b.grd.data(), b.idx.data(), keep.data(), f.data());
  }
  return tots;
}

// The same for two spins; totals of both spins, alpha then beta.
std::vector<std::vector<double>> pass_open(const Atom& a, int ifun, int incr,
                                           const std::vector<double>& da,
                                           const std::vector<double>& db, std::vector<double>& fa,
                                           std::vector<double>& fb,
                                           std::vector<int>* nkeeps = nullptr) {
  const bool gga = ifun > 3;
  const int ncf = a.batches[0].ncf;
  const auto dmax = dfttest::row_max(ncf, da, &db);
  std::vector<std::vector<double>> tots;
  for (std::size_t ib = 0; ib < a.batches.size(); ++ib) {
    const Batch& b = a.batches[ib];
    const int n = b.npts, rec = int(ib) + 1;
    std::vector<double> ra(n), rb(n), rt(n), ga(3 * n), gb(3 * n), ta(n), tb(n), dta(3 * n),
        dtb(3 * n), va(n), vb(n), vga(3 * n), vgb(3 * n);
    std::vector<int> keep(n);
    xal::RhoFockU(n, ncf, 0.0, b.ipt.data(), da.data(), db.data(), dmax.data(), b.val.data(),
                  b.idx.data(), b.vmax.data(), ra.data(), rb.data());
    for (int k = 0; k < n; ++k) rt[k] = ra[k] + rb[k];
    if (gga)
      xal::DRhoFockU(n, ncf, 0.0, b.ipt.data(), da.data(), db.data(), dmax.data(), b.val.data(),
                     b.grd.data(), b.idx.data(), b.vmax.data(), rt.data(), ga.data(), gb.data());
    xal::DensFU(ifun, incr, n, rec, ra.data(), rb.data(), ga.data(), gb.data(), ta.data(),
                tb.data(), dta.data(), dtb.data());
    tots.push_back(ta);
    tots.push_back(tb);
    model_potential(n, gga, ta.data(), dta.data(), va.data(), vga.data());
    model_potential(n, gga, tb.data(), dtb.data(), vb.data(), vgb.data());
    int nkeep = -1;
    xal::XCPotFU(ifun, incr, n, 0.0, rec, ta.data(), tb.data(), dta.data(), dtb.data(),
                 va.data(), vb.data(), vga.data(), vgb.data(), keep.data(), nkeep);
    if (nkeeps) nkeeps->push_back(nkeep);
    xal::XCFockU(ifun, nkeep, ncf, b.ipt.data(), 0.0, a.w[ib].data(), va.data(), vb.data(),
                 vga.data(), vgb.data(), b.val.data(), b.grd.data(), b.idx.data(), keep.data(),
                 fa.data(), fb.data());
  }
  return tots;
}

void expect_close(const std::vector<double>& got, const std::vector<double>& ref, double tol,
                  const std::string& what) {
  ASSERT_EQ(got.size(), ref.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], ref[i], tol * std::max(1.0, std::abs(ref[i]))) << what << " [" << i << "]";
}

void add_to(std::vector<double>& a, const std::vector<double>& b, double s = 1.0) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] += s * b[i];
}

// Cycle 1 with the full matrix, then changes: the totals and the summed
// Fock matrices equal the full evaluation of the current matrix (thrsh and
// thint 0); a zero change then stores the same totals, keeps no point and
// leaves the Fock matrix alone. Local and gradient-corrected, both shells.
TEST_F(IncrementalBuild, SeriesReproducesFullEvaluation) {
  for (int ifun : {1, 5}) {
    for (bool closed : {true, false}) {
      std::mt19937 gen(133 + ifun);
      const int ncf = 11;
      const std::size_t ntri = std::size_t(ncf) * (ncf + 1) / 2;
      const Atom atom = make_atom(gen, ncf);
      open_files(ifun, closed, kMaxBatch);
      std::vector<double> da = start_density(gen, ncf), db = start_density(gen, ncf);
      std::vector<double> fa(ntri, 0.0), fb(ntri, 0.0);
      const std::string tag = std::string(closed ? "closed" : "open") + " functional " +
                              std::to_string(ifun);
      auto pass = [&](int incr, const std::vector<double>& a, const std::vector<double>& b,
                      std::vector<double>& f1, std::vector<double>& f2, std::vector<int>* nk) {
        return closed ? pass_closed(atom, ifun, incr, a, f1, nk)
                      : pass_open(atom, ifun, incr, a, b, f1, f2, nk);
      };
      pass(1, da, db, fa, fb, nullptr);
      std::vector<std::vector<double>> tots;
      for (int cycle = 2; cycle <= 4; ++cycle) {
        auto dda = dfttest::random_packed(gen, ncf), ddb = dfttest::random_packed(gen, ncf);
        for (double& x : dda) x *= 0.02;
        for (double& x : ddb) x *= 0.02;
        add_to(da, dda);
        add_to(db, ddb);
        std::vector<double> ca(ntri, 0.0), cb(ntri, 0.0);
        tots = pass(2, dda, ddb, ca, cb, nullptr);
        add_to(fa, ca);
        add_to(fb, cb);
      }
      std::vector<double> ra(ntri, 0.0), rb(ntri, 0.0);
      const auto full = pass(0, da, db, ra, rb, nullptr);
      for (std::size_t i = 0; i < full.size(); ++i)
        expect_close(tots[i], full[i], 1e-12, tag + " totals " + std::to_string(i));
      expect_close(fa, ra, 1e-12, tag + " Fock alpha");
      if (!closed) expect_close(fb, rb, 1e-12, tag + " Fock beta");

      const std::vector<double> zero(ntri, 0.0);
      std::vector<double> za(ntri, 0.0), zb(ntri, 0.0);
      std::vector<int> nkeeps;
      const auto same = pass(2, zero, zero, za, zb, &nkeeps);
      for (std::size_t i = 0; i < same.size(); ++i) EXPECT_EQ(same[i], tots[i]) << tag;
      for (int nk : nkeeps) EXPECT_EQ(nk, 0) << tag;
      EXPECT_EQ(za, zero) << tag;
      EXPECT_EQ(zb, zero) << tag;
      close_files();
    }
  }
}

// Mode 0 touches no file (none is open) and keeps exactly the points with
// |v| > thint, moving values and gradient potentials to the front; a
// potential equal to thint in magnitude is dropped, and so is a small one
// with a large gradient potential.
TEST_F(IncrementalBuild, ModeZeroCompactsWithoutFiles) {
  const double thint = 0.5;
  std::vector<double> v = {0.5, -0.75, 0.25, -0.5, 1.0};
  std::vector<double> vg = {1, 2, 3, 4, 5, 6, 9e3, 9e3, 9e3, 10, 11, 12, 13, 14, 15};
  std::vector<double> old(5, 7.0), oldg(15, 7.0), rho = {0.5, -0.25, 0, 1, 2}, drho(15, 1.5),
                                                  tot(5), dtot(15);
  std::vector<int> keep(5, 0);
  int nkeep = -1;
  xal::DensFC(4, 0, 5, 1, rho.data(), drho.data(), tot.data(), dtot.data());
  xal::XCPotFC(4, 0, 5, thint, 1, old.data(), oldg.data(), v.data(), vg.data(), keep.data(),
               nkeep);
  EXPECT_EQ(tot, (std::vector<double>{0.5, 0.25, 0, 1, 2}));
  EXPECT_EQ(dtot, drho);
  ASSERT_EQ(nkeep, 2);
  EXPECT_EQ(keep[0], 2);
  EXPECT_EQ(keep[1], 5);
  EXPECT_EQ(v[0], -0.75);
  EXPECT_EQ(v[1], 1.0);
  EXPECT_EQ((std::vector<double>(vg.begin(), vg.begin() + 6)),
            (std::vector<double>{4, 5, 6, 13, 14, 15}));
  EXPECT_EQ(old, std::vector<double>(5, 7.0));  // buffers untouched

  std::vector<double> va = {0.25, 0.25, 0.5, 0}, vb = {0.25, 0.5, 0, -0.5}, ga(12, 0), gb(12, 0);
  std::vector<double> o4(4), og4(12);
  xal::XCPotFU(1, 0, 4, thint, 1, o4.data(), o4.data(), og4.data(), og4.data(), va.data(),
               vb.data(), ga.data(), gb.data(), keep.data(), nkeep);
  ASSERT_EQ(nkeep, 1);  // |va| + |vb| = 0.5, 0.75, 0.5, 0.5
  EXPECT_EQ(keep[0], 2);
  EXPECT_EQ(va[0], 0.25);
  EXPECT_EQ(vb[0], 0.5);
  EXPECT_FALSE(xal::io::is_open(xal::kPotsUnit));
  EXPECT_FALSE(xal::io::is_open(xal::kDensUnit));
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename(), "out.txt");
}

// A change that would make the stored total negative stores its magnitude;
// the gradient totals add as they are.
TEST_F(IncrementalBuild, StoredTotalIsMagnitude) {
  open_files(5, true, 4);
  std::vector<double> rho = {0.3, 0.1}, drho = {1, 2, 3, 4, 5, 6}, tot(2), dtot(6);
  xal::DensFC(5, 1, 2, 1, rho.data(), drho.data(), tot.data(), dtot.data());
  std::vector<double> d2 = {-0.5, 0.0}, g2 = {-1, -1, -1, 0.5, 0.5, 0.5};
  xal::DensFC(5, 2, 2, 1, d2.data(), g2.data(), tot.data(), dtot.data());
  EXPECT_NEAR(tot[0], 0.2, 1e-16);
  EXPECT_EQ(tot[1], 0.1);
  EXPECT_EQ(dtot, (std::vector<double>{0, 1, 2, 4.5, 5.5, 6.5}));
  std::vector<double> z(2, 0.0), zg(6, 0.0);
  xal::DensFC(5, 2, 2, 1, z.data(), zg.data(), tot.data(), dtot.data());
  EXPECT_NEAR(tot[0], 0.2, 1e-16);
  EXPECT_GE(tot[0], 0.0);
  close_files();
}

// The short last batch uses the front of its record only and leaves the
// other records as they were.
TEST_F(IncrementalBuild, ShortLastBatch) {
  open_files(1, true, 5);
  std::vector<double> full = {1, 2, 3, 4, 5}, shrt = {-1, -2}, v(5), old(5);
  std::vector<int> keep(5);
  int nkeep = 0;
  v = full;
  xal::XCPotFC(1, 1, 5, 0.0, 1, old.data(), nullptr, v.data(), nullptr, keep.data(), nkeep);
  v.assign(shrt.begin(), shrt.end());
  xal::XCPotFC(1, 1, 2, 0.0, 2, old.data(), nullptr, v.data(), nullptr, keep.data(), nkeep);
  std::vector<double> nv = {-1.5, -2}, o2(2, 9.0);
  xal::XCPotFC(1, 2, 2, 0.0, 2, o2.data(), nullptr, nv.data(), nullptr, keep.data(), nkeep);
  EXPECT_EQ(o2, shrt);
  ASSERT_EQ(nkeep, 1);
  EXPECT_EQ(keep[0], 1);
  EXPECT_EQ(nv[0], -0.5);
  std::vector<double> same = full, o5(5, 0.0);
  xal::XCPotFC(1, 2, 5, 0.0, 1, o5.data(), nullptr, same.data(), nullptr, keep.data(), nkeep);
  EXPECT_EQ(o5, full);
  EXPECT_EQ(nkeep, 0);
  close_files();
}

// Faults of the batch files stop the job: a record never written, one past
// the end, a record of another batch size, a file not open, a record too
// long for the file's record length.
TEST_F(IncrementalBuild, FileFaultsAreFatal) {
  struct Case {
    const char* what;
    const char* message;
    void (*run)();
  } cases[] = {
      {"never written", "Error Reading Batch file",
       [] {
         std::vector<double> r(3, 0.1), t(3);
         xal::DensFC(1, 1, 3, 3, r.data(), nullptr, t.data(), nullptr);
         xal::DensFC(1, 2, 3, 2, r.data(), nullptr, t.data(), nullptr);
       }},
      {"past the end", "Error Reading Batch file",
       [] {
         std::vector<double> v(3, 0.1), o(3);
         std::vector<int> keep(3);
         int nk = 0;
         xal::XCPotFC(1, 2, 3, 0.0, 4, o.data(), nullptr, v.data(), nullptr, keep.data(), nk);
       }},
      {"other batch size", "Error Reading Batch file",
       [] {
         std::vector<double> r(3, 0.1), t(3);
         xal::DensFC(1, 1, 3, 1, r.data(), nullptr, t.data(), nullptr);
         xal::DensFC(1, 2, 2, 1, r.data(), nullptr, t.data(), nullptr);
       }},
      {"too long", "Error Writing Batch file",
       [] {
         std::vector<double> ra(8, 0.1), rb(8, 0.1), ta(8), tb(8);
         xal::DensFU(1, 1, 8, 1, ra.data(), rb.data(), nullptr, nullptr, ta.data(), tb.data(),
                     nullptr, nullptr);
       }},
  };
  for (const Case& c : cases) {
    open_files(1, true, 8);
    const std::string rep = stop_report(c.run);
    EXPECT_NE(rep.find(c.message), std::string::npos) << c.what << ": " << rep;
    EXPECT_TRUE(rep.find("job.dens.001") != std::string::npos ||
                rep.find("job.pots.001") != std::string::npos)
        << c.what;
    close_files();
  }
  const std::string rep = stop_report([] {
    std::vector<double> r(3, 0.1), t(3);
    xal::DensFC(1, 1, 3, 1, r.data(), nullptr, t.data(), nullptr);
  });
  EXPECT_NE(rep.find("** Error no. 13 in File IO routine <DensFC> **"), std::string::npos) << rep;
  EXPECT_NE(rep.find("Error Writing Batch file on unit 43"), std::string::npos) << rep;
}

// A later cycle needs the files of the first: missing ones stop the job;
// the first cycle starts them anew, and the files are kept when closed.
TEST_F(IncrementalBuild, OpenNeedsFilesOfEarlierCycles) {
  const std::string rep = stop_report([] { xal::open_batch_files(7, 4, false, 50, 2); });
  EXPECT_NE(rep.find("** Error no. 13 in File IO routine <DFTFockU> **"), std::string::npos) << rep;
  EXPECT_NE(rep.find("Error Opening Batch file " + (dir / "job.pots.007").string()),
            std::string::npos)
      << rep;
  xal::open_batch_files(7, 4, false, 50, 1);
  EXPECT_EQ(xal::io::unit_path(xal::kDensUnit), (dir / "job.dens.007").string());
  xal::close_batch_files(false);
  EXPECT_TRUE(std::filesystem::exists(dir / "job.pots.007"));
  EXPECT_TRUE(std::filesystem::exists(dir / "job.dens.007"));
  xal::open_batch_files(7, 4, false, 50, 2);
  xal::close_batch_files(false);
}

// The signed compaction routines keep v > thr (va + vb > thr) without
// magnitudes.
TEST(SignedCompaction, KeepsPositiveExcess) {
  std::vector<double> v = {0.2, -0.9, 0.1, 0.3}, va = {0.05, -1, 0.1, 0.2},
                      vb = {0.05, 2, 0.0, -0.5};
  std::vector<int> keep(4);
  int nkeep = -1;
  xal::CmpPotC(4, 0.1, v.data(), keep.data(), nkeep);
  ASSERT_EQ(nkeep, 2);
  EXPECT_EQ(keep[0], 1);
  EXPECT_EQ(keep[1], 4);
  EXPECT_EQ(v[1], 0.3);
  xal::CmpPotU(4, 0.1, va.data(), vb.data(), keep.data(), nkeep);
  ASSERT_EQ(nkeep, 1);  // sums 0.1, 1, 0.1, -0.3
  EXPECT_EQ(keep[0], 2);
  EXPECT_EQ(va[0], -1.0);
  EXPECT_EQ(vb[0], 2.0);
}

}  // namespace
