// Test support of the COSMO tests: a fresh job with a deck, a log and a
// scratch prefix, the "cosm" card run in the process, a molecule in the
// nuclear-data block.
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

class CosmoJob : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::setival(xal::key::nslv, 0);
    xal::setchval(xal::key::jobname, "job");
    xal::setchval(xal::key::scrf, (dir / "xal_scr_job").string());
    xal::io::open(kLogUnit, (dir / "log.txt").string());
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
    if (!pool_) {
      xaltest::alloc_pool(4000000);
      pool_ = true;
    }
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

  int natoms_ = 0;

 private:
  bool pool_ = false;
};

}  // namespace cosmotest
