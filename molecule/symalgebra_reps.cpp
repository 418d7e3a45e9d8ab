// Point-group algebra: real irreducible representations and their labels,
// the representation matrices of the generators, and the characters of all
// elements. Representation, generator and element indices 1-based in
// comments; arrays 0-based. Matrices by columns.
#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "molecule/symalgebra.h"

namespace xal {

namespace {

// Builds the real representations of a point group in three stages that run in order. getrep lists
// labels and dimensions, grpmats reads the label characters to write one matrix per generator and
// representation, and grpchar follows the generation record of grpclos to multiply these up to all
// elements and take traces. A change to the labels in getrep therefore needs matching tests in
// grpmats. Generators are recognised by position, in the order grpgen emits them.
void say(std::string_view line) { io::write_line(getivalf(key::iout), line); }

int dim_of(char first) {
  switch (first) {
    case 'a':
    case 'b':
      return 1;
    case 'e':
      return 2;
    case 't':
      return 3;
    case 'g':
      return 4;
    case 'h':
      return 5;
    default:
      return 0;
  }
}

std::string indexed(char letter, int k) { return std::string(1, letter) + std::to_string(k); }

// E labels: a single "e" when `single`, else e1 .. e<count>.
void add_es(std::vector<std::string>& lab, int count, bool single) {
  // The lone E carries no number, and Lab::eindex reads it back as 1.
  if (single) {
    lab.push_back("e");
    return;
  }
  for (int k = 1; k <= count; ++k) lab.push_back(indexed('e', k));
}

// Label with the suffix in the first blank of characters 2 and 3, else 4.
std::string with_suffix(const std::string& l, char sfx) {
  std::string s = l;
  s.resize(4, ' ');
  // "e" with g becomes "eg  ", "a1" becomes "a1g " and "e10" becomes "e10g", so a test on an E
  // suffix has to look as far as character 4.
  if (s[1] == ' ')
    s[1] = sfx;
  else if (s[2] == ' ')
    s[2] = sfx;
  else
    s[3] = sfx;
  return s;
}

}  // namespace

void getrep(char& letter, int order, char& modifier, int& nrep, std::span<std::string> labels,
            int* dims, int ndi17, int& s2, int& s1) {
  char sg = 'g', su = 'u';
  if (letter == 's' && order % 2 == 1) {
    letter = 'c';
    modifier = 'h';
  }
  // L, M and n steer the labelling only; rewriting them below leaves the caller's letter and
  // modifier alone.
  char L = letter, M = modifier;
  int n = order;
  auto check = [&](int need) {
    if (need <= ndi17) return;
    say(fmt::ld({}));
    say(fmt::ld({" more than ", ndi17, " representations "}));
    say(fmt::ld({" increase parameter ndi17 to ", need}));
    say(fmt::ld({}));
    fatalerr(1, "getrep", "error");
  };
  std::vector<std::string> lab;
  if (L != 'c' && L != 'd' && L != 's') {
    if (L == 'i') {
      check(5);
      lab = {"a", "t1", "t2", "g", "h"};
    } else if ((L == 't' && M == 'd') || L == 'o') {
      check(5);
      lab = {"a1", "a2", "e", "t1", "t2"};
    } else if (L == 't') {
      check(3);
      lab = {"a", "e", "t"};
    } else {
      nrep = 0;  // not a point-group letter: nothing to list
      s2 = s1 = 0;
      return;
    }
  } else {
    // Decided from the caller's modifier before M is rewritten: h groups of odd n get primes,
    // while d_nd of odd n, which becomes M = 'h' below, keeps g and u.
    if (modifier == 'h' && order % 2 == 1) {
      sg = '\'';
      su = '"';
    }
    if (M == 'd') {
      if (n % 2 == 1) {
        M = 'h';
      } else {
        // For d2d n becomes 4, which gives the c4v list a1, a2, b1, b2, e.
        n *= 2;  // d_nd, n even, labelled like c_2n,v
        M = 'v';
      }
    } else if (L == 's') {
      // s6 is c3 combined with the inversion, so n = 3 and the doubling below give ag, eg, au, eu.
      // ci ends with n = 1 and yields ag, au.
      if (n % 4 == 2) {
        n /= 2;
        M = 'h';
      } else {
        L = 'c';  // s_4k labelled like c_4k
      }
    }
    if (L == 'd' && n == 2) {
      check(4);
      lab = {"a", "b1", "b2", "b3"};
    } else if (L == 'd' || M == 'v') {
      // n = 3 gives 3 labels (a1, a2, e) and n = 6 gives 6 (a1, a2, b1, b2, e1, e2).
      const int cnt = n % 2 == 1 ? (n + 3) / 2 : n / 2 + 3;
      check(cnt);
      lab = {"a1", "a2"};
      if (n % 2 == 1) {
        add_es(lab, cnt - 2, cnt == 3);
      } else {
        lab.push_back("b1");
        lab.push_back("b2");
        add_es(lab, cnt - 4, cnt == 5);
      }
    } else {
      // A pair of complex conjugate representations counts as one real e: c3 gives 2 labels (a, e)
      // and c6 gives 4 (a, b, e1, e2).
      const int cnt = n % 2 == 1 ? (n + 1) / 2 : n / 2 + 1;
      check(cnt);
      lab = {"a"};
      if (n % 2 == 1) {
        add_es(lab, cnt - 1, cnt == 2);
      } else {
        lab.push_back("b");
        add_es(lab, cnt - 2, cnt == 3);
      }
    }
  }
  // The full icosahedral group may arrive with modifier v, since grpgen rewrites its h. The g or
  // single-prime labels come first and their partners follow in the same order; the icosahedral
  // branch of grpmats relies on that split.
  if (M == 'h' || (L == 'i' && M == 'v')) {
    const int half = int(lab.size());
    check(2 * half);
    std::vector<std::string> both(2 * std::size_t(half));
    for (int k = 0; k < half; ++k) {
      both[k] = with_suffix(lab[k], sg);
      both[k + half] = with_suffix(lab[k], su);
    }
    lab = both;
  }
  nrep = int(lab.size());
  s2 = s1 = 0;
  for (int r = 0; r < nrep; ++r) {
    labels[r] = lab[r];
    labels[r].resize(4, ' ');
    dims[r] = dim_of(labels[r][0]);
    // s2 is also the length of one generator block in grpmats. It can exceed the group order,
    // because a real e counts 4: c3 has 1 + 4 = 5 for 3 elements.
    s2 += dims[r] * dims[r];
    s1 += dims[r];
  }
  // The list on the output.
  say("");
  if (nrep <= 8) {
    std::string line = " There are " + fmt::I(nrep, 1) + " real representations:  ";
    for (int r = 0; r < nrep; ++r) line += " " + labels[r];
    say(rtrim(line));
  } else {
    say(" There are " + fmt::I(nrep, 2) + " real representations:");
    std::string line;
    for (int r = 0; r < nrep; ++r) {
      line += " " + labels[r];
      // A line closes after 15 labels or at the last label, so an exact multiple of 15 prints no
      // empty line.
      if ((r + 1) % 15 == 0 || r + 1 == nrep) {
        say(rtrim(line));
        line.clear();
      }
    }
  }
}

namespace {

// Fixed matrices of the icosahedral C3 (rows listed) for t2, g and h.
constexpr double kIcoT2[9] = {-0.447213595499958, 0.276393202250021,  -0.8506508083520397,
                              0.276393202250021,  0.947213595499958,  0.1624598481164532,
                              0.8506508083520397, -0.1624598481164532, -0.5};
// These tables belong to the basis order and rotation signs that grpmats gives the five-fold
// generator; the two must be changed together or the products no longer represent the group.
constexpr double kIcoG[16] = {
    0.5854101966249685,  0.4253254041760199,  0.6708203932499369,   -0.1624598481164531,
    -0.4253254041760199, -0.3090169943749475, 0.6881909602355867,   0.4999999999999998,
    0.6708203932499369,  -0.6881909602355867, -0.08541019662496847, 0.2628655560595667,
    0.1624598481164531,  0.4999999999999998,  -0.2628655560595667,  0.8090169943749475};
constexpr double kIcoH[25] = {
    -0.2, 0.5605034153776294, 0.4072295683641018, 0.6589112828370655, 0.214093253863854,
    0.5605034153776294, 0.547213595499958, 0.07265425280053604, -0.4702282018339785, 0.4,
    -0.4072295683641018, -0.07265425280053604, -0.5, 0, 0.7608452130361227,
    -0.6589112828370655, 0.4702282018339785, 0, -0.5, -0.3077683537175254,
    0.214093253863854, 0.4, -0.7608452130361227, 0.3077683537175254, -0.3472135954999579};

// A d x d matrix by columns under construction.
struct Mat {
  int d;
  std::vector<double> m;
  explicit Mat(int dim) : d(dim), m(std::size_t(dim) * dim, 0.0) {}
  double& at(int i, int j) { return m[std::size_t(i) + std::size_t(d) * j]; }  // 0-based
  // Writes only as many diagonal entries as it is given, so diag({1}) can be followed by rot at
  // offset 1.
  void diag(std::initializer_list<double> v) {
    int k = 0;
    for (double x : v) at(k, k) = x, ++k;
  }
  void rot(int o, double th) {  // 2 x 2 block R(th) at offset o
    at(o, o) = std::cos(th);
    at(o, o + 1) = -std::sin(th);
    at(o + 1, o) = std::sin(th);
    at(o + 1, o + 1) = std::cos(th);
  }
  void rows(const double* r) {  // from a row-major table
    for (int i = 0; i < d; ++i)
      for (int j = 0; j < d; ++j) at(i, j) = r[i * d + j];
  }
  // Source and target are both stored by columns, so the entries copy straight across; d must be
  // 3.
  void cart(const double* g, double s) {  // s times a 3 x 3 Cartesian matrix
    for (int k = 0; k < 9; ++k) m[k] = s * g[k];
  }
};

// Label predicates on the 4-character label (positions from 1).
struct Lab {
  std::string s;
  explicit Lab(std::string l) : s(std::move(l)) { s.resize(4, ' '); }
  char at(int p) const { return s[p - 1]; }
  bool after1(char c) const { return s[1] == c || s[2] == c || s[3] == c; }
  bool in23(char c) const { return s[1] == c || s[2] == c; }
  // E index: the digits after the e, 1 when none.
  int eindex() const {
    // "e2u " gives 2, "e10g" gives 10 and "eg  " gives 1.
    int k = 0, p = 2;
    while (p <= 4 && at(p) >= '0' && at(p) <= '9') k = 10 * k + (at(p++) - '0');
    return k == 0 ? 1 : k;
  }
};

}  // namespace

void grpmats(char letter, int& order, char modifier, const double* gens, int ngen, int s2,
             int nrep, std::span<const std::string> labels, const int* dims, double* out) {
  const double twopi = 8.0 * std::atan(1.0);
  std::vector<std::vector<Mat>> mats(static_cast<std::size_t>(ngen));  // [generator][representation]
  // Each matrix starts at zero, so the branches below write only the entries that differ from
  // zero.
  for (int k = 0; k < ngen; ++k)
    for (int r = 0; r < nrep; ++r) mats[k].emplace_back(dims[r]);
  auto one = [&](int k, int r, double v) { mats[k][r].at(0, 0) = v; };
  // Representation 1: totally symmetric.
  for (int k = 0; k < ngen; ++k) one(k, 0, 1.0);

  if (nrep > 1 && (letter == 't' || letter == 'o')) {
    const bool tt = letter == 't' && modifier != 'd';  // t and th
    const bool td = letter == 't' && modifier == 'd';
    const double* M1 = gens;
    for (int r = 1; r < nrep; ++r) {
      const Lab l(labels[r]);
      Mat& g1 = mats[0][r];
      Mat& g2 = mats[1][r];
      switch (l.at(1)) {
        case 'a':
          g1.at(0, 0) = l.at(2) == '2' ? -1.0 : 1.0;
          // The cube of a three-fold turn is the identity, so its real one-dimensional value can
          // only be 1; a1 and a2 differ in the first generator alone.
          g2.at(0, 0) = 1.0;
          break;
        case 'e':
          // The first generator of t and th is C2, which acts as the identity in e; the four-fold
          // element of o and td acts as a reflection.
          if (tt)
            g1.diag({1, 1});
          else
            g1.diag({1, -1});
          g2.rot(0, twopi / 3);
          break;
        default: {  // three-dimensional
          // The Cartesian coordinates transform as t1 in o but as t2 in td, so the other set takes
          // the negated first generator.
          const bool neg = td ? l.at(2) == '1' : (!tt && l.at(2) == '2');
          g1.cart(M1, neg ? -1.0 : 1.0);
          g2.cart(gens + 9, 1.0);
        }
      }
      if (modifier == 'h' && ngen >= 3) {
        // sigma(xy) is the inversion times C2(z), and C2(z) is diag(-1, -1, 1) in the
        // three-dimensional case. The u sign turns that into diag(1, 1, -1), the plain Cartesian
        // reflection.
        const double s = l.in23('u') ? -1.0 : 1.0;
        Mat& g3 = mats[2][r];
        if (l.at(1) == 'a')
          g3.at(0, 0) = s;
        else if (l.at(1) == 'e')
          g3.diag({s, s});
        else
          g3.diag({-s, -s, s});
      }
    }
  } else if (nrep > 1 && letter == 'i') {
    const int half = nrep / 2;
    const bool ih = ngen >= 3;
    // The g and u partners share their rotation matrices, so one loop fills both halves; only the
    // mirror tells them apart.
    for (int r = 1; r < nrep; ++r) {
      const Lab l(labels[r]);
      Mat& g1 = mats[0][r];
      Mat& g2 = mats[1][r];
      const char c = l.at(1);
      if (c == 'a') {
        g1.at(0, 0) = g2.at(0, 0) = 1.0;
      } else if (c == 't' && l.at(2) == '1') {
        g1.cart(gens, 1.0);
        g2.cart(gens + 9, 1.0);
      } else if (c == 't') {
        // The function left unchanged by the five-fold turn comes first. Doubling the angle
        // separates t2 from t1: the trace is 1 + 2 cos 144 = -0.618 degrees-wise, against 1 + 2
        // cos 72 = 1.618.
        g1.diag({1});
        g1.rot(1, -2 * twopi / 5);
        g2.rows(kIcoT2);
      } else if (c == 'g') {
        g1.rot(0, twopi / 5);
        g1.rot(2, -2 * twopi / 5);
        g2.rows(kIcoG);
      } else if (c == 'h') {
        g1.diag({1});
        g1.rot(1, twopi / 5);
        g1.rot(3, -2 * twopi / 5);
        g2.rows(kIcoH);
      }
    }
    if (ih) {
      for (int r = 1; r < half; ++r) {
        const Lab l(labels[r]);
        Mat& g3 = mats[2][r];
        if (l.at(1) == 't' && l.at(2) == '1')
          g3.diag({-1, 1, -1});
        else if (l.at(1) == 't')
          g3.diag({-1, -1, 1});
        else if (l.at(1) == 'g')
          g3.diag({-1, 1, -1, 1});
        else if (l.at(1) == 'h')
          g3.diag({1, 1, -1, -1, 1});
      }
      // The mirror is the inversion times a two-fold turn, and the inversion is -1 in u, so each u
      // matrix is the negated g matrix. Starting at half includes au, which becomes -1.
      for (int r = half; r < nrep; ++r) {
        const Mat& src = mats[2][r - half];
        for (std::size_t q = 0; q < src.m.size(); ++q) mats[2][r].m[q] = -src.m[q];
      }
    }
  } else if (nrep > 1) {
    // Letters c, d and s: the generators of grpgen in order.
    int n = order;
    // k advances once per generator found, in the order used by grpgen: the turn about z, then
    // C2(x), then the mirror. Reordering these blocks would hand matrices to the wrong generator.
    int k = 0;
    const bool dnd = letter == 'd' && modifier == 'd';
    if (letter != 's' && !dnd && k < ngen) {  // C_n(z)
      for (int r = 1; r < nrep; ++r) {
        const Lab l(labels[r]);
        // C_n is -1 in b, except for b1 of d2 and d2h, which goes with the z axis. e_k turns by
        // k/n of a full turn, so e2 of c6 gets 120 degrees.
        if (l.at(1) == 'a')
          one(k, r, 1.0);
        else if (l.at(1) == 'b')
          one(k, r, (letter == 'd' && n == 2 && l.at(2) == '1') ? 1.0 : -1.0);
        else if (l.at(1) == 'e')
          mats[k][r].rot(0, twopi * l.eindex() / n);
      }
      ++k;
    }
    if ((letter == 's' || dnd) && k < ngen) {  // S_n or S_2n about z
      // m divides the full turn for the e blocks. s4 gives 2, doubled to 4, so e turns by 90
      // degrees. s6 and d3d give 3, so eg turns by 120 degrees and eu, with 1 - 0.5, by 60.
      int m = letter == 's' ? n / 2 : n;
      if (m % 2 == 0) m *= 2;
      // The doubling has to follow the computation of m, which needs the undoubled order. The
      // tests on n further down see the doubled value.
      if (dnd) {
        n *= 2;
        order *= 2;
      }
      for (int r = 1; r < nrep; ++r) {
        const Lab l(labels[r]);
        if (l.at(1) == 'a')
          one(k, r, l.in23('u') ? -1.0 : 1.0);
        else if (l.at(1) == 'b')
          one(k, r, -1.0);
        else if (l.at(1) == 'e') {
          const double kk = l.eindex() - (l.after1('u') ? 0.5 : 0.0);
          mats[k][r].rot(0, twopi * kk / m);
        }
      }
      ++k;
    }
    // Sign of the E blocks under C2(x) and sigma(xy) of the h groups.
    auto hsign = [&](const Lab& l) {
      if (l.after1('"')) return -1.0;
      // sigma(xy) is the inversion times C2(z), and C2(z) is (-1)^k in e_k. In d6h this makes e1g
      // -1 and e1u +1, while e2g is +1 and e2u -1.
      if (n % 2 == 0) {
        const int e = l.eindex();
        if ((e % 2 == 0 && l.after1('u')) || (e % 2 == 1 && l.after1('g'))) return -1.0;
      }
      return 1.0;
    };
    if (letter == 'd' && k < ngen) {  // C2(x)
      for (int r = 1; r < nrep; ++r) {
        const Lab l(labels[r]);
        if (dims[r] == 1) {
          // In d2 b1 and b2 are -1 and b3, which goes with x, stays +1. For d1d n is 2 after the
          // doubling, and there a1g and a1u must keep +1.
          double v = 1.0;
          if (l.at(2) == '2')
            v = -1.0;
          else if (l.at(2) == '1' && n == 2)
            v = modifier == 'd' ? 1.0 : -1.0;
          one(k, r, v);
        } else {
          // Multiplied by the sigma(xy) sign set further down, diag(s, -s) becomes diag(1, -1),
          // the matrix the v groups use for sigma(xz).
          const double s = modifier == 'h' ? hsign(l) : 1.0;
          mats[k][r].diag({s, -s});
        }
      }
      ++k;
    }
    if (modifier == 'v' && k < ngen) {  // sigma(xz)
      for (int r = 1; r < nrep; ++r) {
        const Lab l(labels[r]);
        if (dims[r] == 1)
          one(k, r, l.at(2) == '2' ? -1.0 : 1.0);
        else
          mats[k][r].diag({1, -1});
      }
      ++k;
    }
    if (modifier == 'h' && k < ngen) {  // sigma(xy)
      for (int r = 1; r < nrep; ++r) {
        const Lab l(labels[r]);
        if (dims[r] == 1) {
          double v = 1.0;
          if (letter == 'd' && n == 2) {
            // d2h numbers its b labels by axis, so the parity rules below do not fit: b1u goes
            // with z and is -1, b2u and b3u are +1. The blank in "au " comes from the padding.
            const std::string t = l.s.substr(0, 3);
            v = (t == "b2g" || t == "b3g" || t == "b1u" || t == "au ") ? -1.0 : 1.0;
          } else if (l.in23('"')) {
            v = -1.0;
          } else if (n % 4 == 0 && l.in23('u')) {
            v = -1.0;
          } else if (n % 4 == 2 &&
                     ((l.at(1) == 'b' && l.in23('g')) || (l.at(1) == 'a' && l.in23('u')))) {
            // With n/2 odd C2(z) is -1 in b, so in c2h bg is -1 and bu +1. With n/2 even C2(z) is
            // +1 in b, and u alone decides.
            v = -1.0;
          }
          one(k, r, v);
        } else {
          const double s = hsign(l);
          mats[k][r].diag({s, s});
        }
      }
      ++k;
    }
  }

  for (int k = 0; k < ngen; ++k) {
    double* blk = out + std::size_t(k) * s2;
    // Representations lie back to back, d*d reals each: c3v has s2 = 6 and offsets 0, 1, 2.
    // grpchar walks the same layout through goff.
    std::size_t off = 0;
    for (int r = 0; r < nrep; ++r)
      for (double x : mats[k][r].m) blk[off++] = x;
  }
}

void grpchar(int h, const int* reca, const int* recb, int nrep, int s2, const int* dims,
             double* chars, double* work, const double* genmats) {
  // Zeroing first lets the identity be completed by its diagonal alone.
  for (std::size_t q = 0; q < std::size_t(h) * s2; ++q) work[q] = 0.0;
  std::size_t run = 0, goff = 0;  // start of representation r's run and of its generator block
  for (int r = 0; r < nrep; ++r) {
    const int d = dims[r], d2 = d * d;
    double* base = work + run;
    for (int i = 0; i < d; ++i) base[i + d * i] = 1.0;
    chars[std::size_t(h) * r] = d;
    // Element 1 is left out because its record (0, 0) also has recb 0 and would be taken for a
    // generator.
    for (int g = 2; g <= h; ++g) {
      double* mg = base + std::size_t(d2) * (g - 1);
      if (recb[g - 1] == 0) {
        const int k = -reca[g - 1];
        const double* src = genmats + std::size_t(s2) * (k - 1) + goff;
        for (int q = 0; q < d2; ++q) mg[q] = src[q];
      } else {
        // Both factors must already be in work, which holds because grpclos records only lower
        // indices. Element 4 of c2v has record (3, 2), so b1 gets 1 * -1 = -1.
        const double* a = base + std::size_t(d2) * (reca[g - 1] - 1);
        const double* b = base + std::size_t(d2) * (recb[g - 1] - 1);
        for (int j = 0; j < d; ++j)
          for (int i = 0; i < d; ++i) {
            double s = 0.0;
            for (int l = 0; l < d; ++l) s += a[i + d * l] * b[l + d * j];
            mg[i + d * j] = s;
          }
      }
      double tr = 0.0;
      for (int i = 0; i < d; ++i) tr += mg[i + d * i];
      chars[std::size_t(g - 1) + std::size_t(h) * r] = tr;
    }
    // work keeps all h matrices of a representation together, so run grows by h*d2 while goff
    // grows by d2: for c3v with h = 6, run goes 0, 6, 12 and goff 0, 1, 2.
    run += std::size_t(h) * d2;
    goff += d2;
  }
}

}  // namespace xal
