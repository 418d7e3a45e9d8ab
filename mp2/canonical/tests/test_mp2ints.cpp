// The MP2 integral routes over the pair-list driver.
//  Mp2Ints.SmallRouteMatchesLibint  every shell pair (ics >= kcs) in strips
//      (whole shells, single functions, halves): X(l, j, k, i) thresh against
//      libint2 where the quartet was computed, every dropped quartet at most
//      thresh, the j and l lists ascending and exact, untouched columns
//      left as they were, the integral count; H2O/cc-pVDZ, CH2O/6-31G*,
//      general contractions (two and four parts), a d and an f shell, both
//      routes
//  Mp2Ints.RoutesAgree              the large route's compact X through its
//      lists equals the small route's X bit for bit, straight from the
//      batches (X room to spare) and packed (X room just above its size);
//      its lists in order of first appearance over the records; also with
//      screening maxima that drop the quartets of half the l shells
//  Mp2Ints.NothingComputed          no super-block, no batch: counts 0,
//      lists empty, X and the large route's lists untouched
//  Mp2Ints.Dumps                    print level -1: the dump of both routes,
//      the running total over calls; level 0 prints nothing
//  Mp2Ints.Overflow                 a value, record or X size equal to its
//      room stops with the three lines and "overflow"; one more fits
//  Mp2Ints.ShellSizeAndBlockingTime shsize, timeblks over two calls
//  Mp2Screening.LocalisedWater      screening maxima from the localised
//      orbitals of an SCF of water: where computed X agrees with libint2; a
//      dropped quartet's integrals times the square root of its maximum
//      stay below thresh
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/setup/settings.h"
#include "mp2/canonical/intlmp2b.h"
#include "mp2/canonical/mp2blkset.h"
#include "mp2/canonical/mp2intsml.h"
#include "framework/cards.h"
#include "framework/keys.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/twotask.h"
#include "jobfiles/tapes.h"
#include "tests/support/driver_run.h"
#include "tests/support/libint_ref.h"
#include "tests/support/refmols.h"
#include "tests/support/xaltest.h"

namespace {

using xaltest::Molecule;
using Vec = std::vector<double>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Molecule water() { return xaltest::water_ccpvdz(); }
Molecule water_general() { return xaltest::water_ccpvdz(true); }
// Water cc-pVDZ with a spherical f shell on oxygen: (d f| classes.
Molecule water_f() {
  Molecule m = xaltest::water_ccpvdz();
  m.shells.push_back({6, 1, {0.9}, {{1.0}}});
  return m;
}

class Mp2Ints : public xaltest::MoleculeTask {
 protected:
  xal::Mp2Routes routes;
  Vec ref;      // (ab|cd), ncf^4
  Vec D;        // the screening maxima, ncs x ncs
  double thr = 0.0;

