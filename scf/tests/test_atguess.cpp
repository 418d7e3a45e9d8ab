// Atomic-density guess on small job directories (.coord, .basis):
// - the density's trace with the libint2 overlap is the sum of Z - core
//   over the real atoms (spherical d), ghost blocks stay zero, D symmetric;
// - a Cartesian d shell carries p/15, -p/30, p/5 of the spherical run's d
//   density p; mixed 5- and 6-component d shells fill every block;
// - an open-shell job writes D/2 to .mos and .mob;
// - primbas positions and coefficients; missing files stop naming them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/basfiles.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/mosfile.h"
#include "scf/atguess.h"
#include "scf/atomden.h"
#include "basis/setinx.h"
#include "scf/tests/scf_stop.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;

struct Centre {
  const char* label;
  double x, y, z, charge;
};
struct Shell {
  const char* type;
  std::vector<std::vector<double>> prims;  // exponent, coefficients
};
struct Element {
  const char* label;
  std::vector<Shell> shells;
};

int funcs_of(const char* type) { return shell_functions(shell_type_of(type)); }

class AtGuess : public xaltest::FreshJob {
 protected:
  int natoms = 0, nbasis = 0, nshell = 0, nprim = 0, npseud = 0;
  void SetUp() override {
    FreshJob::SetUp();
    setchval("jobname", "job");
    xaltest::alloc_pool(2000000);
  }
  void write_job(const std::vector<Centre>& centres, const std::vector<Element>& elements,
                 const std::vector<std::pair<int, int>>& cores = {}) {
    natoms = int(centres.size());
    nbasis = nshell = nprim = 0;
    std::string coord = "$coordinates\n";
    for (const Centre& c : centres) {
      coord += (std::string(c.label) + "        ").substr(0, 8) +
               fmt::ff("(2x,5f20.14)", {c.x, c.y, c.z, c.charge, 1.0}) + "\n";
      for (const Element& e : elements)
        if (std::string(e.label) == std::string(c.label).substr(0, std::strlen(e.label)))
          for (const Shell& s : e.shells) {
            // A shell with several coefficient columns is generally contracted
            // (an l shell's two columns are its s and p parts).
            const int ncontr = std::string(s.type) == "l" ? 1 : int(s.prims[0].size()) - 1;
            nbasis += funcs_of(s.type) * ncontr;
            ++nshell;
            nprim += int(s.prims.size());
          }
    }
    std::ofstream(dir / "job.coord") << coord << "$end\n";
    std::string bas = fmt::ff("('$nbasis',1x,i6/'$nshell',1x,i6/'$nprim',2x,i6)", {nbasis, nshell, nprim}) + "\n";
    npseud = int(cores.size());
    if (npseud > 0) {
      bas += fmt::ff("('$npseud',1x,i6)", {npseud}) + "\n";
      for (auto [a, c] : cores) bas += fmt::ff("(2(1x,i4))", {a, c}) + "\n";
    }
    bas += "$basis\n";
    for (const Element& e : elements) {
      bas += fmt::ff("('for',7x,a)", {e.label}) + "\n";
      for (const Shell& s : e.shells)
        for (std::size_t p = 0; p < s.prims.size(); ++p) {
          std::vector<fmt::FArg> v(s.prims[p].begin(), s.prims[p].end());
          bas += (p == 0 ? (std::string(s.type) + "   ").substr(0, 3) : std::string(3, ' ')) +
                 fmt::ff("(3x,f20.7,9(2x,f10.7))", v) + "\n";
        }
    }
    std::ofstream(dir / "job.basis") << bas << "$end\n";
  }
  std::vector<double> run(int nbeta, const std::string& file = "job.mos") {
    std::vector<std::string> symbols(std::size_t(natoms), std::string(8, ' '));
    int status = 9;
    ATOM_Den(natoms, nbasis, nshell, nprim, npseud, nbeta, symbols, int(pool_words()) - 10, bl(1),
             status);
    EXPECT_EQ(status, 0);
    std::vector<double> D(std::size_t(nbasis) * nbasis, 0.0);
    int kind = 3, st = 0;
    ReadMOS(nbasis, D.data(), nullptr, false, int(file.size()), file, kind, st);
    EXPECT_EQ(st, 0);
    return D;
  }
  // The job's basis in the job's function order, and its libint2 overlap.
  std::vector<double> overlap() {
    std::vector<std::string> lab(std::size_t(natoms), std::string(8, ' '));
    std::vector<double> xyz(3 * natoms), q(natoms), m(natoms);
    int b0[1] = {0};
    io::open(1, "job.coord", {io::Status::Old});
    RdCoordF(1, natoms, lab, xyz.data(), -1, b0, q.data(), m.data());
    io::close(1);
    std::vector<int> al(natoms), shells(4 * nshell), inx(12 * nshell), iz(natoms), map(nbasis),
        iw1(nshell), iw2(12 * nshell);
    std::vector<double> basdat(13 * nprim);
    io::open(1, "job.basis", {io::Status::Old});
    RdBASIS(1, natoms, lab, xyz.data(), al, shells, basdat);
    io::close(1);
    setinx(natoms, nshell, shells.data(), inx.data());
    basnorm(nshell, inx.data(), basdat.data());
    GetAtNo(natoms, lab, iz.data());
    reorder(nshell, inx.data(), map.data(), iw1.data(), iw2.data(), iz.data());
    return xaltest::ref_basis_matrix({}, nshell, inx.data(), basdat.data());
  }
  double trace(const std::vector<double>& D, const std::vector<double>& S) const {
    double t = 0;
    for (std::size_t k = 0; k < D.size(); ++k) t += D[k] * S[k];
    return t;
  }
};

