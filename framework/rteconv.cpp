// Route-line deck converter and its option reader.
//
// Columns in comments are 1-based; the code indexes the 80-column line
// buffers from 0.
#include "framework/rteconv.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/listread.h"
#include "framework/optcard.h"
#include "framework/optread.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr int kLine = 80;     // line buffer and card width
constexpr int kText = 256;    // text value width
constexpr int kWord = 4;      // option word width
constexpr int kScratch = 1;   // unit for readop2's one-line files, then the .xal file

// Route option table: words and value kinds (0 none, 1 integer, 11 real,
// 21 text), the enum giving each word its 0-based table position.
enum RouteOpt {
  kSp, kForc, kOpt, kFreq, kNmr, kMp2, kDyna, kPop, kSymm, kX10,
  kGeom, kNosy, kUnit, kGues, kScf, kScfc, kVshi, kCoor, kOptc, kTs,
  kMaxd, kGdii, kTime, kMaxc, kTemp, kStep, kTest, kFile, kX29, kCard, kNopt
};
constexpr OptTable<kNopt> kRouteTable{
    "sp  forcopt freqnmr mp2 dynapop symmxxxxgeomnosyunitguesscf scfcvshicooroptcts  "
    "maxdgdiitimemaxctempsteptestfilexxxxcard",
    {0, 0, 21, 0, 0, 0, 0, 21, 11, 0, 21, 0, 21, 21, 21, 1, 11, 21, 1, 0,
     1, 1, 1, 1, 11, 1, 0, 21, 0, 0}};

bool read80(int unit, std::string& line) { return io::read_cols(unit, line, kLine) == 0; }

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }


// The union of the options of all route lines.
struct RouteOptions : OptCard<RouteOpt, kNopt> {
  std::string trimmed(RouteOpt m) const { return rtrim(text(m)); }
  std::string word4(RouteOpt m) const { return rtrim(pad(text(m), kWord)); }
};

// Runs one route line through readop2 on a fresh scratch file and merges
// what it found: a later line's value replaces an earlier one. Text values
// are lower-cased, except the geometry file name, which keeps its case.
void route_line_options(const std::string& text, RouteOptions& all) {
  io::OpenSpec spec;
  spec.status = io::Status::Scratch;
  if (io::open(kScratch, "", spec) != 0)
    fatalerr(1, "rteconv", "cannot open a scratch file on unit 1", kScratch, 0);
  io::write_line(kScratch, rtrim(text.substr(0, std::min<std::size_t>(text.size(), kLine))));
  io::rewind(kScratch);
  OptCard<RouteOpt, kNopt> line;
  readop2(kScratch, kNopt, kRouteTable.words, kRouteTable.kinds, line.ival, line.rval, line.cval,
          line.found);
  io::close(kScratch, true);
  for (std::size_t m = 0; m < std::size_t(kNopt); ++m) {
    if (!line.found[m]) continue;
    all.found[m] = 1;
    for (std::size_t k = 0; k < 3; ++k) {
      all.ival[3 * m + k] = line.ival[3 * m + k];
      all.rval[3 * m + k] = line.rval[3 * m + k];
    }
    all.cval[m] = (int(m) == kFile) ? line.cval[m] : lower(line.cval[m]);
  }
}

// A decimal count left-justified in a field of w columns.
std::string count_field(int v, int w) { return pad(ltrim(fmt::I(v, w)), std::size_t(w)); }

// Text trimmed of trailing blanks, at least one character.
std::string trim1(std::string_view s) {
  std::string t = rtrim(s);
  return t.empty() ? std::string(" ") : t;
}

}  // namespace

void readop2(int unit, int nopt, std::string_view words, std::span<const int> types,
             std::span<int> ivals, std::span<double> rvals, std::span<std::string> cvals,
             std::span<int> found) {
  OptionPolicy how;
  how.routine = "readop2";
  how.card = "route line";
  how.line_len = kLine;
  how.unknown_fatal = false;
  how.short_keeps_cont = false;
  read_options(unit, nopt, words, types, ivals, rvals, cvals, found, how);
}

