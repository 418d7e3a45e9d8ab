// getatsymex: the lower-cased 8-character name of a centre, and the check
// of the centre number.
#include <gtest/gtest.h>

#include <string>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/getatsym.h"
#include "framework/pool.h"
#include "tests/support/xaltest.h"

namespace {

class AtomName : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(1000);
    int inuc = 0;
    xal::getmem(15, inuc);
    xal::setival("inuc", inuc);
    const char* names[] = {"Cl12", "H*", "fe~long"};
    for (int i = 0; i < 3; ++i) xal::set_atom_label(xal::bl(inuc + 5 * i), names[i]);
  }
};

TEST_F(AtomName, WholeNameLowerCased) {
  const struct {
    int i;
    const char* want;
  } cases[] = {{1, "cl12    "}, {2, "h*      "}, {3, "fe~long "}};
  for (const auto& c : cases) {
    std::string name;
    xal::getatsymex(c.i, 3, name);
    EXPECT_EQ(name, c.want) << c.i;
  }
}

TEST_F(AtomName, CentreOutsideTheMoleculeStops) {
  for (int i : {0, 4}) {
    std::string name;
    xaltest::expect_termination([&] { xal::getatsymex(i, 3, name); });
    EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 1 in getatsymex **");
    EXPECT_EQ(xal::getchtrim("errm2"),
              " invalid atom number parameters:" + std::to_string(i) + " 3");
  }
}

}  // namespace
