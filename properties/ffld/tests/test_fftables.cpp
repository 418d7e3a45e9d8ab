// The built-in type tables.
// - UffTable.AgreesWithOpenBabel: the 127 UFF rows against Open Babel
//   3.1.1's UFF.prm (committed fixture, tools/make_ffld_fixtures.py): names
//   in order and r, theta0, x, D, Z, chi, the torsion value against Vi
//   (sp3) or minus Uj (sp2 types), except the five cells where the two
//   tables differ, each checked to differ as recorded.
// - UffTable.Groupings: the angle cases, the linear general types, the
//   torsion-value signs and the hybridization orders as the rules use them.
// - UffTable.Cases: single rows (five-character names, P_3+5/P_3+q, H_b,
//   Tl3+3, Bi3+3) and the name look-up.
// - SybTable.TypesAndRadii: names, well depths, single-precision radii.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "properties/ffld/ffld.h"
#include "tests/support/xaltest.h"

namespace {

struct PrmRow {
  std::string name;
  double r, theta0, x, D, Z, chi, Vi, Uj;
};

std::vector<PrmRow> read_prm() {
  std::vector<PrmRow> rows;
  std::istringstream in(xaltest::source_text("properties/ffld/tests/data/uff_prm.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    PrmRow r;
    f >> r.name >> r.r >> r.theta0 >> r.x >> r.D >> r.Z >> r.chi >> r.Vi >> r.Uj;
    rows.push_back(r);
  }
  return rows;
}

std::string trimmed(std::string_view s) {
  std::string t(s);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Cells where this table and UFF.prm differ: the table's value, UFF.prm's.
struct Difference {
  int type;
  const char* column;
  double ours, theirs;
};
constexpr Difference kDifferences[] = {
    {6, "r", 0.848, 0.838},                // B_3
    {7, "r", 0.838, 0.828},                // B_2
    {49, "chi", 3.729, 4.2},               // Cu3+1
    {66, "Z", 3.508, 3.5},                 // Rh6+3
    {73, "theta0", 90.2300033569336, 90.25},  // Te3+2 (single precision of 90.23)
};

TEST(UffTable, AgreesWithOpenBabel) {
  const std::vector<PrmRow> prm = read_prm();
  ASSERT_EQ(prm.size(), std::size_t(xal::kUffTypes));
  for (int t = 1; t <= xal::kUffTypes; ++t) {
    const xal::UffRow& u = xal::uff_row(t);
    const PrmRow& p = prm[std::size_t(t - 1)];
    EXPECT_EQ(trimmed(u.name), p.name) << "type " << t;
    const std::pair<const char*, std::pair<double, double>> cells[] = {
        {"r", {u.r, p.r}},       {"theta0", {u.theta0, p.theta0}}, {"x", {u.x, p.x}},
        {"D", {u.D, p.D}},       {"Z", {u.Z, p.Z}},                {"chi", {u.chi, p.chi}},
        {"V", {u.V, u.V < 0.0 ? -p.Uj : p.Vi}}};
    for (const auto& [col, v] : cells) {
      const Difference* diff = nullptr;
      for (const Difference& d : kDifferences)
        if (d.type == t && std::string(d.column) == col) diff = &d;
      if (diff) {
        EXPECT_EQ(v.first, diff->ours) << p.name << " " << col;
        EXPECT_EQ(v.second, diff->theirs) << p.name << " " << col;
        continue;
      }
      // theta0 as single precision widened (109.47000122070312 for 109.47).
      EXPECT_NEAR(v.first, v.second, 1e-6 * std::max(1.0, std::abs(v.second)))
          << p.name << " " << col;
    }
  }
  EXPECT_EQ(xal::uff_row(8).theta0, double(109.47f));
}

TEST(UffTable, Groupings) {
  std::vector<std::string> case1, case3, lin180, negv;
  int case4 = 0, posv = 0;
  for (int t = 1; t <= xal::kUffTypes; ++t) {
    const xal::UffRow& u = xal::uff_row(t);
    const std::string name = trimmed(u.name);
    const char third = u.name[2];
    if (u.acase == 1) case1.push_back(name);
    if (u.acase == 3) case3.push_back(name);
    if (u.acase == 4) {
      ++case4;
      EXPECT_TRUE(third == '4' || third == '6') << name;
      EXPECT_EQ(u.theta0, 90.0) << name;
    } else {
      EXPECT_FALSE(third == '4' || third == '6') << name;
    }
    if (u.acase == 0 && u.theta0 == 180.0) lin180.push_back(name);
    if (u.V < 0.0) negv.push_back(name);
    if (u.V > 0.0) ++posv;
    const double n = third == '1' ? 3.0 : third == '2' ? 2.0 : third == 'R' ? 1.5 : 1.0;
    EXPECT_EQ(u.nhyb, n) << name;
  }
  EXPECT_EQ(case1, (std::vector<std::string>{"C_1", "N_1", "O_1", "Ag1+1", "Hg1+2"}));
  EXPECT_EQ(case3, (std::vector<std::string>{"B_2", "C_R", "C_2", "N_R", "N_2", "O_R", "O_2",
                                             "S_R", "S_2"}));
  EXPECT_EQ(case4, 56);
  EXPECT_EQ(lin180, (std::vector<std::string>{"H_", "Li", "F_", "Na", "Cl", "K_", "Br", "Rb",
                                              "I_", "Cs", "At", "Fr"}));
  EXPECT_EQ(negv, (std::vector<std::string>{"B_2", "C_R", "C_2", "N_R", "N_2", "O_R", "O_2",
                                            "S_R", "S_2"}));
  EXPECT_EQ(xal::uff_row(33).V, -1.25);  // S_R
  EXPECT_EQ(posv, 20);
  EXPECT_EQ(xal::uff_row(8).V, 2.119);   // C_3
  EXPECT_EQ(xal::uff_row(108).V, 0.3);   // Po3+2
}

TEST(UffTable, Cases) {
  struct Case {
    const char* name;
    int type;
    double r, theta0;
    int acase;
  };
  const Case cases[] = {
      {"He4+4", 3, 0.849, 90.0, 4},   {"P_3+3", 27, 1.101, 93.8, 0},
      {"O_3_z", 17, 0.528, 146.0, 0}, {"H_   ", 1, 0.354, 180.0, 0},
      {"Al3  ", 25, 1.244, double(109.47f), 0},
      {"H_b  ", 2, 0.46, 83.5, 0},    {"Tl3+3", 105, 1.518, 120.0, 0},
      {"Bi3+3", 107, 1.512, 90.0, 0}, {"Lw6+3", 127, 1.698, 90.0, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xal::uff_type_of(c.name), c.type) << c.name;
    EXPECT_EQ(xal::uff_type_name(c.type), c.name);
    const xal::UffRow& u = xal::uff_row(c.type);
    EXPECT_EQ(u.r, c.r) << c.name;
    EXPECT_EQ(u.theta0, c.theta0) << c.name;
    EXPECT_EQ(u.acase, c.acase) << c.name;
  }
  // P_3+5 and P_3+q have identical rows; P_3+3 differs in r and theta0.
  const xal::UffRow &p5 = xal::uff_row(28), &pq = xal::uff_row(29);
  EXPECT_EQ(p5.r, pq.r);
  EXPECT_EQ(p5.theta0, pq.theta0);
  EXPECT_EQ(p5.x, pq.x);
  EXPECT_EQ(p5.D, pq.D);
  EXPECT_EQ(p5.Z, pq.Z);
  EXPECT_EQ(p5.chi, pq.chi);
  EXPECT_EQ(p5.V, pq.V);
  EXPECT_EQ(xal::uff_type_of("H_"), 0);     // labels are compared with their blanks
  EXPECT_EQ(xal::uff_type_of("Xx   "), 0);
  EXPECT_EQ(xal::uff_type_name(0), "");
  EXPECT_EQ(xal::uff_type_name(128), "");
}

TEST(SybTable, TypesAndRadii) {
  EXPECT_EQ(xal::syb_type_name(1), "C.3  ");
  EXPECT_EQ(xal::syb_type_name(28), "N_am ");
  EXPECT_EQ(xal::syb_type_name(31), "N.4  ");
  EXPECT_EQ(xal::syb_type_name(32), "     ");
  EXPECT_EQ(xal::syb_type_of("N.pl3"), 19);
  EXPECT_EQ(xal::syb_type_of("     "), 32);
  EXPECT_EQ(xal::syb_type_of("N.am "), 0);
  EXPECT_EQ(xal::syb_vdw_radius(1), 1.7000000476837158);
  EXPECT_EQ(xal::syb_vdw_radius(5), 1.5499999523162842);
  EXPECT_EQ(xal::syb_vdw_radius(8), 1.5199999809265137);
  EXPECT_EQ(xal::syb_vdw_radius(13), double(1.5f));
  EXPECT_EQ(xal::syb_vdw_radius(32), 0.0);
  EXPECT_EQ(xal::syb_well_depth(1), 0.107);
  EXPECT_EQ(xal::syb_well_depth(17), 0.623);
  EXPECT_EQ(xal::syb_well_depth(32), 1.0);
}

}  // namespace
