// Constraint terms of the penalty and Lagrange steps in Cartesian
// coordinates, the deviations checked by the internal-coordinate steps,
// and the order of the negative modes of a bordered Hessian.
#include <cmath>
#include <string>
#include <vector>

#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/linalg.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/step/optstep.h"

namespace xal {
namespace {

constexpr double kPenalty = 10.0;  // force constant of the penalty terms
constexpr double kStep = 0.005;    // bohr, the difference step of the curvatures

// ic holds four atom numbers per constraint, and t and k count from 1: constraint 2, atom 3 is
// ic[6]. The atom number returned is 1-based too.
int atom(const int* ic, int t, int k) { return ic[4 * (t - 1) + k - 1]; }

// Negative derivatives (dihedral: sgn(tau) dcos(tau)/dx) of an angle or a
// dihedral constraint into b (3 nat, cleared first: none when undefined).
void angle_row(int nat, int type, const int* ic, int t, const double* xc, double* b) {
  for (int k = 0; k < 3 * nat; ++k) b[k] = 0.0;
  double v = 0;
  if (type == 2)
    bangle(nat, atom(ic, t, 1), atom(ic, t, 2), atom(ic, t, 3), xc, v, true, b);
  else
    dihedr(nat, atom(ic, t, 1), atom(ic, t, 2), atom(ic, t, 3), atom(ic, t, 4), xc, v, true, b);
}

}  // namespace

// Adds the constraint forces to g and leaves the constraint normals in bcon, one column of 3 nat
// per constraint. The multipliers live in xc behind the coordinates: mode 1 reads them from there,
// any other mode overwrites them. ConHESS reads both xc and bcon, so this must run first.
void ConGRAD(int nat, int ncon, int mode, const int* ictyp, const double* rcon, const int* ic,
             double* xc, double* g, double* bcon) {
  const int n3 = 3 * nat;
  for (std::size_t k = 0; k < std::size_t(n3) * ncon; ++k) bcon[k] = 0.0;
  for (int t = 1; t <= ncon; ++t) {
    double* b = bcon + std::size_t(t - 1) * n3;
    const int type = ictyp[t - 1];
    double value = 0;
    if (type == 1) {
      const int I = atom(ic, t, 1), J = atom(ic, t, 2);
      double u[3];
      vdifnrm(u, value, xc + 3 * (I - 1), xc + 3 * (J - 1));
      for (int c = 0; c < 3; ++c) {
        b[3 * (I - 1) + c] = -u[c];
        b[3 * (J - 1) + c] = u[c];
      }
    } else if (type == 2) {
      bangle(nat, atom(ic, t, 1), atom(ic, t, 2), atom(ic, t, 3), xc, value, true, b);
    } else if (type == 4) {
      dihedr(nat, atom(ic, t, 1), atom(ic, t, 2), atom(ic, t, 3), atom(ic, t, 4), xc, value, true, b);
      // Torsions are periodic: 179 and -179 degrees are 2 apart although their plain difference is
      // 358. The value therefore goes through TorCONT with its target before the difference is
      // taken.
      TorCONT(rcon[t - 1], value);
    } else {
      // Other types keep a zero column in bcon, so the loop below adds nothing for them; their
      // entries in g and xc behind the coordinates stay as the caller left them.
      continue;
    }
    const double d = rcon[t - 1] - value;
    // In mode 1 the deviation is the gradient component of the multiplier. Otherwise the
    // multiplier is the penalty force itself: a deviation of 0.02 gives 0.2.
    if (mode == 1)
      g[n3 + t - 1] = d;
    else
      xc[n3 + t - 1] = kPenalty * d;
  }
  for (int t = 1; t <= ncon; ++t) {
    const double lam = xc[n3 + t - 1];
    const double* b = bcon + std::size_t(t - 1) * n3;
    for (int k = 0; k < n3; ++k) g[k] += lam * b[k];
  }
}

// Adds the constraint curvature to H(3 nat, 3 nat), weighted by the multipliers in xc. The
// coordinates in xc are displaced during the work and put back; w1 and w2 each need 3 nat entries.
void ConHESS(int nat, int ncon, int mode, const int* ictyp, const int* ic, double* xc,
             const double* bcon, double* w1, double* w2, double* H) {
  const int n3 = 3 * nat;
  auto Hel = [&](int i, int j) -> double& { return H[std::size_t(i) + std::size_t(j) * n3]; };
  for (int t = 1; t <= ncon; ++t) {
    const int type = ictyp[t - 1];
    const double lam = xc[n3 + t - 1];
    if (type == 1) {
      const int I = atom(ic, t, 1), J = atom(ic, t, 2);
      double u[3], r = 0;
      vdifnrm(u, r, xc + 3 * (I - 1), xc + 3 * (J - 1));
      const double w = lam / r;
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) {
          // This is the second derivative of a distance times the multiplier: zero along the bond,
          // lam / r across it. For a bond along z with lam = 0.1 and r = 2, the xx and yy terms
          // are 0.05 and zz is 0. The sign of u does not matter, as it enters squared.
          const double a = w * ((p == q ? 1.0 : 0.0) - u[p] * u[q]);
          Hel(3 * (I - 1) + p, 3 * (I - 1) + q) -= a;
          Hel(3 * (J - 1) + p, 3 * (J - 1) + q) -= a;
          Hel(3 * (I - 1) + p, 3 * (J - 1) + q) += a;
          Hel(3 * (J - 1) + p, 3 * (I - 1) + q) += a;
        }
    } else if (type == 2 || type == 4) {
      const int na = type == 2 ? 3 : 4;
      int crd[12];
      // Only the coordinates of the constraint's own atoms are displaced. Atoms 2, 1, 3 give crd =
      // 3, 4, 5, 0, 1, 2, 6, 7, 8.
      for (int a = 0; a < na; ++a)
        for (int c = 0; c < 3; ++c) crd[3 * a + c] = 3 * (atom(ic, t, a + 1) - 1) + c;
      const int m = 3 * na;
      double D[12][12];  // D[c][k]: derivative of entry crd[k] of the row by coordinate crd[c]
      for (int c = 0; c < m; ++c) {
        double& x = xc[crd[c]];
        const double x0 = x;
        x = x0 + kStep;
        angle_row(nat, type, ic, t, xc, w1);
        x = x0 - kStep;
        angle_row(nat, type, ic, t, xc, w2);
        // Restoring the saved value, rather than adding the step back, leaves no rounding error in
        // the geometry for the next coordinate.
        x = x0;
        for (int k = 0; k < m; ++k) D[c][k] = (w1[crd[k]] - w2[crd[k]]) / (2.0 * kStep);
      }
      for (int c = 0; c < m; ++c)
        for (int k = 0; k <= c; ++k) {
          // Differences of analytic rows are not exactly symmetric, so the two estimates are
          // averaged and the same value goes to both triangles. The test below keeps a diagonal
          // element from being added twice.
          const double v = lam * 0.5 * (D[c][k] + D[k][c]);
          Hel(crd[k], crd[c]) += v;
          if (crd[k] != crd[c]) Hel(crd[c], crd[k]) += v;
        }
    }
  }
  if (mode != 1) {
    for (int i = 0; i < n3; ++i)
      for (int j = 0; j <= i; ++j) {
        double s = 0;
        for (int t = 0; t < ncon; ++t) s += bcon[i + std::size_t(t) * n3] * bcon[j + std::size_t(t) * n3];
        // The penalty adds 10 times the product of the normals to the curvature above. The sum is
        // formed in the lower triangle and copied up, so whatever the upper triangle held is
        // replaced. Mode 1 skips this and does not use bcon.
        Hel(i, j) += kPenalty * s;
        Hel(j, i) = Hel(i, j);
      }
  }
}