  void setup(const Molecule& m, int route, double t) {
    lay_out(m);
    thr = t;
    task(route, thr);
    ref = reference();
    D.assign(size_t(ncs * ncs), 1.0);
  }
  double eri(int a, int b, int c, int d) const {  // 1-based functions
    return ref[((size_t(a - 1) * ncf + size_t(b - 1)) * ncf + size_t(c - 1)) * ncf + size_t(d - 1)];
  }
  double schwarz(int a, int b) const {
    const int hi = std::max(a, b), lo = std::min(a, b);
    return xal::pool_doubles(xal::twelcom.schwarz, ncs * ncs)[size_t(hi - 1) + size_t(ncs) * size_t(lo - 1)];
  }
  // Whether the driver computes the shell quartet (ics j | kcs l): its
  // Schwarz bound with the screening maximum of the partners.
  bool computed(int ics, int j, int kcs, int l) const {
    return schwarz(ics, j) * D[size_t(j - 1) + size_t(ncs) * size_t(l - 1)] * schwarz(kcs, l) >=
           thr * thr;
  }
  int first(int s) const { return word(s, 11) + 1; }
  int last(int s) const { return word(s, 10); }
};

// Strips of a shell's functions: whole, single functions, or two halves.
enum class Strips { whole, single, halves };
std::vector<std::array<int, 2>> strips(int f1, int f2, Strips how) {
  if (how == Strips::whole || f1 == f2) return {{f1, f2}};
  if (how == Strips::halves) {
    const int m = (f1 + f2) / 2;
    return {{f1, m}, {m + 1, f2}};
  }
  std::vector<std::array<int, 2>> v;
  for (int f = f1; f <= f2; ++f) v.push_back({f, f});
  return v;
}

struct ValueCase {
  const char* name;
  Molecule (*mol)();
  int route;
  Strips how;
  double thr, tol;
};

TEST_F(Mp2Ints, SmallRouteMatchesLibint) {
  // At 1e-14 the errors are those of the integrals themselves (largest
  // 3.2e-13 in the driver's test); at 1e-6 the primitive screening's
  // (below 100 thresh, the driver's test).
  const ValueCase cases[] = {
      {"water cc-pVDZ", water, 1, Strips::whole, 1e-14, 1e-12},
      {"water cc-pVDZ", water, 2, Strips::single, 1e-14, 1e-12},
      {"formaldehyde 6-31G*", xaltest::formaldehyde_631gs, 1, Strips::halves, 1e-14, 1e-12},
      {"formaldehyde 6-31G*", xaltest::formaldehyde_631gs, 2, Strips::whole, 1e-14, 1e-12},
      {"water general contractions", water_general, 2, Strips::halves, 1e-14, 1e-12},
      {"water general contractions", water_general, 1, Strips::single, 1e-14, 1e-12},
      {"water with an f shell", water_f, 1, Strips::whole, 1e-14, 1e-12},
      {"formaldehyde 6-31G*, screening", xaltest::formaldehyde_631gs, 2, Strips::whole, 1e-6, 1e-4},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " route " + std::to_string(c.route));
    setup(c.mol(), c.route, c.thr);
    const bool gc = std::any_of(mol.shells.begin(), mol.shells.end(),
                                [](const xaltest::ShellSpec& s) { return s.coef.size() > 1 && s.type != 3; });
    double worst = 0.0, dropped = 0.0;
    const size_t nf = size_t(ncf);
    std::vector<int> jl(nf), ll(nf), cols(nf);
    for (int ics = 1; ics <= ncs; ++ics)
      for (int kcs = 1; kcs <= ics; ++kcs) {
        // The expected count (each unordered pair of pairs once for equal
        // shells) and lists.
        std::int64_t count = 0;
        std::set<int> jwant, lwant;
        for (int j = 1; j <= ncs; ++j)
          for (int l = 1; l <= ncs; ++l) {
            if (!computed(ics, j, kcs, l)) continue;
            for (int f = first(j); f <= last(j); ++f) jwant.insert(f);
            for (int f = first(l); f <= last(l); ++f) lwant.insert(f);
            const int pb = std::max(ics, j) * (std::max(ics, j) - 1) / 2 + std::min(ics, j);
            const int pk = std::max(kcs, l) * (std::max(kcs, l) - 1) / 2 + std::min(kcs, l);
            if (ics == kcs && pb < pk) continue;
            count += std::int64_t(last(ics) - first(ics) + 1) * (last(j) - first(j) + 1) *
                     (last(kcs) - first(kcs) + 1) * (last(l) - first(l) + 1);
          }
        if (ics == kcs)  // both orientations stored
          for (int f : jwant) lwant.insert(f);
        if (ics == kcs) jwant = lwant;
        for (const auto& si : strips(first(ics), last(ics), c.how))
          for (const auto& sk : strips(first(kcs), last(kcs), c.how)) {
            const int ni = si[1] - si[0] + 1, nk = sk[1] - sk[0] + 1;
            Vec X(size_t(ncf) * ncf * ni * nk, kNaN);
            const xal::Mp2Ints got =
                xal::mp2intsml(st, routes, inx.data(), thr, ics, si[0], si[1], kcs, sk[0], sk[1],
                               shell_of.data(), D.data(), 0, X.data(), jl.data(), ll.data(), cols.data());
            // At a coarse threshold a block the primitive screening
            // empties is missing from the counts and lists (its integrals
            // lie below thresh, checked below).
            const bool exact = c.thr < 1e-10;
            const std::vector<int> jgot(jl.begin(), jl.begin() + got.nj);
            const std::vector<int> lgot(ll.begin(), ll.begin() + got.nl);
            if (exact) {
              ASSERT_EQ(got.nint, count) << ics << " " << kcs;
              EXPECT_EQ(jgot, std::vector<int>(jwant.begin(), jwant.end()));
              EXPECT_EQ(lgot, std::vector<int>(lwant.begin(), lwant.end()));
            } else {
              EXPECT_LE(got.nint, count);
              EXPECT_TRUE(std::includes(jwant.begin(), jwant.end(), jgot.begin(), jgot.end()));
              EXPECT_TRUE(std::includes(lwant.begin(), lwant.end(), lgot.begin(), lgot.end()));
            }
            EXPECT_TRUE(std::is_sorted(jgot.begin(), jgot.end()));
            EXPECT_TRUE(std::is_sorted(lgot.begin(), lgot.end()));
            const std::set<int> touched(jgot.begin(), jgot.end());
            for (int i = si[0]; i <= si[1]; ++i)
              for (int k = sk[0]; k <= sk[1]; ++k)
                for (int j = 1; j <= ncf; ++j)
                  for (int l = 1; l <= ncf; ++l) {
                    const double x = X[size_t(l - 1) + size_t(ncf) * (size_t(j - 1) + size_t(ncf) * (size_t(k - sk[0]) + size_t(nk) * size_t(i - si[0])))];
                    const double r = eri(i, j, k, l);
                    const bool bound = computed(ics, shell_of[size_t(j - 1)], kcs, shell_of[size_t(l - 1)]);
                    if (bound && !std::isnan(x) && (exact || x != 0.0)) {
                      const double e = std::abs(x * thr - r);
                      EXPECT_LE(e, c.tol) << i << " " << j << " " << k << " " << l;
                      worst = std::max(worst, e);
                      continue;
                    }
                    // Not stored: zeroed with its column, or never touched.
                    EXPECT_FALSE(bound && exact) << i << " " << j << " " << k << " " << l;
                    dropped = std::max(dropped, std::abs(r));
                    if (touched.count(j)) {
                      EXPECT_EQ(x, 0.0);
                    } else if (!gc) {
                      EXPECT_TRUE(std::isnan(x));
                    }
                  }
          }
      }
    EXPECT_LE(worst, c.tol);
    EXPECT_LE(dropped, c.thr);
    std::printf("%s route %d thresh %.0e: largest error %.2e, largest dropped %.2e\n", c.name,
                c.route, c.thr, worst, dropped);
  }
}

