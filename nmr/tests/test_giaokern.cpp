// The GIAO primitive-pair kernels.
//  GiaoKernels.MomentsKineticAngularPotential  kinds 1, 2, 3 (GIAO and
//      about a gauge origin) and 5 against libint2 integrals over shells
//      with raised and lowered powers, every code pair s, p, sp, d, f, g
//  GiaoKernels.ShieldingAgainstLibint  kind 4 (GIAO and no-GIAO) for codes
//      up to f against the blocks assembled from libint2 potentials by the
//      derivative rule, nucleus off the centres and on one of them
//  GiaoKernels.ShieldingGShellsAgainstClosedForm  g shells against the
//      same assembly from the closed-form reference
//  GiaoKernels.KernelEdgeCases  the cases of the moment and attraction
//      kernels, one table
//  GiaoKernels.ShieldingEdgeCases  the cases of the shielding kernel, one
//      table; the s path equals the general path bit for bit
//  GiaoKernelStops  kind, selector and result size
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "integrals/onel/onepair.h"
#include "nmr/giaokern.h"
#include "nmr/tests/nmrref.h"
#include "tests/support/gauss_ref.h"
#include "tests/support/xaltest.h"

namespace {

using nmrref::PrimPair;
using nmrref::Shift;
using nmrref::Shifted;
using nmrref::Source;
using nmrref::unit;
using nmrref::operator+;
using nmrref::operator-;
using xaltest::RefOp;
using xaltest::RefOperator;
using xaltest::Vec3;

const auto work = std::make_unique<xal::GiaoWork>();

const Vec3 kA{0.2, -0.1, 0.3}, kB{-0.6, 0.45, -0.35}, kC{0.4, 0.5, -0.6}, kO{1.1, -0.7, 0.25};

PrimPair pair(int La, int Lb) { return {La, Lb, 1.1, 0.7, kA, kB}; }

double pref(const PrimPair& p) { return xaltest::pair_prefactor(p.a, p.b, p.A, p.B); }

// Runs a kernel of `kind` into a buffer of 12 blocks (NaN first).
std::vector<double> run(int kind, const PrimPair& p, int iop = 0, const Vec3& C = kC) {
  const int n = xal::ncomp(p.La) * xal::ncomp(p.Lb);
  std::vector<double> out(std::size_t(12 * n), NAN);
  const double sa = std::sqrt(p.a), sb = std::sqrt(p.b);
  if (kind == 4)
    xal::giaoshd(*work, p.La, p.Lb, 4, iop, 0, p.a, p.b, sa, sb, pref(p), p.A.data(), p.B.data(),
                 out.data(), C.data(), 12 * n);
  else if (kind == 5)
    xal::giaonuc(*work, p.La, p.Lb, 5, iop, 0, p.a, p.b, sa, sb, pref(p), p.A.data(), p.B.data(),
                 out.data(), C.data(), 4 * n);
  else
    xal::giaomom(*work, p.La, p.Lb, kind, iop, 0, p.a, p.b, sa, sb, pref(p), p.A.data(), p.B.data(),
                 out.data(), 4 * n);
  return out;
}

// Worst |got - want| of blocks 1..nblk over the largest |want|.
double rel_diff(const std::vector<double>& got, const std::vector<double>& want, int nblk, int n) {
  double d = 0.0;
  for (std::size_t k = 0; k < std::size_t(nblk * n); ++k)
    d = std::max(d, std::abs(got[k] - want[k]));
  return d / std::max(nmrref::max_abs(want), 1e-300);
}

const int kCodes[] = {1, 2, 3, 4, 5, 6};  // s p sp d f g

// The four blocks <chi_a(+1_u)|op|chi_b> u = x, y, z, then <chi_a|op|chi_b>.
std::vector<double> raised_four(Shifted& I) {
  std::vector<double> out;
  for (int u = 0; u < 3; ++u) {
    const auto& b = I(unit(u), {0, 0, 0});
    out.insert(out.end(), b.begin(), b.end());
  }
  const auto& b = I({0, 0, 0}, {0, 0, 0});
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Lambda about G from overlaps over the derivatives of the ket:
// [(r - G) x nabla]_u chi_b with (r - G) = (r - B) + (B - G) and
// (r - B)_p d_q chi_b = m_q chi_b(e_p - e_q) - 2b chi_b(e_p + e_q).
std::vector<double> angular_ref(const PrimPair& p, const Vec3& G) {
  const Source src = xal::angl(p.Lb) + 2 > 5 ? Source::closed_form : Source::libint;
  Shifted S({RefOp::overlap, {}, {}}, p, src);
  const int na = S.na(), nb = S.nb(), n = na * nb;
  auto rd = [&](int pd, int q, int e) {  // <chi_a| (r - B)_p d_q |chi_b>
    const Shift& m = S.ket()[std::size_t(e % nb)];
    return m[std::size_t(q)] * S(Shift{0, 0, 0}, unit(pd) - unit(q))[std::size_t(e)] -
           2 * p.b * S(Shift{0, 0, 0}, unit(pd) + unit(q))[std::size_t(e)];
  };
  auto d = [&](int q, int e) {  // <chi_a| d_q |chi_b>
    const Shift& m = S.ket()[std::size_t(e % nb)];
    return m[std::size_t(q)] * S(Shift{0, 0, 0}, Shift{0, 0, 0} - unit(q))[std::size_t(e)] -
           2 * p.b * S(Shift{0, 0, 0}, unit(q))[std::size_t(e)];
  };
  std::vector<double> out(std::size_t(3 * n));
  for (int u = 0; u < 3; ++u) {
    const int pd = (u + 1) % 3, q = (u + 2) % 3;
    for (int e = 0; e < n; ++e)
      out[std::size_t(u * n + e)] = rd(pd, q, e) - rd(q, pd, e) +
                                    (p.B[std::size_t(pd)] - G[std::size_t(pd)]) * d(q, e) -
                                    (p.B[std::size_t(q)] - G[std::size_t(q)]) * d(pd, e);
  }
  return out;
}

// Kinds 1, 2, 3, 5: 1e-12 of the largest element (exact quadratures; the
// measured worst is a few 1e-15).
TEST(GiaoKernels, MomentsKineticAngularPotential) {
  for (int La : kCodes)
    for (int Lb : kCodes) {
      const PrimPair p = pair(La, Lb);
      const int n = xal::ncomp(La) * xal::ncomp(Lb);
      const std::string tag = "codes " + std::to_string(La) + "," + std::to_string(Lb);
      work->nogiao = 0;
      for (int iop : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        static constexpr int kPow[10][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0},
                                            {1, 1, 0}, {0, 2, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 2}};
        RefOperator op{RefOp::moment, {}, {kPow[iop][0], kPow[iop][1], kPow[iop][2]}};
        Shifted I(op, p, Source::libint);
        EXPECT_LE(rel_diff(run(1, p, iop), raised_four(I), 4, n), 1e-12)
            << tag << " kind 1 op " << iop;
      }
      Shifted T({RefOp::kinetic, {}, {}}, p, Source::libint);
      EXPECT_LE(rel_diff(run(2, p), raised_four(T), 4, n), 1e-12) << tag << " kind 2";
      Shifted V({RefOp::potential, {{1.0, kC}}, {}}, p, Source::libint);
      EXPECT_LE(rel_diff(run(5, p), raised_four(V), 4, n), 1e-12) << tag << " kind 5";
      EXPECT_LE(rel_diff(run(3, p), angular_ref(p, p.B), 3, n), 1e-12) << tag << " kind 3";
      work->nogiao = 1;
      std::copy(kO.begin(), kO.end(), work->origin);
      EXPECT_LE(rel_diff(run(3, p), angular_ref(p, kO), 3, n), 1e-12) << tag << " kind 3 no-GIAO";
      work->nogiao = 0;
    }
}

void check_shielding(const PrimPair& p, const Vec3& C, Source src, double tol,
                     const std::string& tag) {
  const int n = xal::ncomp(p.La) * xal::ncomp(p.Lb);
  for (bool giao : {true, false}) {
    work->nogiao = giao ? 0 : 1;
    std::copy(kO.begin(), kO.end(), work->origin);
    const std::vector<double> got = run(4, p, 0, C);
    const std::vector<double> want = nmrref::shielding_blocks(p, C, giao, kO, src);
    // Blocks 1-9 and 10-12 apart, their sizes differ; a group that vanishes
    // (Pi of an s function with the nucleus on its centre) is held to 1e-3
    // of the largest of the twelve blocks: 1e-13 of it, where the measured
    // rounding is 1e-15.
    const double all = nmrref::max_abs(want);
    for (int blk : {0, 9}) {
      const int nb = blk == 0 ? 9 : 3;
      std::vector<double> w(want.begin() + blk * n, want.begin() + (blk + nb) * n);
      const double scale = std::max(nmrref::max_abs(w), 1e-3 * all);
      double d = 0.0;
      for (int k = blk * n; k < (blk + nb) * n; ++k)
        d = std::max(d, std::abs(got[std::size_t(k)] - want[std::size_t(k)]));
      EXPECT_LE(d / scale, tol) << tag << (giao ? " GIAO" : " no-GIAO")
                                << (blk == 0 ? " blocks 1-9" : " blocks 10-12");
    }
  }
  work->nogiao = 0;
}

// Kind 4 up to f (raised twice, libint2's h): 1e-10 of the largest element
// of the block group; the measured worst is 3e-14.
TEST(GiaoKernels, ShieldingAgainstLibint) {
  for (int La : {1, 2, 3, 4, 5})
    for (int Lb : {1, 2, 3, 4, 5}) {
      const PrimPair p = pair(La, Lb);
      const std::string tag = "codes " + std::to_string(La) + "," + std::to_string(Lb);
      check_shielding(p, kC, Source::libint, 1e-10, tag + ", nucleus off the centres");
      check_shielding(p, kA, Source::libint, 1e-10, tag + ", nucleus on A");
    }
}

TEST(GiaoKernels, ShieldingGShellsAgainstClosedForm) {
  for (auto [La, Lb] : {std::pair{6, 1}, {1, 6}, {6, 2}, {4, 6}, {6, 6}}) {
    const PrimPair p = pair(La, Lb);
    check_shielding(p, kC, Source::closed_form, 1e-10,
                    "codes " + std::to_string(La) + "," + std::to_string(Lb));
  }
}

}  // namespace

