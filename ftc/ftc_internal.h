// Helpers shared by the FTC set-up files (not part of the interface).
#pragma once
#include <cmath>

#include "framework/pool.h"
#include "ftc/ftcgrid.h"

namespace xal {

// Column of a type code in the class and extent tables: 1 s, 2 p and l,
// 3 d and d6, 4 f and f10; 0 for other codes.
int ftc_type_column(int type);

// Stops (error 2, internal) when a record array holds fewer than `need`
// elements.
void ftc_require(const char* routine, PoolWord have, PoolWord need);

// Centre of a shell: the coordinates of its last primitive.
struct FtcPoint {
  double x, y, z;
};
inline FtcPoint ftc_centre(const FtcBasis& b, int shell) {
  const int p = b.last_prim(shell);
  return {b.prim(11, p), b.prim(12, p), b.prim(13, p)};
}
inline double ftc_distance(const FtcPoint& a, const FtcPoint& c) {
  const double dx = a.x - c.x, dy = a.y - c.y, dz = a.z - c.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace xal