// The large route over buffers of the given rooms.
struct Large {
  std::vector<std::int16_t> records;
  Vec values, X;
  xal::Lmp2Buffers b;
  std::vector<int> llist, jlist, lmap, jmap;
  Large(int ncf, std::int64_t reccap, std::int64_t valcap, std::int64_t xcap)
      : records(size_t(6 * reccap)), values(size_t(valcap), kNaN), X(size_t(xcap), kNaN),
        llist(size_t(ncf), -7), jlist(size_t(ncf), -7), lmap(size_t(ncf)), jmap(size_t(ncf)) {
    b.records = records.data();
    b.values = values.data();
    b.X = X.data();
    b.reccap = reccap;
    b.valcap = valcap;
    b.xcap = xcap;
  }
};

TEST_F(Mp2Ints, RoutesAgree) {
  struct Case {
    const char* name;
    Molecule (*mol)();
    int route;
    bool cut;  // screening maxima 0 for the l shells of the upper half
  };
  const Case cases[] = {{"water cc-pVDZ", water, 2, false},
                        {"formaldehyde 6-31G*", xaltest::formaldehyde_631gs, 1, false},
                        {"water general contractions", water_general, 1, false},
                        {"water general contractions, half the l shells", water_general, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " route " + std::to_string(c.route));
    setup(c.mol(), c.route, 1e-10);
    if (c.cut)
      for (int j = 1; j <= ncs; ++j)
        for (int l = ncs / 2 + 1; l <= ncs; ++l) D[size_t(j - 1) + size_t(ncs) * size_t(l - 1)] = 0.0;
    const size_t nf = size_t(ncf);
    std::vector<int> jl(nf), ll(nf), cols(nf);
    int pairs = 0, packed = 0;
    for (int ics = 1; ics <= ncs; ++ics)
      for (int kcs = 1; kcs <= ics; ++kcs) {
        const int ni = last(ics) - first(ics) + 1, nk = last(kcs) - first(kcs) + 1;
        Vec X(nf * nf * size_t(ni * nk), kNaN);
        const xal::Mp2Ints small = xal::mp2intsml(st, routes, inx.data(), thr, ics, first(ics), last(ics),
                                                  kcs, first(kcs), last(kcs), shell_of.data(), D.data(),
                                                  0, X.data(), jl.data(), ll.data(), cols.data());
        Large big(ncf, 200000, 2000000, 2000000);
        const xal::Lmp2Ints large =
            xal::int_lmp2b(st, routes, inx.data(), thr, ics, kcs, shell_of.data(), D.data(), 0,
                           big.llist.data(), big.jlist.data(), big.lmap.data(), big.jmap.data(), big.b);
        ASSERT_EQ(large.nint, small.nint);
        if (small.nint == 0) continue;
        ++pairs;
        // X room to spare: straight into X, nothing packed.
        EXPECT_TRUE(std::isnan(big.values[0]));
        // X room one above X's size: the same lists and X, by way of the
        // packed values where X over the lists' bounds does not fit (with
        // every l shell kept the bounds are X's own lists).
        if (c.cut) {
          const std::int64_t nx = std::int64_t(large.nl) * large.nj * ni * nk;
          Large tight(ncf, 200000, 2000000, nx + 1);
          xal::int_lmp2b(st, routes, inx.data(), thr, ics, kcs, shell_of.data(), D.data(), 0, tight.llist.data(),
                         tight.jlist.data(), tight.lmap.data(), tight.jmap.data(), tight.b);
          packed += !std::isnan(tight.values[0]);
          EXPECT_EQ(tight.jlist, big.jlist);
          EXPECT_EQ(tight.llist, big.llist);
          for (std::int64_t e = 0; e < nx; ++e) EXPECT_EQ(tight.X[size_t(e)], big.X[size_t(e)]) << ics << " " << kcs;
        }
        // The same functions; the large route's in order of first
        // appearance over its records (j, then l, of each record).
        std::vector<int> jfirst, lfirst;
        for (std::int64_t r = 0; r < big.b.nrec; ++r) {
          const std::int16_t* rec = big.b.records + 6 * r;
          if (std::find(jfirst.begin(), jfirst.end(), rec[0]) == jfirst.end()) jfirst.push_back(rec[0]);
          if (std::find(lfirst.begin(), lfirst.end(), rec[1]) == lfirst.end()) lfirst.push_back(rec[1]);
        }
        const std::vector<int> jbig(big.jlist.begin(), big.jlist.begin() + large.nj);
        const std::vector<int> lbig(big.llist.begin(), big.llist.begin() + large.nl);
        EXPECT_EQ(jbig, jfirst);
        EXPECT_EQ(lbig, lfirst);
        std::vector<int> js = jbig, ls = lbig;
        std::sort(js.begin(), js.end());
        std::sort(ls.begin(), ls.end());
        EXPECT_EQ(js, std::vector<int>(jl.begin(), jl.begin() + small.nj));
        EXPECT_EQ(ls, std::vector<int>(ll.begin(), ll.begin() + small.nl));
        // Every element of the compact X is the small route's, bit for bit.
        for (int i = 0; i < ni; ++i)
          for (int k = 0; k < nk; ++k)
            for (int r = 0; r < large.nj; ++r)
              for (int p = 0; p < large.nl; ++p) {
                const int j = jbig[size_t(r)], l = lbig[size_t(p)];
                const double xs = X[size_t(l - 1) + nf * (size_t(j - 1) + nf * (size_t(k) + size_t(nk) * size_t(i)))];
                const double xc = big.X[size_t(p) + size_t(large.nl) * (size_t(r) + size_t(large.nj) * (size_t(k) + size_t(nk) * size_t(i)))];
                EXPECT_EQ(xc, xs) << ics << " " << kcs << ": " << i << " " << j << " " << k << " " << l;
              }
      }
    EXPECT_GT(pairs, 0);
    if (c.cut) {
      EXPECT_GT(packed, 0);
    }
  }
}

