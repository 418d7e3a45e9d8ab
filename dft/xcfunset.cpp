// Density-functional selection: XCFunSet, RdUserXC and the XCCoef record.
#include "dft/xcfunset.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/listread.h"
#include "framework/optcheck.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {

XCCoefRec XCCoef{};

void xccoef_reset() { XCCoef = XCCoefRec{}; }

namespace {

constexpr double kSx = -0.9305257363491002;
constexpr double kSxv = -1.2407009817988002;
constexpr double kCx = -0.7385587663820226;
constexpr double kCxv = -0.9847450218426967;

// Weights of ids 1..22: hf, slater, vwn, vwn5, b88, p86l, p86nl, pw91x,
// pw91l, pw91nl, lyp, optx, pbex, pbec; then whether the Slater constants
// take the OPTX factor.
struct Row {
  std::array<double, 14> w;
  bool optx_slater;
};
constexpr std::array<Row, 22> kRows = {{
    {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},                   // 1 hfs
    {{0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},                   // 2 svwn
    {{0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},                   // 3 svwn5
    {{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},                   // 4 hfb
    {{0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},                   // 5 bvwn
    {{0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},                   // 6 bvwn5
    {{0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, false},                   // 7 bp86
    {{0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0}, false},                   // 8 bpw91
    {{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}, false},                   // 9 blyp
    {{0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, false},                   // 10 bvp86
    {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, true},                    // 11 optx
    {{0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, true},                    // 12 ovwn
    {{0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, true},                    // 13 ovwn5
    {{0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0}, true},                    // 14 op86
    {{0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0}, true},                    // 15 opw91
    {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}, true},                    // 16 olyp
    {{0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}, false},                   // 17 pw91
    {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, false},                   // 18 pbe
    // 19 o3lyp: 0.9262 Slater in total, as published; the OPTX factor on
    // the constants would count OPTX's local part twice.
    {{0.1161, 0.9262, 0, 0.19, 0, 0, 0, 0, 0, 0, 0.81, 0.8133, 0, 0}, false},
    {{0.2, 0.8, 0.19, 0, 0.72, 0, 0, 0, 0, 0, 0.81, 0, 0, 0}, false},      // 20 b3lyp
    {{0.2, 0.8, 0, 0, 0.72, 0, 0, 0, 1, 0.81, 0, 0, 0, 0}, false},         // 21 b3pw91
    {{0.05, 0.95, 0, 0.19, 0.72, 0, 0, 0, 0, 0, 0.81, 0, 0, 0}, false},    // 22 wah
}};

// Exact-exchange fractions of the B97 family, ids 24..27.
constexpr std::array<double, 4> kB97Hf = {0.1943, 0.21, 0.21, 0.0};

// The 14 weights in storage order.
constexpr std::array<double XCCoefRec::*, 14> kWeights = {
    &XCCoefRec::hf,    &XCCoefRec::slater, &XCCoefRec::vwn,    &XCCoefRec::vwn5, &XCCoefRec::b88,
    &XCCoefRec::p86l,  &XCCoefRec::p86nl,  &XCCoefRec::pw91x,  &XCCoefRec::pw91l,
    &XCCoefRec::pw91nl, &XCCoefRec::lyp,   &XCCoefRec::optx,   &XCCoefRec::pbex, &XCCoefRec::pbec};
double& weight(int k) { return XCCoef.*kWeights[std::size_t(k)]; }

void set_constants(bool optx) {
  const double f = optx ? kOptxSlater : 1.0;
  XCCoef.sx = kSx * f;
  XCCoef.sxv = kSxv * f;
  XCCoef.cx = kCx * f;
  XCCoef.cxv = kCxv * f;
}

// Keys of the "$user" line in test order ("xvwn5" before "xvwn") and the
// weight each sets (index into the storage order).
struct UserKey {
  std::string_view key;
  int field;
};
constexpr std::array<UserKey, 14> kUserKeys = {{{"ax", 0},
                                                {"xs", 1},
                                                {"xvwn5", 3},
                                                {"xvwn", 2},
                                                {"xb88", 4},
                                                {"xp86l", 5},
                                                {"xp86nl", 6},
                                                {"xpw91x", 7},
                                                {"xpw91l", 8},
                                                {"xpw91nl", 9},
                                                {"xlyp", 10},
                                                {"xoptx", 11},
                                                {"xpbex", 12},
                                                {"xpbec", 13}}};

// Labels of the user block, in print order, with the weight each shows.
constexpr std::array<UserKey, 14> kUserLabels = {{{" HF exchange:      ", 0},
                                                  {" Slater exchange:  ", 1},
                                                  {" B88 exchange:     ", 4},
                                                  {" OPTX exchange:    ", 11},
                                                  {" VWN correlation:  ", 2},
                                                  {" VWN5 correlation: ", 3},
                                                  {" P86 Local correlation: ", 5},
                                                  {" P86 Nonlocal correlation: ", 6},
                                                  {" PW91 Nonlocal exchange: ", 7},
                                                  {" PW91 Local correlation: ", 8},
                                                  {" PW91 Nonlocal correlation: ", 9},
                                                  {" PBE Nonlocal exchange: ", 12},
                                                  {" PBE correlation: ", 13},
                                                  {" LYP correlation:  ", 10}}};

constexpr int kUserCols = 80;
// Largest weight taken: the functionals' own coefficients are of order 1,
// and a huge weight overflows the exchange-correlation sums.
constexpr double kUserMaxWeight = 10.0;

std::string user_key_list() {
  std::string keys;
  for (const UserKey& k : kUserKeys) keys += (keys.empty() ? "" : " ") + std::string(k.key);
  return keys;
}

// Every word after "$user" must begin with a key of the table: a misspelt
// key, or a line without any, would run another functional without a
// word. A word is a key, one separator and the value up to the next blank,
// as the scan below reads it; blanks and commas stand between words.
void check_user_words(std::string_view line) {
  int keys = 0;
  std::size_t p = 5;
  while (p < line.size()) {
    if (line[p] == ' ' || line[p] == ',') {
      ++p;
      continue;
    }
    std::size_t k = p;
    while (k < line.size() && std::isalnum(static_cast<unsigned char>(line[k]))) ++k;
    const std::string_view key = line.substr(p, k - p);
    if (std::none_of(kUserKeys.begin(), kUserKeys.end(), [&](const UserKey& u) { return u.key == key; })) {
      const std::size_t e = line.find(' ', p);
      fatalerr(13, "scfmain",
               "user-defined functional: \"" + std::string(line.substr(p, e == line.npos ? e : e - p)) +
                   "\" on the $user line is not a known key (keys: " + user_key_list() + ")");
    }
    ++keys;
    p = k + 1;  // the separator
    while (p < line.size() && line[p] != ' ') ++p;
  }
  if (keys == 0)
    fatalerr(13, "scfmain", "user-defined functional: the $user line gives no weight (keys: " +
                                user_key_list() + ")");
}

}  // namespace

void RdUserXC(int inp) {
  std::string line;
  io::read_cols(inp, line, kUserCols);  // the deck's end leaves a blank line
  lowcase(line, kUserCols);
  if (line.compare(0, 5, "$user") != 0)
    fatalerr(13, "scfmain", "user-defined functional and no coefficients found");
  check_user_words(std::string_view(line).substr(0, kUserCols));
  // Columns c are 1-based: line[c - 1].
  for (int c = 6; c <= kUserCols - 1; ++c) {
    const std::string_view rest = std::string_view(line).substr(std::size_t(c - 1));
    for (const UserKey& k : kUserKeys) {
      if (rest.substr(0, k.key.size()) != k.key) continue;
      const int first = c + int(k.key.size()) + 1;  // the separator is skipped
      int blank = 0;
      for (int b = first; b <= kUserCols && blank == 0; ++b)
        if (line[std::size_t(b - 1)] == ' ') blank = b;
      if (blank == 0) break;  // no blank at or before column 80: ignored
      ListReader rd(std::string_view(line).substr(std::size_t(first - 1),
                                                  std::size_t(blank - first + 1)));
      double v = 0.0;
      if (rd.next_real(v) != 0)
        fatalerr(13, "scfmain",
                 "user-defined functional: missing or unreadable value of key " +
                     std::string(k.key));
      if (!(std::abs(v) <= kUserMaxWeight))
        fatalerr(13, "scfmain",
                 "user-defined functional: the weight " + option_value_text(v) + " of key " +
                     std::string(k.key) + " is outside the accepted range -10 to 10");
      weight(k.field) = v;
      break;
    }
  }
  if (XCCoef.vwn != 0.0 && XCCoef.vwn5 != 0.0)
    fatalerr(13, "scfmain",
             "user-defined functional: keys xvwn and xvwn5 cannot both be non-zero");
}

void XCFunSet(int inp, int iout, int id, double& xfac) {
  if (id < 1 || id > kNumFunctionals)
    fatalerr(1, "Setting DFT functional", "Undefined Density Functional - Contact XAL");
  if (id > kUserFunctional) {
    XCCoef.hf = kB97Hf[std::size_t(id - kUserFunctional - 1)];
    xfac = XCCoef.hf;
    return;
  }
  if (id == kUserFunctional) {
    set_constants(false);
    for (int k = 0; k < 14; ++k) weight(k) = 0.0;
    XCCoef.slater = 1.0;
    RdUserXC(inp);
    io::write_line(iout, fmt::ld({"  User-defined density functional:"}));
    for (const UserKey& l : kUserLabels)
      if (weight(l.field) != 0.0) io::write_line(iout, fmt::ld({l.key, weight(l.field)}));
    xfac = XCCoef.hf;
    return;
  }
  const Row& r = kRows[std::size_t(id - 1)];
  set_constants(r.optx_slater);
  for (int k = 0; k < 14; ++k) weight(k) = r.w[std::size_t(k)];
  xfac = XCCoef.hf;
}

}  // namespace xal
