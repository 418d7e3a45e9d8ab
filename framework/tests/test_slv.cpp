// Serial task layer: forwarding, the CPHF record loops and the per-atom DFT
// loops, run against test doubles of the routines they call.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using Rec = std::pair<int, int>;  // unit, record

// In-memory direct-access records and a log of every access.
struct FakeFiles {
  std::map<Rec, std::vector<double>> recs;
  std::vector<std::pair<char, Rec>> log;  // 'r' or 'w'
};
FakeFiles* files = nullptr;

void fake_rd(int unit, int rec, int n, double* a) {
  files->log.push_back({'r', {unit, rec}});
  const auto& v = files->recs.at({unit, rec});
  ASSERT_GE(int(v.size()), n) << "unit " << unit << " record " << rec;
  std::copy_n(v.begin(), n, a);
}
void fake_wr(int unit, int rec, int n, const double* a) {
  files->log.push_back({'w', {unit, rec}});
  files->recs[{unit, rec}] = std::vector<double>(a, a + n);
}

// Kernel doubles with simple, checkable results (n = 2, ntri = 3).
// trixyzmm: R_c(i) = A(i) + 10 S_c(1) + 100 F_c(1) for the 4 elements i.
void fake_trixyzmm(int n, int ntri, const double* A, const double* S, const double* F, double* R) {
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < n * n; ++i) R[c * n * n + i] = A[i] + 10 * S[c * ntri] + 100 * F[c * ntri];
}
struct Den1Call {
  bool closed;
  int nocc, keep;
  bool block;
  int nreq;
  const void* orb;
};
std::vector<Den1Call> den1_calls;
// D1(j) = F1(j) - S1(j); with keep the block gets 7 + F1(1).
void fake_den1(bool closed, int n, int ntri, int nocc, const xal::Den1Upd3SData& orb,
               const double* F1, const double* S1, double* D1, int keep, double* blk) {
  int nreq, nmark;
    xal::PoolWord lastw, avail, highw, basem1;
  xal::memstat(nreq, nmark, lastw, avail, highw, basem1);
  den1_calls.push_back({closed, nocc, keep, blk != nullptr, nreq, &orb});
  for (int j = 0; j < 3 * ntri; ++j) D1[j] = F1[j] - S1[j];
  if (keep)
    for (int j = 0; j < 3 * n * nocc; ++j) blk[j] = 7 + F1[0];
}
// out = in + F1, weighted = 2 F1 (closed) or 3 F1 (open).
std::vector<const void*> sand_mats;
void fake_sandxyz(bool closed, const xal::SandxyzData& m, const double* F1, const double* in,
                  double* out, double* w) {
  sand_mats.push_back(&m);
  for (int j = 0; j < 9; ++j) {
    out[j] = in[j] + F1[j];
    w[j] = (closed ? 2 : 3) * F1[j];
  }
}

class Slv : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    saved_ = xal::slv_targets();
    files = &fake_;
    den1_calls.clear();
    sand_mats.clear();
    auto& t = xal::slv_targets();
    t.rddirec = fake_rd;
    t.wrdirec = fake_wr;
    t.trixyzmm = fake_trixyzmm;
    t.Den1Upd3S = fake_den1;
    t.sandxyz = fake_sandxyz;
  }
  void TearDown() override {
    xal::slv_targets() = saved_;
    files = nullptr;
    FreshJob::TearDown();
  }
  // Packed x, y, z record of an atom on a unit: first element marks both.
  void put3(int unit, int rec, double first) {
    std::vector<double> v(9, 0.0);
    for (int c = 0; c < 3; ++c) v[std::size_t(3 * c)] = first + c;
    fake_.recs[{unit, rec}] = v;
  }
  const std::vector<double>& rec(int unit, int r) { return fake_.recs.at({unit, r}); }
  int writes_to(int unit) {
    int k = 0;
    for (const auto& [op, r] : fake_.log) k += op == 'w' && r.first == unit;
    return k;
  }
  FakeFiles fake_;
  xal::SlvTargets saved_{};
  // Never looked into by the layer; only its address travels.
  alignas(8) char opaque_[64]{};
  const xal::Den1Upd3SData& orb(int k = 0) {
    return *reinterpret_cast<const xal::Den1Upd3SData*>(opaque_ + k);
  }
  const xal::SandxyzData& mats(int k = 0) {
    return *reinterpret_cast<const xal::SandxyzData*>(opaque_ + k);
  }
  std::vector<double> s_{std::vector<double>(9)}, f_{std::vector<double>(9)},
      w3_{std::vector<double>(12)}, w1_{std::vector<double>(9)};
};

