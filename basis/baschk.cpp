// Basis checks: `chkbasis`, `baslim`, `chkstab`, and `shbyatom`.
// Shell s (1-based) is inx[12*(s-1) ...]; centre i (1-based) of the
// nuclear-data block is xnuc[5*(i-1) ...].
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "framework/atoms.h"
#include "framework/fatal.h"
#include "framework/shlang.h"
#include "framework/textutil.h"

namespace xal {

void chkbasis(int na, int* iwork, int ncs, const int* inx, const double* xnuc) {
  std::fill(iwork, iwork + na, 0);
  for (int s = 0; s < ncs; ++s) {
    const int a = inx[12 * s + 1];
    if (a >= 1 && a <= na) ++iwork[a - 1];
  }
  for (int a = 1; a <= na; ++a) {
    if (iwork[a - 1] != 0) continue;
    // The first atom without shells decides: dummy centres come after the
    // real atoms, the uncharged ones last.
    if (std::abs(xnuc[5 * (a - 1)]) > 1e-5) {
      // A label with a mark matches only blocks of that label.
      const std::string label = rtrim(atom_label(xnuc + 5 * (a - 1)));
      const bool marked = label.find_first_of(kLabelMarks, 1) != std::string::npos;
      std::string why = "Atom " + std::to_string(a) + " (" + label + ") has no basis: ";
      // The blocks' labels are compared with the atom's without its digits.
      std::string block;
      for (char ch : label)
        if (!(ch >= '0' && ch <= '9')) block += ch;
      if (marked)
        why += "a label with a mark takes no element's basis, only a block of its own label (a line \"for       " +
               block + " basis=...\" after a basis card with next, the label in columns 11-14)";
      else
        why += "the basis holds no block for its element";
      fatal_detail(why);
      fatalerr(1, "chkbasis", "check basis or use DUMMY - no basis defined for atom", a, 0);
    }
    return;
  }
}

void baslim(int ncs, const int* inx, int& nl, int& ngc, int& maxtype, int& maxgc) {
  nl = ngc = maxtype = maxgc = 0;
  for (int s = 0; s < ncs; ++s) {
    const int* row = inx + 12 * s;
    if (row[11] == 3) ++nl;
    if (row[3] > 0) {
      ++ngc;
      maxtype = std::max(maxtype, row[11]);
      maxgc = std::max(maxgc, row[3]);
    }
  }
}

void chkstab(int na, int ncs, const int* inx, const double* basdat, const double* xnuc,
             int& verdict) {
  verdict = 1;
  const int lcode = shlang(inx, ncs);
  if (lcode < 4) return;
  double emax = 0.0, emin = 1e10;
  for (int s = 0; s < ncs; ++s) {
    for (int p = inx[12 * s]; p < inx[12 * s + 4]; ++p) {
      emax = std::max(emax, basdat[13 * p]);
      emin = std::min(emin, basdat[13 * p]);
    }
  }
  if (emin < 1.0) emin = 1.0;
  // Exponent ratio above which integrals may lose precision.
  constexpr double kRatioLimit = 31622.8;
  if (2.0 * emax / emin <= kRatioLimit) return;
  long zmax = 0;
  for (int i = 0; i < na; ++i) zmax = std::max(zmax, std::lround(xnuc[5 * i]));
  if (zmax > 36)
    verdict = -1;
  else if (zmax >= 11)
    verdict = lcode == 4 ? 0 : -1;
  else
    verdict = lcode <= 5 ? 0 : -1;
}

void shbyatom(int na, int ncs, int* work, int* inx) {
  int k = 0;
  for (int a = 1; a <= na; ++a)
    for (int s = 0; s < ncs; ++s)
      if (inx[12 * s + 1] == a) std::copy(inx + 12 * s, inx + 12 * s + 12, work + 12 * k++);
  std::copy(work, work + 12 * k, inx);
}

}  // namespace xal
