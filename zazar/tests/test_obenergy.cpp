// zazar_uff's energy breakdown at the input geometry against Open Babel's
// UFF (tests/data/obenergy_zazar.txt, written by tools/make_zazar_fixtures.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "properties/ffld/ffld.h"
#include "zazar/tests/runchild.h"

namespace {

// Runs zazar_uff on the molecules of a fixture and compares the energies it writes with reference
// values. Both tests take records from read_fixture, turn them into program input with input_of
// and start the program in a new RunDir, so one molecule's debug file cannot be read for the next.
// The first test takes the energy terms from the debug file, the second the last cycle line of
// standard output. The references are in kJ/mol and the comparison is in kcal/mol, hence this
// divisor.
constexpr double kKJ = 4.1868;  // kJ per kcal

// xyz, sym and type run in step, one entry per atom; bonds hold two 1-based atom numbers and a
// bond value. A record without a "minimum" line keeps NAN, which UffMinimaAgree takes as the sign
// to skip it.
struct RefMolecule {
  std::string name;
  std::vector<std::array<double, 3>> xyz;
  std::vector<std::string> sym, type;
  std::vector<std::array<int, 3>> bonds;
  std::map<std::string, double> kj;  // bond angle torsion oop vdw total
  double minimum = NAN;              // obminimize's result, kJ/mol
};

// A "molecule" line opens a record and the other keywords fill v.back(), so it must precede them.
// A file that cannot be opened gives an empty vector, which both tests turn into a failure.
std::vector<RefMolecule> read_fixture() {
  std::ifstream f(ZAZAR_TEST_DATA "/obenergy_zazar.txt");
  std::vector<RefMolecule> v;
  for (std::string line; std::getline(f, line);) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "molecule") {
      v.emplace_back();
      s >> v.back().name;
    } else if (word == "atom") {
      std::array<double, 3> x;
      std::string sym, type;
      s >> x[0] >> x[1] >> x[2] >> sym >> type;
      v.back().xyz.push_back(x), v.back().sym.push_back(sym), v.back().type.push_back(type);
    } else if (word == "bond") {
      std::array<int, 3> b;
      s >> b[0] >> b[1] >> b[2];
      v.back().bonds.push_back(b);
    } else if (word == "minimum") {
      s >> v.back().minimum;
    } else if (word == "kJ/mol") {
      std::string key;
      double e;
      while (s >> key >> e) v.back().kj[key] = e;
    }
  }
  return v;
}

// The input at print 3 for one cycle, or for a tight minimisation.
std::string input_of(const RefMolecule& m, bool minimise = false) {
  std::string t = "$natoms " + std::to_string(m.xyz.size()) + "\n$fftype UFF\n$jobtype 0\n$vdwc 100.0\n";
  t += minimise ? "$print 0\n$gtol 1e-6\n$etol 1e-10\n$nsteps 5000\n"
                : "$print 3\n$gtol 0.0003\n$etol 0.000001\n$nsteps 1\n";
  t += "$coordinates\n";
  char buf[128];
  for (std::size_t a = 0; a < m.xyz.size(); ++a) {
    std::string name = m.type[a];
    // Type names are looked up padded to five characters: "C_3" becomes "C_3  ".
    name.resize(5, ' ');
    std::snprintf(buf, sizeof buf, "%16.10f%16.10f%16.10f    %-2s %d\n", m.xyz[a][0], m.xyz[a][1],
                  m.xyz[a][2], m.sym[a].c_str(), xal::uff_type_of(name));
    t += buf;
  }
  t += "$end\n$connectivity\n";
  for (const auto& b : m.bonds)
    t += std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(b[2]) + "\n";
  return t + "$end\n";
}