constexpr int kN = 2, kNtri = 3;

TEST_F(Slv, EmptyRangeTouchesNothing) {
  const std::vector<int> atoms = {1, 2};
  std::vector<double> a(18), b(18), c(18), d(18), wa(9), wb(9);
  xal::setival("vcd", 1);
  xal::slvcphfa(0, 2, 1, atoms, kN, kNtri, 1, orb(), s_, f_, w3_, w1_);
  xal::slvcphfb(0, 2, 1, atoms, kN, kNtri, 1, 1, orb(), orb(8), s_, f_, w3_, w1_);
  xal::slvcphfc(2, 1, atoms, kNtri, mats(), f_, a, b, wa);
  xal::slvcphfd(2, 1, atoms, kNtri, mats(), mats(8), f_, a, b, c, d, wa, wb);
  EXPECT_TRUE(fake_.log.empty());
  EXPECT_TRUE(den1_calls.empty());
  EXPECT_TRUE(sand_mats.empty());
  int nreq, nmark;
    xal::PoolWord lastw, avail, highw, basem1;
  xal::memstat(nreq, nmark, lastw, avail, highw, basem1);
  EXPECT_EQ(nreq, 0);
}

// Closed-shell right-hand sides of a batch of two positions (atoms 3 and 1),
// with and without the "vcd" coefficient records.
TEST_F(Slv, ClosedShellRightHandSides) {
  int st = 0;
  xal::allocwork(1000, st);
  ASSERT_EQ(st, 0);
  xal::meminit(0);
  int base = 0;
  xal::getmem(10, base);  // a job's pool always holds its first request
  const std::vector<int> atoms = {5, 3, 1};
  for (bool vcd : {false, true}) {
    fake_.recs.clear();
    fake_.log.clear();
    den1_calls.clear();
    if (vcd) xal::setival("vcd", 1);
    fake_.recs[{60, 1}] = {1, 2, 3, 4};
    for (int a : {1, 3}) {
      put3(61, a, 100.0 * a);  // fock1
      put3(62, a, 10.0 * a);   // over1
    }
    xal::slvcphfa(0, 2, 3, atoms, kN, kNtri, 1, orb(), s_, f_, w3_, w1_);
    ASSERT_EQ(den1_calls.size(), 2u);
    for (int k = 1; k <= 2; ++k) {
      const int a = atoms[std::size_t(k)];
      for (int c = 0; c < 3; ++c) {
        const auto& r = rec(60, 3 * k - 1 + c);
        for (int i = 0; i < 4; ++i)
          EXPECT_DOUBLE_EQ(r[std::size_t(i)], (i + 1) + 10 * (10.0 * a + c) + 100 * (100.0 * a + c))
              << "atom " << a << " component " << c;
      }
      const auto& d = rec(65, k);
      EXPECT_DOUBLE_EQ(d[0], 100.0 * a - 10.0 * a);
      EXPECT_DOUBLE_EQ(d[3], (100.0 * a + 1) - (10.0 * a + 1));
      const Den1Call& call = den1_calls[std::size_t(k - 1)];
      EXPECT_TRUE(call.closed);
      EXPECT_EQ(call.orb, &orb());
      EXPECT_EQ(call.keep, vcd ? 1 : 0);
      EXPECT_EQ(call.block, vcd);
      EXPECT_EQ(call.nreq, vcd ? 2 : 1);  // the coefficient block is the only new request
      if (vcd) {
        const auto& p = rec(79, k);
        ASSERT_EQ(p.size(), std::size_t(3 * kN * 1));
        EXPECT_DOUBLE_EQ(p[0], 7 + 100.0 * a);
      }
    }
    EXPECT_EQ(writes_to(79), vcd ? 2 : 0);
    int nreq, nmark;
    xal::PoolWord lastw, avail, highw, basem1;
    xal::memstat(nreq, nmark, lastw, avail, highw, basem1);
    EXPECT_EQ(nreq, 1);  // the block is released
  }
}

