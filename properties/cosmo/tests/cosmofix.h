// Test support of the COSMO tests: a fresh job with a deck, a log and a
// scratch prefix, the "cosm" card run in the process, a molecule in the
// nuclear-data block, and the cavity of cosmo_surf with all its arrays.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "properties/cosmo/cosmo.h"
#include "tests/support/xaltest.h"

namespace cosmotest {

constexpr double kPi = std::numbers::pi;
constexpr int kDeckUnit = 30, kLogUnit = 8;

struct Atom {
  std::string name;
  double charge, x, y, z;  // bohr
};

// What cosmo_surf leaves: counts, measures and the arrays.
struct Surface {
  int nratom = 0, maxnps = 0, nspa = 0, nsph = 0, nppa = 0;
  int nps = 0, npspher = 0, npsd = 0;
  double area = 0.0, volume = 0.0, disex2 = 0.0;
  std::vector<double> coord, crad, cosurf, ar, dirsm, dirsmh, dirvec, dirtm, xyzcav, srad, tm;
  std::vector<int> iz, iatsp, nar, nsetf, nset;
  // Direction k (1-based) of atom a's rotated basis grid: T^T d_k.
  std::vector<double> grid_point(int a, int k) const {
    const double* T = tm.data() + 9 * (a - 1);
    const double* d = dirvec.data() + 3 * (k - 1);
    std::vector<double> p(3);
    for (int x = 0; x < 3; ++x) p[x] = d[0] * T[3 * x] + d[1] * T[3 * x + 1] + d[2] * T[3 * x + 2];
    return p;
  }
  // Sum of the areas of segments from..to (1-based).
  double area_sum(int from, int to) const {
    double s = 0.0;
    for (int i = from; i <= to; ++i) s += ar[std::size_t(i - 1)];
    return s;
  }
};

class CosmoJob : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::setival(xal::key::nslv, 0);
    xal::setchval(xal::key::jobname, "job");
    xal::setchval(xal::key::scrf, (dir / "xal_scr_job").string());
    xal::io::open(kLogUnit, (dir / "log.txt").string());
    xaltest::alloc_pool(2000000);
  }

  // The deck (unit 30, named integer "inp") holds `text`.
  void deck(const std::string& text) {
    xal::io::close(kDeckUnit);
    std::ofstream(dir / "deck.inp", std::ios::binary) << text;
    ASSERT_EQ(xal::io::open(kDeckUnit, (dir / "deck.inp").string(), {xal::io::Status::Old}), 0);
    xal::setival(xal::key::inp, kDeckUnit);
  }
  // Runs the "cosm" card of `text` (its first line) as the driver does.
  void card(const std::string& text) {
    deck(text);
    xal::cosmo_init("job", 3, 256);
  }
  std::string log() const {
    xal::io::flush(kLogUnit);
    return read_file("log.txt");
  }
  // The next line of the deck (what the driver reads after the card).
  std::string next_deck_line() {
    std::string l;
    return xal::io::read_line(kDeckUnit, l) == 0 ? l : "<end>";
  }

  // The molecule as the geometry input leaves it: the nuclear-data block
  // (five words a centre) at the pool index "inuc".
  void molecule(const std::vector<Atom>& atoms) {
    int inuc = 0;
    xal::getmem(5 * int(atoms.size()), inuc);
    xal::setival(xal::key::inuc, inuc);
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      double* rec = xal::bl(inuc + 5 * int(i));
      rec[0] = atoms[i].charge;
      rec[1] = atoms[i].x;
      rec[2] = atoms[i].y;
      rec[3] = atoms[i].z;
      xal::set_atom_label(rec, atoms[i].name);
    }
    natoms_ = int(atoms.size());
  }

  // cosmo_radii, then cosmo_surf, on the molecule with the card's settings;
  // maxnps < 0 keeps the capacity cosmo_radii gives.
  Surface cavity(int maxnps = -1) {
    Surface s;
    s.crad.resize(std::size_t(natoms_));
    s.coord.resize(3 * std::size_t(natoms_));
    s.iz.resize(std::size_t(natoms_));
    int mx = 0, nratom = 0;
    xal::cosmo_radii(natoms_, s.crad.data(), s.coord.data(), s.iz.data(), mx, nratom);
    return surf(s, maxnps < 0 ? mx : maxnps);
  }
  // cosmo_surf on the atoms of s (coord, iz, crad set) with the card's counts.
  Surface surf(Surface s, int maxnps) {
    s.nratom = int(s.crad.size());
    s.maxnps = maxnps;
    s.nspa = xal::getivalf(xal::key::c_nspa);
    s.nsph = xal::getivalf(xal::key::c_nsph);
    s.nppa = xal::getivalf(xal::key::c_nppa);
    const std::size_t n = std::size_t(s.nratom), m = 2 * std::size_t(maxnps);
    s.cosurf.assign(3 * m, 0.0);
    s.ar.assign(m, 0.0);
    s.iatsp.assign(m, 0);
    s.nar.assign(m, 0);
    s.nsetf.assign(m, 0);
    s.dirsm.assign(3 * std::size_t(s.nspa), 0.0);
    s.dirsmh.assign(3 * std::size_t(s.nsph), 0.0);
    s.dirvec.assign(3 * std::size_t(s.nppa), 0.0);
    s.dirtm.assign(3 * std::size_t(s.nppa), 0.0);
    s.xyzcav.assign(3 * n, 0.0);
    s.srad.assign(n, 0.0);
    s.tm.assign(9 * n, 0.0);
    s.nset.assign(n * std::size_t(s.nppa), 0);
    xal::cosmo_surf(s.nratom, maxnps, s.nspa, s.nsph, s.nppa, s.coord.data(), s.iz.data(),
                    s.crad.data(), s.cosurf.data(), s.ar.data(), s.iatsp.data(), s.dirsm.data(),
                    s.dirsmh.data(), s.dirvec.data(), s.dirtm.data(), s.xyzcav.data(),
                    s.srad.data(), s.tm.data(), s.nar.data(), s.nsetf.data(), s.nset.data());
    s.nps = xal::getivalf(xal::key::c_nps);
    s.npspher = xal::getivalf(xal::key::c_npsphe);
    s.npsd = xal::getivalf(xal::key::c_npsd);
    s.area = xal::getrvalf(xal::key::c_area);
    s.volume = xal::getrvalf(xal::key::c_volume);
    s.disex2 = xal::getrvalf(xal::key::c_disex2);
    return s;
  }
  // Atoms given by position (bohr), nuclear charge and COSMO radius (bohr).
  static Surface atoms_of(const std::vector<std::vector<double>>& rows) {
    Surface s;
    for (const auto& r : rows) {
      s.coord.insert(s.coord.end(), {r[0], r[1], r[2]});
      s.iz.push_back(int(r[3]));
      s.crad.push_back(r[4]);
    }
    return s;
  }

  // The seam file: nip, then the reals and the integers of each record.
  struct Seam {
    int nip = 0;
    std::vector<double> reals;
    std::vector<int> ints;
  };
  Seam read_seam() const {
    Seam s;
    std::ifstream f(xal::getchtrim(xal::key::c_sude));
    f >> s.nip;
    s.reals.resize(4 * std::size_t(s.nip));
    s.ints.resize(4 * std::size_t(s.nip));
    for (double& x : s.reals) f >> x;
    for (int& x : s.ints) f >> x;
    EXPECT_TRUE(f.good());
    return s;
  }

  int natoms_ = 0;
};

}  // namespace cosmotest