namespace {

struct EdgeCase {
  const char* what;
  std::function<void()> check;
};

void run_cases(const std::vector<EdgeCase>& cases) {
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    work->nogiao = 0;
    c.check();
  }
  work->nogiao = 0;
}

void set_origin(const Vec3& O) {
  work->nogiao = 1;
  std::copy(O.begin(), O.end(), work->origin);
}

TEST(GiaoKernels, KernelEdgeCases) {
  run_cases({
      {"kind 3 with an s function on B is zero in a GIAO run",
       [] {
         for (int La : kCodes)
           for (double v : run(3, pair(La, 1))) {
             if (std::isnan(v)) break;
             EXPECT_EQ(v, 0.0) << La;
           }
       }},
      {"kind 3 in a no-GIAO run with B at the gauge origin keeps only (r - B) x nabla",
       [] {
         for (int La : kCodes)
           for (int Lb : kCodes) {
             const PrimPair p = pair(La, Lb);
             const std::vector<double> giao = run(3, p);
             set_origin(p.B);
             const std::vector<double> at_b = run(3, p);
             work->nogiao = 0;
             for (std::size_t k = 0; k < giao.size() && !std::isnan(giao[k]); ++k)
               EXPECT_EQ(at_b[k], giao[k]) << La << "," << Lb << " " << k;
           }
       }},
      {"kinds 4 and 5 take floor((la + lb + 4)/2) roots: p|s 2, s|s 2, p|p 3, sp|sp 3, d|s 3, "
       "f|d 4, i|i 8",
       [] {
         const int cases[][3] = {{2, 1, 2}, {1, 1, 2}, {2, 2, 3}, {3, 3, 3},
                                 {4, 1, 3}, {5, 4, 4}, {8, 8, 8}};
         for (const auto& c : cases)
           for (int kind : {4, 5}) {
             work->roots.NROOTS = 0;
             run(kind, pair(c[0], c[1]));
             EXPECT_EQ(work->roots.NROOTS, c[2])
                 << "codes " << c[0] << "," << c[1] << " kind " << kind;
           }
       }},
      {"kind 1 with selector 0 has the plain overlap in block 4 and the raised overlaps before it",
       [] {
         const PrimPair p = pair(4, 2);
         Shifted S({RefOp::overlap, {}, {}}, p, Source::libint);
         const int n = xal::ncomp(4) * xal::ncomp(2);
         EXPECT_LE(rel_diff(run(1, p, 0), raised_four(S), 4, n), 1e-13);
       }},
  });
}

