/*
 * Regroups amplitudes stored by occupied pair so that they can be read by virtual pair, and sums
 * their products into "Aik". ATerms runs two phases over one bin unit: tijsort writes the bins and
 * aikbuild reads them back, so the sort has to finish first. Both number the virtual pairs by the
 * same running count over a and b <= a, and that shared order is what links them.
 */
#include "mp2/gradient/aterms.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "mp2/canonical/mp2pack.h"
#include "mp2/gradient/mp2gbins.h"

namespace xal {

long long tijsort(int nact, int nvirt, int tij, int bins, int f, int npass) {
  const int npair = nact * (nact + 1) / 2;
  const int nvp = nvirt * (nvirt + 1) / 2;
  const std::size_t nv2 = std::size_t(nvirt) * std::size_t(nvirt);
  GradBins set(nvp, f, npass);
  Mp2Record rec(0, std::int64_t(nv2));
  std::vector<std::int32_t> ti(nv2);
  std::vector<std::int8_t> tc(nv2);
  const std::size_t ld = std::size_t(nvirt);
  const std::int64_t written = binsort_pass(set, bins, npair, [&](int p, int pos) {
    if (rec.read(tij, p, {}, tc, ti) != 0)
      fatalerr(1, "tijsort", "Unable to read record " + std::to_string(p) + " of file " + io::unit_path(tij));
    int k = 0;
    // k walks the lower triangle row by row: zero-based a = 2, b = 1 gives k = 5. Slot e takes (a,
    // b) and slot e + 1 takes (b, a); on the diagonal both get the same value.
    for (std::size_t a = 0; a < ld; ++a)
      for (std::size_t b = 0; b <= a; ++b) {
        const std::size_t e = set.at(++k, pos), ab = a + ld * b, ba = b + ld * a;
        set.ints[e] = ti[ab];
        set.codes[e] = tc[ab];
        set.ints[e + 1] = ti[ba];
        set.codes[e + 1] = tc[ba];
      }
  });
  io::write_line(6, fmt::ld({" Number of bins written:", written, " length ", 10LL * f}));
  return written;
}

void aikbuild(int nact, int nvirt, int npass, int bins, int f, double thresh, int iprint) {
  // An entry is two values, each a 4-byte integer plus a 1-byte code, hence 10 f bytes per record.
  const std::size_t len = 2 * std::size_t(f);
  Mp2Record rec(0, std::int64_t(len));
  std::vector<std::int8_t> codes(len);
  std::vector<std::int32_t> ints(len);
  std::vector<double> scratch(std::size_t(nact) * std::size_t(nact));
  const std::span<double> tab = matview("Tab"), tbar = matview("Tbar");
  int k = 0;
  for (int a = 1; a <= nvirt; ++a)
    for (int b = 1; b <= a; ++b) {
      binread(bins, ++k, nact, f, npass, thresh, rec, codes, ints, tab.data());
      // ampcomb works in place, and the plain Tab is still needed as the second factor.
      std::copy(tab.begin(), tab.end(), tbar.begin());
      ampcomb(tbar.data(), nact, false, scratch);
      matmmul2("Tbar", "Tab", "Aik", 't', 'n', 'a');
      // Pair (b, a) has no bin: its Tab is the transpose, since T_ij(b, a) = T_ji(a, b), so both
      // factors swap their transposition. For a = b this would count the pair twice.
      if (b < a) matmmul2("Tbar", "Tab", "Aik", 'n', 't', 'a');
    }
  if (iprint >= 6) matprint("Aik", 6);
}

void ATerms(int nact, int nvirt, int tij, int bins, int iprint, int f, int npass, double thresh) {
  const double cpu0 = cpusecs(), wall0 = wallsecs();
  tijsort(nact, nvirt, tij, bins, f, npass);
  if (iprint >= 2) {
    io::write_line(6, fmt::ld({" CPU and elapsed time for sort for A-terms:"}));
    io::write_line(6, fmt::ff("(1X,F8.2,' minutes ',F8.2,' minutes ')",
                              {(cpusecs() - cpu0) / 60.0, (wallsecs() - wall0) / 60.0}));
  }
  matdef("Tab", 'q', nact, nact);
  matdef("Tbar", 'q', nact, nact);
  aikbuild(nact, nvirt, npass, bins, f, thresh, iprint);
  matrem("Tbar");
  matrem("Tab");
}

}  // namespace xal
