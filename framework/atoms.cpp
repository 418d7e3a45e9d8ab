#include "framework/atoms.h"

#include <cmath>
#include <cstring>

#include "framework/depot.h"
#include "framework/elements.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {
namespace {

// The symbol table of these helpers ends at plutonium.
constexpr int kLastElement = 94;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string pad8(std::string_view s) {
  std::string r(s.substr(0, std::min<std::size_t>(8, s.size())));
  r.resize(8, ' ');
  return r;
}

std::string cleaned(std::string_view lab) {
  const std::string l = pad8(lab);
  std::string out(8, ' ');
  out[0] = l[0];
  std::size_t k = 1;
  for (std::size_t i = 1; i < 8 && l[i] != ' '; ++i)
    if (!is_digit(l[i])) out[k++] = l[i];
  return out;
}

}  // namespace

std::string atom_label(const double* rec) {
  char buf[8];
  std::memcpy(buf, rec + 4, 8);
  return std::string(buf, 8);
}

void set_atom_label(double* rec, std::string_view label) {
  const std::string l = pad8(label);
  std::memcpy(rec + 4, l.data(), 8);
}

void symtoz(std::string& sym, int& z) {
  if (sym.size() < 2) sym.resize(2, ' ');
  for (int i = 0; i < 2; ++i)
    if (sym[i] >= 'A' && sym[i] <= 'Z') sym[i] = char(sym[i] - 'A' + 'a');
  z = -1;
  for (int e = 1; e <= kLastElement; ++e) {
    const std::string_view el = element_symbol2(e);
    if (el[0] == sym[0] && el[1] == sym[1]) {
      z = e;
      return;
    }
  }
  switch (sym[0]) {
    case 'h': z = 1; break;
    case 'b': z = 5; break;
    case 'c': z = 6; break;
    case 'n': z = 7; break;
    case 'o': z = 8; break;
    case 'f': z = 9; break;
    case 'p': z = 15; break;
    case 's': z = 16; break;
    case 'k': z = 19; break;
    case 'v': z = 23; break;
    case 'y': z = 39; break;
    case 'i': z = 53; break;
    case 'w': z = 74; break;
    case 'u': z = 92; break;
    case 'x':
    case 'q': z = 0; break;
    case 'd':
      if (sym[1] == 'u') z = 0;
      break;
    default: break;
  }
}

int symbol_element(std::string_view sym) {
  std::string s = lower(std::string(sym));
  if (s.empty()) return -1;
  const auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
  if ((s[0] == 'x' && !(s.size() > 1 && s[1] == 'e')) || s[0] == 'q' || s.compare(0, 2, "du") == 0)
    return 0;
  if (!letter(s[0])) return -1;
  const std::size_t nel = s.size() > 1 && letter(s[1]) ? 2 : 1;
  std::string el = s.substr(0, nel);
  int z = -1;
  symtoz(el, z);
  // symtoz reads a letter it does not know as its first letter's element;
  // here the symbol must be the element's own.
  if (z < 1 || element_symbol2(z) != pad(s.substr(0, nel), 2)) return -1;
  for (std::size_t i = nel; i < s.size(); ++i)
    if (!is_digit(s[i]) && kLabelMarks.find(s[i]) == std::string_view::npos) return -1;
  return z;
}

void GetAtNo(int n, std::span<std::string> lab, int* iz) {
  for (int i = 1; i <= n; ++i) {
    std::string& l = lab[std::size_t(i - 1)];
    if (l.size() < 2) l.resize(2, ' ');
    std::string sym = l.substr(0, 2);
    int z = -1;
    symtoz(sym, z);
    l[0] = sym[0];
    l[1] = sym[1];
    if (z < 0) {
      io::write_lines(6, fmt::ff("(/,2X,'***ERROR*** Unidentified Atomic Symbol',/,5X,"
                                 "'Atomic centre: ',I3,' Atomic Symbol: ',A2)",
                                 {i, sym}));
      fatalerr(1, "Subroutine GetAtNo", " Unidentified Atomic Symbol", 0, 0);
    }
    iz[i - 1] = z;
  }
}

