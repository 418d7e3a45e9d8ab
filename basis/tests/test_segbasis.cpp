// Basis segmentation.
//  SegLsh: an sp shell becomes an s and a p shell (new records, order, map),
//    the saved keys, the caller's densities permuted, RestLsh.
//  SegGcsh: a general contraction becomes one shell per contraction.
//  Perm: PermTri and PermRows against their defining relations.
#include <gtest/gtest.h>

#include <vector>

#include "basis/basis.h"
#include "basis/segbasis.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "jobfiles/matstore.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;

struct ShellSpec {
  int type, atom, nprim, ngc;
};

class Seg : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    int st = 0;
    allocwork(100000, st);
    meminit(0);
    matreset();
    int inuc = 0;
    getmem(10, inuc);
    double* r = bl(inuc);
    r[0] = 8;
    set_atom_label(r, "o");
    r[5] = 1;
    r[8] = 1.8;
    set_atom_label(r + 5, "h");
    setival("inuc", inuc);
    setival("na", 2);
  }
  // Tables in the pool; primitive p gets exponent 10 + p, word 2 + c the
  // coefficient (c + 1) + p / 100 and its atom's z in word 13.
  void tables(const std::vector<ShellSpec>& spec) {
    int nsh = 0, ncf = 0, nbf = 0;
    for (const auto& c : spec) {
      nsh += c.nprim;
      ncf += kShellFuncs[std::size_t(c.type - 1)] * (c.ngc + 1);
      nbf += kShellFuncs[std::size_t(c.type - 1)] * c.nprim;
    }
    int ibas = 0, ictr = 0;
    getmem(13 * nsh, ibas);
    getmem4(12 * int(spec.size()), ictr);
    int* inx = pool_ints(ictr, 12 * PoolWord(spec.size())).data();
    double* b = bl(ibas);
    std::fill(b, b + 13 * nsh, 0.0);
    int p = 0, f = 0;
    for (std::size_t s = 0; s < spec.size(); ++s) {
      int* r = inx + 12 * s;
      std::fill(r, r + 12, 0);
      r[0] = p;
      r[1] = spec[s].atom;
      r[2] = kShellFuncs[std::size_t(spec[s].type - 1)];
      r[3] = spec[s].ngc;
      r[10] = f;
      f += r[2] * (r[3] + 1);
      r[9] = f;
      r[11] = spec[s].type;
      for (int k = 0; k < spec[s].nprim; ++k, ++p) {
        b[13 * p] = 10 + p + 1;
        for (int c = 0; c < 9; ++c) b[13 * p + 1 + c] = c + 1 + (p + 1) / 100.0;
        b[13 * p + 12] = spec[s].atom == 2 ? 1.8 : 0.0;
      }
      r[4] = p;
    }
    setival("ibas", ibas);
    setival("ictr", ictr);
    setival("ncs", int(spec.size()));
    setival("nsh", nsh);
    setival("ncf", ncf);
    setival("nbf", nbf);
  }
  // The shell table at `index` as the store's shell count describes it.
  static int* ints(int index) { return pool_ints(index, 12 * PoolWord(getivalf("ncs"))).data(); }
  int word(int s, int w) const { return ints(getivalf("ictr"))[12 * (s - 1) + w - 1]; }
  double prim(int p, int w) const { return bl(getivalf("ibas"))[13 * (p - 1) + w - 1]; }
};

TEST_F(Seg, SegLshSplitsSpShells) {
  // O s3, O l3, H s2, H s2: ten primitive records.
  tables({{1, 1, 3, 0}, {3, 1, 3, 0}, {1, 2, 2, 0}, {1, 2, 2, 0}});
  const int ictr0 = getivalf("ictr"), ibas0 = getivalf("ibas");
  int ictr = ictr0, flag = -1;
  SegLsh(true, bl(), ints(ictr0), ictr, flag, "basiss");
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(ictr, getivalf("ictr"));
  EXPECT_EQ(getivalf("ncs"), 5);
  EXPECT_EQ(getivalf("nsh"), 13);
  EXPECT_EQ(getivalf("ncs_lsh"), 4);
  EXPECT_EQ(getivalf("nsh_lsh"), 10);
  EXPECT_EQ(getivalf("ibas_lsh"), ibas0);
  EXPECT_EQ(getivalf("ictr_lsh"), ictr0);
  // Order: O s, O s (of the sp shell), H s, H s, then the p shell, whose
  // records are 11-13 with the exponents and the p coefficients.
  const int type[5] = {1, 1, 1, 1, 2}, atom[5] = {1, 1, 2, 2, 1}, first[5] = {0, 3, 6, 8, 10};
  for (int s = 1; s <= 5; ++s) {
    EXPECT_EQ(word(s, 12), type[s - 1]) << s;
    EXPECT_EQ(word(s, 2), atom[s - 1]) << s;
    EXPECT_EQ(word(s, 1), first[s - 1]) << s;
  }
  EXPECT_EQ(word(5, 5), 13);
  EXPECT_EQ(word(5, 11), 4);
  EXPECT_EQ(word(5, 10), 7);
  for (int p = 11; p <= 13; ++p) {
    EXPECT_DOUBLE_EQ(prim(p, 1), 10 + (p - 7));
    EXPECT_DOUBLE_EQ(prim(p, 2), 2 + (p - 7) / 100.0);
    EXPECT_DOUBLE_EQ(prim(p, 3), 0.0);
  }
  EXPECT_DOUBLE_EQ(prim(5, 2), 1.05);
  EXPECT_DOUBLE_EQ(prim(5, 3), 0.0);
}

