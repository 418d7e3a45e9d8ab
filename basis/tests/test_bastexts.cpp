// The stored basis texts of the internal library.
//
// Groups:
//   StoredTextLayout   every text has its elements in order, its shells with
//                      their primitive counts, its line count, 40-character
//                      lower-case lines and the field usage of its shells
//                      (one-primitive shells leave the coefficients empty).
//   StoredTextNumbers  every number field is a plain decimal with its point
//                      that the basis reader takes back by columns.
//   StoredTextReference the numbers equal those of an independent source
//                      (psi4-data, committed as bastexts_ref.txt).
//   StoredTextRelation the texts defined from others: same exponents, factor
//                      sets, helium values; StoredTextCopy the lines bpold8
//                      takes from bpold.
//   StoredBasisFile    every text run through the BASIS module (by a basis
//                      name, or as a library file for the texts no name
//                      reaches): the numbers of .basis equal the reference.
//   StoredBasisCount   the functions of the internal basis names equal
//                      Psi4's for the same sets (psi4_nbf.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/basis_internal.h"
#include "basis/bastexts.h"
#include "bastest.h"
#include "framework/atoms.h"
#include "framework/depot.h"

namespace {

using xal::stored_text;

struct Prim {
  std::string line;
  double exp = 0, c1 = 0, c2 = 0;
};
struct Shell {
  std::string word;
  std::vector<Prim> prims;
};
struct Block {
  std::string element;
  std::vector<Shell> shells;
};

double field(const std::string& line, int k) {  // field k = 1..3 (columns 10k+1..10k+10)
  double v = 0;
  EXPECT_TRUE(xal::basis_detail::read_field(std::string_view(line).substr(10 * k, 10), v))
      << "[" << line << "] field " << k;
  return v;
}

// Blocks of a text; lines that are neither element nor shell lines fail.
std::vector<Block> blocks_of(std::string_view routine) {
  std::vector<Block> out;
  for (std::string_view v : stored_text(routine)) {
    const std::string l(v);
    if (l.compare(0, 3, "for") == 0) {
      out.push_back({xal::trim(l.substr(10, 4)), {}});
      continue;
    }
    if (out.empty()) {
      ADD_FAILURE() << routine << ": line before the first element line: [" << l << "]";
      continue;
    }
    const std::string word = xal::trim(l.substr(0, 10));
    if (!word.empty()) out.back().shells.push_back({word, {}});
    if (out.back().shells.empty()) {
      ADD_FAILURE() << routine << ": continuation line without a shell: [" << l << "]";
      continue;
    }
    out.back().shells.back().prims.push_back({l, field(l, 1), field(l, 2), field(l, 3)});
  }
  return out;
}

const Block* find_block(const std::vector<Block>& b, const std::string& el) {
  for (const Block& x : b)
    if (x.element == el) return &x;
  return nullptr;
}

// Layout of each text: groups "elements: word:primitives ..." separated by
// ";", with LiNe, NaAr and NoMg standing for Li-Ne, Na-Ar and Na-Ar less Mg.
struct Layout {
  const char* routine;
  int lines;
  const char* blocks;
};
constexpr Layout kLayouts[] = {
    {"bsto3g", 160, "h he: s:3; LiNe: s:3 l:3; NaAr: s:3 l:3 l:3; cu: s:3 l:3 l:3 l:3 d:3"},
    {"b321g", 144, "h he: s:2 s:1; LiNe: s:3 l:2 l:1; NaAr: s:3 l:3 l:2 l:1"},
    {"b421g", 0, ""},
    {"b431g", 98, "h: s:3 s:1; b c n o f ne: s:4 l:3 l:1; p s cl: s:4 l:4 l:3 l:1"},
    {"b631g", 234, "h he: s:3 s:1; LiNe: s:6 l:3 l:1; NaAr: s:6 l:6 l:3 l:1"},
    {"b6311g", 66, "h: s:3 s:1 s:1; li c n o f: s:6 l:3 l:1 l:1"},
    {"bpold6", 32, "LiNe NaAr: d6:1"},
    {"bpold", 32, "LiNe NaAr: d:1"},
    {"bpolhp", 4, "h he: p:1"},
    {"bpol6311", 30, "LiNe NoMg: d:1"},
    {"bpol2d", 45, "LiNe NoMg: d:1 d:1"},
    {"bpolhdf", 34, "h he: d:1; LiNe NoMg: f:1"},
    {"bpol3p3d", 68, "h he: p:1 p:1 p:1; LiNe NoMg: d:1 d:1 d:1"},
    {"bpolhp75", 4, "h he: p:1"},
    {"bpolh2p", 6, "h he: p:1 p:1"},
    {"bdifsp", 30, "LiNe NoMg: l:1"},
    {"bdifs", 4, "h he: s:1"},
    {"bpold8", 22, "n o f ne NoMg: d:1"},
};

std::vector<std::pair<std::string, std::vector<std::pair<std::string, int>>>> expand(
    const std::string& spec) {
  const std::map<std::string, std::string> groups = {{"LiNe", "li be b c n o f ne"},
                                                     {"NaAr", "na mg al si p s cl ar"},
                                                     {"NoMg", "na al si p s cl ar"}};
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, int>>>> out;
  std::istringstream parts(spec);
  for (std::string part; std::getline(parts, part, ';');) {
    const auto colon = part.find(':');
    std::vector<std::pair<std::string, int>> shells;
    std::istringstream sh(part.substr(colon + 1));
    for (std::string s; sh >> s;) {
      const auto c = s.find(':');
      shells.emplace_back(s.substr(0, c), std::stoi(s.substr(c + 1)));
    }
    std::istringstream els(part.substr(0, colon));
    for (std::string e; els >> e;) {
      if (groups.count(e)) {
        std::istringstream g(groups.at(e));
        for (std::string x; g >> x;) out.emplace_back(x, shells);
      } else {
        out.emplace_back(e, shells);
      }
    }
  }
  return out;
}

class StoredTextLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(StoredTextLayout, ElementsShellsAndLines) {
  const Layout& c = GetParam();
  const auto text = stored_text(c.routine);
  ASSERT_EQ(int(text.size()), c.lines) << c.routine;
  for (std::string_view l : text) {
    EXPECT_EQ(l.size(), 40u) << c.routine << " [" << l << "]";
    EXPECT_EQ(xal::lower(l), l) << c.routine;
  }
  const auto want = expand(c.blocks);
  const auto got = blocks_of(c.routine);
  ASSERT_EQ(got.size(), want.size()) << c.routine;
  for (std::size_t b = 0; b < want.size(); ++b) {
    const Block& g = got[b];
    ASSERT_EQ(g.element, want[b].first) << c.routine << " block " << b + 1;
    ASSERT_EQ(g.shells.size(), want[b].second.size()) << c.routine << " " << g.element;
    for (std::size_t s = 0; s < g.shells.size(); ++s) {
      const Shell& sh = g.shells[s];
      const std::string where = std::string(c.routine) + " " + g.element + " shell " +
                                std::to_string(s + 1);
      EXPECT_EQ(sh.word, want[b].second[s].first) << where;
      EXPECT_EQ(int(sh.prims.size()), want[b].second[s].second) << where;
      const bool lshell = sh.word == "l";
      for (const Prim& p : sh.prims) {
        const std::string f2 = xal::trim(p.line.substr(20, 10));
        const std::string f3 = xal::trim(p.line.substr(30, 10));
        if (sh.prims.size() == 1) {
          EXPECT_TRUE(f2.empty() && f3.empty()) << where << ": [" << p.line << "]";
        } else {
          EXPECT_FALSE(f2.empty()) << where << ": [" << p.line << "]";
          EXPECT_EQ(f3.empty(), !lshell) << where << ": [" << p.line << "]";
        }
      }
    }
  }
  // The element line: "for", blanks, the symbol from column 11.
  for (std::string_view l : text) {
    if (l.substr(0, 3) == "for") {
      EXPECT_EQ(xal::trim(l.substr(0, 10)), "for") << l;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, StoredTextLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.routine); });

TEST(StoredTextNumbers, PlainDecimalsWithAPointReadByColumn) {
  for (const Layout& c : kLayouts) {
    for (const Block& b : blocks_of(c.routine))
      for (const Shell& s : b.shells)
        for (const Prim& p : s.prims) {
          for (int k = 1; k <= 3; ++k) {
            const std::string f = xal::trim(p.line.substr(10 * k, 10));
            if (f.empty()) continue;
            EXPECT_NE(f.find('.'), std::string::npos) << c.routine << " [" << p.line << "]";
            EXPECT_EQ(f.find_first_not_of("-.0123456789"), std::string::npos)
                << c.routine << " [" << p.line << "]";
            EXPECT_EQ(f.find(' '), std::string::npos) << c.routine << " [" << p.line << "]";
            // The reader's value is the decimal written.
            EXPECT_EQ(field(p.line, k), std::strtod(f.c_str(), nullptr)) << f;
          }
          EXPECT_GT(p.exp, 0.0) << c.routine << " [" << p.line << "]";
        }
  }
  // Fields filled to all ten columns touch their neighbour; they read apart.
  const auto sto = blocks_of("bsto3g");
  const Prim& cu = find_block(sto, "cu")->shells[1].prims[0];
  EXPECT_EQ(cu.line.substr(10, 30), "144.121218-.09996723.155916275") << cu.line;
  EXPECT_DOUBLE_EQ(cu.exp, 144.121218);
  EXPECT_DOUBLE_EQ(cu.c1, -0.09996723);
  EXPECT_DOUBLE_EQ(cu.c2, 0.155916275);
}

// Decimals written after the point of a number text.
int decimals(const std::string& s) {
  const auto p = s.find('.');
  return p == std::string::npos ? 0 : int(s.size() - p - 1);
}

// One line of bastexts_ref.txt: a primitive of shell ish (1-based within
// the element's block of the text) with its numbers as printed.
struct RefRow {
  std::string line, routine, element, word;
  int ish = 0, ip = 0;
  std::vector<std::string> numbers;  // exponent, coefficient [, p coefficient]
};

std::vector<RefRow> reference_rows() {
  std::vector<RefRow> rows;
  std::istringstream in(bastest::data_text("bastexts_ref.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    RefRow r;
    r.line = line;
    std::istringstream w(line);
    w >> r.routine >> r.element >> r.ish >> r.word >> r.ip;
    for (std::string x; w >> x;) r.numbers.push_back(x);
    rows.push_back(r);
  }
  return rows;
}

TEST(StoredTextReference, NumbersEqualThoseOfAnIndependentSource) {
  // Both sources print roundings of the published numbers: a stored number
  // may differ from the reference by half a unit in its own last decimal
  // (the 10-column field rounds once) plus half a unit in the reference's.
  // An empty coefficient field stands for 1.0.
  const std::vector<RefRow> rows = reference_rows();
  ASSERT_FALSE(rows.empty()) << "basis/tests/data/bastexts_ref.txt not found";
  std::map<std::string, std::vector<Block>> texts;
  for (const RefRow& r : rows) {
    const std::string& line = r.line;
    if (!texts.count(r.routine)) texts[r.routine] = blocks_of(r.routine);
    const Block* b = find_block(texts[r.routine], r.element);
    ASSERT_NE(b, nullptr) << line;
    ASSERT_LE(r.ish, int(b->shells.size())) << line;
    const Shell& sh = b->shells[std::size_t(r.ish - 1)];
    EXPECT_EQ(sh.word, r.word) << line;
    ASSERT_LE(r.ip, int(sh.prims.size())) << line;
    const Prim& p = sh.prims[std::size_t(r.ip - 1)];
    const std::vector<std::string>& ref = r.numbers;
    ASSERT_EQ(ref.size(), r.word == "l" ? 3u : 2u) << line;
    for (std::size_t k = 0; k < ref.size(); ++k) {
      const std::string f = xal::trim(p.line.substr(10 * (k + 1), 10));
      const double got = f.empty() ? 1.0 : std::strtod(f.c_str(), nullptr);
      const double want = std::strtod(ref[k].c_str(), nullptr);
      const double tol = 0.5 * std::pow(10.0, -(f.empty() ? 15 : decimals(f))) +
                         0.5 * std::pow(10.0, -decimals(ref[k])) + 1e-15 * std::abs(want);
      EXPECT_NEAR(got, want, tol) << line << "\n  stored [" << p.line << "]";
    }
  }
}

// Exponents of the one-primitive shells of a block, in order.
std::vector<double> exps(std::string_view routine, const std::string& el) {
  std::vector<double> v;
  const auto b = blocks_of(routine);
  const Block* x = find_block(b, el);
  if (x == nullptr) return v;
  for (const Shell& s : x->shells) v.push_back(s.prims[0].exp);
  return v;
}

struct Relation {
  const char* text;
  const char* from;
  const char* elements;  // blank-separated, or "*" for every block of text
  const char* from_element;  // element of `from` (blank: the same element)
  std::vector<double> factors;
};

class StoredTextRelation : public ::testing::TestWithParam<Relation> {};

TEST_P(StoredTextRelation, ExponentsFollowTheirDefinition) {
  const Relation& r = GetParam();
  std::vector<std::string> els;
  if (std::string(r.elements) == "*") {
    for (const Block& b : blocks_of(r.text)) els.push_back(b.element);
  } else {
    std::istringstream in(r.elements);
    for (std::string e; in >> e;) els.push_back(e);
  }
  ASSERT_FALSE(els.empty());
  for (const std::string& e : els) {
    const std::string fe = *r.from_element ? r.from_element : e;
    const auto base = exps(r.from, fe);
    ASSERT_EQ(base.size(), 1u) << r.from << " " << fe;
    const auto got = exps(r.text, e);
    ASSERT_EQ(got.size(), r.factors.size()) << r.text << " " << e;
    for (std::size_t k = 0; k < got.size(); ++k)
      EXPECT_NEAR(got[k], r.factors[k] * base[0], 1e-12) << r.text << " " << e << " " << k;
  }
}

const Relation kRelations[] = {
    {"bpold", "bpold6", "*", "", {1.0}},
    {"bpold8", "bpold", "*", "", {1.0}},
    {"bpol6311", "bpold", "na al si p s cl ar", "", {1.0}},
    {"bpol2d", "bpol6311", "*", "", {2.0, 0.5}},
    {"bpol3p3d", "bpol6311", "li be b c n o f ne na al si p s cl ar", "", {4.0, 1.0, 0.25}},
    {"bpolhp", "bpolhp", "he", "h", {1.0}},
    {"bpolhp75", "bpolhp75", "he", "h", {2.0}},
};

INSTANTIATE_TEST_SUITE_P(Texts, StoredTextRelation, ::testing::ValuesIn(kRelations),
                         [](const auto& info) {
                           return std::string(info.param.text) + "_" +
                                  std::to_string(info.index);
                         });

TEST(StoredTextCopy, Bpold8HoldsTheBpoldLinesOfItsElements) {
  const auto d = stored_text("bpold");
  const auto d8 = stored_text("bpold8");
  std::size_t at = 0;
  for (std::size_t i = 0; i + 1 < d8.size(); i += 2) {
    while (at < d.size() && d[at] != d8[i]) ++at;
    ASSERT_LT(at + 1, d.size()) << d8[i];
    EXPECT_EQ(d[at + 1], d8[i + 1]) << d8[i];
  }
}

TEST(StoredTextLookup, UnknownNameHasNoText) {
  EXPECT_TRUE(stored_text("b421g").empty());
  EXPECT_TRUE(stored_text("bsto3").empty());
  EXPECT_TRUE(stored_text("").empty());
  // Two calls give the same lines.
  EXPECT_EQ(stored_text("b631g").data(), stored_text("b631g").data());
}

// A molecule of the given element symbols, 2.8 bohr apart on z, each with
// its atomic number; the BASIS module is then run on it.
class StoredBasis : public bastest::BasisJob {
 protected:
  void atoms(const std::vector<std::string>& symbols) {
    names_ = symbols;
    std::vector<bastest::Centre> c;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      std::string s = names_[i];
      int z = 0;
      xal::symtoz(s, z);
      EXPECT_GT(z, 0) << names_[i];
      c.push_back({names_[i].c_str(), double(z), 0.0, 0.0, 2.8 * double(i)});
    }
    molecule(c);
  }

 private:
  std::vector<std::string> names_;
};

// Shells of the "$basis" section of a basis file by label: type word and,
// per primitive, the exponent (columns 7-26) and the coefficients (10
// columns each from column 29, two blanks between).
struct FileShell {
  std::string word;
  std::vector<std::vector<double>> prims;
};
std::map<std::string, std::vector<FileShell>> basis_file_blocks(const std::string& text) {
  std::map<std::string, std::vector<FileShell>> out;
  std::istringstream in(text);
  std::string label;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!inside) {
      inside = xal::rtrim(line) == "$basis";
      continue;
    }
    if (line.empty() || line[0] == '$') break;
    if (line.compare(0, 3, "for") == 0) {
      label = xal::trim(line.substr(10));
      out[label];
      continue;
    }
    std::vector<double> v = {std::strtod(line.substr(6, 20).c_str(), nullptr)};
    for (std::size_t c = 28; c + 10 <= line.size(); c += 12)
      v.push_back(std::strtod(line.substr(c, 10).c_str(), nullptr));
    if (line[0] != ' ') out[label].push_back({xal::trim(line.substr(0, 3)), {}});
    if (out[label].empty()) {
      ADD_FAILURE() << "primitive before the first shell: [" << line << "]";
      continue;
    }
    out[label].back().prims.push_back(v);
  }
  return out;
}

