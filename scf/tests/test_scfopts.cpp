// The functional table: names compared on their first six characters
// after lower-casing.
#include <gtest/gtest.h>

#include <string>

#include "scf/scfopts.h"

namespace {

TEST(DftNumber, NamesOfTheTable) {
  struct Case {
    const char* name;
    int number;
  };
  const Case cases[] = {
      {"hfs", 1},      {"svwn5", 3},       {"B3LYP", 20},  {"b3pw91", 21}, {"b3pw91xyz", 21},
      {"b97-2", 26},   {"hcth", 27},       {"user", 23},   {"pbe", 18},    {"pbe0", 0},
      {"b3lyp5", 0},   {"", 0},            {"svwn6", 0},   {"Hcth  ", 27},
  };
  for (const Case& c : cases) EXPECT_EQ(xal::dft_number(c.name), c.number) << c.name;
  EXPECT_EQ(xal::dft_name(20), "b3lyp ");
}

}  // namespace