// The s component of an sp shell takes the general path; with the same
// root count (the partner's l even) it equals the s shell bit for bit.
void expect_s_path_equals_sp(int other, bool s_on_bra) {
  const PrimPair s = s_on_bra ? pair(1, other) : pair(other, 1);
  const PrimPair sp = s_on_bra ? pair(3, other) : pair(other, 3);
  const std::vector<double> a = run(4, s), b = run(4, sp);
  const int no = xal::ncomp(other), n1 = no, n4 = 4 * no;
  for (int blk = 0; blk < 12; ++blk)
    for (int k = 0; k < no; ++k) {
      const double x = a[std::size_t(blk * n1 + k)];
      const double y = s_on_bra ? b[std::size_t(blk * n4 + k)] : b[std::size_t(blk * n4 + 4 * k)];
      EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << "partner " << other << " block " << blk + 1
                                                  << " element " << k << ": " << x << " " << y;
    }
}

TEST(GiaoKernels, ShieldingEdgeCases) {
  run_cases({
      {"s functions on both centres: Pi(l) = 4ab((A-B)_q I[e_p|0] - (A-B)_p I[e_q|0])",
       [] {
         const PrimPair p = pair(1, 1);
         Shifted I({RefOp::potential, {{1.0, kC}}, {}}, p, Source::libint);
         const std::vector<double> got = run(4, p);
         for (int l = 0; l < 3; ++l) {
           const int pd = (l + 1) % 3, q = (l + 2) % 3;
           const double want =
               4 * p.a * p.b *
               ((kA[std::size_t(q)] - kB[std::size_t(q)]) * I(unit(pd), {0, 0, 0})[0] -
                (kA[std::size_t(pd)] - kB[std::size_t(pd)]) * I(unit(q), {0, 0, 0})[0]);
           EXPECT_NEAR(got[std::size_t(9 + l)], want, 1e-13 * std::abs(want)) << l;
         }
       }},
      {"one-centre pair: the GIAO blocks 1-9 equal the no-GIAO blocks about that centre",
       [] {
         for (int La : kCodes)
           for (int Lb : kCodes) {
             PrimPair p = pair(La, Lb);
             p.B = p.A;
             const std::vector<double> giao = run(4, p);
             set_origin(p.A);
             const std::vector<double> about = run(4, p);
             work->nogiao = 0;
             const int n = xal::ncomp(La) * xal::ncomp(Lb);
             for (int k = 0; k < 12 * n; ++k)
               EXPECT_EQ(about[std::size_t(k)], giao[std::size_t(k)])
                   << La << "," << Lb << " " << k;
           }
       }},
      {"a GIAO run does not depend on the gauge origin",
       [] {
         const PrimPair p = pair(5, 3);
         std::copy(kO.begin(), kO.end(), work->origin);
         const std::vector<double> one = run(4, p);
         work->origin[0] = -7.0, work->origin[1] = 3.0, work->origin[2] = 11.0;
         EXPECT_EQ(run(4, p), one);
       }},
      {"the s path equals the general path bit for bit, on either side",
       [] {
         for (int other : {1, 4, 6}) {
           expect_s_path_equals_sp(other, true);
           expect_s_path_equals_sp(other, false);
         }
       }},
  });
}

