// SCF jobs run by the program in a fresh folder: psi4 reference cases of
// the fixture files in data/, the deck of one molecule, the keys of
// .control, the MO file records and the iteration lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "tests/support/fixture_cases.h"
#include "tests/support/xaltest.h"

namespace scfjob {

namespace fs = std::filesystem;

using Atom = xaltest::FixtureAtom;
using xaltest::for_each_case;

struct Ref {
  std::string molecule, basis;
  std::vector<Atom> atoms;
  int nbf = 0, nocc = 0, nalpha = 0, nbeta = 0;
  double etot = 0.0, s2 = 0.0;
  double dip[3] = {};
  std::vector<double> eps;
  int mult = 1;
  double field[3] = {}, e0 = 0.0, de = 0.0;  // field cases
};

inline std::vector<Ref> load_refs(const char* file = "scf/tests/data/rhf_psi4.txt") {
  std::vector<Ref> out;
  const auto head = [&](std::istream& f) -> std::vector<Atom>& {
    Ref& r = out.emplace_back();
    f >> r.molecule >> r.basis;
    return r.atoms;
  };
  const auto word = [&](std::istream& f, const std::string& w) {
    Ref& r = out.back();
    std::string rest;
    if (w == "nbf") {
      f >> r.nbf;
    } else if (w == "nocc") {
      f >> r.nocc;
    } else if (w == "nalpha") {
      f >> r.nalpha;
    } else if (w == "nbeta") {
      f >> r.nbeta;
    } else if (w == "s2") {
      f >> r.s2;
    } else if (w == "etot") {
      f >> r.etot;
    } else if (w == "mult") {
      f >> r.mult;
    } else if (w == "field") {
      f >> r.field[0] >> r.field[1] >> r.field[2];
    } else if (w == "e0") {
      f >> r.e0;
    } else if (w == "de") {
      f >> r.de;
    } else if (w == "dipole") {
      f >> r.dip[0] >> r.dip[1] >> r.dip[2];
    } else if (w == "eps") {
      int n = 0;
      f >> n;
      r.eps.resize(std::size_t(n));
      for (double& e : r.eps) f >> e;
    } else {
      std::getline(f, rest);
    }
  };
  for_each_case(file, head, word);
  return out;
}

inline const std::vector<Ref>& refs() {
  static const std::vector<Ref> r = load_refs();
  return r;
}

inline const Ref& ref_of(const std::string& mol, const std::string& basis) {
  for (const Ref& r : refs())
    if (r.molecule == mol && r.basis == basis) return r;
  static const Ref none;
  ADD_FAILURE() << "no reference for " << mol << " " << basis;
  return none;
}

inline std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A job folder with the deck of one molecule; run() runs the program there.
struct Job {
  fs::path dir;
  std::string out, control;
  int status = -1;
  std::string env;  // more variables of the run: "NAME=value ..." (values without quotes)

  Job(const Ref& r, const std::string& tag, const std::string& geomopts = "",
      const std::string& scfopts = "", const std::string& memcard = "",
      const std::string& after_basis = "", const std::string& after_scf = "") {
    dir = xaltest::make_temp_dir("rhf-" + tag);
    fs::create_directories(dir / "scratch");
    deck(r, geomopts, scfopts, memcard, after_basis, after_scf);
  }
  ~Job() { fs::remove_all(dir); }

  // (Re)writes the deck.
  void deck(const Ref& r, const std::string& geomopts, const std::string& scfopts,
            const std::string& memcard = "", const std::string& after_basis = "",
            const std::string& after_scf = "") {
    std::ofstream d(dir / "job.inp");
    if (!memcard.empty()) d << memcard << "\n";
    d << "titl " << r.molecule << "\n";
    d << "geom=xal bohr noor" << geomopts << "\n" << xaltest::atom_lines(r.atoms, 10);
    d << "basis=" << r.basis << "\n";
    if (!after_basis.empty()) d << after_basis << "\n";
    d << "scf thre=8" << scfopts << "\n";
    if (!after_scf.empty()) d << after_scf << "\n";
    d << "stop\n";
  }

  // A deck of the caller's own (replaces the one written).
  void write_deck(const std::string& text) { std::ofstream(dir / "job.inp") << text; }

