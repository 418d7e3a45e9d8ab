// The option registry: every card's table, as its reader reads it.
//  CardRegistry.CoversEveryCard         every card word has a table or takes no option words
//  CardRegistry.LimitsRefusedOrInRange  each number option at its limits: refused naming card
//                                       and option, or read as a finite value within its range
//  CardRegistry.ReadmeRangesAreChecked  each range the README's card table states is the
//                                       range the card's reader checks
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "driver/cardregistry.h"
#include "framework/cards.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using xal::CardOptions;

class CardRegistry : public xaltest::FreshJob {
 protected:
  // Reads one card line with the registered table; the stop's message, or
  // empty when the card was taken.
  std::string read(const CardOptions& t, const std::string& line) {
    xal::io::close(30);
    {
      std::ofstream f(dir / "deck.txt");
      f << line << "\nstop\n";
    }
    EXPECT_EQ(xal::io::open(30, (dir / "deck.txt").string()), 0);
    const int n = t.count();
    ivals.assign(3 * std::size_t(n), 0);
    rvals.assign(3 * std::size_t(n), 0.0);
    cvals.assign(std::size_t(n), std::string());
    found.assign(std::size_t(n), 0);
    ::testing::internal::CaptureStderr();
    try {
      xal::read_card(30, t, ivals, rvals, cvals, found);
      ::testing::internal::GetCapturedStderr();
    } catch (const xal::Termination&) {
      ::testing::internal::GetCapturedStderr();
      const std::string why = xal::getchtrim("errm2");
      xal::io::close_all();
      EXPECT_EQ(xal::io::open(6, (dir / "out.txt").string()), 0);
      xal::set_err_output_unit(6);
      return why.empty() ? "<stop without a message>" : why;
    }
    return {};
  }
  std::vector<int> ivals, found;
  std::vector<double> rvals;
  std::vector<std::string> cvals;
};

TEST_F(CardRegistry, CoversEveryCard) {
  std::vector<std::string> known;
  for (const CardOptions& t : xal::card_registry()) known.push_back(std::string(t.info.card));
  for (std::string_view w : xal::cards_without_options()) known.push_back(std::string(w));
  for (std::string_view w : xal::cardtab) {
    const std::string card = xal::rtrim(std::string(w));
    EXPECT_NE(std::find(known.begin(), known.end(), card), known.end()) << card;
  }
}

TEST_F(CardRegistry, LimitsRefusedOrInRange) {
  // The values a slip or a campaign gives; those after "word" are never a
  // number an option can take.
  const std::vector<std::string> numbers = {"0", "1", "-1", "99999", "2147483647", "1e300", "-1e300"};
  const std::vector<std::string> never = {"2147483648", "nan", "inf", "-inf", "word", "1e309", ""};
  for (const CardOptions& t : xal::card_registry()) {
    for (int p = 0; p < t.count(); ++p) {
      const int kind = t.kinds[std::size_t(p)];
      const std::string word = xal::rtrim(std::string(t.word(p)));
      if (kind == 0 || kind == 21 || word == t.info.card) continue;
      const int nvals = kind % 10;
      const bool integer = kind < 10;
      const std::string named = "Card " + std::string(t.info.card) + ", option " + word + ":";
      auto line = [&](const std::string& v) {
        std::string vals = v;
        for (int k = 1; k < nvals && !v.empty(); ++k) vals += "," + v;
        return std::string(t.info.card) + " " + word + "=" + (nvals > 1 && !v.empty() ? "(" + vals + ")" : vals);
      };
      for (const std::string& v : numbers) {
        const std::string l = line(v);
        SCOPED_TRACE(l);
        const std::string why = read(t, l);
        if (!why.empty()) {
          EXPECT_NE(why.find(named), std::string::npos) << why;
          continue;
        }
        ASSERT_TRUE(found[std::size_t(p)]);
        for (int k = 0; k < nvals; ++k) {
          const double x = integer ? ivals[3 * std::size_t(p) + std::size_t(k)] : rvals[3 * std::size_t(p) + std::size_t(k)];
          EXPECT_TRUE(std::isfinite(x));
          for (const xal::OptionRange& r : t.ranges)
            if (xal::rtrim(std::string(r.word)) == word && r.index == k) {
              EXPECT_GE(x, r.lo);
              EXPECT_LE(x, r.hi);
            }
        }
      }
      for (const std::string& v : never) {
        if (!integer && v == "2147483648") continue;
        const std::string l = line(v);
        SCOPED_TRACE(l);
        const std::string why = read(t, l);
        EXPECT_NE(why.find(named), std::string::npos) << (why.empty() ? "taken" : why);
      }
    }
  }
}

// The README's card table is the user's form of the registry: a range
// "lo to hi" it gives after an option word is the range that card checks.
TEST_F(CardRegistry, ReadmeRangesAreChecked) {
  const std::string readme = xaltest::source_text("README.md");
  const std::size_t from = readme.find("### The cards");
  ASSERT_NE(from, std::string::npos);
  const std::size_t to = readme.find("\n### ", from + 1);
  const std::string section = readme.substr(from, to - from);
  const std::regex range(R"((-?\d[\d.]*(?:e-?\d+)?) to (-?\d[\d.]*(?:e-?\d+)?))");
  for (const CardOptions& t : xal::card_registry()) {
    // A card whose table lists no range checks its values in its reader's
    // own code ("cosm", "nump").
    if (t.ranges.empty()) continue;
    const std::string head = "\n| `" + std::string(t.info.card);
    std::size_t at = section.find(head + "` |");
    if (at == std::string::npos) at = section.find(head + "` (also");
    if (at == std::string::npos) at = section.find(head + "=` (also");
    if (const std::size_t also = section.find("(also `" + std::string(t.info.card) + "`)");
        at == std::string::npos && also != std::string::npos)
      at = section.rfind("\n| `", also);
    ASSERT_NE(at, std::string::npos) << "no README row for card " << t.info.card;
    const std::size_t c1 = section.find(" | ", at + 3);
    const std::size_t c2 = section.find(" | ", c1 + 3);
    const std::string cell = section.substr(c1 + 3, c2 - c1 - 3);
    for (auto m = std::sregex_iterator(cell.begin(), cell.end(), range); m != std::sregex_iterator(); ++m) {
      const std::size_t pos = std::size_t(m->position(0));
      // A quoted message is not a range.
      if (std::count(cell.begin(), cell.begin() + std::ptrdiff_t(pos), '"') % 2 == 1) continue;
      const std::size_t tick = cell.rfind('`', pos);
      const std::size_t open = tick == std::string::npos ? tick : cell.rfind('`', tick - 1);
      ASSERT_NE(open, std::string::npos) << t.info.card << ": " << m->str(0);
      std::string word = cell.substr(open + 1, 4);
      word = word.substr(0, word.find_first_of("=`"));
      const double lo = std::stod(m->str(1)), hi = std::stod(m->str(2));
      // A card read by two tables ("scf" closed and open shell) checks the
      // ranges of both.
      bool checked = false;
      for (const CardOptions& u : xal::card_registry())
        for (const xal::OptionRange& r : u.info.card == t.info.card ? u.ranges : std::span<const xal::OptionRange>{})
        checked = checked || (xal::rtrim(std::string(r.word)) == word && std::abs(r.lo - lo) <= 1e-12 * std::abs(lo) &&
                              std::abs(r.hi - hi) <= 1e-12 * std::abs(hi));
      EXPECT_TRUE(checked) << "README: card " << t.info.card << ", option " << word << ": " << m->str(0)
                           << " is not a range its reader checks";
    }
  }
}

}  // namespace