class GiaoKernelStops : public xaltest::FreshJob {};

TEST_F(GiaoKernelStops, KindSelectorAndResultSize) {
  const PrimPair p = pair(2, 2);
  const int n = 9;
  std::vector<double> out(12 * n);
  const double sa = std::sqrt(p.a), sb = std::sqrt(p.b);
  struct Stop {
    const char* what;
    const char* text;
    std::function<void()> call;
  };
  const Stop stops[] = {
      {"kind 4 is not a moment kernel", "integral kind outside 1..3",
       [&] {
         xal::giaomom(*work, 2, 2, 4, 0, 0, p.a, p.b, sa, sb, 1.0, kA.data(), kB.data(), out.data(),
                      12 * n);
       }},
      {"selector 10", "operator selector outside 0..9",
       [&] {
         xal::giaomom(*work, 2, 2, 1, 10, 0, p.a, p.b, sa, sb, 1.0, kA.data(), kB.data(),
                      out.data(), 4 * n);
       }},
      {"kind 3 into fewer than 3 blocks", "result buffer too small",
       [&] {
         xal::giaomom(*work, 2, 2, 3, 0, 0, p.a, p.b, sa, sb, 1.0, kA.data(), kB.data(), out.data(),
                      3 * n - 1);
       }},
      {"kind 4 into fewer than 12 blocks", "result buffer too small",
       [&] {
         xal::giaoshd(*work, 2, 2, 4, 0, 0, p.a, p.b, sa, sb, 1.0, kA.data(), kB.data(), out.data(),
                      kC.data(), 11 * n);
       }},
  };
  for (const Stop& s : stops)
    EXPECT_NE(stop_output(s.call).find(s.text), std::string::npos) << s.what;
}

}  // namespace
