// End-of-SCF moments:
// - nuclear parts and the centroid shift against a direct sum over point
//   charges about the centroid (a cation with "electrons" off the origin);
// - no centroid without nuclear charge;
// - the results block: fixed lines, units, and which centroid lines appear.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "integrals/onel/inton.h"
#include "jobfiles/matstore.h"
#include "jobfiles/tapes.h"
#include "scf/scfprop.h"
#include "tests/support/xaltest.h"

namespace {

// A signed point charge. Nuclei carry positive q and electrons q = -1, so one sum over a mixed
// list gives the total moments without a separate sign for the electrons.
struct Charge {
  double q, x, y, z;
};

// Axis pairs in the order XX, YY, ZZ, XY, XZ, YZ, the order in which the results block prints
// them.
constexpr int kQ[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
// Axis triples from XXX, XXY, XXZ up to ZZZ, again in printing order. Reordering either table
// breaks the element-by-element comparison with the routines.
constexpr int kO[10][3] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 1}, {0, 1, 2},
                           {0, 2, 2}, {1, 1, 1}, {1, 1, 2}, {1, 2, 2}, {2, 2, 2}};

// Moments of point charges about the point c.
void direct(const std::vector<Charge>& pts, const double* c, double* d, double* q, double* o) {
  // The outputs are overwritten, not added to, so the same arrays can serve for several centres.
  // The products are plain Cartesian ones, with no trace removed.
  std::fill(d, d + 3, 0.0);
  std::fill(q, q + 6, 0.0);
  std::fill(o, o + 10, 0.0);
  for (const Charge& p : pts) {
    const double r[3] = {p.x - c[0], p.y - c[1], p.z - c[2]};
    for (int i = 0; i < 3; ++i) d[i] += p.q * r[i];
    for (int m = 0; m < 6; ++m) q[m] += p.q * r[kQ[m][0]] * r[kQ[m][1]];
    for (int m = 0; m < 10; ++m) o[m] += p.q * r[kO[m][0]] * r[kO[m][1]] * r[kO[m][2]];
  }
}

// Packs each nucleus as five doubles: charge, x, y, z and a fifth left at zero. The atom count
// passed to the routines must match the length, five doubles per atom.
std::vector<double> records(const std::vector<Charge>& nuclei) {
  std::vector<double> nuc;
  for (const Charge& p : nuclei) nuc.insert(nuc.end(), {p.q, p.x, p.y, p.z, 0.0});
  return nuc;
}

using ScfProp = xaltest::FreshJob;

// The total moments about the origin are built and checked first, so a failure after momshift
// points to the shift and not to the nuclear sums.
TEST_F(ScfProp, CentroidShiftOfACation) {
  const std::vector<Charge> nuclei = {{8, 0.3, -0.2, 1.1}, {1, 1.7, 0.4, 0.2}, {1, -1.2, 1.5, 0.9}};
  const std::vector<Charge> electrons = {{-1, 0.5, 0.1, 0.7}, {-1, -0.4, 0.9, 1.3},
                                         {-1, 1.1, -0.6, 0.1}, {-1, 0.2, 0.2, 0.2}};
  std::vector<Charge> all = nuclei;
  all.insert(all.end(), electrons.begin(), electrons.end());
  // Net charge 8 + 1 + 1 - 4 = 6. The dipole of a charged system depends on the origin, here by 6
  // times the displacement, so this has to be set before momshift is called.
  xal::setrval("charge", 10.0 - 4.0);
  const auto nuc = records(nuclei);
  // Origin moments: electronic part directly, nuclear part by the routines.
  double d[3], q[6], o[10];
  const double origin[3] = {0, 0, 0};
  // d, q and o start with the electronic part, and the three nuclear routines add to them in
  // place. Clearing them in between would lose the electrons.
  direct(electrons, origin, d, q, o);
  xal::nucdip(3, d, nuc.data());
  xal::nucquad(3, q, nuc.data());
  xal::nucoct(3, o, nuc.data());
  double dr[3], qr[6], orr[10];
  direct(all, origin, dr, qr, orr);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k], dr[k], 1e-13);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(q[k], qr[k], 1e-13);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(o[k], orr[k], 1e-12);
  // About the centroid of nuclear charge.
  double C[3] = {0, 0, 0};
  for (const Charge& p : nuclei) {
    // 10 is the sum of the nuclear charges only; the electrons do not move the centroid. For x
    // this gives (2.4 + 1.7 - 1.2) / 10 = 0.29.
    C[0] += p.q * p.x / 10;
    C[1] += p.q * p.y / 10;
    C[2] += p.q * p.z / 10;
  }
  double cd[3], cq[6], co[10];
  xal::momshift(3, nuc.data(), d, q, o, cd, cq, co);
  direct(all, C, dr, qr, orr);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(cd[k], dr[k], 1e-12);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(cq[k], qr[k], 1e-12);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(co[k], orr[k], 1e-11) << k;
  xal::nucdip(0, d, nuc.data());  // no atoms: unchanged
  // dr now holds the dipole about the centroid, so the origin value is dr + 6 C. For x that is
  // -0.24 + 6 * 0.29 = 1.5, which also shows that momshift left its input d alone.
  EXPECT_NEAR(d[0], dr[0] + 6 * C[0], 1e-12);
}