TEST_F(Slv, OpenShellRightHandSides) {
  // Batch of three positions; record 3nb+2 = 11 of .brill holds the beta product.
  const std::vector<int> atoms = {2, 4, 6};
  fake_.recs[{60, 1}] = {1, 1, 1, 1};
  fake_.recs[{60, 11}] = {5, 5, 5, 5};
  for (int a : atoms) {
    put3(61, a, 100.0 * a);
    put3(71, a, 1000.0 * a);
    put3(62, a, 10.0 * a);
  }
  xal::slvcphfb(0, 1, 3, atoms, kN, kNtri, 2, 1, orb(), orb(8), s_, f_, w3_, w1_);
  for (int k = 1; k <= 3; ++k) {
    const double a = atoms[std::size_t(k - 1)];
    // The products enter doubled.
    EXPECT_DOUBLE_EQ(rec(60, 3 * k - 1)[0], 2 * 1 + 10 * (10 * a) + 100 * (100 * a));
    EXPECT_DOUBLE_EQ(rec(60, 9 + 3 * k + 2)[0], 2 * 5 + 10 * (10 * a + 2) + 100 * (1000 * a + 2));
    EXPECT_DOUBLE_EQ(rec(65, k)[0], 100 * a - 10 * a);
    EXPECT_DOUBLE_EQ(rec(75, k)[0], 1000 * a - 10 * a);
  }
  ASSERT_EQ(den1_calls.size(), 6u);
  EXPECT_FALSE(den1_calls[0].closed);
  EXPECT_EQ(den1_calls[0].nocc, 2);
  EXPECT_EQ(den1_calls[0].orb, &orb());
  EXPECT_EQ(den1_calls[1].nocc, 1);
  EXPECT_EQ(den1_calls[1].orb, &orb(8));
  EXPECT_EQ(writes_to(79), 0);
}

TEST_F(Slv, FirstOrderDensities) {
  const std::vector<int> atoms = {9, 4, 7};
  std::vector<double> ina(18), inb(18), outa(18), outb(18), wa(9), wb(9);
  for (int j = 0; j < 18; ++j) {
    ina[std::size_t(j)] = j;
    inb[std::size_t(j)] = 50 + j;
  }
  for (int a : {4, 7}) {
    put3(61, a, 100.0 * a);
    put3(71, a, 1000.0 * a);
  }
  // Closed shell: positions 2..3 use slices 1 and 2 of the batch arrays.
  xal::slvcphfc(2, 3, atoms, kNtri, mats(), f_, ina, outa, wa);
  for (int k = 1; k <= 2; ++k) {
    const int a = atoms[std::size_t(k)];
    const std::size_t off = std::size_t(9 * (k - 1));
    EXPECT_DOUBLE_EQ(rec(63, a)[3], ina[off + 3] + 100.0 * a + 1);
    EXPECT_DOUBLE_EQ(outa[off + 3], ina[off + 3] + 100.0 * a + 1);
    EXPECT_DOUBLE_EQ(rec(64, a)[0], 2 * 100.0 * a);
  }
  // Open shell: .wens1 gets the sum of both spins' weighted parts.
  fake_.recs.erase({63, 4});
  xal::slvcphfd(2, 2, atoms, kNtri, mats(), mats(8), f_, ina, outa, inb, outb, wa, wb);
  EXPECT_DOUBLE_EQ(rec(63, 4)[0], ina[0] + 400);
  EXPECT_DOUBLE_EQ(rec(73, 4)[0], inb[0] + 4000);
  EXPECT_DOUBLE_EQ(rec(64, 4)[0], 3 * 400.0 + 3 * 4000.0);
  ASSERT_EQ(sand_mats.size(), 4u);
  EXPECT_EQ(sand_mats[2], &mats());
  EXPECT_EQ(sand_mats[3], &mats(8));
}

TEST_F(Slv, ShortWorkArrayStops) {
  // w1 must hold 3 ntri (9) doubles, more than n*n (4).
  std::vector<double> w1(4);
  const std::vector<int> atoms = {1};
  const auto t = xaltest::expect_termination(
      [&] { xal::slvcphfa(0, 1, 1, atoms, kN, kNtri, 1, orb(), s_, f_, w3_, w1); });
  EXPECT_EQ(t.status, 1);
  EXPECT_TRUE(fake_.log.empty());
}

