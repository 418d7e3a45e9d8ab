/*
 * Holds two fixed molecules as shell lists and the steps that turn one into an integral task.
 * lay_out builds the shell table and the function-to-shell map, task then sets the store and
 * starts the integral code, and reference computes the integrals to compare with over the same
 * table.
 */
#include "tests/support/refmols.h"

#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "tests/support/libint_ref.h"

namespace xaltest {

Molecule formaldehyde_631gs() {
  const std::vector<double> hs = {18.731137, 2.8253937, 0.6401217};
  const std::vector<double> hc = {0.0334946, 0.23472695, 0.81375733};
  // Centres are C, O and the two hydrogens, and the shells name them by 1-based number. Type 3
  // shells need two coefficient rows, s then p, even with a single primitive.
  return {{{0.05, -0.1, -1.14}, {0.05, -0.1, 1.13}, {0.05, 1.67, -2.24}, {0.05, -1.87, -2.24}},
          {{1, 1, {3047.5249, 457.36951, 103.94869, 29.210155, 9.286663, 3.163927},
            {{0.0018347, 0.0140373, 0.0688426, 0.2321844, 0.4679413, 0.362312}}},
           {1, 2, {5484.6717, 825.23495, 188.04696, 52.9645, 16.89757, 5.7996353},
            {{0.0018311, 0.0139501, 0.0684451, 0.2327143, 0.470193, 0.3585209}}},
           {1, 3, hs, {hc}},
           {1, 3, {0.1612778}, {{1.0}}},
           {1, 4, hs, {hc}},
           {1, 4, {0.1612778}, {{1.0}}},
           {3, 1, {7.8682724, 1.8812885, 0.5442493},
            {{-0.1193324, -0.1608542, 1.1434564}, {0.0689991, 0.316424, 0.7443083}}},
           {3, 1, {0.1687144}, {{1.0}, {1.0}}},
           {3, 2, {15.539616, 3.5999336, 1.0137618},
            {{-0.1107775, -0.1480263, 1.130767}, {0.0708743, 0.3397528, 0.7271586}}},
           {3, 2, {0.2700058}, {{1.0}, {1.0}}},
           {5, 1, {0.8}, {{1.0}}},
           {5, 2, {0.8}, {{1.0}}}}};
}

Molecule water_ccpvdz(bool general) {
  const std::vector<double> os = {11720.0, 1759.0, 400.8, 113.7, 37.03, 13.27, 5.025, 1.013};
  const std::vector<double> o1 = {0.00071, 0.00547, 0.027837, 0.1048,
                                  0.283062, 0.448719, 0.270952, 0.015458};
  const std::vector<double> o2 = {-0.00016, -0.001263, -0.006267, -0.025716,
                                  -0.070924, -0.165411, -0.116955, 0.557368};
  const std::vector<double> hs = {13.01, 1.962, 0.4446};
  const std::vector<double> hc = {0.019685, 0.137977, 0.478148};
  Molecule m{{{0.0, 0.0, 0.2217}, {0.0, 1.4309, -0.8867}, {0.0, -1.4309, -0.8867}}, {}};
  auto& sh = m.shells;
  // As one general shell the two contractions share the eight primitives; as two shells they are
  // separate entries with the same exponents. Either way they give two s functions.
  if (general) {
    sh.push_back({1, 1, os, {o1, o2}});
  } else {
    sh.push_back({1, 1, os, {o1}});
    sh.push_back({1, 1, os, {o2}});
  }
  sh.push_back({1, 1, {0.3023}, {{1.0}}});
  for (int h = 2; h <= 3; ++h) {
    sh.push_back({1, h, hs, {hc}});
    sh.push_back({1, h, {0.122}, {{1.0}}});
  }
  sh.push_back({2, 1, {17.7, 3.854, 1.046}, {{0.043018, 0.228913, 0.508728}}});
  sh.push_back({2, 1, {0.2753}, {{1.0}}});
  for (int h = 2; h <= 3; ++h)
    sh.push_back(general ? ShellSpec{2, h, {0.727}, {{1.0}, {0.5}, {-0.25}, {2.0}}}
                         : ShellSpec{2, h, {0.727}, {{1.0}}});
  sh.push_back({4, 1, {1.185}, {{1.0}}});
  return m;
}

void MoleculeTask::lay_out(const Molecule& m) {
  mol = m;
  const BlockBasis b = make_block_basis(m.centres, m.shells);
  inx = b.inx;
  store_task_basis(b, int(m.centres.size()));
  // The table has 12 words per shell. The last function of the last shell, its word 10, is the
  // number of functions, so the molecule must have at least one shell.
  ncs = int(inx.size() / 12);
  ncf = inx[std::size_t(12 * (ncs - 1) + 9)];
  shell_of.assign(std::size_t(ncf), 0);
  // Word 11 is the first function less one and word 10 the last, which makes a half-open 0-based
  // range: words 2 and 6 cover functions 2 to 5.
  for (int s = 1; s <= ncs; ++s)
    for (int f = word(s, 11); f < word(s, 10); ++f) shell_of[std::size_t(f)] = s;
}

// The store values are set before twoinitm starts the task, and the basis must have been laid out
// by then.
void MoleculeTask::task(int route, double thr, int lcore) {
  xal::setival("lcore", lcore);
  xal::setival("nsym", 0);
  xal::setival("iroute", route);
  xal::twoinitm(thr, 5);
}

std::vector<double> MoleculeTask::reference() const {
  int n = 0;
  std::vector<double> ref = ref_basis_eri(ncs, inx.data(), xal::bl(xal::twelcom.ibas), n);
  // The function count that comes back must agree with the shell table, or the values could not be
  // indexed by ncf.
  EXPECT_EQ(n, ncf);
  return ref;
}

}  // namespace xaltest
