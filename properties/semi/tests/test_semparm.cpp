// Parameter sets and semparm.
//   SemParm        orbital numbering, one-centre energies, starting diagonal
//                  and heat term of small molecules; later loads leave
//                  nothing of earlier methods behind
//   SemDerived     D1, D2, a0..a2 and E_atom against the published rows
//   SemSets        every stored value against the committed parameter files
//                  or, for the rows that differ from the files, the
//                  published rows; the MINDO/3 pair tables
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "properties/semi/semparm.h"
#include "tests/support/xaltest.h"

namespace {

using xal::SemElement;
using xal::SemMethod;
using xal::SemParSet;

// The tests on this fixture call semparm, semload or semorbits, which fill a record passed in. The
// SemDerived and SemSets tests further down read the stored sets and the data files, and use plain
// TEST.
class SemParm : public xaltest::FreshJob {};

// Here f, m and l have one entry per atom and hold 1-based orbital numbers: the first orbital, the
// last of s and p, and the last of all. An atom with s alone has f = m = l, and one without d has
// m = l. Water in the order O, H, H gives f = 1 5 6, m = 4 5 6, l = 4 5 6. The arrays u and diag
// have one entry per orbital.
struct Orbitals {
  std::vector<int> f, m, l;
  std::vector<double> u, diag;
  double heat = 0;
};

// The record par is passed in and keeps what the call loads into it, so a second run on the same
// par shows whether anything of the first survives.
Orbitals run_semparm(const std::vector<int>& iz, int charge, const char* method, SemParSet& par) {
  int n = 0;
  // The count has to match the one semparm makes, or semparm stops. Water gives 4 + 1 + 1 = 6 and
  // SiF4 gives 5 x 4 = 20. Atoms with d orbitals are not provided for, which is why the iron test
  // sets its own count of 10.
  for (int z : iz) n += z <= 2 ? 1 : 4;
  Orbitals o;
  const std::size_t na = iz.size();
  o.f.resize(na), o.m.resize(na), o.l.resize(na), o.u.resize(std::size_t(n)), o.diag.resize(std::size_t(n));
  // All atoms may sit at the origin: what is checked afterwards is built from per-atom constants
  // and the charge, with no distance in it.
  const std::vector<double> xyz(3 * na, 0.0);
  xal::semparm(int(na), n, iz.data(), xyz.data(), charge, method, par, o.f, o.m, o.l, o.u, o.diag,
               o.heat);
  return o;
}

// Every field of two parameter sets, exactly (both are copies of stored values).
void expect_same_set(const SemParSet& a, const SemParSet& b, const std::string& why) {
  using D = double SemElement::*;
  // The list is kept by hand: a double member added to SemElement has to be added here too, or a
  // difference in it goes unnoticed. The int norb, the Gaussians and the exponents in zeta do not
  // fit this pointer type and are compared on their own below.
  const D fields[] = {&SemElement::core, &SemElement::hatom, &SemElement::uss, &SemElement::upp,
                      &SemElement::udd, &SemElement::betas, &SemElement::betap, &SemElement::betad,
                      &SemElement::alpha, &SemElement::eatom, &SemElement::gss, &SemElement::gsp,
                      &SemElement::gpp, &SemElement::gp2, &SemElement::hsp, &SemElement::d1,
                      &SemElement::d2, &SemElement::a0, &SemElement::a1, &SemElement::a2,
                      &SemElement::gsd, &SemElement::gpd, &SemElement::gdd, &SemElement::is,
                      &SemElement::ip, &SemElement::g};
  int bad = 0;
  // The loop ends after ten differing elements, so that a wholly wrong set does not flood the log.
  for (int z = 1; z <= xal::kSemMaxZ && bad < 10; ++z) {
    const SemElement &x = a.elem(z), &y = b.elem(z);
    bool same = x.norb == y.norb;
    // The comparison is exact and has no tolerance; a NaN in either set also counts as a
    // difference, since NaN is unequal to itself.
    for (D f : fields) same = same && x.*f == y.*f;
    for (int k = 0; k < xal::kSemGauss; ++k)
      same = same && x.gauss[k].k == y.gauss[k].k && x.gauss[k].l == y.gauss[k].l &&
             x.gauss[k].m == y.gauss[k].m;
    // elem() takes the atomic number itself, while the zeta arrays start at 0 for hydrogen.
    const std::size_t i = std::size_t(z - 1);
    same = same && a.zeta.s[i] == b.zeta.s[i] && a.zeta.p[i] == b.zeta.p[i] && a.zeta.d[i] == b.zeta.d[i];
    if (!same) ++bad;
    EXPECT_TRUE(same) << why << ": element " << z;
  }
  // The pair tables belong to the set and not to an element, so they are compared once, also when
  // the loop above ended early.
  EXPECT_TRUE(a.mbeta == b.mbeta && a.malpha == b.malpha) << why << ": MINDO/3 pair tables";
}

// The cases of one molecule each: numbering, energies, diagonal, heat term.
struct ParmCase {
  const char* why;
  std::vector<const char*> earlier;  // methods loaded into the same record first
  const char* method;
  std::vector<int> iz;
  int charge;
  std::vector<int> f, m, l;
  std::vector<double> u, diag;  // empty: compared with a fresh load only
  double heat, heat_tol;        // heat_tol 0: compared with a fresh load only
};

// Water under PM3: the oxygen's E_atom -289.3422065 gives the heat term
// 59.559 + 2 x 52.102 - 23.0605423 (-289.3422065 - 2 x 13.073321).
const std::vector<ParmCase> kParmCases = {
    {"water PM3", {}, "pm3", {8, 1, 1}, 0, {1, 5, 6}, {4, 5, 6}, {4, 5, 6},
     {-86.993002, -71.879580, -71.879580, -71.879580, -13.073321, -13.073321},
     {1.5, 1.5, 1.5, 1.5, 1.0, 1.0}, 7439.106936012, 1e-6},
    // 1/6 in single precision is 0.1666666716337204, not 0.16666666666666666.
    {"water cation PM3", {}, "pm3", {8, 1, 1}, 1, {1, 5, 6}, {4, 5, 6}, {4, 5, 6}, {},
     {1.5 - 0.1666666716337204, 1.5 - 0.1666666716337204, 1.5 - 0.1666666716337204,
      1.5 - 0.1666666716337204, 1.0 - 0.1666666716337204, 1.0 - 0.1666666716337204},
     0, 0},
    {"am1 after pm3 equals am1 alone", {"pm3"}, "am1", {8, 1, 1}, 0, {1, 5, 6}, {4, 5, 6}, {4, 5, 6}, {}, {}, 0, 0},
    {"pm3 after mindo equals pm3 alone (SiF4: both heats differ)", {"mindo", "mndo"}, "pm3",
     {14, 9, 9, 9, 9}, 0, {1, 5, 9, 13, 17}, {4, 8, 12, 16, 20}, {4, 8, 12, 16, 20}, {}, {}, 0, 0},
    {"an unknown word computes with AM1", {"pm3"}, "xyz", {6, 1}, 0, {1, 5}, {4, 5}, {4, 5}, {}, {}, 0, 0},
};

TEST_F(SemParm, MoleculeCases) {
  for (const ParmCase& c : kParmCases) {
    SCOPED_TRACE(c.why);
    SemParSet par;
    // These runs matter for what they leave in par; their orbitals are dropped. They go in list
    // order, so the SiF4 case loads mindo, then mndo, and then pm3 on top.
    for (const char* w : c.earlier) run_semparm(c.iz, c.charge, w, par);
    const Orbitals o = run_semparm(c.iz, c.charge, c.method, par);
    EXPECT_EQ(o.f, c.f);
    EXPECT_EQ(o.m, c.m);
    EXPECT_EQ(o.l, c.l);
    // The loop runs over the expected list, so an empty list checks nothing here and leaves the
    // case to the comparison with a fresh record.
    for (std::size_t i = 0; i < c.u.size(); ++i) EXPECT_NEAR(o.u[i], c.u[i], 1e-12) << "U " << i + 1;
    // Oxygen spreads 6 valence electrons over 4 orbitals, 1.5 each, and hydrogen has 1. A charge
    // of +1 takes a sixth of an electron from each of water's six orbitals. The single and double
    // precision values of 1/6 differ by about 5e-9, which the tolerance of 1e-15 tells apart.
    for (std::size_t i = 0; i < c.diag.size(); ++i) EXPECT_NEAR(o.diag[i], c.diag[i], 1e-15) << "diagonal " << i + 1;
    // For water the atomic energies add up to -315.4888485 eV, and 163.763 + 23.0605423 x
    // 315.4888485 gives the expected 7439.1069 kcal/mol.
    if (c.heat_tol > 0) {
      EXPECT_NEAR(o.heat, c.heat, c.heat_tol);
    }
    // Whatever came before, the result is that of a fresh record.
    SemParSet fresh;
    const Orbitals g = run_semparm(c.iz, c.charge, c.method, fresh);
    // Exact equality is right here: both runs do the same arithmetic on what should be the same
    // numbers, so even a last-digit difference means that something was left in par.
    EXPECT_EQ(o.u, g.u);
    EXPECT_EQ(o.diag, g.diag);
    EXPECT_EQ(o.heat, g.heat);
    expect_same_set(par, fresh, c.why);
  }
  // The unknown word's set is the AM1 set.
  SemParSet x, a;
  // Loading without a molecule compares the complete sets, beyond the two elements that the case
  // with the unknown word uses.
  xal::semload("xyz", x);
  xal::semload("am1", a);
  expect_same_set(x, a, "xyz against am1");
}

TEST_F(SemParm, NineOrbitalAtomInADirectCall) {
  // Fe has s, p and d orbitals: m = f + 3, U_dd on the d orbitals, d diagonal 0.
  SemParSet par;
  // The load has to come before the edits, because a load replaces what the record holds.
  xal::semload("pm3", par);
  // Three different values show where each orbital's energy came from: U_ss must appear once, U_pp
  // three times and U_dd five times.
  par.elem(26).udd = -7.25;
  par.elem(26).uss = -9.5;
  par.elem(26).upp = -4.5;
  const int iz[2] = {26, 1};
  std::vector<int> f(2), m(2), l(2);
  std::vector<double> u(10), diag(10);
  double heat = 0;
  // semorbits works on the record as it stands and takes no method name, so the values set by hand
  // are the ones it numbers and copies. Nine orbitals for iron and one for hydrogen make the 10.
  // The heat is an output that this test does not look at.
  xal::semorbits(par, 2, 10, iz, 0, f, m, l, u, diag, heat);
  // Hydrogen starts at 10, after all nine orbitals of iron; a count that left out the d shell
  // would put it at 5.
  EXPECT_EQ(f, (std::vector<int>{1, 10}));
  EXPECT_EQ(m, (std::vector<int>{4, 10}));
  EXPECT_EQ(l, (std::vector<int>{9, 10}));
  EXPECT_EQ(u, (std::vector<double>{-9.5, -4.5, -4.5, -4.5, -7.25, -7.25, -7.25, -7.25, -7.25,
                                     par.elem(1).uss}));
  // Fe has 8 valence electrons: 2 on each of s and p, none on d.
  EXPECT_EQ(diag, (std::vector<double>{2, 2, 2, 2, 0, 0, 0, 0, 0, 1}));
}

TEST_F(SemParm, CountsThatDoNotFitStop) {
  SemParSet par;
  const int iz[2] = {8, 1};
  const int bad[1] = {55};
  std::vector<int> f(2), m(2), l(2);
  std::vector<double> u(5), diag(5);
  double heat = 0;
  // Oxygen and hydrogen have 4 + 1 = 5 orbitals and the arrays hold 5, but the call states 6. No
  // coordinates are given, as both calls are expected to stop.
  const std::string a = stop_output([&] { xal::semparm(2, 6, iz, nullptr, 0, "pm3", par, f, m, l, u, diag, heat); });
  EXPECT_NE(a.find("the orbital count or an array does not fit the molecule"), std::string::npos) << a;
  // One atom with four orbitals is smaller than the arrays, yet the message expected is the one
  // about the element. It counts atoms from 1, so bad[0] is reported as atom 1.
  const std::string b = stop_output([&] { xal::semparm(1, 4, bad, nullptr, 0, "pm3", par, f, m, l, u, diag, heat); });
  EXPECT_NE(b.find("no semi-empirical parameters for the atomic number of atom 1"), std::string::npos) << b;
}

// ------------------------------------------------------------------ derived values

enum Field { D1, D2, A0, A1, A2, EATOM, GSS };
// Values are matched by position with the list got in the test below, which reads six of them from
// every row; a new row needs all six in this order.
struct DerivedRow {
  SemMethod method;
  int z;
  std::vector<double> v;  // D1 D2 a0 a1 a2 E_atom as published (7 decimals)
};

// Some entries can be checked by hand against kPublished. a0 is G_ss / 27.21, so PM3 hydrogen has
// 14.794208 / 27.21 = 0.5437048. With one valence electron E_atom is U_ss itself, as in the rows
// for H, Li, Na, K and Rb. MINDO/3 has no row here; its E_atom is checked in the Mindo3 test.
const std::vector<DerivedRow> kDerived = {
    {SemMethod::pm3, 1, {0, 0, 0.5437048, 0.5437048, 0.5437048, -13.073321}},
    {SemMethod::pm3, 6, {0.8332396, 0.6647750, 0.4116394, 0.5885862, 0.7647667, -111.229917}},
    {SemMethod::pm3, 3, {0.9204422, 1.7496355, 0.1557593, 0.0016309, 0.2010255, -4.941413}},
    {SemMethod::pm3, 5, {0.7633744, 0.6414154, 0.3237947, 0.4075660, 0.4208854, -52.109833}},
    {SemMethod::pm3, 11, {2.1443749, 1.6942388, 0.1893841, 0.1850465, 0.2057464, -4.768345}},
    {SemMethod::pm3, 19, {1.9524869, 1.5794222, 0.1488521, 0.1983782, 0.2164587, -4.107995}},
    {SemMethod::pm3, 20, {1.9888793, 1.6584256, 0.2045626, 0.2518009, 0.4412688, -17.727205}},
    {SemMethod::pm3, 37, {3.2610134, 2.6599806, 0.1832, 0.1544789, 0.3073402, -4.484197}},
    {SemMethod::pm3, 38, {2.1011077, 2.1179593, 0.2195915, 0.5137005, 0.1752812, -16.999005}},
    {SemMethod::am1, 1, {0, 0, 0.4721793, 0.4721793, 0.4721793, -11.396427}},
    {SemMethod::am1, 6, {0.8236736, 0.7268015, 0.4494671, 0.6082946, 0.6423492, -120.815794}},
    {SemMethod::am1, 50, {1.1528229, 1.5148019, 0.3601617, 0.3823775, 0.3400755, -80.688754}},
    {SemMethod::mndo, 1, {0, 0, 0.4721793, 0.4721793, 0.4721793, -11.906276}},
    {SemMethod::mndo, 6, {0.8074662, 0.6851578, 0.4494671, 0.6149474, 0.6685897, -120.500606}},
};

TEST(SemDerived, PublishedRowsToTheirSevenDecimals) {
  for (const DerivedRow& r : kDerived) {
    const SemElement& e = xal::semstored(r.method).elem(r.z);
    const double got[6] = {e.d1, e.d2, e.a0, e.a1, e.a2, e.eatom};
    // The tolerance 5e-8 is half a unit of the seventh decimal, the most that rounding a published
    // value can account for.
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(got[k], r.v[std::size_t(k)], 5e-8)
          << "method " << int(r.method) << " Z " << r.z << " value " << k;
  }
  // Oxygen under PM3, which gives the water heat term.
  EXPECT_NEAR(xal::semstored(SemMethod::pm3).elem(8).eatom, -289.3422065, 5e-8);
}

TEST(SemDerived, ClosedShellSAtomsUnderPm3) {
  // With an s^2 valence shell E_atom = 2 U_ss + G_ss.
  const SemParSet& p = xal::semstored(SemMethod::pm3);
  // Calcium as an example: 2 x (-11.646677) + 5.566149 = -17.727205, the value in kDerived. Both
  // sides come from the same stored numbers, so the tolerance is at rounding level and not that of
  // a printed table.
  for (int z : {4, 12, 20, 30, 38, 48}) {
    const SemElement& e = p.elem(z);
    EXPECT_NEAR(e.eatom, 2 * e.uss + e.gss, 1e-12) << "Z " << z;
  }
  // This line and the next fix beryllium's U_ss as well: (-25.516653 - 9.012851) / 2 = -17.264752.
  EXPECT_NEAR(p.elem(4).eatom, -25.516653, 5e-8);
  EXPECT_EQ(p.elem(4).gss, 9.012851);
}

// ------------------------------------------------------------------ stored sets

struct FileElement {
  // Values stay as text until a test converts them, so that the file's decimal literal can be
  // compared exactly with the stored double.
  std::map<std::string, std::string> v;
  // One entry per Gaussian term, holding K, L and M in that order.
  std::vector<std::vector<std::string>> gauss;
};
struct ParamFile {
  std::map<int, FileElement> el;
  // The key has the two atomic numbers in the order the file writes them, and the lookups below
  // put the larger first. The value starts at the fifth word of the line, which is beta.
  std::map<std::pair<int, int>, std::vector<std::string>> pairs;
};

// The reader goes line by line and remembers two things: the kind of block it is in and the
// current element. A file that cannot be opened is reported and gives empty maps, so a later at()
// throws instead of comparing with nothing.
ParamFile read_param_file(const std::string& name) {
  ParamFile p;
  std::ifstream in(xaltest::source_path("properties/semi/data/" + name));
  EXPECT_TRUE(in.good()) << name;
  std::string line, block;
  int cur = 0;
  while (std::getline(in, line)) {
    // Without a '#' find returns npos, and substr then keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::istringstream s(line);
    std::vector<std::string> w;
    for (std::string t; s >> t;) w.push_back(t);
    if (w.empty()) continue;
    // The words that open or close a block are tested before any content, whatever block is
    // current. GAUSS comes before the general element line, or it would be stored as a named
    // value.
    if (w[0] == "element") {
      cur = std::stoi(w[1]);
      block = "element";
    } else if (w[0] == "pairs" || w[0] == "boron_gauss") {
      // No branch below handles boron_gauss, so naming it as the block makes its lines pass unread
      // until the next block or end.
      block = w[0];
    } else if (w[0] == "end") {
      block.clear();
    } else if (block == "element" && w[0] == "GAUSS") {
      // The word after GAUSS is skipped; the next three are the numbers of the term. Terms keep
      // the order of the file, and they are later compared by position.
      p.el[cur].gauss.push_back({w[2], w[3], w[4]});
    } else if (block == "element") {
      // Words after the value are ignored, and a name given twice for an element keeps the later
      // value.
      p.el[cur].v[w[0]] = w[1];
    } else if (block == "pairs") {
      p.pairs[{std::stoi(w[0]), std::stoi(w[1])}] = {w.begin() + 4, w.end()};
    }
  }
  return p;
}

// A name the element lacks reads as 0.0, which is also what a stored set holds for a value it does
// not have. A mistyped name in a call would read as 0.0 too, so the names must match the file
// exactly.
double lit(const FileElement& e, const char* name) {
  const auto it = e.v.find(name);
  return it == e.v.end() ? 0.0 : std::stod(it->second);
}

// How the Gaussian terms of a stored row compare with a file element.
enum class Gauss { file, none, unused };

// The stored element z of a set against a file element: every primary value
// equal to the file's literal; the Gaussians those of the file, none, or not
// compared (MNDO keeps the base set's, which it never uses).
void expect_file_row(const SemParSet& p, int z, const FileElement& f, Gauss gauss, const std::string& why) {
  const SemElement& e = p.elem(z);
  const std::size_t i = std::size_t(z - 1);
  SCOPED_TRACE(why + " Z " + std::to_string(z));
  // The same decimal literal read twice gives the same double.
  EXPECT_EQ(e.uss, lit(f, "USS"));
  EXPECT_EQ(e.upp, lit(f, "UPP"));
  EXPECT_EQ(p.zeta.s[i], lit(f, "ZS"));
  EXPECT_EQ(p.zeta.p[i], lit(f, "ZP"));
  EXPECT_EQ(e.betas, lit(f, "BETAS"));
  EXPECT_EQ(e.betap, lit(f, "BETAP"));
  EXPECT_EQ(e.alpha, lit(f, "ALP"));
  EXPECT_EQ(e.gss, lit(f, "GSS"));
  EXPECT_EQ(e.gsp, lit(f, "GSP"));
  EXPECT_EQ(e.gpp, lit(f, "GPP"));
  EXPECT_EQ(e.gp2, lit(f, "GP2"));
  EXPECT_EQ(e.hsp, lit(f, "HSP"));
  if (gauss == Gauss::unused) return;
  // With Gauss::none the count is 0 even if the file lists terms, so every stored K has to be 0.
  const std::size_t ng = gauss == Gauss::file ? f.gauss.size() : 0;
  for (std::size_t k = 0; k < std::size_t(xal::kSemGauss); ++k) {
    // The test on k comes before the access, so f.gauss is not read past its end; slots beyond the
    // file's terms are expected to be 0.
    const double want[3] = {k < ng ? std::stod(f.gauss[k][0]) : 0.0, k < ng ? std::stod(f.gauss[k][1]) : 0.0,
                            k < ng ? std::stod(f.gauss[k][2]) : 0.0};
    EXPECT_EQ(e.gauss[k].k, want[0]) << "Gaussian " << k + 1;
    // L and M are compared for listed terms only: in an unused slot K = 0 removes the term,
    // whatever the other two hold.
    if (k < ng) {
      EXPECT_EQ(e.gauss[k].l, want[1]) << "Gaussian " << k + 1;
      EXPECT_EQ(e.gauss[k].m, want[2]) << "Gaussian " << k + 1;
    }
  }
}

// A published row: U_ss U_pp zeta_s zeta_p beta_s beta_p alpha G_ss G_sp G_pp
// G_p2 H_sp, then the Gaussians.
struct PublishedRow {
  SemMethod method;
  int z;
  // Twelve values in the order given above; the test matches them by position with its list got
  // and reads all twelve.
  std::vector<double> v;
  // An empty list means for tin under AM1 that every stored K must be 0; for the MNDO rows it is
  // not looked at.
  std::vector<xal::SemGauss> gauss;
};

// The PM3 rows for Li, B, Na, K, Ca, Rb and Sr and the AM1 row for Sn are left out of the
// comparison with the files in ValuesTakenFromTheFiles, so this table is their check. H and C
// stand in both.
const std::vector<PublishedRow> kPublished = {
    {SemMethod::pm3, 1, {-13.073321, 0, 0.967807, 0, -5.626512, 0, 3.356386, 14.794208, 0, 0, 0, 0},
     {{1.128750, 5.096282, 1.537465}, {-1.060329, 6.003788, 1.570189}}},
    {SemMethod::pm3, 6, {-47.270320, -36.266918, 1.565085, 1.842345, -11.910015, -9.802755, 2.707807,
                         11.200708, 10.265027, 10.796292, 9.042566, 2.290980},
     {{0.050107, 6.003165, 1.642214}, {0.050733, 6.002979, 0.892488}}},
    {SemMethod::pm3, 3, {-4.941413, -4.899630, 1.5, 0.7, -0.278339, -2.890031, 1.230378, 4.238211,
                         16.202811, 5.842593, 13.288115, 1.0e-7},
     {{1.775782, 5.707098, 1.133331}, {-1.860503, 3.842758, 1.026774}}},
    {SemMethod::pm3, 5, {-28.353916, -23.973878, 0.988541, 1.909441, -5.521582, -5.961177, 2.498107,
                         8.810453, 10.299228, 4.989168, 7.289977, 0.837032},
     {{3.004664, 6.028869, 0.347223}, {0.020195, 6.010658, 1.214067}}},
    {SemMethod::pm3, 11, {-4.768345, -4.770309, 0.676794, 0.987653, -0.535417, 0.054876, 1.513332,
                          5.153142, 3.177857, 3.733533, 11.538674, 0.545551},
     {{0.417596, 8.596978, 1.673178}, {0.443260, 3.359496, 2.231511}}},
    {SemMethod::pm3, 19, {-4.107995, -1.912630, 0.915873, 1.343099, -0.723502, 0.010938, 4.445230,
                          4.050266, 2.987967, 2.998305, 4.993614, 0.565307},
     {{6.040917, 10.046554, 1.600512}, {0.724224, 3.008275, 2.464352}}},
    {SemMethod::pm3, 20, {-11.646677, -11.700304, 0.822450, 1.279117, -1.366302, -0.680084, 3.225143,
                          5.566149, 15.855996, 6.705784, 4.864270, 1.005320},
     {{0.794025, 3.854856, 1.528441}, {0.340022, 5.745556, 2.357111}}},
    {SemMethod::pm3, 37, {-4.484197, -3.072252, 0.680134, 0.965814, -0.744224, -0.567706, 5.766844,
                          4.984871, 4.998359, 6.985717, 5.507916, 0.621143},
     {{4.772448, 5.803923, 1.444223}, {0.506201, 2.830382, 2.643326}}},
    {SemMethod::pm3, 38, {-11.487045, -7.715216, 1.559234, 1.212982, -0.753342, -0.576072, 4.590586,
                          5.975085, 4.886960, 7.340763, 15.814085, 4.051218},
     {{0.439887, 5.751095, 1.673194}, {0.395770, 4.499319, 2.328155}}},
    {SemMethod::am1, 1, {-11.396427, 0, 1.188078, 0, -6.173787, 0, 2.882324, 12.848, 0, 0, 0, 0},
     {{0.122796, 5.0, 1.2}, {0.005090, 5.0, 1.8}, {-0.018336, 2.0, 2.1}}},
    {SemMethod::am1, 6, {-52.028658, -39.614239, 1.808665, 1.685116, -15.715783, -7.719283, 2.648274,
                         12.23, 11.47, 11.08, 9.84, 2.43},
     {{0.011355, 5.0, 1.6}, {0.045924, 5.0, 1.85}, {-0.020061, 5.0, 2.05}, {-0.001260, 5.0, 2.65}}},
    {SemMethod::am1, 50, {-35.496741, -28.097636, 2.599376, 1.695962, -3.235, -2.57789, 1.836936, 9.8,
                          8.3, 7.3, 6.5, 1.3},
     {}},
    {SemMethod::mndo, 1, {-11.906276, 0, 1.331967, 0, -6.989064, 0, 2.5441341, 12.848, 0, 0, 0, 0}, {}},
    {SemMethod::mndo, 6, {-52.279745, -39.205558, 1.787537, 1.787537, -18.985044, -7.934122, 2.54638,
                          12.23, 11.47, 11.08, 9.84, 2.43},
     {}},
};

TEST(SemSets, PublishedRows) {
  for (const PublishedRow& r : kPublished) {
    const SemParSet& p = xal::semstored(r.method);
    const SemElement& e = p.elem(r.z);
    const std::size_t i = std::size_t(r.z - 1);
    const double got[12] = {e.uss, e.upp, p.zeta.s[i], p.zeta.p[i], e.betas, e.betap,
                            e.alpha, e.gss, e.gsp, e.gpp, e.gp2, e.hsp};
    for (std::size_t k = 0; k < 12; ++k)
      EXPECT_NEAR(got[k], r.v[k], 5e-8) << "method " << int(r.method) << " Z " << r.z << " value " << k;
    if (r.method == SemMethod::mndo) continue;  // MNDO has no Gaussian terms
    for (std::size_t k = 0; k < std::size_t(xal::kSemGauss); ++k) {
      // Slots past the published terms are compared with a default SemGauss, so a leftover term
      // from another set would show.
      const xal::SemGauss want = k < r.gauss.size() ? r.gauss[k] : xal::SemGauss{};
      EXPECT_NEAR(e.gauss[k].k, want.k, 5e-8) << "Z " << r.z << " Gaussian " << k + 1;
      if (want.k != 0) {
        EXPECT_NEAR(e.gauss[k].l, want.l, 5e-8) << "Z " << r.z << " Gaussian " << k + 1;
        EXPECT_NEAR(e.gauss[k].m, want.m, 5e-8) << "Z " << r.z << " Gaussian " << k + 1;
      }
    }
  }
}

TEST(SemSets, ValuesTakenFromTheFiles) {
  const ParamFile pm3 = read_param_file("semiempirical_pm3.txt");
  const ParamFile am1 = read_param_file("semiempirical_am1.txt");
  const ParamFile mndo = read_param_file("semiempirical_mndo.txt");
  const SemParSet& p = xal::semstored(SemMethod::pm3);
  const SemParSet& a = xal::semstored(SemMethod::am1);
  const SemParSet& d = xal::semstored(SemMethod::mndo);
  // at() throws for an element the file does not have, so a wrong atomic number in these lists
  // fails the test instead of comparing with zeros.
  for (int z : {1, 4, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 30, 31, 32, 33, 34, 35, 48, 49, 50, 51, 52, 53})
    expect_file_row(p, z, pm3.el.at(z), Gauss::file, "pm3");
  for (int z : {1, 5, 6, 7, 8, 9, 13, 14, 16, 17, 30, 32, 35, 53}) expect_file_row(a, z, am1.el.at(z), Gauss::file, "am1");
  // AM1 Be and P are the MNDO values, without Gaussian terms.
  for (int z : {4, 15}) expect_file_row(a, z, mndo.el.at(z), Gauss::none, "am1 from mndo");
  for (int z : {1, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 17, 30, 32, 35, 50, 53}) {
    expect_file_row(d, z, mndo.el.at(z), Gauss::unused, "mndo");
    // The MNDO files are not asked for this value: the heat of formation of the atom must be the
    // same number in the AM1 and MNDO sets.
    EXPECT_EQ(d.elem(z).hatom, a.elem(z).hatom) << "shared heat of formation, Z " << z;
  }
  // An element without a PM3 or MNDO row holds zeros there.
  EXPECT_EQ(p.elem(2).uss, 0.0);
  EXPECT_EQ(d.elem(11).uss, 0.0);
  EXPECT_EQ(d.elem(11).eatom, 0.0);
}

// MINDO/3 per element: U_ss U_pp zeta_s zeta_p E_atom H_atom I_s I_p g.
struct MindoRow {
  int z;
  double v[9];
};
// Chlorine's g is the single precision 11.73 widened to double, 11.729999542236328. The rows are
// compared exactly, so a plain 11.73 here would fail.
constexpr MindoRow kMindo[] = {
    {1, {-12.505, 0, 1.3, 0, -12.505, 52.102, -13.605, 0, 12.848}},
    {5, {-33.61, -25.11, 1.211156, 0.972826, -61.70, 135.7, -15.16, -8.52, 8.958}},
    {6, {-51.79, -39.18, 1.739391, 1.709645, -119.47, 170.89, -21.34, -11.54, 10.833}},
    {7, {-66.06, -56.40, 2.704546, 1.870839, -187.51, 113.0, -27.51, -14.34, 12.377}},
    {8, {-91.73, -78.80, 3.640575, 2.168448, -307.07, 59.559, -35.30, -17.91, 13.985}},
    {9, {-129.86, -105.93, 3.111270, 1.419860, -475.00, 18.86, -43.70, -20.89, 16.25}},
    {14, {-39.82, -29.15, 1.629173, 1.381721, -90.98, 106.0, -17.82, -8.51, 7.57}},
    {15, {-56.23, -42.31, 1.926108, 1.590665, -150.81, 79.8, -21.10, -10.29, 9.0}},
    {16, {-73.39, -57.25, 1.719480, 1.403205, -229.15, 65.65, -23.84, -12.41, 10.2}},
    {17, {-98.99, -76.43, 3.430887, 1.627017, -345.93, 28.95, -25.26, -15.09, double(11.73f)}},
};

// The MINDO/3 pair exponents, by (Z_A, Z_B), Z_A >= Z_B.
const std::map<std::pair<int, int>, double> kMindoAlpha = {
    {{1, 1}, 1.489450},  {{5, 1}, 2.090352},  {{5, 5}, 2.280544},   {{6, 1}, 1.475836},
    {{6, 5}, 2.138291},  {{6, 6}, 1.371208},  {{7, 1}, 0.589380},   {{7, 5}, 1.909763},
    {{7, 6}, 1.635259},  {{7, 7}, 2.029618},  {{8, 1}, 0.478901},   {{8, 5}, 2.484827},
    {{8, 6}, 1.820975},  {{8, 7}, 1.873859},  {{8, 8}, 1.537190},   {{9, 1}, 3.771362},
    {{9, 5}, 2.862183},  {{9, 6}, 2.725913},  {{9, 7}, 2.861667},   {{9, 8}, 2.266949},
    {{9, 9}, 3.864997},  {{14, 1}, 0.940789}, {{14, 6}, 1.101382},  {{14, 14}, 0.918432},
    {{15, 1}, 0.923170}, {{15, 6}, 1.029693}, {{15, 15}, 1.186652}, {{16, 1}, 1.700698},
    {{16, 6}, 1.761370}, {{16, 7}, 1.878176}, {{16, 8}, 2.077240},  {{16, 16}, 1.751617},
    {{17, 1}, 2.089404}, {{17, 6}, 1.676222}, {{17, 7}, 1.817064},  {{17, 15}, 1.543720},
    {{17, 16}, 1.950318}, {{17, 17}, 1.792125}};

TEST(SemSets, Mindo3) {
  const SemParSet& m = xal::semstored(SemMethod::mindo);
  const SemParSet& a = xal::semstored(SemMethod::am1);
  const ParamFile mndo = read_param_file("semiempirical_mndo.txt");
  const ParamFile mindo = read_param_file("semiempirical_mindo3.txt");
  for (const MindoRow& r : kMindo) {
    const SemElement& e = m.elem(r.z);
    const std::size_t i = std::size_t(r.z - 1);
    const double got[9] = {e.uss, e.upp, m.zeta.s[i], m.zeta.p[i], e.eatom, e.hatom, e.is, e.ip, e.g};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(got[k], r.v[k]) << "Z " << r.z << " value " << k;
    // One-centre integrals of the MNDO set; the rest keeps the AM1 values.
    const FileElement& f = mndo.el.at(r.z);
    EXPECT_EQ(e.gss, lit(f, "GSS"));
    EXPECT_EQ(e.gsp, lit(f, "GSP"));
    EXPECT_EQ(e.gpp, lit(f, "GPP"));
    EXPECT_EQ(e.gp2, lit(f, "GP2"));
    EXPECT_EQ(e.hsp, lit(f, "HSP"));
    // This line and the next sample two values, a resonance parameter and a derived distance, to
    // show that what MINDO/3 does not replace is still that of AM1.
    EXPECT_EQ(e.betas, a.elem(r.z).betas);
    EXPECT_EQ(e.d1, a.elem(r.z).d1);
  }
  EXPECT_EQ(m.elem(17).g, 11.729999542236328);
  // Helium and lithium have no row in kMindo, but the fixed tables of g and I_s cover them too.
  EXPECT_EQ(m.elem(2).g, 10.0);
  EXPECT_EQ(m.elem(3).is, -5.39);
  // The fixed tables are the same under every method.
  EXPECT_EQ(a.elem(17).g, m.elem(17).g);
  EXPECT_EQ(a.elem(6).is, m.elem(6).is);
  // Pairs: alpha as published, beta from the file for the listed pairs,
  // everything else (P-O and P-F among them) 0.
  int listed = 0;
  // All 17 x 18 / 2 = 153 pairs are visited, so the 115 that are not listed are shown to be 0 as
  // well.
  for (int za = 1; za <= 17; ++za)
    for (int zb = 1; zb <= za; ++zb) {
      // The pair tables are packed triangles with the larger atomic number first: H-H is at 0, O-H
      // at 8 x 7 / 2 + 0 = 28 and Cl-Cl at 136 + 16 = 152.
      const std::size_t i = std::size_t(za * (za - 1) / 2 + zb - 1);
      const auto it = kMindoAlpha.find({za, zb});
      if (it == kMindoAlpha.end()) {
        EXPECT_EQ(m.malpha[i], 0.0) << za << "-" << zb;
        EXPECT_EQ(m.mbeta[i], 0.0) << za << "-" << zb;
        continue;
      }
      ++listed;
      EXPECT_EQ(m.malpha[i], it->second) << za << "-" << zb;
      EXPECT_EQ(m.mbeta[i], std::stod(mindo.pairs.at({za, zb}).at(0))) << za << "-" << zb;
    }
  // kMindoAlpha has 38 entries. One with its atomic numbers in the wrong order or above 17 would
  // not be found by the loop, and this count would then fall short.
  EXPECT_EQ(listed, 38);
  EXPECT_TRUE(mindo.pairs.count({15, 8}) && mindo.pairs.count({15, 9}));  // in the file, not used
  // Telling pair entries (beta, alpha).
  const struct {
    int za, zb;
    double beta, alpha;
  } telling[] = {{1, 1, 0.244770, 1.489450}, {6, 1, 0.315011, 1.475836}, {6, 6, 0.419907, 1.371208},
                 {8, 1, 0.417759, 0.478901}, {8, 6, 0.464514, 1.820975}, {17, 17, 0.258969, 1.792125}};
  // These literals do not pass through the file reader, so a beta taken from the wrong column,
  // which could agree with an equally wrong stored value above, would show here.
  for (const auto& t : telling) {
    const std::size_t i = std::size_t(t.za * (t.za - 1) / 2 + t.zb - 1);
    EXPECT_EQ(m.mbeta[i], t.beta);
    EXPECT_EQ(m.malpha[i], t.alpha);
  }
}

}  // namespace
