// The ffdata reader, the error report, the term counts and the scratch check.
#include <cctype>
#include <cstdio>
#include <string>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/listread.h"
#include "zazar/zazar.h"

namespace xal::zazar {

namespace {

// Turns the keyword input into settings and a molecule, and sizes the force-field lists that the
// optimiser allocates. One line reader passes through the control, coordinate and connectivity
// readers in that order; it cannot go back, so the keywords must appear in the order they are
// sought. Bad input goes to the error report, which prints a message and throws a termination
// instead of returning. The term counts feed the scratch formula, whose result is compared with
// the room available. Two small formatters at the end fix the columns of the cycle and atom lines.
constexpr std::size_t kLineLen = 80;
constexpr const char* kErrorStop = "*** ZAZAR Error Termination ***";

// Forward reader of the input, lines cut at 80 characters.
class Lines {
 public:
  Lines(std::istream& in, const Out& out) : in_(in), out_(out) {}
  bool next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    ++number_;
    // The carriage return goes before the cut, so an 80-character line with a DOS ending keeps all
    // its characters.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kLineLen) line.resize(kLineLen);
    if (out_.flush) std::fflush(out_.f);
    return true;
  }
  // Reads lines until one begins with `key`; false at the end of input.
  bool find(std::string_view key, std::string& line) {
    // The search starts after the last line read, and the matching line is consumed. Only the
    // beginning is compared, so a longer word starting with the key matches too.
    while (next(line))
      if (line.compare(0, key.size(), key) == 0) return true;
    return false;
  }
  int number() const { return number_; }
  const Out& out() const { return out_; }

