// guessmain: the GUESS module driver (counts, route, work block), and
// guesschk, the size of the minimal basis of the semi-empirical route.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "properties/semi/semguess.h"
#include "scf/atomden.h"
#include "scf/guess.h"
#include "scf/guessint.h"

namespace xal {

namespace {

// Minimal-basis functions and shells per atom by atomic number (upper bound of each row).
struct MinRow {
  // guesschk takes the first row whose zmax is not below the atomic number, so the rows must stay
  // in ascending zmax.
  int zmax, nfun, nshell;
};
// Carbon (6) passes the first row and stops at zmax 10, which gives 5 functions in 3 shells. The
// last bound, 54, is the limit guesschk tests before its search.
constexpr MinRow kMinRows[] = {{2, 1, 1},   {10, 5, 3},   {18, 9, 5},   {29, 15, 7},
                               {36, 18, 8}, {47, 24, 10}, {54, 27, 11}};

}  // namespace

// Blanks are dropped anywhere in the word, not just at its ends, so "Pm 3" becomes "pm3".
std::string guess_text(std::string_view word) {
  std::string t;
  for (char c : word)
    if (c != ' ') t += c;
  return lower(t);
}

// The tests are case-sensitive prefix matches, so the word should have been through guess_text.
// The first match wins, and an empty word gives Unknown.
GuessRoute guess_route(std::string_view t) {
  auto starts = [&](std::string_view p) { return t.substr(0, p.size()) == p; };
  if (starts("use")) return GuessRoute::Use;
  if (starts("core")) return GuessRoute::Core;
  if (starts("atom")) return GuessRoute::Atom;
  if (starts("read")) return GuessRoute::Read;
  // The full word "default" is caught here, while a shorter "defa" or "defaul" fails this test and
  // reaches the Huckel line below. Swapping the two lines would send "default" to Huckel as well.
  if (starts("pm3") || starts("am1") || starts("mndo") || starts("mindo") || starts("default"))
    return GuessRoute::Semiempirical;
  if (starts("huck") || starts("defa")) return GuessRoute::Huckel;
  return GuessRoute::Unknown;
}

// Returns 0 when the control file has no $nbeta card, which callers read as a closed shell.
int guess_nbeta(const std::string& path) {
  GuessFile file(path, "control");
  int nb = 0;
  if (cntrl_has(1, 6, "$nbeta")) {
    double rv = 0;
    std::string cv;
    rdcntrl(1, 6, "$nbeta", 1, nb, rv, cv);
  }
  return nb;
}

// Water (8, 1, 1) gives 5+1+1 = 7 functions, 3+1+1 = 5 shells and, at three primitives a shell, 15
// primitives.
void guesschk(int n, const int* iz, int& nfun, int& nshell, int& nprim) {
  nfun = nshell = 0;
  for (int i = 0; i < n; ++i) {
    const int z = iz[i];
    if (z > 54) fatalerr(5, kGuessModule, "Sorry! No Guess Available for atoms above Xe");
    for (const MinRow& r : kMinRows)
      if (z <= r.zmax) {
        nfun += r.nfun;
        nshell += r.nshell;
        break;
      }
  }
  nprim = 3 * nshell;
}

// Returns 0 when all n core counts agree, also for n = 0, and -1 at the first difference.
int ecpmatch(int n, const int* core1, const int* core2) {
  for (int i = 0; i < n; ++i)
    if (core1[i] != core2[i]) return -1;
  return 0;
}

void guessmain(int nfree, double* /*work: the block is taken with getmem*/, int natom) {
  const std::string job = rtrim(getchvalf(key::jobname));
  GuessCounts c;
  read_guess_control(job + ".control", c);

  const GuessRoute route = guess_route(c.guess);
  // Nothing has been changed yet at this point, so a "use" guess leaves the control file and the
  // depot as they were.
  if (route == GuessRoute::Use) return;
  const int n = c.natoms - c.ndum1 - c.ndum2;

  // From here on nbeta > 0 is the switch for separate beta orbitals, so a UHF singlet, which may
  // arrive with nbeta 0, gets nbeta = nalpha.
  if (c.uhf_singlet) {
    if (c.nbeta != 0 && c.nbeta != c.nalpha)
      fatalerr(2, kGuessModule, "UHF Singlet requested and System is Not a Singlet!");
    c.nbeta = c.nalpha;
    setival(key::NBeta, c.nbeta);
  }
  // The core route leaves only after the NBeta entry has been stored.
  if (route == GuessRoute::Core) return;

  GuessSizes job_basis;
  read_basis_counts(job + ".basis", job_basis);

  // Shared by the "atom" route and by the fallback at the end of guessmain.
  auto atomic_densities = [&] {
    std::vector<std::string> symbols(std::size_t(std::max(natom, n)), std::string(8, ' '));
    int status = 0;
    ATOM_Den(n, job_basis.ncf, job_basis.ncs, job_basis.nprim, job_basis.npseud, c.nbeta,
             symbols, nfree, bl(1), status);
    if (status != 0) fatalerr(3, kGuessModule, "Atomic Density guess failed");
    if (c.nbeta > 0) write_guess_nbeta(job + ".control", c.nbeta);
  };
  if (route == GuessRoute::Atom) {
    atomic_densities();
    return;
  }

  // Orbitals read for a semi-empirical wavefunction are in the minimal basis, so that case is
  // sized in the else branch and needs no .basis2 file.
  const bool semi_wave = c.wavefunc.compare(0, 7, "Semiemp") == 0;
  GuessSizes guess_basis;
  GuessModel model;
  GuessMolecule mol;
  if (route == GuessRoute::Read && !semi_wave) {
    const std::string b2 = job + ".basis2";
    if (!io::file_exists(b2))
      fatalerr(4, kGuessModule, "GUESS=READ Specified and old <basis> File Does Not Exist");
    read_guess_molecule(job + ".coord", n, mol);
    const std::string base = chvalexf(key::mosfname) ? rtrim(getchvalf(key::mosfname)) : job;
    // A read guess is refused here, before any memory is taken or an orbital file is touched.
    if (const std::string why = read_guess_refusal(b2, base, mol, c.nbeta > 0); !why.empty())
      fatalerr(15, kGuessModule, "GUESS=READ: " + why);
    read_basis_counts(b2, guess_basis);
  } else {
    read_guess_molecule(job + ".coord", n, mol);
    guesschk(n, mol.iz.data(), guess_basis.ncf, guess_basis.ncs, guess_basis.nprim);
    int nheavy = 0, ghost_heavy = 0, ghost_light = 0;
    semnheavy(n, mol.iz.data(), nheavy);
    semghost(n, mol.iz.data(), mol.charges.data(), ghost_heavy, ghost_light);
    // Ghost atoms carry no functions in the semi-empirical model, so both counts leave them out.
    const std::int64_t h = nheavy - ghost_heavy;
    const std::int64_t l = (n - nheavy) - ghost_light;
    // One function for a light atom and four for a heavy one; t adds 100 for a heavy pair, 10 for
    // a heavy-light pair and 1 for a light pair. Water (h = 1, l = 2) has m = 6, t = 0 + 20 + 1 =
    // 21 and p = 21.
    model.m = l + 4 * h;
    model.t = 50 * h * h - 50 * h + 10 * h * l + (l * l - l) / 2;
    model.p = model.m * (model.m + 1) / 2;
  }

  const GuessLayout lay = guess_layout(n, job_basis, guess_basis, model, c.nbeta > 0,
                                       route == GuessRoute::Read);
  // The layout counts reals; the message gets bytes, capped so that the narrowing to int cannot
  // overflow.
  if (lay.total > std::int64_t(nfree)) errstopi(int(std::min<std::int64_t>(8 * lay.total, INT32_MAX)), 5, "GUESS");

  int idx = 0;
  getmem(lay.total, idx);
  double* block = bl(idx);
  std::fill_n(block, lay.total, 0.0);
  const int result = guessmo(c, n, job_basis, guess_basis, model, lay, block);
  // The block goes back before the fallback, which hands ATOM_Den the pool from bl(1) with the
  // full nfree.
  relmem(1);
  // The default guess of a molecule the minimal-basis guesses cannot take
  // (elements beyond krypton) starts from the atomic densities, which the
  // SCF reads as such when $guess says "atom".
  if (result != 0 && c.guess.compare(0, 4, "defa") == 0 &&
      atomic_guess_possible(job + ".basis", job_basis, mol)) {
    // The densities come first, so $guess is changed to "atom" only after the step that fails on a
    // bad status.
    atomic_densities();
    GuessFile file(job + ".control", "control");
    wrcntrl(1, 6, "$guess", 3, 0, 0.0, "atom");
  }
}

}  // namespace xal