TEST_F(Seg, SegLshPermutesTheCallersDensitiesAndRestores) {
  tables({{3, 1, 1, 0}, {1, 2, 1, 0}});  // functions: O s, O px py pz, H s
  const int ncf = 5;
  int ld = 0, ldb = 0;
  getmem(ncf * (ncf + 1) / 2, ld);
  getmem(ncf * (ncf + 1) / 2, ldb);
  for (int k = 0; k < 15; ++k) bl(ld)[k] = bl(ldb)[k] = k + 1;
  setival("ldensi", ld);
  setival("ldensB", ldb);
  setival("SymFunPr", 11);
  setival("SymShPr", 12);
  const int ictr0 = getivalf("ictr");
  int ictr = ictr0, flag = 0;
  SegLsh(false, bl(), ints(ictr0), ictr, flag, "forces");
  // New order O s, H s, O p: old functions 1, 2-4, 5 go to 1, 3-5, 2.
  const int map[5] = {1, 3, 4, 5, 2};
  auto at = [](int i, int j) { return i >= j ? i * (i - 1) / 2 + j - 1 : j * (j - 1) / 2 + i - 1; };
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= i; ++j) {
      EXPECT_DOUBLE_EQ(bl(ld)[at(map[i - 1], map[j - 1])], at(i, j) + 1) << i << " " << j;
      EXPECT_DOUBLE_EQ(bl(ldb)[at(map[i - 1], map[j - 1])], at(i, j) + 1) << i << " " << j;
    }
  EXPECT_EQ(getivalf("sfpr_sp"), 11);
  EXPECT_EQ(getivalf("sspr_sp"), 12);
  RestLsh(bl(), ictr, flag);
  EXPECT_EQ(ictr, ictr0);
  EXPECT_EQ(getivalf("ncs"), 2);
  EXPECT_EQ(getivalf("nsh"), 2);
  EXPECT_EQ(getivalf("SymFunPr"), 11);
}

TEST_F(Seg, SegGcshOneShellPerContraction) {
  tables({{1, 1, 6, 1}, {2, 1, 1, 0}});
  const int ictr0 = getivalf("ictr");
  int ictr = ictr0, flag = -1;
  SegGcsh(true, bl(), ints(ictr0), ictr, flag, "basiss");
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(getivalf("ncs"), 3);
  EXPECT_EQ(getivalf("nsh"), 13);
  EXPECT_EQ(getivalf("ncs_gcsh"), 2);
  EXPECT_EQ(getivalf("ictr_gcs"), ictr0);
  // s (first contraction), s (second), p; the second s shell's records
  // were written after the p shell's.
  const int type[3] = {1, 1, 2}, first[3] = {0, 7, 6}, ngc[3] = {0, 0, 0};
  for (int s = 1; s <= 3; ++s) {
    EXPECT_EQ(word(s, 12), type[s - 1]);
    EXPECT_EQ(word(s, 1), first[s - 1]);
    EXPECT_EQ(word(s, 4), ngc[s - 1]);
    EXPECT_EQ(word(s, 5) - word(s, 1), s == 3 ? 1 : 6);
  }
  for (int p = 8; p <= 13; ++p) {
    EXPECT_DOUBLE_EQ(prim(p, 1), 10 + (p - 7));
    EXPECT_DOUBLE_EQ(prim(p, 2), 2 + (p - 7) / 100.0);
    EXPECT_DOUBLE_EQ(prim(p, 3), 0.0);
  }
  EXPECT_DOUBLE_EQ(prim(1, 2), 1.01);
  EXPECT_GT(getivalf("SymFunPr"), 0);  // images rebuilt for this caller too
}

TEST_F(Seg, NothingToSegment) {
  tables({{1, 1, 2, 0}, {2, 2, 1, 0}});
  const int ictr0 = getivalf("ictr");
  int ictr = ictr0, flag = -1;
  SegGcsh(true, bl(), ints(ictr0), ictr, flag, "forces");
  EXPECT_EQ(flag, 0);
  SegLsh(true, bl(), ints(ictr0), ictr, flag, "forces");
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(ictr, ictr0);
  EXPECT_EQ(getivalf("ncs"), 2);
  int have = 1;
  ivalex("ncs_gcsh", have);
  EXPECT_EQ(have, 0);
}

TEST(Perm, TriangleAndRows) {
  const int n = 4, map[4] = {3, 1, 4, 2};
  std::vector<double> tri(10), sc(16), sq(16);
  auto at = [](int i, int j) { return i >= j ? i * (i - 1) / 2 + j - 1 : j * (j - 1) / 2 + i - 1; };
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) tri[std::size_t(at(i, j))] = 10 * i + j;
  for (int k = 0; k < 16; ++k) sq[std::size_t(k)] = k;
  const std::vector<double> tri0 = tri, sq0 = sq;
  PermTri(map, n, tri.data(), sc.data());
  PermRows(map, n, sq.data(), sc.data());
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      EXPECT_EQ(tri[std::size_t(at(map[i - 1], map[j - 1]))], tri0[std::size_t(at(i, j))]);
      // Column i, row j of the square (by columns).
      EXPECT_EQ(sq[std::size_t((i - 1) * n + map[j - 1] - 1)], sq0[std::size_t((i - 1) * n + j - 1)]);
    }
}

}  // namespace
