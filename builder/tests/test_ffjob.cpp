// The full optimisation's deck against the fixtures of
// tools/make_ffdata_fixtures.py, the force-field card, emptied atom slots,
// constraints naming removed atoms, and the echo of what was sent.
#include <gtest/gtest.h>

#include <sstream>

#include "fdfix.h"
#include "builder/core/ffjob.h"

namespace orvane {
namespace {

std::unique_ptr<BModel> water() {
  auto m = testfix::distorted_water();
  m->ff_kind = 1;
  return m;
}

void hold_bonds(BModel& m) {
  auto& c = m.build->constraints;
  c[0].constr_kind = 0;
  c[0].constr_atoms[0] = 1;
  c[0].constr_value = 6;
  for (int k = 1; k <= 2; ++k) {
    c[std::size_t(k)].constr_kind = 1;
    c[std::size_t(k)].constr_atoms[0] = 1;
    c[std::size_t(k)].constr_atoms[1] = k + 1;
    c[std::size_t(k)].constr_value = 1.0;
  }
  m.build->n_constraints = 3;
}

std::string sent(const BModel& m, std::string* echo_text = nullptr) {
  std::ostringstream echo;
  int status = 0;
  const std::string text =
      testfix::written_text([&](int fd) { return constrained_output(m, fd, 0, &echo); }, status);
  EXPECT_EQ(status, 1);
  if (echo_text) *echo_text = echo.str();
  return text;
}

TEST(FfjobDeck, WaterDecksMatchTheFixtures) {
  auto m = water();
  std::string echo;
  EXPECT_EQ(sent(*m, &echo), testfix::data_text("water_ffjob.inp"));
  EXPECT_EQ(echo, testfix::data_text("water_ffjob.inp"));
  hold_bonds(*m);
  EXPECT_EQ(sent(*m), testfix::data_text("water_ffjob_constr.inp"));
}

TEST(FfjobDeck, PiecesCardsAndLeftOutParts) {
  auto m = water();
  m->ff_kind = 0;
  auto pieces = ffjob_deck(*m, 0);
  ASSERT_EQ(pieces.size(), 6u);  // cards, three atoms, optimisation card, force-field cards
  EXPECT_EQ(pieces.front(), "%MEM=100\nGEOM=XAL\n");
  EXPECT_EQ(pieces.back(), "FFLD=SYBYL_5.2\nJUMP\n");
  // an emptied slot is not sent
  m->atom_types[1] = -1;
  pieces = ffjob_deck(*m, 0);
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[2].substr(0, 2), "H ");
  // a constraint on an atom that no longer exists stays out of the deck
  m = water();
  hold_bonds(*m);
  m->build->constraints[2].constr_atoms[1] = 4;
  pieces = ffjob_deck(*m, 0);
  EXPECT_EQ(pieces[5], "$fix\n   1  XYZ\n$endfix\n$constraint\nstre 1    2      1.000000\n$endconstraint\n");
  EXPECT_EQ(constrained_output(*m, -1, 0, nullptr), 0);
}

}  // namespace
}  // namespace orvane
