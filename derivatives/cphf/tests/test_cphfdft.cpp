// The exchange-correlation part of the CPHF first-order Fock matrices
// (CPHFDFT) after a Kohn-Sham SCF (the "hess" card replaced by the check):
//  Functionals/CphfDftJob.AgainstVxcDifferences  water (closed) and OH
//                   (open shell), SVWN, BLYP, B3LYP: F1 of an x and a z
//                   perturbation (P X P, within the occupied span) of the
//                   two active atoms of a batch of three, the middle one
//                   flagged, against the central difference (lambda =
//                   1e-4) of the landed
//                   DFTFockC/U Vxc[P + lambda D1] on the grid files the
//                   call made, 1e-7 of max |F1|; the flagged atom's D and F
//                   as they were; a second call with the same batch offset
//                   reads the grid files (none made: the same F1 with the
//                   files unchanged), a new offset makes them again; a
//                   thrC of 1e-8 gives the F1 of the SCF's cut 1e-12
//  CphfDftPrint.Levels  water and OH SVWN: "$print" 3 gives the timing line
//                   only; 5 adds every atom's density and Fock matrices
//                   (beta ones for the open shell), lower triangles row by
//                   row, six F10.6 values a line
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfxc.h"
#include "derivatives/cphf/tests/jobmol.h"
#include "dft/becke.h"
#include "dft/dftfock.h"
#include "dft/dftmem.h"
#include "dft/gridfile.h"
#include "framework/atoms.h"
#include "framework/cards.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "jobfiles/resultsec.h"
#include "jobfiles/tapes.h"
#include "scf/scfdft.h"
#include "tests/support/driver_run.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;
namespace fs = std::filesystem;

// The batch size is fixed and does not follow the molecule: OH has two atoms and still runs with
// three batch positions. With kN3 = 9, the column for batch atom a (from 0) and axis c is 3 a + c.
constexpr int kNatb = 3, kN3 = 3 * kNatb;
// Used both for CPHFDFT and for the reference Vxc. The difference quotient divides by 2 lambda =
// 2e-4, so an error e in either Vxc shows up as 5000 e; a cut of 1e-14 keeps this far below the
// 1e-7 tolerance.
constexpr double kThr = 1e-14;

// One job: name labels the test, dft goes unchanged onto the scf card, and open selects the
// doublet OH geometry together with the alpha and beta densities.
struct Case {
  const char* name;
  const char* dft;
  bool open;
};

// The hess card stays in the deck because it is what makes the driver call hessmain, the entry the
// tests replace with their own code.
std::string deck(const Case& c) {
  const std::string geom = c.open ? "geom=xal mult=2\no 0.0 0.0 0.0\nh 0.0 0.3 0.95\n"
                                  : "geom=xal\no 0.0 0.0 0.0\nh 0.0 0.757 0.587\nh 0.0 -0.757 0.587\n";
  return "%mem=8\n" + geom + "basis=6-31g\n" +
         "scf thre=8 dft=" + c.dft + "\nhess\nstop\n";
}