const Element kO = {"o",
                    {{"s", {{5484.6717, 0.0018311}, {825.23495, 0.0139501}, {188.04696, 0.0684451},
                            {52.9645, 0.2327143}, {16.89757, 0.470193}, {5.799635, 0.3585209}}},
                     {"l", {{15.53962, -0.1107775, 0.0708743}, {3.599934, -0.1480263, 0.3397528},
                            {1.013762, 1.130767, 0.7270859}}},
                     {"l", {{0.2700058, 1.0, 1.0}}},
                     {"d", {{0.8, 1.0}}}}};
const Element kH = {"h", {{"s", {{18.731137, 0.0334946}, {2.8253944, 0.2347269}, {0.6401217, 0.8137573}}},
                          {"s", {{0.1612778, 1.0}}},
                          {"p", {{1.1, 1.0}}},
                          {"d", {{1.0, 1.0}}}}};

Element scandium(const char* d1, const char* d2) {
  return {"sc",
          {{"s", {{20.0, 0.4}, {8.0, 0.7}}},
           {"s", {{1.5, 1.0}}},
           {"s", {{0.09, 1.0}}},
           {"p", {{9.0, 0.5}, {3.0, 0.6}}},
           {"p", {{0.8, 1.0}}},
           {d1, {{6.0, 0.3}, {1.5, 0.8}}},
           {d2, {{0.3, 1.0}}}}};
}

TEST_F(AtGuess, TraceGhostsAndSymmetry) {
  write_job({{"o", 0, 0, 0.2, 8}, {"h1", 1.4, 0, -0.9, 1}, {"h2", -1.4, 0, -0.9, 1}, {"h3", 0, 3, 0, 0}},
            {kO, kH});
  const std::vector<double> D = run(0);
  EXPECT_NE(output().find(" Superposition of Atomic Densities Guess"), std::string::npos);
  const std::vector<double> S = overlap();
  EXPECT_NEAR(trace(D, S), 10.0, 1e-8);
  for (int i = 0; i < nbasis; ++i)
    for (int j = 0; j < nbasis; ++j) EXPECT_EQ(D[i + j * nbasis], D[j + i * nbasis]);
  // Functions on the ghost (atom 4) and the hydrogen p and d functions carry nothing:
  // every row whose diagonal is zero is zero.
  int zero_rows = 0;
  for (int i = 0; i < nbasis; ++i)
    if (D[i + i * nbasis] == 0.0) {
      ++zero_rows;
      for (int j = 0; j < nbasis; ++j) EXPECT_EQ(D[i + j * nbasis], 0.0);
    }
  // O d (5); H p, d (8 each on three centres); the ghost's two s functions.
  EXPECT_EQ(zero_rows, 5 + 3 * 8 + 2);
}