TEST_F(Mp2Ints, NothingComputed) {
  setup(water(), 2, 1e-10);
  const size_t nf = size_t(ncf);
  std::vector<int> jl(nf), ll(nf), cols(nf);
  const int ics = 5, kcs = 3;
  const int ni = last(ics) - first(ics) + 1, nk = last(kcs) - first(kcs) + 1;
  struct Case {
    const char* what;
    double thresh;
    double d;  // every screening maximum
  };
  // A threshold no pair reaches gives no super-block; screening maxima of 0
  // super-blocks whose quartets all go.
  const Case cases[] = {{"no super-block", 1e3, 1.0}, {"no batch", 1e-10, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    D.assign(size_t(ncs * ncs), c.d);
    Vec X(nf * nf * size_t(ni * nk), kNaN);
    const xal::Mp2Ints small = xal::mp2intsml(st, routes, inx.data(), c.thresh, ics, first(ics),
                                              last(ics), kcs, first(kcs), last(kcs), shell_of.data(),
                                              D.data(), 0, X.data(), jl.data(), ll.data(), cols.data());
    EXPECT_EQ(small.nint, 0);
    EXPECT_EQ(small.nj, 0);
    EXPECT_EQ(small.nl, 0);
    EXPECT_TRUE(std::all_of(X.begin(), X.end(), [](double x) { return std::isnan(x); }));
    Large big(ncf, 1000, 10000, 10000);
    const xal::Lmp2Ints large =
        xal::int_lmp2b(st, routes, inx.data(), c.thresh, ics, kcs, shell_of.data(), D.data(), 0,
                       big.llist.data(), big.jlist.data(), big.lmap.data(), big.jmap.data(), big.b);
    EXPECT_EQ(large.nint, 0);
    EXPECT_EQ(big.b.nrec, 0);
    EXPECT_EQ(large.nj, 0);
    EXPECT_EQ(big.jlist[0], -7);
    EXPECT_TRUE(std::all_of(big.X.begin(), big.X.end(), [](double x) { return std::isnan(x); }));
  }
}

// The lines of out that begin with text.
int lines_with(const std::string& out, const std::string& text) {
  std::istringstream is(out);
  int n = 0;
  for (std::string l; std::getline(is, l);) n += l.rfind(text, 0) == 0;
  return n;
}

// The number after label on the last line holding it.
double after(const std::string& out, const std::string& label) {
  const size_t p = out.rfind(label);
  return p == std::string::npos ? kNaN : std::stod(out.substr(p + label.size()));
}

TEST_F(Mp2Ints, Dumps) {
  setup(water(), 1, 1e-10);
  const size_t nf = size_t(ncf);
  std::vector<int> jl(nf), ll(nf), cols(nf);
  // Two strip pairs of shells (8, 2) (oxygen p, oxygen s), then the large
  // route on the same pair.
  const int ics = 8, kcs = 2, ni = last(ics) - first(ics) + 1, nk = last(kcs) - first(kcs) + 1;
  double sums[2] = {0.0, 0.0};
  for (int call = 0; call < 2; ++call) {
    Vec X(nf * nf * size_t(ni * nk), kNaN);
    const size_t before = output().size();
    xal::mp2intsml(st, routes, inx.data(), thr, ics, first(ics), last(ics), kcs, first(kcs),
                   last(kcs), shell_of.data(), D.data(), -1, X.data(), jl.data(), ll.data(), cols.data());
    const std::string out = output().substr(before);
    EXPECT_EQ(lines_with(out, "  lmp2 integrals for shell = 8 2"), 1);
    EXPECT_EQ(lines_with(out, "  X mat for icf,kcf="), ni * nk);
    // Every column printed, touched or not: ncf^2 lines per (i, k), each
    // j, l (I3 each), two blanks and the value (F12.8).
    EXPECT_EQ(lines_with(out, ""), 2 + ni * nk + ni * nk * ncf * ncf);
    EXPECT_EQ(lines_with(out, " 24 24  "), ni * nk);
    EXPECT_EQ(lines_with(out, " MP2 shells icsh,kcsh=  8  2  sum="), 1);
    double sum = 0.0;
    for (const double x : X) sum += std::isnan(x) ? 0.0 : x * thr;
    sums[call] = after(out, "  sum=");
    EXPECT_NEAR(sums[call], sum, 1e-5);
    EXPECT_NEAR(after(out, "sum_tot="), call == 0 ? sums[0] : sums[0] + sums[1], 1e-5);
  }
  // The large route dumps its compact X and its lists, the total running on.
  Large big(ncf, 200000, 2000000, 2000000);
  const size_t before = output().size();
  const xal::Lmp2Ints large =
      xal::int_lmp2b(st, routes, inx.data(), thr, ics, kcs, shell_of.data(), D.data(), -1,
                     big.llist.data(), big.jlist.data(), big.lmap.data(), big.jmap.data(), big.b);
  const std::string out = output().substr(before);
  EXPECT_NE(out.find("compact X over the j and l lists"), std::string::npos);
  EXPECT_EQ(lines_with(out, "  X mat for icf,kcf="), ni * nk);
  EXPECT_NEAR(after(out, "sum_tot="), sums[0] + sums[1] + after(out, "  sum="), 1e-5);
  EXPECT_GT(large.nj, 0);
  // Print level 0 prints nothing.
  Vec X(nf * nf * size_t(ni * nk), kNaN);
  const size_t quiet = output().size();
  xal::mp2intsml(st, routes, inx.data(), thr, ics, first(ics), last(ics), kcs, first(kcs),
                 last(kcs), shell_of.data(), D.data(), 0, X.data(), jl.data(), ll.data(), cols.data());
  EXPECT_EQ(output().size(), quiet);
}

TEST_F(Mp2Ints, Overflow) {
  setup(water(), 2, 1e-10);
  const int ics = 12, kcs = 8;  // oxygen d, oxygen p
  auto run = [&](std::int64_t reccap, std::int64_t valcap, std::int64_t xcap) {
    Large big(ncf, reccap, valcap, xcap);
    xal::int_lmp2b(st, routes, inx.data(), thr, ics, kcs, shell_of.data(), D.data(), 0,
                   big.llist.data(), big.jlist.data(), big.lmap.data(), big.jmap.data(), big.b);
    return big.b;
  };
  // The pass's counts and X size with room to spare.
  Large big(ncf, 200000, 2000000, 2000000);
  const xal::Lmp2Ints r =
      xal::int_lmp2b(st, routes, inx.data(), thr, ics, kcs, shell_of.data(), D.data(), 0,
                     big.llist.data(), big.jlist.data(), big.lmap.data(), big.jmap.data(), big.b);
  const std::int64_t nrec = big.b.nrec, nval = big.b.nval;
  const std::int64_t nx = std::int64_t(r.nl) * r.nj * (last(ics) - first(ics) + 1) * (last(kcs) - first(kcs) + 1);
  ASSERT_GT(nrec, 0);
  struct Case {
    const char* what;
    std::int64_t reccap, valcap, xcap;
    const char* numbers;  // the fatal's two integers, or empty: no stop
  };
  const std::string v = std::to_string(nval), x = std::to_string(nx);
  const Case cases[] = {
      {"values to the room", nrec + 1, nval, nx + 1, "values"},
      {"records to the room", nrec, nval + 1, nx + 1, "values"},
      {"X to the room", nrec + 1, nval + 1, nx, "x"},
      {"a value short of the room", nrec + 5, nval / 2, nx + 1, "values"},
      {"one more of each", nrec + 1, nval + 1, nx + 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.numbers).empty()) {
      const xal::Lmp2Buffers b = run(c.reccap, c.valcap, c.xcap);
      EXPECT_EQ(b.nrec, nrec);
      EXPECT_EQ(b.nval, nval);
      continue;
    }
    const std::string out = stop_output([&] { run(c.reccap, c.valcap, c.xcap); });
    EXPECT_EQ(lines_with(out, "  memory problems :"), 1) << out;
    EXPECT_EQ(lines_with(out, "  Use SMAL option or increase memory"), 1);
    // The counts of the whole pass, past the rooms.
    EXPECT_NE(out.find(" " + std::to_string(nrec) + " " + v + " " + std::to_string(c.reccap) +
                       " " + std::to_string(c.valcap)),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("int_lmp2b"), std::string::npos);
    // The fatal's two numbers: the value count and room, or X's size and room.
    const bool xs = std::string(c.numbers) == "x";
    const std::string pair = xs ? x + " " + std::to_string(c.xcap) : v + " " + std::to_string(c.valcap);
    EXPECT_NE(out.find("overflow parameters:" + pair), std::string::npos) << out;
  }
}