// A way to put stored texts through the module: a basis name and the texts
// it combines, or (library) one text written as the library file of its
// routine name, for the texts no basis name reaches.
struct BasisFileCase {
  const char* name;
  std::vector<const char*> texts;
  bool library;
};
const BasisFileCase kBasisFileCases[] = {
    {"sto-3g", {"bsto3g"}, false},
    {"3-21g(*)", {"b321g", "bpold8"}, false},
    {"6-31g**", {"b631g", "bpold6", "bpolhp"}, false},
    {"6-311gdp", {"b6311g", "bpol6311", "bpolhp75"}, false},
    {"6-311g2d", {"b6311g", "bpol2d"}, false},
    {"bpold", {"bpold"}, true},
    {"bpolhdf", {"bpolhdf"}, true},
    {"bpol3p3d", {"bpol3p3d"}, true},
    {"bpolh2p", {"bpolh2p"}, true},
    {"bdifsp", {"bdifsp"}, true},
    {"bdifs", {"bdifs"}, true},
};
void PrintTo(const BasisFileCase& c, std::ostream* os) { *os << c.name; }

// A test name from a basis name: "*" becomes "s", other signs "_".
std::string test_name(const std::string& s) {
  std::string n = s;
  for (char& ch : n)
    if (ch == '*')
      ch = 's';
    else if (!std::isalnum(static_cast<unsigned char>(ch)))
      ch = '_';
  return n;
}

