// Point-group algebra: symbols, generators and the coset closure with its
// generation record. Element and record indices 1-based; arrays 0-based.
#include <cmath>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "molecule/pointgroup.h"
#include "molecule/symalgebra.h"

namespace xal {

namespace {

// Turns a point-group symbol into a closed list of 3 x 3 matrices in three steps: grpsym splits
// the symbol, grpgen builds up to three generators from the parts, and grpclos multiplies them
// out. No state is kept between calls; results pass through the caller's arrays. The order in
// which grpgen emits its generators matters outside these functions too, because grpmats assigns
// representation matrices by the same positions and grpchar replays the record that grpclos
// writes.
bool digit19(char c) { return c >= '1' && c <= '9'; }
bool digit09(char c) { return c >= '0' && c <= '9'; }

// Matrix from its rows.
void rows(double* m, double a11, double a12, double a13, double a21, double a22, double a23,
          double a31, double a32, double a33) {
  // The arguments read row by row but the storage runs by columns, so a12 lands in m[3] and a21 in
  // m[1].
  const double r[9] = {a11, a21, a31, a12, a22, a32, a13, a23, a33};
  for (int k = 0; k < 9; ++k) m[k] = r[k];
}

void say(std::string_view line) { io::write_line(getivalf(key::iout), line); }

}  // namespace

void grpsym(std::string_view symbol, char& letter, char& modifier, int& order) {
  std::string s(symbol.substr(0, 4));
  s.resize(4, ' ');
  letter = s[0];
  order = 0;
  modifier = ' ';
  // A zero cannot open an order, hence the two digit tests: "c10v" gives order 10 and takes its
  // modifier from the fourth character, "c2v " from the third.
  if (digit19(s[1])) {
    order = s[1] - '0';
    if (digit09(s[2])) {
      order = 10 * order + (s[2] - '0');
      modifier = s[3];
    } else {
      modifier = s[2];
    }
    if (letter == 's' && order % 2 == 1) {  // S_n, n odd, is C_nh
      letter = 'c';
      modifier = 'h';
    }
    return;
  }
  modifier = s[1];
  if (letter == 'c' && (modifier == 's' || modifier == 'h')) {
    order = 1;
    modifier = 'h';
  } else if (letter == 'c' && modifier == 'i') {
    letter = 's';
    order = 2;
    modifier = ' ';
  }
}

void grpgen(char letter, int order, char& modifier, double* gens, int& ngen, int& ierr) {
  ngen = 0;
  ierr = 0;
  const double pi = 4.0 * std::atan(1.0);
  // Both icosahedral axes built below lie in the xz plane, so the reflection y to -y maps that
  // setting onto itself; modifier v selects it.
  if (letter == 'i' && modifier == 'h') modifier = 'v';
  double g[3][9];
  int cnt = 0;
  auto cn = [&](double* m, int n, double q) {
    const double th = 2.0 * pi / n;
    rows(m, std::cos(th), -std::sin(th), 0, std::sin(th), std::cos(th), 0, 0, 0, q);
  };
  auto push = [&](auto&& fill) {
    if (cnt == 3) {
      say(fmt::ld({" more than ", 3, " generators"}));
      ierr = 1;
      return false;
    }
    fill(g[cnt]);
    ++cnt;
    return true;
  };
  bool ok = true;
  // Rotation about z.
  if ((letter == 'c' || letter == 'd') && order >= 1 && modifier != 'd')
    ok = push([&](double* m) { cn(m, order, 1.0); });
  else if (letter == 't' && modifier != 'd')
    ok = push([&](double* m) { cn(m, 2, 1.0); });
  else if (letter == 'o')
    ok = push([&](double* m) { cn(m, 4, 1.0); });
  else if (letter == 'i')
    ok = push([&](double* m) { cn(m, 5, 1.0); });
  // Improper rotation about z.
  if (ok && letter == 's') ok = push([&](double* m) { cn(m, order, -1.0); });
  // S_2n stands in for C_n because its square is C_n: d3d gets a 60 degree turn with z reversed,
  // and two of them make 120 degrees with z restored.
  if (ok && letter == 'd' && modifier == 'd') ok = push([&](double* m) { cn(m, 2 * order, -1.0); });
  if (ok && letter == 't' && modifier == 'd') ok = push([&](double* m) { cn(m, 4, -1.0); });
  // Three-fold axes of the cubic and icosahedral groups.
  if (ok && (letter == 't' || letter == 'o'))
    ok = push([&](double* m) { rows(m, 0, 0, 1, 1, 0, 0, 0, 1, 0); });
  if (ok && letter == 'i') {
    ok = push([&](double* m) {
      // A three-fold turn about the unit axis (u, 0, t), with t about 0.795 and u about 0.607,
      // tilted some 37 degrees from the five-fold z axis.
      const double c = std::cos(2 * pi / 5), s = std::sin(2 * pi / 5), r3 = 1.7320508075688772;
      const double t = s / ((1 - c) * r3), u = std::sqrt(1 - t * t);
      rows(m, 1 - 1.5 * t * t, -r3 * t / 2, 1.5 * u * t, r3 * t / 2, -0.5, -r3 * u / 2,
           1.5 * u * t, r3 * u / 2, 1 - 1.5 * u * u);
    });
  }
  if (ok && letter == 'd') ok = push([&](double* m) { rows(m, 1, 0, 0, 0, -1, 0, 0, 0, -1); });
  if (ok && modifier == 'v') ok = push([&](double* m) { rows(m, 1, 0, 0, 0, -1, 0, 0, 0, 1); });
  if (ok && modifier == 'h') ok = push([&](double* m) { rows(m, 1, 0, 0, 0, 1, 0, 0, 0, -1); });
  for (int k = 0; k < cnt; ++k)
    for (int q = 0; q < 9; ++q) gens[9 * k + q] = g[k][q];
  ngen = cnt;
}

void grpclos(const double* gens, int ngen, double* elems, int& nelem, int ndi14, double tol,
             int* inv, int* reca, int* recb, int& ierr) {
  ierr = 0;
  static constexpr double kI[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int q = 0; q < 9; ++q) elems[q] = kI[q];
  reca[0] = recb[0] = 0;
  nelem = 1;
  auto listed = [&](const double* m) {
    for (int e = 0; e < nelem; ++e)
      if (MatDist(m, elems + 9 * e, 9) < tol) return true;
    return false;
  };
  // Appends the coset T H (H = elements 1..p) as coset number m; T's record
  // is (ta, tb). False on overflow.
  auto coset = [&](const double* T, int p, int m, int ta, int tb) {
    double t[9];
    for (int q = 0; q < 9; ++q) t[q] = T[q];
    for (int h = 1; h <= p; ++h) {
      if (nelem + 1 > ndi14) {
        say(" size of group larger than parameter ndi14 =" + fmt::I(ndi14, 4));
        ierr = 1;
        return false;
      }
      const int idx = p * m + h;  // == nelem + 1
      MatMul3(t, elems + 9 * (h - 1), elems + 9 * (idx - 1));
      // Only the coset's first element carries the new record; the others are that element times
      // element h. Both recorded indices lie below idx, so elements can be rebuilt in list order.
      if (h == 1) {
        reca[idx - 1] = ta;
        recb[idx - 1] = tb;
      } else {
        reca[idx - 1] = p * m + 1;
        recb[idx - 1] = h;
      }
      nelem = idx;
    }
    return true;
  };
  for (int k = 1; k <= ngen; ++k) {
    const double* G = gens + 9 * (k - 1);
    if (listed(G)) continue;
    // Elements 1..p form a closed group here, and p must stay fixed while its cosets are appended.
    // For c2v the first generator leaves two elements, so p = 2; the second adds element 3 with
    // record (-2, 0) and element 4 with (3, 2).
    const int p = nelem;
    if (!coset(G, p, 1, -k, 0)) return;
    int ncos = 1;
    double T[9];
    for (bool grown = true; grown;) {
      grown = false;
      // Each growth restarts the scan, since new elements also multiply the old cosets. A full
      // pass without growth shows the list is closed.
      for (int s = 1; s <= nelem && !grown; ++s) {
        for (int r = 1; r <= ncos && !grown; ++r) {
          MatMul3(elems + 9 * (s - 1), elems + 9 * (p * r), T);
          if (listed(T)) continue;
          if (!coset(T, p, ncos + 1, s, p * r + 1)) return;
          ++ncos;
          grown = true;
        }
      }
    }
  }
  // Inverses.
  inv[0] = 1;
  double prod[9];
  // Element 1 is its own inverse, so both searches start at 2. An overflow returns earlier and
  // leaves inv unfilled.
  for (int i = 2; i <= nelem; ++i) {
    inv[i - 1] = 0;
    for (int j = 2; j <= nelem; ++j) {
      MatMul3(elems + 9 * (i - 1), elems + 9 * (j - 1), prod);
      if (MatDist(prod, kI, 9) <= tol) {
        inv[i - 1] = j;
        break;
      }
    }
    if (inv[i - 1] == 0) {
      say(fmt::ld({" inversion problem "}));
      ierr = 1;
      return;
    }
  }
}

}  // namespace xal