// Vxc[P] (closed: of the total density; open: alpha and beta) on the grid
// files of every atom, packed.
struct Xc {
  // fb stays empty in the closed-shell case, so it may be read only when the job is open.
  Vec fa, fb;
};
// Repeats the grid and basis preparation, then lets the SCF's Fock builder run over the atoms. The
// grid files must already exist, so call it after a CPHFDFT call has made them. Sharing that grid
// matters: on a different one, the difference quotient would also measure the change of grid.
Xc vxc(int ifun, bool closed, int na, const Vec& pa, const Vec& pb) {
  const int ncf = xal::getivalf("ncf"), ncs = xal::getivalf("ncs"), nsh = xal::getivalf("nsh");
  const std::size_t ntri = std::size_t(ncf) * (ncf + 1) / 2;
  const std::size_t n = static_cast<std::size_t>(na), maxpts = static_cast<std::size_t>(xal::kMaxGridPts);
  Vec xyz(3 * n), rmin(n), rdist(n * n), aij(n * n), xleb(3390), wleb(1130), xgrid(3 * maxpts),
      wgrid(maxpts), prinorm(static_cast<std::size_t>(nsh)), expmin(static_cast<std::size_t>(ncs));
  std::vector<int> ian(static_cast<std::size_t>(na));
  xal::nucxyzz(na, xyz.data(), ian.data());
  const double* basdat = xal::bl(xal::getivalf("ibas"));
  const int* inx = xal::pool_ints(xal::getivalf("ictr"), 12 * xal::PoolWord(ncs)).data();
  xal::GridSetup(na, xyz.data(), ian.data(), rmin.data(), rdist.data(), aij.data(), xleb.data(), wleb.data());
  xal::AtMinExp(0, ncs, basdat, inx, expmin.data());
  xal::PrimNorm(ncs, basdat, inx, prinorm.data());
  // One pair of matrices serves all atoms of the loop below, so they are zeroed here, before the
  // first atom, and not between atoms.
  Xc r{Vec(ntri, 0.0), closed ? Vec() : Vec(ntri, 0.0)};
  xal::PoolMark mark;
  xal::DFTFockArgs a;
  a.ifun = ifun;
  a.natoms = na;
  a.xnuc = xyz.data();
  a.ian = ian.data();
  a.rdist = rdist.data();
  a.aij = aij.data();
  a.xleb = xleb.data();
  a.wleb = wleb.data();
  a.xgrid = xgrid.data();
  a.wgrid = wgrid.data();
  a.thrsh = kThr;
  a.ncf = ncf;
  a.ncs = ncs;
  a.basdat = basdat;
  a.inx = inx;
  a.prinorm = prinorm.data();
  a.expmin = expmin.data();
  a.d = pa.data();
  // A null beta density goes with the closed-shell builder; pb is then ignored, whatever the
  // caller passes.
  a.db = closed ? nullptr : pb.data();
  a.nwork = xal::dftfock_words(ifun, closed, ncf, a.nbatch);
  xal::getmem(a.nwork, a.work);
  a.f = r.fa.data();
  a.fb = closed ? nullptr : r.fb.data();
  // No grid is made here: the builder takes the points from the files.
  a.mkgrid = 0;
  int flag = 1;
  // The flag marks the position in the sweep: water's three atoms get 1, 0, -1 and OH's two get 1,
  // -1. The order of the atoms therefore matters, and the last one must come last.
  for (int atom = 1; atom <= na; ++atom) {
    if (atom > 1) flag = atom == na ? -1 : 0;
    if (closed)
      xal::DFTFockC(a, atom, flag);
    else
      xal::DFTFockU(a, atom, flag);
  }
  return r;
}

// First-order densities P X_k P (X_k random symmetric, P packed: within
// the span of P's orbitals, as a change of the orbitals makes them) in the
// builders' layout (the 3 natb values of every packed element together).
Vec d1_in_span(const Vec& P, int n, unsigned seed) {
  // One generator runs through all nine perturbations, so each X_k is different but repeatable for
  // a given seed. Alpha and beta use different seeds, which keeps a mix-up of the spins from going
  // unnoticed.
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  const std::size_t N = std::size_t(n), ntri = N * (N + 1) / 2;
  Vec Ps(N * N), X(N * N), T(N * N), d(ntri * kN3);
  // Unpacks the lower triangle, stored row by row, into a full symmetric matrix so that the
  // products below can be plain loops.
  for (std::size_t a = 0; a < N; ++a)
    for (std::size_t b = 0; b <= a; ++b) Ps[a * N + b] = Ps[b * N + a] = P[a * (a + 1) / 2 + b];
  for (int k = 0; k < kN3; ++k) {
    for (std::size_t a = 0; a < N; ++a)
      for (std::size_t b = 0; b <= a; ++b) X[a * N + b] = X[b * N + a] = u(g);
    // T = X P is not symmetric and is needed in full. The product P T that follows is symmetric
    // again, so its lower triangle is enough.
    for (std::size_t a = 0; a < N; ++a)
      for (std::size_t b = 0; b < N; ++b) {
        double t = 0.0;
        for (std::size_t c = 0; c < N; ++c) t += X[a * N + c] * Ps[c * N + b];
        T[a * N + b] = t;
      }
    for (std::size_t a = 0; a < N; ++a)
      for (std::size_t b = 0; b <= a; ++b) {
        double t = 0.0;
        for (std::size_t c = 0; c < N; ++c) t += Ps[a * N + c] * T[c * N + b];
        // The perturbation index runs fastest. For a = 2, b = 1, k = 7 the packed element is 3 + 1
        // = 4 and the value lands at 4 * 9 + 7 = 43.
        d[(a * (a + 1) / 2 + b) * kN3 + std::size_t(k)] = t;
      }
  }
  return d;
}

