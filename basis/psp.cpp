// Pseudopotential input: the block reader `Rpspinp`, the library section
// reader `Rpsplib`, the scratch files (`WrPSP`) and the finishing step after
// all basis input (`PspFinish`).
//
// A potential: header "psp izcore L" (block input) or "symbol name izcore L"
// (library section); then L + 1 blocks of terms, each a count line and that
// many lines "coefficient power exponent": first the local potential
// (angular momentum L), then the channels l = 0..L-1 less the local one.
// The term table grows with the input (no fixed limit of terms).
// Columns are 1-based in comments and messages.
#include <array>
#include <string>
#include <vector>

#include "basis/psp.h"
#include "basis/pspdata.h"
#include "basis/rdwords.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/getatsym.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/basfiles.h"
#include "molecule/geometry.h"

namespace xal {

namespace {

constexpr int kMaxlLimit = 10;  // highest maxl a row may be built for
constexpr int kScan = 120;      // columns split into words
constexpr std::string_view kLetters = "spdfghixxxx";

// Letter of angular momentum l for printing.
std::string letter_of(int l) {
  return std::string(1, l >= 0 && l < int(kLetters.size()) ? kLetters[std::size_t(l)] : 'x');
}

// One potential as read: the row (columns 1..maxl+6, term indices counted
// from 1 within the potential) and its terms in input order.
struct Potential {
  std::vector<int> row;
  std::vector<double> coef, expo;
  std::vector<int> power;
};

// The reader of one source: its routine names and message wording.
struct Reader {
  std::string_view name;  // "Rpspinp" / "Rpsplib": prefix of the printed messages
  std::string_view word;  // "rpspinp" / "rpsplib": routine word of the stops
  std::string_view count_msg;  // stop message for a bad count or term line
  int momentum_err;            // error number of "incorrect angular momentum"
};
constexpr Reader kBlock = {"Rpspinp", "rpspinp", "incorrect no, of radial terms", 2};
constexpr Reader kLibrary = {"Rpsplib", "rpsplib", "wrong no. of radial terms", 1};

// Where the lines come from: the deck or the file and, when the reader
// counts them from the file's start (the library section), the number of
// the last line read.
struct Source {
  int unit = 0;
  std::string file;
  int line = 0;
  bool counted = false;

  Source(int u, bool count) : unit(u), counted(count) {
    const std::string path = io::unit_path(u);
    file = u == getivalf(key::inp) ? "the deck" : path.empty() ? "unit " + std::to_string(u) : path;
  }
  std::string where() const {
    return counted ? "line " + std::to_string(line) + " of " + file : file;
  }
};

struct Words {
  std::string line;
  int n = 0;
  int eof = 0;
  std::array<int, kScan / 2> start{}, end{};