void rteconv(int inp, const std::string& input_path) {
  // The working deck, each line as its first 80 columns.
  io::rewind(inp);
  std::vector<std::string> deck;
  for (std::string line; read80(inp, line);) deck.push_back(line);
  io::rewind(inp);

  // 1. Stop word: "conv" inside the first word of a line that starts in
  // column 1.
  bool stop = false;
  for (const std::string& line : deck) {
    if (line[0] == ' ') continue;
    const std::string low = lower(line);
    const std::size_t end = std::min<std::size_t>(low.find(' '), kLine);
    for (std::size_t c = 0; c < end && !stop; ++c) stop = low.compare(c, 4, "conv") == 0;
    if (stop) break;
  }

  // 2. A route-line deck has a line beginning "#" before any "$" line.
  std::size_t route = deck.size();
  for (std::size_t i = 0; i < deck.size(); ++i) {
    const std::size_t c = deck[i].find_first_not_of(' ');
    if (c == std::string::npos) continue;
    if (deck[i][c] == '$') break;
    if (deck[i][c] == '#') {
      route = i;
      break;
    }
  }
  if (route == deck.size()) return;

  // Left-justified copies of the lines in their own case and in lower case.
  auto orig = [&](std::size_t i) { return pad(ltrim(deck[i]), kLine); };
  auto low = [&](std::size_t i) { return lower(orig(i)); };

  // 3. Header: the lines ahead of the route line.
  bool has_mem = false, has_chk = false, has_rwf = false;
  std::int64_t mem = 0;
  std::string chk, rwf;
  for (std::size_t i = 0; i < route; ++i) {
    const std::string o = orig(i), l = low(i);
    if (starts(l, "%mem=")) {
      const std::string rest = rtrim(o.substr(5));
      ListReader rd(rest);
      std::int64_t v = 0;
      if (rd.next_int64(v) != 0 || v < 0)
        fatalerr(1, "rteconv", "%mem= value is not a non-negative integer: " + trim(rest));
      mem = v > 2000 ? v / 1000000 + 1 : v;
      // The memory card reads at most 2000 (million words); a larger count
      // would be taken as words and give a tiny pool.
      if (mem > 2000)
        fatalerr(1, "rteconv",
                 "%mem= value " + std::to_string(v) +
                     " words is more than the largest work pool a memory card asks for "
                     "(2000 million words)");
      has_mem = true;
    } else if (starts(l, "%chk=")) {
      chk = trim(o.substr(5));
      has_chk = true;
    } else if (starts(l, "%rwf=")) {
      rwf = trim(o.substr(5));
      has_rwf = true;
    } else if (!blank(l)) {
      warnmsg("rteconv", "line ahead of the route line ignored: " + rtrim(o));
    }
  }

  // 4. Route line: "#" or "#p", then the method/basis word.
  const std::string rl = low(route), ro = orig(route);
  const std::string print = rl[1] == 'p' ? " PRINT=3" : "        ";
  std::size_t b = rl[1] == 'p' ? 3 : 2;  // column 4 or 3
  b = std::min<std::size_t>(rl.find_first_not_of(' ', b), kLine);
  const std::size_t e = std::min<std::size_t>(rl.find(' ', b), kLine);
  const std::string word = rl.substr(b, e - b);
  const std::size_t slash = word.find('/');
  std::string method = pad(word.substr(0, slash), 15);
  const std::string basis =
      pad(slash == std::string::npos ? std::string() : word.substr(slash + 1), 15);
  if (method[0] == 'r' || method[0] == 'u') method = pad(method.substr(1), 15);
  const bool dft = !((starts(method, "mp") || starts(method, "hf")) && !starts(method, "hfs"));
  const std::string dftf = pad(dft ? " DFTP=" + method.substr(0, 14) : "", 20);

  // 5. Route options of the route line and of the lines up to a blank one.
  RouteOptions opt;
  route_line_options("card " + ro.substr(e), opt);
  if (starts(method, "mp2")) opt.found[kMp2] = 1;
  std::size_t i = route + 1;
  for (; i < deck.size() && !blank(deck[i]); ++i) route_line_options(rtrim(orig(i)), opt);
  if (i >= deck.size())
    fatalerr(1, "rteconv", "route section not closed by a blank line before the end of the deck");
  ++i;
  const std::string shift =
      pad(opt.given(kVshi) ? " LVSH=" + ltrim(fmt::F(opt.r(kVshi), 6, 2)) : "", 20);

  // 6. Title section, then the charge and the multiplicity (free format,
  // over as many lines as they take).
  std::string title, textline;
  int ntitle = 0;
  for (; i < deck.size() && !blank(deck[i]); ++i, ++ntitle) {
    if (ntitle == 0)
      title = rtrim(orig(i));
    else
      textline = rtrim(deck[i]);
  }
  ++i;
  int charge = 0, mult = 0, got = 0;
  for (; i < deck.size() && got < 2; ++i) {
    ListReader rd(deck[i]);
    while (got < 2) {
      int v = 0;
      const int st = rd.next_int(v);
      if (st < 0) break;
      if (st > 0)
        fatalerr(1, "rteconv",
                 "charge and multiplicity expected as two integers: " + rtrim(deck[i]));
      (got++ == 0 ? charge : mult) = v;
    }
  }
  if (got < 2)
    fatalerr(1, "rteconv", "route-line deck ends before the charge and multiplicity");
  if (mult < 1 || mult > 9 || charge < -999 || charge > 9999)
    fatalerr(1, "rteconv", "charge or multiplicity out of range", charge, mult);

  // 7. The native cards.
  std::vector<std::string> cards;
  auto card = [&](std::string c) { cards.push_back(std::move(c)); };
  if (has_mem) card("%MEM=" + std::to_string(mem));
  if (has_chk)
    card("FILE SAVE=" + chk + " CHK=" + chk + (has_rwf ? " SCR=" + rwf : ""));
  else if (has_rwf)
    card("FILE  SCR=" + rwf);
  card("TITLE=" + trim1(title));
  if (ntitle >= 2 && !blank(textline)) card("TEXT " + textline);

  // Geometry card: A20, F8.6, A8, A4, A6, I1, 1X, A4, 1X, A80.
  std::string style = opt.given(kGeom) ? lower(pad(opt.trimmed(kGeom), 4)) : "ZMAT";
  if (style == "cart") style = "xal ";
  const bool zmat = !opt.given(kGeom) || style == "zmat";
  const double symm = opt.given(kNosy) ? 0.0 : opt.given(kSymm) ? opt.r(kSymm) : 0.00001;
  const std::string ustr = opt.trimmed(kUnit);
  const std::string units = (starts(ustr, "au") || starts(ustr, "bohr")) ? "bohr" : "    ";
  const std::string filef = opt.given(kFile) ? " FILE=" + opt.trimmed(kFile) : "";
  card("GEOM=" + style + " GEOP SYMM=" + fmt::F(symm, 8, 6) + " CHARge=" + fmt::I(charge, 4) +
       " MULT=" + fmt::I(mult, 1) + " " + units + " " + pad(filef, kLine));

  // The molecule: lower case, blank lines dropped; the first blank line (or
  // "variable..." line) of a Z-matrix gives the VARIABLES card.
  if (!opt.given(kFile)) {
    bool first_blank = true;
    for (; i < deck.size(); ++i) {
      const std::string l = low(i);
      if (starts(l, "conv")) continue;
      if (blank(l) || starts(l, "variable")) {
        if (first_blank && zmat) card("VARIABLES");
        first_blank = false;
        continue;
      }
      card(rtrim(l));
    }
  }

  // Preliminary 3-21G step, then the basis and the guess.
  std::string guess = opt.word4(kGues);
  if (!(starts(basis, "sto") || starts(basis, "3-") || starts(basis, "min") ||
        starts(basis, "semi") || (opt.given(kGues) && guess == "read"))) {
    card("BASIS=3-21G");
    card("SCF ITER=6 " + dftf + shift);
    guess = "read";
  }
  card("BASIS=" + basis + print);
  if (opt.given(kGues) && !starts(basis, "semi")) card("GUESS=" + guess);

  // Optimisation: a value of "opt" is the TYPE; "ts" alone means TYPE=ts.
  const bool has_opt = opt.given(kOpt), has_dyna = opt.given(kDyna);
  if (has_opt) {
    std::string type = opt.word4(kOpt);
    bool ts = opt.given(kTs);
    if (!type.empty()) ts = true;
    if (type.empty()) type = "ts";
    const std::string coor = opt.given(kCoor) ? pad(" COOR=" + opt.word4(kCoor), 10) : "";
    const std::string typef = ts ? pad(" TYPE=" + type, 10) : "";
    const std::string optc = opt.given(kOptc) ? pad(" OPTC=" + ltrim(fmt::I(opt.i(kOptc), 4)), 10)
                                            : "";
    card("OPTI" + trim1(coor) + trim1(typef) + trim1(optc) + print);
  }
  if (has_dyna) {
    const std::string step = opt.given(kTime) ? count_field(opt.i(kTime), 10) : pad("", 10);
    const std::string maxc =
        opt.given(kMaxc) ? pad(ltrim(fmt::I(opt.i(kMaxc), 6)), 10) : pad("", 10);
    const std::string temp =
        opt.given(kTemp) ? pad(ltrim(fmt::F(opt.r(kTemp), 5, 0)), 10) : pad("", 10);
    card("DYNA STEP=" + step + " MAXC=" + maxc + " TEMP=" + temp);
  }

  if (!has_opt && !has_dyna) {
    std::string thre;
    if (!(opt.given(kForc) || opt.given(kFreq) || opt.given(kNmr) || opt.given(kMp2) ||
          starts(opt.trimmed(kScf), "tigh"))) {
      card("INTE THRE=7,9");
      thre = " THRE=4";
    }
    const std::string iter = opt.given(kScfc) ? " ITER=" + count_field(opt.i(kScfc), 4) : "";
    card("SCF LOCA=PIPEK" + rtrim(iter) + " " + thre + " " + rtrim(dftf) + rtrim(shift));
    if (opt.given(kForc)) card("FORCE");
  } else {
    card("SCF LOCA=PIPEK" + print + (dft ? dftf : ""));
    card("FORCE");
    if (has_dyna && opt.given(kNmr)) card("NMR");
    card("JUMP");
    if (has_opt) card("GEOM GEOP");
  }

  if (opt.given(kPop) && !has_dyna) {
    const std::string pop = opt.word4(kPop);
    card(starts(pop, "nbo") ? "NBO" : "POP=" + pop);
  }
  if (opt.given(kNmr) && !has_dyna) card("NMR" + print);
  if (opt.given(kMp2))
    card(opt.given(kMaxd) ? "MP2 MAXD=" + count_field(opt.i(kMaxd), 10) + print : "MP2" + print);
  if (opt.given(kFreq)) {
    // The step is in units of 0.0001 angstrom; the card takes bohr.
    card(opt.given(kStep)
             ? "NUMH FDSTep=" + pad(ltrim(fmt::F(opt.i(kStep) * 0.00018897269, 10, 6)), 10)
             : "NUMH");
    card("GEOM NOORient Print=1");
    card("SCF " + dftf);
    card("FORCe");
    card("JUMP");
    card("GEOM print=1");
    card("FREQ");
  }

  // 8. Installation: the .xal file and the working deck get the same cards,
  // each cut to 80 columns, left-justified and trimmed.
  const std::string xalname = getchtrim(key::jobname) + ".xal";
  std::error_code ec;
  const bool xal_is_input = !input_path.empty() && std::filesystem::exists(xalname, ec) &&
                            std::filesystem::equivalent(input_path, xalname, ec);
  if (xal_is_input) {
    warnmsg("rteconv", "  WARNING: the converted deck is not written to " + xalname +
                           ": it is the input deck");
  } else {
    io::OpenSpec spec;
    spec.status = io::Status::Replace;
    if (io::open(kScratch, xalname, spec) != 0)
      fatalerr(1, "rteconv", "cannot open " + xalname, kScratch, 0);
  }
  io::rewind(inp);
  for (const std::string& c : cards) {
    const std::string line = rtrim(ltrim(pad(c, kLine)));
    if (!xal_is_input) io::write_line(kScratch, line);
    io::write_line(inp, line);
  }
  io::endfile(inp);
  if (!xal_is_input) io::close(kScratch);
  io::rewind(inp);
  deck_rewritten(xal_is_input ? input_path : xalname);
  if (!stop) return;
  const int iout = getivalf(key::iout);
  io::write_line(iout, "Tamsel style input converter found CONV keyword");
  io::write_line(iout, "Only input conversion was done, XAL input is in " + xalname);
  io::flush(iout);
  throw Termination{0, ""};
}

}  // namespace xal
