// Job-control cards, deck positioning and the check-file copy.
#include "driver/jobcards.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "driver/deckio.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/optcard.h"
#include "framework/optread.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"

namespace xal {

namespace {

namespace fs = std::filesystem;

// An empty name has to be tested before back(), which is undefined on an empty string; a blank
// name gives "/". Callers append file names directly to the result.
std::string with_slash(std::string dir) {
  dir = rtrim(dir);
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// The comparison is exact, so the caller must pass four characters already in lower case.
bool is_loop_word(std::string_view w) {
  for (std::string_view l : kLoopWords)
    if (w == l) return true;
  return false;
}

// Columns 1-4 of the next record, lower-cased; the iostat of the read.
int read_word(int inp, std::string& word) {
  // A failed read does not stop here; a caller that can run past the end of the deck has to test
  // the returned status.
  const int st = io::read_cols(inp, word, 4);
  lowcase(word, 4);
  return st;
}

namespace file_card {
// The order must match the four-character words packed in the table string below, because the
// enumerators index both that string and the value codes. A new word needs an entry in all three,
// ahead of kWords.
enum Word { kSave, kChk, kScr, kKeep, kBasd, kWords };
constexpr OptTable<kWords> kTable{{.card = "file", .routine = "readfnam"}, "savechk scr keepbasd",
                                  {21, 21, 21, 0, 21}};
}  // namespace file_card

namespace calc_card {
enum Word { kTime, kChec, kMeth, kPrec, kDire, kWords };
// Each code has to agree with the accessor jobparam uses: 11 for time goes with r(), 21 for meth
// with text(), 1 for prec and dire with i(), and 0 for chec, which is tested only with given().
constexpr OptTable<kWords> kTable{{.card = "calc", .routine = "jobparam"}, "timechecmethprecdire",
                                  {11, 0, 21, 1, 1}};
}  // namespace calc_card

namespace cpu_card {
enum Word { kInts, kAccu, kCach, kMemr, kDoub, kWords };
// The packing word is doub/ints integer labels per word: it must be at
// least 1 (it divides the block sizes) and a double takes 8 bytes. The cache
// size times the largest cache factor (1000) must fit a 32-bit count.
constexpr OptionRange kRanges[] = {
    {"ints", 0, 2.0, 8.0, "bytes per integral label"},
    {"doub", 0, 8.0, 16.0, "bytes per double word"},
    {"cach", 0, 1.0, 2000000.0, "integral cache size"},
};
// accu and memr have no entry in kRanges; rdcpucard checks memr itself after scaling. At the upper
// limit for cach, 2000000 times 1000 is 2000000000, just under the 32-bit maximum of 2147483647.
constexpr OptTable<kWords> kTable{{.card = "cpu", .routine = "rdcpucard"}, "intsaccucachmemrdoub",
                                  {1, 1, 1, 1, 1}, kRanges};
}  // namespace cpu_card

}  // namespace

CardOptions card_options_file() { return file_card::kTable.options(); }
CardOptions card_options_calc() { return calc_card::kTable.options(); }
CardOptions card_options_cpu() { return cpu_card::kTable.options(); }

// The order of the steps matters: save changes the job name, which chkcopy then uses for its
// target files and the scratch root takes as an argument. The tapes are opened last, once the
// scratch prefix is settled.
void readfnam(int inp) {
  using namespace file_card;
  OptCard<Word, kWords> o;
  o.read(inp, kTable);
  const int iout = getivalf(key::iout);

  if (o.given(kSave)) {
    const std::string save = rtrim(o.text(kSave));
    drv::lock_save_name(save, "readfnam");
    setchval(key::savf, save);
    setchval(key::jobname, save);
    drv::put(iout, fmt::ld({"Temporary files redefined by user and saved under ", save}));
  }
  if (o.given(kChk)) chkcopy(rtrim(o.text(kChk)));
  if (o.given(kScr)) {
    const std::string dir = with_slash(o.text(kScr));
    drv::put(iout, fmt::ld({"Scratch directory redefined by user as: ", dir}));
    drv::use_scratch_root(dir, getchtrim(key::jobname), "readfnam");
  }
  // This part runs even when the card gives no scr. The probe tests the same prefix that
  // open_tapes receives, so a missing directory ends the job with a message naming it before the
  // tapes are opened.
  const std::string scrf = getchtrim(key::scrf);
  io::set_scratch_prefix(scrf);
  if (!drv::probe(scrf + ".z4S"))
    fatalerr(1, "readfnam",
             "The scratch directory assumed or explicitly specified:" + getchtrim(key::scrdir) +
                 " does not exist");
  drv::open_tapes(scrf);
  if (o.given(kKeep)) setival(key::keep, 1);
  if (o.given(kBasd)) setchval(key::BASDIR, with_slash(o.text(kBasd)));
}

// Copies the files of an earlier job onto the names of the current one, so the job name must be
// final before the call.
void chkcopy(std::string_view name_in) {
  const std::string name = rtrim(name_in);
  const int iout = getivalf(key::iout);
  drv::put(iout, fmt::ld({"Check file used=", name}));
  const std::string job = getchtrim(key::jobname);
  // The .coord file alone decides whether there is a check set. Without it the routine prints a
  // message and returns, and the job goes on.
  if (!io::file_exists(name + ".coord")) {
    drv::put(iout, fmt::ld({"Could not locate checkpoint files ", name}));
    return;
  }
  drv::put(iout, fmt::ld({name + ".coord", " file found; ", "copying it and other check files to ", job}));
  static constexpr const char* kExt[] = {".coord", ".control", ".basis", ".hess", ".mos",
                                         ".mob",   ".sym",     ".grad",  ".deriv", ".zmat"};
  for (const char* ext : kExt) {
    const fs::path from = name + ext, to = job + ext;
    std::error_code ec;
    // Apart from .coord, a check set may be incomplete; an extension that is not there is passed
    // over.
    if (!fs::exists(from, ec)) continue;
    // FILE SAVE=x CHK=x names the same files: never copy a file onto itself.
    if (fs::exists(to, ec) && fs::equivalent(from, to, ec)) continue;
    // Files left under the job name by an earlier run are overwritten. A failed copy is fatal, so
    // the job does not go on with a mixture of old and new files.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
      fatalerr(1, "chkcopy", "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message());
  }
}

void jobparam(int inp) {
  // Set before the card is read, so a card without meth selects "abin" and clears a method chosen
  // by an earlier calc card. The other words keep their stored values when absent.
  setchval(key::meth, "abin");
  using namespace calc_card;
  OptCard<Word, kWords> o;
  o.read(inp, kTable);
  if (o.given(kTime)) setrval(key::time, o.r(kTime));
  if (o.given(kChec)) setival(key::chec, 1);
  if (o.given(kPrec)) setival(key::prec, o.i(kPrec));
  if (o.given(kDire)) setival(key::dire, o.i(kDire));
  // This block has to stay last, because a match returns from the routine and would skip any
  // option handled after it.
  if (o.given(kMeth)) {
    // Padding makes "DFT" into "dft ", the four-character form held in the list.
    std::string w = pad(o.text(kMeth), 4);
    lowcase(w, 4);
    static constexpr std::string_view kMethods[] = {"abin", "molm", "semi", "dft "};
    for (std::string_view m : kMethods) {
      if (w == m) {
        setchval(key::meth, m);
        return;
      }
    }
    fatalerr(1, "jobparam", "unknown option" + pad(o.text(kMeth), 256));
  }
}

// Stores the defaults that a cpu card may replace, so it has to run before rdcpucard; a later call
// would overwrite the card's values. With nslv at 0 the run is serial.
void intdefs() {
  intdefs_record();
  setival(key::ints, 2);
  setival(key::double_, 8);
  setival(key::accu, 15);
  setival(key::cach, 16384);
  setival(key::memr, 32000000);
  setival(key::nslv, 0);
}

void rdcpucard(int inp) {
  using namespace cpu_card;
  OptCard<Word, kWords> o;
  o.read(inp, kTable);
  if (o.given(kInts)) setival(key::ints, o.i(kInts));
  if (o.given(kAccu)) setival(key::accu, o.i(kAccu));
  // The cache size is held both in the key store and in twelcom, and the copies must be changed
  // together.
  if (o.given(kCach)) {
    setival(key::cach, o.i(kCach));
    twelcom.cach = twelcom.cachcard = o.i(kCach);
  }
  if (o.given(kMemr)) {
    std::int64_t v = o.i(kMemr);
    // Values below 2000 are taken as millions: 32 becomes 32000000, while 2000 stays 2000. The
    // product is formed in 64 bits so that the range test sees the true value before it is
    // narrowed to int.
    if (v < 2000) v *= 1000000;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      fatalerr(2, "rdcpucard", "memr value out of range", o.i(kMemr));
    setival(key::memr, int(v));
  }
  if (o.given(kDoub)) setival(key::double_, o.i(kDoub));
  // Integer division: ints=4 alone gives 8/4 = 2, and with doub=16 it gives 4. The limits in
  // kRanges keep the divisor above zero and the quotient at least 1. When neither word is given,
  // intsperw is left as it was.
  if (o.given(kInts)) {
    // The packing word is bytes per integral over bytes per index.
    twelcom.intsperw = (o.given(kDoub) ? o.i(kDoub) : 8) / o.i(kInts);
  } else if (o.given(kDoub)) {
    twelcom.intsperw = o.i(kDoub) / 4;
  }
}

// Moves the deck back so that the next read returns the loop card. It reads the jump card itself
// first, so the deck must stand just before that card.
void jumpcard(int inp) {
  std::string line;
  io::read_cols(inp, line, 80);
  int n = 0;
  ListReader rd(std::string_view(line).substr(5));
  if (rd.next_int(n) == 0 && n >= 1) {
    // One backspace undoes the read of the jump card and n more go up to the target: "jump 3"
    // takes four.
    for (int i = 0; i < n + 1; ++i) io::backspace(inp);
    return;
  }
  // A bare jump searches upwards. The first pass reads the jump card again and raises nest to 1;
  // further jump cards raise it and loop cards lower it, so inner loops cancel out and zero marks
  // the matching loop card.
  int nest = 0, nexam = 0;
  bool path_passed = false;
  std::string w;
  for (;;) {
    // Backspace, read, backspace leaves the deck just before the line examined, a net move of one
    // line up per pass.
    io::backspace(inp);
    read_word(inp, w);
    io::backspace(inp);
    if (w == "jump") ++nest;
    ++nexam;
    if (is_loop_word(w)) {
      // Going upwards, the first path line met is taken as the bare closing card and does not
      // count; the next one is the opening card.
      if (w == "path" && !path_passed) {
        path_passed = true;
      } else if (--nest == 0) {
        return;
      }
    } else if (nexam > 10000) {
      fatalerr(1, "Problem in main DRIVER", "Jump card has no associated jump target", nexam, nest);
    }
  }
}

// Walks the whole deck once, keeping a stack of open loops, and ends the job at the first jump
// card that has no valid target. Loops still open at the end are not refused here; checkloop does
// that. The deck is left rewound.
void check_jumps(int inp) {
  // The loops open at each line: a path loop counts once (its bare closing
  // card is the second path line).
  struct Open {
    std::string word;
    bool closed = false;
  };
  std::vector<Open> open;
  std::vector<std::string> words;  // the card word of every line so far
  std::string line;
  io::rewind(inp);
  auto refuse = [&](const std::string& why) {
    fatalerr(1, "Problem in main DRIVER", "Card jump, " + deck_line_text(inp) + ": " + why);
  };
  while (io::read_cols(inp, line, 80) == 0) {
    std::string w = line.substr(0, 4);
    lowcase(w, 4);
    // Every line is stored, blank ones included, because jumpcard counts records when it goes back
    // n lines.
    words.push_back(w);
    if (w == "path" && !open.empty() && open.back().word == "path" && !open.back().closed) {
      open.back().closed = true;
      continue;
    }
    if (is_loop_word(w)) {
      open.push_back({w});
      continue;
    }
    if (w != "jump") continue;
    const std::string rest = trim(line.substr(4));
    if (rest.empty()) {
      if (open.empty())
        refuse("no loop card (opti, scan, path, dyna, numh, nump) comes before it for it to close");
      // refuse does not return, since fatalerr throws, so the stack holds at least one loop here.
      open.pop_back();
      continue;
    }
    // "jump n": back n lines, onto a loop card.
    int n = 0;
    ListReader rd(rest);
    int after = 0;
    // The second read must report the end of the list, so anything after the count is refused as
    // well as a missing or non-positive count.
    if (rd.next_int(n) != 0 || rd.next_int(after) != -1 || n < 1)
      refuse("\"" + rest + "\" is not a count of lines (a whole number from 1 to the lines before the card)");
    // This is the index of the jump card itself. For a jump on the fifth line it is 4, so "jump 2"
    // looks at words[2], the third line, and a count above 4 is refused.
    const std::size_t at = words.size() - 1;
    if (std::size_t(n) > at)
      refuse("goes back " + std::to_string(n) + " lines, but only " + std::to_string(at) +
             " lines come before it");
    const std::string& target = words[at - std::size_t(n)];
    if (!is_loop_word(target))
      refuse("goes back " + std::to_string(n) + " lines to \"" + rtrim(target) +
             "\", which is not a loop card (opti, scan, path, dyna, numh, nump)");
    if (!open.empty()) open.pop_back();
  }
  io::rewind(inp);
}

// Skips forward past the jump card that closes the current loop. nest starts at 1 for that loop,
// whose opening card must already have been read; on return the next read gives the line after the
// jump.
void seekjump(int inp) {
  int nest = 1;
  bool path_passed = false;
  std::string w;
  for (;;) {
    if (read_word(inp, w) != 0)
      fatalerr(2, "Problem in main DRIVER", "Unable to find matching JUMP line in input deck!");
    // The first path line met is passed over without counting, so the closing card of a path loop
    // does not look like a new loop.
    if (w == "path" && !path_passed) {
      path_passed = true;
      continue;
    }
    if (is_loop_word(w)) ++nest;
    if (w == "jump" && --nest <= 0) {
      setival(key::isumscf, 0);
      return;
    }
  }
}

namespace {

// The kind of a loop word: loops of one kind cannot run one inside the
// other ("path" counts as "scan").
std::string_view loop_kind(std::string_view w) { return w == "path" ? "scan" : w; }

// Does the geometry card on `line` ("geom" or "nucl") take the z-matrix
// style? Its style is the value of styl=, else nucl=, else geom=.
bool zmat_geometry_card(const std::string& line) {
  std::string style[3];  // geom, nucl, styl
  int pos = 1, nc = 0, eq = 0;
  std::string word, value;
  for (;;) {
    Rdword(line, pos, 80, word, 4, nc, eq);
    if (nc == 0) break;
    lowcase(word, 4);
    // A word without "=" carries no value. For the others the value must be read here, or the next
    // pass would take it for a keyword.
    if (!eq) continue;
    int vn = 0, veq = 0;
    Rdword1(line, pos, 80, value, 256, vn, veq);
    const int k = word == "geom" ? 0 : word == "nucl" ? 1 : word == "styl" ? 2 : -1;
    if (k >= 0) style[k] = lower(trim(value));
  }
  const std::string& s = !style[2].empty() ? style[2] : !style[1].empty() ? style[1] : style[0];
  // Only the first four characters count, so "zmatrix" also matches. An empty value counts as not
  // given and falls through to the next keyword in the order.
  return s.compare(0, 4, "zmat") == 0;
}

}  // namespace

// Checks one loop from its opening card to its matching jump, with inner loops on a stack, before
// the loop runs. The deck must stand just before the loop card and is put back there on success.
void checkloop(int inp) {
  struct Open {
    std::string word, text;
    bool closed = false;  // a path loop: its bare closing card seen
  };
  std::string text;
  io::read_cols(inp, text, 80);
  text = rtrim(trim(text));
  std::string first = lower(text.substr(0, 4));
  std::vector<Open> open{{first, text}};
  int nread = 1;
  bool front_zmat = false;  // a z-matrix geometry card in the loop's own body
  auto refuse = [&](int num, const std::string& why) {
    fatalerr(num, "Problem in main DRIVER", "The " + first + " card \"" + text + "\" " + why);
  };
  std::string line;
  while (!open.empty()) {
    if (io::read_cols(inp, line, 80) != 0)
      refuse(4, "opens a loop that no jump card closes: a jump card must follow the cards the loop repeats");
    ++nread;
    std::string w = line.substr(0, 4);
    lowcase(w, 4);
    // Only cards directly in the outer loop count; a z-matrix geometry inside an inner loop leaves
    // the flag alone.
    if (open.size() == 1 && (w == "geom" || w == "nucl") && zmat_geometry_card(line)) front_zmat = true;
    if (w == "jump") {
      if (open.back().word == "path" && !open.back().closed)
        refuse(6, "opens a path loop whose jump card comes before its closing bare path card: the loop is "
                  "path, the energy and force cards, path, jump");
      open.pop_back();
      continue;
    }
    // The whole stack is searched, because a clea card in an inner loop is also repeated by an
    // opti loop further out.
    if (w == "clea")
      for (const Open& o : open)
        if (o.word == "opti") {
          const std::string job = getchtrim(key::jobname);
          const std::string inner = &o == &open.front() ? "" : " inside the opti loop \"" + o.text + "\"";
          refuse(7, "opens a loop that holds a clea card" + inner + ": clea removes " + job + ".opt and " + job +
                        ".optchk on every pass, so the optimization would start anew on each one (put clea "
                        "before the opti card)");
        }
    if (!is_loop_word(w)) continue;
    // This test must come before the kind check below, which would refuse the closing path card as
    // a path loop inside itself.
    if (w == "path" && open.back().word == "path" && !open.back().closed) {
      open.back().closed = true;
      continue;
    }
    for (const Open& o : open)
      if (loop_kind(o.word) == loop_kind(w))
        refuse(5, "opens a loop that holds a " + w + " loop (\"" + rtrim(trim(line)) + "\"): " +
                      (w == o.word ? "a loop cannot run inside a loop of its own kind"
                                   : "a scan and a path loop cannot run one inside the other"));
    open.push_back({w, rtrim(trim(line))});
  }
  set_loop_without_zmat_geometry(first, !front_zmat);
  // nread includes the opening card and the final jump, so the same number of backspaces restores
  // the starting position.
  for (int i = 0; i < nread; ++i) io::backspace(inp);
}

// Searches upwards from the card just handled and leaves the deck just before the nearest earlier
// card with that word. A short key is padded, so "scf" is compared as "scf ".
void seekcard(int inp, std::string_view key_in, int len) {
  std::string key = pad(key_in.substr(0, std::size_t(len)), 4);
  lowcase(key, 4);
  if (!io::at_start(inp)) io::backspace(inp);  // over the card just handled
  std::string w;
  for (;;) {
    // Tested before each backspace: at the start of the deck every earlier line has been examined,
    // and the search ends the job.
    if (io::at_start(inp))
      fatalerr(3, "Problem in main DRIVER", "Unable to find matching keyword in input deck!");
    io::backspace(inp);
    if (read_word(inp, w) != 0)
      fatalerr(3, "Problem in main DRIVER", "Unable to find matching keyword in input deck!");
    io::backspace(inp);
    if (w == key) return;
  }
}

void cleanfil(int inp, int& ncycle) {
  const std::string job = getchtrim(key::jobname);
  std::error_code ec;
  // The error code form of remove does not throw, so files that do not exist are no obstacle.
  fs::remove(job + ".opt", ec);
  fs::remove(job + ".optchk", ec);
  std::string line;
  io::read_cols(inp, line, 9);
  lowcase(line, 9);
  // The word must stand in columns 7 to 9, as in "clean all"; only then is the .hess file removed
  // too.
  if (line.substr(6, 3) == "all") fs::remove(job + ".hess", ec);
  // The caller's optimisation cycle counter goes back to zero together with the removed files.
  ncycle = 0;
}

}  // namespace xal
