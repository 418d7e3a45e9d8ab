// Whether an earlier basis file can hold orbitals of the present molecule
// (guess_basis_misfit), for a file with an oxygen block of two s shells and
// a hydrogen block of one: water fits; a molecule without oxygen, one with
// an atom the file has no block for, one with more hydrogens than the
// header counts, and a header whose function count is not the shells'
// (a huge one among them) do not; headers that do not read or that one
// shell count contradicts (earlier_basis_fault).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "framework/fortfmt.h"
#include "scf/guessint.h"
#include "tests/support/xaltest.h"

namespace {

std::string shell_line(double exponent) {
  return "s     " + xal::fmt::F(exponent, 20, 7) + "  " + xal::fmt::F(1.0, 10, 7) + "\n";
}

class GuessFit : public xaltest::FreshJob {};

TEST_F(GuessFit, EarlierBasisAgainstMolecule) {
  const std::string path = (dir / "prev.basis").string();
  {
    std::ofstream f(path, std::ios::binary);
    f << "$nbasis      4\n$nshell      4\n$nprim       4\n$basis\n"
      << "for       o       \n" << shell_line(130.70932) << shell_line(5.0331513)
      << "for       h       \n" << shell_line(3.4252509) << "$end\n";
  }
  // The header: 4 functions, 4 shells, 4 primitives (o, h, h: 2 + 1 + 1 shells).
  struct Case {
    const char* what;
    std::vector<std::string> labels;
    std::string why;  // empty: fits
    xal::GuessSizes sizes = {4, 4, 4, 0};
  };
  const Case cases[] = {
      {"water", {"o1", "h2", "h3"}, ""},
      {"no oxygen", {"c", "h", "h"}, "no atom of this molecule is labelled o"},
      {"an atom without a block", {"o", "h", "h", "n"},
       "it has no basis functions for atom 4 (n)"},
      {"more hydrogens", {"o", "h", "h", "h"},
       "it gives the 4 atoms of this molecule 5 functions in 5 shells of 5 primitives where its "
       "header has 4, 4 and 4"},
      {"a header with more functions", {"o", "h", "h"},
       "it gives the 3 atoms of this molecule 4 functions in 4 shells of 4 primitives where its "
       "header has 2000000000, 4 and 4",
       {2000000000, 4, 4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xal::GuessMolecule mol;
    mol.n = int(c.labels.size());
    for (const std::string& l : c.labels) mol.labels.push_back(l + std::string(8 - l.size(), ' '));
    EXPECT_EQ(xal::guess_basis_misfit(path, mol, c.sizes), c.why);
  }
}

// The header of an earlier basis file: counts that do not read, and one
// count its own shells contradict, name the file as damaged; all counts
// off is the basis of another molecule.
TEST_F(GuessFit, DamagedHeader) {
  const std::string path = (dir / "prev.basis").string();
  const std::string body = "$basis\nfor       o       \n" + shell_line(130.70932) +
                           shell_line(5.0331513) + "for       h       \n" + shell_line(3.4252509) +
                           "$end\n";
  struct Case {
    const char* what;
    std::string header, why;  // why empty: fits
    bool other_molecule = false;
  };
  const std::string D = path + " is damaged: its ";
  const Case cases[] = {
      {"as written", "$nbasis      4\n$nshell      4\n$nprim       4\n", ""},
      {"no $nbasis", "$nshell      4\n$nprim       4\n",
       path + " has no $nbasis line: it is not the basis file of an earlier job, or it is damaged"},
      {"no $nprim", "$nbasis      4\n$nshell      4\n",
       path + " has no $nprim line: it is not the basis file of an earlier job, or it is damaged"},
      {"$nbasis unreadable", "$nbasis     x4\n$nshell      4\n$nprim       4\n",
       D + "$nbasis line \"$nbasis     x4\" holds no count of basis functions"},
      {"$nshell zero", "$nbasis      4\n$nshell      0\n$nprim       4\n",
       D + "$nshell line \"$nshell      0\" holds no count of shells"},
      {"$npseud negative", "$nbasis      4\n$nshell      4\n$nprim       4\n$npseud     -1\n",
       D + "$npseud line \"$npseud     -1\" holds no count of pseudopotentials"},
      {"$nbasis off", "$nbasis     99\n$nshell      4\n$nprim       4\n",
       D + "$nbasis line gives 99 basis functions where its shells for the 3 atoms of this "
           "molecule hold 4"},
      {"$nprim off", "$nbasis      4\n$nshell      4\n$nprim       7\n",
       D + "$nprim line gives 7 primitives where its shells for the 3 atoms of this molecule "
           "hold 4"},
      {"every count off", "$nbasis      2\n$nshell      2\n$nprim       2\n",
       "it gives the 3 atoms of this molecule 4 functions in 4 shells of 4 primitives where its "
       "header has 2, 2 and 2",
       true},
  };
  xal::GuessMolecule mol;
  mol.n = 3;
  for (const char* l : {"o", "h", "h"}) mol.labels.push_back(l + std::string(7, ' '));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::ofstream f(path, std::ios::binary);
      f << c.header << body;
    }
    xal::GuessSizes s;
    const xal::BasisFault f = xal::earlier_basis_fault(path, mol, s);
    EXPECT_EQ(f.why, c.why);
    EXPECT_EQ(f.other_molecule, c.other_molecule);
  }
}

}  // namespace
