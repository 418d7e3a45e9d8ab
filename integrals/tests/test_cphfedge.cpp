// The kernels of the first-order Fock builders on hand-made batches and
// stores (five s functions, each its own shell).
//  CphfKernelEdges.Boundary     |x| e exactly 0.5 is skipped and still
//                               advances the value counter, just above is
//                               kept, for every kernel (spin, exchange,
//                               source); the exchange pairs decide the
//                               bound of a stored Coulomb-only quartet but
//                               not of a computed one
//  CphfKernelEdges.Images       an image with one or three negative
//                               function images subtracts, with none, two or
//                               four it adds: the kernel with symmetry equals
//                               the quartet and its image as two quartets
//  CphfKernelEdges.Rescale      in memory and on disk the stored part is
//                               scaled by thrS/thrC once (on the last group),
//                               not at all when the two are equal
//  CphfKernelEdges.DiskRecords  the ".int72"/".int62" read flags (the files
//                               left empty where they must not be read), a
//                               split with first > last, a block of no
//                               quartets, a store of no block
//  CphfKernelEdges.EmptyBatch, DensityMaxima
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "integrals/fock/cphffock.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/engine/batch.h"
#include "integrals/fock/fockcore.h"
#include "integrals/fock/intdisk.h"
#include "integrals/fock/intstore.h"
#include "integrals/fock/storewalk.h"
#include "integrals/setup/settings.h"
#include "integrals/tests/handstore.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;
constexpr int kNcf = 5, kNtri = kNcf * (kNcf + 1) / 2, kN3 = 3;

using handstore::Quartet;
using handstore::write_store;

class CphfKernelEdges : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(100000);
    xal::twelcom.ncf = kNcf;
    xal::twelcom.ncs = kNcf;
    int it = 0;
    xal::getmem4(kNcf, it);
    xal::twelcom.itrioff = it;
    int* t = xal::pool_ints(it, kNcf).data();
    for (int i = 1; i <= kNcf; ++i) t[i - 1] = i * (i - 1) / 2;
    xal::setival("nsym", 0);
    xal::setchval("scrf", (dir / "job").string());
    for (int f = 0; f < kNcf; ++f) fnsh[f] = f + 1;
    DM.assign(kNcf * kNcf, 0.0);
    for (int c = 0; c < kN3 * kNtri; ++c) {
      D[c] = 0.3 + 0.1 * (c % 7) - 0.05 * (c % 3);
      DB[c] = -0.2 + 0.07 * (c % 5);
    }
  }
  void set_dm(int s, int t, double v) { DM[(s - 1) + kNcf * (t - 1)] = DM[(t - 1) + kNcf * (s - 1)] = v; }
  // Arguments of a kernel call into F, FB.
  xal::CphfFockArgs args_of(int idft, double ax) {
    xal::CphfFockArgs a;
    a.natb = 1;
    a.idft = idft;
    a.ax = ax;
    a.ntri = kNtri;
    a.thrC = 1e-10;
    a.fnsh = fnsh;
    a.DM = DM.data();
    a.D = D;
    a.DB = DB;
    a.F = F;
    a.FB = FB;
    return a;
  }
  void clear() {
    std::fill(F, F + kN3 * kNtri, 0.0);
    std::fill(FB, FB + kN3 * kNtri, 0.0);
  }
  Vec result() const {
    Vec r(F, F + kN3 * kNtri);
    r.insert(r.end(), FB, FB + kN3 * kNtri);
    return r;
  }

  // Sources: the quartets as one calcint2 batch each (one quartet, one
  // part), as an in-memory store of one block per quartet, as one record
  // group on disk of one block per quartet in one split.
  void run_batch(const xal::CphfFockArgs& a, bool open, const Quartet& q) {
    int offs[4], sizes[4];
    for (int k = 0; k < 4; ++k) offs[k] = q.first[k] - 1, sizes[k] = q.sizes[k];
    const int slot = sizes[0] * sizes[1] * sizes[2] * sizes[3];
    const xal::BatchLayout l{1, 1, slot, 1, offs, sizes, nullptr};
    xal::cphf_batch_kernel(a, open, l, q.values.data());
  }
  void run_core(const xal::CphfFockArgs& a, bool open, const std::vector<Quartet>& qs, double thrS) {
    const handstore::CoreQuartets c(qs);
    xal::cphf_core_kernel(a, open, c.st, c.nblocks(), thrS);
  }
  // Reads the store on disk into F, FB; the read flags from the largest
  // entry of DM. Returns the groups read.
  int run_disk(const xal::CphfFockArgs& a, bool open, double thrS) {
    double m = 0.0;
    for (double x : DM) m = std::max(m, x);
    int groups = 0;
    xal::for_each_disk_group(m * m, nullptr, [&](xal::DiskGroup& g) {
      ++groups;
      xal::cphf_disk_kernel(a, open, g, thrS);
    });
    return groups;
  }
  void run(int source, const xal::CphfFockArgs& a, bool open, const std::vector<Quartet>& qs,
           double thrS) {
    if (source == 0) {
      for (const Quartet& q : qs) run_batch(a, open, q);
    } else if (source == 1) {
      run_core(a, open, qs, thrS);
    } else {
      write_store({qs});
      run_disk(a, open, thrS);
      xal::intfdel();
    }
  }

  int fnsh[kNcf];
  Vec DM;
  double D[kN3 * kNtri], DB[kN3 * kNtri], F[kN3 * kNtri], FB[kN3 * kNtri];
};

