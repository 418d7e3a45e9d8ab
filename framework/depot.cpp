// Named-value store and its start-up contents.
//
// Three tables (integers, reals, 256-character texts), each a count, the
// values and the 8-character keys, searched linearly in the order the keys
// were first stored. Keys are compared as 8-byte words.
#include "framework/depot.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "framework/fatal.h"
#include "framework/keys.h"

namespace xal {

double numconst[12];
double physconst[13];

namespace {

using Key = std::uint64_t;

// The key as 8 characters: cut, or padded with blanks. Formed in a
// register from fixed-size reads (the integral blocks look keys up on
// every block); byte i of the word is character i.
Key make_key(std::string_view key) {
  constexpr Key blanks = 0x2020202020202020ULL;
  const std::size_t n = key.size() < 8 ? key.size() : 8;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(key.data());
  if constexpr (std::endian::native == std::endian::little) {
    if (n == 8) {
      Key v;
      std::memcpy(&v, p, 8);
      return v;
    }
    Key v = 0;
    if (n >= 4) {
      // Characters 0..3 and n-4..n-1 (the overlap the same in both).
      std::uint32_t lo, hi;
      std::memcpy(&lo, p, 4);
      std::memcpy(&hi, p + n - 4, 4);
      v = Key(lo) | Key(hi) << (8 * (n - 4));
    } else {
      for (std::size_t i = 0; i < n; ++i) v |= Key(p[i]) << (8 * i);
    }
    const Key pad = ~Key(0) << (8 * n);  // n < 8
    return (v & ~pad) | (blanks & pad);
  } else {
    char k[8];
    std::memset(k, ' ', 8);
    std::memcpy(k, key.data(), n);
    Key v;
    std::memcpy(&v, k, 8);
    return v;
  }
}

std::string key_text(Key k) {
  char c[8];
  std::memcpy(c, &k, 8);
  return std::string(c, 8);
}

template <class T, int Cap>
struct Table {
  int count = 0;
  std::array<T, Cap> values{};
  std::array<Key, Cap> keys{};
  static constexpr int kHintBits = 7;
  mutable std::array<int, std::size_t(1) << kHintBits> hints{};  // last entry found per key hash

