// The derivative-Fock pass and record routines and the response part of
// the Hessian on hand-made records against dense algebra:
//  FderPassPlan     the memory plan and the pass table (n = 10 with room
//                   for 4, room for all, exactly one atom, open shell, the
//                   symmetry scratch), one word short of one atom stops
//  FderRecords      the scalings, the moves between pass buffers and
//                   records (all, by list, read back, added to), the print
//  FderSymmetry     FderSymGen against images by signed permutation
//                   matrices, FderSymAvg as the group sum over all
//                   operations, a self-mapped element with sign -1 and +1;
//                   Den1SymGen (closed shell never touches ".dens1B")
//  HessResponse     HesCphfPair and HesCphfAll against the dense traces,
//                   HesCphfUnq (rows of the unique atoms, transposes,
//                   cleared blocks), FlagUnqAt; open and closed shell;
//                   WrScrDen0's record against den1u of each spin
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "derivatives/hessian/fderpass.h"
#include "derivatives/hessian/hesresp.h"
#include "derivatives/force/symops.h"
#include "derivatives/cphf/den1u.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "integrals/onel/symovl.h"
#include "tests/support/xaltest.h"

namespace xal {
namespace {

using Vec = std::vector<double>;

int tri0(int i, int j) {  // 0-based packed position, 1-based functions
  const int a = std::max(i, j), b = std::min(i, j);
  return a * (a - 1) / 2 + b - 1;
}

class FderFiles : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(200000);
    setival(key::nsym, 0);
  }
  std::mt19937 gen{77};
  Vec random(std::size_t n) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vec v(n);
    for (double& x : v) x = u(gen);
    return v;
  }
  void open_unit(int unit, const std::string& name, int words) {
    io::OpenSpec spec;
    spec.form = io::Form::Unformatted;
    spec.access = io::Access::Direct;
    spec.reclen = std::int64_t(words) * 8;
    ASSERT_EQ(io::open(unit, (dir / name).string(), spec), 0);
  }
  Vec record(int unit, int rec, int len) {
    Vec r(std::size_t(len), 0.0);
    slv_targets().rddirec(unit, rec, len, r.data());
    return r;
  }
  void put(int unit, int rec, const Vec& v) { slv_targets().wrdirec(unit, rec, int(v.size()), v.data()); }
  // lcore such that `words` words are free beyond the reserve.
  void free_words(long long words) {
    PoolWord f = 0;
    getmem(0, f);
    relmem(1);
    setival(key::lcore, int(f + 1000000 + words));
  }
};

// ---- pass plan ----------------------------------------------------------

class FderPassPlan : public FderFiles {};