// A quartet of one function per shell and one of two functions on the
// fourth: (1 2 | 3 4..5), the values of l = 4 and l = 5.
Quartet pair_quartet(double v4, double v5, int cls = xal::kCR8) {
  return {{1, 2, 3, 4}, {1, 1, 1, 2}, {v4, v5}, cls};
}
Quartet single(int l, double v, int cls = xal::kCR8) { return {{1, 2, 3, l}, {1, 1, 1, 1}, {v}, cls}; }

TEST_F(CphfKernelEdges, Boundary) {
  const char* src[] = {"batch", "in memory", "on disk"};
  for (int source = 0; source < 3; ++source)
    for (bool open : {false, true})
      for (auto [idft, ax] : {std::pair{0, 0.0}, std::pair{-1, 0.0}}) {
        SCOPED_TRACE(std::string(src[source]) + (open ? " open" : " closed") +
                     (idft == 0 ? " exchange" : " Coulomb only"));
        // e = 4 DM(1,2) = 0.25 for every bound: 2 x 0.25 is exactly 0.5.
        std::fill(DM.begin(), DM.end(), 0.0);
        set_dm(1, 2, 0.0625);
        const xal::CphfFockArgs a = args_of(idft, ax);
        clear();
        run(source, a, open, {pair_quartet(2.0, 3.0, xal::kCI2)}, a.thrC);
        const Vec skipped = result();
        clear();
        run(source, a, open, {single(5, 3.0, xal::kCI2)}, a.thrC);
        EXPECT_EQ(skipped, result()) << "the value at the boundary skipped, the next one read";
        EXPECT_NE(skipped, Vec(skipped.size(), 0.0));
        if (source == 0) {  // an integer class cannot hold the value just above
          clear();
          run(source, a, open, {pair_quartet(std::nextafter(2.0, 3.0), 3.0)}, a.thrC);
          EXPECT_NE(skipped, result()) << "just above the boundary";
        }
        // Only an exchange pair carries density: a stored quartet is kept
        // (six-pair bound), a computed Coulomb-only one is not.
        std::fill(DM.begin(), DM.end(), 0.0);
        set_dm(1, 3, 1.0);
        clear();
        run(source, a, open, {single(4, 3.0, xal::kCI2)}, a.thrC);
        const bool kept = result() != Vec(2 * kN3 * kNtri, 0.0);
        EXPECT_EQ(kept, source > 0 || idft == 0);
      }
}

