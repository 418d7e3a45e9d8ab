// Whole force-field and QM/MM jobs in the test's process: molecules in
// bohr, decks built from them, and readers of the job files they leave.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/driver_run.h"

namespace fftest {

// A molecule in bohr; `split` atoms form the first molecule (the QM
// region) when above 0.
struct Mol {
  std::vector<std::string> sym;
  std::vector<double> x;  // 3n
  int split = 0;
  int n() const { return int(sym.size()); }
  std::string text() const {
    std::string s;
    char buf[128];
    for (int a = 0; a < n(); ++a) {
      if (split > 0 && a == split) s += "$molecule\n";
      std::snprintf(buf, sizeof buf, "%-2s %.12f %.12f %.12f\n", sym[std::size_t(a)].c_str(),
                    x[3 * std::size_t(a)], x[3 * std::size_t(a) + 1], x[3 * std::size_t(a) + 2]);
      s += buf;
    }
    return s;
  }
};

// A molecule of ffmols.h (angstrom) in bohr.
inline Mol mol_of(const char* angstrom, int split = 0) {
  constexpr double kBohrPerAngstrom = 1.0 / 0.52917721067;
  Mol m;
  m.split = split;
  std::istringstream in(angstrom);
  std::string s;
  double x, y, z;
  while (in >> s >> x >> y >> z) {
    m.sym.push_back(s);
    for (double v : {x, y, z}) m.x.push_back(v * kBohrPerAngstrom);
  }
  return m;
}

// The deck: the geometry in bohr as given (no orientation, no centring,
// no symmetry) ended by a blank line, then the cards.
inline std::string deck(const Mol& m, const std::string& cards, const std::string& head = "") {
  return head + "titl\ngeom=xal bohr noor nocm symm=0\n" + m.text() + "\n" + cards + "stop\n";
}

// The value of a .control key ("" when absent).
inline std::string ctl(const std::string& control, const std::string& key) {
  for (const std::string& l : drvtest::lines_of(control)) {
    if (l.compare(0, key.size(), key) != 0) continue;
    if (l.size() > key.size() && l[key.size()] != ' ') continue;
    const std::size_t b = l.find_first_not_of(' ', key.size());
    if (b == std::string::npos) return "";
    const std::size_t e = l.find_last_not_of(' ');
    return l.substr(b, e - b + 1);
  }
  return "";
}
inline bool has_key(const std::string& control, const std::string& key) {
  for (const std::string& l : drvtest::lines_of(control))
    if (l.compare(0, key.size(), key) == 0 && (l.size() == key.size() || l[key.size()] == ' '))
      return true;
  return false;
}
inline double ctl_real(const std::string& control, const std::string& key) {
  return std::stod(ctl(control, key));
}

// The 3n numbers of the "$gradient" section of a .grad file.
inline std::vector<double> grad_of(const std::string& grad, int n) {
  std::vector<double> g;
  const std::size_t at = grad.find("$gradient");
  if (at == std::string::npos) return g;
  std::istringstream in(grad.substr(grad.find('\n', at) + 1));
  double v;
  while (int(g.size()) < 3 * n && in >> v) g.push_back(v);
  return g;
}

// The Hessian of a .hess file (heading, "Dimension d", the lower triangle
// by rows), d x d in full.
struct HessFile {
  std::string heading;
  int dim = 0;
  std::vector<double> h;
  double at(int i, int j) const { return h[std::size_t(i) * std::size_t(dim) + std::size_t(j)]; }
};
inline HessFile hess_of(const std::string& text) {
  HessFile f;
  std::istringstream in(text);
  std::getline(in, f.heading);
  std::string word;
  in >> word >> f.dim;
  f.h.assign(std::size_t(f.dim) * std::size_t(f.dim), 0.0);
  for (int i = 0; i < f.dim; ++i)
    for (int j = 0; j <= i; ++j) {
      double v = 0.0;
      in >> v;
      f.h[std::size_t(i) * std::size_t(f.dim) + std::size_t(j)] = v;
      f.h[std::size_t(j) * std::size_t(f.dim) + std::size_t(i)] = v;
    }
  return f;
}

// The "$coordinates" section of a .coord file: symbols, bohr, and the
// atom counts before each "$molecule" line.
struct CoordFile {
  std::vector<std::string> sym;
  std::vector<double> x;
  std::vector<int> breaks;
};
inline CoordFile coord_of(const std::string& text) {
  CoordFile c;
  bool in = false;
  for (const std::string& l : drvtest::lines_of(text)) {
    if (l.compare(0, 12, "$coordinates") == 0) {
      in = true;
      continue;
    }
    if (!in) continue;
    if (l.compare(0, 4, "$end") == 0) break;
    if (l.compare(0, 9, "$molecule") == 0) {
      c.breaks.push_back(int(c.sym.size()));
      continue;
    }
    std::istringstream is(l);
    std::string s;
    double x, y, z;
    is >> s >> x >> y >> z;
    c.sym.push_back(s);
    for (double v : {x, y, z}) c.x.push_back(v);
  }
  return c;
}

// The first number after `label` on the line that holds it (NaN when
// there is none).
inline double number_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return std::nan("");
  return std::stod(text.substr(at + label.size()));
}

// Whole runs in one test folder, each from the program's load-time state
// and without the job files of the run before (a builder file stays, the
// layer file too when asked).
class DeckRun : public drvtest::DriverRun {
 protected:
  xal::Termination go(const std::string& d, bool keep_layer = false) {
    for (const char* ext : {".control", ".coord", ".sym", ".grad", ".hess", ".ffchk", ".ffchk1", ".qmmm",
                            ".out", ".log", ".err", ".mos", ".basis", ".basis2"})
      if (!(keep_layer && std::string(ext) == ".qmmm"))
        std::filesystem::remove(dir / (std::string("job") + ext));
    xaltest::reset_program_state();
    xal::reset_module_table();
    ::testing::internal::CaptureStderr();
    const auto t = run(d);
    ::testing::internal::GetCapturedStderr();
    return t;
  }
  // A run that must end normally.
  void ok(const std::string& d, bool keep_layer = false) {
    const auto t = go(d, keep_layer);
    ASSERT_EQ(t.status, 0) << out();
  }
  std::string control() const { return file("job.control"); }
  double energy() const { return ctl_real(control(), "$energy"); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }
};

}  // namespace fftest
