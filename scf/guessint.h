// Internal helpers of the GUESS module (scf/guess*.cpp).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jobfiles/mosfile.h"

namespace xal {

inline constexpr std::string_view kGuessModule = "GUESS module";

// Routes of a guess word (lower case, blanks removed), by its leading letters.
enum class GuessRoute { Read, Atom, Core, Use, Semiempirical, Huckel, Unknown };

// The guess word as $guess holds it: lower case, every blank removed.
std::string guess_text(std::string_view word);
GuessRoute guess_route(std::string_view text);

// An existing job file open on unit 1 for the life of the object; a
// missing or unopenable file stops naming it ("The <what> file ...").
class GuessFile {
 public:
  GuessFile(const std::string& path, std::string_view what);
  ~GuessFile();
  GuessFile(const GuessFile&) = delete;
  GuessFile& operator=(const GuessFile&) = delete;
};

// $nbeta of the existing control file at `path` (0 when the key is absent).
int guess_nbeta(const std::string& path);

// What the module reads from .control.
struct GuessCounts {
  int natoms = 0, ndum1 = 0, ndum2 = 0, nalpha = 0, nbeta = 0;
  std::string guess;                 // $guess, lower case
  std::string wavefunc = "ab initio";
  std::string method;                // characters 9-13 of a "Semiemp" $wavefunc
  bool uhf_singlet = false;
};
void read_guess_control(const std::string& path, GuessCounts& c);

// $nbasis, $nshell, $nprim and $npseud (0 when absent) of a basis file.
struct GuessSizes {
  int ncf = 0, ncs = 0, nprim = 0, npseud = 0;
};
// Why the counts of the basis file at `path` do not read (empty when they
// do), a sentence naming the file: a count line missing, or one that
// holds no count (below 1; $npseud may be 0 or absent).
std::string basis_counts_fault(const std::string& path, GuessSizes& s);
// The counts, or a stop with that sentence.
void read_basis_counts(const std::string& path, GuessSizes& s);

// Sizes of the semi-empirical model: valence functions, two-centre integrals, m(m+1)/2.
struct GuessModel {
  std::int64_t m = 0, t = 0, p = 0;
};

// The molecule of <job>.coord (n centres): labels, coordinates (3 per
// centre, bohr), nuclear charges, masses and atomic numbers.
struct GuessMolecule {
  int n = 0;
  std::vector<std::string> labels;
  std::vector<double> xyz, charges, masses;
  std::vector<int> iz;
};
void read_guess_molecule(const std::string& path, int n, GuessMolecule& mol);
// What the basis reader needs of the molecule.
struct GuessMoleculeView {
  int n = 0;
  std::span<const std::string> labels;
  const double* xyz = nullptr;
};

// $natoms less both $ndummy counts of the control file at `path`.
int guess_real_atoms(const std::string& path);
// Why the basis file at `path`, whose header gave `s`, cannot be the basis
// of orbitals of `mol` (empty when it can): a block for a label no atom
// has, an atom without shells, or shell and primitive totals that differ
// from the header.
std::string guess_basis_misfit(const std::string& path, const GuessMolecule& mol,
                               const GuessSizes& s);

// Why the basis file at `path` (its counts read into s) cannot be the
// basis of earlier orbitals of mol, a sentence naming the file: counts that
// do not read, or one count line that its own shells contradict (a
// damaged header); other_molecule with the reason of guess_basis_misfit
// when the file is the basis of another molecule. Empty why when it can.
struct BasisFault {
  bool other_molecule = false;
  std::string why;
};
BasisFault earlier_basis_fault(const std::string& path, const GuessMolecule& mol, GuessSizes& s);

// Why a read guess of mol cannot start from the orbitals <base>.mos (and
// <base>.mob with beta) in the basis file `basis` (empty when it can): the
// faults of earlier_basis_fault, then those of earlier_orbitals_check
// except a missing orbital file and too many orbitals, whose stops the
// orbital reader gives. The sentence names the file at fault.
std::string read_guess_refusal(const std::string& basis, const std::string& base,
                               const GuessMolecule& mol, bool beta);

// The basis of a basis file at the present geometry: primitive rows
// (13 * s.nprim words at basdat), the shell table inx (12 per shell) and
// the pseudopotential core electrons per atom.
void read_basis(const std::string& path, const GuessSizes& size, const GuessMoleculeView& mol,
                double* basdat, std::vector<int>& inx, std::vector<int>& core);
// The last column of C (nrows x ncols) that is not all zero (0 when none).
int filled_columns(const double* C, int nrows, int ncols);

// Largest |C'SC - 1| over the first m columns of C (n x m, by columns), S (n x n).
double orthonormality_error(int n, int m, const double* S, const double* C);

// Gram-Schmidt of the first m columns of C (n x m, by columns) in the metric
// S (n x n), in column order: each column becomes the S-normalised part of
// itself orthogonal to the columns before it, so every leading set of
// columns (the occupied orbitals first) keeps its span. Done as two
// Cholesky passes, C := C R^-1 with C'SC = R'R, which give the same
// columns. On failure C is unchanged and the result names the first
// column (1-based) whose part orthogonal to those before it has an S-norm
// squared below kReadDependTol times its own, or whose S-norm is not a
// finite number.
inline constexpr double kReadDependTol = 1e-10;
struct InOrder {
  int column = 0;  // 0: done
  bool finite_norm = true;
};
InOrder orthonormalise_in_order(int n, int m, const double* S, double* C);

// The overlap (N x N, N the functions of the basis file `basis`) of that
// basis at the geometry of mol, in the order the earlier SCF used (shells
// in the standard order), as the read guess forms it.
std::vector<double> earlier_basis_overlap(const std::string& basis, const GuessMolecule& mol);

// Whether the orbital file `mos` (and the beta file `mob`, when given and
// readable) can start a read guess in the basis of the basis file `basis`
// for the molecule: the file must read as orbitals of that basis (no more
// of them than it has functions, every coefficient finite) and its filled
// columns must be independent in that basis at this geometry, so that
// orthonormalise_in_order can make them orthonormal. Orbitals of a nearby
// geometry are not orthonormal in its overlap; that is mended when they
// are read (orthonormalise_read), not refused. why is empty when they can.
struct EarlierOrbitals {
  MosRead status = MosRead::Ok;
  std::string why;
};
EarlierOrbitals earlier_orbitals_check(const std::string& mos, const std::string& mob,
                                       const std::string& basis, const GuessMolecule& mol);

// The read orbitals C (N x N, by columns; the filled columns of `file`)
// made orthonormal in the overlap S of `basis` at this geometry, in orbital
// order. A warning names the file when the first nocc of them (the
// occupied ones, which form the starting density) differed from
// orthonormal by more than kReadMovedBound: steps of an optimisation (up to
// 0.3 bohr) give less than 0.07 there, a damaged file more. Stops when the
// columns are dependent (earlier_orbitals_check refuses such files first).
inline constexpr double kReadMovedBound = 0.5;
void orthonormalise_read(const std::string& file, const std::string& basis, int N,
                         const double* S, int nocc, double* C);

// Writes $nbeta into the control file.
void write_guess_nbeta(const std::string& path, int nbeta);

// The work block of the guess: total words (the integer tables counted as
// words too) and the offsets (0-based words) of its real arrays.
struct GuessLayout {
  std::int64_t total = 0, scratch_len = 0;
  std::int64_t bas1 = 0, bas2 = 0, s22 = 0, s21 = 0, ca = 0, cag = 0, ea = 0, cb = 0, cbg = 0,
               eb = 0, scratch = 0;
};
GuessLayout guess_layout(int n, const GuessSizes& job, const GuessSizes& guess,
                         const GuessModel& model, bool beta, bool read);

// The orbital driver: every route but atom, core and use. Returns the
// result of SCFGUESS: 0 when orbitals were written, else no file changed.
int guessmo(GuessCounts& c, int n, const GuessSizes& job, GuessSizes& guess,
            const GuessModel& model, const GuessLayout& lay, double* block);

// Whether the atomic-density guess takes every real atom of mol with the
// pseudopotential cores of the basis file `path` (header `size`): each
// core a run of whole inner shells of the atom (atom_core_known).
bool atomic_guess_possible(const std::string& path, const GuessSizes& size,
                           const GuessMolecule& mol);

}  // namespace xal