TEST_F(CphfKernelEdges, Images) {
  // Operation 1 swaps functions 1 and 2 and maps 3, 4, 5 onto themselves,
  // with the signs of the case.
  const int perm[kNcf] = {2, 1, 3, 4, 5};
  struct Case {
    std::array<int, kNcf> sign;
    double s;  // sign of the image of (1 2 | 3 4)
  };
  const Case cases[] = {{{1, 1, 1, 1, 1}, 1.0},    {{-1, 1, 1, 1, 1}, -1.0}, {{-1, -1, 1, 1, 1}, 1.0},
                        {{-1, -1, -1, 1, 1}, -1.0}, {{-1, -1, -1, -1, 1}, 1.0}};
  int isym = 0;
  xal::getmem4(7 * kNcf, isym);
  xal::setival("SymFunPr", isym);
  int* tab = xal::pool_ints(isym, 7 * kNcf).data();
  for (const Case& c : cases)
    for (int source = 0; source < 3; ++source)
      for (bool open : {false, true})
        for (auto [idft, ax] : {std::pair{0, 0.0}, std::pair{2, 0.25}, std::pair{-1, 0.0}}) {
          SCOPED_TRACE("image sign " + std::to_string(c.s) + ", source " + std::to_string(source) +
                       (open ? " open" : " closed") + ", idft " + std::to_string(idft));
          for (int f = 0; f < kNcf; ++f) tab[7 * f] = c.sign[std::size_t(f)] * perm[f];
          std::fill(DM.begin(), DM.end(), 1.0);
          const xal::CphfFockArgs a = args_of(idft, ax);
          xal::setival("nsym", 1);
          clear();
          run(source, a, open, {single(4, 7.0)}, a.thrC);
          const Vec with = result();
          xal::setival("nsym", 0);
          clear();
          // The quartet, then its image (2 1 | 3 4) as a quartet of its own.
          run(source, a, open, {single(4, 7.0), {{2, 1, 3, 4}, {1, 1, 1, 1}, {c.s * 7.0}}}, a.thrC);
          EXPECT_EQ(with, result());
        }
}

TEST_F(CphfKernelEdges, Rescale) {
  std::fill(DM.begin(), DM.end(), 1.0);
  for (int source = 1; source < 3; ++source)
    for (bool open : {false, true}) {
      SCOPED_TRACE(std::string(source == 1 ? "in memory" : "on disk") + (open ? " open" : " closed"));
      const xal::CphfFockArgs a = args_of(0, 0.0);
      const std::vector<Quartet> qs = {single(4, 40.0), single(5, -30.0)};
      clear();
      run(source, a, open, qs, a.thrC);
      const Vec equal = result();
      // thrS = thrC / 10: every element times 0.1, once.
      clear();
      run(source, a, open, qs, 0.1 * a.thrC);
      const Vec scaled = result();
      for (std::size_t q = 0; q < equal.size(); ++q)
        EXPECT_NEAR(scaled[q], equal[q] * (0.1 * a.thrC / a.thrC), 1e-15 * std::abs(equal[q]));
      // Nothing stored: the rescale still covers what F holds in memory;
      // thresholds equal to the last bit leave it alone.
      if (source == 1) {
        std::fill(F, F + kN3 * kNtri, 1.0);
        run_core(a, open, {}, a.thrC);
        EXPECT_EQ(F[0], 1.0);
        run_core(a, open, {}, std::nextafter(a.thrC, 1.0));
        EXPECT_EQ(F[0], std::nextafter(a.thrC, 1.0) / a.thrC);
      }
    }
  // On disk the scale comes with the last record group only.
  const xal::CphfFockArgs a = args_of(0, 0.0);
  clear();
  run(0, a, false, {single(4, 40.0)}, a.thrC);
  const Vec unscaled = result();
  clear();
  write_store({{single(4, 40.0)}});
  int groups = 0;
  xal::for_each_disk_group(1.0, nullptr, [&](xal::DiskGroup& g) {
    ++groups;
    EXPECT_TRUE(g.last);
    g.last = false;  // as if another group followed
    xal::cphf_disk_kernel(a, false, g, 0.1 * a.thrC);
  });
  xal::intfdel();
  EXPECT_EQ(groups, 1);
  EXPECT_EQ(result(), unscaled);
}

