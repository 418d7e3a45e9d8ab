// Atomic radii of the cavity (cosmo_radii) and the radii file
// (cosmo_parseradii), through the "cosm" card:
//   CosmoRadii.Tables       one table of molecules and radii types: the
//                           COSMO and Bondi tables, 1.17 x Bondi, the
//                           segment capacity (with and without its margin)
//   CosmoRadii.Stops        no radius (iron), dummy and unknown atoms
//   CosmoRadii.File         key=value entries: element and atom-name keys,
//                           their precedence in either order, case
//   CosmoRadii.BadEntries   blanks around "=", a 9-character key, a value
//                           that is no number, a radius below 0: the line
//                           and the columns, the file and line or the
//                           deck's line, at the card (and at the SCF);
//                           no free unit for the file
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "properties/cosmo/tests/cosmofix.h"

namespace {

using cosmotest::Atom;
namespace key = xal::key;

class CosmoRadii : public cosmotest::CosmoJob {
 protected:
  // Radii in angstrom of the COSMO atoms, and the capacity.
  std::vector<double> radii(int& maxnps, int& nratom) {
    const auto n = static_cast<std::size_t>(natoms_);
    std::vector<double> r(n), xyz(3 * n);
    std::vector<int> z(n);
    xal::cosmo_radii(natoms_, r.data(), xyz.data(), z.data(), maxnps, nratom);
    EXPECT_EQ(xal::getivalf(key::c_maxnps), maxnps);
    EXPECT_EQ(xal::getivalf(key::c_nratom), nratom);
    charges_ = z;
    coords_ = xyz;
    for (double& x : r) x /= xal::getrvalf(key::angs);
    r.resize(std::size_t(nratom));
    return r;
  }
  std::vector<int> charges_;
  std::vector<double> coords_;
};

const std::vector<Atom> kWater = {
    {"O", 8, 0.0, 0.0, 0.2217}, {"H", 1, 0.0, 1.4309, -0.8867}, {"H", 1, 0.0, -1.4309, -0.8867}};

std::vector<Atom> benzene() {
  std::vector<Atom> a;
  for (int k = 0; k < 6; ++k) {
    const double t = k * cosmotest::kPi / 3.0;
    a.push_back({"C", 6, 2.64 * std::cos(t), 2.64 * std::sin(t), 0.0});
  }
  for (int k = 0; k < 6; ++k) {
    const double t = k * cosmotest::kPi / 3.0;
    a.push_back({"H", 1, 4.69 * std::cos(t), 4.69 * std::sin(t), 0.0});
  }
  return a;
}

TEST_F(CosmoRadii, Tables) {
  const struct {
    const char* card;
    std::vector<Atom> atoms;
    std::vector<double> radii;  // angstrom
    int maxnps;
  } cases[] = {
      // 92*3 - 2*(92-32) = 156 segments, 20 % more below 500.
      {"cosm", kWater, {1.72, 1.3, 1.3}, 187},
      {"cosm radi=bondi", kWater, {1.52, 1.2, 1.2}, 187},
      // 92*12 - 6*60 = 744, no margin from 500 on.
      {"cosm", benzene(), {2, 2, 2, 2, 2, 2, 1.3, 1.3, 1.3, 1.3, 1.3, 1.3}, 744},
      {"cosm nspa=50", benzene(), {2, 2, 2, 2, 2, 2, 1.3, 1.3, 1.3, 1.3, 1.3, 1.3}, 388},
      // No COSMO radius: 1.17 times the Bondi radius.
      {"cosm", {{"Na", 11, 0, 0, 0}}, {1.17 * 2.27}, 110},
      {"cosm radi=bondi", {{"Na", 11, 0, 0, 0}}, {2.27}, 110},
      {"cosm radi=userb", {{"NA1", 11, 0, 0, 0}}, {2.27}, 110},
      {"cosm radi=user", {{"na", 11, 0, 0, 0}}, {1.17 * 2.27}, 110},
      {"cosm", {{"Br", 35, 0, 0, 0}, {"I", 53, 4, 0, 0}}, {2.16, 2.32}, 220},
      {"cosm radi=bondi", {{"Br", 35, 0, 0, 0}, {"I", 53, 4, 0, 0}}, {1.85, 1.98}, 220},
      {"cosm", {{"U", 92, 0, 0, 0}}, {1.17 * 1.86}, 110},
      {"cosm", {{"He", 2, 0, 0, 0}}, {1.17 * 1.4}, 110},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.card) + " " + c.atoms[0].name);
    card(std::string(c.card) + "\n");
    molecule(c.atoms);
    int maxnps = 0, nratom = 0;
    const std::vector<double> r = radii(maxnps, nratom);
    EXPECT_EQ(nratom, int(c.atoms.size()));
    EXPECT_EQ(maxnps, c.maxnps);
    ASSERT_EQ(r.size(), c.radii.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
      EXPECT_NEAR(r[i], c.radii[i], 1e-13) << i;
      EXPECT_EQ(charges_[i], int(c.atoms[i].charge));
      EXPECT_DOUBLE_EQ(coords_[3 * i], c.atoms[i].x);
      EXPECT_DOUBLE_EQ(coords_[3 * i + 2], c.atoms[i].z);
    }
  }
  // The nuclear charge is truncated toward zero.
  card("cosm\n");
  molecule({{"O", 7.9, 0, 0, 0}});
  int maxnps = 0, nratom = 0;
  radii(maxnps, nratom);
  EXPECT_EQ(charges_[0], 7);
}