TEST_F(Mp2Ints, ShellSizeAndBlockingTime) {
  // A shell of two contractions of six functions.
  std::vector<int> inx(12, 0);
  inx[2] = 6;
  inx[3] = 1;
  int size = 0;
  EXPECT_EQ(xal::shsize(inx.data(), 1, size), 12);
  EXPECT_EQ(size, 12);
  // timeblks: the sum of every call's blocking time, in the store.
  setup(water(), 1, 1e-10);
  xal::PoolMark mark;
  routes.timeblks = 2.5;
  xal::mp2blkset(xal::twelcom, this->inx.data(), 3, 1, 5, thr, routes);
  const double t1 = routes.timeblks;
  EXPECT_GE(t1, 2.5);
  EXPECT_EQ(xal::getrvalf("timeblks"), t1);
  xal::mp2blkset(xal::twelcom, this->inx.data(), 4, 2, 5, thr, routes);
  EXPECT_GE(routes.timeblks, t1);
  EXPECT_EQ(xal::getrvalf("timeblks"), routes.timeblks);
}

// Screening maxima of shell pairs from localised occupied orbitals C
// (ncf x nocc): d(s1, s2) = min(1, max over the functions mu of s1, nu of
// s2 and the orbitals i of |C(mu, i) C(nu, i)|)^2, the one-orbital form of
// the MP2 module's maxima (its pair factors between orbitals left out).
Vec localised_maxima(const std::vector<int>& shell_of, int ncs, const Vec& C, int ncf, int nocc) {
  Vec d(size_t(ncs * ncs), 0.0);
  for (int mu = 0; mu < ncf; ++mu)
    for (int nu = 0; nu < ncf; ++nu) {
      double m = 0.0;
      for (int i = 0; i < nocc; ++i)
        m = std::max(m, std::abs(C[size_t(mu) + size_t(ncf) * size_t(i)] * C[size_t(nu) + size_t(ncf) * size_t(i)]));
      double& x = d[size_t(shell_of[size_t(mu)] - 1) + size_t(ncs) * size_t(shell_of[size_t(nu)] - 1)];
      x = std::max(x, std::min(m, 1.0));
    }
  for (double& x : d) x *= x;
  return d;
}

