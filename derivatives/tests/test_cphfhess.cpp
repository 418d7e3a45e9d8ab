// The nuclear CPHF stage on water (the "scf" card replaced by the check).
// The ground state, the derivative Fock matrices (central differences of
// h + G(D0) at fixed D0) and the first-order overlaps come from libint2's
// integrals; .dens1 and .wens1 are compared with central differences of
// the densities and energy-weighted densities of SCF runs at the moved
// geometries (h = 1e-3 bohr).
//  CphfHessRoad.AgainstDifferences  HF STO-3G and 6-31G: the screening
//                   record or the current densities, both screening words,
//                   restarts every 3 iterations
//  CphfHessPasses.Table  atoms per pass from the pool, the pass count
//                   line, one atom too many for the pool: its four lines
//                   and the fatal path
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "derivatives/cphfhess.h"
#include "derivatives/tests/d1test.h"
#include "derivatives/tests/scfref.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "integrals/onel/symimg.h"
#include "properties/ldcommon.h"
#include "tests/support/blas_threads.h"
#include "tests/support/driver_run.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;
// The central-difference error goes as the square of this step, about 1e-6 times a third
// derivative, which has to stay below the 1e-5 bounds of the comparison.
constexpr double kH = 1e-3;

std::string water(const std::string& basis) {
  return "%mem=8\ngeom=xal\n"
         "o  0.0  0.0    0.0\n"
         "h  0.0  0.757  0.587\n"
         "h  0.0 -0.757  0.587\n"
         "basis=" + basis + "\nscf\nstop\n";
}

// The job's basis and nuclei as the reference integrals take them.
struct Mol {
  d1test::TBasis b;
  std::vector<xaltest::RefCharge> nuclei;
  int na = 0, ntri = 0;
};

// Copies the basis and nuclei out of the pool, so the displaced geometries can be made without
// touching the job's own data.
Mol job_mol() {
  Mol m;
  m.b.ncs = xal::getivalf("ncs");
  m.b.ncf = xal::getivalf("ncf");
  const int* inx = xal::pool_ints(xal::getivalf("ictr"), 12 * xal::PoolWord(m.b.ncs)).data();
  m.b.inx.assign(inx, inx + 12 * m.b.ncs);
  // The primitive count is taken as the largest word 5 of any shell, which does not depend on the
  // order of the shells; it then fixes how many 13-real records are copied.
  for (int q = 1; q <= m.b.ncs; ++q) m.b.nprim = std::max(m.b.nprim, m.b.word(q, 5));
  const double* bas = xal::bl(xal::getivalf("ibas"));
  m.b.bas.assign(bas, bas + 13 * m.b.nprim);
  m.na = xal::getivalf("na");
  const double* nuc = xal::bl(xal::getivalf("inuc"));
  // Each centre has five reals, of which the charge and the three coordinates are used.
  for (int a = 0; a < m.na; ++a)
    m.nuclei.push_back({nuc[5 * a], {nuc[5 * a + 1], nuc[5 * a + 2], nuc[5 * a + 3]}});
  m.ntri = m.b.ncf * (m.b.ncf + 1) / 2;
  return m;
}

// Moves the basis functions and the nucleus of one atom together, since the references are total
// derivatives by the atom's position. The atom number is 1-based and the direction d 0-based; m
// itself stays unchanged.
Mol moved(const Mol& m, int atom, int d, double h) {
  Mol o = m;
  o.b = d1test::moved_atom(m.b, atom, d, h);
  o.nuclei[std::size_t(atom - 1)].c[std::size_t(d)] += h;
  return o;
}