// Picks one perturbation out of the interleaved layout as an ordinary packed matrix: for k = 7,
// element 4 comes from position 43.
Vec column(const Vec& m, int k) {
  Vec c(m.size() / kN3);
  for (std::size_t p = 0; p < c.size(); ++p) c[p] = m[std::size_t(kN3) * p + std::size_t(k)];
  return c;
}

// Write times, compared before and after a call, show whether the grid files were written again. A
// missing file makes last_write_time throw, so the files must exist.
std::vector<fs::file_time_type> grid_times(int na) {
  std::vector<fs::file_time_type> t;
  for (int a = 1; a <= na; ++a) t.push_back(fs::last_write_time(xal::AtomFileName("grid", a)));
  return t;
}

class CphfDftJob : public drvtest::DriverRun, public ::testing::WithParamInterface<Case> {};

TEST_P(CphfDftJob, AgainstVxcDifferences) {
  const Case& c = GetParam();
  {
    // The checks sit inside the hook. If the driver never got there, none of them would run and
    // the test would pass empty; ran rules that out.
    bool ran = false;
    xal::module_table().hessmain = [&] {
      xal::skip_card(xal::getivalf("inp"));
      ran = true;
      const int na = xal::getivalf("na"), ncf = xal::getivalf("ncf");
      const std::size_t ntri = std::size_t(ncf) * (ncf + 1) / 2;
      xal::PoolMark mark;
      // The CPHFDFT call has no argument for the ground-state density. It is handed over through
      // pool copies whose offsets are stored under "ldensi" and, for the open shell, "ldensB".
      int ia = 0, ib = 0;
      xal::getmem(xal::PoolWord(ntri), ia);
      xal::getmem(xal::PoolWord(ntri), ib);
      Vec pa(ntri), pb(ntri);
      if (c.open) {
        xal::REA(pa.data(), int(ntri), 4, "dena_uhf");
        xal::REA(pb.data(), int(ntri), 4, "denb_uhf");
        std::copy(pb.begin(), pb.end(), xal::bl(ib));
        xal::setival("ldensB", ib);
      } else {
        xal::REA(pa.data(), int(ntri), 4, "den0_rhf");
      }
      std::copy(pa.begin(), pa.end(), xal::bl(ia));
      xal::setival("ldensi", ia);
      int ifun = 0;
      {
        xal::jfio::open_or_fail(1, xal::jfio::job_file(".control"), xal::io::Status::Old, "test");
        xal::RdDFT(1, ifun);
        xal::jfio::close(1);
      }
      // A failed ASSERT returns from the hook alone; the driver run then continues to its end.
      ASSERT_GT(ifun, 0);
      // For a closed shell DB is just a copy of DA, so that the calls and the comparisons below
      // can be written once for both cases.
      const Vec DA = d1_in_span(pa, ncf, 7u), DB = c.open ? d1_in_span(pb, ncf, 8u) : DA;
      Vec da = DA, db = DB, fa(DA.size(), 0.0), fb(DA.size(), 0.0);
      // The flag of the middle atom is set, which covers columns 3, 4 and 5 of D and F.
      const std::vector<int> flags = {0, 1, 0}, list = {1, 2, 3};
      // The flagged atom's F keeps a sentinel.
      for (std::size_t p = 0; p < ntri; ++p)
        for (int k = 3; k < 6; ++k) fa[kN3 * p + k] = fb[kN3 * p + k] = 0.125;
      int ncall = 0;
      xal::CPHFDFT(na, kNatb, flags.data(), 0, na, list.data(), da.data(), db.data(), fa.data(),
                   c.open ? fb.data() : fa.data(), kThr, ncall);
      EXPECT_EQ(ncall, 1);
      // Compared bit by bit, over all nine columns, so the flagged atom's densities are included.
      EXPECT_EQ(std::memcmp(da.data(), DA.data(), 8 * DA.size()), 0) << "D as it was";
      EXPECT_EQ(std::memcmp(db.data(), DB.data(), 8 * DB.size()), 0);
      for (std::size_t p = 0; p < ntri; ++p)
        for (int k = 3; k < 6; ++k) {
          // 0.125 is exact in binary and must come back exactly; a single addition or a scaling of
          // these columns would show.
          EXPECT_EQ(fa[kN3 * p + k], 0.125);
          if (c.open) { EXPECT_EQ(fb[kN3 * p + k], 0.125); }
        }
      // The error of a central difference falls with lambda squared, about 1e-8 here, while
      // rounding errors grow as 1 / lambda. A change of lambda has to keep both under the 1e-7
      // bound.
      const double lam = 1e-4;
      // Column 0 is x of batch atom 1; column 7 = 3 * 2 + 1 is y of batch atom 3. They lie on
      // either side of the flagged columns, so a shift caused by skipping atom 2 would be seen.
      for (int k : {0, 7}) {  // one of each active atom
        const Vec ca = column(DA, k), cb = column(DB, k);
        // For the open shell both spin densities are displaced in the same step, since the alpha
        // Fock matrix also responds to a change of the beta density.
        Vec pp = pa, pm = pa, qp = pb, qm = pb;
        for (std::size_t q = 0; q < ntri; ++q) {
          pp[q] += lam * ca[q];
          pm[q] -= lam * ca[q];
          if (c.open) {
            qp[q] += lam * cb[q];
            qm[q] -= lam * cb[q];
          }
        }
        const Xc xp = vxc(ifun, !c.open, na, pp, qp), xm = vxc(ifun, !c.open, na, pm, qm);
        for (int spin = 0; spin < (c.open ? 2 : 1); ++spin) {
          const Vec an = column(spin == 0 ? fa : fb, k);
          const Vec& vp = spin == 0 ? xp.fa : xp.fb;
          const Vec& vm = spin == 0 ? xm.fa : xm.fb;
          double m = 0.0, dev = 0.0;
          for (std::size_t q = 0; q < ntri; ++q) {
            m = std::max(m, std::abs(an[q]));
            dev = std::max(dev, std::abs(an[q] - (vp[q] - vm[q]) / (2 * lam)));
          }
          // The bound below is relative to m, so a zero F1 is reported here in its own right.
          EXPECT_GT(m, 0.0);
          EXPECT_LE(dev, 1e-7 * m) << "perturbation " << k << " spin " << spin;
        }
      }
      // The same batch offset reads the grid files; a new one makes them.
      const auto t0 = grid_times(na);
      Vec ga(DA.size(), 0.0), gb(DA.size(), 0.0);
      xal::CPHFDFT(na, kNatb, flags.data(), 0, na, list.data(), da.data(), db.data(), ga.data(),
                   c.open ? gb.data() : ga.data(), kThr, ncall);
      EXPECT_EQ(ncall, 2);
      EXPECT_EQ(grid_times(na), t0) << "grid files read, not written";
      for (std::size_t p = 0; p < ntri; ++p)
        for (int k : {0, 1, 2, 6, 7, 8}) EXPECT_EQ(ga[kN3 * p + k], fa[kN3 * p + k]);
      // The CPHF's loose integral threshold does not loosen the kernels
      // beyond the SCF's Vxc cut.
      Vec loose[2], scf[2];
      // The pairs hold pointers to the first element of each array, so writing through g fills
      // loose and scf themselves although the pair is a copy.
      for (auto [thr, g] : {std::pair{1e-8, loose}, std::pair{xal::kScfXcThresh, scf}}) {
        g[0].assign(DA.size(), 0.0);
        g[1].assign(DA.size(), 0.0);
        xal::CPHFDFT(na, kNatb, flags.data(), 0, na, list.data(), da.data(), db.data(), g[0].data(),
                     c.open ? g[1].data() : g[0].data(), thr, ncall);
      }
      EXPECT_EQ(loose[0], scf[0]);
      // For a closed shell both second matrices keep their zeros; this comparison tells something
      // for the open shell only.
      EXPECT_EQ(loose[1], scf[1]);
      // With the old files gone, finding them after the next call proves that the new offset made
      // them. That call writes into ga and gb without clearing them, because its matrices are not
      // compared.
      for (int a = 1; a <= na; ++a) fs::remove(xal::AtomFileName("grid", a));
      xal::CPHFDFT(na, kNatb, flags.data(), kNatb, na, list.data(), da.data(), db.data(), ga.data(),
                   c.open ? gb.data() : ga.data(), kThr, ncall);
      EXPECT_EQ(ncall, 1) << "a new batch";
      for (int a = 1; a <= na; ++a) EXPECT_TRUE(fs::exists(xal::AtomFileName("grid", a))) << a;
      // The entries point to this hook's own pool copies and must not outlive it.
      xal::delival("ldensi");
      if (c.open) xal::delival("ldensB");
    };
    const auto t = run(deck(c));
    EXPECT_EQ(t.status, 0) << out();
    EXPECT_TRUE(ran);
  }
}

