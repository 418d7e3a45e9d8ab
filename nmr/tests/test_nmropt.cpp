// The NMR card: options, echo, banner, refusals and the threshold advice.
//  NmrCard.Cases  one table of cards on a five-atom molecule (atoms 3 and 5
//      carbon): the atom list, thresholds and the named values they leave,
//      the echo lines and the method line of the banner
//  NmrCard.DummyCentre  a centre of charge 0 is left out of the default
//      list; "dumm" selects it
//  NmrCard.Refusals  values that make a run meaningless stop naming the
//      option before anything is recorded (a range outside the molecule,
//      element options that match no atom); an unknown Malkin name stops
//      with fatal 9
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/setup/settings.h"
#include "nmr/nmropt.h"
#include "nmr/nmrrec.h"
#include "tests/support/xaltest.h"

namespace {

// Feeds NMR cards to xal::nmropt through a deck file and checks what each leaves behind: the atom
// list and options in nmropts, the named values, the thresholds in FORCOPT and the printed text.
// The fixture puts a five-atom molecule (H, H, C, O, C) into the pool, and read() returns only the
// lines a card added. Tables drive the accepted and the refused cards; two further tests change
// the overlap value or the molecule before reading. This state is global and outlives a card, so
// the cards of one test also show whether options leak into the next.
class NmrCard : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(100000);
    // Five words a centre: the nuclear charge, the three coordinates and a last word left at zero.
    // The element options select by the charge, so carb means centres 3 and 5, and oxyg centre 4.
    const std::vector<double> xnuc = {1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 6, 0, 1, 0, 0,
                                      8, 1, 0, 0, 0, 6, 0, 0, 2, 0};
    int inuc = 0;
    xal::getmem(25, inuc);
    std::copy(xnuc.begin(), xnuc.end(), xal::bl(inuc));
    // nmropt is given no molecule, so the centres reach it through these globals; inuc is a pool
    // index, not a pointer.
    xal::twelcom.inuc = inuc;
    xal::twelcom.na = 5;
    // Cards without ncac must leave this 3 in nmropts.ncache.
    xal::twelcom.ncache = 3;
    xal::setival(xal::key::nsym, 0);
    // A bare malk takes the SCF functional, so the card "nmr malk" must record 18 and echo pbe.
    xal::setival(xal::key::dft, 18);
  }
  // Reads one card; returns the output it added, lines without trailing blanks.
  std::vector<std::string> read(const std::string& card) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // deck before it is opened for reading.
    std::ofstream(dir / "deck.txt") << card << "\nstop\n";
    EXPECT_EQ(xal::io::open(30, (dir / "deck.txt").string()), 0);
    xal::setival(xal::key::inp, 30);
    // The job's output keeps growing, so its length before the call marks where this card's text
    // begins.
    const std::string before = output();
    xal::nmropt(0);
    // The next card opens the same unit on a rewritten deck, so it has to be closed here.
    xal::io::close(30);
    std::istringstream in(output().substr(before.size()));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(xal::rtrim(l));
    return lines;
  }
};

struct Case {
  const char* card;
  std::vector<int> atoms;
  // Values after the read, not the numbers on the card: thr1, thr2 and thre are given as negative
  // powers of ten, so thr2=(9,6) leaves thr2 = 1e-9 and thr3 = 1e-6.
  double thr1, thr2, thr3, thres;
  // What is recorded can differ from what is echoed: rese=50 echoes 50 but leaves 30, and trsl=2
  // beside nogi=1 echoes 2 but leaves 0, while beside nogi=2 it stays 2.
  int reset, trsl, malk, ncphf;
  std::vector<std::string> echo;  // the lines after the banner's last rule, the count line included
  const char* method;
};

// The banner's method line for the cards without nogi; the two nogi cards spell out their own.
const std::string kCpmt = "----                     by the GIAO method                         ----";