void ChkCONS(int natoms, int ncon, const double* xc, const int* ictyp, const double* rcon,
             const int* ic, const int* iskip, double tol, int iprnt, int* ifl, double* dev,
             bool& notsat) {
  notsat = false;
  // Without constraints ifl and dev are not touched.
  if (ncon == 0) return;
  for (int t = 1; t <= ncon; ++t) {
    ifl[t - 1] = 0;
    const int type = ictyp[t - 1];
    // Type 9 is not measured here: it gets deviation 0 and so cannot set notsat.
    if (type == 9) {
      dev[t - 1] = 0.0;
      continue;
    }
    const int a = atom(ic, t, 1), b = atom(ic, t, 2), c = atom(ic, t, 3), d = atom(ic, t, 4);
    double v = 0;
    switch (type) {
      case 1: bondlen(natoms, a, b, xc, v, false, nullptr); break;
      case 2: bangle(natoms, a, b, c, xc, v, false, nullptr); break;
      case 3: oopangle(natoms, a, b, c, d, xc, v); break;
      case 4:
        dihedr(natoms, a, b, c, d, xc, v, false, nullptr);
        TorCONT(rcon[t - 1], v);
        break;
      case 5: v = LinCVAL(a, b, c, d, xc); break;
      case 6: v = LinPVAL(a, b, c, d, xc); break;
      // Every type not listed above is taken as an inverse distance, so a separation of 4 bohr
      // gives the value 0.25.
      default: {
        double r = 0;
        bondlen(natoms, a, b, xc, r, false, nullptr);
        v = 1.0 / r;
      }
    }
    dev[t - 1] = rcon[t - 1] - v;
    if (std::abs(dev[t - 1]) > tol) {
      ifl[t - 1] = 1;
      notsat = true;
    }
  }
  // Packs the entries with iskip 0 to the front; this works in place because j never passes t.
  // With iskip = 0, 1, 0 the third entry moves to the second slot and the third slot keeps its old
  // value. notsat was set before this, so skipped constraints count in it.
  int j = 0;
  for (int t = 1; t <= ncon; ++t) {
    if (iskip[t - 1] != 0) continue;
    ifl[j] = ifl[t - 1];
    dev[j] = dev[t - 1];
    // The cap limits what the step sees, 0.5 becoming 0.3 and -0.5 becoming -0.3. The comparison
    // with tol used the full deviation.
    if (std::abs(dev[j]) > 0.3) {
      if (iprnt >= 1) intc::out("**WARNING** Constraint Gradient Reduced for constraint " + fmt::I(t, 3));
      dev[j] = dev[j] >= 0 ? 0.3 : -0.3;
    }
    ++j;
  }
}

