/*
 * Connects the program to an analysis kit reached through one process-wide pointer, with a
 * built-in fallback when none is installed. The run of the card copies the deck block to a scratch
 * file, points the kit's input unit at it and hands the kit the free part of the memory pool. File
 * naming, opening and closing work on the state held inside the current kit. A search for a free
 * name in nboopen may replace the base name there, and later calls of nbofname then build their
 * names from the new base.
 */
#include "properties/population/nbo.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal::nbo {

namespace {

constexpr int kNboUnit = 55;
constexpr int kDeckWidth = 80;
constexpr std::size_t kBaseMax = 252, kNameMax = 256;

// The kit linked when no other is installed: its main routine reports
// that the analysis did not run.
class StandIn : public Kit {
 public:
  void run(double*, long long, std::array<int, 10>&) override {
    step_incomplete("", std::string(kNotRun));
  }
  void NBWRIT(const Record&, int, int) override {}
};

StandIn& stand_in() {
  static StandIn k;
  return k;
}
Kit* g_kit = nullptr;

void put(int unit, std::string_view text) { io::write_line(unit, text); }

}  // namespace

std::string Kit::classify(std::string_view word) const {
  // Only the space character is dropped, so "re ad" and "READ" give the same word, while a tab
  // would stay in it.
  std::string w;
  for (char c : upper(word))
    if (c != ' ') w += c;
  return w;
}

Kit& kit() { return g_kit ? *g_kit : stand_in(); }

// The pointer is borrowed: nothing here deletes it, so k must outlive its use. State lives in the
// kit object, so a change of kit also changes the units, base name and flags that the host sees.
Kit* install_kit(Kit* k) {
  Kit* old = g_kit;
  g_kit = k;
  return old;
}

std::string kit_file_name(std::string_view base, int unit) {
  // The sign of the unit is dropped, so -48 and 48 name the same file. A base of 252 characters,
  // the dot and three digits make exactly 256; the last cut acts only on longer unit numbers.
  std::string name = rtrim(base).substr(0, kBaseMax);
  name += "." + std::to_string(unit < 0 ? -unit : unit);
  return name.substr(0, kNameMax);
}

void nbofname(std::string& name, int& len, int unit, int& ratio, int& reclen, bool& err) {
  name = kit_file_name(kit().state.base, unit);
  len = int(rtrim(name).size());
  ratio = 2;
  reclen = 1024;
  err = false;
}

void nboclose(int unit, bool del) { io::close(unit, del); }

void DEBYTE(int I, int b[4]) {
  struct Layout {
    std::int64_t m[4]{};  // place value of the letters A..D
    std::int64_t blank = 0;
  };
  // Worked out once, on the first call, by looking at where the bytes of "ABCD" fall in an
  // integer. On a little-endian machine A is the lowest byte, so m is 1, 256, 65536, 16777216 and
  // blank holds 32 in the upper three bytes.
  static const Layout lay = [] {
    std::uint32_t probe = 0;
    std::memcpy(&probe, "ABCD", 4);
    int pos[4] = {0, 0, 0, 0};
    int p = 0;
    for (std::uint32_t v = probe; v != 0; v /= 256) {
      if (++p > 8) fatalerr(1, "DEBYTE", "limited to integer*8");
      const unsigned c = v % 256;
      if (c >= 'A' && c <= 'D') pos[c - 'A'] = p;
    }
    Layout l;
    for (int k = 0; k < 4; ++k) {
      if (pos[k] == 0) fatalerr(1, "DEBYTE", "error");
      l.m[k] = std::int64_t(1) << (8 * (pos[k] - 1));
    }
    for (int q = 1; q <= 4; ++q)
      if (q != pos[0]) l.blank += std::int64_t(32) << (8 * (q - 1));
    return l;
  }();
  for (int k = 0; k < 4; ++k) {
    // Dividing by the place value and taking the remainder isolates one character. For "ABCD" on a
    // little-endian machine, k = 1 gives 0x42, and b[1] becomes 0x20202042, the letter B and three
    // blanks.
    const std::int64_t q = std::int64_t(I) / lay.m[k];
    const std::int64_t c = q % 256;
    b[k] = static_cast<int>(static_cast<std::uint32_t>(lay.blank + lay.m[0] * c));
  }
}

