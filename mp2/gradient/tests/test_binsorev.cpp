// The first phase of the reversed sort.
//  ReversedSort.AoPairBins  made-up amplitudes back-transformed and sorted by
//      function pair, each bin read back against virt T virt^T formed
//      directly (within the value code's resolution), over shell tables
//      of several shells (a diagonal shell pair and off-diagonal ones) and
//      of one one-function shell, with a short last record; the report at
//      print level 2 and silence below
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "mp2/canonical/mp2pack.h"
#include "mp2/gradient/binsorev.h"
#include "mp2/gradient/mp2gbins.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using Vec = std::vector<double>;

// The amplitudes are stored as whole numbers in units of this, so it also sets the scale of the
// tolerance below.
constexpr double kThr = 1e-9;

class ReversedSort : public xaltest::FreshJob {};

TEST_F(ReversedSort, AoPairBins) {
  xaltest::alloc_pool(400000);
  struct Case {
    const char* name;
    std::vector<int> shell_sizes;
    int nact, nvirt, f, iprint;
  };
  // The first case has 6 functions, hence 21 function pairs, and 6 occupied pairs; at 4 to a
  // record these need 2 records a bin, the second only half full. The second case fills its single
  // record exactly: 3 pairs, f = 3.
  const Case cases[] = {
      {"three shells, short last record", {1, 3, 2}, 3, 3, 4, 2},
      {"one function", {1}, 2, 1, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int ncs = int(c.shell_sizes.size());
    std::vector<int> inx(12 * std::size_t(ncs), 0);
    int ncf = 0;
    for (int s = 0; s < ncs; ++s) {
      // Entry 10 holds the number of functions before the shell and entry 9 its last function
      // counted from 1, so sizes 1, 3, 2 give (0, 1), (1, 4), (4, 6).
      inx[std::size_t(12 * s + 10)] = ncf;
      ncf += c.shell_sizes[std::size_t(s)];
      inx[std::size_t(12 * s + 9)] = ncf;
    }
    matmark();
    mmark();
    int ictr = 0;
    getmem4(12 * ncs, ictr);
    std::copy(inx.begin(), inx.end(), pool_ints(ictr, 12 * ncs).begin());
    // BinSoRev takes no shell table as an argument; the table's pool offset and the shell count
    // are left under these names before the call.
    setival("ictr", ictr);
    setival("ncs", ncs);
    const int nact = c.nact, nvirt = c.nvirt, npair = nact * (nact + 1) / 2, nbp = ncf * (ncf + 1) / 2;
    const int npass = (npair + c.f - 1) / c.f;
    matdef("virt", 'r', ncf, nvirt);
    const std::span<double> cv = matview("virt");
    for (std::size_t k = 0; k < cv.size(); ++k) cv[k] = std::sin(0.9 * double(k) + 0.4);

    const std::size_t nv2 = std::size_t(nvirt) * nvirt;
    // Five bytes an element: a one-byte code and a four-byte integer.
    io::OpenSpec ts{io::Status::Replace, io::Form::Unformatted, io::Access::Direct, std::int64_t(5 * nv2)};
    ASSERT_EQ(io::open(41, "w.Tij", ts), 0);
    io::OpenSpec bs{io::Status::Replace, io::Form::Unformatted, io::Access::Direct, 10 * std::int64_t(c.f)};
    // Ten bytes an occupied pair, since each pair brings two five-byte values, one for (mu, nu)
    // and one for (nu, mu).
    ASSERT_EQ(io::open(43, "w.bins", bs), 0);
    std::vector<Vec> tao;  // Tao of each pair, ncf x ncf
    Mp2Record rec(0, std::int64_t(nv2));
    for (int p = 1; p <= npair; ++p) {
      Vec u(nv2);
      // Whole numbers up to 4e6, which times kThr makes amplitudes up to 4e-3. The matrix is not
      // symmetric in a and b, so a swap of mu and nu shows up in the comparison.
      for (std::size_t k = 0; k < nv2; ++k) u[k] = std::round(4e6 * std::cos(1.3 * p + 0.7 * double(k)));
      std::vector<std::int8_t> cc(nv2);
      std::vector<std::int32_t> vv(nv2);
      mp2pack_array(u, 1.0, cc, vv);
      ASSERT_EQ(rec.write(41, p, {}, cc, vv), 0);
      Vec t(std::size_t(ncf) * ncf, 0.0);
      for (int mu = 0; mu < ncf; ++mu)
        for (int nu = 0; nu < ncf; ++nu)
          for (int a = 0; a < nvirt; ++a)
            for (int b = 0; b < nvirt; ++b)
              t[std::size_t(mu + ncf * nu)] += cv[std::size_t(mu + ncf * a)] * kThr * u[std::size_t(a + nvirt * b)] *
                                               cv[std::size_t(nu + ncf * b)];
      tao.push_back(t);
    }
    // The output grows from case to case; only what this call adds is examined.
    const std::size_t before = output().size();
    BinSoRev(ncf, nact, c.iprint, 41, 43, kThr, nvirt, nbp, c.f, npass);
    const std::string out = output().substr(before);
    if (c.iprint >= 2) {
      EXPECT_NE(out.find(" Virtual to AO transformation: \n"), std::string::npos) << out;
      EXPECT_NE(out.find(" Number of bins written: " + std::to_string(nbp * npass) + " length " +
                         std::to_string(10 * c.f) + "\n"),
                std::string::npos)
          << out;
    } else {
      EXPECT_EQ(out, "");
    }
    Mp2Record br(0, 2 * std::int64_t(c.f));
    std::vector<std::int8_t> codes(2 * std::size_t(c.f));
    std::vector<std::int32_t> ints(2 * std::size_t(c.f));
    Vec m(std::size_t(nact) * nact);
    double big = 0.0;
    for (int mu = 1; mu <= ncf; ++mu)
      for (int nu = 1; nu <= mu; ++nu) {
        // Bins are numbered from 1 over the triangle nu <= mu: mu = 3, nu = 2 is bin 5.
        binread(43, mu * (mu - 1) / 2 + nu, nact, c.f, npass, kThr, br, codes, ints, m.data());
        for (int i = 1, p = 0; i <= nact; ++i)
          for (int j = 1; j <= i; ++j) {
            // p must run through the pairs in the order their records were written, i outermost
            // and j <= i.
            const Vec& t = tao[std::size_t(p++)];
            const double v1 = t[std::size_t(mu - 1 + ncf * (nu - 1))], v2 = t[std::size_t(nu - 1 + ncf * (mu - 1))];
            big = std::max(big, std::abs(v1));
            EXPECT_NEAR(m[std::size_t(j - 1 + nact * (i - 1))], v2, 2 * kThr) << mu << " " << nu << " " << i << " " << j;
            // A diagonal pair has one element in m for both orders, already compared with v2, so
            // v1 is tested off the diagonal only.
            if (i > j) {
              EXPECT_NEAR(m[std::size_t(i - 1 + nact * (j - 1))], v1, 2 * kThr) << mu << " " << nu << " " << i << " " << j;
            }
          }
      }
    // Guards against a comparison of near-zero numbers, which would pass whatever the bins held.
    EXPECT_GT(big, 1e-4);
    io::close(41, true);
    io::close(43, true);
    // Drops this case's matrices and pool memory, so that the next one can define "virt" again
    // with other dimensions.
    matremark();
    relmark();
  }
}

}  // namespace
