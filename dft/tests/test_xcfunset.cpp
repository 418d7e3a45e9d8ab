// Functional selection: the weights of every id, the "$user" line and its
// faults, the deck position after it, and B3LYP against libxc's mixture.
#include <gtest/gtest.h>
#include <xc.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "dft/xcfunset.h"
#include "framework/cards.h"
#include "framework/depot.h"
#include "framework/optread.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using xal::XCCoef;
using xal::XCCoefRec;

constexpr int kDeck = 30;

// Runs each test as a fresh job and gives it a deck on a unit, from which XCFunSet reads the
// "$user" line when the id is 23.
class XcFunSet : public xaltest::FreshJob {
 protected:
  // Opens unit 30 on a deck holding `text`.
  void deck(const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the unit opens it.
    std::ofstream("deck.inp") << text;
    // Table-driven tests call deck() once per case, so the unit may still be connected to the
    // previous text and its read position.
    xal::io::close(kDeck);
    ASSERT_EQ(xal::io::open(kDeck, "deck.inp"), 0);
  }
};

// The 14 weights in storage order.
std::array<double, 14> weights_of(const XCCoefRec& c) {
  // This order has to agree with the columns of kTable, since the arrays are compared element by
  // element.
  return {c.hf,    c.slater, c.vwn, c.vwn5, c.b88,  c.p86l, c.p86nl,
          c.pw91x, c.pw91l,  c.pw91nl, c.lyp, c.optx, c.pbex, c.pbec};
}

