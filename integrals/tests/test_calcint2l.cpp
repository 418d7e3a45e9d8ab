// The pair-list driver end to end: a task of code 5 set up by twoinitm,
// MP2-style pair lists (one fixed shell in lists 1 and 3, every shell in 2
// and 4) for every shell pair, every super-block through calcint2l.
//  PairListDriver.MoleculesMatchLibint   H2O/cc-pVDZ (spherical d),
//      CH2O/6-31G* (sp, Cartesian d), H2O with two- and four-part general
//      contractions, both routes: exactly the quartets whose Schwarz bound
//      reaches the threshold, each once (every unordered pair of pairs once
//      when the two fixed shells are one; at a coarse threshold a block the
//      primitive screening empties is missing), values times thr against
//      libint2 where computed, every dropped quartet at most thr, the label sets of
//      every contraction part, the pool top unchanged after every call
//  PairListDriver.ForcMatchesLibint      "forc": the nine derivatives and D
//      by translation against libint2's first derivatives, Cartesian and
//      spherical d
//  PairListDriver.HessMatchesGenericDriver  "hess": the batches of calcint2
//      over the same quartets, once its halvings are undone
//  PairListDriver.Edges                  super-block 0, symmetry on, an
//      unknown screening word, beyond the list, "sch1", an empty block,
//      words without integrals, the words not built, twoinitm
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/numeric.h"
#include "framework/pool.h"
#include "framework/shelltypes.h"
#include "framework/units.h"
#include "integrals/engine/batch.h"
#include "integrals/engine/calcint2l.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/setup/dmxpair.h"
#include "integrals/setup/pairlst2.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "tests/support/blockfix.h"
#include "tests/support/libint_ref.h"
#include "tests/support/refmols.h"
#include "tests/support/sphref.h"
#include "tests/support/xaltest.h"