TEST_F(AtGuess, GeneralContraction) {
  // Neon with one s shell of two contractions over the same primitives.
  const Element ne = {"ne",
                      {{"s", {{99.68, 0.15, 0.0}, {18.16, 0.55, -0.2}, {4.9, 0.45, 0.3}, {0.6, 0.0, 0.8}}},
                       {"p", {{7.2, 0.4}, {1.6, 0.6}}},
                       {"p", {{0.35, 1.0}}}}};
  write_job({{"ne", 0, 0, 0, 10}}, {ne});
  EXPECT_EQ(nbasis, 8);
  EXPECT_NEAR(trace(run(0), overlap()), 10.0, 1e-8);
}

TEST_F(AtGuess, PseudopotentialCoreAndOpenShell) {
  const Element sc = scandium("d", "d");
  write_job({{"sc", 0, 0, 0, 11}, {"h", 0, 0, 3.2, 1}}, {sc, kH}, {{1, 10}});
  const std::vector<double> D = run(0);
  EXPECT_NEAR(trace(D, overlap()), 12.0, 1e-8);
  // Open shell: half of it in both files.
  const std::vector<double> Da = run(2), Db = run(2, "job.mob");
  for (std::size_t k = 0; k < D.size(); ++k) {
    EXPECT_EQ(Da[k], 0.5 * D[k]);
    EXPECT_EQ(Db[k], 0.5 * D[k]);
  }
}

TEST_F(AtGuess, CartesianAndMixedD) {
  // Sc with the 10-electron core: one open d electron.
  write_job({{"sc", 0, 0, 0, 11}}, {scandium("d", "d")}, {{1, 10}});
  const std::vector<double> Ds = run(0);
  // Functions: 3 s, 6 p, then the d shells (the reorder keeps them after s and p).
  const int d0 = 9;
  const double p1 = 5 * Ds[d0 + d0 * nbasis], p2 = 5 * Ds[d0 + 5 + (d0 + 5) * nbasis],
               p21 = 5 * Ds[d0 + 5 + d0 * nbasis];
  ASSERT_GT(p1, 1e-4);
  ASSERT_GT(p2, 0.1);
  ASSERT_NE(p21, 0.0);

  write_job({{"sc", 0, 0, 0, 11}}, {scandium("d6", "d6")}, {{1, 10}});
  const std::vector<double> Dc = run(0);
  auto at = [&](const std::vector<double>& D, int i, int j) { return D[d0 + i + (d0 + j) * nbasis]; };
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      const double want = i == j ? (i < 3 ? p1 / 15 : p1 / 5) : (i < 3 && j < 3 ? -p1 / 30 : 0.0);
      EXPECT_NEAR(at(Dc, i, j), want, 1e-12) << i << " " << j;
      const double want2 = i == j ? (i < 3 ? p2 / 15 : p2 / 5) : (i < 3 && j < 3 ? -p2 / 30 : 0.0);
      EXPECT_NEAR(at(Dc, 6 + i, 6 + j), want2, 1e-12) << i << " " << j;
    }

  // One spherical and one Cartesian d shell: the cross block is b Td.
  write_job({{"sc", 0, 0, 0, 11}}, {scandium("d", "d6")}, {{1, 10}});
  const std::vector<double> Dm = run(0);
  EXPECT_NEAR(at(Dm, 0, 0), p1 / 5, 1e-12);
  EXPECT_NEAR(at(Dm, 5, 5), p2 / 15, 1e-12);
  EXPECT_NEAR(at(Dm, 8, 8), p2 / 5, 1e-12);
  // Cartesian xx (row 5) with spherical 3zz-rr (column 0) and xx-yy (column 1).
  EXPECT_NEAR(at(Dm, 5, 0), -p21 / 5 / (2 * std::sqrt(3.0)), 1e-12);
  EXPECT_NEAR(at(Dm, 5, 1), p21 / 10, 1e-12);
  EXPECT_NEAR(at(Dm, 8, 2), p21 / 5, 1e-12);
}

