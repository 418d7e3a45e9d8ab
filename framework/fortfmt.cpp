// Fortran edit descriptors and the format interpreter.
//
// Decimal rounding: glibc's printf converts the exact binary value correctly
// rounded, ties to even. Ties (the exact binary value halfway between two
// printed decimals, as 0.125 to two decimals) are detected exactly and
// rounded away from zero instead; every other value is already rounded to
// nearest, so 2.675 (stored as 2.67499999...) gives 2.67.
#include "framework/fortfmt.h"

#include "framework/listread.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace xal::fmt {
namespace {

// An overflowed field of unknown or zero width still shows one asterisk.
std::string stars(int w) { return std::string(std::size_t(std::max(w, 1)), '*'); }

// w <= 0 stands for minimal width throughout this file: the text comes back as it is. A text
// longer than w is never cut but becomes asterisks, as in Fortran.
std::string rjust(std::string s, int w) {
  if (w <= 0) return s;
  if (int(s.size()) > w) return stars(w);
  s.insert(0, std::size_t(w) - s.size(), ' ');
  return s;
}

// True when a * 10^p is exactly halfway between two integers (a > 0 finite):
// a*10^p*2 = m * 5^p * 2^(k+p+1) with a = m*2^k, m odd, is an odd integer.
bool is_tie(double a, int p) {
  // frexp gives a fraction in [0.5, 1), so scaling it by 2^53 yields the whole significand as an
  // integer without loss. The trailing zero bits are then moved into k to make m odd.
  int ex = 0;
  double fr = std::frexp(a, &ex);
  auto m = static_cast<std::uint64_t>(std::ldexp(fr, 53));
  int k = ex - 53;
  if (m == 0) return false;
  int t = std::countr_zero(m);
  m >>= t;
  k += t;
  // The product is an odd integer only if no factor of two is left over. For 0.125 and p = 2, m =
  // 1 and k = -3, so the sum is 0 and it is a tie.
  if (k + p + 1 != 0) return false;
  if (p >= 0) return true;
  std::uint64_t f = 1;
  for (int i = 0; i < -p; ++i) {
    // Stopping here keeps f from overflowing; once 5 * f exceeds m, it cannot divide m either. For
    // 25 and p = -1, f becomes 5 and divides 25, so 2.5 is found to be a tie.
    if (f > m / 5) return false;
    f *= 5;
  }
  return m % f == 0;
}

// Adds one unit in the last digit of a decimal string (digits and '.').
void increment(std::string& s) {
  // Works from the right: a 9 turns to 0 and carries on, any other digit absorbs the carry and
  // ends the loop.
  for (std::size_t i = s.size(); i-- > 0;) {
    if (s[i] == '.') continue;
    if (s[i] != '9') {
      ++s[i];
      return;
    }
    s[i] = '0';
  }
  // Every digit was a 9, so the string grows by one: "9.99" becomes "10.00". Callers with a fixed
  // digit count must allow for this.
  s.insert(s.begin(), '1');
}

// |a| rounded half away from zero to d decimals, as "123.456" ("123." for
// d = 0). a finite, a >= 0.
std::string fixed_round(double a, int d) {
  // %f of a double needs at most 310 digits before the point.
  char small[512];
  // The stack buffer serves up to 182 decimals; beyond that the vector holds the text, and buf
  // points at whichever is in use.
  std::vector<char> big;
  std::span<char> buf(small);
  if (std::size_t(d) + 330 > sizeof small) {
    big.resize(std::size_t(d) + 330);
    buf = big;
  }
  std::string s;
  if (a != 0 && is_tie(a, d)) {
    // Exactly halfway: d + 1 decimals print exactly ("...5"); round up.
    int n = std::snprintf(buf.data(), buf.size(), "%.*f", d + 1, a);
    // Leaving out the final 5 truncates the value, and increment then rounds it up: 0.125 to two
    // decimals goes "0.125", "0.12", "0.13". With d = 0, 2.5 goes "2.5", "2.", "2", "3" and gets
    // its point back as "3.".
    s.assign(buf.data(), std::size_t(n) - 1);
    if (s.back() == '.') s.pop_back();
    increment(s);
    if (d == 0) s.push_back('.');
    return s;
  }
  int n = std::snprintf(buf.data(), buf.size(), "%.*f", d, a);
  s.assign(buf.data(), std::size_t(n));
  if (d == 0) s.push_back('.');
  return s;
}

// a > 0 rounded half away from zero to n >= 1 significant digits:
// a ~ 0.digits x 10^x10.
void sig_round(double a, int n, std::string& digits, int& x10) {
  char buf[64 + 400];
  // Reads the digits and exponent back from buf. The printed form has one digit before the point
  // and the result has none, hence the + 1: "1.25e+02" gives "125" and 3.
  auto parse = [&](std::string& dg, int& ex) {
    dg.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
      if (*p != '.') dg.push_back(*p);
    ex = std::atoi(p + 1) + 1;
  };
  // Keeps the printed text within buf.
  n = std::min(n, 400);
  std::snprintf(buf, sizeof buf, "%.*e", n - 1, a);
  parse(digits, x10);
  // A tie at n digits has the exponent printed or, after a carry, one less.
  if (!is_tie(a, n - x10) && !is_tie(a, n - x10 + 1)) return;
  std::snprintf(buf, sizeof buf, "%.*e", n, a);
  int ex = 0;
  std::string d1;
  parse(d1, ex);
  // The second test above can match a tie one digit further on, so it is checked again with the
  // true exponent. 1.25 to one digit gets this far, but prints as "1.2e+00" and keeps its first
  // result, "1".
  if (d1.back() == '5' && is_tie(a, n - ex)) {
    // n + 1 digits print the tie exactly; round it up.
    d1.pop_back();
    increment(d1);
    // A carry out of the top digit adds a digit; the last zero goes and the exponent rises
    // instead. 9.5 to one digit goes "95", "9", "10" and ends as "1" with x10 = 2.
    if (int(d1.size()) > n) {
      d1.pop_back();
      ++ex;
    }
    digits = std::move(d1);
    x10 = ex;
  }
}

// Handles NaN and infinities for the real-number formatters, which call it before any digit work;
// false means v is finite and out is untouched.
bool special(double v, int w, std::string& out) {
  if (std::isnan(v)) {
    out = w <= 0 ? std::string("NaN") : (w >= 3 ? rjust("NaN", w) : stars(w));
    return true;
  }
  if (std::isinf(v)) {
    std::string s = v < 0 ? "-" : "";
    // The long form needs eight characters besides the sign, so minus infinity in width 8 is "
    // -Inf" and in width 9 "-Infinity".
    std::string body = (w <= 0 || w >= int(s.size()) + 8) ? "Infinity" : "Inf";
    out = rjust(s + body, w);
    return true;
  }
  return false;
}

// Fw.d after the scale factor is applied. w = 0: minimal width.
std::string fixed(double v, int w, int d) {
  std::string out;
  if (special(v, w, out)) return out;
  if (d < 0) d = 0;
  std::string s = fixed_round(std::fabs(v), d);
  // A negative value keeps its sign even when it rounds to zero; -0.0 itself
  // prints without one.
  bool neg = v < 0;
  // The zero before the point is optional: drop it only when the field
  // needs the room (and digits remain after the point).
  const bool lead0 = d > 0 && s.size() > 1 && s[0] == '0' && s[1] == '.';
  // With w = 3 and d = 1, -0.5 would need four characters and becomes "-.5"; in width 4 it stays
  // "-0.5".
  if (lead0 && (w == 0 || int(s.size()) + (neg ? 1 : 0) > w)) s.erase(0, 1);
  if (neg) s.insert(s.begin(), '-');
  return rjust(std::move(s), w);
}

// Ew.dEe with scale factor k. letter 'E' or 'D'; e <= 0 means no Ee given.
std::string expo(double v, int w, int d, int e, int k, char letter) {
  std::string out;
  if (special(v, w, out)) return out;
  bool neg = std::signbit(v) && v != 0;
  double a = std::fabs(v);
  if (d <= 0 && k <= 0) d = 0;
  if (k <= -d || k >= d + 2) k = 0;  // outside the range Fortran allows
  // A positive k puts k digits before the point and d - k + 1 after it, d + 1 in all. A k of zero
  // or less puts -k zeros after the point, which leaves d + k digits.
  int nsig = k > 0 ? d + 1 : d + k;
  std::string dg;
  int x10 = 0;
  if (a == 0 || nsig <= 0) {
    dg.assign(std::size_t(std::max(nsig, 0)), '0');
    if (a != 0 && nsig <= 0) {  // E w.0: only the exponent says anything
      sig_round(a, 1, dg, x10);
      dg.clear();
    }
  } else {
    sig_round(a, nsig, dg, x10);
  }
  // The digits stand for 0.digits x 10^x10, and each place the point moves right takes one off the
  // exponent. 1234 prints as 0.1234E+04 with k = 0, d = 4 and as 1.234E+03 with k = 1, d = 3.
  int ev = a == 0 ? 0 : x10 - k;
  std::string mant;
  if (k <= 0) {
    mant = "0.";
    mant.append(std::size_t(-k), '0');
    mant += dg;
  } else {
    mant = dg.substr(0, std::size_t(k)) + "." + dg.substr(std::size_t(k));
  }
  std::string ex;
  int aev = std::abs(ev);
  char sign = ev < 0 ? '-' : '+';
  if (e > 0) {
    std::string num = std::to_string(aev);
    if (int(num.size()) > e) return stars(w);
    ex = std::string(1, letter) + sign + std::string(std::size_t(e) - num.size(), '0') + num;
  } else if (aev <= 99) {
    ex = std::string(1, letter) + sign + (aev < 10 ? "0" : "") + std::to_string(aev);
  } else if (aev <= 999) {
    // A three-digit exponent takes the letter's place, so the field keeps its width: 1e100 with
    // one digit is 0.1+101.
    ex = std::string(1, sign) + std::to_string(aev);
  } else {
    return stars(w);
  }
  std::string s = (neg ? "-" : "") + mant + ex;
  if (w > 0 && int(s.size()) > w && k <= 0) {
    // the zero before the point is optional
    s = (neg ? "-" : "") + mant.substr(1) + ex;
  }
  return rjust(std::move(s), w);
}

// Chooses between the F and E forms by size. The F form leaves blank the columns an exponent would
// fill, so both line up in a table.
std::string general(double v, int w, int d, int e, int k, char letter) {
  std::string out;
  if (special(v, w, out)) return out;
  int nblank = e > 0 ? e + 2 : 4;
  double a = std::fabs(v);
  if (d <= 0) return expo(v, w, d, e, k, letter);
  if (w > 0 && w - nblank < 1) return stars(w);
  if (a == 0) return fixed(v, w - nblank, d - 1) + std::string(std::size_t(nblank), ' ');
  std::string dg;
  int x10 = 0;
  sig_round(a, d, dg, x10);
  // The test uses the exponent after rounding: with d = 4, 9999.6 rounds to 0.1000 x 10^5 and so
  // takes the E form. Within the range, d - x10 decimals keep d significant digits: 3.14159
  // becomes 3.142 and four blanks.
  if (x10 < 0 || x10 > d) return expo(v, w, d, e, k, letter);
  std::string f = fixed(v, w - nblank, d - x10);
  // fixed fills only the narrower number part with asterisks; an overflow must fill all w columns.
  if (f[0] == '*') return stars(w);
  return f + std::string(std::size_t(nblank), ' ');
}

// Iw.m; m < 0 when no .m was given (Iw.0 of zero is an all-blank field).
std::string integer(std::int64_t v, int w, int m) {
  if (v == 0 && m == 0) return std::string(std::size_t(std::max(w, 0)), ' ');
  // Negating as unsigned also works for the most negative 64-bit value, whose magnitude does not
  // fit the signed type.
  std::uint64_t u = v < 0 ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
  std::string s = std::to_string(u);
  // The zeros go in before the sign, so -7 with m = 3 is "-007".
  if (int(s.size()) < m) s.insert(0, std::size_t(m) - s.size(), '0');
  if (v < 0) s.insert(s.begin(), '-');
  return rjust(std::move(s), w);
}

}  // namespace