// Per-atom DFT loops: atom order and the position flag on entry.
std::vector<std::pair<int, int>> dft_calls;
char dft_kind = 0;
template <char K, class A>
void fake_dft(A&, int atom, int& flag) {
  dft_kind = K;
  dft_calls.push_back({atom, flag});
  if (flag == 1) flag = 0;  // the callee's first-atom work
}

TEST_F(Slv, DftAtomLoopsPositionFlag) {
  auto& t = xal::slv_targets();
  t.DFTFockC = fake_dft<'C', xal::DFTFockArgs>;
  t.DFTFockU = fake_dft<'U', xal::DFTFockArgs>;
  t.DFTNMRC = fake_dft<'N', xal::DFTNMRCArgs>;
  const std::vector<int> atoms = {4, 2, 8};
  using Calls = std::vector<std::pair<int, int>>;
  const std::vector<std::pair<int, Calls>> cases = {
      {0, {}},
      {1, {{4, 1}}},
      {2, {{4, 1}, {2, -1}}},
      {3, {{4, 1}, {2, 0}, {8, -1}}},
  };
  auto& fa = *reinterpret_cast<xal::DFTFockArgs*>(opaque_);
  auto& na = *reinterpret_cast<xal::DFTNMRCArgs*>(opaque_);
  for (const auto& [n, expected] : cases) {
    for (char kind : {'C', 'U', 'N'}) {
      dft_calls.clear();
      dft_kind = 0;
      if (kind == 'N')
        xal::slvdftnmr(na, n, atoms);
      else
        xal::slvdftfk(fa, n, atoms, kind == 'C');
      EXPECT_EQ(dft_calls, expected) << n << " atoms, kind " << kind;
      if (n > 0) {
        EXPECT_EQ(dft_kind, kind);
      }
    }
  }
}

// Forwarders reach their routine with the caller's block and the slice.
struct Hit {
  const void* block = nullptr;
  int first = -1, count = -1;
  const char* name = nullptr;
};
Hit hit;
template <class A>
void rec1(A& a) {
  hit = {&a, -1, -1, "plain"};
}
template <class A>
void rec3(A& a, int f, int c) {
  hit = {&a, f, c, "slice"};
}

TEST_F(Slv, ForwardersPassBlockAndSlice) {
  auto& t = xal::slv_targets();
  t.inton = rec1;
  t.int_store = rec1;
  t.int_fock = rec1;
  t.fockdrv = rec3;
  t.ftc_coulomb = rec1;
  t.ftc_sharpsetup = rec1;
  t.ftc_splitbas = rec1;
  t.ftc_gradsetup = rec1;
  t.Force2e = rec3;
  t.ftc_gradient = rec1;
  t.DerFockG1 = rec3;
  t.hes2eD0G2 = rec3;
  t.giao2e = rec3;
  t.cph2drv = rec1;
  t.nmrorbcon = rec1;
  t.PROPMAIN = rec1;
  void* p = opaque_;
  auto as = [p](auto* tag) -> decltype(*tag) { return *reinterpret_cast<decltype(tag)>(p); };
  struct Case {
    const char* name;
    std::function<void()> call;
    bool slice;
  };
  const std::vector<Case> cases = {
      {"slvinton", [&] { xal::slvinton(as((xal::IntonArgs*)nullptr)); }, false},
      {"slvfock1", [&] { xal::slvfock1(as((xal::IntStoreArgs*)nullptr), 5); }, false},
      {"slvintf", [&] { xal::slvintf(as((xal::IntFockArgs*)nullptr), 5); }, false},
      {"slvfock", [&] { xal::slvfock(as((xal::FockdrvArgs*)nullptr)); }, true},
      {"slvftc", [&] { xal::slvftc(as((xal::FtcCoulombArgs*)nullptr)); }, false},
      {"slvcomprc", [&] { xal::slvcomprc(as((xal::FtcSharpSetupArgs*)nullptr)); }, false},
      {"slvmultp", [&] { xal::slvmultp(as((xal::FtcSplitbasArgs*)nullptr)); }, false},
      {"slvsharp", [&] { xal::slvsharp(as((xal::FtcGradSetupArgs*)nullptr)); }, false},
      {"slvftcf", [&] { xal::slvftcf(as((xal::Force2eArgs*)nullptr)); }, true},
      {"slvftcg", [&] { xal::slvftcg(as((xal::FtcGradientArgs*)nullptr)); }, false},
      {"slvdfock", [&] { xal::slvdfock(as((xal::DerFockG1Args*)nullptr)); }, true},
      {"slvhess2", [&] { xal::slvhess2(as((xal::Hes2eD0G2Args*)nullptr)); }, true},
      {"slvgiao", [&] { xal::slvgiao(as((xal::Giao2eArgs*)nullptr)); }, true},
      {"slvcph2", [&] { xal::slvcph2(as((xal::Cph2drvArgs*)nullptr)); }, false},
      {"slvnmrc", [&] { xal::slvnmrc(as((xal::NmrOrbconArgs*)nullptr)); }, false},
      {"slvprop", [&] { xal::slvprop(as((xal::PropmainArgs*)nullptr)); }, false},
  };
  for (const auto& c : cases) {
    hit = {};
    c.call();
    EXPECT_EQ(hit.block, p) << c.name;
    if (c.slice) {
      EXPECT_EQ(hit.first, 0) << c.name;
      EXPECT_EQ(hit.count, 0) << c.name;
    } else {
      EXPECT_EQ(hit.first, -1) << c.name;
    }
  }
}

