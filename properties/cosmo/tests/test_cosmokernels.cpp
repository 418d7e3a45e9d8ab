// The A-matrix, its factor and solve, the work files and the small energy
// routines:
//   CosmoKernels.Solve           cos_psolv on (4); a 3x3 SPD matrix against
//                                LAPACK dpotrf/dposv; failing pivots
//                                (negative, zero, not a number) complete the
//                                factor and set the flag
//   CosmoKernels.SetamatBranches 1/s beyond the limit, 2.1/rho at 0, 1/rho
//                                at rho from both sides, the diagonal of a
//                                segment off the spheres, the row files,
//                                coincident inner and outer points
//   CosmoKernels.ConductorSphere a charge at the centre of one sphere: the
//                                screening charge -Z and the Born energy
//   CosmoKernels.OutlyingCharge  no outer segments: no correction, the
//                                files gone, a second call fails; one
//                                sphere: a centred charge's outer charges
//                                bring the total to -1
//   CosmoKernels.DataFile        store/read bit for bit, a rewrite, a
//                                missing file and short records stop
//   CosmoKernels.Parking         dump/rest bit for bit, no file left; del
//   CosmoKernels.Units           79 units open: unit 99; 80 open: the stop
//   CosmoKernels.Energies        cosmo_qvdot, cosmo_vnuc = Z/d
//   CosmoKernels.ResultFileFields  epsilon 150 and a tenth carbon in the
//                                narrowest fields; a bad charge keeps the
//                                old file
//   CosmoKernels.Summary         the result block character for character
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <limits>
#include <string>
#include <vector>

#include <numbers>

#include "framework/depot.h"
#include "framework/textutil.h"
#include "framework/keys.h"
#include "framework/linalg_lapack.h"
#include "framework/units.h"
#include "properties/cosmo/cosmo.h"
#include "properties/cosmo/tests/cosmofix.h"