// A short text is set to the right; a long one keeps its first w characters instead of turning
// into asterisks. A negative w takes the text whole.
std::string A(std::string_view s, int w) {
  if (w < 0) return std::string(s);
  if (int(s.size()) >= w) return std::string(s.substr(0, std::size_t(w)));
  std::string r(std::size_t(w) - s.size(), ' ');
  r += s;
  return r;
}

// An m of 0 counts as not given here, so zero prints as "0"; the blank field comes only from a
// format such as "(i4.0)".
std::string I(std::int64_t v, int w, int m) { return integer(v, w, m > 0 ? m : -1); }

std::string F(double v, int w, int d) { return fixed(v, w, d); }
// Two exponent digits are passed on as no width given, so a three-digit exponent drops its letter
// rather than overflowing to asterisks.
std::string E(double v, int w, int d, int e, int scale) { return expo(v, w, d, e == 2 ? 0 : e, scale, 'E'); }
std::string D(double v, int w, int d) { return expo(v, w, d, 0, 0, 'D'); }
std::string G(double v, int w, int d) { return general(v, w, d, 0, 0, 'E'); }
std::string X(int n) { return std::string(std::size_t(std::max(n, 0)), ' '); }

// ---------------------------------------------------------------- ff

namespace {

enum class Kind { Lit, X, T, TL, Slash, Colon, Scale, Data, Group, Bad };

// One parsed descriptor. n holds the repeat count, the blanks of X, the column of T or the signed
// factor of P; a w or d of -1 means it was not given, which integer() relies on for its m.
struct Node {
  Kind kind = Kind::Lit;
  std::string text;  // literal
  char desc = 0;     // A I F E D G L
  int w = -1, d = -1, e = 0, n = 1;  // n: repeat / count / position
  bool has_w = false;
  std::vector<Node> sub;
};

struct Parsed {
  std::vector<Node> nodes;
  bool ok = true;
};

// Recursive descent over the format text: list reads items up to a closing parenthesis, and item
// calls list again for a nested group. Both advance the shared position i_, and a false from
// either makes the whole format bad.
class Parser {
 public:
  explicit Parser(std::string_view f) : f_(f) {}
  Parsed run() {
    Parsed p;
    skip();
    if (i_ < f_.size() && f_[i_] == '(') {
      ++i_;
      p.ok = list(p.nodes, true);
      skip();
      if (i_ != f_.size()) p.ok = false;
    } else {
      p.ok = false;
    }
    return p;
  }