 private:
  std::istream& in_;
  const Out& out_;
  int number_ = 0;
};

std::string at_line(std::string_view what, int line) {
  return std::string(what) + " in line " + std::to_string(line) + " of <ffdata> file";
}

[[noreturn]] void missing(const Out& out, std::string_view routine, std::string_view key) {
  fferror(out, 2, routine, "Unable to find Keyword " + std::string(key) + " in <ffdata> file");
}

// The free-format items of `text` (blanks and commas separate them).
std::vector<std::string> items(std::string_view text) {
  std::vector<std::string> v;
  std::size_t b = 0;
  auto sep = [](char ch) { return ch == ' ' || ch == '\t' || ch == ','; };
  while (true) {
    while (b < text.size() && sep(text[b])) ++b;
    if (b == text.size()) return v;
    std::size_t e = b;
    while (e < text.size() && !sep(text[e])) ++e;
    // Runs of separators collapse: "1,, 2" gives two items and no empty one between them.
    v.emplace_back(text.substr(b, e - b));
    b = e;
  }
}

std::string first_item(std::string_view text) {
  const std::vector<std::string> v = items(text);
  return v.empty() ? std::string() : v.front();
}

// A fixed-column integer field: blanks ignored, all blanks read as 0.
bool read_I(std::string_view field, int& v) {
  std::string t;
  // Blanks inside the number vanish as well, so "1 2" reads as 12.
  for (const char ch : field)
    if (ch != ' ') t += ch;
  if (t.empty()) {
    v = 0;
    return true;
  }
  return parse_int(t, v);
}

void rdcntrl(Lines& in, Settings& s) {
  const Out& out = in.out();
  constexpr const char* kRoutine = "File IO routine <rdcntrl>";
  std::string line;
  auto value = [&](std::string_view key) {
    if (!in.find(key, line)) missing(out, kRoutine, key);
    // The item is copied out of `line`, which the next search overwrites.
    return first_item(std::string_view(line).substr(key.size()));
  };
  auto int_key = [&](std::string_view key, int& v) {
    if (!parse_int(value(key), v))
      fferror(out, 4, kRoutine, at_line("Unreadable value of " + std::string(key), in.number()));
  };
  auto real_key = [&](std::string_view key, double& v) {
    if (!parse_real(value(key), v))
      fferror(out, 4, kRoutine, at_line("Unreadable value of " + std::string(key), in.number()));
  };
  int_key("$natoms", s.natoms);
  // Tested before the coordinate and n by n bond arrays are sized from this number.
  if (s.natoms < 1 || s.natoms > kMaxAtoms)
    fferror(out, 5, kRoutine, at_line("Number of atoms outside 1..500", in.number()), s.natoms);
  if (!in.find("$fftype", line)) missing(out, kRoutine, "$fftype");
  s.fftype.clear();
  // Takes up to 20 characters after the 7 of the keyword and drops the blanks. The matched line
  // holds at least those 7, so the substring start is in range.
  for (const char ch : std::string_view(line).substr(7, 20))
    if (ch != ' ') s.fftype += ch;
  int_key("$jobtype", s.jobtype);
  real_key("$vdwc", s.vdwc);
  int_key("$print", s.print);
  real_key("$gtol", s.gtol);
  real_key("$etol", s.etol);
  int_key("$nsteps", s.nsteps);
}

void rdcoorff(Lines& in, Field field, const Settings& s, Molecule& m) {
  const Out& out = in.out();
  constexpr const char* kRoutine = "File IO routine <rdcoorff>";
  std::string line;
  if (!in.find("$coordinates", line)) missing(out, kRoutine, "$coordinates");
  m.n = s.natoms;
  m.xyz.assign(3 * std::size_t(m.n), 0.0);
  m.type.assign(std::size_t(m.n), 0);
  for (int a = 0; a < m.n; ++a) {
    if (!in.next(line))
      fferror(out, 3, kRoutine,
              "Input ends inside the atom lines after line " + std::to_string(in.number()) +
                  " of <ffdata> file",
              a, m.n);
    // Padding a short line to 80 keeps the fixed columns below in range; an absent atom type then
    // reads as blanks, hence 0.
    line.resize(kLineLen, ' ');
    const std::string_view v(line);
    for (int k = 0; k < 3; ++k)
      if (!fmt::read_F(v.substr(16 * std::size_t(k), 16), 10, m.xyz[3 * std::size_t(a) + k]))
        fferror(out, 4, kRoutine, at_line("Unreadable coordinate", in.number()));
    int& t = m.type[std::size_t(a)];
    if (!read_I(v.substr(55, 3), t))
      fferror(out, 4, kRoutine, at_line("Unreadable atom type", in.number()));
    // A blank type, read as 0, is refused here for UFF but passes the Sybyl test below.
    if (field == Field::Uff && (t < 1 || t > 127))
      fferror(out, 7, kRoutine, at_line("UFF atom type outside 1..127", in.number()), t);
    if (field == Field::Sybyl && t > 32)
      fferror(out, 7, kRoutine, at_line("Sybyl atom type above 32", in.number()), t);
  }
}

void rdconnff(Lines& in, Molecule& m) {
  const Out& out = in.out();
  constexpr const char* kRoutine = "File IO routine <rdconnff>";
  const int n = m.n;
  m.conn.assign(std::size_t(n) * std::size_t(n), 0);
  std::string line;
  if (!in.find("$connectivity", line)) missing(out, kRoutine, "$connectivity");
  while (true) {
    // The list must be closed by $end; running out of lines is reported as that keyword missing.
    if (!in.next(line)) missing(out, kRoutine, "$end");
    if (line.compare(0, 4, "$end") == 0) return;
    const std::vector<std::string> item = items(line);
    int i = 0, j = 0, v = 0;
    if (item.size() < 3 || !parse_int(item[0], i) || !parse_int(item[1], j) || !parse_int(item[2], v))
      fferror(out, 4, kRoutine, at_line("Unreadable bond", in.number()));
    if (i < 1 || i > n || j < 1 || j > n || i == j)
      fferror(out, 6, kRoutine, at_line("Bond atoms outside 1..N or equal", in.number()), i, j);
    // Both halves are stored, since the counts read the matrix in either order. A repeated pair
    // keeps its last value, and a value of 0 means no bond.
    m.conn[std::size_t(i - 1) + std::size_t(j - 1) * std::size_t(n)] = v;
    m.conn[std::size_t(j - 1) + std::size_t(i - 1) * std::size_t(n)] = v;
  }
}

}  // namespace

void Out::line(std::string_view text) const {
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
  if (flush) std::fflush(f);
}