namespace {

using xaltest::Molecule;

xal::PoolWord first_free() {
  xal::PoolWord f = 0;
  xal::getmem(1, f);
  xal::relmem(1);
  return f;
}

int pk(int a, int b) { return a >= b ? a * (a - 1) / 2 + b : b * (b - 1) / 2 + a; }

// Water with the d shell Cartesian (the derivative words take no sp shell).
Molecule water_cartesian_d() {
  Molecule m = xaltest::water_ccpvdz();
  m.shells.back().type = 5;
  return m;
}

class PairListDriver : public xaltest::MoleculeTask {
 public:
  // The lists of the fixed shells (ics, kcs) in the pool (the caller's mark).
  xal::PairList lists(int ics, int kcs, double thr) {
    std::array<xal::ListStretch, 4> s;
    for (int n = 0; n < 4; ++n) {
      const std::string k = std::to_string(n + 1);
      s[size_t(n)].list = xal::pool_ints(xal::getivalf("list_" + k), ncs).data();
      s[size_t(n)].first = n == 0 ? ics : n == 2 ? kcs : 1;
      s[size_t(n)].last = n == 0 ? ics : n == 2 ? kcs : xal::getivalf("ncs_" + k);
    }
    return xal::pair_lists(xal::twelcom, inx.data(), 5, thr, s);
  }
  // The largest |(ab|cd)| over the functions of shells a, b, c, d.
  double largest(const std::vector<double>& ref, int a, int b, int c, int d) const {
    double m = 0.0;
    for (int x = word(a, 11); x < word(a, 10); ++x)
      for (int y = word(b, 11); y < word(b, 10); ++y)
        for (int z = word(c, 11); z < word(c, 10); ++z)
          for (int w = word(d, 11); w < word(d, 10); ++w)
            m = std::max(m, std::abs(ref[((size_t(x) * ncf + size_t(y)) * ncf + size_t(z)) * ncf + size_t(w)]));
    return m;
  }
  double schwarz(int a, int b) const {
    return xal::pool_doubles(xal::twelcom.schwarz, ncs * ncs)[size_t(a - 1) + size_t(ncs) * size_t(b - 1)];
  }
  // Every super-block of the lists of (ics, kcs) through calcint2l with the
  // word, unit screening maxima ("mp2 "), the pool top checked after every
  // call; visit(view) for every batch.
  template <class Visit>
  void walk(int ics, int kcs, const char* w, double thr, Visit&& visit) {
    xal::PoolMark mark;
    const xal::PairList pl = lists(ics, kcs, thr);
    st.pairs = &pl;
    st.mp2pair = {ics, kcs};
    st.scrwd = "mp2 ";
    std::vector<double> D(size_t(ncs * ncs), 1.0);
    std::vector<int> labels(size_t(std::max(pl.maxsize, 1)));
    for (int s = 1; s <= pl.nsuper; ++s) {
      xal::dmax_find_4b(st, s, D.data(), ncs, "mp2 ");
      const xal::PoolWord f0 = first_free();
      const xal::IntBatch b =
          xal::calcint2l(st, s, inx.data(), thr, D.data(), w, labels.data(), false);
      EXPECT_EQ(first_free(), f0) << "super-block " << s;
      EXPECT_FALSE(b.more);
      EXPECT_EQ(b.iend, 0);
      if (b.qsize <= 0) continue;
      int l1 = 0, l2 = 0, l3 = 0;
      xal::intlabpt(b.nquart, b.ncomb, l1, l2, l3);
      xal::BatchView v;
      v.isbl = s;
      v.b = b;
      v.values = xal::bl(b.intpos);
      v.offsets = labels.data() + (l1 - 1);
      v.sizes = labels.data() + (l2 - 1);
      v.counts = labels.data() + (l3 - 1);
      visit(static_cast<const xal::BatchView&>(v));
    }
    st.pairs = nullptr;
  }
  // The shells and parts of the label set p of quartet q.
  std::array<int, 4> shells(const xal::BatchView& v, int q, int p) const {
    const int* o = v.offsets + 4 * (size_t(p) + size_t(v.b.ncomb) * size_t(q));
    return {shell_of[size_t(o[0])], shell_of[size_t(o[1])], shell_of[size_t(o[2])],
            shell_of[size_t(o[3])]};
  }
};

struct ValueCase {
  const char* name;
  Molecule (*mol)();
  int route;
  double thr, tol;  // the threshold and the tolerance of a computed value
};

Molecule water() { return xaltest::water_ccpvdz(); }
Molecule water_general() { return xaltest::water_ccpvdz(true); }

TEST_F(PairListDriver, MoleculesMatchLibint) {
  // Tolerances: at thr 1e-14 the largest errors were 0.8, 2.0 and 3.2e-13
  // (printed). The primitive screening leaves out primitive quartets whose
  // bound stays below about thr; over contractions of up to eight primitives
  // those add up to 250 thr (water at 1e-4) and 100 thr (formaldehyde at
  // 1e-6), so the screening cases allow 1000 thr.
  const ValueCase cases[] = {
      {"water cc-pVDZ", water, 1, 1e-14, 1e-12},
      {"water cc-pVDZ", water, 2, 1e-14, 1e-12},
      {"formaldehyde 6-31G*", xaltest::formaldehyde_631gs, 1, 1e-14, 1e-12},
      {"formaldehyde 6-31G*", xaltest::formaldehyde_631gs, 2, 1e-14, 1e-12},
      {"water general contractions", water_general, 1, 1e-14, 1e-12},
      {"water general contractions", water_general, 2, 1e-14, 1e-12},
      {"water cc-pVDZ, screening", water, 2, 1e-4, 1e-1},
      {"formaldehyde 6-31G*, screening", xaltest::formaldehyde_631gs, 1, 1e-6, 1e-3},
      {"formaldehyde 6-31G*, screening", xaltest::formaldehyde_631gs, 2, 1e-6, 1e-3},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " route " + std::to_string(c.route));
    lay_out(c.mol());
    task(c.route, c.thr);
    const std::vector<double> ref = reference();
    const double T = c.thr * c.thr;
    double worst = 0.0, dropped = 0.0;
    int quartets = 0, missing = 0;
    for (int ics = 1; ics <= ncs; ++ics)
      for (int kcs = 1; kcs <= ics; ++kcs) {
        // Quartets under their pair indices (bra, ket), both orders folded
        // into one when the fixed shells are one.
        std::map<std::array<int, 2>, int> seen;
        walk(ics, kcs, "lmp2", c.thr, [&](const xal::BatchView& v) {
          const xal::BatchLayout lay = v.layout(1);
          xal::for_each_part(lay, [&](int q, int p, const int* o) {
            const std::array<int, 4> s = shells(v, q, p);
            const int G = v.b.ncomb;
            EXPECT_EQ(lay.parts(q), G);
            // Label set p: each shell's part from p, the fourth fastest.
            int rest = p;
            for (int k = 3; k >= 0; --k) {
              const int parts = word(s[size_t(k)], 4) + 1;
              EXPECT_EQ(o[k], word(s[size_t(k)], 11) + (rest % parts) * word(s[size_t(k)], 3));
              rest /= parts;
            }
            if (p == 0) {
              std::array<int, 2> key{pk(s[0], s[1]), pk(s[2], s[3])};
              if (ics == kcs && key[0] < key[1]) std::swap(key[0], key[1]);
              ++seen[key];
            }
            const int* sz = v.sizes;
            int x = 0;
            for (int a = 0; a < sz[0]; ++a)
              for (int b = 0; b < sz[1]; ++b)
                for (int cc = 0; cc < sz[2]; ++cc)
                  for (int d = 0; d < sz[3]; ++d, ++x) {
                    const double got = v.values[lay.first(q, p) + lay.stride() * size_t(x)] * c.thr;
                    const size_t at = ((size_t(o[0] + a) * ncf + size_t(o[1] + b)) * ncf +
                                       size_t(o[2] + cc)) * ncf + size_t(o[3] + d);
                    worst = std::max(worst, std::abs(got - ref[at]));
                  }
          });
        });
        // Exactly the quartets of (ics, j | kcs, l) with X(ics, j) X(kcs, l)
        // >= thr^2, each once; the others at most thr.
        std::set<std::array<int, 2>> want;
        for (int j = 1; j <= ncs; ++j)
          for (int l = 1; l <= ncs; ++l) {
            std::array<int, 2> key{pk(ics, j), pk(kcs, l)};
            if (ics == kcs && key[0] < key[1]) std::swap(key[0], key[1]);
            if (schwarz(std::max(ics, j), std::min(ics, j)) * schwarz(std::max(kcs, l), std::min(kcs, l)) >= T) {
              want.insert(key);
              continue;
            }
            dropped = std::max(dropped, largest(ref, ics, j, kcs, l));
          }
        // Every quartet back is wanted, once. A wanted one missing is a
        // block of which the primitive screening kept nothing: its
        // integrals must lie below thr (at thr 1e-14 none is missing).
        for (const auto& [key, count] : seen) {
          EXPECT_EQ(count, 1) << "pairs " << key[0] << " " << key[1];
          EXPECT_TRUE(want.count(key)) << "pairs " << key[0] << " " << key[1];
        }
        for (const auto& key : want) {
          if (seen.count(key)) continue;
          EXPECT_GT(c.thr, 1e-10) << "pairs " << key[0] << " " << key[1] << " missing";
          int a = 0, b = 0, cc = 0, d = 0;
          xal::ijpair(key[0], a, b);
          xal::ijpair(key[1], cc, d);
          dropped = std::max(dropped, largest(ref, a, b, cc, d));
          ++missing;
        }
        quartets += int(seen.size());
      }
    EXPECT_LE(worst, c.tol);
    EXPECT_LE(dropped, c.thr);
    std::printf("%s route %d thr %.0e: %d quartets (%d emptied by the primitive screening), largest "
                "error %.2e, largest dropped %.2e\n",
                c.name, c.route, c.thr, quartets, missing, worst, dropped);
  }
}

}  // namespace