 private:
  void skip() {
    while (i_ < f_.size() && (f_[i_] == ' ' || f_[i_] == '\t')) ++i_;
  }
  char peek() {
    skip();
    return i_ < f_.size() ? char(std::tolower(static_cast<unsigned char>(f_[i_]))) : '\0';
  }
  bool number(int& v) {
    skip();
    std::size_t s = i_;
    v = 0;
    // Blanks between digits are skipped too, so "1 0x" counts as 10x.
    while (i_ < f_.size() && std::isdigit(static_cast<unsigned char>(f_[i_]))) {
      v = v * 10 + (f_[i_] - '0');
      ++i_;
      skip();
    }
    return i_ > s;
  }
  // Items up to the matching ')'.
  bool list(std::vector<Node>& out, bool top) {
    for (;;) {
      char c = peek();
      if (c == '\0') return false;
      if (c == ')') {
        ++i_;
        return true;
      }
      // Commas are passed over rather than required, so "1pe12.4" reads as a scale factor followed
      // by a data descriptor.
      if (c == ',') {
        ++i_;
        continue;
      }
      if (!item(out)) return false;
    }
  }
  bool item(std::vector<Node>& out) {
    char c = peek();
    int rep = 1;
    bool has_rep = false;
    bool neg = false;
    if (c == '-' || c == '+') {
      neg = c == '-';
      ++i_;
      c = peek();
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      has_rep = number(rep);
      c = peek();
    }
    Node nd;
    if (c == '\'' || c == '"') {
      std::string t;
      if (!scan_quoted(f_, i_, t)) return false;
      nd.kind = Kind::Lit;
      nd.text = t;
      out.push_back(nd);
      return true;
    }
    // Steps past the letter for the cases below; a quoted text is scanned from its opening quote
    // instead.
    ++i_;
    switch (c) {
      case '(':
        nd.kind = Kind::Group;
        nd.n = rep;
        if (!list(nd.sub, false)) return false;
        out.push_back(std::move(nd));
        return true;
      case '/':
        nd.kind = Kind::Slash;
        nd.n = rep;
        out.push_back(nd);
        return true;
      case ':':
        nd.kind = Kind::Colon;
        out.push_back(nd);
        return true;
      case 'x':
        nd.kind = Kind::X;
        nd.n = rep;
        out.push_back(nd);
        return true;
      case 'p':
        if (!has_rep) return false;
        nd.kind = Kind::Scale;
        nd.n = neg ? -rep : rep;
        out.push_back(nd);
        return true;
      // The counted characters are taken as they stand, blanks, quotes and parentheses included.
      // The count is checked against the text left, so it cannot run past the end.
      case 'h': {
        if (!has_rep || i_ + std::size_t(rep) > f_.size()) return false;
        nd.kind = Kind::Lit;
        nd.text = std::string(f_.substr(i_, std::size_t(rep)));
        i_ += std::size_t(rep);
        out.push_back(nd);
        return true;
      }
      case 't': {
        char c2 = peek();
        nd.kind = Kind::T;
        if (c2 == 'l' || c2 == 'r') {
          ++i_;
          // TR moves right just as X does and shares its kind.
          nd.kind = c2 == 'l' ? Kind::TL : Kind::X;
        }
        if (!number(nd.n)) return false;
        out.push_back(nd);
        return true;
      }
      case 's':  // S, SP, SS: sign control, plus signs are not printed
        if (peek() == 'p' || peek() == 's') ++i_;
        return true;
      case 'b':  // BN, BZ: input only
        if (peek() == 'n' || peek() == 'z') ++i_;
        return true;
      case 'a':
      case 'i':
      case 'f':
      case 'e':
      case 'd':
      case 'g':
      case 'l': {
        nd.kind = Kind::Data;
        nd.desc = c;
        nd.n = rep;
        if (std::isdigit(static_cast<unsigned char>(peek()))) {
          nd.has_w = number(nd.w);
          if (peek() == '.') {
            ++i_;
            if (!number(nd.d)) return false;
            if ((c == 'e' || c == 'g') && peek() == 'e') {
              ++i_;
              if (!number(nd.e)) return false;
            }
          }
        }
        // Only A may stand without a width, and then takes the length of its text. The real
        // descriptors also need their decimals: "i5" is accepted, "f8" is not.
        if (!nd.has_w && c != 'a') return false;
        if ((c == 'f' || c == 'e' || c == 'd' || c == 'g') && nd.d < 0) return false;
        out.push_back(nd);
        return true;
      }
      default:
        return false;
    }
  }
  std::string_view f_;
  std::size_t i_ = 0;
};

// is_transparent lets the cache be searched with a string_view, so a format already seen costs no
// string allocation.
struct SvHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Parses each format once and keeps the result, a failed one included. The cache belongs to the
// thread and needs no lock.
const Parsed& parsed(std::string_view format) {
  thread_local std::unordered_map<std::string, Parsed, SvHash, std::equal_to<>> cache;
  auto it = cache.find(format);
  if (it != cache.end()) return it->second;
  // Clearing ends every reference handed out before, so a caller must be done with its Parsed
  // before the next call on the same thread.
  if (cache.size() > 4096) cache.clear();
  return cache.emplace(std::string(format), Parser(format).run()).first->second;
}

// Carries out parsed nodes against the argument list. The argument index, scale factor and current
// record live in the object, so they carry over from one run to the next when the format is
// reused.
class Writer {
 public:
  Writer(const FArg* args, std::size_t n) : args_(args), nargs_(n) {}

