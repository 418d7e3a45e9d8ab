// Hessian symmetrisation over the point group, selection of the Hessian
// modes that carry a step, and the count of non-positive eigenvalues.
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "optimizer/intcoords/optimizer.h"

namespace xal {

// Averages the Hessian over the operations. hin and hout must not overlap, since hin is still read
// while hout accumulates. With more than one operation both triangles of hin must be filled,
// because the image of a lower block can lie in the upper triangle.
void SymHESS(int n, int ntrans, const int* neq, const double* trans, const double* hin,
             double* /*T*/, double* /*U*/, double thresh, double* hout) {
  const std::size_t ld = 3 * std::size_t(n);
  for (std::size_t k = 0; k < ld * ld; ++k) hout[k] = hin[k];
  if (ntrans > 1) {
    // HOUT(a, d) += R^T HIN(NEQ(a), NEQ(d)) R for every operation but the identity.
    for (int op = 1; op < ntrans; ++op) {
      // Each operation has nine entries in trans, and a row of n image atoms, numbered from 1, in
      // neq.
      const double* R = trans + 9 * std::size_t(op);
      const int* img = neq + std::size_t(op) * std::size_t(n);
      for (int d = 0; d < n; ++d) {
        const std::size_t cd = 3 * std::size_t(img[d] - 1);
        for (int a = 0; a < n; ++a) {
          const std::size_t ra = 3 * std::size_t(img[a] - 1);
          double W[9];  // W = HIN(NEQ(a), NEQ(d)) R, by columns
          for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
              double s = 0.0;
              for (int m = 0; m < 3; ++m) s += hin[(cd + m) * ld + ra + i] * R[3 * j + m];
              W[3 * j + i] = s;
            }
          for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
              double s = 0.0;
              for (int m = 0; m < 3; ++m) s += R[3 * i + m] * W[3 * j + m];
              hout[(3 * std::size_t(d) + j) * ld + 3 * std::size_t(a) + i] += s;
            }
        }
      }
    }
    // The initial copy stands for the identity, so the sum has ntrans terms; two operations give
    // the factor 0.5.
    const double f = 1.0 / ntrans;
    for (std::size_t k = 0; k < ld * ld; ++k) hout[k] *= f;
  }
  // Lower triangle cleaned, then mirrored.
  for (std::size_t j = 0; j < ld; ++j)
    for (std::size_t i = 0; i <= j; ++i) {
      double& low = hout[i * ld + j];  // row j, column i
      if (std::abs(low) < thresh) low = 0.0;
      hout[j * ld + i] = low;
    }
}

// Compacts V and B in place to the modes worth stepping along. B must be ascending on entry,
// because the scan takes everything between the last negative and first positive eigenvalue as
// near zero.
void SelMODES(int n, int ncon, int iprnt, double* V, double* B, bool lgrad, const double* G,
              double thresh, int& nconx, int& ns) {
  const std::size_t ld = std::size_t(n);
  // Without constraints nconx keeps the value the caller gave it.
  if (ncon >= 1) nconx = ncon;
  // K: last clearly negative eigenvalue; ip: first clearly positive one (1-based).
  int K = 0, ip = 0;
  for (int i = 1; i <= n; ++i) {
    const double b = B[i - 1];
    if (std::abs(b) <= thresh) continue;
    if (b < 0.0) {
      K = i;
    } else {
      ip = i;
      break;
    }
  }
  if (ip == 0) {
    if (n >= 10) {
      errstop_text(getivalf(key::iout),
                   "\n  ***ERROR*** Hessian Appears to have all zero or negative eigenvalues");
      errstop(9);
    }
    // With no positive eigenvalue, placing ip past the end makes drop cover just the near-zero
    // tail, and the negative modes remain.
    ip = n + 1;
  }
  // For eigenvalues -0.2, 0, 0, 0.3, 0.5 this gives K = 1, ip = 4 and drop = 2: modes 4 and 5 move
  // to places 2 and 3, and ns becomes 3.
  const int drop = ip - 1 - K;
  if (drop > 0) {
    for (int i = ip; i <= n; ++i) {
      const int to = i - drop;
      B[to - 1] = B[i - 1];
      for (std::size_t k = 0; k < ld; ++k) V[(to - 1) * ld + k] = V[(i - 1) * ld + k];
    }
  }
  ns = n - drop;

  if (lgrad) {
    for (int i = 1; i <= ns;) {
      double s = 0.0;
      // Only the coordinate part of the gradient is projected; the last ncon components are left
      // out. The same thresh serves for eigenvalues and for this overlap.
      for (int k = 0; k < n - ncon; ++k) s += G[k] * V[(i - 1) * ld + k];
      if (std::abs(s) >= thresh) {
        ++i;
        continue;
      }
      // A dropped negative mode with weight in the last ncon rows counts as a lost constraint
      // mode. The break lowers nconx once per mode, however many rows carry weight.
      if (ncon > 0 && B[i - 1] < 0.0) {
        for (int k = n - ncon; k < n; ++k)
          if (std::abs(V[(i - 1) * ld + k]) > 1.0e-8) {
            --nconx;
            break;
          }
      }
      // The later modes slide down into place i, so i is not advanced and the mode that arrives
      // there is tested next.
      for (int m = i + 1; m <= ns; ++m) {
        B[m - 2] = B[m - 1];
        for (std::size_t k = 0; k < ld; ++k) V[(m - 2) * ld + k] = V[(m - 1) * ld + k];
      }
      --ns;
    }
  }

  if (iprnt >= 2) {
    const int iout = getivalf(key::iout);
    io::write_line(iout, "");
    io::write_line(iout, fmt::I(ns, 3) + " Hessian modes will be used to form the next step");
    io::write_line(iout, "  Hessian Eigenvalues:");
    for (int i0 = 0; i0 < ns; i0 += 6) {
      std::string line;
      for (int i = i0; i < ns && i < i0 + 6; ++i) line += " " + fmt::F(B[i], 12, 6);
      io::write_line(iout, line);
    }
    if (ncon > nconx) {
      io::write_line(iout, "");
      io::write_line(iout, fmt::I(ncon - nconx, 3) + " constraint modes removed due to symmetry");
    }
    if (iprnt >= 4) {
      io::write_line(iout, "");
      io::write_line(iout, "  Hessian Eigenvectors:");
      prmat6(ns, n, n, V);
    }
  }
}

// Relies on ascending order, as it stops at the first positive value. Zero counts as negative:
// -0.2, 0, 0.3 gives 2.
void NumNEG(int ns, const double* B, int& neg) {
  neg = 0;
  while (neg < ns && B[neg] <= 0.0) ++neg;
}

}  // namespace xal
