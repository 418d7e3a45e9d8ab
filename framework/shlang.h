// Angular codes of shell types and of the shells of a shell table.
#pragma once

namespace xal {

// Angular code of a shell type (framework/shelltypes.h): 1 s, 2 p, 3 sp,
// l + 2 from d on; 0 outside 1..13.
int angcode(int type);

// Angular code of the type of shell n (1-based; shell table of 12 integers
// per shell, type code in word 12): 1 s, 2 p, 3 sp ("l"), 4 d, 5 f, 6 g,
// 7 h, 8 i, spherical and Cartesian alike; 0 when n is 0.
int shlang(const int* inx, int n);

}  // namespace xal