  // Runs one pass over nodes; false when output stops.
  bool run(std::span<const Node> nodes) {
    for (const Node& nd : nodes) {
      switch (nd.kind) {
        case Kind::Lit:
          put(nd.text);
          break;
        case Kind::X:
          // Only the column moves; blanks are filled in when something is written further on, so a
          // trailing X adds nothing to the record.
          col_ += std::size_t(nd.n);
          break;
        case Kind::T:
          col_ = std::size_t(std::max(nd.n - 1, 0));
          break;
        case Kind::TL:
          col_ = col_ > std::size_t(nd.n) ? col_ - std::size_t(nd.n) : 0;
          break;
        case Kind::Slash:
          for (int r = 0; r < nd.n; ++r) end_record();
          break;
        case Kind::Colon:
          if (next_ >= nargs_) return false;
          break;
        case Kind::Scale:
          scale_ = nd.n;
          break;
        case Kind::Data:
          for (int r = 0; r < nd.n; ++r) {
            // Output stops at the first data descriptor without an argument, after any literals
            // before it: "('a=',i2,' b=',i2)" with 1 alone gives "a= 1 b=".
            if (next_ >= nargs_) return false;
            put(item(nd, args_[next_++].v));
          }
          break;
        case Kind::Group:
          for (int r = 0; r < nd.n; ++r)
            if (!run(nd.sub)) return false;
          break;
        case Kind::Bad:
          break;
      }
    }
    return true;
  }