namespace {

using cosmotest::Atom;
using cosmotest::kPi;
using cosmotest::Surface;
namespace key = xal::key;

class CosmoKernels : public cosmotest::CosmoJob {
 protected:
  // setamat on the cavity s with the solvent radius rsolv: the factor.
  std::vector<double> amatrix(Surface& s, double rsolv, int& status, std::string& msg) {
    std::vector<double> a(std::size_t(s.nps) * std::size_t(s.nps + 1) / 2);
    std::vector<double> row(std::size_t(s.npsd), 0.0);
    status = 0;
    xal::setamat(s.xyzcav.data(), s.nratom, s.iatsp.data(), s.dirvec.data(), s.nar.data(),
                 s.ar.data(), a.data(), s.nsetf.data(), s.nset.data(), s.cosurf.data(), s.disex2,
                 rsolv, xal::getrvalf(xal::key::c_routf), s.nppa, s.nps, s.npspher,
                 s.srad.data(), s.tm.data(), status, msg, s.npsd, row.data(), "job", 3);
    return a;
  }
};

std::size_t pk(std::size_t i, std::size_t j) { return j * (j - 1) / 2 + i - 1; }  // 1-based in

// Reads all records of an unformatted file of reals.
std::vector<std::vector<double>> records(const std::string& name) {
  std::vector<std::vector<double>> out;
  const int u = 77;
  xal::io::OpenSpec spec;
  spec.status = xal::io::Status::Old;
  spec.form = xal::io::Form::Unformatted;
  EXPECT_EQ(xal::io::open(u, name, spec), 0) << name;
  std::int64_t bytes = 0;
  while (xal::io::peek_record_length(u, bytes) == 0) {
    std::vector<double> r(std::size_t(bytes) / 8);
    xal::io::read_record(u, {xal::io::bytes_of_mut(r.data(), r.size())});
    out.push_back(r);
  }
  xal::io::close(u);
  return out;
}

TEST_F(CosmoKernels, Solve) {
  {
    std::vector<double> a{4.0}, x{2.0};
    int flag = 1;
    xal::cos_pchol(a.data(), 1, flag);
    EXPECT_EQ(flag, 0);
    xal::cos_psolv(a.data(), x.data(), x.data(), 1, -1.0);
    EXPECT_DOUBLE_EQ(x[0], -0.5);
  }
  {
    // 3x3 SPD against LAPACK: factor and solution.
    const double full[9] = {4.0, 1.2, -0.7, 1.2, 3.1, 0.4, -0.7, 0.4, 2.5};
    std::vector<double> a(6);
    for (std::size_t j = 1; j <= 3; ++j)
      for (std::size_t i = 1; i <= j; ++i) a[pk(i, j)] = full[3 * (j - 1) + (i - 1)];
    int flag = 1;
    xal::cos_pchol(a.data(), 3, flag);
    EXPECT_EQ(flag, 0);
    double u[9], b[3] = {0.3, -1.1, 2.0};
    std::memcpy(u, full, sizeof u);
    const int n = 3, one = 1;
    int info = 0;
    dpotrf_("U", &n, u, &n, &info, 1);
    ASSERT_EQ(info, 0);
    for (std::size_t j = 1; j <= 3; ++j)
      for (std::size_t i = 1; i <= j; ++i) {
        const double ref = u[3 * (j - 1) + (i - 1)];
        EXPECT_NEAR(a[pk(i, j)], i == j ? 1.0 / ref : ref, 1e-13) << i << "," << j;
      }
    double x[3];
    xal::cos_psolv(a.data(), x, b, 3, 2.0);
    double m[9], rhs[3] = {2 * b[0], 2 * b[1], 2 * b[2]};
    std::memcpy(m, full, sizeof m);
    dposv_("U", &n, &one, m, &n, rhs, &n, &info, 1);
    ASSERT_EQ(info, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], rhs[i], 1e-13);
  }
  // Failing pivots: the factor is completed (every entry finite here) and
  // only the flag tells.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    std::vector<double> a;  // packed 2x2: a11, a12, a22
    int flag;
  } cases[] = {
      {"negative second pivot", {1.0, 2.0, 1.0}, -1},
      {"zero second pivot", {1.0, 1.0, 1.0}, -1},
      {"negative first pivot", {-1.0, 0.0, 1.0}, -1},
      {"not a number", {nan, 0.0, 1.0}, -1},
      {"positive definite", {2.0, 1.0, 2.0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> a = c.a;
    int flag = 7;
    xal::cos_pchol(a.data(), 2, flag);
    EXPECT_EQ(flag, c.flag);
    if (c.a[0] > 0.0 && c.a[2] > 0.0) {
      for (double v : a) EXPECT_TRUE(std::isfinite(v));
    }
  }
  int flag = 5;
  xal::cos_pchol(nullptr, 0, flag);
  EXPECT_EQ(flag, 0);
}

// A hand-made cavity of segments off the spheres (or one on a sphere):
// positions, areas, one atom, one grid point each.
struct Hand {
  std::vector<double> xyz{0, 0, 0}, cosurf, ar, dirvec{0, 0, 1}, srad{2.0}, tm{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<int> iatsp, nar, nsetf, nset{1};
  int nps = 0, npspher = 0, npsd = 0;
  void seg(double x, double y, double z, double area) {
    cosurf.insert(cosurf.end(), {x, y, z});
    ar.push_back(area);
    iatsp.push_back(1);
    nar.push_back(1);
    nsetf.push_back(1);
  }
  std::vector<double> run(double disex2, int& status, std::string& msg) {
    std::vector<double> a(std::size_t(nps) * std::size_t(nps + 1) / 2);
    std::vector<double> row(std::size_t(npsd), 0.0);
    status = 0;
    xal::setamat(xyz.data(), 1, iatsp.data(), dirvec.data(), nar.data(), ar.data(), a.data(),
                 nsetf.data(), nset.data(), cosurf.data(), disex2, 0.0, 0.0, 1, nps, npspher,
                 srad.data(), tm.data(), status, msg, npsd, row.data(), "jobx", 3);
    return a;
  }
};

TEST_F(CosmoKernels, SetamatBranches) {
  const double area = 0.5, rho = std::sqrt(area / kPi), fdiagr = 3.7221530869015833;
  const struct {
    const char* what;
    double s, disex2, expect;
  } cases[] = {
      {"beyond the limit", 3.0, 4.0, 1.0 / 3.0},
      {"at distance 0", 0.0, 4.0, 2.1 / rho},
      {"at rho, linear side", rho, 4.0, 1.0 / rho},
      {"just beyond rho", rho * (1 + 1e-12), 4.0, 1.0 / rho},
      {"half rho", 0.5 * rho, 4.0, 2.1 / rho + (1.0 / rho - 2.1 / rho) * 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Hand h;
    h.seg(0, 0, 0, area);
    h.seg(0, 0, c.s, area);
    h.nps = h.npsd = 2;
    int status = 0;
    std::string msg;
    std::vector<double> a = h.run(c.disex2, status, msg);
    // Undo the factor: U^T U gives A back.
    const double u11 = 1.0 / a[0], u12 = a[1], u22 = 1.0 / a[2];
    if (status == 0) {
      EXPECT_NEAR(u11 * u11, fdiagr / std::sqrt(area), 1e-12);
      EXPECT_NEAR(u11 * u12, c.expect, 1e-9 * c.expect);
      EXPECT_NEAR(u12 * u12 + u22 * u22, fdiagr / std::sqrt(area), 1e-12);
    }
    // The packed block before the factor is in .amat.
    const auto amat = records("job.amat");
    ASSERT_EQ(amat.size(), 1u);
    ASSERT_EQ(amat[0].size(), 3u);
    EXPECT_NEAR(amat[0][1], c.expect, 1e-9 * c.expect);
    // At distance 0 the two equal segments make A singular.
    if (c.s == 0.0) {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(xal::rtrim(msg), "COSMO problem: a1mat not positive definite in consts");
    }
  }
  // One inner segment and one outer segment: one record each file.
  Hand h;
  h.seg(0, 0, 0, area);
  h.seg(5, 0, 0, area);
  h.nps = 1;
  h.npsd = 2;
  int status = 0;
  std::string msg;
  h.run(1.0, status, msg);
  EXPECT_EQ(status, 0);
  const auto a2 = records("job.a2mat"), a3 = records("job.a3mat");
  ASSERT_EQ(a2.size(), 1u);
  ASSERT_EQ(a2[0].size(), 1u);
  EXPECT_NEAR(a2[0][0], 0.2, 1e-15);
  ASSERT_EQ(a3.size(), 1u);
  ASSERT_EQ(a3[0].size(), 1u);
  // The outer segment takes the sphere diagonal: one point, f_diag / r.
  EXPECT_NEAR(a3[0][0], 1.05 / 2.0, 1e-15);

  // No solvent radius: an outer segment on its inner one's grid point.
  // The coincident pair counts as the self-term, never 1/0.
  Hand c;
  c.seg(0, 0, 2, area);
  c.seg(0, 0, 2, area);
  c.nps = c.npspher = 1;
  c.npsd = 2;
  c.run(1.0, status, msg);
  EXPECT_EQ(status, 0);
  const auto c2 = records("job.a2mat");
  ASSERT_EQ(c2.size(), 1u);
  ASSERT_EQ(c2[0].size(), 1u);
  EXPECT_NEAR(c2[0][0], 1.05 / 2.0, 1e-15);
}

TEST_F(CosmoKernels, ConductorSphere) {
  // A charge Z at the centre of a lone sphere of radius R: the conductor's
  // charge is -Z and its energy -Z^2/(2R) (Born, f = 1).
  card("cosm rsol=0 nspa=1082\n");
  molecule({{"Na", 11, 0, 0, 0}});
  Surface s = cavity();
  ASSERT_GT(s.nps, 0);
  int status = 0;
  std::string msg;
  const std::vector<double> a = amatrix(s, 0.0, status, msg);
  ASSERT_EQ(status, 0) << msg;
  const int z = 1;
  std::vector<double> phi(std::size_t(s.nps)), q(std::size_t(s.nps));
  xal::cosmo_vnuc(s.coord.data(), &z, phi.data(), s.cosurf.data(), 1, s.nps);
  xal::cos_psolv(a.data(), q.data(), phi.data(), s.nps, -1.0);
  double qsum = 0.0;
  for (double v : q) qsum += v;
  double e = 0.0;
  xal::cosmo_qvdot(q.data(), phi.data(), 1.0, s.nps, e);
  const double r = s.crad[0];
  // Measured: sum q = -1.0017, E 0.17 % above the Born value.
  EXPECT_NEAR(qsum, -1.0, 2e-3);
  EXPECT_NEAR(e / (-0.5 / r), 1.0, 2e-3);
}

TEST_F(CosmoKernels, OutlyingCharge) {
  {
    Hand h;
    h.seg(0, 0, 0, 0.5);
    h.seg(0, 0.9, 0.2, 0.7);
    h.seg(1.5, 0.3, 0.0, 0.4);
    h.nps = h.npsd = 3;
    int status = 0;
    std::string msg;
    std::vector<double> a = h.run(1e6, status, msg);
    ASSERT_EQ(status, 0);
    const std::vector<double> phi{0.8, -0.3, 0.45};
    std::vector<double> q(3), qc(3), phic(3);
    xal::cos_psolv(a.data(), q.data(), phi.data(), 3, -1.0);
    const double f = 0.7;
    double ediel = 0.0, qsum = 0.0, dq = 1.0, de = 1.0;
    xal::cosmo_qvdot(q.data(), phi.data(), f, 3, ediel);
    double none = 0.0;
    xal::cosmo_oc(ediel, phi.data(), q.data(), a.data(), 1, &none, f, 3, 0, qsum, dq, de,
                  qc.data(), phic.data(), status, msg, &none, &none, &none, "jobx", 3);
    ASSERT_EQ(status, 0) << msg;
    EXPECT_NEAR(de, 0.0, 1e-12);
    EXPECT_EQ(dq, 0.0);
    EXPECT_DOUBLE_EQ(qsum, q[0] + q[1] + q[2]);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(qc[i], q[i]);
      EXPECT_NEAR(phic[i], phi[i], 1e-12);
    }
    for (const char* ext : {".amat", ".a2mat", ".a3mat"})
      EXPECT_FALSE(std::filesystem::exists(std::string("job") + ext)) << ext;
    xal::cosmo_oc(ediel, phi.data(), q.data(), a.data(), 1, &none, f, 3, 0, qsum, dq, de,
                  qc.data(), phic.data(), status, msg, &none, &none, &none, "jobx", 3);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(msg, xal::pad("COSMO cosmo_oc: cannot open cosmo file ", 100));
  }
  // A unit charge at the centre of one sphere: the conductor leaves no
  // potential outside, so the outer charges nearly vanish.
  card("cosm rsol=1.3\n");
  molecule({{"Na", 11, 0, 0, 0}});
  Surface s = cavity();
  ASSERT_GT(s.npspher, 0);
  int status = 0;
  std::string msg;
  std::vector<double> a = amatrix(s, xal::getrvalf(key::c_rsolv), status, msg);
  ASSERT_EQ(status, 0) << msg;
  const std::size_t ni = std::size_t(s.nps), no = std::size_t(s.npspher);
  const int z = 1;
  std::vector<double> phi(ni), q(ni), phio(no), qo(no), b(ni * no), c(no * (no + 1) / 2),
      qc(ni), phic(ni);
  xal::cosmo_vnuc(s.coord.data(), &z, phi.data(), s.cosurf.data(), 1, s.nps);
  xal::cosmo_vnuc(s.coord.data(), &z, phio.data(), s.cosurf.data() + 3 * ni, 1, s.npspher);
  xal::cos_psolv(a.data(), q.data(), phi.data(), s.nps, -1.0);
  double ediel = 0.0, qsum = 0.0, dq = 0.0, de = 0.0;
  xal::cosmo_qvdot(q.data(), phi.data(), 1.0, s.nps, ediel);
  xal::cosmo_oc(ediel, phi.data(), q.data(), a.data(), 1, phio.data(), 1.0, s.nps, s.npspher, qsum,
                dq, de, qc.data(), phic.data(), status, msg, qo.data(), b.data(), c.data(), "job",
                3);
  ASSERT_EQ(status, 0) << msg;
  // Measured: sum q = -1.00167, dq = +0.00167 (total -0.999997), de 0.33 %
  // of E_diel: the correction brings the total to Gauss's -1.
  EXPECT_LT(std::abs(dq), 1e-2);
  EXPECT_LT(std::abs(qsum + dq + 1.0), 1e-4);
  EXPECT_LT(std::abs(qsum + dq + 1.0), std::abs(qsum + 1.0));
  EXPECT_LT(std::abs(de), 1e-2 * std::abs(ediel));
}

TEST_F(CosmoKernels, DataFile) {
  card("cosm\n");
  const std::vector<double> xyz{0.1, -0.2, 1.0 / 3.0, 2.5, 0, -7e-300};
  const std::vector<int> z{8, 1};
  const std::vector<double> cosurf{1, 2, 3, 4, 5, 6, 7, 8, 9.000000000000002};
  const std::vector<double> ar{0.1, 0.2, std::sqrt(2.0)};
  const std::vector<int> iat{1, 2, 2};
  std::vector<double> qc{-0.01, 1e-17, -std::numbers::pi};
  const auto read_back = [&] {
    std::vector<double> x(6), c(9), a(3), q(3);
    std::vector<int> zz(2), ia(3);
    xal::cosmo_rdata(x.data(), c.data(), a.data(), q.data(), ia.data(), zz.data(), 2, 3);
    EXPECT_EQ(std::memcmp(x.data(), xyz.data(), 48), 0);
    EXPECT_EQ(zz, z);
    EXPECT_EQ(std::memcmp(c.data(), cosurf.data(), 72), 0);
    EXPECT_EQ(std::memcmp(a.data(), ar.data(), 24), 0);
    EXPECT_EQ(ia, iat);
    EXPECT_EQ(std::memcmp(q.data(), qc.data(), 24), 0);
  };
  xal::cosmo_store(xyz.data(), cosurf.data(), ar.data(), qc.data(), iat.data(), z.data(), 2, 3);
  read_back();
  EXPECT_TRUE(xal::cosmo_data_complete(2, 3));
  EXPECT_FALSE(xal::cosmo_data_complete(2, 4));
  qc[1] = 0.5;
  xal::cosmo_store(xyz.data(), cosurf.data(), ar.data(), qc.data(), iat.data(), z.data(), 2, 3);
  read_back();
  EXPECT_FALSE(std::filesystem::exists(xal::getchtrim(key::c_data) + ".new"));
  // Counts the file does not hold, a cut file and no file stop with the name.
  const std::string name = xal::getchtrim(key::c_data);
  std::vector<double> x(6), c(12), a(4), q(4);
  std::vector<int> zz(2), ia(4);
  std::string out = stop_output(
      [&] { xal::cosmo_rdata(x.data(), c.data(), a.data(), q.data(), ia.data(), zz.data(), 2, 4); });
  EXPECT_NE(out.find("record 3 holds 72 bytes, 96 expected"), std::string::npos) << out;
  EXPECT_NE(out.find(name), std::string::npos);
  std::filesystem::resize_file(name, 200);
  out = stop_output(
      [&] { xal::cosmo_rdata(x.data(), c.data(), a.data(), q.data(), ia.data(), zz.data(), 2, 3); });
  EXPECT_NE(out.find("is missing"), std::string::npos) << out;
  EXPECT_FALSE(xal::cosmo_data_complete(2, 3));
  std::filesystem::remove(name);
  out = stop_output(
      [&] { xal::cosmo_rdata(x.data(), c.data(), a.data(), q.data(), ia.data(), zz.data(), 2, 3); });
  EXPECT_NE(out.find("not found"), std::string::npos) << out;
  EXPECT_FALSE(xal::cosmo_data_complete(2, 3));
}

TEST_F(CosmoKernels, Parking) {
  card("cosm\n");
  const std::vector<double> v{1.0 / 3.0, -2e-310, 4.0, std::nextafter(1.0, 2.0)};
  xal::cosmo_dump("job.a1tmpXX", 9, v.data(), 4);
  ASSERT_TRUE(std::filesystem::exists("job.a1tmp"));
  std::vector<double> w(4);
  xal::cosmo_rest("job.a1tmp", 9, w.data(), 4);
  EXPECT_EQ(std::memcmp(v.data(), w.data(), 32), 0);
  EXPECT_FALSE(std::filesystem::exists("job.a1tmp"));
  // cosmo_del: a missing file is nothing; an existing one goes.
  xal::setchval(key::c_onel, (dir / "never_written").string());
  xal::cosmo_del(key::c_onel);
  xal::setchval(key::c_onel, "direct");
  xal::cosmo_del(key::c_onel);
  std::ofstream(dir / "onel.tmp") << "x";
  xal::setchval(key::c_onel, (dir / "onel.tmp").string());
  xal::cosmo_del(key::c_onel);
  EXPECT_FALSE(std::filesystem::exists(dir / "onel.tmp"));
}

TEST_F(CosmoKernels, Units) {
  card("cosm\n");
  std::vector<int> opened;
  for (int u = 20; u <= 98; ++u)
    if (!xal::io::is_open(u)) {
      xal::io::OpenSpec sp;
      sp.status = xal::io::Status::Scratch;
      ASSERT_EQ(xal::io::open(u, "", sp), 0);
      opened.push_back(u);
    }
  const double v[2] = {1.0, 2.0};
  xal::cosmo_dump("park", 4, v, 2);  // on unit 99
  double w[2] = {};
  xal::cosmo_rest("park", 4, w, 2);
  EXPECT_EQ(w[1], 2.0);
  xal::io::OpenSpec sp;
  sp.status = xal::io::Status::Scratch;
  ASSERT_EQ(xal::io::open(99, "", sp), 0);
  const std::string out = stop_output([&] { xal::cosmo_dump("park", 4, v, 2); });
  EXPECT_NE(out.find("cannot find a free channel"), std::string::npos) << out;
  EXPECT_NE(out.find("cosmo_dump"), std::string::npos) << out;
  // get_file searches from 10.
  for (int u = 10; u <= 99; ++u)
    if (!xal::io::is_open(u)) {
      ASSERT_EQ(xal::io::open(u, "", sp), 0);
    }
  int unit = 0;
  std::string msg;
  EXPECT_EQ(xal::get_file(unit, msg), -1);
  EXPECT_EQ(unit, -1);
  EXPECT_EQ(xal::rtrim(msg), "COSMO: get_file: cannot find free filehandle");
  EXPECT_EQ(msg.size(), 100u);
  xal::io::close(10);
  EXPECT_EQ(xal::get_file(unit, msg), 10);
}

TEST_F(CosmoKernels, Energies) {
  const double q[2] = {1.0, -1.0}, phi[2] = {0.5, 0.25};
  double e = 9.0;
  xal::cosmo_qvdot(q, phi, 1.0, 2, e);
  EXPECT_DOUBLE_EQ(e, 0.125);
  xal::cosmo_qvdot(q, phi, 1.0, 0, e);
  EXPECT_EQ(e, 0.0);
  xal::cosmo_qvdot(q, phi, 0.25, 2, e);
  EXPECT_DOUBLE_EQ(e, 0.03125);
  const double xyz[6] = {1, 2, 3, 100, 100, 100};
  const int z[2] = {8, 0};
  const double s[6] = {1, 2, 5, 4, 6, 3};
  double phin[2];
  xal::cosmo_vnuc(xyz, z, phin, s, 2, 2);
  EXPECT_DOUBLE_EQ(phin[0], 4.0);
  EXPECT_DOUBLE_EQ(phin[1], 8.0 / 5.0);
}

TEST_F(CosmoKernels, ResultFileFields) {
  // A permittivity of 100 or more and a tenth atom of one element take
  // the narrowest field that holds them; a charge outside 1..200 stops the
  // writer and leaves the old file.
  card("cosm epsi=150\n");
  std::vector<Atom> atoms;
  for (int i = 0; i < 10; ++i) atoms.push_back({"C", 6, 3.0 * i, 0, 0});
  atoms.push_back({"H", 1, 0, 2, 0});
  molecule(atoms);
  const int n = 11, nps = 2;
  xal::setival(key::c_nps, nps);
  xal::setival(key::c_npsphe, 0);
  xal::setival(key::c_maxnps, 5);
  for (std::string_view k : {key::c_area, key::c_volume, key::c_disex2, key::c_qsum, key::c_dq,
                             key::c_de, key::c_ediel})
    xal::setrval(k, 1.0);
  const auto pool = [](std::string_view k, int len, double v) {
    int at = 0;
    xal::getmem(len, at);
    xal::setival(k, at);
    for (int i = 0; i < len; ++i) xal::bl(at)[i] = v;
  };
  pool(key::c_israd, n, 3.78);
  pool(key::c_icosur, 3 * nps, 1.0);
  pool(key::c_iar, nps, 0.5);
  pool(key::c_iqcosc, nps, -0.1);
  pool(key::c_iphic, nps, 0.2);
  std::vector<double> xyz(3 * n, 0.0);
  std::vector<int> z(n, 6), iat{1, 2};
  z[10] = 1;
  int status = 1;
  std::string msg;
  xal::cosmo_write(z.data(), iat.data(), -100.0, xyz.data(), status, msg, n);
  ASSERT_EQ(status, 0) << msg;
  const std::string name = xal::getchtrim(key::c_outfil);
  std::ifstream f(name);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\n  epsilon=150.00\n"), std::string::npos);
  EXPECT_NE(text.find("\nC9   "), std::string::npos);
  EXPECT_NE(text.find("\nC10  "), std::string::npos);
  EXPECT_NE(text.find("\nH1   "), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '*'), 2);  // only "[A**2]"
  z[3] = 0;
  xal::cosmo_write(z.data(), iat.data(), -100.0, xyz.data(), status, msg, n);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(xal::rtrim(msg), "cosmo_write: unreasonable nuc. charge");
  std::ifstream g(name);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(g)), std::istreambuf_iterator<char>()), text);
  EXPECT_FALSE(std::filesystem::exists(name + ".new"));
}

TEST_F(CosmoKernels, Summary) {
  xal::setrval(key::c_qsum, -0.987654);
  xal::setrval(key::c_dq, -0.012);
  xal::setrval(key::c_de, -0.0001);
  xal::setrval(key::c_ediel, -0.0123456789);
  xal::cosmo_eprint(6, -76.0123456789, 90.0, 30.0);
  EXPECT_EQ(output(),
            "\n"
            "====================== COSMO RESULTS =========================\n"
            "\n"
            "   Screening charge:\n"
            "        Cosmo      =   -0.987654\n"
            "        Correction =   -0.012000\n"
            "        Total      =   -0.999654\n"
            "\n"
            "   Total energy                 =       -76.012345679 Eh\n"
            "   Total energy + OC corr.      =       -76.012445679\n"
            "   Dielectric energy            =        -0.012345679\n"
            "   Dielectric energy + OC corr. =        -0.012445679\n"
            "\n"
            "Master CPU time for COSMO =    1.50 Elapsed =    0.50 min\n");
}

}  // namespace
