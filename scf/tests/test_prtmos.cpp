// Orbital printout: the block layout line by line (header, energies,
// marks, rows), atom labels on the first function of each contracted set
// (sp shell, general contraction), a short last block, nocc + nvirt beyond
// ncf, the label table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "jobfiles/matstore.h"
#include "scf/prtmos.h"
#include "tests/support/xaltest.h"

namespace {

// getline makes no extra entry for a final newline, so the size equals the number of printed
// lines.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class Prtmos : public xaltest::FreshJob {
 protected:
  // O (atom 1): s, sp; H (atom 2): p with two contractions. 11 functions.
  std::vector<double> nuc = std::vector<double>(10, 0.0);
  // Twelve integers per shell, three shells. Slots that SetUp does not fill stay zero.
  std::vector<int> inx = std::vector<int>(36, 0);
  static constexpr int kNcf = 11;
  std::vector<double> C = std::vector<double>(kNcf * kNcf);
  void SetUp() override {
    FreshJob::SetUp();
    xal::set_atom_label(nuc.data(), "O");
    xal::set_atom_label(nuc.data() + 5, "Hlongname");
    // The second number counts contractions beyond the first. That gives 1 function for s, 4 for
    // sp and 2 x 3 for p, together the 11 of kNcf.
    const int shells[3][3] = {{1, 0, 1}, {1, 0, 3}, {2, 1, 2}};  // atom, ngc, type
    for (int s = 0; s < 3; ++s) {
      inx[12 * s + 1] = shells[s][0];
      inx[12 * s + 3] = shells[s][1];
      inx[12 * s + 11] = shells[s][2];
    }
    // Each coefficient tells its own place: 3.006 is orbital 3, function 6. A swapped row or
    // column is therefore visible in the printed number.
    for (int k = 0; k < kNcf; ++k)
      for (int i = 0; i < kNcf; ++i) C[i + k * kNcf] = (k + 1) + 0.001 * (i + 1);
  }
};

TEST_F(Prtmos, BlockLayout) {
  const std::vector<double> eps = {-20.5, -1.25, 0.5, 0.75, 1.0, 2.0};
  // 3 + 2 orbitals are printed, as a block of four and a block of one. The expected marks go with
  // the energies and not with the count of 3: orbital 3 at 0.5 is marked virt.
  xal::prtmos(kNcf, eps.data(), C.data(), 3, 2, 6, 3, nuc.data(), inx.data());
  const auto L = lines(output());
  // A block takes 16 lines: a blank, three heading lines, 11 rows and a closing blank. The second
  // block therefore starts at L[16].
  ASSERT_EQ(L.size(), 2 * (5 + kNcf));
  EXPECT_EQ(L[0], "");
  EXPECT_EQ(L[1], "                                    1          2          3          4");
  EXPECT_EQ(L[2], " atom   type             no. -20.500000  -1.250000   0.500000   0.750000");
  // 1X, 28X, then 4X, the mark, 3X per orbital.
  const std::string lead(29, ' ');
  EXPECT_EQ(L[3], lead + "     occ        occ       virt       virt");
  EXPECT_EQ(L[4], "  1 O   s                  1   1.001000   2.001000   3.001000   4.001000");
  // Function 2 opens the sp shell and so repeats the atom label; its p functions, 3 to 5, show the
  // type alone.
  EXPECT_EQ(L[5], "  1 O   s                  2   1.002000   2.002000   3.002000   4.002000");
  EXPECT_EQ(L[6], "        x                  3   1.003000   2.003000   3.003000   4.003000");
  EXPECT_EQ(L[8], "        z                  5   1.005000   2.005000   3.005000   4.005000");
  // The label is cut to four characters and runs into the type: "Hlon" and "x". It comes back at
  // function 9, where the second contraction starts.
  EXPECT_EQ(L[9], "  2 Hlonx                  6   1.006000   2.006000   3.006000   4.006000");
  EXPECT_EQ(L[12], "  2 Hlonx                  9   1.009000   2.009000   3.009000   4.009000");
  EXPECT_EQ(L[14], "        z                 11   1.011000   2.011000   3.011000   4.011000");
  EXPECT_EQ(L[15], "");
  // Second block: orbital 5 alone.
  EXPECT_EQ(L[17], "                                    5");
  EXPECT_EQ(L[18], " atom   type             no.   1.000000");
  EXPECT_EQ(L[19], lead + "    virt");
  EXPECT_EQ(L[20], "  1 O   s                  1   5.001000");
}

TEST_F(Prtmos, MoreOrbitalsThanFunctionsAndNamedMatrix) {
  // nocc + nvirt beyond ncf prints all ncf orbitals (3 blocks: 4, 4, 3).
  xaltest::alloc_pool(10000);
  // All energies are zero, and the marks expected below are virt although the occupied count
  // passed is 20.
  std::vector<double> eps(kNcf, 0.0);
  int inuc = 0, ictr = 0;
  // prtmosm is given no atom or shell arrays, so they are put into the pool and their positions
  // and sizes stored under the names set below.
  xal::getmem(10, inuc);
  xal::getmem4(36, ictr);
  std::copy(nuc.begin(), nuc.end(), xal::pool_doubles(inuc, 10).begin());
  std::copy(inx.begin(), inx.end(), xal::pool_ints(ictr, 36).begin());
  xal::setival("na", 2);
  xal::setival("ncf", kNcf);
  xal::setival("ncs", 3);
  xal::setival("inuc", inuc);
  xal::setival("ictr", ictr);
  xal::matdef("loca", 'q', kNcf, kNcf);
  xal::matfrom("loca", C.data(), kNcf * kNcf);
  xal::prtmosm(eps.data(), "loca", 20, 5, 6);
  const auto L = lines(output());
  ASSERT_EQ(L.size(), 3 * (5 + kNcf));
  // Two full blocks of 16 lines come before the one with orbitals 9 to 11.
  EXPECT_EQ(L[2 * 16 + 1], "                                    9         10         11");
  EXPECT_EQ(L[2 * 16 + 3], std::string(29, ' ') + "    virt       virt       virt");
}

// One entry for each type from 4 to 13. k counts from 0 within the shell, while numbered labels
// count from 1: k = 20 gives h21.
TEST(PrtmosLabels, Table) {
  struct Case {
    int type, k;
    const char* label;
  };
  for (const Case c : {Case{4, 0, "3zz-rr"}, Case{5, 5, "yz"}, Case{6, 6, "xyz"},
                       Case{7, 9, "zzz"}, Case{8, 3, "xxyy"}, Case{9, 20, "h21"},
                       Case{10, 27, "i28"}, Case{11, 8, "yz3-3x2yz"},
                       Case{12, 10, "x3yz-2xyz3+xy3z"}, Case{13, 12, "i"}})
    EXPECT_EQ(xal::shell_function_label(c.type, c.k), c.label) << c.type << " " << c.k;
}

}  // namespace