using Mp2Screening = drvtest::DriverRun;

TEST_F(Mp2Screening, LocalisedWater) {
  bool ran = false;
  xal::module_table().slvcmp2 = [&] {
    xal::skip_card(xal::getivalf(xal::key::inp));
    ran = true;
    const int ncf = xal::getivalf("ncf"), ncs = xal::getivalf("ncs"), nocc = 5;
    const int* inx = xal::pool_ints(xal::getivalf("ictr"), 12 * ncs).data();
    Vec C(static_cast<size_t>(ncf * ncf));
    xal::REA(C.data(), ncf * ncf, 4, "loca_rhf");
    std::vector<int> shell_of(static_cast<size_t>(ncf));
    for (int s = 1; s <= ncs; ++s)
      for (int f = inx[12 * (s - 1) + 10]; f < inx[12 * (s - 1) + 9]; ++f) shell_of[size_t(f)] = s;
    const Vec D = localised_maxima(shell_of, ncs, C, ncf, nocc);
    int n = 0;
    const Vec ref = xaltest::ref_basis_eri(ncs, inx, xal::bl(xal::getivalf("ibas")), n);
    ASSERT_EQ(n, ncf);
    xal::symoff();
    xal::PassStats stats;
    xal::BlockState st(xal::twelcom, stats);
    xal::Mp2Routes routes;
    for (const double thresh : {1e-12, 1e-6, 1e-4}) {
      SCOPED_TRACE(thresh);
      xal::twoinitm(thresh, 5);
      const double* S = xal::pool_doubles(xal::twelcom.schwarz, ncs * ncs).data();
      auto X_of = [&](int a, int b) { return S[size_t(std::max(a, b) - 1) + size_t(ncs) * size_t(std::min(a, b) - 1)]; };
      double worst = 0.0, weighted = 0.0, emptied = 0.0;
      int drops = 0;
      std::vector<int> jl(static_cast<size_t>(ncf)), ll(static_cast<size_t>(ncf)), cols(static_cast<size_t>(ncf));
      for (int ics = 1; ics <= ncs; ++ics)
        for (int kcs = 1; kcs <= ics; ++kcs) {
          const int i1 = inx[12 * (ics - 1) + 10] + 1, i2 = inx[12 * (ics - 1) + 9];
          const int k1 = inx[12 * (kcs - 1) + 10] + 1, k2 = inx[12 * (kcs - 1) + 9];
          const int ni = i2 - i1 + 1, nk = k2 - k1 + 1;
          Vec X(size_t(ncf) * ncf * ni * nk, kNaN);
          xal::mp2intsml(st, routes, inx, thresh, ics, i1, i2, kcs, k1, k2, shell_of.data(), D.data(),
                         0, X.data(), jl.data(), ll.data(), cols.data());
          for (int i = i1; i <= i2; ++i)
            for (int k = k1; k <= k2; ++k)
              for (int j = 1; j <= ncf; ++j)
                for (int l = 1; l <= ncf; ++l) {
                  const int sj = shell_of[size_t(j - 1)], sl = shell_of[size_t(l - 1)];
                  const double x = X[size_t(l - 1) + size_t(ncf) * (size_t(j - 1) + size_t(ncf) * (size_t(k - k1) + size_t(nk) * size_t(i - i1)))];
                  const double r = ref[((size_t(i - 1) * ncf + size_t(j - 1)) * ncf + size_t(k - 1)) * ncf + size_t(l - 1)];
                  const double d = D[size_t(sj - 1) + size_t(ncs) * size_t(sl - 1)];
                  const bool bound = X_of(ics, sj) * d * X_of(kcs, sl) >= thresh * thresh;
                  // Weighted by the screening maximum: the screening drops
                  // what stays small once multiplied by it. A quartet whose
                  // bound fails has |(ij|kl)| sqrt(d) < thresh (Schwarz); one
                  // whose block the primitive screening emptied, and a
                  // computed one's error, what the primitive screening
                  // leaves out.
                  const double w = std::sqrt(d);
                  if (!bound) {
                    ++drops;
                    weighted = std::max(weighted, std::abs(r) * w);
                  } else if (std::isnan(x) || x == 0.0) {
                    emptied = std::max(emptied, std::abs(r) * w);
                  } else {
                    worst = std::max(worst, std::abs(x * thresh - r) * w);
                  }
                }
        }
      // Measured: errors 5.8, 86 and 92 thresh at 1e-12, 1e-6 and 1e-4;
      // emptied blocks 2.0 thresh at 1e-4.
      EXPECT_LE(worst, 1e3 * thresh);
      EXPECT_LE(emptied, 1e3 * thresh);
      EXPECT_LT(weighted, thresh);
      if (thresh >= 1e-4) {
        EXPECT_GT(drops, 0);
      }
      std::printf("water 6-31G* localised maxima, thresh %.0e: largest error %.2e, %d elements "
                  "dropped, the largest times sqrt(d) %.2e, emptied %.2e (weighted)\n",
                  thresh, worst, drops, weighted, emptied);
    }
    xal::symon();
  };
  const xal::Termination t = run(
      "titl water\ngeom=xal\no  0.0  0.0  0.1173\nh  0.0  0.7572 -0.4692\nh  0.0 -0.7572 -0.4692\n"
      "basis=6-31g*\nscf loca=boys\nmp2\nstop\n");
  EXPECT_EQ(t.status, 0) << out();
  EXPECT_TRUE(ran);
}

}  // namespace