// h + G(D0) at the geometry of m and its overlap, packed.
void fock_at(const Mol& m, const Vec& D0, Vec& F, Vec& S) {
  using xaltest::RefOp;
  const int n = m.b.ncf;
  const auto Sq = xaltest::ref_basis_matrix({RefOp::overlap, {}, {}}, m.b.ncs, m.b.inx.data(), m.b.bas.data());
  const auto T = xaltest::ref_basis_matrix({RefOp::kinetic, {}, {}}, m.b.ncs, m.b.inx.data(), m.b.bas.data());
  const auto V = xaltest::ref_basis_matrix({RefOp::potential, m.nuclei, {}}, m.b.ncs, m.b.inx.data(),
                                           m.b.bas.data());
  int nn = 0;
  const auto eri = xaltest::ref_basis_eri(m.b.ncs, m.b.inx.data(), m.b.bas.data(), nn);
  Vec P(std::size_t(n) * n);
  // The packed density is spread over both triangles, so the sums over c and d below can run over
  // the full square without weights of 2.
  for (int a = 0; a < n; ++a)
    for (int b = 0; b <= a; ++b) P[std::size_t(a * n + b)] = P[std::size_t(b * n + a)] = D0[std::size_t(a * (a + 1) / 2 + b)];
  F.assign(std::size_t(m.ntri), 0.0);
  S.assign(F.size(), 0.0);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b <= a; ++b) {
      // The closed-shell two-electron part, Coulomb minus half the exchange; the exchange integral
      // is the same array with b and c swapped.
      double g = 0.0;
      for (int c = 0; c < n; ++c)
        for (int d = 0; d < n; ++d)
          g += P[std::size_t(c * n + d)] * (eri[((std::size_t(a) * n + b) * n + c) * n + d] -
                                            0.5 * eri[((std::size_t(a) * n + c) * n + b) * n + d]);
      const std::size_t q = std::size_t(a * (a + 1) / 2 + b), e = std::size_t(a * n + b);
      // The reference potential is a positive attraction matrix, so it is subtracted.
      F[q] = T[e] - V[e] + g;
      S[q] = Sq[e];
    }
}

// The array lives in the pool and the named value holds its position, so it is usable only until
// the caller's pool mark releases it; every stage run stores its arrays anew.
double* put_array(const char* key, const Vec& v) {
  int i = 0;
  xal::getmem(xal::PoolWord(v.size()), i);
  std::copy(v.begin(), v.end(), xal::bl(i));
  xal::setival(key, i);
  return xal::bl(i);
}

// The record length is given in 8-byte words and converted to bytes. A failed ASSERT_EQ leaves
// only this function, and the caller carries on.
void open_direct(int unit, const std::string& name, std::int64_t words) {
  xal::io::OpenSpec s;
  s.form = xal::io::Form::Unformatted;
  s.access = xal::io::Access::Direct;
  s.reclen = words * 8;
  ASSERT_EQ(xal::io::open(unit, xal::getchvalf("scrf") + "." + name, s), 0);
}

// The references of one molecule: the stage's inputs and the differences.
struct Road {
  Mol m;
  scfref::Scf s0;
  std::vector<Vec> fock1, over1, dens1, wens1;  // per atom, 3 ntri
};

// Each coordinate costs two Fock builds and two SCF runs, so water takes 18 displaced SCF runs
// after the ground state. The result depends only on the basis and geometry and is shared by all
// settings.
Road make_road(int nocc) {
  Road r;
  r.m = job_mol();
  r.s0 = scfref::rhf(r.m.b.ncs, r.m.b.inx.data(), r.m.b.bas.data(), r.m.nuclei, nocc);
  const std::size_t ntri = std::size_t(r.m.ntri);
  for (int a = 1; a <= r.m.na; ++a) {
    Vec f(3 * ntri), s(3 * ntri), d(3 * ntri), w(3 * ntri);
    for (int c = 0; c < 3; ++c) {
      Vec Fp, Sp, Fm, Sm;
      const Mol p = moved(r.m, a, c, kH), q = moved(r.m, a, c, -kH);
      // Both Fock matrices use the undisplaced density, so their difference leaves out the density
      // response. That response is what the stage must find itself; only the SCF runs below let
      // the density relax.
      fock_at(p, r.s0.D, Fp, Sp);
      fock_at(q, r.s0.D, Fm, Sm);
      const scfref::Scf sp = scfref::rhf(p.b.ncs, p.b.inx.data(), p.b.bas.data(), p.nuclei, nocc);
      const scfref::Scf sm = scfref::rhf(q.b.ncs, q.b.inx.data(), q.b.bas.data(), q.nuclei, nocc);
      for (std::size_t k = 0; k < ntri; ++k) {
        // The x, y and z triangles follow one another in one vector, the layout of the 3 ntri
        // records that run_stage writes and reads.
        f[c * ntri + k] = (Fp[k] - Fm[k]) / (2 * kH);
        s[c * ntri + k] = (Sp[k] - Sm[k]) / (2 * kH);
        d[c * ntri + k] = (sp.D[k] - sm.D[k]) / (2 * kH);
        w[c * ntri + k] = (sp.W[k] - sm.W[k]) / (2 * kH);
      }
    }
    r.fock1.push_back(f);
    r.over1.push_back(s);
    r.dens1.push_back(d);
    r.wens1.push_back(w);
  }
  return r;
}

// One way of running the stage; apart from the name, the fields go unchanged into the named values
// of the same names.
struct Setting {
  const char* name;
  int delta, scree;
  double xlvsh;
  int reset;
};