  // The last record gets no line end. The text is moved out, so this is the writer's final call.
  std::string finish() {
    out_ += rec_;
    return std::move(out_);
  }
  void end_record() {
    out_ += rec_;
    out_.push_back('\n');
    rec_.clear();
    col_ = 0;
  }
  bool args_left() const { return next_ < nargs_; }
  std::size_t used() const { return next_; }

 private:
  void put(std::string_view s) {
    if (col_ > rec_.size()) rec_.append(col_ - rec_.size(), ' ');
    if (col_ == rec_.size()) {
      rec_ += s;
    } else {
      // After T or TL the text overwrites what is there and may run past the end: "XYZ" at column
      // offset 4 of "abcdef" gives "abcdXYZ".
      rec_.replace(col_, std::min(s.size(), rec_.size() - col_), s);
    }
    col_ += s.size();
  }

  // Formats one argument. A type the descriptor cannot show fills the field with asterisks instead
  // of failing, while an integer is accepted by the real descriptors and converted.
  std::string item(const Node& nd, const Arg& v) {
    const int w = nd.has_w ? nd.w : -1;
    const auto* iv = std::get_if<std::int64_t>(&v);
    const auto* dv = std::get_if<double>(&v);
    const auto* sv = std::get_if<std::string_view>(&v);
    switch (nd.desc) {
      case 'a':
        if (sv) return A(*sv, w);
        return stars(w < 0 ? 1 : w);
      case 'i':
        if (iv) return integer(*iv, w, nd.d);
        return stars(w);
      case 'l':
        if (iv) return A(*iv ? "T" : "F", w);
        return stars(w);
      default:
        break;
    }
    if (sv) return stars(w);
    if (iv && nd.desc == 'g') return integer(*iv, w, -1);
    double x = iv ? double(*iv) : *dv;
    switch (nd.desc) {
      case 'f':
        // For F the scale factor changes the printed value: under 1P, 1.5 in F8.2 prints as 15.00.
        // In the E and D forms it only shifts the point and the exponent makes up for it.
        return fixed(scale_ ? x * std::pow(10.0, scale_) : x, w, nd.d);
      case 'e':
        return expo(x, w, nd.d, nd.e, scale_, 'E');
      case 'd':
        return expo(x, w, nd.d, 0, scale_, 'D');
      case 'g':
        return general(x, w, nd.d, nd.e, scale_, 'E');
      default:
        return stars(w);
    }
  }

