// Consistency check of the options, constraints and dummy atoms; the
// close-pair count and the expansion of active-constraint blocks.
#include <cmath>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/optimizer.h"

namespace xal {

// idum(ndum, mxd) by columns.
void ChkOPT(int ntot, int natoms, int ndum, int ioptc, int icoord, int& ictype, const conrec& con,
            int linear, int nfix, int mxd, std::span<const int> idum, int& ndiis, bool lts,
            bool lsym) {
  (void)icoord;
  bool err = false;
  // A failed check only sets err and the function goes on, so a single run can report several
  // problems before errstop(9) at the end.
  auto error = [&](const std::string& text) {
    errstop_text(intc::iout(), text);
    err = true;
  };
  auto I2 = [](int v) { return fmt::I(v, 2); };
  // Both indices are 1-based and the dummy atom runs fastest: with ndum = 2, D(2, 3) is idum[1 + 2
  // * 2] = idum[5]. Column 1 holds the type, columns 2 to mxd the defining atoms.
  auto D = [&](int d, int k) { return idum[std::size_t(d - 1) + std::size_t(ndum) * std::size_t(k - 1)]; };
  const bool internal = ioptc == 1 || ioptc == -1;

  if (lts && ndiis != 0) {
    intc::out("**WARNING** DIIS not applicable for TS search\n  GDIIS Switched Off");
    ndiis = 0;
  }
  // Tests the value left by the step above, so a TS search with fixed atoms prints one warning,
  // not two.
  if (nfix != 0 && ioptc == 0 && ndiis != 0) {
    intc::out("**WARNING** DIIS not available with Fixed Atoms\n  GDIIS Switched Off");
    ndiis = 0;
  }
  if (!lsym && internal)
    error("\n  ***ERROR*** Cannot Switch Off Symmetry with Internal Coordinates");
  if (lts && (ictype == 2 || ictype == -2))
    error("\n  ***ERROR*** Cannot Locate Constrained TS Using Penalty Functions");
  if (ndum >= 1 && con.ncon() == 0)
    error("\n  ***ERROR*** There are dummy atoms but no Constraints!\n"
          "     This is Pointless.  Check your input");
  for (int i = 1; i <= ndum; ++i) {
    int n = 0;
    // The list ends at the first zero or at column mxd; the bound is tested first, which keeps D
    // inside idum. n counts the entries passed, a wrong atom number included, so the type checks
    // below judge the length of the list alone.
    for (int k = 2; k <= mxd && D(i, k) != 0; ++k, ++n)
      if (D(i, k) < 1 || D(i, k) > natoms)
        error("\n  ***ERROR*** Dummy atom " + I2(i) + " is defined with respect to centre " +
              I2(D(i, k)) + "\n     This is not a Real Atom!");
    // Definitions that cannot be placed: a centroid of nothing, a normal or a
    // bisector without its three atoms, an unknown type.
    const int type = D(i, 1);
    if (type == 1 && n == 0)
      error("\n  ***ERROR*** Dummy atom " + I2(i) + " is defined with no atoms\n"
            "     A centroid needs at least one atom");
    else if ((type == 2 || type == 3) && n < 3)
      error("\n  ***ERROR*** Dummy atom " + I2(i) + " of type" + I2(type) +
            " is defined with fewer than three atoms\n     Give the atoms A, C and B");
    else if (type < 1 || type > 3)
      error("\n  ***ERROR*** Dummy atom " + I2(i) + " is of unknown type " + fmt::I(type, 4) +
            "\n     Allowed Types: 1, 2 or 3");
  }
  if (con.ncon() == 0) ictype = 0;

  const double pi = physconst[0];
  for (int t = 1; t <= con.ncon(); ++t) {
    const int type = con.type(t);
    if (ioptc == 0 && (type == kOutOfPlane || type == kLinBendC || type == kLinBendP))
      error("\n  ***ERROR*** Constraint " + I2(t) + " CANNOT be handled in Cartesian Coordinates\n"
            "     (out-of-plane or colinear bend)");
    // The constraint value is in radians and linear in degrees: with linear = 165 the limit is
    // 2.880, and a bend held at 3.0 is refused. It goes through error(), so it stops the run
    // although its text says WARNING.
    if (internal && type == kBend && con.rcon[std::size_t(t - 1)] > linear * pi / 180.0)
      error("\n  **WARNING** Angle Constraint " + I2(t) + " is Greater than Near-Linear Threshold " +
            fmt::F(double(linear), 5, 1) + "\n    Please Replace by Appropriate Colinear Bend Constraint");
    bool beyond = false;
    for (int k = 1; k <= 4; ++k) beyond = beyond || con.atom(t, k) > ntot;
    if (beyond)
      error("\n  ***ERROR*** Constraint " + I2(t) + " Involves a Non-existent Centre!");
    // Dummy atoms are numbered after the real ones: with natoms = 10, centre 12 is dummy atom d =
    // 2. d keeps the last one found and is used only when nd is 1.
    int nd = 0, d = 0;
    for (int k = 1; k <= 4; ++k)
      if (con.atom(t, k) > natoms) ++nd, d = con.atom(t, k) - natoms;
    if (nd > 1) {
      error("\n  ***ERROR*** Constraint " + I2(t) + " Involves more than One Dummy Atom\n"
            "     Such Constraints are NOT Supported");
    } else if (nd == 1 && d <= ndum) {
      // The zero test matters: an unfilled slot of the definition would otherwise match a zero
      // atom entry of the constraint and count as a shared atom.
      bool shares = false;
      for (int k = 2; k <= mxd; ++k)
        for (int j = 1; j <= 4; ++j)
          shares = shares || (D(d, k) != 0 && D(d, k) == con.atom(t, j));
      if (!shares)
        error("\n  ***ERROR*** Constraint " + I2(t) + " Which Involves a Dummy Atom Must also\n"
              "     Involve at Least One of the Atoms in the Dummy Atom Definition");
      // Printed only while no error has been recorded, as advice for a run that may still go
      // ahead.
      if (D(d, 1) == 1 && !err)
        intc::out("**WARNING** Constraint " + I2(t) + " Involves a Non-Fixed Dummy Atom\n"
                  "  Such Constraints are NOT Guaranteed to Converge!\n"
                  "  The Best Way to Define a Constraint with Respect to a Dummy Atom\n"
                  "  is Via a Z-Matrix");
    }
  }
  if (err) errstop(9);
}

void NumPAIRS(int natoms, const double* xc, double cutoff, int& npair) {
  npair = 0;
  if (natoms < 2) return;
  // The cutoff is scaled by physconst[1] to the unit of xc and squared once, so the pair loop
  // needs no square roots. A pair exactly at the cutoff is not counted.
  const double r = cutoff * physconst[1], rr = r * r;
  for (int i = 1; i <= natoms; ++i)
    for (int j = i + 1; j <= natoms; ++j)
      if (intc::dist2(xc, i, j) < rr) ++npair;
}

// src and dst 1-based in the comments: dst(k + j), dst(k + n + j).
void ExpCONB(int k, int n, int m, std::span<const int> iflag, const double* src, double* dst) {
  // c steps through the packed values, which src holds in two blocks of m, m being the number of
  // ones in iflag. With k = 0, n = 3, m = 2 and iflag 1, 0, 1, dst becomes src[0], 0, src[1],
  // src[2], 0, src[3]. src and dst must not overlap, since a zero written for an inactive entry
  // could destroy a packed value not yet read.
  int c = 0;
  for (int j = 0; j < n; ++j) {
    if (iflag[std::size_t(j)] == 1) {
      dst[k + j] = src[k + c];
      dst[k + n + j] = src[k + m + c];
      ++c;
    } else {
      dst[k + j] = 0.0;
      dst[k + n + j] = 0.0;
    }
  }
}

}  // namespace xal