namespace {

// The twelve derivatives (Ax Ay Az Bx .. Dz) of a quartet of the molecule's
// shells and parts, in batch order (shell 4 fastest).
std::vector<std::vector<double>> ref_d1(const Molecule& m, const std::array<int, 4>& sh,
                                        const std::array<int, 4>& part) {
  xaltest::RefShell r[4];
  for (int k = 0; k < 4; ++k) {
    const xaltest::ShellSpec& s = m.shells[size_t(sh[size_t(k)] - 1)];
    r[k] = {xal::kShellL[size_t(s.type - 1)], s.exps, s.coef[size_t(part[size_t(k)])],
            m.centres[size_t(s.centre - 1)]};
  }
  std::vector<std::vector<double>> d = xaltest::ref_eri_d1(r[0], r[1], r[2], r[3]);
  int type[4];
  for (int k = 0; k < 4; ++k) type[k] = m.shells[size_t(sh[size_t(k)] - 1)].type;
  for (auto& a : d) {
    int n[4] = {xaltest::ncart(r[0].l), xaltest::ncart(r[1].l), xaltest::ncart(r[2].l), xaltest::ncart(r[3].l)};
    a = xaltest::sph_apply(a, type, n);
  }
  return d;
}

// The parts of label set p (the fourth shell's fastest).
std::array<int, 4> parts_of(const PairListDriver& t, const std::array<int, 4>& s, int p) {
  std::array<int, 4> g{};
  for (int k = 3; k >= 0; --k) {
    const int n = t.word(s[size_t(k)], 4) + 1;
    g[size_t(k)] = p % n;
    p /= n;
  }
  return g;
}

// "forc" over every shell pair's lists: no quartet on one atom; the nine
// derivatives and D = -(A + B + C) against libint2 within 1e-10 of the
// largest element of the class, Cartesian and spherical d (whose rows lie
// the Cartesian quartet size apart).
TEST_F(PairListDriver, ForcMatchesLibint) {
  const ValueCase cases[] = {
      {"Cartesian d", water_cartesian_d, 1, 1e-20, 1e-10}, {"Cartesian d", water_cartesian_d, 2, 1e-20, 1e-10},
      {"spherical d", water, 1, 1e-20, 1e-10},             {"spherical d", water, 2, 1e-20, 1e-10},
  };
  for (const ValueCase& vc : cases) {
    const char* name = vc.name;
    const int route = vc.route;
    SCOPED_TRACE(std::string(name) + " route " + std::to_string(route));
    lay_out(vc.mol());
    const double thr = vc.thr;
    task(route, thr);
    std::map<std::array<int, 4>, std::array<double, 2>> cls;  // error, largest
    for (int ics = 1; ics <= ncs; ++ics)
      for (int kcs = 1; kcs <= ics; ++kcs)
        walk(ics, kcs, "forc", thr, [&](const xal::BatchView& v) {
          const int nq = v.b.nquart, qsize = v.b.qsize;
          xal::for_each_part(v.layout(9), [&](int q, int p, const int*) {
            const std::array<int, 4> s = shells(v, q, p);
            auto atom = [&](int k) { return mol.shells[size_t(s[size_t(k)] - 1)].centre; };
            EXPECT_FALSE(atom(0) == atom(1) && atom(1) == atom(2) && atom(2) == atom(3));
            const auto want = ref_d1(mol, s, parts_of(*this, s, p));
            std::array<int, 4> c;
            for (int k = 0; k < 4; ++k) c[size_t(k)] = mol.shells[size_t(s[size_t(k)] - 1)].type;
            auto& [err, big] = cls[c];
            for (size_t x = 0; x < want[0].size(); ++x) {
              const double* got = v.values + 9 * (size_t(q) + size_t(nq) * (x + size_t(qsize) * size_t(p)));
              for (int u = 0; u < 3; ++u) {
                double sum = 0.0;
                for (int cen = 0; cen < 4; ++cen) {
                  const double y = cen < 3 ? got[3 * u + cen] * thr : -sum;
                  if (cen < 3) sum += y;
                  const double ref = want[size_t(3 * cen + u)][x];
                  err = std::max(err, std::abs(y - ref));
                  big = std::max(big, std::abs(ref));
                }
              }
            }
          });
        });
    double worst = 0.0;
    for (const auto& [c, e] : cls) {
      EXPECT_LE(e[0], vc.tol * std::max(e[1], 1e-3)) << c[0] << c[1] << c[2] << c[3];
      worst = std::max(worst, e[0] / std::max(e[1], 1e-3));
    }
    std::printf("forc %s route %d: %zu classes, largest error %.2e of the class's largest\n", name, route,
                cls.size(), worst);
  }
}

// "hess" equals the generic driver's batches of the same quartets (shells
// in the same places) once its halvings (a shell pair with itself, the
// diagonal quartet of a diagonal block) are undone: the nine first and the
// 45 second derivatives of every part, the second behind the first of all
// parts.
TEST_F(PairListDriver, HessMatchesGenericDriver) {
  // The second derivatives of a block take more than the fixture's pool.
  int freed = 0;
  xal::freework(freed);
  xaltest::alloc_pool(4000000);
  lay_out(water_cartesian_d());
  // A threshold at which neither driver's primitive screening drops
  // anything (their density factors differ, and the second derivatives of
  // tight primitives reach far above a dropped plain contribution).
  const double thr = 1e-20;
  task(2, thr, 4000000);
  using Key = std::array<int, 8>;  // shells, parts
  std::map<Key, std::vector<double>> generic;
  auto values = [&](const xal::BatchView& v, int q, int p, std::size_t nx) {
    const int nq = v.b.nquart, qsize = v.b.qsize, G = v.b.ncomb;
    std::vector<double> out;
    for (size_t x = 0; x < nx; ++x) {
      const double* d1 = v.values + 9 * (size_t(q) + size_t(nq) * (x + size_t(qsize) * size_t(p)));
      const double* d2 = v.values + size_t(9 * nq * qsize * G) +
                         45 * (size_t(q) + size_t(nq) * (x + size_t(qsize) * size_t(p)));
      out.insert(out.end(), d1, d1 + 9);
      out.insert(out.end(), d2, d2 + 45);
    }
    return out;
  };
  auto key_of = [&](const std::array<int, 4>& s, int p) {
    const std::array<int, 4> g = parts_of(*this, s, p);
    return Key{s[0], s[1], s[2], s[3], g[0], g[1], g[2], g[3]};
  };
  {
    std::vector<double> D(size_t(ncs * ncs), 1.0);
    std::vector<int> labels(size_t(std::max(xal::twelcom.maxsize, 1)) * 4);
    st.scrwd = "fock";
    st.denmax = 1.0;
    const xal::BatchWalk w("hess", thr, inx.data(), D.data(), labels.data(), 1, xal::twelcom.nbl4);
    xal::for_each_batch(st, w, [&](const xal::BatchView& v) {
      xal::for_each_part(v.layout(1), [&](int q, int p, const int*) {
        const std::array<int, 4> s = shells(v, q, p);
        const int* sz = v.sizes;
        generic[key_of(s, p)] = values(v, q, p, size_t(sz[0] * sz[1] * sz[2] * sz[3]));
      });
    });
  }
  // Differences against the largest element of each class (the shell
  // types in batch order): the two drivers' blocks differ, and with them
  // the transfer direction chosen for a pass, so the roundings differ.
  int matched = 0;
  std::map<std::array<int, 4>, std::array<double, 2>> cls;  // difference, largest
  for (int ics = 1; ics <= ncs; ++ics)
    for (int kcs = 1; kcs <= ics; ++kcs)
      walk(ics, kcs, "hess", thr, [&](const xal::BatchView& v) {
        xal::for_each_part(v.layout(1), [&](int q, int p, const int*) {
          const std::array<int, 4> s = shells(v, q, p);
          const auto it = generic.find(key_of(s, p));
          if (it == generic.end()) return;
          ++matched;
          const int* sz = v.sizes;
          const std::vector<double> got = values(v, q, p, size_t(sz[0] * sz[1] * sz[2] * sz[3]));
          double f = 1.0;
          if (s[0] == s[1]) f *= 0.5;
          if (s[2] == s[3]) f *= 0.5;
          if (s[0] == s[2] && s[1] == s[3]) f *= 0.5;
          std::array<int, 4> c;
          for (int k = 0; k < 4; ++k) c[size_t(k)] = mol.shells[size_t(s[size_t(k)] - 1)].type;
          auto& [err, big] = cls[c];
          for (size_t x = 0; x < got.size(); ++x) {
            err = std::max(err, std::abs(got[x] * f - it->second[x]) * thr);
            big = std::max(big, std::abs(it->second[x]) * thr);
          }
        });
      });
  EXPECT_GT(matched, 1000);
  double worst = 0.0;
  for (const auto& [c, e] : cls) {
    EXPECT_LE(e[0], 1e-12 * std::max(e[1], 1e-3)) << c[0] << c[1] << c[2] << c[3];
    worst = std::max(worst, e[0] / std::max(e[1], 1e-3));
  }
  std::printf("hess: %d quartet parts matched, largest difference %.2e of the class's largest\n",
              matched, worst);
}

TEST_F(PairListDriver, Edges) {
  lay_out(xaltest::water_ccpvdz());
  const double thr = 1e-10;
  // Every task code gives "full-direct"; more than 32767 functions stop.
  for (int code : {1, 2, 3, 5, 11}) {
    xal::setival("lcore", 400000);
    xal::setival("nsym", 0);
    EXPECT_EQ(xal::twoinitm(thr, code).intmode, "full-direct") << "task code " << code;
  }
  xal::setival("ncf", 32768);
  EXPECT_NE(stop_output([&] { xal::twoinitm(thr, 5); }).find("32767"), std::string::npos);
  xal::setival("ncf", ncf);
  task(1, thr);
  xal::PoolMark mark;
  const xal::PairList pl = lists(3, 3, thr);
  st.pairs = &pl;
  st.mp2pair = {3, 3};
  st.scrwd = "mp2 ";
  st.denmax = 1.0;
  std::vector<double> D(size_t(ncs * ncs), 1.0);
  std::vector<int> labels(size_t(pl.maxsize));
  auto call = [&](int s, const char* w, bool more = false) {
    return xal::calcint2l(st, s, inx.data(), thr, D.data(), w, labels.data(), more);
  };
  const std::string zero = stop_output([&] { call(0, "lmp2"); });
  EXPECT_NE(zero.find(" negative block number; can not do it"), std::string::npos);
  EXPECT_NE(zero.find("calcint2"), std::string::npos);
  xal::twelcom.nsymx = 1;
  EXPECT_NE(stop_output([&] { call(1, "lmp2"); }).find("symoff"), std::string::npos);
  xal::twelcom.nsymx = 0;
  st.scrwd = "xyzw";
  EXPECT_NE(stop_output([&] { call(1, "lmp2"); }).find("\"xyzw\""), std::string::npos);
  st.scrwd = "mp2 ";
  for (const char* w : {"shif", "sch2", "sch4"})
    EXPECT_NE(stop_output([&] { call(1, w); }).find("not available in this build"),
              std::string::npos)
        << w;
  // Beyond the list: no batch, the end flag 0.
  const xal::IntBatch past = call(pl.nsuper + 1, "lmp2", true);
  EXPECT_EQ(past.qsize, 0);
  EXPECT_EQ(past.iend, 0);
  EXPECT_FALSE(past.more);
  // A word without integrals: nothing, the continuation flag as given.
  const xal::IntBatch none = call(1, "abcd", true);
  EXPECT_EQ(none.qsize, 0);
  EXPECT_TRUE(none.more);
  // "sch1": the diagonal quartets (ij|ij) of the diagonal super-blocks,
  // each bra pair once; nothing from an off-diagonal super-block.
  std::set<int> diag;
  int pairs = 0;
  for (int b = 1; b <= pl.ij.blocks; ++b) pairs += pl.ij.count(b);
  for (int s = 1; s <= pl.nsuper; ++s) {
    const xal::IntBatch b = call(s, "sch1");
    if (pl.record(s)[0] > 0) {
      EXPECT_EQ(b.qsize, 0) << "off-diagonal super-block " << s;
      continue;
    }
    ASSERT_GT(b.qsize, 0);
    for (int q = 0; q < b.nquart; ++q) {
      const int* o = labels.data() + 4 * size_t(q) * size_t(b.ncomb);
      const int a = shell_of[size_t(o[0])], c = shell_of[size_t(o[1])];
      EXPECT_EQ(a, shell_of[size_t(o[2])]);
      EXPECT_EQ(c, shell_of[size_t(o[3])]);
      EXPECT_TRUE(diag.insert(pk(a, c)).second);
    }
  }
  EXPECT_EQ(int(diag.size()), pairs);
  // A block without quartets: the line on the output and no batch.
  xal::PairList empty;
  empty.ij = xaltest::make_pair_side({{pk(1, 1)}});
  empty.kl = xaltest::make_pair_side({{pk(2, 1)}});
  xal::pool_ints(empty.ij.npar, 1)[0] = 0;
  empty.nsuper = 1;
  xal::getmem4(2, empty.nblock4);
  xal::pool_ints(empty.nblock4, 2)[0] = 1;
  xal::pool_ints(empty.nblock4, 2)[1] = 1;
  st.pairs = &empty;
  const std::size_t before = output().size();
  EXPECT_EQ(call(1, "lmp2").qsize, 0);
  EXPECT_NE(output().substr(before).find(" nbls=0 after blockin4 : go to 100 executed"),
            std::string::npos);
  st.pairs = nullptr;
}

}  // namespace