TEST(PrimBas, PositionsAndCoefficients) {
  // Carbon with s, l, l and a d shell; a second atom's shell is skipped.
  const int inx[] = {0, 1, 1, 0, 1, 0, 0, 0, 0, 1,  0,  1,  // s    primitive 1
                     1, 1, 4, 0, 3, 0, 0, 0, 0, 5,  1,  3,  // l    primitives 2-3
                     3, 1, 4, 0, 4, 0, 0, 0, 0, 9,  5,  3,  // l    primitive 4
                     4, 1, 5, 0, 5, 0, 0, 0, 0, 14, 9,  4,  // d    primitive 5
                     5, 2, 1, 0, 6, 0, 0, 0, 0, 15, 14, 1};  // atom 2
  std::vector<double> bas(13 * 6, 0.0);
  const double ex[6] = {100, 10, 2, 0.5, 4, 1};
  for (int p = 0; p < 6; ++p) {
    bas[13 * p] = ex[p];
    bas[13 * p + 1] = 1.0 + p;
    bas[13 * p + 2] = 2.0 * std::sqrt(ex[p]);
  }
  bas[13 * 4 + 1] = 4.0 * 4.0;  // d: basnorm's factor 4a
  int nprsh[24] = {}, nprl[6], nshl[6], spos[8], ppos[8], dcomp[2], fcomp[2], lmax = 0;
  std::vector<double> e, c;
  primbas(1, 5, inx, bas.data(), nprsh, nprl, nshl, e, c, spos, ppos, dcomp, fcomp, lmax);
  EXPECT_EQ(std::vector<int>(spos, spos + 3), std::vector<int>({1, 2, 6}));
  EXPECT_EQ(std::vector<int>(ppos, ppos + 2), std::vector<int>({3, 7}));
  EXPECT_EQ(std::vector<int>(nshl, nshl + 4), std::vector<int>({3, 2, 1, 0}));
  EXPECT_EQ(std::vector<int>(nprl, nprl + 4), std::vector<int>({4, 3, 1, 0}));
  EXPECT_EQ(lmax, 3);
  EXPECT_EQ(dcomp[0], 5);
  // s: 100 10 2 0.5; p: 10 2 0.5; d: 4; basnorm's factors divided out.
  EXPECT_EQ(e, std::vector<double>({100, 10, 2, 0.5, 10, 2, 0.5, 4}));
  EXPECT_EQ(c, std::vector<double>({1, 2, 3, 4, 1, 1, 1, 1}));
}

TEST_F(AtGuess, FailedWriteIsReported) {
  write_job({{"h", 0, 0, 0, 1}}, {kH});
  std::filesystem::create_directory(dir / "job.mos");  // WriteMOS cannot replace it
  std::vector<std::string> symbols(1, std::string(8, ' '));
  int status = 0;
  ATOM_Den(1, nbasis, nshell, nprim, 0, 0, symbols, int(pool_words()) - 10, bl(1), status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(xaltest::pool_requests(), 1);  // the block is given back
}

TEST_F(AtGuess, MissingFilesStopNamingThem) {
  write_job({{"h", 0, 0, 0, 1}}, {kH});
  std::filesystem::remove(dir / "job.coord");
  std::vector<std::string> symbols(1, std::string(8, ' '));
  int status = 0;
  auto call = [&] {
    ATOM_Den(1, nbasis, nshell, nprim, 0, 0, symbols, int(pool_words()) - 10, bl(1), status);
  };
  EXPECT_NE(scftest::stop_report(dir, call).find("job.coord"), std::string::npos);
  write_job({{"h", 0, 0, 0, 1}}, {kH});
  std::filesystem::remove(dir / "job.basis");
  EXPECT_NE(scftest::stop_report(dir, call).find("job.basis"), std::string::npos);
  // Too little pool: the allocation stop names the routine.
  write_job({{"h", 0, 0, 0, 1}}, {kH});
  EXPECT_NE(scftest::stop_report(dir, [&] {
              ATOM_Den(1, nbasis, nshell, nprim, 0, 0, symbols, 100, bl(1), status);
            }).find("ATOM_Den"),
            std::string::npos);
}

}  // namespace