// The text "$print" 5 gives for one set of batch matrices.
std::string printed_set(const char* heading, const Vec& m, const Vec* mb, int ncf, const char* what) {
  // Walks the matrices in print order: atom, axis, then alpha before beta. Each row starts a new
  // line and breaks after six values, so row 8 takes a line of six and one of two.
  std::string t = std::string(heading) + "\n";
  const char* axes[3] = {"X", "Y", "Z"};
  for (int a = 0; a < kNatb; ++a) {
    t += "@atom " + std::to_string(a + 1) + "\n";
    for (int c = 0; c < 3; ++c)
      for (int spin = 0; spin < (mb ? 2 : 1); ++spin) {
        const Vec& v = spin ? *mb : m;
        t += std::string(spin ? " beta " : " ") + axes[c] + "-derivative " + what + " matrix is:\n";
        for (int i = 0; i < ncf; ++i)
          for (int j0 = 0; j0 <= i; j0 += 6) {
            t += " ";
            for (int j = j0; j <= std::min(i, j0 + 5); ++j) {
              // A field takes two blanks and ten characters, 12 in all plus the terminator.
              char f[16];
              std::snprintf(f, sizeof f, "  %10.6f",
                            v[std::size_t(i * (i + 1) / 2 + j) * kN3 + std::size_t(3 * a + c)]);
              t += f;
            }
            t += "\n";
          }
      }
  }
  return t;
}