void fferror(const Out& out, int num, std::string_view routine, std::string_view msg,
             std::int64_t n1, std::int64_t n2) {
  out.line(fmt::ld({"** Error no. ", num, " in ", std::string(routine), " **"}));
  // The numbers are printed when at least one is nonzero, so an atom index of 0 still shows beside
  // a nonzero count.
  if (n1 != 0 || n2 != 0)
    out.line(fmt::ld({std::string(msg), " parameters:", n1, n2}));
  else
    out.line(fmt::ld({std::string(msg)}));
  throw Termination{kExitError, kErrorStop};
}

void read_input(std::istream& in, Field field, const Out& out, Settings& s, Molecule& m) {
  Lines lines(in, out);
  // The order matters: the coordinates need s.natoms, and the bond matrix needs the m.n set with
  // the coordinates.
  rdcntrl(lines, s);
  rdcoorff(lines, field, s, m);
  rdconnff(lines, m);
}

Counts ffcount(Field field, int n, std::span<const int> conn) {
  std::vector<std::int64_t> deg(std::size_t(n), 0);
  auto bonded = [&](int i, int j) { return conn[std::size_t(i) + std::size_t(j) * n] != 0; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (j != i && bonded(i, j)) ++deg[std::size_t(i)];
  Counts c;
  for (int i = 0; i < n; ++i) {
    const std::int64_t d = deg[std::size_t(i)];
    // One bend for each pair of neighbours: 4 neighbours give 4*3/2 = 6.
    c.nbend += d * (d - 1) / 2;
    // Three terms for each triple of neighbours: 3 neighbours give 3, and 4 give 12. Fewer than 3
    // give 0.
    c.noutp += 3 * (d * (d - 1) * (d - 2) / 6);
  }
  // Chains m-k-l-t about every bond k-l taken once, t != m.
  for (int k = 0; k < n; ++k)
    for (int l = k + 1; l < n; ++l) {
      if (!bonded(k, l)) continue;
      for (int a = 0; a < n; ++a) {
        if (a == l || a == k || !bonded(k, a)) continue;
        // The far end t is a neighbour of l other than k, hence the -1; in a three-membered ring m
        // itself is also bonded to l and is taken off. The central bond of ethane gives 3*3 = 9.
        c.ntors += deg[std::size_t(l)] - 1 - (bonded(l, a) ? 1 : 0);
      }
    }
  // Sybyl has no separate out-of-plane lists, so its torsion lists must have room for both kinds.
  if (field == Field::Sybyl) {
    c.ntors += c.noutp;
    c.noutp = 0;
  }
  return c;
}

std::int64_t scratch_need(Field field, int n, const Counts& c, int jobtype) {
  const std::int64_t nn = std::int64_t(n) * n;
  // The 9n holds three vectors of length 3n; the 12n² holds three n by n tables and a 3n by 3n
  // Hessian. Two atoms without bends or torsions need 18 + 48 = 66.
  std::int64_t need = 9 * std::int64_t(n) + 12 * nn;
  if (field == Field::Uff)
    need += 8 * c.nbend + 7 * c.ntors + 8 * c.noutp;
  else
    need += 5 * c.nbend + 6 * (c.ntors + c.noutp);
  // Room for the second 3n by 3n matrix, the copy that the inversion destroys.
  if (jobtype == 1) need += 9 * nn;
  return need;
}

void ffmemchk(const Out& out, std::int64_t avail, std::int64_t req, std::string_view routine) {
  if (req <= avail) return;
  std::string name(routine);
  name.resize(12, ' ');
  out.line("");
  out.line("  ***ERROR*** Insufficient Scratch Memory in Subroutine " + name);
  out.line("     Available: " + fmt::I(avail, 12) + "   Requested: " + fmt::I(req, 12));
  throw Termination{kExitScratch, "9"};
}

std::string cycle_line(int c, double e, double rmsg) {
  return "**  " + fmt::I(c, 4) + "  Energy:" + fmt::F(e, 16, 9) + "   RMSG:" + fmt::F(rmsg, 8, 5);
}

std::string atom_line(char mark, double x, double y, double z) {
  return std::string(1, mark) + fmt::F(x, 16, 10) + fmt::F(y, 16, 10) + fmt::F(z, 16, 10);
}

}  // namespace xal::zazar