void atsymchk(int n, std::span<const std::string> lab, std::span<std::string> sym) {
  for (int i = 1; i <= n; ++i) {
    const std::string l = pad8(lab[std::size_t(i - 1)]);
    std::string t = l.substr(0, 2);
    if (is_digit(t[1])) t[1] = ' ';
    int z = -1;
    symtoz(t, z);
    if (z == -1) {
      t = std::string(1, l[0]) + " ";
      symtoz(t, z);
      if (z == 0) t = "Du";
      if (z == -1) {
        errstop_text(getivalf(key::iout),
                     fmt::ff("(/,2X,'***ERROR*** Unknown Atomic Symbol in Line ',I5,"
                                "' of Z-Matrix')",
                                {i}));
        errstop(9);
      }
    } else if (z == 0) {
      t = "Du";
    }
    std::string s(8, ' ');
    s[0] = t[0];
    s[1] = t[1];
    sym[std::size_t(i - 1)] = s;
  }
}

void cleanlab(int n, std::span<const std::string> lab, std::span<std::string> out) {
  for (int i = 0; i < n; ++i) out[std::size_t(i)] = cleaned(lab[std::size_t(i)]);
}

void cleanlab1(std::string_view lab, std::string& marks) {
  const std::string c = cleaned(lab);
  marks = "  ";
  int k = 0;
  for (std::size_t i = 1; i < 8 && c[i] != ' ' && k < 2; ++i)
    if (kLabelMarks.find(c[i]) != std::string_view::npos) marks[std::size_t(k++)] = c[i];
}

void catword4(std::string_view marks, std::string& word) {
  const int len = nblen(word, std::min<int>(4, int(word.size())));
  std::string w = word.substr(0, std::size_t(len)) + pad8(marks).substr(0, 2);
  w.resize(4, ' ');
  word = w;
}

void nwords(std::string_view text, int len, int& count) {
  count = 0;
  bool in = false;
  const int n = std::min<int>(len, int(text.size()));
  for (int i = 0; i < n; ++i) {
    const bool nb = text[std::size_t(i)] != ' ';
    if (nb && !in) ++count;
    in = nb;
  }
}

void nucxyzz(int n, double* xyz, int* iz) {
  const double* rec = bl(getivalf(key::inuc));
  for (int i = 0; i < n; ++i, rec += 5) {
    xyz[3 * i] = rec[1];
    xyz[3 * i + 1] = rec[2];
    xyz[3 * i + 2] = rec[3];
    std::string sym = atom_label(rec).substr(0, 2);
    symtoz(sym, iz[i]);
  }
}

void nucchrg(int n, double* q) {
  const double* rec = bl(getivalf(key::inuc));
  for (int i = 0; i < n; ++i) q[i] = rec[5 * i];
}

void prtcoord(int unit, int inang, int n, std::span<const std::string> lab, const double* xyz) {
  const double f = inang == 1 ? 1.0 : 1.0 / physconst[1];
  io::write_lines(unit, fmt::ff("(/,22X,' Coordinates (Angstroms)',/,5X,'ATOM',14X,'X',11X,"
                                "'Y',11X,'Z')",
                                {}));
  for (int i = 0; i < n; ++i)
    io::write_line(unit, fmt::ff("(2X,I3,2X,A8,3(2X,F10.6))",
                                 {i + 1, pad8(lab[std::size_t(i)]), f * xyz[3 * i],
                                  f * xyz[3 * i + 1], f * xyz[3 * i + 2]}));
}

void prtatoms(int unit, int n, std::span<const std::string> lab, const double* g) {
  io::write_lines(unit, fmt::ff("(/,25X,' Cartesian Forces (au)',/,5X,'ATOM',15X,'X',12X,"
                                "'Y',12X,'Z')",
                                {}));
  for (int i = 0; i < n; ++i)
    io::write_line(unit, fmt::ff("(2X,I3,2X,A8,3(2X,F11.7))",
                                 {i + 1, pad8(lab[std::size_t(i)]), -g[3 * i], -g[3 * i + 1],
                                  -g[3 * i + 2]}));
}