// " Atom:" lines (list-directed: leading blanks, then the batch position)
// become "@atom k" so the rest compares as text.
std::string atoms_marked(const std::string& text) {
  // Turns a line such as "   Atom:      2" into "@atom 2", so the width of the number does not
  // matter. A line where the word starts in the first column is left alone, and a last line
  // without a line end gets one.
  std::string t, line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    line = text.substr(at, nl - at);
    at = nl == std::string::npos ? text.size() : nl + 1;
    const std::size_t word = line.find_first_not_of(' ');
    if (word != std::string::npos && word > 0 && line.compare(word, 5, "Atom:") == 0)
      line = "@atom " + std::to_string(std::stoi(line.substr(word + 5)));
    t += line + "\n";
  }
  return t;
}

class CphfDftPrint : public drvtest::DriverRun {};

TEST_F(CphfDftPrint, Levels) {
  for (const Case& c : {Case{"water_SVWN", "svwn", false}, Case{"OH_SVWN", "svwn", true}}) {
    SCOPED_TRACE(c.name);
    // Two jobs run within one test, so the state of the first is cleared before the second. The
    // hook has to be set after the table is reset, or it would be lost.
    xaltest::reset_program_state();
    xal::reset_module_table();
    // Kept outside the hook because the expected text is put together from them after the run has
    // ended.
    Vec da, db, fa, fb;
    int ncf = 0;
    xal::module_table().hessmain = [&] {
      xal::skip_card(xal::getivalf("inp"));
      const int na = xal::getivalf("na");
      ncf = xal::getivalf("ncf");
      const std::size_t ntri = std::size_t(ncf) * (ncf + 1) / 2;
      xal::PoolMark mark;
      Vec pa(ntri), pb(ntri);
      xal::REA(pa.data(), int(ntri), 4, c.open ? "dena_uhf" : "den0_rhf");
      if (c.open) {
        xal::REA(pb.data(), int(ntri), 4, "denb_uhf");
        jobmol::put_array("ldensB", pb);
      }
      jobmol::put_array("ldensi", pa);
      int ifun = 0;
      xal::jfio::open_or_fail(1, xal::jfio::job_file(".control"), xal::io::Status::Old, "test");
      xal::RdDFT(1, ifun);
      xal::jfio::close(1);
      da = d1_in_span(pa, ncf, 7u);
      db = c.open ? d1_in_span(pb, ncf, 8u) : da;
      fa.assign(da.size(), 0.0);
      fb.assign(da.size(), 0.0);
      const std::vector<int> flags = {0, 0, 0}, list = {1, 2, 3};
      int ncall = 0;
      // Level 3 comes first, so its timing line splits the output into what each call printed. F
      // is cleared before each call; fa and fb therefore end up with the matrices of the level 5
      // call, the ones in the printout.
      for (int level : {3, 5}) {
        xal::jfio::open_or_fail(1, xal::jfio::job_file(".control"), xal::io::Status::Old, "test");
        xal::wrcntrl(1, 6, "$print", 1, level, 0.0, "");
        xal::jfio::close(1);
        std::fill(fa.begin(), fa.end(), 0.0);
        std::fill(fb.begin(), fb.end(), 0.0);
        xal::CPHFDFT(na, kNatb, flags.data(), 0, na, list.data(), da.data(), db.data(), fa.data(),
                     c.open ? fb.data() : fa.data(), kThr, ncall);
      }
      for (int a = 1; a <= na; ++a) fs::remove(xal::AtomFileName("grid", a));
      xal::delival("ldensi");
      if (c.open) xal::delival("ldensB");
    };
    const auto t = run(deck(c));
    ASSERT_EQ(t.status, 0) << out();
    const std::string o = out();
    const std::string timing = "Master CPU time for XC part of CPHF Fock matrices  =";
    const std::size_t t3 = o.find(timing);
    ASSERT_NE(t3, std::string::npos) << o;
    const std::size_t t5 = o.find(timing, t3 + 1);
    ASSERT_NE(t5, std::string::npos) << "one line a call";
    EXPECT_EQ(o.find(timing, t5 + 1), std::string::npos);
    const std::string line = o.substr(t3, o.find('\n', t3) - t3);
    // The two times take eight characters each, around the 11 of " Elapsed = " and the 4 of "
    // min".
    EXPECT_EQ(line.size(), timing.size() + 8 + 11 + 8 + 4) << line;
    EXPECT_NE(line.find(" Elapsed = "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" min")) << line;
    const std::string dens = " 1st-order density matrices are:";
    const std::size_t m = o.find(dens);
    ASSERT_NE(m, std::string::npos);
    // m is the first place the heading occurs, so lying after the first timing line means that the
    // level 3 call printed none.
    EXPECT_GT(m, t3) << "level 3 prints no matrices";
    EXPECT_LT(m, t5) << "the matrices before the timing line";
    const std::string want = printed_set(dens.c_str(), da, c.open ? &db : nullptr, ncf, "density") +
                             printed_set(" Partial Fock matrices are:", fa, c.open ? &fb : nullptr, ncf, "Fock");
    // Everything from the density heading up to the second timing text must match, so an extra
    // line between the two sets fails as well.
    EXPECT_EQ(atoms_marked(o.substr(m, t5 - m)), want);
  }
}

// The names become part of the test names, where letters, digits and underscores are allowed, and
// each must be unique.
INSTANTIATE_TEST_SUITE_P(Functionals, CphfDftJob,
                         ::testing::Values(Case{"water_SVWN", "svwn", false},
                                           Case{"water_BLYP", "blyp", false},
                                           Case{"water_B3LYP", "b3lyp", false},
                                           Case{"OH_SVWN", "svwn", true},
                                           Case{"OH_BLYP", "blyp", true},
                                           Case{"OH_B3LYP", "b3lyp", true}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
