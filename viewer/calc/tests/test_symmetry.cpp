#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/calc/symmetry.h"

namespace orvane {
namespace {

// A "*" line with the point group at column 14 and the count at column 46.
std::string star_line(const std::string& group, int dof) {
  std::string s = "* Point group";
  s.resize(13, ' ');
  s += group;
  s.resize(45, ' ');
  s += std::to_string(dof);
  return s;
}

TEST(SymmetryReply, StarLineWithinTheAtomCount) {
  struct Case {
    int n_atoms;
    std::vector<std::string> lines;
    SymmetryReply::State state;
    std::string text;
  };
  const Case cases[] = {
      {3, {"tolerance 0.1", star_line("C2v", 3)}, SymmetryReply::found,
       "Point Group: C2v\nDegrees of Freedom: 3"},
      {3, {"a", "b", star_line("Cs", 5)}, SymmetryReply::found,
       "Point Group: Cs\nDegrees of Freedom: 5"},
      // the "*" line after more lines than atoms
      {3, {"a", "b", "c", star_line("C2v", 3)}, SymmetryReply::failed, ""},
      {2, {"a", "b"}, SymmetryReply::failed, ""},
      {3, {"a"}, SymmetryReply::reading, ""},
      // a "*" line without the two values
      {3, {"* done"}, SymmetryReply::failed, ""},
  };
  for (const Case& c : cases) {
    SymmetryReply r(c.n_atoms);
    for (const auto& l : c.lines) r.add_line(l);
    EXPECT_EQ(r.state(), c.state) << c.lines.back();
    EXPECT_EQ(r.text(), c.text);
  }
}

}  // namespace
}  // namespace orvane