  void run(int expect = 0) {
    const std::string cmd = "cd '" + dir.string() + "' && env -u XAL_ROOT -u XAL_BASDIR " + env +
                            " XAL_SCRDIR='" +
                            (dir / "scratch").string() + "' XAL_SEED=12345 '" XALV33_EXE
                            "' job.inp > stdout.txt 2> stderr.txt";
    status = std::system(cmd.c_str());
    out = slurp(dir / "job.out");
    control = slurp(dir / "job.control");
    ASSERT_EQ(WEXITSTATUS(status), expect) << slurp(dir / "stderr.txt");
  }

  // The first number after a key line of .control.
  std::vector<double> key(const std::string& k) const {
    std::istringstream is(control);
    std::string line;
    while (std::getline(is, line))
      if (line.rfind(k + " ", 0) == 0) {
        std::istringstream ls(line.substr(k.size()));
        std::vector<double> v;
        double x;
        while (ls >> x) v.push_back(x);
        return v;
      }
    ADD_FAILURE() << "no key " << k;
    return {0.0, 0.0, 0.0};
  }

  // Record rec (2 coefficients, 3 orbital energies) of an MO file (records
  // framed by 64-bit lengths).
  std::vector<double> mo_record(const std::string& file, int want) const {
    std::ifstream f(dir / file, std::ios::binary);
    std::vector<double> v;
    for (int rec = 1; rec <= 3; ++rec) {
      std::int64_t len = 0;
      if (!f.read(reinterpret_cast<char*>(&len), 8)) break;
      std::vector<char> buf(static_cast<std::size_t>(len));
      f.read(buf.data(), len);
      f.read(reinterpret_cast<char*>(&len), 8);
      if (rec == want) {
        v.resize(buf.size() / 8);
        std::memcpy(v.data(), buf.data(), buf.size());
      }
    }
    return v;
  }
  std::vector<double> mo_energies() const { return mo_record("job.mos", 3); }

  // The Brillouin column of the iteration lines, pass by pass.
  std::vector<double> brillouin() const {
    static const std::regex line(R"(^ *\d+ +-?\d+\.\d{9} +\S+ +(\S+) )");
    std::istringstream is(out);
    std::vector<double> b;
    std::smatch m;
    for (std::string l; std::getline(is, l);)
      if (std::regex_search(l, m, line)) b.push_back(std::stod(m[1].str()));
    return b;
  }

  // The iteration lines of each SCF of the job, in order.
  std::vector<int> cycles() const {
    static const std::regex line(R"(^ *\d+ +-?\d+\.\d{9} )");
    std::istringstream is(out);
    std::vector<int> n;
    for (std::string l; std::getline(is, l);) {
      if (l.rfind("SCFiter", 0) == 0) n.push_back(0);
      else if (!n.empty() && std::regex_search(l, line)) ++n.back();
    }
    return n;
  }

  int iteration_lines() const {
    static const std::regex line(R"(^ *\d+ +-?\d+\.\d{9} )");
    std::istringstream is(out);
    std::string l;
    int n = 0;
    while (std::getline(is, l)) n += std::regex_search(l, line) ? 1 : 0;
    return n;
  }
};

// The case called name of a fixture's cases (a failed expectation and an
// empty case when there is none).
template <class Case>
const Case& case_named(const std::vector<Case>& all, const std::string& name) {
  for (const Case& c : all)
    if (c.name == name) return c;
  static const Case none;
  ADD_FAILURE() << "no reference " << name;
  return none;
}

// The Kohn-Sham cases of data/dft_psi4.txt (tools/make_dft_fixtures.py).
struct DftRef {
  std::string name, molecule, functional, ref;
  Ref r;  // geometry, basis 6-31g*, energy
  int mult = 1;
  double nelec = 0.0;
};

inline std::vector<DftRef> load_dft() {
  std::vector<DftRef> out;
  const auto head = [&](std::istream& f) -> std::vector<Atom>& {
    DftRef& d = out.emplace_back();
    f >> d.name >> d.molecule >> d.functional >> d.ref;
    d.r.molecule = d.molecule;
    d.r.basis = "6-31g*";
    return d.r.atoms;
  };
  const auto word = [&](std::istream& f, const std::string& w) {
    DftRef& d = out.back();
    if (w == "mult") f >> d.mult;
    if (w == "etot") f >> d.r.etot;
    if (w == "nelec") f >> d.nelec;
  };
  for_each_case("scf/tests/data/dft_psi4.txt", head, word);
  return out;
}

inline const DftRef& dft_ref(const std::string& name) {
  static const std::vector<DftRef> all = load_dft();
  return case_named(all, name);
}

}  // namespace scfjob