// The stage on the road's inputs; returns .dens1 and .wens1 of every atom.
struct Result {
  bool converged = false;
  std::vector<Vec> dens1, wens1;
};
// Recreates the surroundings the stage expects: ground-state arrays in the pool, settings as named
// values, and scratch files opened with their input records written. All of this must be in place
// before cphfhess is called, and the results are read before the files are closed.
Result run_stage(const Road& r, const Setting& s, int nocc) {
  const int n = r.m.b.ncf, ntri = r.m.ntri, t3 = 3 * ntri, na = r.m.na;
  xal::PoolMark mark;
  put_array("ldensi", r.s0.D);
  put_array("lfock0", r.s0.F);
  put_array("lsmat", r.s0.S);
  put_array("lvec", r.s0.C);
  put_array("lval", r.s0.e);
  xal::setival("nocc", nocc);
  for (const auto& [key, v] : std::vector<std::pair<const char*, int>>{
           {"maxit", 30}, {"noacc", 0}, {"reset", s.reset}, {"delta", s.delta}, {"scree", s.scree},
           {"printh", 0}, {"nslv", 0}, {"ndum", 0}})
    xal::setival(key, v);
  xal::setrval("thres", 1e-7);
  xal::setrval("thref1", 1e-12);
  xal::setrval("thref2", 1e-10);
  xal::setrval("xlvsh", s.xlvsh);
  // The file on unit 60 has records of n x n reals, units 61 to 67 hold one record of three packed
  // triangles per atom, and unit 69 has one real per pair of shells.
  open_direct(60, "brill", std::int64_t(n) * n);
  const char* names[] = {"fock1", "over1", "dens1", "wens1", "dcon1", "resi1", "lasd1"};
  for (int u = 61; u <= 67; ++u) open_direct(u, names[u - 61], t3);
  open_direct(69, "screen", std::int64_t(xal::getivalf("ncs")) * xal::getivalf("ncs"));
  if (s.scree != 1) {  // the second table of the 2-particle word: no further screening
    const Vec one(std::size_t(xal::getivalf("ncs")) * xal::getivalf("ncs"), 1.0);
    xal::slv_targets().wrdirec(69, 1, int(one.size()), one.data());
  }
  for (int a = 1; a <= na; ++a) {
    // The record number is the atom number, so inputs and results stay matched by atom.
    xal::slv_targets().wrdirec(61, a, t3, r.fock1[std::size_t(a - 1)].data());
    xal::slv_targets().wrdirec(62, a, t3, r.over1[std::size_t(a - 1)].data());
  }
  // The stage receives 1-based atom numbers; here every atom is listed, without reduction to
  // symmetry-unique ones.
  std::vector<int> list(static_cast<std::size_t>(na));
  for (int a = 0; a < na; ++a) list[std::size_t(a)] = a + 1;
  const int* inx = xal::pool_ints(xal::getivalf("ictr"), 12 * xal::PoolWord(xal::getivalf("ncs"))).data();
  Result out;
  out.converged = xal::cphfhess(0, 1.0, true, xal::bl(), inx, na, na, list.data());
  for (int a = 1; a <= na; ++a) {
    Vec d(static_cast<std::size_t>(t3)), w(static_cast<std::size_t>(t3));
    xal::slv_targets().rddirec(63, a, t3, d.data());
    xal::slv_targets().rddirec(64, a, t3, w.data());
    out.dens1.push_back(d);
    out.wens1.push_back(w);
  }
  // The units are closed so that the next setting can open them again; 68 is missing from the list
  // because this function does not open it.
  for (int u : {60, 61, 62, 63, 64, 65, 66, 67, 69}) xal::io::close(u, true);
  return out;
}

// The largest absolute deviation over all atoms and elements. The sizes come from a, so b must be
// at least as long; an empty a gives 0.
double worst(const std::vector<Vec>& a, const std::vector<Vec>& b) {
  double e = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t k = 0; k < a[i].size(); ++k) e = std::max(e, std::abs(a[i][k] - b[i][k]));
  return e;
}

class CphfHessRoad : public drvtest::ScfCardRun {};

