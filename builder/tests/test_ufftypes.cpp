// UFF types of caffeine from its coordinates, typed from the bonds of the
// UFF and of the Sybyl bond path, against Open Babel 3.1.1's (obenergy -ff
// UFF -v; tools/make_builder_caffeine_uff.py writes the fixtures).
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bmodel_fix.h"
#include "viewer/core/bonds.h"
#include "viewer/core/elements.h"
#include "viewer/core/fftypes.h"

namespace orvane {
namespace {

const std::string kData = BUILDER_TEST_DATA;

std::unique_ptr<BModel> read_xyz(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  auto m = testfix::make_bmodel({}, {});
  std::vector<std::pair<std::string, std::array<double, 3>>> atoms;
  std::string sym;
  double x, y, z;
  while (in >> sym >> x >> y >> z) atoms.push_back({sym, {x, y, z}});
  std::ostringstream err;
  grow_bmodel_to(*m, int(atoms.size()), 0, err);
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    m->atom_types[i] = get_atom_type_num(atoms[i].first);
    for (int k = 0; k < 3; ++k) m->atom_coords[int(i)][k] = atoms[i].second[std::size_t(k)] * kBohrPerAngstrom;
  }
  m->n_atoms = int(atoms.size());
  return m;
}

// Open Babel perceives both rings as aromatic. The typing rules take a
// type from each atom's highest bond value: with the bonds of the UFF path
// (its amide rule gives the ring's N-C(=O) bonds the amide value) every
// atom gets Open Babel's type; with the bonds of the Sybyl path, which an
// imported molecule gets first, the pyrimidinedione ring's carbonyl carbons
// keep single N-C bonds and a C=O double bond (C_2) and its nitrogens only
// single bonds (N_3); the imidazole ring and the fused carbons are aromatic
// by the aromatic check either way.
TEST(UffTypes, CaffeineAgainstOpenBabel) {
  std::map<int, std::string> babel;
  std::ifstream ref(kData + "/caffeine_obabel_uff.txt");
  int idx = 0;
  std::string name;
  while (ref >> idx >> name) babel[idx] = name;
  ASSERT_EQ(babel.size(), 24u);
  struct Case {
    const char* path;
    int mode;
    std::map<int, std::string> differ;  // atom (1-based) -> the rules' type
  };
  const Case cases[] = {
      {"UFF path", 1, {}},
      {"Sybyl path", 0, {{7, "C_2"}, {9, "N_3"}, {10, "C_2"}, {12, "N_3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto m = read_xyz(kData + "/caffeine.xyz");
    ASSERT_EQ(m->n_atoms, 24);
    std::ostringstream err;
    ASSERT_EQ(autodetect_bonds(*m, c.mode, err), 25);
    EXPECT_EQ(autodetect_ff_symbols(*m, 1, err), 1);
    for (const auto& [atom, want] : babel) {
      const auto d = c.differ.find(atom);
      EXPECT_STREQ(uff_config_name[std::size_t(m->atom_uff_types[std::size_t(atom - 1)])],
                   (d == c.differ.end() ? want : d->second).c_str())
          << "atom " << atom;
    }
  }
}

}  // namespace
}  // namespace orvane