  const FArg* args_;
  std::size_t nargs_;
  std::size_t next_ = 0;
  std::string out_, rec_;
  std::size_t col_ = 0;
  int scale_ = 0;
};

}  // namespace

std::string ff(std::string_view format, std::initializer_list<FArg> args) {
  return ff(format, std::span<const FArg>(args.begin(), args.size()));
}

std::string ff(std::string_view format, std::span<const FArg> args) {
  const Parsed& p = parsed(format);
  // A bad format is reported in the returned text itself; nothing is thrown.
  if (!p.ok) return "*** bad format " + std::string(format);
  Writer wr(args.data(), args.size());
  if (!wr.run(p.nodes) || !wr.args_left()) return wr.finish();
  // Format reversion: restart at the last top-level group (with its repeat
  // count), or at the start when there is none, on a new record.
  std::size_t from = 0;
  for (std::size_t i = 0; i < p.nodes.size(); ++i)
    if (p.nodes[i].kind == Kind::Group) from = i;
  // For "(a,(i3))" with "n", 1 and 2, the first pass writes "n  1" and the second, from the group
  // on, writes "  2" on a new line.
  const std::span<const Node> tail = std::span<const Node>(p.nodes).subspan(from);
  for (;;) {
    std::size_t before = wr.used();
    wr.end_record();
    if (!wr.run(tail) || !wr.args_left()) break;
    // Without this, a repeated part that takes no argument would loop forever while arguments
    // remain.
    if (wr.used() == before) break;  // no data descriptor: stop
  }
  return wr.finish();
}

// ---------------------------------------------------------------- ld

