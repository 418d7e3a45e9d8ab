// Test fixture of the geometry tests: a fresh job with a work pool, the job
// name "job" and a deck on unit 30 (named value "inp"); the .coord centre
// lines; the files of molecule/tests/data.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "tests/support/xaltest.h"

namespace geomtest {

constexpr int kDeck = 30;

class GeomJob : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    int st = 0;
    xal::allocwork(200000, st);
    xal::meminit(0);
    int first = 0;
    xal::getmem(0, first);  // the job start's first request, never released
    xal::matreset();
    xal::setchval("jobname", "job");
    xal::setival("inp", kDeck);
  }

  // Writes `text` as a file and opens it on `unit` (closing it first).
  void open_text(int unit, const std::string& name, const std::string& text) {
    xal::io::close(unit);
    xal::io::OpenSpec spec;
    spec.status = xal::io::Status::Replace;
    ASSERT_EQ(xal::io::open(unit, name, spec), 0);
    xal::io::write_lines(unit, text);
    xal::io::rewind(unit);
  }
  void deck(const std::string& text) { open_text(kDeck, "deck.txt", text); }

  // The next line of the deck ("<eof>" at its end).
  std::string next_line(int unit = kDeck) {
    std::string l;
    return xal::io::read_line(unit, l) == 0 ? l : "<eof>";
  }

  // The line of `file` that begins with `key` ("" when none).
  std::string key_line(const std::string& file, const std::string& key) const {
    const std::string t = read_file(file);
    std::size_t p = 0;
    while (p < t.size()) {
      std::size_t e = t.find('\n', p);
      if (e == std::string::npos) e = t.size();
      const std::string l = t.substr(p, e - p);
      if (l.compare(0, key.size(), key) == 0 &&
          (l.size() == key.size() || l[key.size()] == ' '))
        return l;
      p = e + 1;
    }
    return "";
  }

  // Message line of the last fatal error, without the leading blank.
  static std::string fatal_message() {
    std::string m = xal::getchtrim("errm2");
    return m.empty() ? m : m.substr(1);
  }
  static std::string fatal_routine() { return xal::getchtrim("errm1"); }

  // Centre lines of .coord: the label and the five numbers (x, y, z,
  // charge, mass).
  struct CoordLine {
    std::string label;
    double v[5];
  };
  std::vector<CoordLine> coord_lines() const {
    std::vector<CoordLine> out;
    std::istringstream is(read_file("job.coord"));
    std::string l;
    while (std::getline(is, l)) {
      if (l.empty() || l[0] == '$') continue;
      CoordLine c;
      std::istringstream ls(l);
      ls >> c.label;
      for (double& x : c.v) ls >> x;
      out.push_back(c);
    }
    return out;
  }
};

// Contents of a file of molecule/tests/data.
inline std::string fixture(const std::string& name) {
  return xaltest::source_text("molecule/tests/data/" + name);
}

// Nuclear-data records built in a test: five words a centre.
struct Centre {
  const char* sym;
  double q, x, y, z;
};
inline std::vector<double> records(const std::vector<Centre>& c) {
  std::vector<double> v(5 * c.size());
  for (std::size_t i = 0; i < c.size(); ++i) {
    double* r = v.data() + 5 * i;
    r[0] = c[i].q;
    r[1] = c[i].x;
    r[2] = c[i].y;
    r[3] = c[i].z;
    xal::set_atom_label(r, c[i].sym);
  }
  return v;
}

}  // namespace geomtest