// The charges +1 and -1 sum to zero, so dividing by their sum would give no centroid. The moments
// must then come back unchanged, hence the exact comparisons.
TEST_F(ScfProp, NoCentroidWithoutNuclearCharge) {
  const std::vector<Charge> nuclei = {{1, 1.0, 0.0, 0.0}, {-1, -1.0, 0.5, 0.0}};
  xal::setrval("charge", 0.0);
  const auto nuc = records(nuclei);
  const double d[3] = {0.1, 0.2, 0.3}, q[6] = {1, 2, 3, 4, 5, 6};
  const double o[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  double cd[3], cq[6], co[10];
  xal::momshift(2, nuc.data(), d, q, o, cd, cq, co);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(cd[k], d[k]);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(cq[k], q[k]);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(co[k], o[k]);
}

// Empty lines inside the text count as elements, but a final newline adds none. The line counts
// and indices below rely on this.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST_F(ScfProp, ResultsBlock) {
  const double d[3] = {0.1, 0.0, 0.0}, q[6] = {}, o[10] = {};
  // Centroid values equal to the origin ones: no centroid lines.
  xal::prmoment(-1.0, -2.0, 0.5, 1.0, 0.5, d, q, o, d, q, o, 6);
  auto L = lines(output());
  // The centroid heading, at index 26, is printed even when nothing follows it.
  ASSERT_EQ(L.size(), 27u);
  EXPECT_EQ(L[1], "======================= SCF RESULTS =========================");
  EXPECT_EQ(L[3], " Total Energy =       -1.000000000 Eh");
  EXPECT_EQ(L[4], " nuclear ener.=        0.500000000");
  EXPECT_EQ(L[5], " one-el.ener. =       -2.000000000");
  EXPECT_EQ(L[6], " two-el.ener. =        0.500000000");
  EXPECT_EQ(L[7], " kinetic ener.=        1.000000000");
  EXPECT_EQ(L[8], " virial coeff.=           1.000000");
  EXPECT_EQ(L[10], " dipole/au=      0.100000    0.000000    0.000000  total=    0.100000 au");
  // 0.1 au times 2.54177 D per au.
  EXPECT_EQ(L[11], " dipole/D =      0.254177    0.000000    0.000000  total=    0.254177 D");
  EXPECT_EQ(L[12], " quadrupole/     XX=       0.0000   YY=       0.0000   ZZ=       0.0000");
  EXPECT_EQ(L[13], " (Debye*Ang)     XY=       0.0000   XZ=       0.0000   YZ=       0.0000");
  EXPECT_EQ(L[15], " octupole/      XXX=       0.0000  XXY=       0.0000  XXZ=       0.0000");
  EXPECT_EQ(L[16], " (Debye*A**2)   XYY=       0.0000  XYZ=       0.0000  XZZ=       0.0000");
  EXPECT_EQ(L[17], "                YYY=       0.0000  YYZ=       0.0000  YZZ=       0.0000");
  EXPECT_EQ(L[18], "                ZZZ=       0.0000");
  EXPECT_EQ(L[19], "-------------------------------------------------------------");
  EXPECT_EQ(L[20], "    Total Energy in different units :");
  // -1 Eh in the program's units (the store's constants).
  auto u = [](const char* key) { return -1.0 / xal::getrvalf(key); };
  // The stored constants are hartrees per unit, so an energy is divided by them, not multiplied.
  EXPECT_EQ(L[22], xal::fmt::F(u("ajou"), 16, 6) + "aJ" + xal::fmt::F(u("kJ/mol"), 16, 3) +
                       "kJ/mol" + xal::fmt::F(u("kcal/mol"), 16, 3) + "kcal/mol");
  EXPECT_EQ(L[23], xal::fmt::F(u("evol"), 16, 5) + "eV" + xal::fmt::F(u("dkel"), 16, 2) + "K " +
                       xal::fmt::E(u("Hertz"), 16, 9) + "Hz ");
  // Orders of magnitude: 27.2 eV, 3.2e5 K, 6.6e15 Hz per hartree.
  EXPECT_NEAR(u("evol"), -27.2114, 1e-3);
  // The expected strings above use the same stored constants as the printout and would follow a
  // wrong one; these literal values would not.
  EXPECT_NEAR(u("dkel"), -3.15775e5, 1e1);
  EXPECT_NEAR(u("Hertz"), -6.57968e15, 1e10);
  EXPECT_EQ(L[25], L[1]);
  EXPECT_EQ(L[26],
            " Electric moments relative to the centroid of nuclear charge (if different)");

  // A cation off the origin: all three centroid blocks.
  const double cd[3] = {0.2, 0.0, 0.0}, cq[6] = {1, 0, 0, 0, 0, 0};
  // One nonzero element, XX in cq and ZZZ here, is enough to bring out the whole block.
  const double co[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  // output() returns everything printed so far, so the second block is cut out from the length
  // reached before the call.
  const std::size_t before = output().size();
  xal::prmoment(-1.0, -2.0, 0.5, 1.0, 0.5, d, q, o, cd, cq, co, 6);
  L = lines(output().substr(before));
  // One dipole line, two quadrupole lines with a blank after them, and four octupole lines: 35 in
  // all.
  ASSERT_EQ(L.size(), 27u + 1 + 3 + 4);
  EXPECT_EQ(L[27], " dipole/D =      0.508354    0.000000    0.000000");
  EXPECT_EQ(L[28].substr(0, 20), " quadrupole/     XX=");
  EXPECT_EQ(L[30], "");
  EXPECT_EQ(L[31].substr(0, 20), " octupole/      XXX=");
  EXPECT_EQ(L[34].substr(0, 20), "                ZZZ=");
}

// A stand-in integral driver: element p (0-based, packed) of the matrix of
// (kind, dir1, dir2) is kind + dir1/10 + dir2/100 + p/1000.
double fake_element(int kind, int d1, int d2, int p) {
  // Each argument has its own decimal place, so a value tells which call produced it: kind 3,
  // direction 1, element 2 gives 3.102.
  return kind + 0.1 * d1 + 0.01 * d2 + 0.001 * p;
}
// Three elements are the packed triangle of two basis functions, 2 * 3 / 2; a larger basis would
// need a longer loop.
void fake_inton(xal::IntonArgs& a) {
  for (int p = 0; p < 3; ++p) a.result[p] = fake_element(a.kind, a.dir1, a.dir2, p);
}

// Runs scfprop on matrices simple enough to trace by hand, with a replaced integral driver. The
// pool comes first because the getmem calls take their space from it.
TEST_F(ScfProp, TracesRecordsAndPrintout) {
  // Two s functions on two protons; density and orbitals given.
  xaltest::alloc_pool(20000);
  xal::slv_targets().inton = fake_inton;
  const int ncf = 2, natoms = 2;
  int inuc = 0, ictr = 0, ibas = 0;
  // Ten doubles hold two atoms of five; the 24 integers below hold two shells of twelve.
  xal::getmem(10, inuc);
  xal::getmem4(24, ictr);
  xal::getmem(26, ibas);
  const std::vector<double> nuc = {1, 0.0, 0.0, -0.7, 0, 1, 0.0, 0.0, 0.9, 0};
  std::copy(nuc.begin(), nuc.end(), xal::pool_doubles(inuc, 10).begin());
  auto inx = xal::pool_ints(ictr, 24);
  std::fill(inx.begin(), inx.end(), 0);
  for (int s = 0; s < 2; ++s) {
    // Slot 1 gets 1 and 2 for the two shells, slot 11 gets 1 for both, and the other ten stay
    // zero.
    inx[12 * s + 1] = s + 1;
    inx[12 * s + 11] = 1;
  }
  xal::setival(xal::key::inuc, inuc);
  xal::setival(xal::key::nsh, 2);
  xal::setival(xal::key::nsym, 0);
  xal::setchval(xal::key::Sflies, "c1");
  xal::setchval(xal::key::Abelian, "c1");
  xal::setrval(xal::key::charge, 0.0);
  const std::vector<double> D = {0.6, 0.3, 0.6};
  xal::matdef("dens", 's', ncf, ncf);
  xal::matfrom("dens", D.data(), 3);
  xal::matdef("coef", 'q', ncf, ncf);
  xal::matfrom("coef", std::vector<double>{0.7, 0.7, 0.7, -0.7}.data(), 4);
  xal::matdef("diag", 'd', ncf, ncf);
  xal::matfrom("diag", std::vector<double>{-0.5, 0.4}.data(), 2);
  const std::vector<double> S = {1.0, 0.5, 1.0};
  // The overlap is supplied as a record, not as a matrix: "smat" is not defined here and must not
  // exist after the call either.
  xal::WRI(S.data(), 3, 1, 0, "s matrix");
  // tr(D X) of the stand-in matrix (off-diagonal pairs twice).
  auto trace = [&](int kind, int d1, int d2) {
    // D is packed as 11, 12, 22. For kind 2 without directions the sum is 1.2 + 1.2006 + 1.2012 =
    // 3.6018, the kinetic energy expected in the printout.
    return D[0] * fake_element(kind, d1, d2, 0) + 2 * D[1] * fake_element(kind, d1, d2, 1) +
           D[2] * fake_element(kind, d1, d2, 2);
  };
  double dipole[3] = {};
  xal::scfprop(1, 0, ncf, 2, natoms, -1.1, -2.5, 0.6, 0.8, 6, 1, inx.data(), nullptr, ibas, 3,
               dipole);
  const double nz[3] = {0.0, 0.0, -0.7 + 0.9};
  // The electronic trace is subtracted because electrons are negative. For z this is 0.2 - 5.9418
  // = -5.7418.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(dipole[c], nz[c] - trace(3, c + 1, 0), 1e-13) << c;
  const char* rec[3] = {"aoX", "aoY", "aoZ"};
  for (int c = 0; c < 3; ++c) {
    std::vector<double> x(3);
    // The dipole matrices must be on record exactly as the driver filled them, before any
    // contraction with the density, so they are compared without a tolerance.
    xal::REA(x.data(), 3, 1, rec[c]);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(x[p], fake_element(3, c + 1, 0, p));
  }
  const std::string out = output();
  EXPECT_NE(out.find(" kinetic ener.=" + xal::fmt::F(trace(2, 0, 0), 19, 9)), std::string::npos)
      << out;
  // Orbital printout at print level 3, then the symmetry listing.
  const auto p1 = out.find(" atom   type             no.");
  const auto p2 = out.find("  Alpha spin");
  EXPECT_NE(p1, std::string::npos);
  EXPECT_LT(p1, p2);
  EXPECT_EQ(out.find("Warning: largest alpha"), std::string::npos);
  // Every temporary is gone.
  int idx = 0;
  // matindx sets the index to 0 for a name that is not defined.
  for (const char* name : {"dipp", "tmatrix", "smat"}) {
    xal::matindx(name, idx);
    EXPECT_EQ(idx, 0) << name;
  }
}

}  // namespace
