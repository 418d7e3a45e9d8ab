// Orbital symmetry labels in the Abelian group of the job, and the orbital
// listing. Orbital and function numbers 1-based; arrays 0-based.
#include <cblas.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "molecule/orbsymm.h"
#include "framework/unpktri.h"

namespace xal {

namespace {

// Representation labels; a label's position is its number (1..20).
constexpr const char* kLabels[20] = {"A ", "B ", "A'", "A\"", "Ag", "Au", "A1", "A2", "B1", "B2",
                                     "B3", "Bg", "Bu", "B1g", "B1u", "B2g", "B2u", "B3g", "B3u",
                                     " ?"};

std::string label8(int irep) { return pad(kLabels[irep - 1], 8); }

std::string label3(int irep) { return pad(kLabels[irep - 1], 3); }

// Label number from the characters (chi[k] for position k + 1), 0 when the
// combination is not in the rule table.
int irrep_number(int nsym, char group, std::string_view name, const int* chi) {
  // Prefix test on the lower-case name, so "c2" also matches "c2v" and "c2h"; the nsym branches
  // are what keep those groups apart.
  auto is = [&](std::string_view g) { return name.substr(0, g.size()) == g; };
  if (nsym == 1) {
    if (group == 'c' && is("cs")) return chi[0] == 1 ? 3 : chi[0] == -1 ? 4 : 0;
    if (group == 'c' && is("c2")) return chi[0] == 1 ? 1 : chi[0] == -1 ? 2 : 0;
    if (group == 'c' && is("ci")) return chi[0] == 1 ? 5 : chi[0] == -1 ? 6 : 0;
    return 0;
  }
  if (nsym == 3) {
    const int a = chi[0], c = chi[2], b = chi[1];
    // Operations 1 and 3 decide here; operation 2 is not consulted, so a 0 there does not prevent
    // a label. chi = (-1, -1, 1) gives 8, which is A2.
    if (group == 'c' && is("c2v")) {
      if (a == 1 && c == 1) return 7;
      if (a == -1 && c == 1) return 8;
      if (a == 1 && c == -1) return 9;
      if (a == -1 && c == -1) return 10;
      return 0;
    }
    if (group == 'd' && is("d2")) {
      if (a == 1 && c == 1) return 1;
      if (a == 1 && c == -1) return 9;
      if (a == -1 && c == -1) return 10;
      if (a == -1 && c == 1) return 11;
      return 0;
    }
    if (group == 'c' && is("c2h")) {  // (chi2, chi1)
      if (b == 1 && a == 1) return 5;
      if (b == 1 && a == -1) return 6;
      if (b == -1 && a == -1) return 12;
      if (b == -1 && a == 1) return 13;
      return 0;
    }
    return 0;
  }
  if (nsym == 7) {
    // Each row holds the characters of operations 4, 5 and 7, then the label number. (1, -1, 1)
    // gives 14, B1g; a 0 among the three matches no row and ends in the final return 0.
    static constexpr int kD2h[8][4] = {{1, 1, 1, 5},    {1, 1, -1, 6},   {1, -1, 1, 14},
                                       {1, -1, -1, 15}, {-1, 1, 1, 16},  {-1, 1, -1, 17},
                                       {-1, -1, 1, 18}, {-1, -1, -1, 19}};
    for (const auto& r : kD2h)
      if (chi[3] == r[0] && chi[4] == r[1] && chi[6] == r[2]) return r[3];
  }
  return 0;
}

}  // namespace

void orbirrep(int nsym, int ncf, int i, const double* C, const double* sc,
              const double* symfunpr, std::string_view abelian, std::string& label, int& irep,
              double* work) {
  irep = 0;
  if (nsym < 1) return;
  const double* ci = C + std::size_t(ncf) * (i - 1);
  int chi[7] = {0, 0, 0, 0, 0, 0, 0};
  for (int k = 1; k <= nsym; ++k) {
    for (int j = 1; j <= ncf; ++j) {
      int img = 0;
      igetat(symfunpr, k + 7 * (j - 1), img);
      // Operation k carries function j into function |img| with the sign of img: for j = 2 and img
      // = -4, work[3] becomes -ci[1]. The vector is not cleared between operations, so the images
      // of one operation must be a permutation of 1..ncf.
      work[std::abs(img) - 1] = img < 0 ? -ci[j - 1] : ci[j - 1];
    }
    // Overlap of the transformed orbital with the original, taken through S C. For a normalised
    // orbital it is +1 or -1 when the operation at most changes its sign, and in between when it
    // mixes with others.
    const double x = cblas_ddot(ncf, work, 1, sc, 1);
    if (std::fabs(x - 1.0) < 1.0e-6) {
      chi[k - 1] = 1;
    } else if (std::fabs(x + 1.0) < 1.0e-6) {
      chi[k - 1] = -1;
    } else {
      // The " ?" label is provisional: the loop goes on, and a rule that does not use this
      // operation can still replace it below.
      chi[k - 1] = 0;
      label = label8(20);
      irep = 20;
    }
  }
  std::string name = lower(pad(abelian, 3));
  const int num = irrep_number(nsym, name[0], name, chi);
  // On 0 the earlier result stands: " ?" with 20 if some character was 0, otherwise the caller's
  // label with irep 0.
  if (num > 0) {
    label = label8(num);
    irep = num;
  }
}

void orbsymm(int nsym, int ncf, int nocc, int nvirt, const double* C, const double* S,
             const double* symfunpr, int flags, const double* eorb) {
  // Work: a vector, S C and the square overlap (released once S C is made).
  int iw = 0, isc = 0, isq = 0;
  getmem(ncf, iw);
  getmem(ncf * ncf, isc);
  getmem(ncf * ncf, isq);
  double* work = bl(iw);
  double* sc = bl(isc);
  double* sq = bl(isq);
  for (long long q = 0; q < (long long)ncf * ncf; ++q) sc[q] = 0.0;
  unpktri(S, sq, ncf);
  // Column i of S C is what orbirrep needs for orbital i, so one product serves the whole listing.
  // An empty basis is skipped because BLAS requires leading dimensions of at least 1.
  if (ncf > 0)
    cblas_dsymm(CblasColMajor, CblasLeft, CblasUpper, ncf, ncf, 1.0, sq, ncf, C, ncf, 0.0, sc, ncf);
  relmem(1);

  std::string sflies, abel;
  getchval(key::Sflies, sflies, 4);
  getchval(key::Abelian, abel, 3);
  const int iout = getivalf(key::iout);
  const std::string sf = lower(sflies);
  static constexpr const char* kAbelianFull[] = {"c1  ", "ci  ", "cs  ", "c2  ",
                                                 "c2v ", "c2h ", "d2  ", "d2h "};
  bool full_abelian = false;
  for (const char* g : kAbelianFull) full_abelian = full_abelian || sf == g;
  const bool energies = (flags & 1) != 0;
  // Abelian groups have only one-dimensional representations, so equal energies there are
  // accidental and get no mark.
  const bool mark = energies && !full_abelian;

  int counts[20] = {};
  io::write_line(iout, fmt::ld({energies ? "  orbital symmetries and energies" : "  orbital symmetries"}));

  // Orbitals first..last (1-based) in rows of five.
  auto listing = [&](int first, int last, bool occupied) {
    for (int r0 = first; r0 <= last; r0 += 5) {
      const int r1 = std::min(last, r0 + 4);
      std::vector<fmt::FArg> labs{r0}, ens;
      std::vector<std::string> keep;
      keep.reserve(5);
      for (int i = r0; i <= r1; ++i) {
        std::string lab(8, ' ');
        int irep = 0;
        if (nsym > 0) {
          orbirrep(nsym, ncf, i, C, sc + std::size_t(ncf) * (i - 1), symfunpr, abel, lab, irep,
                   work);
          if (occupied && irep > 0) ++counts[irep - 1];
        }
        if (mark) {
          const double e = eorb[i - 1];
          // Only list neighbours are compared, so degenerate levels must stand side by side in
          // eorb. The neighbour may lie in another row or across the occupied-virtual border.
          const bool degen = (i < ncf && std::fabs(e - eorb[i]) < 1.0e-5) ||
                             (i > 1 && std::fabs(e - eorb[i - 2]) < 1.0e-5);
          if (degen) lab.replace(3, 3, "(E)");
        }
        keep.push_back(lab);
        if (energies) ens.emplace_back(eorb[i - 1]);
      }
      for (const std::string& l : keep) labs.emplace_back(l);
      if (nsym > 0) io::write_lines(iout, fmt::ff("(i4,3x,5(a8,5x))", labs));
      if (energies) io::write_lines(iout, fmt::ff("(5f13.5)", ens));
    }
  };
  io::write_line(iout, fmt::ld({"  occupied orbitals"}));
  listing(1, nocc, true);
  // Capped by the columns of C that remain; nocc = ncf gives 0 and no virtual section.
  const int nv = std::min(nvirt, ncf - nocc);
  if (nv > 0) {
    io::write_line(iout, fmt::ld({"  virtual orbitals"}));
    listing(nocc + 1, nocc + nv, false);
  }
  relmem(2);

  if (nsym > 0) {
    // Labels and counts both advance by six columns. The first label fills columns 21 to 23 and
    // the first count ends in column 22, under the label's second character.
    std::string head = " Summary occupancy", nums(16, ' ');
    for (int r = 1; r <= 20; ++r) {
      if (counts[r - 1] == 0) continue;
      head += "  " + label3(r) + " ";
      nums += fmt::I(counts[r - 1], 6);
    }
    io::write_line(iout, rtrim(head));
    io::write_line(iout, rtrim(nums));
  }
}

}  // namespace xal
