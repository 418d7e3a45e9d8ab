// Fixture of the basis tests: a fresh job "job" with a work pool, a
// molecule in the nuclear-data block and in .control/.coord, a basis
// directory lib/ ("BASDIR") and the deck on unit 30.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "tests/support/xaltest.h"

namespace bastest {

constexpr int kDeck = 30;

struct Centre {
  const char* sym;
  double q, x, y, z;
};

// Water in bohr: o, h1, h2.
inline std::vector<Centre> water() {
  return {{"o", 8, 0.0, 0.0, 0.2217}, {"h1", 1, 1.4309, 0.0, -0.8867},
          {"h2", 1, -1.4309, 0.0, -0.8867}};
}

class BasisJob : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    int st = 0;
    xal::allocwork(400000, st);
    xal::meminit(0);
    xal::matreset();
    xal::setchval("jobname", "job");
    xal::setival("inp", kDeck);
    xal::setchval("scrf", (dir / "scr").string());
    std::filesystem::create_directories(dir / "lib");
    xal::setchval("BASDIR", (dir / "lib").string() + "/");
    molecule(water());
  }

  // Records the centres in the pool ("inuc", "na") and in .control/.coord;
  // ndum trailing centres are uncharged dummies.
  void molecule(const std::vector<Centre>& c, int ndum = 0) {
    int inuc = 0;
    xal::getmem(5 * int(c.size()), inuc);
    xal::setival("inuc", inuc);
    xal::setival("na", int(c.size()));
    std::string coord = "$coordinates\n";
    for (std::size_t i = 0; i < c.size(); ++i) {
      double* r = xal::bl(inuc + 5 * int(i));
      r[0] = c[i].q;
      r[1] = c[i].x;
      r[2] = c[i].y;
      r[3] = c[i].z;
      xal::set_atom_label(r, c[i].sym);
      coord += xal::fmt::ff("(a,2x,5f20.14)", {xal::pad(c[i].sym, 8), c[i].x, c[i].y, c[i].z,
                                              c[i].q, c[i].q * 2.0}) +
               "\n";
    }
    coord += "$end\n";
    put("job.coord", coord);
    std::string ctl = xal::fmt::ff("('$natoms',i7)", {int(c.size())}) + "\n";
    if (ndum > 0) ctl += xal::fmt::ff("('$ndummy',2x,i4,2x,i4)", {0, ndum}) + "\n";
    ctl += "$nmol      1\n$end\n";
    put("job.control", ctl);
  }

  void put(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories((dir / name).parent_path());
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // A library file lib/<name>.bas.
  void library(const std::string& name, const std::string& text) const {
    put("lib/" + name + ".bas", text);
  }

  // Opens text as the deck on unit 30.
  void deck(const std::string& text) {
    xal::io::close(kDeck);
    put("deck.txt", text);
    xal::io::OpenSpec spec;
    spec.status = xal::io::Status::Old;
    ASSERT_EQ(xal::io::open(kDeck, (dir / "deck.txt").string(), spec), 0);
  }
  // Runs the BASIS module on the deck.
  void run(const std::string& text) {
    deck(text);
    xal::basrea(kDeck);
  }
  // The next deck line ("<eof>" at its end).
  std::string next_line() {
    std::string l;
    return xal::io::read_line(kDeck, l) == 0 ? l : "<eof>";
  }

  // Runs fn, expects it to stop; "routine|message" of the fatal error, the
  // message followed by " parameters:n1 n2" when either number is not 0.
  static std::string fatal_of(const std::function<void()>& fn) {
    xaltest::expect_termination(fn);
    xal::io::flush(6);
    std::string m = xal::getchtrim("errm2");
    if (!m.empty() && m[0] == ' ') m = m.substr(1);
    std::string r = xal::getchtrim("errm1");  // "** Error no. N in <routine> **"
    const auto at = r.find(" in ");
    if (at != std::string::npos) r = r.substr(at + 4, r.size() - at - 4 - 3);
    return r + "|" + m;
  }

  // Lines of the output so far, trailing blanks cut.
  std::vector<std::string> out_lines() const {
    std::vector<std::string> v;
    std::istringstream in(output());
    for (std::string l; std::getline(in, l);) {
      while (!l.empty() && l.back() == ' ') l.pop_back();
      v.push_back(l);
    }
    return v;
  }
  bool has_line(const std::string& want) const {
    for (const auto& l : out_lines())
      if (l == want) return true;
    return false;
  }

  // Shell table and primitive table in the pool.
  const int* inx() const {
    return xal::pool_ints(xal::getivalf("ictr"), 12 * xal::PoolWord(xal::getivalf("ncs"))).data();
  }
  const double* bas() const { return xal::bl(xal::getivalf("ibas")); }
};

// Contents of a file of basis/tests/data.
inline std::string data_text(const std::string& name) {
  return xaltest::source_text("basis/tests/data/" + name);
}

// Text with the trailing blanks of every line cut.
inline std::string rtrim_lines(const std::string& text) {
  std::string out, line;
  std::istringstream in(text);
  while (std::getline(in, line)) out += xal::rtrim(line) + "\n";
  return out;
}

// Library-format lines: a 4-column word, 6 blanks, then 10-column fields.
inline std::string bline(const std::string& word, const std::vector<std::string>& fields) {
  std::string l = word;
  l.resize(10, ' ');
  for (const auto& f : fields) {
    std::string g = f;
    if (g.size() < 10) g.insert(0, 10 - g.size(), ' ');
    l += g;
  }
  return l + "\n";
}
inline std::string for_line(const std::string& sym) { return "for       " + sym + "\n"; }

}  // namespace bastest
