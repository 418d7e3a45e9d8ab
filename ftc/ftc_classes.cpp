// Shell classes of the FTC method and the sharp-shell basis:
// determine_sharpdim, ftc_sharpbasis, ftc_clsmap.
#include "framework/fatal.h"
#include "framework/shelltypes.h"
#include "ftc/ftc_internal.h"
#include "ftc/ftcgrid.h"

namespace xal {

// Zero marks an unknown code, and the callers treat it differently: determine_sharpdim stops,
// while ftc_shellext returns with its result unchanged.
int ftc_type_column(int type) {
  switch (type) {
    case 1: return 1;
    case 2: case 3: return 2;
    case 4: case 5: return 3;
    case 6: case 7: return 4;
    default: return 0;
  }
}

void ftc_require(const char* routine, PoolWord have, PoolWord need) {
  if (have < need) fatalerr(2, routine, " internal error: record array shorter than needed", have, need);
}

void determine_sharpdim(const FtcBasis& b, std::span<const double> EXPLIMTAB, FtcGrid& g) {
  if (g.expaccl < 1 || g.expaccl > 10)
    fatalerr(2, "determine_sharpdim", " accuracy level outside the exponent-limit table", g.expaccl, 10);
  ftc_require("determine_sharpdim", g.ISHARPNESS.size(), b.ncs);
  ftc_require("determine_sharpdim", PoolWord(EXPLIMTAB.size()), 80);
  // Both counts restart here and size the arrays that ftc_sharpbasis checks and fills, so this
  // routine has to run before it.
  g.ncspl = 0;
  g.ncfpl = 0;
  for (int i = 1; i <= b.ncs; ++i) {
    const int col = ftc_type_column(b.type(i));
    if (col == 0) fatalerr(1, "determine_sharpdim", "unknown basis function");
    // Each level owns eight entries, four lower limits and then four upper ones. Level 3 with a d
    // shell (column 3) reads entries 18 and 22, that is 0.94 and 3.73.
    const double lower = EXPLIMTAB[std::size_t(8 * (g.expaccl - 1) + col - 1)];
    const double upper = EXPLIMTAB[std::size_t(8 * (g.expaccl - 1) + col + 3)];
    const double a = b.prim(1, b.first_prim(i));
    int cls = 1;
    // Both comparisons are strict, so an exponent equal to a limit falls into the more diffuse
    // class.
    if (a > upper) {
      cls = 3;
      ++g.ncspl;
      g.ncfpl += b.word(i, 5) - b.word(i, 1);
    } else if (a > lower) {
      cls = 2;
    }
    g.ISHARPNESS(i) = cls;
  }
}

void ftc_sharpbasis(const FtcBasis& b, FtcGrid& g) {
  const char* r = "ftc_sharpbasis";
  ftc_require(r, g.PLBASDAT.size(), 6 * PoolWord(g.ncfpl));
  for (auto* a : {&g.ICSPLSIZE, &g.ICSPLTYPE, &g.ICSSHARPS}) ftc_require(r, a->size(), g.ncspl);
  ftc_require(r, g.ICSPLFUNC.size(), b.ncs);
  ftc_require(r, g.ICSNOSHARP.size(), b.ncs - g.ncspl);
  int k = 0, j = 0, f = 1, p = 0;
  for (int i = 1; i <= b.ncs; ++i) {
    if (g.ISHARPNESS(i) != 3) {
      g.ICSNOSHARP(++j) = i;
      continue;
    }
    ++k;
    g.ICSPLSIZE(k) = b.word(i, 5) - b.word(i, 1);
    g.ICSPLTYPE(k) = b.type(i);
    g.ICSSHARPS(k) = i;
    // Functions are numbered through the sharp shells only, from 1; the entry of a non-sharp shell
    // is not written.
    g.ICSPLFUNC(i) = f;
    f += shell_functions(b.type(i));
    for (int q = b.first_prim(i); q <= b.last_prim(i); ++q) {
      ++p;
      int row = 1;
      // Row 6 takes parameter word 3, the p coefficient of an l shell, after exponent, coefficient
      // and centre.
      for (int w : {1, 2, 11, 12, 13, 3}) g.PLBASDAT(row++, p) = b.prim(w, q);
    }
  }
}

void ftc_clsmap(FtcGrid& g) {
  ftc_require("ftc_clsmap", g.ISHARPFLAG.size(), g.ncs);
  for (int i = 1; i <= g.ncs; ++i) g.ISHARPFLAG(i) = 0;
  // The flags come from ICSSHARPS, so ftc_sharpbasis must have filled that list first.
  for (int k = 1; k <= g.ncspl; ++k) g.ISHARPFLAG(g.ICSSHARPS(k)) = 1;
}

}  // namespace xal