// Open Babel adds exp(-20 (theta - theta0 + 0.25)) kJ/mol to the bend at
// every trigonal, square-planar and octahedral apex (radians).
double open_babel_bend_extra(const RefMolecule& m) {
  const std::size_t n = m.xyz.size();
  std::vector<std::vector<int>> nb(n);
  for (const auto& b : m.bonds) nb[std::size_t(b[0] - 1)].push_back(b[1] - 1), nb[std::size_t(b[1] - 1)].push_back(b[0] - 1);
  const double deg = std::acos(-1.0) / 180.0;
  double extra = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    std::string name = m.type[j];
    name.resize(5, ' ');
    const xal::UffRow& row = xal::uff_row(xal::uff_type_of(name));
    if (row.acase != 3 && row.acase != 4) continue;
    // Starting q at p + 1 takes a pair of neighbours once: three neighbours give 3 angles, a
    // single one gives none.
    for (std::size_t p = 0; p < nb[j].size(); ++p)
      for (std::size_t q = p + 1; q < nb[j].size(); ++q) {
        const auto& a = m.xyz[std::size_t(nb[j][p])];
        const auto& c = m.xyz[std::size_t(nb[j][q])];
        const auto& b = m.xyz[j];
        double u[3], w[3], uu = 0, ww = 0, uw = 0;
        for (int k = 0; k < 3; ++k) u[k] = a[std::size_t(k)] - b[std::size_t(k)], w[k] = c[std::size_t(k)] - b[std::size_t(k)];
        for (int k = 0; k < 3; ++k) uu += u[k] * u[k], ww += w[k] * w[k], uw += u[k] * w[k];
        const double th = std::acos(uw / std::sqrt(uu * ww));
        // The exponent is in radians, hence deg on the tabulated theta0. At th = theta0 the term
        // is exp(-5) = 0.0067 kJ/mol or 0.0016 kcal/mol, above the 2.5e-4 tolerance, so it has to
        // be subtracted.
        extra += std::exp(-20.0 * (th - row.theta0 * deg + 0.25));
      }
  }
  return extra;
}

TEST(OpenBabel, UffTermsAtTheInputGeometry) {
  const std::vector<RefMolecule> mols = read_fixture();
  ASSERT_FALSE(mols.empty());
  for (const RefMolecule& m : mols) {
    zazar_test::RunDir d;
    const zazar_test::Result r = d.run(ZAZAR_UFF, input_of(m));
    // With $nsteps 1 a run may well end at the cycle limit with status 2, so just the error exit 1
    // is ruled out here.
    ASSERT_NE(r.status, 1) << m.name << r.out;
    std::ifstream f(d.path() / "debug");
    std::map<std::string, double> ours;
    // Stopping at six entries keeps the first evaluation and ignores later ones in the same file.
    // A label is the 19 characters after the leading blank, padding included, so the lookups below
    // need the same trailing blanks.
    for (std::string line; std::getline(f, line) && ours.size() < 6;)
      if (line.size() > 20) ours[line.substr(1, 19)] = std::stod(line.substr(20));
    ASSERT_EQ(ours.size(), 6u) << m.name;
    const double extra = open_babel_bend_extra(m);
    const struct {
      const char* ours;
      const char* ob;
      double extra;
    } terms[] = {{"Stretching         ", "bond", 0},       {"Bending            ", "angle", extra},
                 {"Torsion            ", "torsion", 0},    {"Out-of-Plane Bend  ", "oop", 0},
                 {"VdW energy         ", "vdw", 0}};
    for (const auto& t : terms)
      EXPECT_NEAR(ours[t.ours], (m.kj.at(t.ob) - t.extra) / kKJ, 2.5e-4) << m.name << " " << t.ob;
    EXPECT_NEAR(ours["TOTAL ENERGY       "], (m.kj.at("total") - extra) / kKJ, 1e-5) << m.name;
  }
}

TEST(OpenBabel, UffMinimaAgree) {
  // Without trigonal apexes both programs minimise the same function; the
  // two minima lie within 1e-3 kcal/mol of each other.
  int compared = 0;
  for (const RefMolecule& m : read_fixture()) {
    if (std::isnan(m.minimum)) continue;
    ++compared;
    zazar_test::RunDir d;
    const zazar_test::Result r = d.run(ZAZAR_UFF, input_of(m, true));
    ASSERT_EQ(r.status, 0) << m.name << r.out << r.err;
    std::istringstream s(r.out);
    std::string last;
    for (std::string line; std::getline(s, line);)
      if (line.rfind("**", 0) == 0) last = line;
    ASSERT_GT(last.size(), 33u) << m.name;
    // The energy field is 16 wide and starts at column 17, hence the length check against 33. The
    // division takes hartree to kcal/mol.
    const double kcal = std::stod(last.substr(17, 16)) / 0.0015936;
    // On ammonia Open Babel's minimiser stops 0.07 kcal/mol above the
    // minimum (its own energy of our end point is the lower one): there
    // only "not above" holds.
    if (m.name == "ammonia")
      EXPECT_LE(kcal, m.minimum / kKJ + 1e-3) << m.name;
    else
      EXPECT_NEAR(kcal, m.minimum / kKJ, 1e-3) << m.name;
  }
  // A fixture without any "minimum" line would otherwise pass with nothing compared.
  EXPECT_GT(compared, 0);
}

}  // namespace