TEST_F(CphfHessRoad, AgainstDifferences) {
  xaltest::OneBlasThread one;
  for (const char* basis : {"sto-3g", "6-31g"}) {
    at_scf(water(basis), [&] {
      // Symmetry is switched off before the references and the stage run, and back on once all
      // settings of this basis are done.
      xal::symoff();
      int ictr = 0;
      // This call precedes make_road, so the references and the stage read the same basis
      // description from the named values. A nonzero return is handed to relmem only after the
      // last setting.
      const int lifted = xal::ldcommon(1, ictr);
      // Water has 10 electrons, hence 5 doubly occupied orbitals.
      const Road r = make_road(5);
      const std::vector<Setting> cases = {
          {"screening table, 1-particle word", 0, 1, 0.0, 20},
          {"current densities, 2-particle word", 1, 0, 0.0, 20},
          {"restarts", 0, 1, 0.0, 3},
      };
      for (const Setting& s : cases) {
        // The differences are computed once, so every setting must reproduce the same numbers
        // whatever its screening or restart interval.
        SCOPED_TRACE(std::string(basis) + ": " + s.name);
        const Result got = run_stage(r, s, 5);
        EXPECT_TRUE(got.converged);
        EXPECT_LT(worst(got.dens1, r.dens1), 1e-5);
        EXPECT_LT(worst(got.wens1, r.wens1), 1e-5);
      }
      if (lifted) xal::relmem(lifted);
      xal::symon();
    });
  }
}

class CphfHessPasses : public xaltest::FreshJob {};

TEST_F(CphfHessPasses, Table) {
  // ncf 10: one atom takes 3*100 + 18*55 + 22 words beyond the reserve of
  // 1e6; each atom of a pass 9*55 + min(natunq, 50) + 13 after the first
  // 3*100 + 9*55.
  constexpr int kNcf = 10, kNtri = 55;
  struct Case {
    const char* name;
    int natunq;
    xal::PoolWord avail;  // words free when cphfatbat runs
    int natb;             // 0: the memory stop
    const char* line;
  };
  // The reserve plus the part that does not grow with the number of atoms, 1000795 words. With 10
  // unique atoms each further atom takes 495 + 10 + 13 = 518 words, so 7 * 518 + 517 is one word
  // short of eight atoms; 10 atoms at up to 7 a pass make 2 passes, evened out to 5 each. Exactly
  // 10 * 518 words fit all ten in one pass.
  const xal::PoolWord base = 1000000 + 3 * 100 + 9 * 55;
  const std::vector<Case> cases = {
      {"one unique atom", 1, base + 600, 1, "cphf will be solved only once "},
      {"7 of 10 fit: 2 passes of 5", 10, base + 7 * 518 + 517, 5, "cphf will be solved     2 times"},
      {"all 10 fit", 10, base + 10 * 518, 10, "cphf will be solved only once "},
      {"one atom short", 3, base + 9 * 55 + 16 + 1, 0, ""},
  };
  // The pool must exceed the largest avail of the table, 1005975 words, so that every case has
  // something left to pad.
  xaltest::alloc_pool(1100000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xal::PoolMark mark;
    int pad = 0;
    // Takes up all but avail of the free words, so cphfatbat sees exactly the amount its case
    // prescribes; the assertion after it confirms this before anything is tested.
    xal::getmem(xal::pool_words() - xal::pool_last_word() - c.avail, pad);
    ASSERT_EQ(xal::pool_words() - xal::pool_last_word(), c.avail);
    if (c.natb > 0) {
      // The output accumulates over the cases, so its earlier length is used to cut out what this
      // call printed.
      const std::string before = output();
      EXPECT_EQ(xal::cphfatbat(c.natunq, kNcf, kNtri), c.natb);
      const std::string text = output().substr(before.size());
      EXPECT_EQ(text, std::string(c.line) + "\n\n");
    } else {
      const std::string text = stop_output([&] { xal::cphfatbat(c.natunq, kNcf, kNtri); });
      // For three unique atoms one atom needs 1312 words and 1307 are available, so the reported
      // shortage is 5. The per-atom formula alone, 795 + 511 = 1306, would still admit one atom,
      // so this case checks the separate one-atom minimum.
      const xal::PoolWord need = 3 * 100 + 18 * 55 + 22, have = c.avail - 1000000;
      EXPECT_NE(text.find(" not enough memory to handle one atom in cphf\n"), std::string::npos) << text;
      EXPECT_NE(text.find(" needed = " + std::to_string(need)), std::string::npos) << text;
      EXPECT_NE(text.find(" available = " + std::to_string(have)), std::string::npos) << text;
      EXPECT_NE(text.find(" increase declared memory by  = " + std::to_string(need - have)),
                std::string::npos) << text;
      EXPECT_NE(text.find("stopped because of memory problem in cphf"), std::string::npos) << text;
    }
  }
}

}  // namespace