TEST_F(NmrCard, Cases) {
  // Atoms come in order of selection, the range first, and a repeated atom is kept once: for=(2,4)
  // with carb gives 2, 3, 4 and then only 5, since carbon 3 is already there, and for=(4,5) with
  // oxyg and hydr gives 4, 5, 1, 2. The echo follows an order of its own, not the card's: thr2
  // typed before thr1 is still printed after it.
  const std::vector<Case> cases = {
      {"nmr", {1, 2, 3, 4, 5}, 1e-10, 1e-10, 1e-8, 1e-5, 20, 0, 0, 1,
       {"", " NMR shift requested for   5 nuclei"}, kCpmt.c_str()},
      {"mass for=(2,4) carb", {2, 3, 4, 5}, 1e-10, 1e-10, 1e-8, 1e-5, 20, 0, 0, 1,
       {"", " NMR option = for  is on - value =          2           4",
        " NMR option = carb is on - value =     carbon nuclei of interest",
        " NMR shift requested for   4 nuclei"},
       kCpmt.c_str()},
      {"nmr oxyg hydr for=(4,5)", {4, 5, 1, 2}, 1e-10, 1e-10, 1e-8, 1e-5, 20, 0, 0, 1,
       {"", " NMR option = for  is on - value =          4           5",
        " NMR option = hydr is on - value =   hydrogen nuclei of interest",
        " NMR option = oxyg is on - value =     oxygen nuclei of interest",
        " NMR shift requested for   4 nuclei"},
       kCpmt.c_str()},
      // An element option that matches nothing adds nothing to the rest.
      {"nmr for=(4,5) dumm", {4, 5}, 1e-10, 1e-10, 1e-8, 1e-5, 20, 0, 0, 1,
       {"", " NMR option = for  is on - value =          4           5",
        " NMR option = dumm is on - value =      dummy nuclei of interest",
        " NMR shift requested for   2 nuclei"},
       kCpmt.c_str()},
      {"nmr thr2=(9,6) thr1=8 thre=7", {1, 2, 3, 4, 5}, 1e-8, 1e-9, 1e-6, 1e-7, 20, 0, 0, 1,
       {"", " NMR option = thr1 is on - value =  0.10000D-07",
        " NMR option = thr2 is on - value =  0.10000D-08  0.10000D-05",
        " NMR option = thre is on - value =  0.70000D+01",
        " NMR shift requested for   5 nuclei"},
       kCpmt.c_str()},
      {"nmr rese=50 iter=12 prin=2", {1, 2, 3, 4, 5}, 1e-10, 1e-10, 1e-8, 1e-5, 30, 0, 0, 1,
       {"", " NMR option = prin is on - value =          2",
        " NMR option = iter is on - value =         12",
        " NMR option = rese is on - value =         50",
        " NMR shift requested for   5 nuclei"},
       kCpmt.c_str()},
      {"nmr nogi=1 trsl=2", {1, 2, 3, 4, 5}, 1e-10, 1e-10, 1e-8, 1e-5, 20, 0, 0, 1,
       {"", " GIAO basis is not used.", " NMR option = trsl is on - value =          2",
        " NMR shift requested for   5 nuclei"},
       "----               the CPHF method - gauge orig. (0.0)              ----"},
      {"nmr nogi=2 gaug=4 trsl=2 noac ncac=7", {1, 2, 3, 4, 5}, 1e-10, 1e-10, 1e-8, 1e-5, 20, 2,
       0, 1,
       {"", " GIAO basis is not used.", " NMR option = trsl is on - value =          2",
        " NMR shift requested for   5 nuclei"},
       "----            the CPHF method - gauge orig. on atom  4            ---"},
      {"nmr malk=b3lyp nocp vcd", {1, 2, 3, 4, 5}, 1e-10, 1e-10, 1e-8, 1e-5, 20, 0, 20, 0,
       {"", " NMR option = nocp is on", " NMR option = malk is on - XC functional: b3lyp",
        " NMR option = vcd  is on", " NMR shift requested for   5 nuclei"},
       kCpmt.c_str()},
      {"nmr malk", {1, 2, 3, 4, 5}, 1e-10, 1e-10, 1e-8, 1e-5, 20, 0, 18, 1,
       {"", " NMR option = malk is on - XC functional: pbe", " NMR shift requested for   5 nuclei"},
       kCpmt.c_str()},
      {"nmr lvsh=0.25 limi=(1000,2,50)", {1, 2, 3, 4, 5}, 1e-10, 1e-10, 1e-8, 1e-5, 20, 0, 0, 1,
       {"", " NMR option = limi is on - value =       1000           2          50",
        " NMR option = lvsh is on - value =  0.25000D+00",
        " NMR shift requested for   5 nuclei"},
       kCpmt.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    // Only the existence of vcd is tested below, so one left by an earlier card would make a card
    // without the option fail.
    xal::delival(xal::key::vcd);
    const std::vector<std::string> out = read(c.card);
    const auto& o = xal::nmropts;
    // Only the first natoms entries of the list count.
    EXPECT_EQ(std::vector<int>(o.atoms.begin(), o.atoms.begin() + o.natoms), c.atoms);
    // thr1 and thr2 are recorded twice, as named values and in FORCOPT, and the two copies must
    // agree.
    EXPECT_DOUBLE_EQ(xal::getrvalf(xal::key::thr1), c.thr1);
    EXPECT_DOUBLE_EQ(xal::FORCOPT.thr1, c.thr1);
    EXPECT_DOUBLE_EQ(xal::getrvalf(xal::key::thr2), c.thr2);
    EXPECT_DOUBLE_EQ(xal::FORCOPT.thr2, c.thr2);
    EXPECT_DOUBLE_EQ(xal::getrvalf(xal::key::thr3), c.thr3);
    EXPECT_DOUBLE_EQ(xal::getrvalf(xal::key::thres), c.thres);
    EXPECT_EQ(xal::getivalf(xal::key::reset), c.reset);
    EXPECT_EQ(o.trsl, c.trsl);
    EXPECT_EQ(xal::getivalf(xal::key::malk), c.malk);
    EXPECT_EQ(xal::getivalf(xal::key::ncphf), c.ncphf);
    EXPECT_EQ(xal::ivalexf(xal::key::vcd), std::string(c.card).find("vcd") != std::string::npos);
    const std::string card = c.card;
    // The expected value is read off the card's own text. Cards after the one with ncac=7 and noac
    // expect 3 and 0 again, so each read has to start from the defaults.
    EXPECT_EQ(o.ncache, card.find("ncac") != std::string::npos ? 7 : 3);
    EXPECT_EQ(o.noacc, card.find("noac") != std::string::npos ? 1 : 0);
    EXPECT_EQ(xal::twelcom.limxmem, card.find("limi") != std::string::npos ? 1000 : 800000);
    // If no line of 72 equals signs was printed, b is out.size() and the assertion below ends the
    // test before out is indexed past its end.
    const std::size_t b = std::size_t(std::find(out.begin(), out.end(), std::string(72, '=')) - out.begin());
    ASSERT_GE(out.size(), b + 7 + c.echo.size());
    EXPECT_EQ(out[b + 1], "                 The NMR Chemical Shift Module");
    EXPECT_EQ(out[b + 4], "----     Calculations of the Nuclear Magnetic Shielding Tensor      ----");
    EXPECT_EQ(out[b + 6], c.method);
    // The echo is located from the end of the output, because the banner grows by a line when noac
    // is given. With two echo lines the rule is the third line from the end.
    const std::size_t rule = out.size() - c.echo.size() - 1;
    EXPECT_EQ(out[rule], std::string(72, '-'));
    if (o.noacc) {
      EXPECT_EQ(out[rule - 1], "----                  without any acceleration                      ----");
    }
    EXPECT_EQ(std::vector<std::string>(out.begin() + std::ptrdiff_t(rule) + 1, out.end()), c.echo);
  }
}

TEST_F(NmrCard, ThresholdAdvice) {
  // A nearly singular overlap: thr2 = thr3 = max(min(thr2, 1e-14), 1e-12), thres x 5.
  xal::setrval(xal::key::xlows, 1e-8);
  const std::vector<std::string> out = read("nmr thr2=(9,6)");
  // The card asks for 1e-9, min(1e-9, 1e-14) is 1e-14 and the floor lifts it to 1e-12; thr3
  // follows instead of keeping the card's 1e-6. The default thres of 1e-5 becomes 5e-5.
  EXPECT_DOUBLE_EQ(xal::getrvalf(xal::key::thr2), 1e-12);
  EXPECT_DOUBLE_EQ(xal::getrvalf(xal::key::thr3), 1e-12);
  EXPECT_DOUBLE_EQ(xal::getrvalf(xal::key::thres), 5e-5);
  // The echo has to show the adjusted thresholds, not the ones typed on the card.
  EXPECT_NE(std::find(out.begin(), out.end(), " NMR option = thr2 is on - value =  0.10000D-11  0.10000D-11"),
            out.end());
}

// A dummy centre (nuclear charge 0, the sixth centre) gets a shielding
// only when "dumm" asks for it.
TEST_F(NmrCard, DummyCentre) {
  const std::vector<double> xnuc = {1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 6, 0, 1, 0, 0,
                                    8, 1, 0, 0, 0, 6, 0, 0, 2, 0, 0, 0, 0, 3, 0};
  int inuc = 0;
  // Six centres need 30 words, so a new block replaces the 25 words from SetUp; inuc and na must
  // both change for the sixth centre to be seen.
  xal::getmem(30, inuc);
  std::copy(xnuc.begin(), xnuc.end(), xal::bl(inuc));
  xal::twelcom.inuc = inuc;
  xal::twelcom.na = 6;
  // A range picks centres by number whatever their charge, so for=(5,6) takes the dummy centre
  // without dumm. With carb dumm the carbons 3 and 5 come before it.
  for (const auto& [card, atoms] : std::vector<std::pair<const char*, std::vector<int>>>{
           {"nmr", {1, 2, 3, 4, 5}}, {"nmr dumm", {6}}, {"nmr carb dumm", {3, 5, 6}}, {"nmr for=(5,6)", {5, 6}}}) {
    SCOPED_TRACE(card);
    read(card);
    const auto& o = xal::nmropts;
    EXPECT_EQ(std::vector<int>(o.atoms.begin(), o.atoms.begin() + o.natoms), atoms);
  }
}

TEST_F(NmrCard, Refusals) {
  // Each card is paired with text its stop message must contain. A bare thr1 is refused, unlike a
  // bare malk, which has a default. Limits tied to the molecule follow its five atoms: gaug=6 and
  // for=(4,9) both reach past the last one. Two element options that match nothing are named
  // together in one message.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"nmr thr1", "option thr1"},       {"nmr thr2=(0,8)", "option thr2"},
      {"nmr thr2=(10,0.5)", "option thr2"}, {"nmr thre=0", "option thre"},
      {"nmr iter=0", "option iter"},     {"nmr rese=0", "option rese"},
      {"nmr trsl=4", "option trsl"},     {"nmr trsl=-1", "option trsl"},
      {"nmr gaug=6", "option gaug"},     {"nmr gaug=-1", "option gaug"},
      {"nmr malk=nosuch", "Card nmr, option malk: undefined dft XC potential \"nosuch\": the known names are hfs"},
      {"nmr malk=xyz", "Card nmr, option malk: undefined dft XC potential \"xyz\""},
      // A selection of no atom would mean every atom.
      {"nmr for=(4,9)", "Card nmr, option for: (4,9) is not a range of the molecule's atoms 1 to 5"},
      {"nmr for=(0,2)", "Card nmr, option for: (0,2) is not a range of the molecule's atoms 1 to 5"},
      {"nmr for=(3,1)", "Card nmr, option for: (3,1) ends before it begins"},
      {"nmr dumm", "Card nmr, option dumm: the molecule has no dummy centre, so no nucleus is selected"},
      {"nmr fluo sodi",
       "Card nmr, option fluo, sodi: the molecule has no fluorine or sodium atom, so no nucleus is selected"},
  };
  for (auto [card, why] : cases) {
    SCOPED_TRACE(card);
    // A marker that no card in this table sets; if it survives, the options were not written
    // before the stop.
    xal::nmropts.print = 77;
    const std::string text = stop_output([&] { read(card); });
    EXPECT_NE(text.find(why), std::string::npos) << text;
    EXPECT_EQ(xal::nmropts.print, 77);  // nothing recorded
    // thr3 is among the values an accepted card records, so its absence shows that the refusal
    // came first.
    EXPECT_FALSE(xal::rvalexf(xal::key::thr3));
    // The refusal must also come before the banner is printed.
    EXPECT_EQ(text.find("NMR Chemical Shift Module"), std::string::npos);
  }
}

}  // namespace