TEST_F(CphfKernelEdges, DiskRecords) {
  // DM up to 0.125: qsc = min(4 x 0.125, 1) = 0.5.
  std::fill(DM.begin(), DM.end(), 0.125);
  const double qsc = 0.5;
  const Quartet big = single(4, 11.0, xal::kCI2), q62 = single(5, 7.0, xal::kC62),
                q72 = {{1, 3, 2, 5}, {1, 1, 1, 1}, {5.0}, xal::kC72};
  struct Case {
    const char* what;
    double thrC;
    std::vector<int> unwritten;  // units with no records
    bool with62, with72;
  };
  const Case cases[] = {
      {"thrC at 1e-6 qsc: neither small class", 1.0e-6 * qsc, {166, 167}, false, false},
      {"thrC above", 2.0e-6, {166, 167}, false, false},
      {"between: .int62 only", 1.0e-7 * qsc, {166}, true, false},
      {"just below 1e-6 qsc", std::nextafter(1.0e-6 * qsc, 0.0), {166}, true, false},
      {"below 1e-7 qsc: both", std::nextafter(1.0e-7 * qsc, 0.0), {}, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xal::CphfFockArgs a = args_of(0, 0.0);
    a.thrC = c.thrC;
    clear();
    write_store({{big, q62, q72}}, c.unwritten);
    EXPECT_EQ(run_disk(a, false, c.thrC), 1);
    xal::intfdel();
    const Vec got = result();
    std::vector<Quartet> kept = {big};
    if (c.with62) kept.push_back(q62);
    if (c.with72) kept.push_back(q72);
    clear();
    for (const Quartet& q : kept) run_batch(a, false, q);
    EXPECT_EQ(got, result());
  }
  const xal::CphfFockArgs a = args_of(0, 0.0);
  // A split with first > last: its values are read, nothing is contracted;
  // a block of no quartet takes no label.
  clear();
  write_store({{big}, {q62}}, {}, 3, true);
  EXPECT_EQ(run_disk(a, false, a.thrC), 1);
  xal::intfdel();
  const Vec got = result();
  clear();
  run_batch(a, false, big);
  run_batch(a, false, q62);
  EXPECT_EQ(got, result());
  // A store of no block: no header is read (there is none).
  xal::intfopen();
  xal::intstore.nblocks = 0;
  clear();
  EXPECT_EQ(run_disk(a, false, 0.1 * a.thrC), 0);
  EXPECT_EQ(result(), Vec(2 * kN3 * kNtri, 0.0));
  xal::intfdel();
}

// A batch whose rows hold no quartet adds nothing.
TEST_F(CphfKernelEdges, EmptyBatch) {
  std::fill(DM.begin(), DM.end(), 1.0);
  int offs[4] = {0, 1, 2, 3}, sizes[4] = {1, 1, 1, 1}, counts[2] = {0, 0};
  const double x[2] = {9.0, 9.0};
  const xal::BatchLayout l{1, 2, 1, 1, offs, sizes, counts};
  for (bool open : {false, true}) {
    clear();
    xal::cphf_batch_kernel(args_of(0, 0.0), open, l, x);
    EXPECT_EQ(result(), Vec(2 * kN3 * kNtri, 0.0));
  }
}

// dens1max: the largest |D| over the unflagged atoms' components; dens1maxu
// of |DA| + |DB|; every atom flagged, or no atom, gives 0; dens1maxu with
// DB = 0 is dens1max of DA.
TEST_F(CphfKernelEdges, DensityMaxima) {
  const int natb = 2, n3 = 6, ntri = 2;
  const double DA2[n3 * ntri] = {0.1, -0.9, 0.2, 3.0, 0.0, -0.5, 0.0, 0.0, -0.4, 0.0, 0.3, 0.0};
  const double DB2[n3 * ntri] = {0.5, 0.5, 0.5, 0.0, 0.0, 0.0, 0.0, 0.1, -0.1, 0.0, 0.0, -0.7};
  const double zero[n3 * ntri] = {};
  struct Case {
    std::vector<int> flags;
    std::array<double, 2> one, both;
  };
  const Case cases[] = {{{0, 0}, {3.0, 0.4}, {3.0, 0.7}},
                        {{0, 1}, {0.9, 0.4}, {1.4, 0.5}},
                        {{1, 0}, {3.0, 0.3}, {3.0, 0.7}},
                        {{1, 1}, {0.0, 0.0}, {0.0, 0.0}}};
  for (const Case& c : cases) {
    double m[ntri], u[ntri], z[ntri];
    xal::dens1max(c.flags.data(), natb, DA2, ntri, m);
    xal::dens1maxu(c.flags.data(), natb, DA2, DB2, ntri, u);
    xal::dens1maxu(c.flags.data(), natb, DA2, zero, ntri, z);
    for (int p = 0; p < ntri; ++p) {
      EXPECT_DOUBLE_EQ(m[p], c.one[std::size_t(p)]);
      EXPECT_DOUBLE_EQ(u[p], c.both[std::size_t(p)]);
      EXPECT_EQ(z[p], m[p]);
    }
  }
  double m[ntri] = {7.0, 7.0}, u[ntri] = {7.0, 7.0};
  xal::dens1max(nullptr, 0, DA2, ntri, m);
  xal::dens1maxu(nullptr, 0, DA2, DB2, ntri, u);
  EXPECT_EQ(m[0] + m[1] + u[0] + u[1], 0.0);
}

}  // namespace