class StoredBasisFile : public StoredBasis,
                        public ::testing::WithParamInterface<BasisFileCase> {};

TEST_P(StoredBasisFile, NumbersOfTheBasisFileEqualTheReference) {
  const BasisFileCase& c = GetParam();
  // Every element of the texts, in order of first appearance; the shells
  // each element gets from each text.
  std::vector<std::string> elements;
  std::map<std::string, std::map<std::string, int>> nshells;  // text -> element -> shells
  for (const char* t : c.texts)
    for (const Block& b : blocks_of(t)) {
      if (std::find(elements.begin(), elements.end(), b.element) == elements.end())
        elements.push_back(b.element);
      nshells[t][b.element] = int(b.shells.size());
    }
  ASSERT_FALSE(elements.empty()) << c.name;
  atoms(elements);
  if (c.library) {
    std::string text;
    for (std::string_view l : stored_text(c.texts[0])) text += std::string(l) + "\n";
    library(c.name, text);
  }
  run(std::string("basis basi=") + c.name + "\n");
  xal::io::flush(6);
  EXPECT_TRUE(has_line(c.library ? " Basis set " + std::string(c.name) + " from library"
                                 : " Internally stored basis " + std::string(c.name)))
      << c.name;

  const auto blocks = basis_file_blocks(read_file("job.basis"));
  for (const std::string& e : elements) {
    int want = 0;
    for (const char* t : c.texts) want += nshells[t].count(e) ? nshells[t][e] : 0;
    ASSERT_TRUE(blocks.count(e)) << c.name << ": no block for " << e;
    EXPECT_EQ(int(blocks.at(e).size()), want) << c.name << " " << e;
  }

  // .basis prints 7 decimals (F20.7, F10.7) of the 10-column numbers of the
  // texts; each of the two rounds once. A 10-column field holds fewer
  // decimals as the number grows (an exponent above 100 keeps six), so the
  // bound of 1e-7 is taken relative to numbers above 1 in size.
  int compared = 0;
  for (const RefRow& r : reference_rows()) {
    const auto at = std::find_if(c.texts.begin(), c.texts.end(),
                                 [&](const char* t) { return r.routine == t; });
    if (at == c.texts.end()) continue;
    int ish = r.ish;
    for (auto t = c.texts.begin(); t != at; ++t)
      ish += nshells[*t].count(r.element) ? nshells[*t][r.element] : 0;
    ASSERT_TRUE(blocks.count(r.element)) << r.line;
    const auto& shells = blocks.at(r.element);
    ASSERT_LE(ish, int(shells.size())) << r.line;
    const FileShell& sh = shells[std::size_t(ish - 1)];
    EXPECT_EQ(sh.word, r.word) << r.line;
    ASSERT_LE(r.ip, int(sh.prims.size())) << r.line;
    const std::vector<double>& got = sh.prims[std::size_t(r.ip - 1)];
    ASSERT_EQ(got.size(), r.numbers.size()) << r.line;
    for (std::size_t k = 0; k < got.size(); ++k) {
      const double want = std::strtod(r.numbers[k].c_str(), nullptr);
      EXPECT_NEAR(got[k], want, 1e-7 * std::max(1.0, std::abs(want)))
          << c.name << ": " << r.line << " (number " << k + 1 << ")";
    }
    ++compared;
  }
  EXPECT_GT(compared, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Texts, StoredBasisFile, ::testing::ValuesIn(kBasisFileCases),
                         [](const auto& info) { return test_name(info.param.name); });

TEST(StoredBasisFileCases, ReachEveryTextOfTheReference) {
  for (const RefRow& r : reference_rows()) {
    bool found = false;
    for (const BasisFileCase& c : kBasisFileCases)
      for (const char* t : c.texts) found = found || r.routine == t;
    EXPECT_TRUE(found) << r.routine;
  }
}

// One line of psi4_nbf.txt: a basis name, Psi4's name of the same set, the
// molecule and the contracted functions Psi4 builds for it.
struct CountRow {
  std::string name, theirs, molecule;
  int nbf = 0;
  std::vector<std::string> symbols;
};

std::vector<CountRow> psi4_rows() {
  std::vector<CountRow> rows;
  std::istringstream in(bastest::data_text("psi4_nbf.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    CountRow r;
    std::istringstream w(line);
    w >> r.name >> r.theirs >> r.molecule >> r.nbf;
    for (std::string s; w >> s;) r.symbols.push_back(s);
    rows.push_back(r);
  }
  return rows;
}

void PrintTo(const CountRow& r, std::ostream* os) { *os << r.name << " on " << r.molecule; }

class StoredBasisCount : public StoredBasis, public ::testing::WithParamInterface<CountRow> {};

TEST_P(StoredBasisCount, FunctionsEqualPsi4s) {
  const CountRow& c = GetParam();
  atoms(c.symbols);
  run("basis basi=" + c.name + "\n");
  xal::io::flush(6);
  EXPECT_TRUE(has_line(" Internally stored basis " + c.name)) << c.name;
  EXPECT_EQ(xal::getivalf("ncf"), c.nbf) << c.name << " (Psi4 " << c.theirs << ") on "
                                         << c.molecule;
}

INSTANTIATE_TEST_SUITE_P(Psi4, StoredBasisCount, ::testing::ValuesIn(psi4_rows()),
                         [](const auto& info) {
                           return test_name(info.param.name + "_" + info.param.molecule);
                         });

}  // namespace