TEST_F(FderPassPlan, PassesAndTables) {
  const int t = 50;  // ntri
  struct Case {
    const char* what;
    int idft, nsym;
    bool closed;
    int n;
    long long words;
    int npass, natpass;
    std::vector<int> table;
  };
  const Case cases[] = {
      {"n 10, room for 4", 0, 0, true, 10, 15 * t, 3, 4, {1, 4, 5, 8, 9, 10}},
      {"room for all", 0, 0, true, 10, 100 * t, 1, 10, {1, 10}},
      {"exactly one atom", 0, 0, true, 3, 6 * t, 3, 1, {1, 1, 2, 2, 3, 3}},
      {"open shell halves the room", 0, 0, false, 10, 27 * t, 3, 4, {1, 4, 5, 8, 9, 10}},
      {"symmetry scratch held back", 0, 3, true, 10, 21 * t, 3, 4, {1, 4, 5, 8, 9, 10}},
      {"no symmetry scratch for a functional", -5, 3, true, 10, 15 * t, 3, 4, {1, 4, 5, 8, 9, 10}},
      {"7 atoms, room for 3", 0, 0, true, 7, 12 * t, 3, 3, {1, 3, 4, 6, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setival(key::nsym, c.nsym);
    free_words(c.words);
    int np = 0, nap = 0;
    FderPasses(c.idft, c.closed, c.n, t, np, nap);
    EXPECT_EQ(np, c.npass);
    EXPECT_EQ(nap, c.natpass);
    std::vector<int> tab(2 * std::size_t(np));
    FderPassTab(c.n, nap, np, tab.data());
    EXPECT_EQ(tab, c.table);
  }
  EXPECT_EQ(xaltest::pool_requests(), 1);
}

TEST_F(FderPassPlan, OneWordShortOfOneAtomStops) {
  const int t = 50;
  struct Case {
    const char* what;
    bool closed;
    int nsym;
    long long needed;
  };
  for (const Case& c : {Case{"closed", true, 0, 6 * t}, Case{"open", false, 0, 9 * t},
                        Case{"closed with symmetry", true, 3, 12 * t}}) {
    SCOPED_TRACE(c.what);
    setival(key::nsym, c.nsym);
    free_words(c.needed - 1);
    int np = 0, nap = 0;
    const std::string out = stop_output([&] { FderPasses(0, c.closed, 4, t, np, nap); });
    EXPECT_NE(out.find("** Error no. 1 in Analytical Hessian Module **"), std::string::npos) << out;
    EXPECT_NE(out.find(" not enough memory to handle one atom in Fder"), std::string::npos) << out;
    EXPECT_NE(out.find(" needed = " + std::to_string(c.needed) + " available = " +
                       std::to_string(c.needed - 1)),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" increase declared memory by  = 1"), std::string::npos) << out;
    EXPECT_NE(out.find("stopped because of memory problem in hess2e1"), std::string::npos) << out;
    // One word more is enough.
    free_words(c.needed);
    FderPasses(0, c.closed, 4, t, np, nap);
    EXPECT_EQ(nap, 1);
    EXPECT_EQ(np, 4);
  }
  // The exit status (the stop closes the units: last).
  setival(key::nsym, 0);
  free_words(6 * t - 1);
  int np = 0, nap = 0;
  EXPECT_EQ(xaltest::expect_termination([&] { FderPasses(0, true, 4, t, np, nap); }).status, 1);
}

// ---- records ------------------------------------------------------------

class FderRecords : public FderFiles {};

TEST_F(FderRecords, ScalingMovesAndPrint) {
  const int ncf = 4, ntri = 10, nat = 3;
  const Vec F0 = random(3 * nat * ntri);
  // Scalings: diagonal twice as strong as off-diagonal.
  Vec C = F0, A = F0, B = F0;
  FderScaleC(ncf, nat, C.data(), 3.0);
  FderScaleU(ncf, nat, A.data(), B.data(), 3.0);
  for (int i = 1; i <= ncf; ++i)
    for (int j = 1; j <= i; ++j)
      for (int q = 0; q < 3 * nat; ++q) {
        const std::size_t w = std::size_t(tri0(i, j)) * 3 * nat + q;
        EXPECT_DOUBLE_EQ(C[w], F0[w] * (i == j ? 3.0 : 1.5));
        EXPECT_DOUBLE_EQ(A[w], F0[w] * (i == j ? 6.0 : 3.0));
        EXPECT_DOUBLE_EQ(B[w], F0[w] * (i == j ? 6.0 : 3.0));
      }
  // Pass atom p, component c, element e of the buffer = record's c-th
  // triangle at e.
  auto expect_record = [&](const Vec& rec, const Vec& F, int p) {
    for (int e = 0; e < ntri; ++e)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(rec[std::size_t(c * ntri + e)], F[std::size_t((e * nat + p) * 3 + c)]);
  };
  open_unit(61, "job.fock1", 3 * ntri);
  Vec scr(3 * ntri);
  FderWrAll(61, ntri, 2, 4, F0.data(), scr.data());
  for (int p = 0; p < nat; ++p) expect_record(record(61, p + 2, 3 * ntri), F0, p);
  const int list[] = {5, 1, 3};  // positions 1..3
  FderWrUnq(61, ntri, 1, 3, C.data(), scr.data(), list);
  for (int p = 0; p < nat; ++p) expect_record(record(61, list[p], 3 * ntri), C, p);
  Vec back(3 * nat * ntri, 7.0);
  FderRdUnq(61, ntri, 1, 3, back.data(), scr.data(), list);
  EXPECT_EQ(back, C);
  // Positions 2..3 of the list only.
  Vec two(6 * ntri, 0.0);
  FderRdUnq(61, ntri, 2, 3, two.data(), scr.data(), list);
  for (int e = 0; e < ntri; ++e)
    for (int p = 0; p < 2; ++p)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(two[std::size_t((e * 2 + p) * 3 + c)], C[std::size_t((e * nat + p + 1) * 3 + c)]);
  // Added to records 1..3.
  const Vec r1 = record(61, 1, 3 * ntri), r2 = record(61, 2, 3 * ntri), r3 = record(61, 3, 3 * ntri);
  FderAddRec(61, ntri, 1, 3, F0.data(), scr.data());
  const Vec* before[] = {&r1, &r2, &r3};
  for (int p = 0; p < nat; ++p) {
    const Vec got = record(61, p + 1, 3 * ntri);
    for (int e = 0; e < ntri; ++e)
      for (int c = 0; c < 3; ++c)
        EXPECT_DOUBLE_EQ(got[std::size_t(c * ntri + e)],
                         (*before[p])[std::size_t(c * ntri + e)] +
                             F0[std::size_t((e * nat + p) * 3 + c)]);
  }
  // The print of one atom: heading, rows of 1..ncf elements.
  Vec m(3 * 28, 0.0);
  for (int e = 0; e < 28; ++e) m[std::size_t(e)] = 0.5 + e, m[std::size_t(28 + e)] = -e, m[std::size_t(56 + e)] = 0.001 * e;
  open_unit(62, "job.over1", 3 * 28);
  put(62, 2, m);
  Vec scr7(84);
  FderPrint(62, 6, 2, 7, 28, scr7.data());
  const std::string out = output();
  EXPECT_NE(out.find("  Atom: 2 X-derivative Fock matrix is:\n     0.500000\n     1.500000    2.500000\n"),
            std::string::npos)
      << out;
  // Row 7 (elements 22..28): six values, then one on the next line (the
  // format's group repeated without the leading blank).
  EXPECT_NE(out.find("    21.500000   22.500000   23.500000   24.500000   25.500000   26.500000\n"
                     "   27.500000\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  Atom: 2 Y-derivative Fock matrix is:\n     0.000000\n    -1.000000   -2.000000\n"),
            std::string::npos);
  EXPECT_NE(out.find("  Atom: 2 Z-derivative Fock matrix is:"), std::string::npos);
}

// ---- symmetry -----------------------------------------------------------

// A C2v model: atom 1 on the z axis, atoms 2 and 3 exchanged by the C2 and
// the xz plane; s, px, py, pz on every atom. Operations (codes) 1 (x ->
// -x), 2 (y -> -y), 4 (C2z).
struct Model {
  static constexpr int na = 3, ncf = 12, ntri = 78;
  std::vector<int> codes{1, 2, 4};
  std::vector<int> symfun = std::vector<int>(7 * ncf, 0), symnu = std::vector<int>(na * 3, 0);
  Model() {
    for (int op = 0; op < 3; ++op) {
      int s[3];
      symop_signs(codes[std::size_t(op)], s[0], s[1], s[2]);
      for (int a = 1; a <= na; ++a) {
        const int b = (a == 1 || codes[std::size_t(op)] == 1) ? a : 5 - a;
        symnu[std::size_t(a - 1 + na * op)] = b;
        for (int t = 0; t < 4; ++t) {
          const int sign = t == 0 ? 1 : s[t - 1];
          symfun[std::size_t(op + 7 * (4 * (a - 1) + t))] = sign * (4 * (b - 1) + t + 1);
        }
      }
    }
  }
  // The image of one record under operation op by the signed permutation
  // P(|K|, k) = sign(K): M' = s_c P M P^T.
  Vec image(int op, const Vec& rec) const {
    int s[3];
    symop_signs(codes[std::size_t(op)], s[0], s[1], s[2]);
    std::vector<double> P(ncf * ncf, 0.0);
    for (int k = 1; k <= ncf; ++k) {
      const int K = symfun[std::size_t(op + 7 * (k - 1))];
      P[std::size_t((std::abs(K) - 1) + ncf * (k - 1))] = K < 0 ? -1.0 : 1.0;
    }
    Vec out(3 * ntri, 0.0);
    for (int c = 0; c < 3; ++c) {
      std::vector<double> M(ncf * ncf), T(ncf * ncf, 0.0), R(ncf * ncf, 0.0);
      for (int i = 1; i <= ncf; ++i)
        for (int j = 1; j <= ncf; ++j) M[std::size_t(i - 1 + ncf * (j - 1))] = rec[std::size_t(c * ntri + tri0(i, j))];
      for (int i = 0; i < ncf; ++i)
        for (int j = 0; j < ncf; ++j)
          for (int k = 0; k < ncf; ++k) T[std::size_t(i + ncf * j)] += P[std::size_t(i + ncf * k)] * M[std::size_t(k + ncf * j)];
      for (int i = 0; i < ncf; ++i)
        for (int j = 0; j < ncf; ++j)
          for (int k = 0; k < ncf; ++k) R[std::size_t(i + ncf * j)] += T[std::size_t(i + ncf * k)] * P[std::size_t(j + ncf * k)];
      for (int i = 1; i <= ncf; ++i)
        for (int j = 1; j <= i; ++j) out[std::size_t(c * ntri + tri0(i, j))] = s[c] * R[std::size_t(i - 1 + ncf * (j - 1))];
    }
    return out;
  }
};

class FderSymmetry : public FderFiles {
 protected:
  Model m;
  static double diff(const Vec& a, const Vec& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
  }
};

TEST_F(FderSymmetry, ImagesAndGroupSum) {
  const int t3 = 3 * Model::ntri;
  open_unit(61, "job.fock1", t3);
  std::vector<Vec> F;
  for (int a = 0; a < Model::na; ++a) F.push_back(random(std::size_t(t3)));
  Vec scr(2 * std::size_t(t3));
  // FderSymGen from unique atoms 1 and 2 (offset 1: records 2..4).
  for (int a = 0; a < Model::na; ++a) put(61, a + 2, F[std::size_t(a)]);
  const int unq[] = {1, 2};
  FderSymGen(61, 1, 3, Model::ncf, Model::ntri, Model::na, scr.data(), m.codes.data(),
             m.symfun.data(), m.symnu.data(), 2, unq);
  EXPECT_EQ(record(61, 2, t3), F[0]);  // self-mapped: left as computed
  EXPECT_EQ(record(61, 3, t3), F[1]);
  // Atom 3 is reached by codes 2 and 4; the last written wins.
  EXPECT_LE(diff(record(61, 4, t3), m.image(2, F[1])), 1e-14);
  EXPECT_GT(diff(m.image(1, F[1]), m.image(2, F[1])), 0.1);
  // FderSymAvg over the generators 1 and 2: every atom the sum over the
  // four operations of the images of the atom it maps onto.
  for (int a = 0; a < Model::na; ++a) put(61, a + 1, F[std::size_t(a)]);
  FderSymAvg(61, 2, Model::ncf, Model::ntri, Model::na, scr.data(), m.codes.data(),
             m.symfun.data(), m.symnu.data());
  for (int a = 1; a <= Model::na; ++a) {
    Vec want = F[std::size_t(a - 1)];
    for (int op = 0; op < 3; ++op) {
      const int b = m.symnu[std::size_t(a - 1 + Model::na * op)];
      const Vec im = m.image(op, F[std::size_t(b - 1)]);
      for (int e = 0; e < t3; ++e) want[std::size_t(e)] += im[std::size_t(e)];
    }
    EXPECT_LE(diff(record(61, a, t3), want), 1e-12) << "atom " << a;
  }
  // A self-mapped element: px px of atom 1 under code 1 keeps its sign
  // (doubled); px s changes sign (zero); y and z under x -> -x alike.
  const int ncf = Model::ncf, ntri = Model::ntri;
  Vec one(std::size_t(t3), 0.0);
  const int pxpx = tri0(2, 2), pxs = tri0(2, 1);
  for (int c = 0; c < 3; ++c) one[std::size_t(c * ntri + pxpx)] = 1.0, one[std::size_t(c * ntri + pxs)] = 1.0;
  put(61, 1, one);
  const int code1[] = {1};
  const std::vector<int> self(Model::na, 1);
  std::vector<int> fun1(7 * ncf);
  for (int k = 0; k < ncf; ++k) fun1[std::size_t(7 * k)] = m.symfun[std::size_t(7 * k)];
  const std::vector<int> nu1 = {1, 2, 3};
  FderSymAvg(61, 1, ncf, ntri, 1, scr.data(), code1, fun1.data(), nu1.data());
  const Vec got = record(61, 1, t3);
  // x: sign -1 of the axis times the functions' signs.
  EXPECT_DOUBLE_EQ(got[std::size_t(pxpx)], 0.0);
  EXPECT_DOUBLE_EQ(got[std::size_t(pxs)], 2.0);
  EXPECT_DOUBLE_EQ(got[std::size_t(ntri + pxpx)], 2.0);
  EXPECT_DOUBLE_EQ(got[std::size_t(ntri + pxs)], 0.0);
}

TEST_F(FderSymmetry, FirstOrderDensityImages) {
  const int t3 = 3 * Model::ntri;
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    io::close_all();
    open_unit(63, "job.dens1", t3);
    open_unit(64, "job.wens1", t3);
    if (!closed) open_unit(73, "job.dens1B", t3);
    std::vector<Vec> D, W, B;
    for (int a = 0; a < 2; ++a) {
      D.push_back(random(std::size_t(t3)));
      W.push_back(random(std::size_t(t3)));
      B.push_back(random(std::size_t(t3)));
      put(63, a + 1, D.back());
      put(64, a + 1, W.back());
      if (!closed) put(73, a + 1, B.back());
    }
    SetSymOps(3, m.codes.data());
    // Atom 3 the image of atom 2 under operation 2 (y -> -y).
    const int listall[] = {1, 2, -2}, listsym[] = {0, 0, 2};
    Vec b1(2 * std::size_t(t3)), b2(2 * std::size_t(t3)), b3(2 * std::size_t(t3));
    Den1SymGen(closed, m.symfun.data(), listall, listsym, 3, b1.data(), b2.data(), b3.data(),
               Model::ncf, Model::ntri);
    EXPECT_LE(diff(record(63, 3, t3), m.image(1, D[1])), 1e-15);
    EXPECT_LE(diff(record(64, 3, t3), m.image(1, W[1])), 1e-15);
    EXPECT_EQ(record(63, 2, t3), D[1]);
    if (!closed) EXPECT_LE(diff(record(73, 3, t3), m.image(1, B[1])), 1e-15);
    else EXPECT_FALSE(io::is_open(73));
  }
}