void nboopen(bool newfiles, bool& err) {
  KitState& s = kit().state;
  bool read = false;
  for (const std::string& w : s.readwords) read = read || kit().classify(w) == "READ";
  if (newfiles && !read) {
    const std::string base = rtrim(s.base).substr(0, kBaseMax);
    // A candidate is free only if neither the primary unit nor a unit of the list, read or write,
    // already has a file under it.
    const auto free_name = [&](const std::string& cand) {
      if (std::filesystem::exists(kit_file_name(cand, s.primary))) return false;
      for (int u : s.units)
        if (std::filesystem::exists(kit_file_name(cand, u))) return false;
      return true;
    };
    std::string cand = base;
    // Tries the plain base first, then base1, base2 and so on up to base999; the next step gives
    // up with err set.
    for (int attempt = 0; !free_name(cand);) {
      if (++attempt > 999) {
        put(s.iprint, "");
        put(s.iprint, " THE SEARCH FOR AN ACCEPTABLE FILENAME HAS FAILED.");
        err = true;
        return;
      }
      cand = base + std::to_string(attempt);
    }
    if (cand != rtrim(s.base)) {
      s.base = cand;
      put(s.iprint, "");
      put(s.iprint, " FILENAME CHANGED TO " + cand.substr(0, 52));
    }
  }
  for (int u : s.units) {
    const std::string name = kit_file_name(s.base, u);
    const int unit = u < 0 ? -u : u;
    // A missing file to read is reported to the kit through err, whereas a file that cannot be
    // created ends the job.
    if (u < 0) {
      if (io::open(unit, name, {io::Status::Old}) != 0) {
        put(s.iprint, "");
        put(s.iprint, " ROUTINE SQFILE COULD NOT FIND FILE " + name);
        err = true;
        return;
      }
    } else if (io::open(unit, name, {io::Status::New}) != 0) {
      fatalerr(1, "nboopen", "cannot create the file " + name + ": " + std::strerror(errno));
    }
  }
  err = false;
}

void nbohook(double*) {}

}  // namespace xal::nbo

namespace xal {

void nborun(int inp) {
  using namespace nbo;
  const long long lcore = getivalf(key::lcore);
  const int iout = getivalf(key::iout);
  KitState& s = kit().state;
  s.inp = inp;
  s.iprint = iout;
  std::string line;
  io::read_line(inp, line);  // the card itself
  // The kit's input file beside the job's scratch files, never the user's
  // <job>.nbo; the job's end removes it however the job ends.
  const std::string path = getchtrim(key::scrf) + ".nbo";
  if (io::open(kNboUnit, path, {io::Status::Replace}) != 0)
    fatalerr(1, "nborun", "cannot open the NBO input file " + path);
  int copied = 0;
  for (;;) {
    const int st = io::read_line(inp, line);
    if (st != 0) {
      // No ENDNBO: back to just after the card, the lines are cards again.
      for (int k = 0; k <= copied; ++k) io::backspace(inp);
      break;
    }
    // The end mark counts only in capitals from the first column; it is consumed but not copied.
    if (line.compare(0, 6, "ENDNBO") == 0) break;
    io::write_line(kNboUnit, pad(line, kDeckWidth));
    ++copied;
  }
  // Written after the copied lines, so the file is not empty even when the block is.
  io::write_line(kNboUnit, " $NBO $END");
  io::rewind(kNboUnit);
  s.inp = kNboUnit;
  std::array<int, 10> opts{};
  opts[9] = 6;
  PoolWord first = 0;
  // A request of zero words serves to learn where the free pool starts and is released at once;
  // the kit then works in the words from there on, lcore - first of them.
  getmem(0, first);
  relmem(1);
  kit().run(pool_doubles(first, 0).data(), lcore - first, opts);
  io::close(kNboUnit, true);
}

}  // namespace xal