// The services lower modules reach through the layer get the caller's
// arguments in their order.
std::vector<int> service_args;
TEST_F(Slv, ServiceForwardersPassArguments) {
  auto& t = xal::slv_targets();
  t.symimg = [](bool reuse) { service_args = {reuse ? 1 : 0}; };
  t.ldcommon_basis = [](int ncs, int ibas, int nsh) { service_args = {ncs, ibas, nsh}; };
  xal::slvsymimg(true);
  EXPECT_EQ(service_args, std::vector<int>{1});
  xal::slvsymimg(false);
  EXPECT_EQ(service_args, std::vector<int>{0});
  xal::slvldbasis(7, 301, 19);
  EXPECT_EQ(service_args, (std::vector<int>{7, 301, 19}));
}

// The table the program installs holds the working exchange-correlation
// NMR routine, which the forwarder reaches (no stand-in is left).
TEST_F(Slv, ProgramTableHoldsTheNmrRoutine) {
  EXPECT_EQ(saved_.DFTNMRC, &xal::DFTNMRC);
}

TEST_F(Slv, EmptyHooksHaveNoEffect) {
  const std::string before = output();
  double x[2] = {1, 2};
  xal::slvstop();
  xal::slvreduce(x, 2);
  xal::slvtask(11);
  xal::slvmem(1, 2, 3);
  xal::slvsync(-1);
  xal::slvna(1, 2, 3);
  xal::slvflag(4);
  xal::slvtwel();
  xal::slvintst(1, 2, 3);
  xal::slvdone();
  xal::slvreduce(1.0, 2, 3);
  xal::slvdftgr();
  xal::slvdftcp();
  xal::slvdftcp2();
  xal::slvnmra(x);
  xal::slvnmrb(x);
  xal::slvcosrd(x, x);
  xal::slvcosrep();
  xal::slvcospot();
  xal::slvcosh0();
  xal::slvcosdp();
  EXPECT_EQ(output(), before);
  EXPECT_DOUBLE_EQ(x[0] + x[1], 3.0);
}

// The record I/O the loops use by default, on a real direct-access file.
TEST_F(Slv, DirectRecordsRoundTripAndErrors) {
  xal::slv_targets() = saved_;  // the table the program installs
  xal::io::OpenSpec spec;
  spec.status = xal::io::Status::Replace;
  spec.form = xal::io::Form::Unformatted;
  spec.access = xal::io::Access::Direct;
  spec.reclen = 3 * 8;
  ASSERT_EQ(xal::io::open(61, (dir / "job.fock1").string(), spec), 0);
  const double a[3] = {1.5, -2.0, 3.25};
  double b[3] = {};
  xal::wrdirec(61, 4, 3, a);
  xal::rddirec(61, 4, 3, b);
  EXPECT_EQ(std::vector<double>(b, b + 3), std::vector<double>(a, a + 3));
  const auto t = xaltest::expect_termination([&] { xal::rddirec(62, 1, 3, b); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(read_file("out.txt").find("cannot read record 1 of unit 62"), std::string::npos);
}

}  // namespace