// ---- response part ------------------------------------------------------

class HessResponse : public FderFiles {
 protected:
  static constexpr int N = 3, ncf = 4, ntri = 10;
  std::vector<Vec> rec[6];  // fock1, over1, dens1, wens1, fock1B, dens1B
  const int units[6] = {61, 62, 63, 64, 71, 73};
  void fill(bool closed) {
    io::close_all();
    const char* names[6] = {"f1", "o1", "d1", "w1", "f1B", "d1B"};
    for (int f = 0; f < 6; ++f) {
      rec[f].clear();
      if (closed && f >= 4) continue;
      open_unit(units[f], std::string("job.") + names[f], 3 * ntri);
      for (int a = 1; a <= N; ++a) {
        rec[f].push_back(random(3 * ntri));
        put(units[f], a, rec[f].back());
      }
    }
  }
  // tr(P Q) of two packed matrices, through full squares.
  static double trace(const double* P, const double* Q) {
    double t = 0.0;
    for (int i = 1; i <= ncf; ++i)
      for (int j = 1; j <= ncf; ++j) t += P[tri0(i, j)] * Q[tri0(j, i)];
    return t;
  }
  // T(Ax, By) = tr(D_Ax F_By) - tr(W_Ax S_By) (+ tr(Db_Ax Fb_By)).
  Vec dense(bool closed) {
    const int n = 3 * N;
    Vec T(std::size_t(n * n), 0.0);
    for (int A = 0; A < N; ++A)
      for (int B = 0; B < N; ++B)
        for (int x = 0; x < 3; ++x)
          for (int y = 0; y < 3; ++y) {
            const auto c = [&](int f, int a, int k) { return rec[f][std::size_t(a)].data() + k * ntri; };
            double v = trace(c(2, A, x), c(0, B, y)) - trace(c(3, A, x), c(1, B, y));
            if (!closed) v += trace(c(5, A, x), c(4, B, y));
            T[std::size_t(3 * A + x + n * (3 * B + y))] = v;
          }
    return T;
  }
};