  // Entry index from 0, -1 when absent. A refused store has raised the
  // count past the capacity before the job stops; the search stays inside
  // the table (the fatal report itself stores its texts).
  // Keys are unique in a table, so a remembered index that still holds the
  // key is its entry; removals only make some hints miss.
  int find(Key k) const {
    const int n = count < Cap ? count : Cap;
    int& h = hints[(k * 0x9E3779B97F4A7C15ULL) >> (64 - kHintBits)];
    if (h < n && keys[std::size_t(h)] == k) return h;
    for (int i = 0; i < n; ++i)
      if (keys[std::size_t(i)] == k) return h = i;
    return -1;
  }
  // Entry of a key to read; a missing key stops the job.
  int need(std::string_view key, std::string_view routine) const {
    const Key k = make_key(key);
    const int i = find(k);
    if (i < 0) fatalerr(1, routine, "no such value exists " + key_text(k), count + 1, count + 1);
    return i;
  }
  // Removes entry i, closing the gap in order.
  void remove(int i) {
    for (int k = i + 1; k < count; ++k) {
      keys[k - 1] = keys[k];
      values[k - 1] = values[k];
    }
    --count;
  }
  // Entry for a store: the existing one, else a new last entry.
  int slot(std::string_view key, std::string_view routine) {
    const Key k = make_key(key);
    const int i = find(k);
    if (i >= 0) return i;
    ++count;
    if (count > Cap) fatalerr(1, routine, "too many values, max=", Cap, count);
    keys[count - 1] = k;
    return count - 1;
  }
};

using Chval = std::array<char, kChvalLen>;

Table<int, kMaxIvals> itab;
Table<double, kMaxRvals> rtab;
Table<Chval, kMaxChvals> ctab;
bool cleared = false;

}  // namespace

void getival(std::string_view key, int& v) { v = itab.values[itab.need(key, "getival")]; }
void getrval(std::string_view key, double& v) { v = rtab.values[rtab.need(key, "getrval")]; }

void getchval(std::string_view key, std::string& out, std::size_t len) {
  const Chval& c = ctab.values[ctab.need(key, "getchval")];
  out.assign(c.data(), len < c.size() ? len : c.size());
  out.resize(len, ' ');
}

void setival(std::string_view key, int v) { itab.values[itab.slot(key, "setival")] = v; }
void setrval(std::string_view key, double v) { rtab.values[rtab.slot(key, "setrval")] = v; }

void setchval(std::string_view key, std::string_view text) {
  Chval& c = ctab.values[ctab.slot(key, "setchval")];
  c.fill(' ');
  std::memcpy(c.data(), text.data(), text.size() < c.size() ? text.size() : c.size());
}

bool trysetchval(std::string_view key, std::string_view text) {
  if (ctab.find(make_key(key)) < 0 && ctab.count >= kMaxChvals) return false;
  setchval(key, text);
  return true;
}

void delival(std::string_view key) {
  const int i = itab.find(make_key(key));
  if (i >= 0) itab.remove(i);
}

void ivalex(std::string_view key, int& flag) { flag = ivalexf(key) ? 1 : 0; }
void rvalex(std::string_view key, int& flag) { flag = rvalexf(key) ? 1 : 0; }
void chvalex(std::string_view key, int& flag) { flag = chvalexf(key) ? 1 : 0; }

int getivalf(std::string_view key) {
  int v;
  getival(key, v);
  return v;
}
double getrvalf(std::string_view key) {
  double v;
  getrval(key, v);
  return v;
}
std::string getchvalf(std::string_view key) {
  std::string s;
  getchval(key, s, kChvalLen);
  return s;
}
bool ivalexf(std::string_view key) { return itab.find(make_key(key)) >= 0; }
bool rvalexf(std::string_view key) { return rtab.find(make_key(key)) >= 0; }
bool chvalexf(std::string_view key) { return ctab.find(make_key(key)) >= 0; }

std::string getchtrim(std::string_view key) {
  std::string s = getchvalf(key);
  const auto e = s.find_last_not_of(' ');
  s.resize(e == std::string::npos ? 0 : e + 1);
  return s;
}

void depot_counts(int& nival, int& nrval, int& nchval) {
  nival = itab.count;
  nrval = rtab.count;
  nchval = ctab.count;
}

void depotclr() {
  if (cleared) return;
  cleared = true;
  itab.count = rtab.count = ctab.count = 0;
}

void depot_reset_for_run() {
  itab = {};
  rtab = {};
  ctab = {};
  cleared = false;
  for (double& x : numconst) x = 0.0;
  for (double& x : physconst) x = 0.0;
}

namespace {

// Input constants of the unit factors (SI), as decimal values.
constexpr long double kPi = 3.141592653589793L;
constexpr long double kHbar = 1.05457266e-34L;    // J s
constexpr long double kC = 299792458.0L;          // m/s
constexpr long double kE = 1.60217733e-19L;       // C
constexpr long double kMe = 9.1093897e-31L;       // kg
constexpr long double kAmu = 1.6605402e-27L;      // kg
constexpr long double kEps0 = 8.854187816e-12L;   // F/m
constexpr long double kAvog = 6.0221367e23L;      // 1/mol
constexpr long double kBolt = 1.380658e-23L;      // J/K
// Squares and the product 4 pi eps0 as the program keeps them (doubles).
constexpr long double kE2 = 2.5669721967659287e-38L;
constexpr long double kHbar2 = 1.1121234952194757e-68L;
constexpr long double k4PiEps0 = 1.1126500558499942e-10L;

// 10 to the power -n by repeated multiplication, as an integer power.
double ten_to_minus(int n) {
  double p = 1.0;
  for (int i = 0; i < (n < 0 ? -n : n); ++i) p *= 10.0;
  return n >= 0 ? 1.0 / p : p;
}

}  // namespace

void depotini() {
  static constexpr struct {
    const char* key;
    double v;
  } kNum[11] = {{"zero", 0.0}, {"half", 0.5}, {"one", 1.0},   {"two", 2.0},
                {"tree", 3.0}, {"four", 4.0}, {"five", 5.0},  {"ten", 10.0},
                {"10+6", 1.0e6}, {"10-8", 1.0e-8}, {"pi", 3.141592653589793}};
  for (int i = 0; i < 11; ++i) {
    numconst[i] = kNum[i].v;
    setrval(kNum[i].key, kNum[i].v);
  }
  int accu;
  getival(key::accu, accu);
  numconst[11] = ten_to_minus(accu);
  setrval(key::acc, numconst[11]);
  setrval(key::time, 1.0e7);

  // Bohr radius (m) and hartree (J) in extended precision.
  const long double a0 = (4.0L * kPi * kEps0 * kHbar2) / (kMe * kE2);
  const long double eh = kE2 / (4.0L * kPi * kEps0 * a0);
  const struct {
    const char* key;
    long double v;
  } units[] = {
      {"hbar", kHbar},
      {"c", kC},
      {"enul", kE},
      {"me", kMe},
      {"amu", kAmu},
      {"eps0", kEps0},
      {"avog", kAvog},
      {"bolt", kBolt},
      {"angs", 1.0e-10L / a0},
      {"deby", 0.39342658L},
      {"cbm", 1.17946332e29L},
      {"ajou", 1.0e-18L / eh},
      {"evol", 0.036749309L},
      {"kcal/mol", 4.184L * 1000.0L / (kAvog * eh)},
      {"kJ/mol", 1000.0L / (kAvog * eh)},
      {"dkel", kBolt / eh},
      {"cmm1", 200.0L * kPi * kHbar * kC / eh},
      {"Hertz", 2.0L * kPi * kHbar / eh},
  };
  for (const auto& u : units) setrval(u.key, static_cast<double>(u.v));
}

void physcon() {
  const long double a0 = kHbar2 * k4PiEps0 / (kMe * kE2);
  const long double eh = kE2 / (kEps0 * 4.0L * kPi * a0);
  const double v[13] = {3.141592653589793,
                        static_cast<double>(1.0e-10L / a0),
                        1.05457266e-34,
                        2.99792458e10,
                        1.60217733e-19,
                        9.1093897e-31,
                        1.6605402e-27,
                        8.854187816e-12,
                        6.0221367e23,
                        1.380658e-23,
                        static_cast<double>(eh),
                        4184.0,
                        8.3144126};
  for (int i = 0; i < 13; ++i) physconst[i] = v[i];
}

void appendw(std::string& text, std::string_view word) {
  const auto wend = word.find(' ');
  const std::string_view w = word.substr(0, wend == std::string_view::npos ? word.size() : wend);
  std::size_t p = text.find(' ');
  if (p == std::string::npos) return;  // no blank: nothing fits
  // The first word and one blank, kept within the text's length.
  for (std::size_t i = 0; i <= w.size() && p + i < text.size(); ++i)
    text[p + i] = i < w.size() ? w[i] : ' ';
}

}  // namespace xal
