// guessinp: the options of the GUESS card, or the defaults of the guess
// that precedes an SCF card.
#include <filesystem>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/mosfile.h"
#include "jobfiles/resultsec.h"
#include "scf/guess.h"
#include "scf/guessint.h"

namespace xal {

namespace {

using namespace guessopt;

// Longest FILE base name: the name with ".basis" must fit in a 256-character text.
constexpr std::size_t kMaxBaseName = kChvalLen - 6;

// Whether the control file's $wavefunc names a semi-empirical job.
bool earlier_semiempirical(const std::string& control) {
  GuessFile file(control, "control");
  if (!cntrl_has(1, 9, "$wavefunc")) return false;
  int iv = 0;
  double rv = 0;
  std::string cv;
  rdcntrl(1, 9, "$wavefunc", 3, iv, rv, cv);
  return cv.compare(0, 7, "Semiemp") == 0;
}

// Whether the job's earlier orbitals can start the implicit read guess:
// false, with a warning, when their basis (.basis2) was made for another
// molecule, as after a job of another molecule under the same name, or
// when the orbital file cannot serve (a folder, empty, unreadable, of
// another basis, damaged); the default guess is taken instead.
bool earlier_orbitals_fit(const std::string& job) {
  const std::string control = job + ".control", coord = job + ".coord", b2 = job + ".basis2";
  if (!io::file_exists(control) || !io::file_exists(coord)) return true;
  if (earlier_semiempirical(control)) {
    // Valence orbitals of the model: one row per light atom, four per heavier one.
    GuessMolecule mol;
    read_guess_molecule(coord, guess_real_atoms(control), mol);
    int m = 0;
    for (std::size_t a = 0; a < mol.iz.size(); ++a)
      if (mol.charges[a] > 0.99) m += mol.iz[a] <= 2 ? 1 : 4;
    std::vector<double> C(std::size_t(m) * std::size_t(m));
    int kind = 0, nmo = 0;
    if (m > 0 && read_mos_file(m, C.data(), nullptr, false, job + ".mos", kind, nmo) == MosRead::Ok)
      return true;
    warnmsg("**WARNING** in GUESS module",
            "  The orbitals of " + job + ".mos cannot start the guess (they are not the " +
                std::to_string(m) +
                " valence orbitals of a semi-empirical job on this molecule); default guess");
    return false;
  }
  // Without .basis2 the read guess takes the orbitals to be in the job's basis.
  const std::string basis = io::file_exists(b2) ? b2 : job + ".basis";
  if (!io::file_exists(basis)) return true;
  GuessMolecule mol;
  read_guess_molecule(coord, guess_real_atoms(control), mol);
  GuessSizes sizes;
  const BasisFault f = earlier_basis_fault(basis, mol, sizes);
  if (f.other_molecule) {
    warnmsg("**WARNING** in GUESS module",
            "  Orbitals of " + job + ".mos belong to another molecule (" + basis + ": " + f.why +
                "); default guess");
    return false;
  }
  if (!f.why.empty()) {
    warnmsg("**WARNING** in GUESS module", "  " + f.why + "; default guess");
    return false;
  }
  if (const std::string why = mos_basis_fault(job + ".mos", basis); !why.empty()) {
    warnmsg("**WARNING** in GUESS module",
            "  The orbitals of " + job + ".mos cannot start the guess (" + why + "); default guess");
    return false;
  }
  const bool beta = guess_nbeta(control) > 0;
  const std::string why = earlier_orbitals_check(job + ".mos", beta ? job + ".mob" : "", basis, mol).why;
  if (why.empty()) return true;
  warnmsg("**WARNING** in GUESS module",
          "  The orbitals of " + job + ".mos cannot start the guess (" + why + "); default guess");
  return false;
}

// The stops of an explicit read guess, before the card changes a file: the
// earlier basis is `basis` (FILE's), else the job's .basis2 (without one
// the module checks the copy of .basis it makes); the orbitals <base>.mos
// (.mob with beta). Orbitals of a semi-empirical job are left to the
// module's own stop.
void refuse_earlier_files(const std::string& job, std::string basis, const std::string& base,
                          bool beta) {
  const std::string control = job + ".control", coord = job + ".coord";
  if (!io::file_exists(control) || !io::file_exists(coord)) return;
  if (earlier_semiempirical(control)) return;
  if (basis.empty()) basis = job + ".basis2";
  if (!io::file_exists(basis)) return;
  GuessMolecule mol;
  read_guess_molecule(coord, guess_real_atoms(control), mol);
  if (const std::string why = read_guess_refusal(basis, base, mol, beta); !why.empty())
    fatalerr(15, kGuessModule, "GUESS=READ: " + why);
  if (const std::string why = mos_basis_fault(base + ".mos", basis); !why.empty())
    fatalerr(15, kGuessModule, "GUESS=READ: the orbitals of " + base + ".mos cannot be read (" + why + ")");
}


}  // namespace

void guessinp(int inp, bool read_card) {
  int have_ncf = 0;
  ivalex(key::ncf, have_ncf);
  if (have_ncf == 0 || getivalf(key::ncf) < 1)
    fatalerr(1, kGuessModule, "No Basis Set has been Defined - Check your Input");

  OptCard<Word, kNopt> c;
  auto given = [&](int m) { return c.given(Word(m)); };
  auto iv = [&](int m, int k) -> int& { return c.ival[3 * std::size_t(m) + std::size_t(k)]; };

  const std::string job = rtrim(getchvalf(key::jobname));
  if (read_card) {
    c.read(inp, kTable);
  } else {
    c.found[Gues] = 1;
    c.cval[Gues] = io::file_exists(job + ".mos") && earlier_orbitals_fit(job) ? "read" : " ";
  }

  std::string word = c.text(Gues);
  if (word.empty() || word[0] == ' ') word = "default";
  word = rtrim(word);
  // Refuse a word no route knows before any file is touched.
  const std::string route = guess_text(word);
  if (guess_route(route) == GuessRoute::Unknown)
    fatalerr(2, kGuessModule,
             "Unknown guess word \"" + word +
                 "\": use read, default, huck, pm3, am1, mndo, mindo, atom, core or use");
  setchval(key::guess, word);

  const double angle = given(Angl) ? c.r(Angl) : 30.0;
  const int iprint = given(Prin) ? iv(Prin, 0) : 1;
  for (int m : {Swap, Swab, Mix})
    if (given(m) && iv(m, 0) == 0) iv(m, 0) = -1;
  for (int m = Swa1; m <= Swb3; ++m)
    if (given(m) && !(iv(m, 1) >= 1 && iv(m, 0) < iv(m, 1)))
      fatalerr(3, kGuessModule, "Orbitals Wrong for Swap - Check your Input");

  const std::string control = job + ".control";
  if (!io::file_exists(control))
    fatalerr(8, kGuessModule, "The control file " + control + " does not exist");

  // Beta swaps and the mix touch beta orbitals, which a closed-shell job has not.
  const bool uhfs = given(Uhfs);
  bool beta_opts = (given(Swab) && iv(Swab, 0) != 0) || (given(Mix) && iv(Mix, 0) != 0);
  for (int m = Swb1; m <= Swb3; ++m) beta_opts = beta_opts || (given(m) && iv(m, 0) > 0);
  if (beta_opts && !uhfs && guess_nbeta(control) == 0)
    fatalerr(5, kGuessModule,
             "Beta swap and mix need beta orbitals: this job is closed-shell (give UHFS or an "
             "open-shell multiplicity)");

  std::string base;
  if (given(File)) {
    base = trim(c.text(File));
    if (base.empty()) fatalerr(6, kGuessModule, "FILE option given without a base name");
    if (base.size() > kMaxBaseName)
      fatalerr(6, kGuessModule,
               "FILE base name longer than " + std::to_string(kMaxBaseName) + " characters: " +
                   base.substr(0, 40) + "...");
    if (!io::file_exists(base + ".basis"))
      fatalerr(7, kGuessModule, "FILE option: the basis file " + base + ".basis does not exist");
    setchval(key::mosfname, base);
  } else {
    setchval(key::mosfname, job);
  }

  // A read guess refuses earlier files that cannot serve before it changes
  // any file, naming the one at fault (FILE's basis file, not its copy).
  if (read_card && guess_route(route) == GuessRoute::Read)
    refuse_earlier_files(job, given(File) ? base + ".basis" : "", given(File) ? base : job,
                         uhfs || guess_nbeta(control) > 0);

  std::string text = word;
  {
    GuessFile file(control, "control");
    wrcntrl(1, 6, "$print", 1, iprint, 0.0, "");
    // WrGUESS refuses core with swaps or a mix after writing the lines.
    WrGUESS(1, text, uhfs ? 1 : 0, c.ival, angle);
  }

  if (given(File)) CopyTxt(base + ".basis", job + ".basis2");
  if (text.compare(0, 12, "$guess  read") == 0 && !io::file_exists(job + ".basis2"))
    CopyTxt(job + ".basis", job + ".basis2");
}

CardOptions card_options_gues() { return guessopt::kTable.options(); }

}  // namespace xal
