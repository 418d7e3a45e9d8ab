// The "cosm" card read in the process (cosmo_init on a deck):
//   CosmoCard.Settings       one table of cards and the keys they leave:
//                            defaults, permittivity and f(epsi), solvents
//                            and their words, the nspa reduction, radii
//                            types, cavity type, one-electron mode
//   CosmoCard.Refused        values that cannot be right stop before any
//                            key is written
//   CosmoCard.Stops          unknown solvent, missing radii file, ampr,
//                            granularity with slave processes, a user
//                            radius below 0 (file or "$radi" line named)
//   CosmoCard.UserRadii      "$radi" lines into the radii file, the next
//                            card left for the driver, the free unit
//   CosmoCard.Off            both "Switching" lines, cosmo 0, keys kept
//   CosmoCard.Golden*        the report block for the default card and for
//                            a card with every option, character for
//                            character
//   CosmoDeck.WholeJob       the card in a whole program run: the driver's
//                            card, the "$radi" lines and the card after them
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "properties/cosmo/tests/cosmofix.h"
#include "tests/support/driver_run.h"

namespace {

using cosmotest::CosmoJob;
using xal::getchtrim;
using xal::getivalf;
using xal::getrvalf;
namespace key = xal::key;

// Runs cosm cards through cosmo_init inside the test process and checks what they leave behind:
// depot keys, the report on unit 6, the log, the radii file and the position in the deck. Most
// tests write a deck with the fixture's card helper and then read keys back; cards that must be
// refused are caught as a termination, and errm1 and errm2 are compared. Reopening the log unit
// after a stop lets the next case run. The last fixture sends a deck through the whole driver
// instead.
class CosmoCard : public CosmoJob {};

// One row of the settings table: the card as typed and the keys it must leave. Options that a
// row's card does not name must come out at their defaults, so a new option needs a value in each
// row.
struct CardCase {
  const char* card;
  // f(epsi) is (eps - 1) / (eps + 0.5): 78.39 gives 77.39 / 78.89, 2 gives 1 / 2.5, 1 gives 0, and
  // the infinite case gives 1. The solvent radius stands here in angstrom, while the key holds it
  // multiplied by angs.
  double eps, fepsi, rsolv_a;  // permittivity (-1 infinite), f(epsi), solvent radius in angstrom
  const char* csol;
  // nspa is the count after reduction, not the one typed. nsph, for hydrogen, is a smaller count
  // of the same form: 92 goes with 32 and 812 with 272, a third of the points without the two
  // extra ones. 42 goes with 12, and 12 stays 12 because no smaller count exists.
  int nspa, nsph, nppa, lcavit;
  // Compared by its first five characters, so "bondii" on a card matches "bondi" here. A
  // four-letter type is padded with a blank to five, as UserRadii checks with "user ".
  const char* cradt;
  // True when the card has onel: the key then holds the word direct. Otherwise it holds the name
  // of a scratch file for the one-electron integrals.
  bool direct;
};

// The value stored in c_eps for an ideal conductor. A card with epsi=0 or epsi=-2 leaves this same
// -1, not the number typed, and the report prints it as infinity.
constexpr double kInf = -1.0;
// The rows run one after another in the same test, so their order matters as a check: a plain row
// after a special one shows that nothing carries over. For example "cosm nppa=1442 lcav=0" follows
// the nspa rows and must be back at 92 and 32 segments.
const CardCase kCards[] = {
    {"cosm", kInf, 1.0, 1.3, "unknown", 92, 32, 1082, 1, "cosmo", false},
    {"cosm epsi=78.39", 78.39, 77.39 / 78.89, 1.3, "unknown", 92, 32, 1082, 1, "cosmo", false},
    {"cosm epsi=0", kInf, 1.0, 1.3, "unknown", 92, 32, 1082, 1, "cosmo", false},
    {"cosm epsi=-2", kInf, 1.0, 1.3, "unknown", 92, 32, 1082, 1, "cosmo", false},
    {"cosm epsi=1", 1.0, 0.0, 1.3, "unknown", 92, 32, 1082, 1, "cosmo", false},
    // The solvent's radius stays, the explicit permittivity wins.
    {"cosm solv=water epsi=80", 80.0, 79.0 / 80.5, 1.385, "water", 92, 32, 1082, 1, "cosmo", false},
    {"cosm epsi=80 solv=WATER", 80.0, 79.0 / 80.5, 1.385, "water", 92, 32, 1082, 1, "cosmo", false},
    {"cosm solv=h2o", 78.39, 77.39 / 78.89, 1.385, "h2o", 92, 32, 1082, 1, "cosmo", false},
    {"cosm solv=thf", 7.58, 6.58 / 8.08, 2.56, "thf", 92, 32, 1082, 1, "cosmo", false},
    {"cosm solv=heptane", 1.92, 0.92 / 2.42, 3.125, "heptane", 92, 32, 1082, 1, "cosmo", false},
    {"cosm solv=n-heptane", 1.92, 0.92 / 2.42, 3.125, "n-heptane", 92, 32, 1082, 1, "cosmo", false},
    {"cosm solv=c7h16", 1.92, 0.92 / 2.42, 3.125, "c7h16", 92, 32, 1082, 1, "cosmo", false},
    {"cosm solv=water rsol=1.0", 78.39, 77.39 / 78.89, 1.0, "water", 92, 32, 1082, 1, "cosmo", false},
    {"cosm rsol=0", kInf, 1.0, 0.0, "unknown", 92, 32, 1082, 1, "cosmo", false},
    // Segment counts: the largest 10*3**k*4**l+2 not above nspa.
    {"cosm nspa=100", kInf, 1.0, 1.3, "unknown", 92, 32, 1082, 1, "cosmo", false},
    {"cosm nspa=1000", kInf, 1.0, 1.3, "unknown", 812, 272, 1082, 1, "cosmo", false},
    {"cosm nspa=2000", kInf, 1.0, 1.3, "unknown", 1922, 642, 1082, 1, "cosmo", false},
    {"cosm nspa=1082", kInf, 1.0, 1.3, "unknown", 1082, 362, 1082, 1, "cosmo", false},
    {"cosm nspa=50", kInf, 1.0, 1.3, "unknown", 42, 12, 1082, 1, "cosmo", false},
    {"cosm nspa=12", kInf, 1.0, 1.3, "unknown", 12, 12, 1082, 1, "cosmo", false},
    {"cosm nspa=13", kInf, 1.0, 1.3, "unknown", 12, 12, 1082, 1, "cosmo", false},
    {"cosm nppa=1442 lcav=0", kInf, 1.0, 1.3, "unknown", 92, 32, 1442, 0, "cosmo", false},
    {"cosm nppa=12 lcav=1", kInf, 1.0, 1.3, "unknown", 92, 32, 12, 1, "cosmo", false},
    // The edges of the accepted ranges.
    {"cosm rout=10 phsr=-6", kInf, 1.0, 1.3, "unknown", 92, 32, 1082, 1, "cosmo", false},
    // Radii types by their first five characters.
    {"cosm radi=Bondi", kInf, 1.0, 1.3, "unknown", 92, 32, 1082, 1, "bondi", false},
    {"cosm radi=BONDI", kInf, 1.0, 1.3, "unknown", 92, 32, 1082, 1, "bondi", false},
    {"cosm radi=bondii", kInf, 1.0, 1.3, "unknown", 92, 32, 1082, 1, "bondi", false},
    {"cosm radi=COSMO", kInf, 1.0, 1.3, "unknown", 92, 32, 1082, 1, "cosmo", false},
    {"cosm radi=userb", kInf, 1.0, 1.3, "unknown", 92, 32, 1082, 1, "userb", false},
    {"cosm onel", kInf, 1.0, 1.3, "unknown", 92, 32, 1082, 1, "cosmo", true},
    // Continuation lines belong to the card.
    {"cosm nspa=50\n onel epsi=2", 2.0, 1.0 / 2.5, 1.3, "unknown", 42, 12, 1082, 1, "cosmo", true},
};

// The scratch prefix and the angstrom factor are read once before the loop, since the expected
// file names and radii are built from them and the cards must not alter either.
TEST_F(CosmoCard, Settings) {
  const double angs = getrvalf(key::angs);
  const std::string scrf = getchtrim(key::scrf);
  for (const CardCase& c : kCards) {
    SCOPED_TRACE(c.card);
    // The stop line after the card is a marker: the last check of the loop reads it back. A card
    // that read one line too many, or left a continuation line unread, would fail there.
    card(std::string(c.card) + "\nstop\n");
    EXPECT_EQ(getivalf(key::cosmo), 1);
    EXPECT_DOUBLE_EQ(getrvalf(key::c_eps), c.eps);
    // The tolerance is a few rounding errors of a number near 1, so the key has to come from the
    // same formula and not from a rounded constant.
    EXPECT_NEAR(getrvalf(key::c_fepsi), c.fepsi, 1e-15);
    EXPECT_NEAR(getrvalf(key::c_rsolv), c.rsolv_a * angs, 1e-14);
    EXPECT_EQ(getchtrim(key::c_csol), c.csol);
    EXPECT_EQ(getivalf(key::c_nspa), c.nspa);
    EXPECT_EQ(getivalf(key::c_nsph), c.nsph);
    EXPECT_EQ(getivalf(key::c_nppa), c.nppa);
    EXPECT_EQ(getivalf(key::c_lcavit), c.lcavit);
    EXPECT_EQ(xal::getchvalf(key::c_cradt).substr(0, 5), std::string(c.cradt).substr(0, 5));
    EXPECT_EQ(getchtrim(key::c_onel), c.direct ? "direct" : scrf + ".cosmo_onel");
    // The settings every card records.
    const bool edges = std::string(c.card).find("rout") != std::string::npos;
    // Just one row names rout, and it sets phsr as well, so the flag switches both expectations:
    // 10 and -6 for that row, the defaults 0.85 and 0 for the others.
    EXPECT_DOUBLE_EQ(getrvalf(key::c_routf), edges ? 10.0 : 0.85);
    EXPECT_DOUBLE_EQ(getrvalf(key::c_disex), 10.0);
    EXPECT_DOUBLE_EQ(getrvalf(key::c_ampran), 0.00001);
    EXPECT_DOUBLE_EQ(getrvalf(key::c_phsran), edges ? -6.0 : 0.0);
    EXPECT_EQ(getivalf(key::c_gran), 5);
    // The output file takes its name from the job name "job", while the four names around it start
    // with the scratch prefix.
    EXPECT_EQ(getchtrim(key::c_outfil), "job.cosmo");
    EXPECT_EQ(getchtrim(key::c_data), scrf + ".cosmo_data");
    EXPECT_EQ(getchtrim(key::c_sude), scrf + ".cosmo_sude");
    EXPECT_EQ(getchtrim(key::c_cradi), scrf + ".cosmo_radi");
    EXPECT_EQ(getchtrim(key::c_info), "XAL COSMO module - Implementation of 2 Feb. 2004");
    // The card ends before the next line that is neither a continuation nor its own, so the driver
    // finds stop unread.
    EXPECT_EQ(next_deck_line(), "stop");
  }
}

// Values that cannot be right: refused with the card, the option and the
// value, before any key is written.
TEST_F(CosmoCard, Refused) {
  // Messages are matched in full, number format included. The value is printed from the number
  // read, not from the typed text: 1e6 appears as 1000000 and 0.00002 as 2e-05. Note that
  // nspa=1000 is reduced to 812 in Settings, whereas nppa=1000 is refused here.
  const struct {
    const char* card;
    const char* message;
  } cases[] = {
      {"cosm nspa=5", "Card cosm, option nspa: 5 is below 12, the smallest count 10*3**k*4**l+2 "
                      "(number of segments per atom)"},
      {"cosm nspa=1", "Card cosm, option nspa: 1 is below 12, the smallest count 10*3**k*4**l+2 "
                      "(number of segments per atom)"},
      // The reduction would take these up to 12.
      {"cosm nspa=11", "Card cosm, option nspa: 11 is below 12, the smallest count 10*3**k*4**l+2 "
                       "(number of segments per atom)"},
      {"cosm nspa=6", "Card cosm, option nspa: 6 is below 12, the smallest count 10*3**k*4**l+2 "
                      "(number of segments per atom)"},
      {"cosm epsi=0.5", "Card cosm, option epsi: 0.5 is below 1 (relative permittivity of the "
                        "solvent; 0 or below means an ideal conductor)"},
      {"cosm lcav=5", "Card cosm, option lcav: 5 is neither 0 (open cavity) nor 1 (closed cavity)"},
      {"cosm lcav=-1", "Card cosm, option lcav: -1 is neither 0 (open cavity) nor 1 (closed cavity)"},
      {"cosm rout=1e6", "Card cosm, option rout: 1000000 is above 10 (factor for the outer sphere: "
                        "its radius is the atom's plus rout times the solvent radius)"},
      {"cosm phsr=1e300", "Card cosm, option phsr: 1e+300 is outside the accepted range -6 to 1e15 "
                          "(phase offset of the coordinate perturbation)"},
      {"cosm phsr=-7", "Card cosm, option phsr: -7 is outside the accepted range -6 to 1e15 "
                       "(phase offset of the coordinate perturbation)"},
      {"cosm nppa=1000", "Card cosm, option nppa: 1000 is not of the form 10*3**k*4**l+2 (number "
                         "of basis grid points per atom)"},
      {"cosm nppa=13", "Card cosm, option nppa: 13 is not of the form 10*3**k*4**l+2 (number "
                       "of basis grid points per atom)"},
      {"cosm rsol=-1", "Card cosm, option rsol: -1 is outside the accepted range 0 to 100 (solvent radius in angstrom)"},
      {"cosm rsol=1e300", "Card cosm, option rsol: 1e+300 is outside the accepted range 0 to 100 (solvent radius in "
                          "angstrom)"},
      // The amplitude's size is limited, whatever its sign.
      {"cosm ampr=0.00002", "Card cosm, option ampr: 2e-05 is outside the accepted range -1e-05 to 1e-05 "
                            "(amplitude of the coordinate perturbation)"},
      {"cosm ampr=-1", "Card cosm, option ampr: -1 is outside the accepted range -1e-05 to 1e-05 "
                       "(amplitude of the coordinate perturbation)"},
      {"cosm ampr=-0.00002", "Card cosm, option ampr: -2e-05 is outside the accepted range -1e-05 to 1e-05 "
                             "(amplitude of the coordinate perturbation)"},
      {"cosm rout=-0.5", "Card cosm, option rout: -0.5 is below 0 (factor for the outer sphere)"},
      {"cosm dise=0", "Card cosm, option dise: 0 is not above 0 (cutoff factor)"},
      {"cosm dise=-3", "Card cosm, option dise: -3 is not above 0 (cutoff factor)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    deck(std::string(c.card) + "\n");
    // cosmo_init is called directly because the termination's status is checked too; the deck has
    // to be set up before the call, since that is where the card is read from.
    const xal::Termination t = xaltest::expect_termination([] { xal::cosmo_init("job", 3, 256); });
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(getchtrim(key::errm1), "** Error no. 1 in cosmo_init **");
    // errm2 holds the message behind one leading blank, which the table leaves out.
    EXPECT_EQ(getchtrim(key::errm2), std::string(" ") + c.message);
    // These keys stand for the whole set: if one existed, a refused card would have left half of
    // its settings for later code to pick up.
    EXPECT_FALSE(xal::ivalexf(key::cosmo));
    EXPECT_FALSE(xal::ivalexf(key::c_nspa));
    EXPECT_FALSE(xal::rvalexf(key::c_eps));
    EXPECT_FALSE(xal::chvalexf(key::c_sude));
    // Both units are opened again so that the next case has somewhere to write its report and log.
    // In Stops the report is handled by stop_output, and the log unit alone is reopened.
    xal::io::open(6, (dir / "out.txt").string(), {xal::io::Status::Unknown, {}, {}, 0, true});
    xal::io::open(cosmotest::kLogUnit, (dir / "log.txt").string(),
                  {xal::io::Status::Unknown, {}, {}, 0, true});
  }
}

// The two files are the radii files the cases name. "myradii.txt" must not find "MyRadii.txt",
// which shows that the name is used as typed; this case needs a file system that tells upper from
// lower case.
TEST_F(CosmoCard, Stops) {
  std::ofstream(dir / "MyRadii.txt") << "c=2.0\n";
  // The negative radius sits on the second line so that the message has to count lines. The radius
  // is quoted as typed, -2.0, but its element in lower case, c for C.
  std::ofstream(dir / "Negative.txt") << "o=1.6\n$radi h=1.1 C=-2.0\n";
  const struct {
    const char* card;
    // Number of slave processes for the case. It is 1 for the granularity row and set anew for
    // each row, so that it does not leak into the radii cases below it.
    int nslv;
    const char* routine;
    const char* message;
  } cases[] = {
      {"cosm solv=waters", 0, "cosmo_sol", "solvent waters not found"},
      {"cosm solv=unknown", 0, "cosmo_sol", "solvent unknown not found"},
      {"cosm solv='water x'", 0, "cosmo_sol", "solvent water x not found"},
      {"cosm radi=myradii.txt", 0, "cosmo_init", "COSMO: file myradii.txt not found"},
      {"cosm radi=Missing.txt", 0, "cosmo_init", "COSMO: file Missing.txt not found"},
      {"cosm gran=0", 1, "cosmo_init", "granularity is less than 1"},
      // User radii below 0 (0 takes the table's), refused at the card.
      {"cosm radi=Negative.txt", 0, "cosmo_parseradii",
       "invalid radius: c=-2.0 is below 0 (radius in angstrom; 0 takes the table's radius) (file "
       "Negative.txt, line 2)"},
      {"cosm radi=user\n$radi o=1.6\n$radi h=-1", 0, "cosmo_parseradii",
       "invalid radius: h=-1 is below 0 (radius in angstrom; 0 takes the table's radius) (the "
       "deck's line \"$radi h=-1\" after the cosm card)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    xal::setival(key::nslv, c.nslv);
    const std::string text = c.card;
    const std::string out = stop_output([&] { card(text + "\n"); });
    EXPECT_EQ(getchtrim(key::errm1), std::string("** Error no. 1 in ") + c.routine + " **");
    EXPECT_EQ(getchtrim(key::errm2), std::string(" ") + c.message);
    // The stops in cosmo_sol and cosmo_parseradii also come before the cosmo key is set, so a job
    // never looks switched on with a solvent or radii that were refused.
    EXPECT_FALSE(xal::ivalexf(key::cosmo));
    xal::io::open(cosmotest::kLogUnit, (dir / "log.txt").string(),
                  {xal::io::Status::Unknown, {}, {}, 0, true});
  }
  // What passes: the largest amplitude of either sign, a radii file that
  // exists (its name as typed), the granularity with slave processes.
  card("cosm ampr=-0.00001\n");
  EXPECT_EQ(getivalf(key::cosmo), 1);
  EXPECT_DOUBLE_EQ(getrvalf(key::c_ampran), -0.00001);
  xal::setival(key::nslv, 1);
  card("cosm ampr=0.00001 radi=MyRadii.txt gran=1\n");
  EXPECT_EQ(getivalf(key::cosmo), 1);
  // For a radii file of the user's own, the type is the word file and c_cradi holds that file's
  // name, not the scratch name that the other radii types leave there.
  EXPECT_EQ(xal::getchvalf(key::c_cradt).substr(0, 5), "file ");
  EXPECT_EQ(getchtrim(key::c_cradi), "MyRadii.txt");
  // The output holds the reports of both cards, but the three lines searched for can come from the
  // second alone. The granularity line is printed here with nslv at 1; the golden blocks, run
  // without setting it, have none.
  const std::string out = output();
  EXPECT_NE(out.find("         User defined radii file       = MyRadii.txt\n"), std::string::npos);
  EXPECT_NE(out.find("      Option radi is on, value=MyRadii.txt\n"), std::string::npos);
  EXPECT_NE(out.find("         granularity                   =     1\n"), std::string::npos);
}

TEST_F(CosmoCard, UserRadii) {
  const std::string file = getchtrim(key::scrf) + ".cosmo_radi";
  // "$radi" lines go to the radii file from column 6; the next card stays.
  card("cosm radi=user nspa=50\n$radi c=1.9 h1=1.1\n$radi o=1.6\nscf\n");
  EXPECT_EQ(xal::getchvalf(key::c_cradt).substr(0, 5), "user ");
  EXPECT_EQ(getchtrim(key::c_cradi), file);
  // "$radi" fills columns 1 to 5, so the copy starts with the blank in column 6: "$radi o=1.6"
  // becomes " o=1.6". The card's other options still count, which the nspa check below shows with
  // 50 reduced to 42.
  EXPECT_EQ(read_file("xal_scr_job.cosmo_radi"), " c=1.9 h1=1.1\n o=1.6\n");
  EXPECT_EQ(next_deck_line(), "scf");
  EXPECT_EQ(getivalf(key::c_nspa), 42);
  // Without "$radi" lines the file is written empty, the next card read.
  card("cosm radi=userb\ngues\n");
  EXPECT_EQ(xal::getchvalf(key::c_cradt).substr(0, 5), "userb");
  // The file held two lines from the card before, so finding it empty proves that it was written
  // anew and not just left alone.
  EXPECT_EQ(read_file("xal_scr_job.cosmo_radi"), "");
  EXPECT_EQ(next_deck_line(), "gues");
  // The deck ends inside the "$radi" lines.
  card("cosm radi=user\n$radi n=1.5\n");
  EXPECT_EQ(read_file("xal_scr_job.cosmo_radi"), " n=1.5\n");
  EXPECT_EQ(next_deck_line(), "<end>");
  // No file with the suffix .new may remain once the card is done, even when the deck ended during
  // the reading of the lines.
  EXPECT_FALSE(std::filesystem::exists(file + ".new"));
  // The radii file takes the first unit from 20 to 99 that is free: 99
  // when 20 to 98 are open, none when 99 is open too.
  for (int u = 20; u <= 98; ++u)
    if (!xal::io::is_open(u)) {
      // An assertion that ends the test: if one unit stayed free, the card below could take it and
      // the search up to 99 would go unchecked.
      ASSERT_EQ(xal::io::open(u, "/dev/null"), 0) << u;
    }
  card("cosm radi=user\n$radi o=1.5\n");
  EXPECT_EQ(read_file("xal_scr_job.cosmo_radi"), " o=1.5\n");
  ASSERT_EQ(xal::io::open(99, "/dev/null"), 0);
  // The refused card carries 1.4 while the file holds 1.5 from the card before. The last check of
  // the test finds 1.5 still there: a failed card must not damage the existing radii file.
  stop_output([&] { card("cosm radi=user\n$radi o=1.4\n"); });
  EXPECT_EQ(getchtrim(key::errm1), "** Error no. 1 in cosmo_init **");
  EXPECT_EQ(getchtrim(key::errm2), " cannot find a free channel");
  EXPECT_EQ(read_file("xal_scr_job.cosmo_radi"), " o=1.5\n");
}

TEST_F(CosmoCard, Off) {
  // The helper reads the first card; the direct call to cosmo_init further down then takes the
  // second from the same deck. The output size is noted between them, so the text comparison
  // covers the off card alone.
  card("cosm nspa=50\ncosm off\n");
  EXPECT_EQ(getivalf(key::cosmo), 1);
  const std::size_t before = output().size();
  xal::cosmo_init("job", 3, 256);
  EXPECT_EQ(getivalf(key::cosmo), 0);
  // 42 is what the first card's nspa=50 was reduced to.
  EXPECT_EQ(getivalf(key::c_nspa), 42);  // the earlier card's keys stay
  EXPECT_EQ(output().substr(before),
            std::string(61, '=') + "\n" + std::string(20, ' ') + "COSMO initialization\n\n" +
                " Switching Off COSMO\n");
  const std::string lg = log();
  // The last 21 characters are this line with its newline. The log writes "off" in lower case and
  // the report writes "Off", so the two expected texts are not interchangeable.
  EXPECT_EQ(lg.substr(lg.size() - 21), " Switching off COSMO\n");
}

// A string object and not a literal, so that + can join it to the blocks of text, whose
// neighbouring literals the compiler merges first.
const std::string kRule(61, '=');

TEST_F(CosmoCard, GoldenDefault) {
  card("cosm\n");
  // Compares the whole report, so a changed blank or column fails. The solvent radius is printed
  // in angstrom although its key is scaled by angs, and the default amplitude 0.00001 appears as
  // 0.1000E-04.
  EXPECT_EQ(output(), kRule + "\n"
                      "                    COSMO initialization\n"
                      "\n"
                      " \n"
                      "      COSMO parameters:\n"
                      "         electric permittivity         = infinity\n"
                      "         scaling factor f(epsi)        =     1.0000\n"
                      "         type of cavity                = closed\n"
                      "         type of atomic radii          = cosmo\n"
                      "         distance of solvent sphere (A)=     1.3000\n"
                      "         factor for outer sphere       =     0.8500\n"
                      "         cutoff factor                 =    10.0000\n"
                      "         phase offset for randomization= 0.0000E+00\n"
                      "         amplitude factor for randomiz.= 0.1000E-04\n"
                      "         one electron integrals        = save\n"
                      "         no. of points per atom        =  1082\n"
                      "         no. of segments per atom      =    92\n"
                      "         No. of segments for hydrogen  =    32\n"
                      " \n" +
                      kRule + "\n");
  EXPECT_EQ(log(), "\n Using COSMO Solvation Model\n");
}

TEST_F(CosmoCard, GoldenEveryOption) {
  // The second line starts with blanks and so continues the card. solv=water is typed after epsi
  // and rsol on purpose: water alone would set a radius of 1.385, yet the explicit 1.4 has to win.
  card("cosm epsi=78.39 rsol=1.4 rout=0.9 dise=8.0 lcav=0 nppa=1442 nspa=362\n"
       "     ampr=0.000005 phsr=0.5 radi=bondi solv=water onel gran=3\n");
  // Options are reported in a fixed order, not as typed: epsi and rsol come first on the card but
  // follow solv here. The factor 0.9810 is 77.39 / 78.89 rounded, and 362 segments give 122 for
  // hydrogen, 360 / 3 + 2.
  EXPECT_EQ(output(), kRule + "\n"
                      "                    COSMO initialization\n"
                      "\n"
                      "      Option rout is on, value=    0.9000\n"
                      "      Option dise is on, value=    8.0000\n"
                      "      Option lcav is on, value=     0\n"
                      "      Option nppa is on, value=  1442\n"
                      "      Option nspa is on, value=   362\n"
                      "      Option ampr is on, value=0.5000E-05\n"
                      "      Option phsr is on, value=0.5000E+00\n"
                      "      Option radi is on, value=bondi\n"
                      "      Option solv is on, value=water\n"
                      "      Option epsi is on, value=   78.3900\n"
                      "      Option rsol is on, value=    1.4000\n"
                      "      Option onel is on\n"
                      "      Option gran is on, value=     3\n"
                      " \n"
                      "      COSMO parameters:\n"
                      "         solvent                       = water\n"
                      "         electric permittivity         =    78.3900\n"
                      "         scaling factor f(epsi)        =     0.9810\n"
                      "         type of cavity                = open\n"
                      "         type of atomic radii          = bondi\n"
                      "         distance of solvent sphere (A)=     1.4000\n"
                      "         factor for outer sphere       =     0.9000\n"
                      "         cutoff factor                 =     8.0000\n"
                      "         phase offset for randomization= 0.5000E+00\n"
                      "         amplitude factor for randomiz.= 0.5000E-05\n"
                      "         one electron integrals        = direct\n"
                      "         no. of points per atom        =  1442\n"
                      "         no. of segments per atom      =   362\n"
                      "         No. of segments for hydrogen  =   122\n"
                      " \n" +
                      kRule + "\n");
  // The report rounds to four digits, so the keys are checked separately for the full values.
  EXPECT_DOUBLE_EQ(getrvalf(key::c_phsran), 0.5);
  EXPECT_DOUBLE_EQ(getrvalf(key::c_ampran), 0.000005);
  EXPECT_DOUBLE_EQ(getrvalf(key::c_routf), 0.9);
  EXPECT_DOUBLE_EQ(getrvalf(key::c_disex), 8.0);
  // The parameter block above has no granularity line, so the key is the proof that the value was
  // stored and not merely echoed.
  EXPECT_EQ(getivalf(key::c_gran), 3);
}

// The card in a whole run: the driver steps back to the card, the "$radi"
// lines are the card's, the card after them runs.
class CosmoDeck : public drvtest::DriverRun {};

TEST_F(CosmoDeck, WholeJob) {
  // Two cosm cards with different segment counts let the checks tell them apart: the first keeps
  // the default of 32 for hydrogen, the second goes from 50 to 42 and so to 12.
  const auto t = run("titl cosmo card\n"
                     "cosm radi=user solv=water\n"
                     "$radi o=1.8\n"
                     "cosm nspa=50\n"
                     "stop\n");
  EXPECT_EQ(t.status, 0) << out();
  const std::string o = out();
  const std::size_t first = o.find("      Option solv is on, value=water");
  ASSERT_NE(first, std::string::npos) << o;
  // The search starts at the first card's solvent line. A count of 12 after it must come from the
  // second card, which shows that the "$radi" line was consumed and the card behind it was not.
  EXPECT_NE(o.find("         No. of segments for hydrogen  =    12", first), std::string::npos);
  EXPECT_NE(file("job.log").find(" Using COSMO Solvation Model"), std::string::npos);
}

}  // namespace
