// Rotation of a Cartesian Hessian and the test for a rotated frame.
#include <cmath>
#include <cstddef>

#include "framework/depot.h"
#include "framework/geomutil.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "framework/hessrot.h"

namespace xal {

// Each 3x3 block on or below the diagonal becomes R B R^T in place, and the upper blocks are then
// filled by transposing. Whatever stood in the upper blocks is overwritten unread. With n = 3, six
// blocks are rotated and three mirrored.
void RotHESS(int n, const double* R, double* W, double* H) {
  const std::size_t ld = std::size_t(3) * std::size_t(n);
  auto h = [&](std::size_t r, std::size_t c) -> double& { return H[c * ld + r]; };
  for (int a = 0; a < n; ++a) {
    for (int b = 0; b <= a; ++b) {
      const std::size_t r0 = 3 * std::size_t(a), c0 = 3 * std::size_t(b);
      // W = R B
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          // W keeps R B apart, since each sum needs a whole column of B that is still unrotated.
          double s = 0.0;
          for (int k = 0; k < 3; ++k) s += R[k * 3 + i] * h(r0 + k, c0 + j);
          W[j * 3 + i] = s;
        }
      // B = W R^T
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          double s = 0.0;
          for (int k = 0; k < 3; ++k) s += W[k * 3 + i] * R[k * 3 + j];
          h(r0 + i, c0 + j) = s;
        }
    }
  }
  // Upper block triangle from the lower one.
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < a; ++b)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          h(3 * std::size_t(b) + j, 3 * std::size_t(a) + i) = h(3 * std::size_t(a) + i, 3 * std::size_t(b) + j);
}

void ChkROT(const double* R, int iprnt, double tol, bool& rotated) {
  if (iprnt >= 7) {
    const int iout = getivalf(key::iout);
    io::write_line(iout, "");
    io::write_line(iout, " Rotation Matrix is:");
    prmat6(3, 3, 3, R);
  }
  // tol applies to single elements: a turn by 0.001 rad changes off-diagonal elements by 0.001 but
  // the diagonal by only 5e-7.
  rotated = false;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      if (std::abs(R[j * 3 + i] - (i == j ? 1.0 : 0.0)) > tol) rotated = true;
}

}  // namespace xal