void geocent(int n, double& xc, double& yc, double& zc, double* xyz) {
  xc = yc = zc = 0.0;
  if (n <= 0) return;
  for (int i = 0; i < n; ++i) {
    xc += xyz[3 * i];
    yc += xyz[3 * i + 1];
    zc += xyz[3 * i + 2];
  }
  xc /= n;
  yc /= n;
  zc /= n;
  for (int i = 0; i < n; ++i) {
    xyz[3 * i] -= xc;
    xyz[3 * i + 1] -= yc;
    xyz[3 * i + 2] -= zc;
  }
}

void rotxyz(double* out, const double* R, const double* in, int n) {
  for (int i = 0; i < n; ++i) {
    const double x = in[3 * i], y = in[3 * i + 1], z = in[3 * i + 2];
    for (int a = 0; a < 3; ++a) out[3 * i + a] = R[a] * x + R[3 + a] * y + R[6 + a] * z;
  }
}

void symcart(int nat, int nops, const int* img, const double* R, double* w, double thr,
             double* v) {
  if (nops != 1) {
    for (int m = 0; m < 3 * nat; ++m) w[m] = v[m];
    for (int i = 0; i < nat; ++i) {
      const double r0 = v[3 * i], r1 = v[3 * i + 1], r2 = v[3 * i + 2];
      for (int k = 2; k <= nops; ++k) {
        const double* Rk = R + 9 * (k - 1);
        double* t = w + 3 * (img[(k - 1) * nat + i] - 1);
        for (int a = 0; a < 3; ++a) t[a] += Rk[a] * r0 + Rk[3 + a] * r1 + Rk[6 + a] * r2;
      }
    }
    for (int m = 0; m < 3 * nat; ++m) v[m] = w[m] / nops;
  }
  for (int m = 0; m < 3 * nat; ++m)
    if (std::abs(v[m]) < thr) v[m] = 0.0;
}

double atan2q(double p, double q) {
  constexpr double kPi = 3.141592653589793;
  if (std::abs(p) < 1e-11) return 1.5707963267948966;
  const double a = std::atan(q / p);
  return p > 0 ? a : a + kPi;
}

std::string memory_card_hint(long long words) {
  constexpr long long kMillion = 1000000, kLargestCard = 2000;
  const long long n = std::max(1LL, (words + kMillion - 1) / kMillion);
  if (n > kLargestCard)
    return "  The job needs " + std::to_string(words) +
           " words of memory, more than the largest memory card gives (mem=2000)";
  return "  A memory card mem=" + std::to_string(n) + " (" + std::to_string(n) +
         " million words) would be enough";
}

void memneed(long long avail, long long need, int len, std::string_view name) {
  if (need <= avail) return;
  const std::size_t l = len < 0 ? 0 : std::min<std::size_t>(std::size_t(len), name.size());
  const long long lcore = ivalexf(key::lcore) ? getivalf(key::lcore) : 0;
  errstop_text(6, fmt::ff("(/,2X,'***ERROR*** Insufficient Scratch Memory in',"
                          "' Subroutine ',A12,/,'     Available: ',I12,'   Requested: ',I12)",
                          {name.substr(0, l), avail, need}) +
                      "\n" + memory_card_hint(lcore + need - avail));
  errstop(9);
}

int getiv(std::string_view key) { return getivalf(key); }

bool veccmp(int n, const double* a, const double* b, double tol) {
  for (int i = 0; i < n; ++i)
    if (std::abs(a[i] - b[i]) > tol) return false;
  return true;
}

void cpyi(int n, const int* a, int* b) {
  for (int i = 0; i < n; ++i) b[i] = a[i];
}

void pk2sq(int n, const double* P, double* S) {
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= i; ++k) {
      const double v = P[i * (i - 1) / 2 + k - 1];
      S[(i - 1) * n + (k - 1)] = v;
      S[(k - 1) * n + (i - 1)] = v;
    }
}

void matxvec(int n, const double* A, const double* x, double* y) {
  for (int i = 0; i < n; ++i) y[i] = 0.0;
  for (int j = 0; j < n; ++j) {
    const double xj = x[j];
    const double* col = A + std::size_t(j) * n;
    for (int i = 0; i < n; ++i) y[i] += xj * col[i];
  }
}

}  // namespace xal