// Moves the nconx modes that belong to constraints to the front of the nneg leading modes, with
// the other negative modes behind them. Components from nx on in each eigenvector are the
// constraint part used for the choice. Modes after nneg are not touched, and eig need not be
// ascending afterwards.
void ConMODES(int nx, int nconx, int n, int nneg, double* eig, double* V, int iprnt, double* we,
              double* wv, int* indx, int* ifl) {
  const int nc = n - nx;
  auto Vc = [&](int k) { return V + std::size_t(k - 1) * n; };
  auto Wc = [&](int k) { return wv + std::size_t(k - 1) * n; };
  auto copy = [n](const double* from, double* to) {
    for (int i = 0; i < n; ++i) to[i] = from[i];
  };
  for (int i = 0; i < nc; ++i) ifl[i] = 0;
  // Fewer constraint modes than constraint components means that one mode may have to serve
  // several components.
  const bool multi = nc != nconx;
  int cnt = 0, best = 1;
  for (int i = 1; i <= nc; ++i) {
    if (ifl[i - 1] != 0) continue;
    ++cnt;
    // Each mode chosen leaves the list, so with nneg = 3 the second search covers modes 1 and 2.
    const int left = nneg - cnt + 1;
    double vmax = 0;
    bool found = false;
    for (int k = 1; k <= left; ++k) {
      const double v = Vc(k)[nx + i - 1] * Vc(k)[nx + i - 1];
      if (!found || v > vmax) {
        vmax = v;
        best = k;
        found = true;
      }
    }
    we[cnt - 1] = eig[best - 1];
    copy(Vc(best), Wc(cnt));
    // Closing the gap keeps the remaining modes contiguous and in order, which the final shift
    // relies on.
    for (int k = best; k < left; ++k) {
      eig[k - 1] = eig[k];
      copy(Vc(k + 1), Vc(k));
    }
    if (multi)
      for (int k = 1; k <= nc; ++k) {
        const double v = Wc(cnt)[nx + k - 1] * Wc(cnt)[nx + k - 1];
        // Components whose square equals the chosen one within 1e-6 are served by the same mode
        // and are skipped later in the outer loop.
        if (std::abs(v - vmax) <= 1.0e-6) ifl[k - 1] = 1;
      }
  }
  if (cnt != nconx) intc::stop9("\n  ***ERROR*** Something Wrong in Assigning Constraint modes");
  // The other negative modes behind the constraint modes, in their order.
  const int nother = nneg - nconx;
  // Runs from the back so that no mode is overwritten before it is read. With nconx = 2 and nother
  // = 3 the moves are 3 to 5, 2 to 4, 1 to 3; starting with 1 to 3 would destroy mode 3.
  for (int k = nother; k >= 1; --k) {
    eig[nconx + k - 1] = eig[k - 1];
    copy(Vc(k), Vc(nconx + k));
  }
  // we and wv hold the chosen modes in order of selection; indx gives their 1-based order for the
  // copy back.
  idxsort(nconx, we, indx);
  for (int k = 1; k <= nconx; ++k) {
    eig[k - 1] = we[indx[k - 1] - 1];
    copy(Wc(indx[k - 1]), Vc(k));
  }
  if (iprnt >= 4) {
    std::string t = "\n  ReOrdering Negative modes\n  Hessian Eigenvalues:";
    for (int k = 0; k < nneg; ++k) t += (k % 6 == 0 ? "\n " : "") + fmt::F(eig[k], 12, 6);
    intc::out(t + "\n\n  Hessian Eigenvectors:");
    prmat6(nneg, n, n, V);
  }
}

}  // namespace xal
