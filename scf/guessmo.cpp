// guessmo: the guess orbital driver (every route but atom, core and use).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/basfiles.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "jobfiles/mosfile.h"
#include "properties/semi/semguess.h"
#include "scf/guessbas.h"
#include "scf/guess.h"
#include "scf/guessint.h"
#include "scf/guessym.h"
#include "scf/scfguess.h"

namespace xal {

namespace {

// Iw at 0-based column `col` of a fixed-format line: blanks ignored, all blank 0.
int field_int(const std::string& line, std::size_t col, std::size_t w, const std::string& key) {
  // Blanks inside the field vanish too, so " 1 2" reads as 12. A line that ends before the field
  // gives 0.
  std::string f;
  for (std::size_t k = col; k < col + w && k < line.size(); ++k)
    if (line[k] != ' ') f += line[k];
  if (f.empty()) return 0;
  int v = 0;
  ListReader r(f);
  // The number must use up the whole field; trailing characters are an error rather than being
  // dropped.
  if (r.next_int(v) != 0 || !r.at_end())
    fatalerr(8, kGuessModule, "Unreadable " + key + " line in the control file: " + rtrim(line));
  return v;
}

// The pair of a swap line: I4, 1X, I4 after `skip` columns.
void pair_line(const std::string& key, std::size_t skip, int* pair, double* angle = nullptr) {
  // With skip 7 the first number is in 0-based columns 7-10, the second in 12-15 and the angle in
  // 18-25. Without the card the pair is 0 0, which means no swap, and the angle keeps its earlier
  // value.
  std::string line;
  pair[0] = pair[1] = 0;
  if (!cntrl_find_line(1, int(key.size()), key, line)) return;
  pair[0] = field_int(line, skip, 4, key);
  pair[1] = field_int(line, skip + 5, 4, key);
  if (angle != nullptr) {
    const std::string f = line.size() > skip + 11 ? line.substr(skip + 11, 8) : "";
    if (!fmt::read_F(f, 4, *angle))
      fatalerr(8, kGuessModule, "Unreadable " + key + " line in the control file: " + rtrim(line));
  }
}

// Writes an orbital file beside its final name; false when the write failed.
bool write_beside(const std::string& path, int N, int ncols, const double* C) {
  // The caller renames the file once every spin has been written.
  const std::string beside = path + ".guess";
  return WriteMOS(N, ncols, C, nullptr, false, int(beside.size()), beside, 1) == 0;
}

// The orbitals of an earlier semi-empirical job (m valence rows, any kind)
// expanded into the Gaussian basis of the method with the core shells the
// job's ECPs leave (job_core: the ECP core electrons of each centre); the
// ghost atoms leave the molecule (natoms shrinks).
void read_semi_orbitals(const GuessCounts& c, GuessRun& run, const GuessSwaps& sw,
                        GuessMolecule& mol, int& natoms, const std::string& amos,
                        const std::string& bmos, GuessSizes& guesssize, double* basdat,
                        std::vector<int>& inx, const std::vector<int>& job_core, bool ecps,
                        std::vector<int>& core, const GuessLayout& lay, double* block,
                        GuessOrbitals& orb) {
  // Ng is the size reserved for the guess basis and is kept in a local, because guesssize.ncf is
  // replaced by the true size at the end.
  const int m = int(run.m), Ng = guesssize.ncf;
  const bool beta = c.nbeta > 0;
  int kind = 0, status = -1;
  ReadMOS(m, orb.cag, nullptr, false, int(amos.size()), amos, kind, status);
  if (status != 0) fatalerr(9, kGuessModule, "GUESS=READ Specified and old MOS File Does Not Exist");
  if (beta) {
    int bkind = kind, bstatus = -1;
    ReadMOS(m, orb.cbg, nullptr, false, int(bmos.size()), bmos, bkind, bstatus);
    if (bstatus != 0) {
      // Without a readable beta file both spins start from the alpha orbitals, with a warning
      // instead of a stop.
      std::copy_n(orb.cag, std::size_t(m) * std::size_t(m), orb.cbg);
      warnmsg("**WARNING** in GUESS module", "  Reading Closed-Shell MOs as Beta");
    }
  }
  // The scratch area later holds the m x k copy that expand makes, so its length is checked before
  // the first use.
  memneed(lay.scratch_len, std::int64_t(Ng) * Ng + Ng, 8, "GUESS");
  std::fill(core.begin(), core.end(), 0);
  // This must come before semrmdum: job_core is indexed by the centres of the full molecule, and
  // semrmdum shortens the atom list.
  const int ecp_pairs = model_ecp_cores(natoms, mol.charges.data(), job_core.data(), core.data());
  semrmdum(natoms, mol.labels, mol.iz.data(), mol.charges.data(), mol.xyz.data());
  int depth = 0;
  if (ecps) ecpdepth(natoms, mol.iz.data(), core.data(), depth);
  if (depth != 0)
    fatalerr(9, kGuessModule,
             "ECP too deep for Semiempirical Guess: the orbitals of the earlier semi-empirical job "
             "cannot be read into this basis (a guess card with another start, for example huck, is needed)");
  // The method name is taken from the ninth character of the wavefunction on; the length test
  // keeps substr within the string.
  const std::string method = pad(run.wavefunc.size() > 8 ? run.wavefunc.substr(8, 5) : "", 20);
  SemZeta zeta;
  setzeta(method, zeta);
  // 27 flags an atom, filled by sto3gmin and used by embedcor to place the valence rows among the
  // core functions.
  std::vector<int> flags(27 * std::size_t(natoms));
  int nfun = m, ncs = 0;
  sto3gmin(natoms, mol.iz.data(), mol.xyz.data(), zeta.s.data(), zeta.p.data(), nfun, ncs, basdat,
           inx.data(), flags.data(), core.data());
  int na = c.nalpha, nb = c.nbeta, st = 0;
  semchkel(method, natoms, mol.iz.data(), na, nb, st);
  // The ECP cores left the job's counts; the model's core removal took them again.
  if (ecps) na += ecp_pairs, nb = beta ? nb + ecp_pairs : 0;
  // A swap or a mix can name a virtual orbital, and a longer print lists virtuals, so these cases
  // expand all m columns. Otherwise the occupied ones are enough.
  const bool refer = sw.swap[1] > 0 || sw.swab[1] > 0 || sw.mix[1] > 0;
  const int k = std::min(refer || run.iprint >= 2 ? m : na, m);
  double* src = block + lay.scratch;
  // The source columns have m rows and the result has nfun rows in the same array. The columns are
  // therefore copied to scratch and the array is cleared before embedcor fills it; expanding in
  // place would overwrite columns not yet read.
  auto expand = [&](double* cg) {
    std::copy_n(cg, std::size_t(m) * std::size_t(k), src);
    std::fill_n(cg, std::size_t(Ng) * std::size_t(Ng), 0.0);
    embedcor(m, nfun, k, src, flags.data(), cg);
  };
  expand(orb.cag);
  if (beta) expand(orb.cbg);
  // The sizes change only after both spins are expanded. From here on they describe the basis
  // sto3gmin built, not the upper bound used for the layout.
  guesssize.ncf = nfun;
  guesssize.ncs = ncs;
  // The larger of the two spins counts, so neither loses a column it filled.
  run.read_columns = filled_columns(orb.cag, nfun, nfun);
  if (beta) run.read_columns = std::max(run.read_columns, filled_columns(orb.cbg, nfun, nfun));
}

}  // namespace

// Returns 0 when the orbitals are on file. A nonzero SCFGUESS result is passed back before any
// orbital file or control card is changed, which lets guessmain fall back to atomic densities. On
// the read route, guesssize must hold the counts of the .basis2 file.
int guessmo(GuessCounts& c, int n, const GuessSizes& jobsize, GuessSizes& guesssize,
            const GuessModel& model, const GuessLayout& lay, double* block) {
  const std::string job = rtrim(getchvalf(key::jobname));
  // Earlier orbitals may come from another job through mosfname, but the new ones are written
  // under this job's name.
  const std::string base = chvalexf(key::mosfname) ? rtrim(getchvalf(key::mosfname)) : job;
  const std::string amos = base + ".mos", bmos = base + ".mob";
  const GuessRoute route = guess_route(c.guess);
  const bool read = route == GuessRoute::Read;
  const bool beta = c.nbeta > 0;

  // Options from the control file.
  GuessRun run;
  run.word = c.guess;
  run.nalpha = c.nalpha;
  run.nbeta = c.nbeta;
  run.m = model.m;
  run.t = model.t;
  run.wavefunc = c.wavefunc;
  GuessSwaps sw;
  {
    // The braces end the life of this GuessFile before the same control file is opened again
    // further down.
    GuessFile file(job + ".control", "control");
    int iv = 0;
    std::string cv;
    // The type argument picks the variable that receives the value: 2 fills the real, 1 the
    // integer.
    rdcntrl(1, 7, "$charge", 2, iv, run.charge, cv);
    double rv = 0;
    rdcntrl(1, 6, "$print", 1, run.iprint, rv, cv);
    pair_line("$swap", 7, sw.swap);
    pair_line("$beta_swap", 12, sw.swab);
    pair_line("$mix", 7, sw.mix, &sw.angle);
    const char* keys[6] = {"$swp1", "$swp2", "$swp3", "$beta_swp1", "$beta_swp2", "$beta_swp3"};
    // Alpha pairs fill pairs[0] to pairs[5] and beta pairs the next six; "$beta_swp2" (k = 4)
    // lands in pairs[8] and pairs[9]. The longer beta keywords push the numbers out to column 12.
    for (int k = 0; k < 6; ++k) pair_line(keys[k], k < 3 ? 7 : 12, sw.pairs + 2 * k);
  }

  // The molecule and the job's basis.
  GuessMolecule mol;
  read_guess_molecule(job + ".coord", n, mol);
  const GuessMoleculeView view{n, mol.labels, mol.xyz.data()};
  // Twelve integers a shell, with room for at least one shell, so that data() points to real
  // storage even for an empty basis.
  std::vector<int> job_inx, job_core, guess_inx(std::size_t(12 * std::max(guesssize.ncs, 1)), 0),
      guess_core(std::size_t(n), 0);
  double* job_basdat = block + lay.bas1;
  double* guess_basdat = block + lay.bas2;
  read_basis(job + ".basis", jobsize, view, job_basdat, job_inx, job_core);

  const int N = jobsize.ncf;
  GuessOrbitals orb;
  orb.ca = block + lay.ca;
  orb.cag = block + lay.cag;
  orb.ea = block + lay.ea;
  if (beta) {
    orb.cb = block + lay.cb;
    orb.cbg = block + lay.cbg;
    orb.eb = block + lay.eb;
  }

  // Kept apart from n because the semi-empirical read removes the ghost atoms.
  int natoms = n;
  if (read && c.wavefunc.compare(0, 7, "Semiemp") == 0) {
    read_semi_orbitals(c, run, sw, mol, natoms, amos, bmos, guesssize, guess_basdat, guess_inx,
                       job_core, jobsize.npseud > 0, guess_core, lay, block, orb);
  } else if (read) {
    // The earlier basis is read with the atoms of the present molecule, so its functions sit at
    // the new geometry.
    read_basis(job + ".basis2", guesssize, view, guess_basdat, guess_inx, guess_core);
    // Orbitals made with other ECP cores describe a different number of electrons, so the cores
    // must agree centre by centre.
    if (guesssize.npseud > 0 && ecpmatch(n, job_core.data(), guess_core.data()) != 0)
      fatalerr(6, "GUESS nodule", "Mismatch in number of ECPs in current and guess basis");
    const int Ng = guesssize.ncf;
    int kind = 0, status = -1;
    ReadMOS(Ng, orb.cag, nullptr, false, int(amos.size()), amos, kind, status);
    if (status != 0)
      fatalerr(9, kGuessModule, "GUESS=READ Specified and old MOS File Does Not Exist");
    // Counted before the orthonormalisation, from the columns as they came from the file.
    run.read_columns = filled_columns(orb.cag, Ng, Ng);
    // Orbitals of another geometry are orthonormal in its overlap, not in this one.
    const std::string b2 = job + ".basis2";
    // One overlap serves both spins, since alpha and beta share the earlier basis.
    const std::vector<double> S = earlier_basis_overlap(b2, mol);
    orthonormalise_read(amos, b2, Ng, S.data(), c.nalpha, orb.cag);
    if (beta) {
      int bkind = kind, bstatus = -1;
      ReadMOS(Ng, orb.cbg, nullptr, false, int(bmos.size()), bmos, bkind, bstatus);
      if (bstatus == 0) {
        orthonormalise_read(bmos, b2, Ng, S.data(), c.nbeta, orb.cbg);
      } else {
        // The alpha columns are already orthonormal here, so the copy needs no pass of its own.
        std::copy_n(orb.cag, std::size_t(Ng) * std::size_t(Ng), orb.cbg);
        warnmsg("**WARNING** in GUESS module", "  Reading Closed-Shell MOs as Beta");
      }
      run.read_columns = std::max(run.read_columns, filled_columns(orb.cbg, Ng, Ng));
    }
  }

  // These views hold raw pointers into the vectors, so they are built only after the reads above,
  // which may resize them. A later resize would leave them dangling.
  GuessAtoms atoms{natoms, mol.labels, mol.iz.data(), mol.xyz.data(), mol.charges.data()};
  GuessBasis jb{N, jobsize.ncs, jobsize.npseud, job_basdat, job_inx.data(), job_core.data()};
  GuessBasis gb{guesssize.ncf, guesssize.ncs, guesssize.npseud, guess_basdat, guess_inx.data(),
                guess_core.data()};
  int result = 0;
  SCFGUESS(atoms, run, jb, gb, block + lay.s22, block + lay.s21, orb, sw, lay.scratch_len,
           block + lay.scratch, result);
  if (result != 0) return result;
  // SCFGUESS can change the size of the guess basis, so the counts are taken back from gb before
  // Ng is used as a limit.
  guesssize.ncf = gb.ncf;
  guesssize.ncs = gb.ncs;
  const int Ng = gb.ncf;

  // The new orbitals, both files before either replaces an earlier one.
  setchval(key::mos_file, job + ".mos");
  setchval(key::mob_file, job + ".mob");
  // The guess cannot give more orbitals than its own basis has functions, nor more than the job
  // basis has. With nalpha = 5, Ng = 7 and N = 25, at most 7 columns are written.
  const int ncols = std::min({c.nalpha + kMosExtraColumns, Ng, N});
  const std::string jmos = job + ".mos", jmob = job + ".mob";
  if (!write_beside(jmos, N, ncols, orb.ca) || (beta && !write_beside(jmob, N, ncols, orb.cb))) {
    // The error_code form keeps a failed removal from throwing and hiding the message that
    // follows.
    std::error_code ec;
    std::filesystem::remove(jmos + ".guess", ec);
    fatalerr(14, kGuessModule, "Unable to write the guess orbitals to " + (beta ? jmob : jmos) +
                                   ": earlier orbital files are unchanged");
  }
  // Both spins go through one call, so that an alpha file of this guess is not left beside a beta
  // file of an earlier one.
  std::vector<std::pair<std::string, std::string>> moves = {{jmos + ".guess", jmos}};
  if (beta) moves.emplace_back(jmob + ".guess", jmob);
  if (std::string failed; !jfio::rename_together(moves, failed)) {
    std::error_code ec;
    for (const auto& m : moves) std::filesystem::remove(m.first, ec);
    fatalerr(14, kGuessModule,
             "Unable to replace the orbital file " + failed + ": earlier orbital files are unchanged");
  }

  {
    // Reached only after the rename, so a failed write leaves the control file unchanged. A first
    // number of 0 means that the card was absent or empty, and nothing is written for it.
    GuessFile file(job + ".control", "control");
    if (sw.swap[0] != 0) wrcntrl(1, 5, "$swap", -1, 0, 0.0, "");
    if (sw.swab[0] != 0) wrcntrl(1, 10, "$beta_swap", -1, 0, 0.0, "");
    if (sw.mix[0] != 0) wrcntrl(1, 4, "$mix", -1, 0, 0.0, "");
    if (beta) wrcntrl(1, 6, "$nbeta", 1, c.nbeta, 0.0, "");
  }
  // A later read guess takes its basis from .basis2, so this copy must match the orbitals just
  // stored. On the read route the old .basis2 was still needed up to this point.
  CopyTxt(job + ".basis", job + ".basis2");

  const bool semi_wave = c.wavefunc.compare(0, 7, "Semiemp") == 0;
  // -1 means no listing. Print level 2 or more shows up to 10 virtuals: Ng = 7 with nalpha = 5
  // gives 2. Level 1 lists the occupied orbitals alone, and not for a read guess, whose listings
  // come without energies (flag 0).
  int nvirt = -1;
  if (run.iprint >= 2)
    nvirt = std::min(int((semi_wave ? model.m : Ng) - c.nalpha), 10);
  else if (run.iprint == 1 && !read)
    nvirt = 0;
  if (nvirt >= 0)
    guessym(N, c.nalpha, c.nbeta, std::max(nvirt, 0), read ? 0 : -1, sw.swap, sw.swab, orb.ea,
            orb.ca, orb.eb, orb.cb, block + lay.s22, block + lay.scratch);
  return 0;
}

}  // namespace xal