TEST_F(HessResponse, AgainstDenseTraces) {
  const int n = 3 * N;
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    fill(closed);
    const Vec T = dense(closed);
    const Vec H0 = random(std::size_t(n * n));
    Vec M = H0;  // H0 mirrored from its upper triangle
    for (int c = 0; c < n; ++c)
      for (int r = c + 1; r < n; ++r) M[std::size_t(r + n * c)] = H0[std::size_t(c + n * r)];
    // HesCphfAll without symmetry: the mirror plus the symmetrised traces.
    PoolWord ih = 0;
    getmem(n * n, ih);
    std::copy(H0.begin(), H0.end(), bl(ih));
    setival(key::lhess, int(ih));
    HesCphfAll(closed, N, ncf);
    double err = 0.0;
    for (int c = 0; c < n; ++c)
      for (int r = 0; r < n; ++r)
        err = std::max(err, std::abs(bl(ih)[r + n * c] - M[std::size_t(r + n * c)] -
                                     0.5 * (T[std::size_t(r + n * c)] + T[std::size_t(c + n * r)])));
    EXPECT_LE(err, 1e-12);
    relmem(1);
    EXPECT_EQ(xaltest::pool_requests(), 1);
    // HesCphfPair alone touches only the upper triangle.
    Vec H = H0;
    Vec b(6 * ntri * 4);
    HesCphfPair(closed, N, ntri, ncf, b.data(), b.data() + 6 * ntri, b.data() + 12 * ntri,
                b.data() + 18 * ntri, H.data());
    for (int c = 0; c < n; ++c)
      for (int r = c + 1; r < n; ++r) EXPECT_EQ(H[std::size_t(r + n * c)], H0[std::size_t(r + n * c)]);
    // HesCphfUnq with unique atoms 3 and 1 (in that order).
    const int unq[] = {3, 1};
    const int pos[N] = {2, 0, 1};  // place in the list, 0 none
    H = H0;
    Vec d(3 * ntri), w(3 * ntri), f(3 * ntri), s(3 * ntri);
    HesCphfUnq(closed, N, 2, unq, ncf, ntri, d.data(), w.data(), f.data(), s.data(), H.data());
    err = 0.0;
    for (int A = 0; A < N; ++A)
      for (int B = 0; B < N; ++B)
        for (int x = 0; x < 3; ++x)
          for (int y = 0; y < 3; ++y) {
            const std::size_t at = std::size_t(3 * A + x + n * (3 * B + y)),
                              tr = std::size_t(3 * B + y + n * (3 * A + x));
            double want = 0.0;
            // Diagonal blocks: their upper triangle mirrored.
            if (pos[A] && (!pos[B] || pos[A] < pos[B] || (A == B && x <= y)))
              want = M[at] + T[at];
            else if (pos[B])
              want = M[tr] + T[tr];
            err = std::max(err, std::abs(H[at] - want));
          }
    EXPECT_LE(err, 1e-12);
  }
  std::vector<int> flags(5, 9);
  const int list[] = {4, 2};
  FlagUnqAt(5, 2, list, flags.data());
  EXPECT_EQ(flags, (std::vector<int>{0, 1, 0, 1, 0}));
}