// Weights by name: hf S vwn v5 b88 p86l p86nl pw91x pw91l pw91nl lyp optx pbex pbec.
struct Sel {
  // Expected outcome for one id. w[0] is also the exchange fraction returned through xfac; scaled
  // marks the ids whose Slater constants carry the factor 1.05151.
  int id;
  std::array<double, 14> w;
  bool scaled;
};
const std::vector<Sel> kTable = {
    {1, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    {2, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    {3, {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    {4, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    {5, {0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    {6, {0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    {7, {0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, false},
    {8, {0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0}, false},
    {9, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}, false},
    {10, {0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, false},
    {11, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, true},
    {12, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, true},
    {13, {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, true},
    {14, {0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0}, true},
    {15, {0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0}, true},
    {16, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}, true},
    {17, {0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}, false},
    {18, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, false},
    {19, {0.1161, 0.9262, 0, 0.19, 0, 0, 0, 0, 0, 0, 0.81, 0.8133, 0, 0}, false},
    {20, {0.2, 0.8, 0.19, 0, 0.72, 0, 0, 0, 0, 0, 0.81, 0, 0, 0}, false},
    {21, {0.2, 0.8, 0, 0, 0.72, 0, 0, 0, 1, 0.81, 0, 0, 0, 0}, false},
    {22, {0.05, 0.95, 0, 0.19, 0.72, 0, 0, 0, 0, 0, 0.81, 0, 0, 0}, false},
};

// Slater constants from their closed forms.
const double kSx = -0.75 * std::cbrt(6.0 / std::numbers::pi);
// Smaller than kSx by the cube root of 2: about -0.7386 against -0.9305.
const double kCx = -0.75 * std::cbrt(3.0 / std::numbers::pi);

// f is the factor expected on all four constants. The v constants are 4/3 of the others, the
// factor that differentiating rho^(4/3) brings down.
void expect_constants(double f, const std::string& what) {
  EXPECT_NEAR(XCCoef.sx, f * kSx, 1e-15) << what;
  EXPECT_NEAR(XCCoef.sxv, f * 4.0 / 3.0 * kSx, 1e-15) << what;
  EXPECT_NEAR(XCCoef.cx, f * kCx, 1e-15) << what;
  EXPECT_NEAR(XCCoef.cxv, f * 4.0 / 3.0 * kCx, 1e-15) << what;
}

TEST_F(XcFunSet, EveryNamedFunctional) {
  for (const Sel& s : kTable) {
    XCCoef = {};
    // Only id 18 gives this weight a value, so for the other ids it must return to 0; a selection
    // that wrote just its own weights would leave the 7 behind.
    XCCoef.pbec = 7.0;  // left over from an earlier functional
    double xfac = -1.0;
    xal::XCFunSet(kDeck, 6, s.id, xfac);
    const std::string what = "id " + std::to_string(s.id);
    EXPECT_EQ(weights_of(XCCoef), s.w) << what;
    EXPECT_EQ(xfac, s.w[0]) << what;
    expect_constants(s.scaled ? 1.05151 : 1.0, what);
  }
  // The scaled constants of the OPTX ids.
  double xfac = 0.0;
  // Literal values guard the factor independently of the closed forms above: -0.930526 * 1.05151 =
  // -0.978457.
  xal::XCFunSet(kDeck, 6, 11, xfac);
  EXPECT_NEAR(XCCoef.sx, -0.9784571170284423, 1e-15);
  EXPECT_NEAR(XCCoef.sxv, -1.3046094893712563, 1e-15);
  EXPECT_NEAR(XCCoef.cx, -0.7766019284383605, 1e-15);
  EXPECT_NEAR(XCCoef.cxv, -1.035469237917814, 1e-15);
  EXPECT_EQ(output(), "");  // only "user" prints
}

TEST_F(XcFunSet, B97FamilySetsOnlyTheExchangeFraction) {
  const double hf[4] = {0.1943, 0.21, 0.21, 0.0};
  for (int id = 24; id <= 27; ++id) {
    double xfac = -1.0;
    // Loads non-zero Slater, B88 and LYP weights with a zero exchange fraction, so that a later
    // change to them would show. It is repeated for each id, so no pass inherits the fraction set
    // by the one before.
    xal::XCFunSet(kDeck, 6, 9, xfac);  // blyp before
    const XCCoefRec before = XCCoef;
    xal::XCFunSet(kDeck, 6, id, xfac);
    EXPECT_EQ(xfac, hf[id - 24]) << id;
    XCCoefRec want = before;
    want.hf = hf[id - 24];
    // Compares the whole record bytewise, which covers the Slater constants too, not just the 14
    // weights.
    EXPECT_EQ(std::memcmp(&want, &XCCoef, sizeof want), 0) << id;
  }
}

TEST_F(XcFunSet, UndefinedIdsAreFatal) {
  // Values on both sides of the accepted ids 1 to 27.
  for (int id : {0, -3, 28}) {
    double xfac = 0.0;
    xaltest::expect_termination([&] { xal::XCFunSet(kDeck, 6, id, xfac); });
    // The message texts are read back from the depot after the termination has been caught, so the
    // call must come first.
    EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 1 in Setting DFT functional **") << id;
    EXPECT_EQ(xal::getchtrim("errm2"), " Undefined Density Functional - Contact XAL") << id;
  }
}

// One "$user" line and the weights it gives (unnamed weights 0, Slater 1).
struct UserCase {
  // set pairs a pointer to a member of the record with its expected value, so a case lists only
  // the weights that differ from the defaults.
  std::string name, line;
  std::vector<std::pair<double XCCoefRec::*, double>> set;
};

// Places text at a column counted from 1 by padding the line with blanks to col - 1. With col 74,
// "xs=0.5" fills columns 74 to 79; with col 75 it ends on column 80.
std::string at_col(int col, const std::string& text, std::string line = "$user") {
  line.resize(std::size_t(col - 1), ' ');
  return line + text;
}

TEST_F(XcFunSet, UserLines) {
  // The column cases fix the rule at the card's edge: a value is taken when a blank follows it
  // within 80 columns, otherwise the defaults stay. In the last case 0.973908562 is 0.9262 *
  // 1.05151, because a user line leaves the Slater constants unscaled and the factor has to go
  // into the weight.
  const std::vector<UserCase> cases = {
      {"part example", "$user ax=0.25 xs=0.75 xpbex=0.75 xpbec=1.0",
       {{&XCCoefRec::hf, 0.25}, {&XCCoefRec::slater, 0.75}, {&XCCoefRec::pbex, 0.75},
        {&XCCoefRec::pbec, 1.0}}},
      {"capitals", "$USER AX=0.2 XB88=0.72 XLYP=0.81",
       {{&XCCoefRec::hf, 0.2}, {&XCCoefRec::b88, 0.72}, {&XCCoefRec::lyp, 0.81}}},
      {"xvwn5 is not xvwn", "$user xvwn5=0.19", {{&XCCoefRec::vwn5, 0.19}}},
      {"xvwn", "$user xvwn=0.19", {{&XCCoefRec::vwn, 0.19}}},
      {"repeated key, last wins", "$user ax=0.1 xoptx=0.5 ax=0.3",
       {{&XCCoefRec::hf, 0.3}, {&XCCoefRec::optx, 0.5}}},
      {"p86 and pw91 keys", "$user xp86l=0.1 xp86nl=0.2 xpw91x=0.3 xpw91l=0.4 xpw91nl=0.5",
       {{&XCCoefRec::p86l, 0.1}, {&XCCoefRec::p86nl, 0.2}, {&XCCoefRec::pw91x, 0.3},
        {&XCCoefRec::pw91l, 0.4}, {&XCCoefRec::pw91nl, 0.5}}},
      {"any separator, comma ends the value", "$user xs:0.5, xb88 0.25",
       {{&XCCoefRec::slater, 0.5}, {&XCCoefRec::b88, 0.25}}},
      {"value ends on column 79", at_col(74, "xs=0.5"), {{&XCCoefRec::slater, 0.5}}},
      {"value reaches column 80 without a blank", at_col(75, "xs=0.5"), {}},
      {"columns beyond 80 are cut", at_col(75, "xs=0.5 ax=0.3"), {}},
      {"value would start after column 80", at_col(79, "ax=0.3"), {}},
      {"o3lyp with the OPTX factor on its Slater weight",
       "$user ax=0.1161 xs=0.973908562 xoptx=0.8133 xvwn5=0.19 xlyp=0.81",
       {{&XCCoefRec::hf, 0.1161}, {&XCCoefRec::slater, 0.973908562},
        {&XCCoefRec::optx, 0.8133}, {&XCCoefRec::vwn5, 0.19}, {&XCCoefRec::lyp, 0.81}}},
  };
  for (const UserCase& c : cases) {
    deck(c.line + "\n");
    XCCoef = {};
    // Leftovers from an earlier selection: lyp must go back to 0 when the line does not name it,
    // and sx back to its closed form.
    XCCoef.lyp = 5.0;
    XCCoef.sx = 3.0;
    double xfac = -1.0;
    xal::XCFunSet(kDeck, 6, 23, xfac);
    XCCoefRec want{};
    want.slater = 1.0;
    // Applied after the default, so an xs key replaces the Slater weight of 1.
    for (const auto& [f, v] : c.set) want.*f = v;
    EXPECT_EQ(weights_of(XCCoef), weights_of(want)) << c.name;
    EXPECT_EQ(xfac, want.hf) << c.name;
    expect_constants(1.0, c.name);
  }
}

TEST_F(XcFunSet, UserBlockPrintsNonZeroWeightsInOrder) {
  // The keys are deliberately out of printing order; the block has to follow its own fixed order,
  // not that of the line.
  deck("$user xlyp=0.81 ax=0.2 xs=0.8 xvwn=0.19 xb88=0.72\n");
  double xfac = 0.0;
  xal::XCFunSet(kDeck, 6, 23, xfac);
  const std::string out = output();
  const char* lines[] = {"  User-defined density functional:", " HF exchange:      ",
                         " Slater exchange:  ",                " B88 exchange:     ",
                         " VWN correlation:  ",                " LYP correlation:  "};
  std::size_t at = 0;
  for (const char* l : lines) {
    const std::size_t p = out.find(l, at);
    ASSERT_NE(p, std::string::npos) << l << "\n" << out;
    // Moving past each match makes the next search start behind it, so a label printed too early
    // is not found.
    at = p + 1;
  }
  EXPECT_EQ(out.find("OPTX"), std::string::npos);
  EXPECT_EQ(out.find("PBE"), std::string::npos);
  EXPECT_NE(out.find(" LYP correlation:  0.81"), std::string::npos) << out;
}

TEST_F(XcFunSet, UserLineFaults) {
  const struct {
    // message may be just the beginning of the expected text, as the check below compares a
    // prefix.
    std::string deck, message;
  } cases[] = {
      {"forc\n", "user-defined functional and no coefficients found"},
      {"", "user-defined functional and no coefficients found"},
      {" $user ax=0.2\n", "user-defined functional and no coefficients found"},
      {"$user xb88= xs=1.0\n", "user-defined functional: missing or unreadable value of key xb88"},
      {"$user xs=1.0 ax=abc\n", "user-defined functional: missing or unreadable value of key ax"},
      {"$user xlyp=/ xs=1\n", "user-defined functional: missing or unreadable value of key xlyp"},
      {"$user xvwn=0.19 xvwn5=0.19\n", "user-defined functional: keys xvwn and xvwn5 cannot both be non-zero"},
      // A misspelt key, a line without weights, a weight whose use overflows.
      {"$user ax=0.2 xb8=0.72 xlyp=0.81\n",
       "user-defined functional: \"xb8=0.72\" on the $user line is not a known key (keys: ax xs "
       "xvwn5 xvwn xb88 xp86l xp86nl xpw91x xpw91l xpw91nl xlyp xoptx xpbex xpbec)"},
      {"$user ax=0.2 0.72\n", "user-defined functional: \"0.72\" on the $user line is not a known key"},
      {"$user\n", "user-defined functional: the $user line gives no weight (keys: ax xs"},
      {"$user   , \n", "user-defined functional: the $user line gives no weight"},
      {"$user ax=1e308 xs=0\n",
       "user-defined functional: the weight 1e+308 of key ax is outside the accepted range -10 to 10"},
      {"$user xs=1 xlyp=-11\n", "user-defined functional: the weight -11 of key xlyp is outside"},
  };
  for (const auto& c : cases) {
    // An empty deck and a line with a blank before "$user" both count as having no coefficients.
    // In "xb88= xs=1.0" the following key must not be taken as the missing value.
    deck(c.deck);
    double xfac = 0.0;
    xaltest::expect_termination([&] { xal::XCFunSet(kDeck, 6, 23, xfac); });
    EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 13 in scfmain **") << c.deck;
    // rfind with position 0 can match only at the start, so this asks whether the stored text
    // begins with a blank and the message.
    EXPECT_EQ(xal::getchtrim("errm2").rfind(" " + c.message, 0), 0u)
        << c.deck << xal::getchtrim("errm2");
  }
}

// The SCF card's reader stops before the "$user" line, XCFunSet consumes
// exactly that line, and the look-ahead for a force card finds it.
TEST_F(XcFunSet, ForceCardAfterTheUserLineIsFound) {
  deck("scf dft=user\n$user ax=1.0 xs=0.0\nforc\n");
  std::string line;
  std::vector<int> iv(3), found(1);
  std::vector<double> rv(3);
  std::vector<std::string> cv(1);
  const int types[] = {21};
  // Leaves the unit positioned after the scf card, where XCFunSet expects the user line.
  xal::readopt(kDeck, 1, "dft ", types, iv, rv, cv, found);
  ASSERT_EQ(found[0], 1);
  double xfac = 0.0;
  xal::XCFunSet(kDeck, 6, 23, xfac);
  EXPECT_EQ(xfac, 1.0);
  // An explicit zero is kept and does not fall back to the default of 1.
  EXPECT_EQ(XCCoef.slater, 0.0);
  // Reads the next card's first four columns. Had XCFunSet left its line unread, "$use" would come
  // back here; had it read one line too many, the force card would be gone.
  ASSERT_EQ(xal::io::read_cols(kDeck, line, 4), 0);
  EXPECT_EQ(xal::card_word(line), "forc");
}

// B3LYP as libxc 5.2.3 mixes it (hyb_gga_xc_b3lyp, 402): LDA_X carries the
// Slater weight beyond B88's own, VWN is the RPA fit.
TEST_F(XcFunSet, B3lypIsLibxcMixture) {
  xc_func_type f;
  ASSERT_EQ(xc_func_init(&f, XC_HYB_GGA_XC_B3LYP, XC_POLARIZED), 0);
  // Fatal on mismatch because the loop and the comparisons below index four components.
  ASSERT_EQ(f.n_func_aux, 4);
  const int ids[4] = {XC_LDA_X, XC_GGA_X_B88, XC_LDA_C_VWN_RPA, XC_GGA_C_LYP};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(f.func_aux[k]->info->number, ids[k]) << k;
  double xfac = 0.0;
  xal::XCFunSet(kDeck, 6, 20, xfac);
  // libxc's B88 already contains the full Slater exchange, so LDA_X supplies only the rest: 0.8 -
  // 0.72 = 0.08.
  EXPECT_NEAR(f.mix_coef[0], XCCoef.slater - XCCoef.b88, 1e-15);
  EXPECT_NEAR(f.mix_coef[1], XCCoef.b88, 1e-15);
  EXPECT_NEAR(f.mix_coef[2], XCCoef.vwn, 1e-15);
  EXPECT_NEAR(f.mix_coef[3], XCCoef.lyp, 1e-15);
  EXPECT_EQ(XCCoef.vwn5, 0.0);
  EXPECT_NEAR(xc_hyb_exx_coef(&f), xfac, 1e-15);
  // Frees what xc_func_init allocated, so it has to follow the last use of func_aux and mix_coef.
  xc_func_end(&f);
}

TEST_F(XcFunSet, ProgramResetClearsTheRecord) {
  double xfac = 0.0;
  // Makes both fields non-zero first, slater 0.8 and cx about -0.7386, so the zeros below can come
  // only from the reset.
  xal::XCFunSet(kDeck, 6, 20, xfac);
  xaltest::reset_program_state();
  EXPECT_EQ(XCCoef.slater, 0.0);
  EXPECT_EQ(XCCoef.cx, 0.0);
}

}  // namespace
