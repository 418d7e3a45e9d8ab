// Small prints shared by the derivative modules.
#pragma once
#include <string_view>

namespace xal {

// The work pool's state under a label (its first 20 characters,
// right-justified) on "iout": request count, marks, last used word less
// the base offset, high-water mark and words available, between two lines
// of 72 dashes; the unit is flushed.
void PrMEMAV(std::string_view label);

// Derivative matrices data(3, n, ntri) (component fastest) on unit 6:
// for each atom a the line "Atom no : " a, then one line per packed
// element t: "ij=" t, the x, y, z entries of atom a times factor.
void PrFDER(const double* data, int n, int ntri, double factor);

// factor H in 3 x 3 atom blocks on "iout", H (3n, 3n) by columns: every
// block (i, j), the lower ones too, as "Atoms =" i j and three rows
// "xx xy xz :", "yx yy yz :", "zx zy zz :" (A10, 3(F15.3, 1X)), between
// lines of 61 dashes; the title under the heading.
void PrHess33(const double* H, int n, double factor, std::string_view title);

}  // namespace xal