namespace {
std::string ldnum(double v, int digits) {
  std::string out;
  if (special(v, 0, out)) return out;
  if (digits < 1) digits = 1;
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  double a = std::fabs(v);
  std::string dg;
  int x10 = 0;
  sig_round(a, digits, dg, x10);
  while (dg.size() > 1 && dg.back() == '0') dg.pop_back();
  std::string s = v < 0 ? "-" : "";
  // x10 = -2 is the lower end because 0.001 is 0.1 x 10^-2.
  if (x10 >= -2 && x10 <= digits) {
    // 0.001 <= |v| < 10^digits: fixed notation
    if (x10 <= 0) {
      s += "0.";
      s.append(std::size_t(-x10), '0');
      s += dg;
    } else {
      // All digits lie before the point, and the zeros stripped above are put back: 1500 has
      // digits "15" and x10 = 4 and gives "1500.0".
      if (int(dg.size()) <= x10) {
        s += dg;
        s.append(std::size_t(x10) - dg.size(), '0');
        s += ".0";
      } else {
        s += dg.substr(0, std::size_t(x10)) + "." + dg.substr(std::size_t(x10));
      }
    }
    return s;
  }
  // One digit now stands before the point, so the exponent is one less than x10: 0.00001 has x10 =
  // -4 and prints as 1.0E-05.
  int ev = x10 - 1;
  s += dg.substr(0, 1) + "." + (dg.size() > 1 ? dg.substr(1) : std::string("0"));
  s += ev < 0 ? "E-" : "E+";
  int aev = std::abs(ev);
  if (aev < 10) s += '0';
  s += std::to_string(aev);
  return s;
}
}  // namespace

std::string ld(std::initializer_list<FArg> items, int digits) {
  return ld(std::span<const FArg>(items.begin(), items.size()), digits);
}

std::string ld(std::span<const FArg> items, int digits) {
  std::string s = " ";
  for (const FArg& it : items) {
    if (const auto* sv = std::get_if<std::string_view>(&it.v)) {
      s += *sv;
      continue;
    }
    // A number is set off by one blank unless the line already ends in one, while texts are joined
    // directly: "n=" and 5 give " n= 5". The leading blank also ensures that back() has a
    // character to read.
    if (s.back() != ' ') s.push_back(' ');
    if (const auto* iv = std::get_if<std::int64_t>(&it.v))
      s += std::to_string(*iv);
    else
      s += ldnum(std::get<double>(it.v), digits);
  }
  return s;
}

std::string ldreal(double v, int digits) { return ldnum(v, digits); }

// Reads a field as Fortran's Fw.d input does. Blanks are ignored wherever they stand, and an
// all-blank field is a valid zero; v is 0 whenever the result is false.
bool read_F(std::string_view field, int d, double& v) {
  std::string t;
  for (char c : field)
    if (c != ' ') t.push_back(c);
  v = 0.0;
  if (t.empty()) return true;
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  std::size_t i = 0;
  std::string sign;
  if (t[i] == '+' || t[i] == '-') sign = t[i++] == '-' ? "-" : "";
  std::string intpart, frac;
  bool point = false;
  while (i < t.size() && digit(t[i])) intpart += t[i++];
  if (i < t.size() && t[i] == '.') {
    point = true;
    ++i;
    while (i < t.size() && digit(t[i])) frac += t[i++];
  }
  if (intpart.empty() && frac.empty()) return false;
  std::string expo;
  if (i < t.size()) {
    const char c = char(std::tolower(static_cast<unsigned char>(t[i])));
    // The exponent letter may be missing if a sign is there: "1.5+3" is 1500.
    if (c == 'e' || c == 'd')
      ++i;
    else if (c != '+' && c != '-')
      return false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) expo += t[i++];
    const std::size_t d0 = i;
    while (i < t.size() && digit(t[i])) expo += t[i++];
    if (i == d0 || i != t.size()) return false;
  }
  std::string num;
  if (point) {
    num = sign + (intpart.empty() ? "0" : intpart) + "." + frac;
  } else {
    // The last d digits follow the implied point.
    const std::size_t nd = d > 0 ? std::size_t(d) : 0;
    std::string dg = intpart;
    // Zeros in front leave at least one digit before the implied point: with d = 2, "1234" is
    // 12.34 and "5" becomes "005", then 0.05.
    if (dg.size() < nd + 1) dg.insert(0, nd + 1 - dg.size(), '0');
    num = sign + dg.substr(0, dg.size() - nd) + "." + dg.substr(dg.size() - nd);
  }
  // The exponent is rewritten with an "e" because strtod does not accept Fortran's D.
  if (!expo.empty()) num += "e" + expo;
  v = std::strtod(num.c_str(), nullptr);
  if (std::isfinite(v)) return true;
  v = 0.0;  // beyond the range of a double: not a number here
  return false;
}

}  // namespace xal::fmt