  void read(Source& src) {
    rdwords(src.unit, line, n, start, end, kScan, eof, 0);
    if (eof == 0) ++src.line;
  }
  std::string word(int k) const {  // word k, 1-based
    return line.substr(std::size_t(start[std::size_t(k - 1)] - 1),
                       std::size_t(end[std::size_t(k - 1)] - start[std::size_t(k - 1)] + 1));
  }
  // Columns from the start of word a to the end of word b.
  std::string span(int a, int b) const {
    return line.substr(std::size_t(start[std::size_t(a - 1)] - 1),
                       std::size_t(end[std::size_t(b - 1)] - start[std::size_t(a - 1)] + 1));
  }
  void lower_scan() { lowcase(line, kScan); }
};

// The message line, the offending line and where it stands, then the stop.
[[noreturn]] void fail(const Reader& r, int iout, std::string_view what, const Words& w,
                       const Source& src, int err, std::string_view msg) {
  io::write_line(iout, " " + std::string(r.name) + ": " + std::string(what));
  io::write_line(iout, rtrim(w.line));
  io::write_line(iout, " (" + src.where() + ")");
  fatalerr(err, r.word, msg);
}
// A refusal this reader adds: the message names the file and line itself.
[[noreturn]] void refuse(const Reader& r, int iout, const Words& w, const Source& src,
                         const std::string& why) {
  fail(r, iout, why, w, src, 1, why + " (" + src.where() + ")");
}

[[noreturn]] void conversion(const Reader& r, int iout, const Words& w, const Source& src) {
  fail(r, iout, "cannot read the numbers of the line", w, src, 3, "input conversion error");
}

void check_izcore(const Reader& r, int iout, const Words& w, const Source& src, int izcore) {
  if (izcore < 0 || izcore % 2 != 0)
    fail(r, iout, "incorrect core charge", w, src, 1, "incorrect core charge");
}
void check_momentum(const Reader& r, int iout, const Words& w, const Source& src, int L, int maxl) {
  if (L < 1 || L > maxl + 1)
    fail(r, iout, "incorrect angular momentum", w, src, r.momentum_err, "incorrect angular momentum");
}

// A term the integrals can take: r^(n-2) with 0 <= n <= kPspPowerMax (r^n
// below 0 is not integrable at the centre), a positive exponent.
void check_term(const Reader& r, int iout, const Words& w, const Source& src, int n, double e) {
  if (n < 0 || n > kPspPowerMax)
    refuse(r, iout, w, src,
           "power " + std::to_string(n) + " of a radial term is outside 0 to " +
               std::to_string(kPspPowerMax));
  if (!(e > 0.0))
    refuse(r, iout, w, src, "exponent " + fmt::ld({e}).substr(1) + " of a radial term is not positive");
}

void print_header(int iout, int izcore, int L) {
  io::write_line(iout, fmt::ff("(1x,'Pseudopotential: izcore=',i3,' lmax+1=',i3)", {izcore, L}));
}

// One block of terms: a count line and its term lines. l: angular momentum
// of the block, L the local one (l == L for the local block).
void read_terms(const Reader& r, Source& src, int iout, int iprint, int l, int L, Potential& p) {
  Words w;
  w.read(src);
  if (w.eof != 0 || w.n < 1)
    fail(r, iout, "error while reading number of radial terms", w, src, 1, r.count_msg);
  int n = 0;
  if (!parse_int(w.word(1), n)) conversion(r, iout, w, src);
  if (n < 1) fail(r, iout, "incorrect number of radial terms", w, src, 1, r.count_msg);
  if (iprint > 0) {
    if (l == L)
      io::write_line(iout, fmt::ff("(1x,i2,6x,'-----',1x,a1,' potential',5x,'-----')",
                                   {n, letter_of(l)}));
    else
      io::write_line(iout, fmt::ff("(1x,i2,6x,'-----',1x,a1,'-',a1,' potential',3x,'-----')",
                                   {n, letter_of(l), letter_of(L)}));
  }
  const std::size_t first = p.coef.size();
  for (int k = 0; k < n; ++k) {
    w.read(src);
    if (w.eof != 0 || w.n < 3)
      fail(r, iout, "error while reading radial term", w, src, 1, r.count_msg);
    const std::string terms = w.span(1, 3);
    ListReader lr(terms);
    double c = 0, e = 0;
    int pw = 0;
    if (lr.next_real(c) != 0 || lr.next_int(pw) != 0 || lr.next_real(e) != 0)
      conversion(r, iout, w, src);
    check_term(r, iout, w, src, pw, e);
    p.coef.push_back(c);
    p.power.push_back(pw);
    p.expo.push_back(e);
  }
  if (iprint > 0)
    for (std::size_t t = first; t < p.coef.size(); ++t)
      io::write_line(iout, fmt::ff("(1x,'coeff=',f14.8,' n=',i2,' exp=',f14.8)",
                                   {p.coef[t], p.power[t], p.expo[t]}));
}

// The blocks of a potential whose header gave izcore and L.
Potential read_potential(const Reader& r, Source& src, int iout, int iprint, int izcore, int L,
                         int maxl) {
  Potential p;
  p.row.assign(std::size_t(maxl + 6), 0);
  p.row[0] = L - 1;
  p.row[1] = izcore;
  p.row[3] = 1;
  read_terms(r, src, iout, iprint, L, L, p);
  for (int l = 0; l < L; ++l) {
    p.row[std::size_t(4 + l)] = int(p.coef.size()) + 1;
    read_terms(r, src, iout, iprint, l, L, p);
  }
  p.row[std::size_t(maxl + 5)] = int(p.coef.size());
  return p;
}

// Appends the potential for centre i: its row with the term indices shifted
// by nradp, and a copy of its terms; advances the counters.
void record(const Potential& p, int centre, int iunpsp, int iunradp, int maxl, int& npsp,
            int& nradp, int& nelpsp) {
  std::vector<fmt::FArg> cols;
  const int lmax = p.row[0];
  for (int c = 1; c <= maxl + 6; ++c) {
    int v = p.row[std::size_t(c - 1)];
    if (c == 3) v = centre;
    const bool index = c == 4 || (c >= 5 && c <= 5 + lmax) || c == maxl + 6;
    if (index) v += nradp;
    cols.emplace_back(v);
  }
  io::write_line(iunpsp, fmt::ff("(i7,50(1x,i7))", cols));
  for (std::size_t t = 0; t < p.coef.size(); ++t)
    io::write_line(iunradp,
                   fmt::ff("(i7,1x,e25.17,1x,e25.17)", {p.power[t], p.expo[t], p.coef[t]}));
  ++npsp;
  nradp += int(p.coef.size());
  nelpsp += p.row[1];
}

std::string centre_name(int i, int natoms) {
  std::string s;
  getatsymex(i, natoms, s);
  return s;
}

}  // namespace

void WrPSP(int iunpsp, int iunradp, int maxl) {
  const std::string scrf = getchtrim(key::scrf);
  io::OpenSpec spec;
  spec.status = io::Status::Unknown;
  for (const auto& [unit, ext] : {std::pair{iunpsp, ".psp"}, std::pair{iunradp, ".radp"}})
    if (io::open(unit, scrf + ext, spec) != 0)
      fatalerr(1, "WrPSP", "cannot open the pseudopotential scratch file " + scrf + ext);
  std::string head = "   Lmax  Izcore  Center   Local";
  for (int l = 0; l <= maxl; ++l) head += std::string(7, ' ') + std::to_string(l);
  head += "     End";
  io::write_line(iunpsp, "");
  io::write_line(iunpsp, head);
  io::write_line(iunpsp, "");
  io::write_line(iunradp, "");
  io::write_line(iunradp,
                 " " + std::string("   Nr   ") + "         Exponent         " +
                     "       Coefficient        ");
  io::write_line(iunradp, "");
}

void Rpspinp(int iunit, int iunpsp, int iunradp, std::string_view label, int natoms, int& npsp,
             int& nradp, int& nelpsp, int maxl, int iprint, int& iout) {
  if (maxl > kMaxlLimit) fatalerr(1, "Rpspinp", "Inconsistency in dimensioning", maxl, kMaxlLimit);
  iout = getivalf(key::iout);
  const Reader& r = kBlock;
  Source src(iunit, false);
  Words w;
  w.read(src);
  if (w.eof != 0 || w.n < 3)
    fail(r, iout, "incorrect pseudopotential specification", w, src, 1, "incorrect psp specification");
  w.lower_scan();
  int izcore = 0, L = 0;
  if (!parse_int(w.word(2), izcore)) conversion(r, iout, w, src);
  check_izcore(r, iout, w, src, izcore);
  if (!parse_int(w.word(3), L)) conversion(r, iout, w, src);
  check_momentum(r, iout, w, src, L, maxl);
  if (iprint > 0) print_header(iout, izcore, L);
  const Potential p = read_potential(r, src, iout, iprint, izcore, L, maxl);
  const std::string want = pad(label, 8);
  for (int i = 1; i <= natoms; ++i)
    if (centre_name(i, natoms) == want) record(p, i, iunpsp, iunradp, maxl, npsp, nradp, nelpsp);
}

void Rpsplib(int iunit, int iunpsp, int iunradp, std::string_view label, int natoms, int& npsp,
             int& nradp, int& nelpsp, int maxl, int iprint, int& iout) {
  if (maxl > kMaxlLimit) fatalerr(1, "Rpsplib", "Inconsistency in dimensioning", maxl, kMaxlLimit);
  iout = getivalf(key::iout);
  const Reader& r = kLibrary;
  const std::string lab = pad(label, 8);
  const bool filtered = lab != std::string(8, ' ');
  auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
  std::string search = "  ";
  if (filtered) search = std::string{lab[0], letter(lab[1]) ? lab[1] : ' '};

  // The section heading; lines are counted from the file's start.
  Source src(iunit, true);
  for (std::string line;;) {
    if (io::read_line(iunit, line) != 0) return;
    ++src.line;
    if (lower(pad(line, 24)) == "effective core potential") break;
  }
  std::vector<std::string> names(std::size_t(std::max(natoms, 0)));
  for (int i = 1; i <= natoms; ++i) names[std::size_t(i - 1)] = centre_name(i, natoms);

  // Every entry of the section is read whole, whether it serves the job or
  // not: after an entry's blocks the next line that is neither blank nor a
  // "!" comment is a header, so a header short of a word, or an entry with
  // more blocks than its L, stops here instead of being passed over.
  std::vector<std::pair<std::string, int>> seen;  // element symbol, header line
  for (;;) {
    Words w;
    w.read(src);
    if (w.eof != 0) return;
    w.lower_scan();
    if (w.n == 0 || w.word(1)[0] == '!') continue;
    int izcore = 0, L = 0;
    if (w.n < 4 || !parse_int(w.word(3), izcore) || !parse_int(w.word(4), L))
      refuse(r, iout, w, src,
             "not a pseudopotential header \"symbol name core-electrons L\": a word missing, or more "
             "blocks in the entry before than its L gives");
    const std::string w1 = w.word(1);
    std::string sym(8, ' ');
    sym[0] = w1[0];
    if (w1.size() > 1 && letter(w1[1])) sym[1] = w1[1];
    for (const auto& [s, at] : seen)
      if (s == sym)
        refuse(r, iout, w, src,
               "a second pseudopotential of element " + rtrim(sym) + " (the first at line " +
                   std::to_string(at) + ")");
    seen.emplace_back(sym, src.line);
    check_izcore(r, iout, w, src, izcore);
    check_momentum(r, iout, w, src, L, maxl);
    bool match = false;
    if (filtered) {
      match = sym.compare(0, 2, search) == 0;
    } else {
      for (const std::string& n : names) match = match || n == sym;
    }
    if (match && iprint > 0) {
      io::write_line(iout, " For atom: " + fmt::A(filtered ? lab : sym, 4));
      print_header(iout, izcore, L);
    }
    const Potential p = read_potential(r, src, iout, match ? iprint : 0, izcore, L, maxl);
    if (!match) continue;
    const std::string& want = filtered ? lab : sym;
    for (int i = 1; i <= natoms; ++i)
      if (names[std::size_t(i - 1)] == want)
        record(p, i, iunpsp, iunradp, maxl, npsp, nradp, nelpsp);
  }
}

void PspFinish(int iunpsp, int iunradp, int npsp, int nradp, int nelpsp) {
  constexpr int kMaxl = 6;
  const int iout = getivalf(key::iout);
  int itab = 0, ipow = 0, iexp = 0, icoef = 0;
  getmem4((kMaxl + 6) * npsp, itab);
  getmem4(nradp, ipow);
  getmem(nradp, iexp);
  getmem(nradp, icoef);
  Psptmpread(iunpsp, iunradp, npsp, nradp, nelpsp, bl(itab), bl(ipow), bl(iexp), bl(icoef), kMaxl);
  setival(key::npsp, npsp);
  setival(key::iiecpdat, itab);
  setival(key::maxlpsp, kMaxl);

  // Effective charges of the pseudopotential centres.
  const int na = getivalf(key::na);
  double* xnuc = bl(getivalf(key::inuc));
  for (int n = 1; n <= npsp; ++n) {
    int centre = 0;
    get_psp_centre(bl(itab), kMaxl, npsp, n, centre);
    pspzeff(centre, bl(itab), kMaxl, npsp, xnuc);
  }
  Pspupdatech(na, xnuc);

  const int nreal = na - getivalf(key::ndum);
  nucparam(nreal, xnuc, bl(getivalf(key::mass)));
  double enuc = 0;
  calcenuc(nreal, xnuc, enuc);
  io::write_line(iout, "");
  io::write_line(iout, " Pseudopotentials will be used:");
  io::write_line(iout, fmt::ff("(i5,' electrons simulated by ',i5,' pseudopotentials (',i5,"
                               "' radial terms)')",
                               {nelpsp, npsp, nradp}));
  io::write_line(iout, "");
  io::write_line(iout, fmt::ff("(' Nuclear repulsion energy after psp correction: ',f16.9,' au')",
                               {enuc}));
  io::write_line(iout, "");

  int nalpha = 0, nbeta = 0;
  chkmult(nreal, xnuc, getrvalf(key::charge), getivalf(key::Multip), nalpha, nbeta);
  Pspupdateab(nalpha, nbeta);
  setival(key::NAlpha, nalpha);
  setival(key::NBeta, nbeta);
  setival(key::nelpsp, nelpsp);
  setival(key::nradp, nradp);
  setival(key::inrrad, ipow);
  setival(key::iarad, iexp);
  setival(key::icrad, icoef);
}

}  // namespace xal
