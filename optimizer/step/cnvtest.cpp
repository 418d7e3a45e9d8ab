// Convergence tests and step reports of the four kinds of step.
#include <algorithm>
#include <cmath>
#include <string>

#include "framework/fortfmt.h"
#include "framework/textutil.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/step/optstep.h"

namespace xal {
namespace {

// Largest magnitudes of the components taken.
struct Maxima {
  double g = 0, d = 0;
  // Magnitudes are kept, so a large negative component counts like a positive one; the maxima of g
  // and d may come from different components.
  void take(double gi, double di) {
    g = std::max(g, std::abs(gi));
    d = std::max(d, std::abs(di));
  }
};

// The last column is the value after the step, cur + d. Each column takes w + sep characters, so
// callers can trade width for blanks without moving the columns.
std::string vals(double cur, double g, double d, int w, int sep) {
  const std::string s(std::size_t(sep), ' ');
  return fmt::F(cur, w, 6) + s + fmt::F(g, w, 6) + s + fmt::F(d, w, 6) + s + fmt::F(cur + d, w, 6);
}

// Internal-coordinate row: 5X, I3, 9X, four F10.6 three blanks apart.
std::string int_row(int k, double cur, double g, double d) {
  return std::string(5, ' ') + fmt::I(k, 3) + std::string(9, ' ') + vals(cur, g, d, 10, 3);
}

// The summary table and the decision, shared by every kind of step.
bool decide(const Maxima& m, double ec, double eold, int iprnt, double tolg, double told,
            double tole, int neg, int negreq) {
  // The sign is kept for the printed table, where a negative value means the energy fell; the test
  // itself uses the magnitude.
  const double de = ec - eold;
  const bool gok = m.g < tolg, dok = m.d < told, eok = std::abs(de) < tole;
  if (iprnt >= 2) {
    auto v = [](bool ok) { return ok ? "YES" : " NO"; };
    const std::string b9(9, ' ');
    // The energy label is one character shorter and its field one wider than in the other rows,
    // which leaves room for a minus sign and keeps the columns aligned.
    intc::out("\n" + std::string(29, ' ') + "Maximum     Tolerance    Cnvgd?\n" + b9 +
              "Gradient           " + fmt::F(m.g, 8, 6) + "      " + fmt::F(tolg, 8, 6) + "     " +
              v(gok) + "\n" + b9 + "Displacement       " + fmt::F(m.d, 8, 6) + "      " +
              fmt::F(told, 8, 6) + "     " + v(dok) + "\n" + b9 + "Energy change     " +
              fmt::F(de, 9, 6) + "      " + fmt::F(tole, 8, 6) + "     " + v(eok) + "\n");
  }
  // The gradient must pass, but one of displacement and energy change is enough: with all
  // tolerances 1e-4, maxima g = 5e-5 and d = 2e-3 with an energy change of 1e-5 converge. The
  // count of negative modes must also match, and the table does not show it, so three YES entries
  // can still mean not converged.
  return neg == negreq && gok && (dok || eok);
}

// Cartesian rows of nat atoms.
void cart_table(int nat, std::span<const std::string> symbols, const double* xc, const double* d,
                const double* g) {
  std::string t = "\n\n" + std::string(21, ' ') + " Coordinates and Displacements in Atomic Units\n" +
                  "   ATOM            Current Value    Gradient  Displacement   New Value";
  static constexpr char kAxis[] = {'X', 'Y', 'Z'};
  for (int a = 1; a <= nat; ++a)
    for (int c = 0; c < 3; ++c) {
      const int k = 3 * (a - 1) + c;
      // The 15 blanks of the Y and Z rows match the number (3), symbol field (8) and two gaps of 2
      // on the X row, so the axis letters line up.
      const std::string head =
          c == 0 ? fmt::I(a, 3) + "  " + pad(symbols[std::size_t(a - 1)], 8) + "  " : std::string(15, ' ');
      t += "\n" + head + kAxis[c] + std::string(5, ' ') + vals(xc[k], g[k], d[k], 10, 3);
    }
  intc::out(t);
}

}  // namespace

// Print level 3 adds the component table and level 2 is enough for the summary; cnvgd is set the
// same way at every level.
void CnvCART(int nat, std::span<const std::string> symbols, const double* xc, const double* d,
             const double* g, double ec, double eold, int iprnt, double tolg, double told,
             double tole, int neg, int negreq, bool& cnvgd) {
  Maxima m;
  for (int k = 0; k < 3 * nat; ++k) m.take(g[k], d[k]);
  if (iprnt >= 3) cart_table(nat, symbols, xc, d, g);
  cnvgd = decide(m, ec, eold, iprnt, tolg, told, tole, neg, negreq);
}

void CnvCON(int nat, int natc, int ncon, std::span<const std::string> symbols, const double* xc,
            const double* d, const double* g, double ec, double eold, int iprnt, double tolg,
            double told, double tole, int neg, int negreq, bool& cnvgd) {
  Maxima m;
  for (int k = 0; k < 3 * nat; ++k) m.take(g[k], d[k]);
  // The multiplier entries start behind 3 natc components, while the atom test covers nat atoms.
  // With nat = 3 and natc = 4 the first multiplier is at index 12, and entries 9 to 11 are neither
  // tested nor printed.
  for (int j = 0; j < ncon; ++j) m.take(g[3 * natc + j], d[3 * natc + j]);
  if (iprnt >= 3) {
    cart_table(nat, symbols, xc, d, g);
    std::string t = "\n" + std::string(21, ' ') + " Lagrange Multipliers for Constraints\n" +
                    "       Constraint  Current Value    Gradient  Displacement   New Value";
    for (int j = 1; j <= ncon; ++j) {
      const int k = 3 * natc + j - 1;
      // Width 9 with four blanks keeps the 13-character pitch of the Cartesian rows, and the
      // longer lead-in is offset by the narrower field, so both tables end their columns at the
      // same place.
      t += "\n" + std::string(10, ' ') + fmt::I(j, 3) + std::string(9, ' ') + vals(xc[k], g[k], d[k], 9, 4);
    }
    intc::out(t);
  }
  cnvgd = decide(m, ec, eold, iprnt, tolg, told, tole, neg, negreq);
}

void CnvPARM(int ns, const double* xint, const double* d, const double* g, double ec, double eold,
             int iprnt, double tolg, double told, double tole, int neg, int negreq, bool& cnvgd) {
  Maxima m;
  // Component 0 is taken even when ns is 0, so g and d must hold at least one entry; for larger ns
  // the loop just takes it again.
  m.take(g[0], d[0]);
  for (int k = 0; k < ns; ++k) m.take(g[k], d[k]);
  if (iprnt >= 3) {
    std::string t = "\n\n" + std::string(5, ' ') + "Parameter Values and Displacements in Internal Coordinates\n" +
                    "  Coordinate   Current Value    Gradient  Displacement   New Value";
    for (int k = 1; k <= ns; ++k) t += "\n" + int_row(k, xint[k - 1], g[k - 1], d[k - 1]);
    intc::out(t);
  }
  cnvgd = decide(m, ec, eold, iprnt, tolg, told, tole, neg, negreq);
}

void CnvINT(int ns, int ncon, int nact, const int* icon, const double* xint, const double* d,
            const double* g, double ec, double eold, int iprnt, double tolg, double told,
            double tole, int neg, int negreq, bool& cnvgd) {
  Maxima m;
  m.take(g[0], d[0]);
  for (int k = 0; k < ns; ++k) m.take(g[k], d[k]);
  // g and d are packed over the active constraints: ns coordinates, then nact constraint values,
  // then nact multipliers. Both constraint blocks count towards the maxima.
  for (int k = 1; k <= nact; ++k) {
    m.take(g[ns + k - 1], d[ns + k - 1]);
    m.take(g[ns + nact + k - 1], d[ns + nact + k - 1]);
  }
  if (iprnt >= 3) {
    std::string t = "\n\n" + std::string(5, ' ') + "Parameter Values and Displacements in Internal Coordinates\n" +
                    "  Coordinate  Current Value    Gradient  Displacement   New Value";
    for (int k = 1; k <= ns; ++k) t += "\n" + int_row(k, xint[k - 1], g[k - 1], d[k - 1]);
    std::string mult = "\n\n" + std::string(15, ' ') + " Lagrange Multipliers for Constraints\n" +
                       "  Constraint  Current Value    Gradient  Displacement   New Value";
    int k = 0;
    for (int j = 1; j <= ncon; ++j) {
      // xint keeps room for all ncon constraints while g and d hold the active ones, so j indexes
      // xint and k the packed arrays. With ns = 6, nact = 2 and icon = 1, 0, 1, the constraint j =
      // 3 has k = 2: its value is xint[8] with g[7], its multiplier xint[11] with g[9]. The
      // entries of icon equal to 1 must number nact.
      if (icon[j - 1] != 1) continue;
      ++k;
      t += "\n" + int_row(ns + k, xint[ns + j - 1], g[ns + k - 1], d[ns + k - 1]);
      // Multiplier rows carry the constraint's own number j, whereas the value rows above continue
      // the coordinate count with ns + k.
      mult += "\n" + int_row(j, xint[ns + ncon + j - 1], g[ns + nact + k - 1], d[ns + nact + k - 1]);
    }
    intc::out(t + mult);
  }
  cnvgd = decide(m, ec, eold, iprnt, tolg, told, tole, neg, negreq);
}

}  // namespace xal