TEST_F(CosmoRadii, Stops) {
  const struct {
    const char* card;
    std::vector<Atom> atoms;
    const char* message;
    int nratom;  // c_nratom recorded before the stop (-1: none)
  } cases[] = {
      {"cosm", {{"O", 8, 0, 0, 0}, {"Fe", 26, 3, 0, 0}}, "radius for atom fe       not defined", -1},
      {"cosm radi=bondi", {{"FE1", 26, 0, 0, 0}}, "radius for atom fe       not defined", -1},
      {"cosm radi=user", {{"Fe", 26, 0, 0, 0}}, "radius for atom fe       not defined", -1},
      {"cosm", {{"O", 8, 0, 0, 0}, {"x", 0, 2, 0, 0}, {"H", 1, 0, 2, 0}},
       "ghost atoms not yet implemented in COSMO", 2},
      {"cosm", {{"Zz", 1, 2, 0, 0}, {"H", 1, 0, 2, 0}}, "ghost atoms not yet implemented in COSMO", 1},
      {"cosm", {{"Du", 0, 2, 0, 0}}, "ghost atoms not yet implemented in COSMO", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    card(std::string(c.card) + "\n");
    molecule(c.atoms);
    xal::io::open(cosmotest::kLogUnit, (dir / "log.txt").string(),
                  {xal::io::Status::Unknown, {}, {}, 0, true});
    const std::string out = stop_output([&] {
      int maxnps = 0, nratom = 0;
      std::vector<double> r(c.atoms.size()), xyz(3 * c.atoms.size());
      std::vector<int> z(c.atoms.size());
      xal::cosmo_radii(int(c.atoms.size()), r.data(), xyz.data(), z.data(), maxnps, nratom);
    });
    EXPECT_EQ(xal::getchtrim(key::errm1), "** Error no. 1 in cosmo_radii **");
    EXPECT_EQ(xal::getchtrim(key::errm2), std::string(" ") + c.message);
    EXPECT_FALSE(xal::ivalexf(key::c_maxnps));
    if (c.nratom >= 0) {
      EXPECT_EQ(xal::getivalf(key::c_nratom), c.nratom);
    }
    xal::delival(key::c_nratom);
  }
}

TEST_F(CosmoRadii, File) {
  const std::vector<Atom> atoms = {
      {"C1", 6, 0, 0, 0},  {"H1", 1, 2, 0, 0},    {"H2", 1, 0, 2, 0},   {"O", 8, 0, 0, 2},
      {"O2", 8, 4, 0, 0},  {"Cl", 17, 0, 4, 0},   {"CL1", 17, 0, 0, 4}, {"cl22", 17, 6, 0, 0},
      {"Cl1", 17, 0, 6, 0}, {"N", 7, 0, 0, 6},
  };
  // C and O by element; only the atom named H1 by name (the key has a
  // digit); cl by element for Cl and cl22, cl1 by name for CL1 and Cl1,
  // whichever comes first; the first element entry and the last name
  // entry win; N keeps its table radius; radius 0 means none given.
  const char* decks[] = {
      "cosm radi=user\n$radi c=1.9 h1=1.1 o=1.6\n$radi cl1=2.2 cl=2.5\n"
      "$radi C=2.9 o2=1.7 o2=1.65\n$RADI n=9\n",
      "cosm radi=user\n$radi cl=2.5  cl1=2.2\n$radi o2=1.7   c=1.9 o=1.6 C=2.9\n"
      "$radi h1=1.1 o2=1.65 n=0\n",
  };
  const std::vector<double> want = {1.9, 1.1, 1.3, 1.6, 1.65, 2.5, 2.2, 2.5, 2.2, 1.83};
  for (const char* d : decks) {
    SCOPED_TRACE(d);
    card(d);
    molecule(atoms);
    int maxnps = 0, nratom = 0;
    const std::vector<double> r = radii(maxnps, nratom);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(r[i], want[i], 1e-13) << atoms[i].name;
  }
  // A radii file named on the card: lines without "$radi" count too,
  // lines without "=" are skipped; "userb" takes Bondi radii for the rest.
  std::ofstream(dir / "Radii.dat") << "carbon atoms\nC1=1.95\n\n  o=1.5 , \n";
  card("cosm radi=Radii.dat\n");
  molecule({{"C1", 6, 0, 0, 0}, {"O", 8, 3, 0, 0}, {"H", 1, 0, 3, 0}});
  int maxnps = 0, nratom = 0;
  std::vector<double> r = radii(maxnps, nratom);
  EXPECT_NEAR(r[0], 1.95, 1e-13);
  EXPECT_NEAR(r[1], 1.5, 1e-13);
  EXPECT_NEAR(r[2], 1.3, 1e-13);
  card("cosm radi=userb\n$radi o=1.5\n");
  molecule({{"C1", 6, 0, 0, 0}, {"O", 8, 3, 0, 0}, {"H", 1, 0, 3, 0}});
  r = radii(maxnps, nratom);
  EXPECT_NEAR(r[0], 1.7, 1e-13);
  EXPECT_NEAR(r[1], 1.5, 1e-13);
  EXPECT_NEAR(r[2], 1.2, 1e-13);
}

TEST_F(CosmoRadii, BadEntries) {
  // Columns count on the file's line; a leading "$radi" is blanked.
  const struct {
    const char* line;
    const char* cols;
    const char* message;
  } cases[] = {
      {"$radi c = 1.9", " 9 8", "invalid atomic symbol"},
      {"$radi c= 1.9", " 9 8", "invalid radius"},
      {"$radi abcdefghi=1.9", " 7 15", "invalid atomic symbol"},
      {"$radi c=1.9x", " 9 12", "invalid radius"},
      {"o=1.6 =1.2", " 7 6", "invalid atomic symbol"},
      {"O=1.6   h=", " 11 10", "invalid radius"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::ofstream(dir / "bad.dat") << "o=1.7\n" << c.line << "\n";
    // The card reads the file through to refuse it before the SCF.
    const std::string out = stop_output([&] { card("cosm radi=bad.dat\n"); });
    std::string shown = xal::lower(c.line);
    if (shown.compare(0, 5, "$radi") == 0) shown.replace(0, 5, "     ");
    const std::string what = std::string(" cosmo_parseradii, ") +
                             (std::string(c.message) == "invalid radius" ? "radius" : "atomic symbol") +
                             " not valid in line\n";
    EXPECT_NE(out.find(what + " " + shown + "\n" + c.cols + "\n"), std::string::npos) << out;
    EXPECT_EQ(xal::getchtrim(key::errm1), "** Error no. 1 in cosmo_parseradii **");
    EXPECT_EQ(xal::getchtrim(key::errm2), std::string(" ") + c.message + " (file bad.dat, line 2)");
    xal::io::open(cosmotest::kLogUnit, (dir / "log.txt").string(),
                  {xal::io::Status::Unknown, {}, {}, 0, true});
  }
  // The same lines after the card: columns 6 on of the deck lines, the
  // deck's line named.
  const std::string out = stop_output([&] { card("cosm radi=user\n$radi c = 1.9\n"); });
  const std::string want = " cosmo_parseradii, atomic symbol not valid in line\n  c = 1.9\n 4 3\n";
  EXPECT_NE(out.find(want), std::string::npos) << out;
  EXPECT_EQ(xal::getchtrim(key::errm2),
            " invalid atomic symbol (the deck's line \"$radi c = 1.9\" after the cosm card)");
  // A file that changed after the card stops when the SCF reads it.
  std::ofstream(dir / "bad.dat") << "o=1.7\n";
  card("cosm radi=bad.dat\n");
  std::ofstream(dir / "bad.dat") << "o=-1.7\n";
  molecule(kWater);
  stop_output([&] {
    int maxnps = 0, nratom = 0;
    radii(maxnps, nratom);
  });
  EXPECT_EQ(xal::getchtrim(key::errm2),
            " invalid radius: o=-1.7 is below 0 (radius in angstrom; 0 takes the table's radius) "
            "(file bad.dat, line 1)");
  xal::io::open(cosmotest::kLogUnit, (dir / "log.txt").string(),
                {xal::io::Status::Unknown, {}, {}, 0, true});
  xal::io::open(cosmotest::kLogUnit, (dir / "log.txt").string(),
                {xal::io::Status::Unknown, {}, {}, 0, true});
  // The radii file is read on the first free unit from 20 to 99.
  card("cosm radi=user\n$radi o=1.5\n");
  molecule(kWater);
  for (int u = 20; u <= 98; ++u)
    if (!xal::io::is_open(u)) {
      ASSERT_EQ(xal::io::open(u, "/dev/null"), 0) << u;
    }
  {
    int maxnps = 0, nratom = 0;
    EXPECT_NEAR(radii(maxnps, nratom)[0], 1.5, 1e-13);
  }
  ASSERT_EQ(xal::io::open(99, "/dev/null"), 0);
  stop_output([&] {
    int maxnps = 0, nratom = 0;
    radii(maxnps, nratom);
  });
  EXPECT_EQ(xal::getchtrim(key::errm1), "** Error no. 1 in cosmo_parseradii **");
  EXPECT_EQ(xal::getchtrim(key::errm2), " cannot find a free channel");
  xal::io::open(cosmotest::kLogUnit, (dir / "log.txt").string(),
                {xal::io::Status::Unknown, {}, {}, 0, true});
  // An 8-character key is a name.
  card("cosm radi=user\n$radi abcdefgh=1.9\n");
  molecule(kWater);
  int maxnps = 0, nratom = 0;
  EXPECT_EQ(radii(maxnps, nratom).size(), 3u);
}

}  // namespace
