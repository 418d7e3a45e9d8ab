// The basis library (basis/library, installed as the default basis
// directory) read back against the psi4-data .gbs text it was converted
// from: basis/tests/data/library_gbs.txt holds, as the .gbs files give them,
// one element of each library file (tools/make_basis_library.py
// --gbs-excerpts). For that element the reader must give every shell of
// the .gbs in its order, with the type word of the file's heading
// (spherical or Cartesian), its primitive count, its exponents and
// coefficients within half a unit of the last decimal a 10-column field
// holds, and its pseudopotential (core electrons, local and channel blocks,
// powers, exponents and coefficients) exactly. The sp shells of the Pople
// sets stay "l" shells, with their s and p coefficients.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/psp.h"
#include "basis/pspdata.h"
#include "basis/tests/bastest.h"
#include "framework/atoms.h"
#include "framework/textutil.h"

namespace {

using namespace xal;

constexpr const char* kLetters = "spdfghi";

struct GbsShell {
  int l = 0;                               // -1: an sp shell
  std::vector<double> exps, coefs, pcoefs;  // a lone exponent: coefficient 1.0; pcoefs: sp only
};
struct GbsTerm {
  int n = 0;
  double zeta = 0, coef = 0;
};
struct GbsElement {
  std::string sym;
  bool cartesian = false;
  std::vector<GbsShell> shells;
  int lpot = 0, ncore = 0;               // lpot 0: no potential
  std::vector<std::vector<GbsTerm>> pot;  // [0] local, [1 + l] channel l
};

double gbs_number(std::string w) {
  std::replace(w.begin(), w.end(), 'D', 'E');
  std::replace(w.begin(), w.end(), 'd', 'e');
  char* end = nullptr;
  const double v = std::strtod(w.c_str(), &end);
  EXPECT_TRUE(end && *end == '\0') << "not a number: " << w;
  return v;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// The record "gbs <name> <element> <heading>" of the fixture, parsed as a
// Gaussian-94 basis block and potential.
GbsElement gbs_record(const std::string& name) {
  std::istringstream in(bastest::data_text("library_gbs.txt"));
  GbsElement e;
  std::string line;
  bool found = false;
  while (!found && std::getline(in, line)) {
    const auto w = words(line);
    if (w.size() == 4 && w[0] == "gbs" && w[1] == name) {
      e.sym = w[2];
      e.cartesian = w[3] == "cartesian";
      found = true;
    }
  }
  EXPECT_TRUE(found) << "no record " << name;
  std::vector<std::string> body;
  while (std::getline(in, line) && line != "end") body.push_back(line);
  for (std::size_t i = 0; i < body.size();) {
    const auto w = words(body[i]);
    if (w.size() == 3 && w[2] == "1.00") {  // shell: type, primitives, scale
      GbsShell s;
      const bool sp = lower(w[0]) == "sp";
      s.l = sp ? -1 : int(std::string(kLetters).find(char(std::tolower(w[0][0]))));
      const int n = std::stoi(w[1]);
      for (int k = 1; k <= n; ++k) {
        const auto p = words(body[i + std::size_t(k)]);
        s.exps.push_back(gbs_number(p[0]));
        s.coefs.push_back(p.size() > 1 ? gbs_number(p[1]) : 1.0);
        if (sp) s.pcoefs.push_back(gbs_number(p.at(2)));
      }
      e.shells.push_back(s);
      i += std::size_t(n) + 1;
    } else if (w.size() == 3 && w[0].size() > 4 && w[0].ends_with("-ECP")) {
      e.lpot = std::stoi(w[1]);
      e.ncore = std::stoi(w[2]);
      e.pot.assign(std::size_t(e.lpot) + 1, {});
      ++i;
      for (int b = 0; b <= e.lpot; ++b) {
        // "f-ul potential" or "f potential": the local block; "s-ul" or
        // "s-f": channel s.
        const char letter = body[i][0];
        const std::size_t l = std::string(kLetters).find(letter);
        const std::size_t slot = int(l) == e.lpot ? 0 : l + 1;
        const int n = std::stoi(words(body[i + 1])[0]);
        for (int t = 0; t < n; ++t) {
          const auto p = words(body[i + 2 + std::size_t(t)]);
          e.pot[slot].push_back({std::stoi(p[0]), gbs_number(p[1]), gbs_number(p[2])});
        }
        i += 2 + std::size_t(n);
      }
    } else {
      ++i;  // element line, "****"
    }
  }
  return e;
}

// Shell-type code of angular momentum l in the file's spherical or
// Cartesian words: s p d/d6 f/f10 g/g15 h/h21; l -1 an sp shell ("l", 3).
int type_code(int l, bool cartesian) {
  constexpr int kSpherical[] = {1, 2, 4, 6, 11, 12};
  constexpr int kCartesian[] = {1, 2, 5, 7, 8, 9};
  if (l < 0) return 3;
  return cartesian ? kCartesian[l] : kSpherical[l];
}

// Half a unit in the last decimal a 10-column field holds for v: ten
// columns less the sign, the integer digits (none for a fraction, whose
// leading zero is dropped) and the point, at most nine decimals.
double field_tol(double v) {
  const double a = std::abs(v);
  const int intdig = a < 1 ? 0 : int(std::floor(std::log10(a))) + 1;
  const int dec = std::min(9, 10 - (v < 0 ? 1 : 0) - intdig - 1);
  return 0.5 * std::pow(10.0, -dec) + 1e-15 * a;
}

class Library : public bastest::BasisJob, public ::testing::WithParamInterface<const char*> {};

TEST_P(Library, ReadsTheNumbersOfTheGbsFile) {
  const std::string name = GetParam();
  const GbsElement g = gbs_record(name);
  ASSERT_FALSE(g.shells.empty()) << name;
  molecule({{lower(g.sym).c_str(), 1.0, 0.0, 0.0, 0.0}});

  const std::string path = xaltest::source_path("basis/library/" + name + ".bas").string();
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  ASSERT_EQ(io::open(45, path, spec), 0) << path;
  int nbf = 0, nsh = 0, ncf = 0, ncs = 0, npsp = 0, nradp = 0, nelpsp = 0, iout = 0;
  std::vector<double> bas;
  std::vector<int> inx;
  WrPSP(55, 56, 6);
  basin(45, "", 0, bl(getivalf("inuc")), nbf, nsh, ncf, ncs, bas, inx, npsp, nradp, nelpsp, 6, 55,
        56);
  io::rewind(45);
  Rpsplib(45, 55, 56, std::string(8, ' '), 1, npsp, nradp, nelpsp, 6, 0, iout);
  io::close(45);

  ASSERT_EQ(ncs, int(g.shells.size())) << name << " " << g.sym;
  double worst = 0;  // largest error in units of the field's tolerance
  for (int s = 0; s < ncs; ++s) {
    const GbsShell& gs = g.shells[std::size_t(s)];
    const int* w = &inx[12 * std::size_t(s)];
    SCOPED_TRACE(name + " " + g.sym + " shell " + std::to_string(s + 1));
    EXPECT_EQ(w[11], type_code(gs.l, g.cartesian));
    EXPECT_EQ(w[3], 0);  // one contraction
    ASSERT_EQ(w[4] - w[0], int(gs.exps.size()));
    for (int p = 0; p < w[4] - w[0]; ++p) {
      const double* row = &bas[13 * std::size_t(w[0] + p)];
      std::vector<std::pair<double, double>> pairs{{row[0], gs.exps[std::size_t(p)]},
                                                   {row[1], gs.coefs[std::size_t(p)]}};
      if (gs.l < 0) pairs.emplace_back(row[2], gs.pcoefs[std::size_t(p)]);
      for (const auto& [got, want] : pairs) {
        EXPECT_NEAR(got, want, field_tol(want)) << "primitive " << p + 1;
        worst = std::max(worst, std::abs(got - want) / field_tol(want));
      }
    }
  }
  std::cout << "  " << name << " " << g.sym << ": " << ncs << " shells, largest error "
            << worst << " of the field's half unit\n";

  ASSERT_EQ(npsp, g.lpot > 0 ? 1 : 0) << name << " " << g.sym;
  if (npsp == 0) return;
  std::size_t nterm = 0;
  for (const auto& b : g.pot) nterm += b.size();
  ASSERT_EQ(nradp, int(nterm));
  EXPECT_EQ(nelpsp, g.ncore);
  const std::size_t nt = nterm;
  std::vector<double> table(12), powers(nt), ex(nt), co(nt);
  Psptmpread(55, 56, npsp, nradp, nelpsp, table.data(), powers.data(), ex.data(), co.data(), 6);
  auto column = [&](int c) {
    int v = 0;
    igetat(table.data(), c, v);
    return v;
  };
  EXPECT_EQ(column(1), g.lpot - 1);  // Lmax
  EXPECT_EQ(column(2), g.ncore);
  int first = 1;  // the local block, then channels 0 .. lpot-1
  for (int b = 0; b <= g.lpot; ++b) {
    EXPECT_EQ(column(b == 0 ? 4 : 4 + b), first) << "start of block " << b;
    for (std::size_t t = 0; t < g.pot[std::size_t(b)].size(); ++t) {
      const GbsTerm& want = g.pot[std::size_t(b)][t];
      const int k = first + int(t);
      int n = 0;
      igetat(powers.data(), k, n);
      EXPECT_EQ(n, want.n) << "term " << k;
      EXPECT_DOUBLE_EQ(ex[std::size_t(k - 1)], want.zeta) << "term " << k;
      EXPECT_DOUBLE_EQ(co[std::size_t(k - 1)], want.coef) << "term " << k;
    }
    first += int(g.pot[std::size_t(b)].size());
  }
  EXPECT_EQ(column(12), nradp);  // End
}

// Every file of basis/library.
constexpr const char* kFiles[] = {"def2-svp",    "def2-tzvp",   "def2-tzvpp", "def2-qzvp",
                                  "lanl2dz",     "cc-pvdz",     "cc-pvtz",    "cc-pvqz",
                                  "aug-cc-pvdz", "aug-cc-pvtz", "aug-cc-pvqz", "6-31g-d",
                                  "6-31g-dp",    "6-31+g-d",    "6-311g-d",   "6-311g-dp",
                                  "6-311+g-d",   "6-311++g-dp"};
INSTANTIATE_TEST_SUITE_P(Files, Library, ::testing::ValuesIn(kFiles),
                         [](const auto& info) {
                           std::string n;
                           for (const char c : std::string(info.param))
                             n += c == '-' ? std::string("_") : c == '+' ? std::string("p") : std::string(1, c);
                           return n;
                         });

}  // namespace