// Record 1 of ".screen": den1u's table (closed shell) and the sum of the
// alpha and beta tables (open shell), for shells {1}, {2, 3, 4}, {5}.
TEST_F(HessResponse, ScreeningRecordOfTheOrbitals) {
  const int ncs = 3, nf = 5;
  std::vector<int> inx(12 * ncs, 0);
  const int first[] = {1, 2, 5}, last[] = {1, 4, 5};
  for (int s = 0; s < ncs; ++s) inx[std::size_t(12 * s + 10)] = first[s] - 1, inx[std::size_t(12 * s + 9)] = last[s];
  PoolWord ictr = 0;
  getmem4(12 * ncs, ictr);
  std::span<int> t = pool_start_ints(ictr, 12 * ncs);
  std::copy(inx.begin(), inx.end(), t.begin());
  auto put = [&](std::string_view key, const Vec& v) {
    PoolWord i = 0;
    getmem(PoolWord(v.size()), i);
    std::copy(v.begin(), v.end(), bl(i));
    setival(key, int(i));
  };
  const Vec Ca = random(nf * nf), Cb = random(nf * nf);
  const Vec ea{-2.0, -1.0, -0.5, 0.3, 0.9}, eb{-1.8, -0.7, 0.1, 0.4, 1.2};
  put(key::lvec, Ca), put(key::lval, ea), put(key::lvecB, Cb), put(key::lvalB, eb);
  setival(key::nocc, 3);
  setival(key::noccB, 2);
  io::close_all();
  open_unit(69, "job.screen", ncs * ncs);
  Vec a(ncs * ncs), b(ncs * ncs);
  den1u(inx.data(), ncs, nf, 3, Ca.data(), ea.data(), a.data());
  den1u(inx.data(), ncs, nf, 2, Cb.data(), eb.data(), b.data());
  const int before = xaltest::pool_requests();
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    WrScrDen0(closed, int(ictr), nf, ncs);
    EXPECT_EQ(xaltest::pool_requests(), before);
    const Vec got = record(69, 1, ncs * ncs);
    for (int e = 0; e < ncs * ncs; ++e)
      EXPECT_DOUBLE_EQ(got[std::size_t(e)], a[std::size_t(e)] + (closed ? 0.0 : b[std::size_t(e)]));
  }
  EXPECT_GT(*std::max_element(a.begin(), a.end()), 0.0);
}

}  // namespace
}  // namespace xal
