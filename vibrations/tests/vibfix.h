// The psi4 fixtures of the vibrations tests (tools/make_freq_fixtures.py)
// and the pieces of a whole-program run shared by the module tests.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/blas_threads.h"
#include "tests/support/driver_run.h"
#include "tests/support/fixture_cases.h"
#include "tests/support/jobdeck.h"

namespace vibfix {

using jobdeck::OneBlasThread;
using jobdeck::deck;
using jobdeck::fields_after;
using jobdeck::numbers_after;
using jobdeck::words_after;
using jobdeck::fresh_job;


using Atom = xaltest::FixtureAtom;

struct Ref {
  std::string molecule, basis;
  std::vector<Atom> atoms;
  double energy = 0.0;
  std::vector<double> gradient;        // energy gradient, 3 per atom
  std::vector<double> hessian;         // 3N x 3N by rows (symmetric)
  std::vector<double> hessfd;          // (H + H^T)/2 of psi4's central differences
  std::vector<double> dipder;          // 3N rows of (dmux, dmuy, dmuz)
  std::vector<double> freq, ir;        // vibrations, cm-1 (imaginary negative), km/mol
  std::vector<double> thermo;          // zpe h s strans srot svib
  int sigma = 0;
  std::vector<std::vector<double>> dipoles;  // field cases: axis, sign, mu x y z
  std::vector<double> alpha;           // xx xy yy xz yz zz
};

inline std::vector<double> rest_of_line(std::istream& f) {
  std::string line;
  std::getline(f, line);
  std::istringstream is(line);
  std::vector<double> v;
  for (double x; is >> x;) v.push_back(x);
  return v;
}

inline std::vector<Ref> load(const char* file) {
  std::vector<Ref> out;
  const auto head = [&](std::istream& f) -> std::vector<Atom>& {
    Ref& r = out.emplace_back();
    f >> r.molecule >> r.basis;
    return r.atoms;
  };
  const auto word = [&](std::istream& f, const std::string& w) {
    Ref& r = out.back();
    const std::size_t n = 3 * r.atoms.size();
    auto block = [&](std::vector<double>& v, std::size_t count) {
      v.resize(count);
      for (double& x : v) f >> x;
    };
    if (w == "energy") f >> r.energy;
    else if (w == "gradient") block(r.gradient, n);
    else if (w == "hessian") block(r.hessian, n * n);
    else if (w == "hessfd") block(r.hessfd, n * n);
    else if (w == "dipder") block(r.dipder, 3 * n);
    else if (w == "freq") r.freq = rest_of_line(f);
    else if (w == "ir") r.ir = rest_of_line(f);
    else if (w == "thermo") r.thermo = rest_of_line(f);
    else if (w == "sigma") f >> r.sigma;
    else if (w == "alpha") r.alpha = rest_of_line(f);
    else if (w == "dipole") {
      std::string axis, sign;
      f >> axis >> sign;
      std::vector<double> d = rest_of_line(f);
      d.insert(d.begin(), {double(axis[0] - 'x'), sign[0] == '+' ? 1.0 : -1.0});
      r.dipoles.push_back(d);
    } else {
      ADD_FAILURE() << "fixture word " << w;
    }
  };
  xaltest::for_each_case(file, head, word);
  return out;
}

inline const Ref& find(const std::vector<Ref>& refs, const std::string& mol, const std::string& basis) {
  for (const Ref& r : refs)
    if (r.molecule == mol && r.basis == basis) return r;
  static const Ref none;
  ADD_FAILURE() << "no reference " << mol << " " << basis;
  return none;
}

// IR intensities of a run (`ours`, in mode order) against a reference with
// its frequencies, summed over each set of degenerate modes (whose single
// intensities depend on the mixing inside the set): f(first mode from 0,
// our sum, the reference's sum) for every set.
template <class F>
void ir_by_sets(const std::vector<double>& ours, const Ref& ref, F&& f) {
  ASSERT_EQ(ours.size(), ref.ir.size());
  for (std::size_t k = 0; k < ours.size();) {
    std::size_t e = k + 1;
    while (e < ours.size() && std::abs(ref.freq[e] - ref.freq[k]) < 0.01) ++e;
    double a = 0.0, b = 0.0;
    for (std::size_t j = k; j < e; ++j) a += ours[j], b += ref.ir[j];
    f(k, a, b);
    k = e;
  }
}

// A checkpoint that holds only the fingerprint record of a loop (kind,
// atoms, centres), as another molecule's file would begin.
inline void write_fingerprint(const std::string& path, const char* kind, int natoms, int ncentres) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  const std::int64_t len = 16;
  std::string k(kind);
  k.resize(8, ' ');
  f.write(reinterpret_cast<const char*>(&len), 8);
  f.write(k.data(), 8);
  f.write(reinterpret_cast<const char*>(&natoms), 4);
  f.write(reinterpret_cast<const char*>(&ncentres), 4);
  f.write(reinterpret_cast<const char*>(&len), 8);
}

}  // namespace vibfix
