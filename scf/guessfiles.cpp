// The job files of the GUESS module: counts from .control and the basis
// files, the molecule from .coord, and the size of the work block.
#include <algorithm>
#include <string>
#include <vector>

#include "basis/setinx.h"
#include "framework/atoms.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/listread.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/basfiles.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "scf/atscf.h"
#include "scf/guessint.h"

namespace xal {

namespace {

// Reads from whatever file is open on unit 1, so the caller must hold a GuessFile while it calls
// this; the real and text results are dropped.
int read_int(std::string_view key) {
  int iv = 0;
  double rv = 0;
  std::string cv;
  rdcntrl(1, int(key.size()), key, 1, iv, rv, cv);
  return iv;
}

}  // namespace

// Every GuessFile uses unit 1, so two must not be alive at once: the second would open on a unit
// in use, and the first destructor to run would close it for both. Callers therefore end one
// object's scope before calling a helper that opens its own.
GuessFile::GuessFile(const std::string& path, std::string_view what) {
  if (!io::file_exists(path))
    fatalerr(8, kGuessModule, "The " + std::string(what) + " file " + path + " does not exist");
  if (io::open(1, path, {io::Status::Old}) != 0)
    fatalerr(8, kGuessModule, "Unable to open the " + std::string(what) + " file " + path);
}

GuessFile::~GuessFile() { io::close(1); }

void read_guess_control(const std::string& path, GuessCounts& c) {
  GuessFile file(path, "control");
  int iv = 0;
  double rv = 0;
  std::string cv;
  c.natoms = read_int("$natoms");
  cntrl_ndummy(1, c.ndum1, c.ndum2);
  rdcntrl(1, 6, "$guess", 3, iv, rv, cv);
  c.guess = lower(rtrim(cv));
  c.nalpha = read_int("$nalpha");
  c.nbeta = read_int("$nbeta");
  // Set again here, not only by the struct's default, so that a reused GuessCounts does not keep
  // the wavefunc of an earlier file when the key is absent.
  c.wavefunc = "ab initio";
  if (cntrl_has(1, 9, "$wavefunc")) {
    rdcntrl(1, 9, "$wavefunc", 3, iv, rv, cv);
    c.wavefunc = cv;
  }
  c.method.clear();
  if (c.wavefunc.compare(0, 7, "Semiemp") == 0)
    c.method = pad(c.wavefunc.size() > 8 ? c.wavefunc.substr(8, 5) : "", 20);
  c.uhf_singlet = cntrl_has(1, 12, "$uhf_singlet");
}

// Stops at the first count that fails, so the fields of s after it keep their old values; s is
// complete only when the returned text is empty.
std::string basis_counts_fault(const std::string& path, GuessSizes& s) {
  GuessFile file(path, "basis");
  struct Count {
    std::string_view key, what;
    int* value;
    bool required;
  };
  const Count counts[] = {{"$nbasis", "basis functions", &s.ncf, true},
                          {"$nshell", "shells", &s.ncs, true},
                          {"$nprim", "primitives", &s.nprim, true},
                          {"$npseud", "pseudopotentials", &s.npseud, false}};
  for (const Count& c : counts) {
    *c.value = 0;
    std::string line;
    if (cntrl_key_line(1, int(c.key.size()), c.key, line) == 0) {
      if (!c.required) continue;
      return path + " has no " + std::string(c.key) +
             " line: it is not the basis file of an earlier job, or it is damaged";
    }
    // The line is taken to begin with its key, and the number is looked for after it.
    ListReader r(std::string_view(line).substr(c.key.size()));
    // The lower bound depends on the key: "$nshell 0" is refused, while "$npseud 0" passes and
    // only a negative count fails.
    if (r.next_int(*c.value) != 0 || *c.value < (c.required ? 1 : 0))
      return path + " is damaged: its " + std::string(c.key) + " line \"" + rtrim(line) +
             "\" holds no count of " + std::string(c.what);
  }
  return {};
}

void read_basis_counts(const std::string& path, GuessSizes& s) {
  if (const std::string why = basis_counts_fault(path, s); !why.empty())
    fatalerr(8, kGuessModule, why);
}

// n counts the leading centres of the file to keep and must not be negative, since it sizes every
// array before the reader fills them in place.
void read_guess_molecule(const std::string& path, int n, GuessMolecule& mol) {
  mol.n = n;
  mol.labels.assign(std::size_t(n), std::string(8, ' '));
  mol.xyz.assign(std::size_t(3 * n), 0.0);
  mol.charges.assign(std::size_t(n), 0.0);
  mol.masses.assign(std::size_t(n), 0.0);
  mol.iz.assign(std::size_t(n), 0);
  {
    GuessFile file(path, "coordinate");
    int b0[1] = {0};
    RdCoordF(1, n, mol.labels, mol.xyz.data(), -1, b0, mol.charges.data(), mol.masses.data());
  }
  std::vector<std::string> lab = mol.labels;  // GetAtNo lower-cases its labels
  GetAtNo(n, lab, mol.iz.data());
}

int guess_real_atoms(const std::string& path) {
  GuessFile file(path, "control");
  int nd1 = 0, nd2 = 0;
  const int natoms = read_int("$natoms");
  cntrl_ndummy(1, nd1, nd2);
  // With 10 centres and dummy counts of 2 and 1 this gives 7, the n that read_guess_molecule is
  // called with.
  return natoms - nd1 - nd2;
}

// Opens unit 1 itself, so no GuessFile may be alive in the caller. The reason comes back without
// the path, because read_guess_refusal puts the file name in front of it. Labels and bare atoms
// are tested before the totals, as they name a more exact cause.
std::string guess_basis_misfit(const std::string& path, const GuessMolecule& mol,
                               const GuessSizes& s) {
  GuessFile file(path, "basis");
  const BasisFit fit = basis_fit(1, mol.n, mol.labels);
  if (!fit.stray_label.empty())
    return "no atom of this molecule is labelled " + fit.stray_label;
  if (fit.bare_atom != 0)
    return "it has no basis functions for atom " + fmt::I(fit.bare_atom, 0) + " (" +
           trim(mol.labels[std::size_t(fit.bare_atom - 1)]) + ")";
  if (fit.nshell != s.ncs || fit.nprim != s.nprim || fit.nfun != s.ncf)
    return "it gives the " + fmt::I(mol.n, 0) + " atoms of this molecule " +
           std::to_string(fit.nfun) + " functions in " + fmt::I(fit.nshell, 0) + " shells of " +
           fmt::I(fit.nprim, 0) + " primitives where its header has " + fmt::I(s.ncf, 0) + ", " +
           fmt::I(s.ncs, 0) + " and " + fmt::I(s.nprim, 0);
  return {};
}

// Tells a damaged header from a foreign basis by how many totals disagree. If labels and atoms fit
// and the header has 30, 12, 40 where the shells give 30, 13, 40, one count is wrong and the
// header is blamed. With 28, 12, 40 in the header two are wrong, and the file is taken as another
// molecule's.
BasisFault earlier_basis_fault(const std::string& path, const GuessMolecule& mol, GuessSizes& s) {
  BasisFault f;
  f.why = basis_counts_fault(path, s);
  if (!f.why.empty()) return f;
  BasisFit fit;
  {
    GuessFile file(path, "basis");
    fit = basis_fit(1, mol.n, mol.labels);
  }
  // One count that its own shells contradict: the header line is damaged.
  struct Total {
    const char* key;
    const char* what;
    long long header, shells;
  };
  const Total totals[] = {{"$nbasis", "basis functions", s.ncf, fit.nfun},
                          {"$nshell", "shells", s.ncs, fit.nshell},
                          {"$nprim", "primitives", s.nprim, fit.nprim}};
  int wrong = 0;
  for (const Total& t : totals) wrong += t.header != t.shells;
  if (fit.stray_label.empty() && fit.bare_atom == 0 && wrong == 1)
    for (const Total& t : totals)
      if (t.header != t.shells) {
        f.why = path + " is damaged: its " + t.key + " line gives " + std::to_string(t.header) +
                " " + t.what + " where its shells for the " + std::to_string(mol.n) +
                " atoms of this molecule hold " + std::to_string(t.shells);
        return f;
      }
  f.why = guess_basis_misfit(path, mol, s);
  f.other_molecule = !f.why.empty();
  return f;
}

std::string read_guess_refusal(const std::string& basis, const std::string& base,
                               const GuessMolecule& mol, bool beta) {
  GuessSizes s;
  // The basis is judged first because the orbital check below relies on it to interpret the
  // orbital files.
  const BasisFault f = earlier_basis_fault(basis, mol, s);
  if (f.other_molecule)
    return "the orbitals of " + base + ".mos belong to another molecule (" + basis + ": " + f.why + ")";
  if (!f.why.empty()) return f.why;
  // A missing file and too many orbitals keep the reader's own stops.
  const EarlierOrbitals e =
      earlier_orbitals_check(base + ".mos", beta ? base + ".mob" : "", basis, mol);
  if (e.status != MosRead::Ok && e.status != MosRead::Missing && e.status != MosRead::TooMany)
    return e.why;
  return {};
}

// The basis of a basis file at the present geometry: shells, primitives, core counts, inx.
void read_basis(const std::string& path, const GuessSizes& size, const GuessMoleculeView& mol,
                double* basdat, std::vector<int>& inx, std::vector<int>& core) {
  // Stays open for the whole function: psp_core_electrons reads the same unit after RdBASIS.
  GuessFile file(path, "basis");
  std::vector<int> atomlist(std::size_t(mol.n)), shells(std::size_t(4 * size.ncs));
  RdBASIS(1, mol.n, mol.labels, mol.xyz, atomlist, shells,
          std::span<double>(basdat, std::size_t(13 * size.nprim)));
  // Without pseudopotentials every atom keeps a zero core, so callers can index the table in
  // either case.
  core.assign(std::size_t(mol.n), 0);
  if (size.npseud > 0) core = psp_core_electrons(1, mol.n, kGuessModule);
  inx.assign(std::size_t(12 * size.ncs), 0);
  setinx(mol.n, size.ncs, shells.data(), inx.data());
}

bool atomic_guess_possible(const std::string& path, const GuessSizes& size,
                           const GuessMolecule& mol) {
  std::vector<int> core(std::size_t(mol.n), 0);
  if (size.npseud > 0) {
    GuessFile file(path, "basis");
    core = psp_core_electrons(1, mol.n, kGuessModule);
  }
  for (int a = 0; a < mol.n; ++a) {
    const double q = mol.charges[std::size_t(a)];
    if (q < 0.99 || core[std::size_t(a)] == 0) continue;  // ghost, or all electrons
    const int z = mol.iz[std::size_t(a)];
    // The second argument is the number of electrons left outside the core: z = 53 with a core of
    // 46 passes 7. One atom with an unknown core rules out the guess for the whole molecule.
    if (!atom_core_known(z, z - core[std::size_t(a)])) return false;
  }
  return true;
}

// The last column of C (nrows x ncols) that is not all zero (0 when none).
int filled_columns(const double* C, int nrows, int ncols) {
  // Searches from the right, so an empty column between filled ones still counts: with only
  // columns 1 and 3 of 4 filled the result is 3. A NaN compares unequal to zero and marks its
  // column as filled.
  for (int j = ncols; j >= 1; --j)
    for (int i = 0; i < nrows; ++i)
      if (C[std::size_t(i) + std::size_t(nrows) * std::size_t(j - 1)] != 0.0) return j;
  return 0;
}

void write_guess_nbeta(const std::string& path, int nbeta) {
  GuessFile file(path, "control");
  wrcntrl(1, 6, "$nbeta", 1, nbeta, 0.0, "");
}

GuessLayout guess_layout(int n, const GuessSizes& job, const GuessSizes& guess,
                         const GuessModel& model, bool beta, bool read) {
  using W = std::int64_t;
  // The sizes are widened to 64 bits before any product; N = 50000 already gives N * N = 2.5e9,
  // beyond a 32-bit int.
  const W N = job.ncf, Ng = guess.ncf, S = job.ncs, Sg = guess.ncs, P = job.nprim,
          Pg = guess.nprim;
  // Multiplies each beta term, so a closed-shell job gets beta arrays of length zero whose offsets
  // coincide with that of scratch.
  const W u = beta ? 1 : 0;
  const W m = model.m, t = model.t, p = model.p;
  // Equals the 2 * 63504 reals minbasgs needs as ovlwork, and is a floor on both routes.
  constexpr W kMinScratch = 127008;
  const W semi = 3 * W(n) + 4 * m + t + m * m + 7 * p + 49 + u * (m + 3 * p + m * m + 49);
  // The largest single need is taken, not the sum, so the uses of scratch overlap and none may
  // expect its contents to outlive the next. A read guess drops the terms of the semi-empirical
  // model and of the guess basis.
  const W scratch = read ? std::max(3 * N * N + 3 * N, kMinScratch)
                         : std::max({semi, Ng + 2 * Ng * Ng, Ng * Ng + N * N + Ng + Ng * N,
                                     kMinScratch});
  GuessLayout L;
  L.scratch_len = scratch;
  // Must be kept in step with the take calls below: their lengths add up to this total less 9n +
  // 12(S + Sg), the share of the integer tables.
  L.total = 9 * W(n) + 12 * (S + Sg) + 13 * (P + Pg) + Ng * N + 2 * N * N + Ng + Ng * Ng +
            scratch + 5 + u * (N * N + Ng + Ng * Ng);
  // Real arrays in the order of the block; the integer tables (atomic
  // numbers, shell tables, core counts) are counted in the total only.
  W at = 0;
  // Hands out consecutive offsets, so the order of the calls is the layout. With P = 10 and Pg =
  // 4, bas1 starts at 0, bas2 at 130 and s22 at 182.
  auto take = [&](W words) {
    const W here = at;
    at += words;
    return here;
  };
  L.bas1 = take(13 * P);
  L.bas2 = take(13 * Pg);
  L.s22 = take(N * N);
  L.s21 = take(N * Ng + 5);
  L.ca = take(N * N);
  L.cag = take(Ng * Ng);
  L.ea = take(Ng);
  L.cb = take(u * N * N);
  L.cbg = take(u * Ng * Ng);
  L.eb = take(u * Ng);
  L.scratch = take(scratch);
  return L;
}

}  // namespace xal
