// SCFGUESS: guess orbitals from the read, semi-empirical or Hückel route,
// projected onto the job's basis, then swapped and mixed; projcoef.
#include "scf/scfguess.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/linalg_lapack.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "integrals/onel/symovl.h"
#include "properties/semi/semguess.h"
#include "scf/guessbas.h"
#include "scf/guessint.h"

namespace xal {

namespace {

// The methods of OverlapFile reach their file through this one unit number, so two objects that
// had both written would share a unit; SCFGUESS holds a single one.
constexpr int kTmpUnit = 20;

// Widens before multiplying: with N = 50000, N * N is 2.5e9 and overflows an int, while sz(N) *
// sz(N) does not.
std::size_t sz(std::int64_t v) { return std::size_t(v); }

void out(int iout, const std::string& line) { io::write_line(iout, line); }

void print_orbitals(int iout, const char* title, int ncols, int nrows, const double* C) {
  out(iout, "");
  out(iout, title);
  prmat6(ncols, nrows, ncols, C);
}

// The two overlaps kept on the scratch file while the projection destroys them.
class OverlapFile {
 public:
  OverlapFile(int N, int Ng) : n22_(sz(N) * sz(N)), n21_(sz(N) * sz(Ng)) {}
  void write(const double* S22, const double* S21) {
    path_ = rtrim(getchvalf(key::scrf)) + "_tmp.20";
    io::OpenSpec spec;
    spec.status = io::Status::Replace;
    spec.form = io::Form::Unformatted;
    if (io::open(kTmpUnit, path_, spec) != 0)
      fatalerr(12, kGuessModule, "Unable to open the scratch file " + path_);
    // Both matrices go out as one record, S22 first; read must ask for them in the same order and
    // with the same lengths.
    if (io::write_record(kTmpUnit, {io::bytes_of(S22, n22_), io::bytes_of(S21, n21_)}) != 0)
      fatalerr(12, kGuessModule, "Unable to write the scratch file " + path_);
    open_ = true;
  }
  // Rewinds first, so it can be called repeatedly: an open-shell run that is not a Hückel guess
  // reads once before the beta projection and once more at the end.
  void read(double* S22, double* S21) {
    if (io::rewind(kTmpUnit) != 0 ||
        io::read_record(kTmpUnit, {io::bytes_of_mut(S22, n22_), io::bytes_of_mut(S21, n21_)}) != 0)
      fatalerr(12, kGuessModule, "Unable to read the scratch file " + path_);
  }
  // Stays false until write has run, which tells both SCFGUESS and the destructor whether there is
  // a file to deal with.
  bool written() const { return open_; }
  ~OverlapFile() {
    if (open_) io::close(kTmpUnit, true);
  }

 private:
  std::size_t n22_, n21_;
  std::string path_;
  bool open_ = false;
};

// i and j are 1-based, so column i starts at nrows * (i - 1). They must differ, because
// swap_ranges does not allow overlapping ranges; swap_pair makes sure of that.
void swap_columns(double* C, int nrows, int i, int j) {
  std::swap_ranges(C + sz(nrows) * sz(i - 1), C + sz(nrows) * sz(i), C + sz(nrows) * sz(j - 1));
}

// A pair (first >= 1, first < second) exchanges two columns and says so.
void swap_pair(int iout, double* C, int N, const int* p, bool beta) {
  if (p[0] < 1 || p[0] >= p[1]) return;
  swap_columns(C, N, p[0], p[1]);
  out(iout, std::string(beta ? " Beta Orbitals " : " Alpha/Closed-Shell Orbitals ") +
                fmt::I(p[0], 4) + " and " + fmt::I(p[1], 4) + " Swapped");
}

// The extended-Hückel route: the guess basis, its n orbitals and energies.
// Returns false (with the notice printed) when no guess could be made.
bool huckel_route(int iout, const GuessAtoms& atoms, const GuessRun& run, int ecp_pairs,
                  GuessBasis& guess, GuessOrbitals& orb) {
  int nfun = 0, status = 0;
  minbasnf(atoms.n, atoms.iz, nfun, status);
  // A core that is not whole minimal-basis shells leaves the basis without
  // the orbitals the SCF occupies.
  if (status == 0 && !minbas_cores_fit(atoms.n, atoms.iz, guess.core)) status = -1;
  if (status != 0) {
    out(iout, " Huckel Guess not Possible for this System");
    return false;
  }
  // Each core pair held by a pseudopotential takes one function out of the minimal basis. This has
  // to come before nn, which sizes the H, S and eigen-solver arrays.
  nfun -= ecp_pairs;
  const std::int64_t nn = std::int64_t(nfun) * nfun;
  // H, S, the eigen-solver's work and the overlap routine's work.
  PoolMark mark;
  int ih = 0, is = 0, iw = 0, io = 0;
  getmem(nn, ih);
  getmem(nn, is);
  getmem(nn + 5, iw);
  getmem(kOvlWork, io);
  minbasgs(atoms.n, nfun, atoms.iz, atoms.xyz, guess.ncs, guess.basdat, guess.inx, guess.core,
           bl(ih), bl(is), bl(iw), orb.ea, bl(io), orb.cag, status);
  if (status != 0) {
    out(iout, " Huckel Guess Failed");
    return false;
  }
  guess.ncf = nfun;
  if (run.iprint >= 4) print_orbitals(iout, " Huckel Molecular Orbitals", run.nalpha, nfun, orb.cag);
  out(iout, " Extended Huckel Guess");
  // Only the energies are duplicated for beta. orb.cbg is not filled on this route, which is why
  // SCFGUESS copies the projected alpha orbitals instead of projecting a beta set.
  if (run.nbeta > 0) std::copy_n(orb.ea, nfun, orb.eb);
  return true;
}

}  // namespace

// Solves S22 C2 = S21 C1 through a Cholesky factorisation instead of forming the inverse, then
// orthonormalises the result symmetrically with the inverse square root of its overlap M. The
// symmetric form treats the m columns alike, where a sequential scheme would depend on their
// order.
void projcoef(int m, int N, int K, double* S22, const double* S21, const double* C1, double* X,
              double* M, double* W, double* R, double* e, double* C2) {
  // With no columns to carry over, S22 stays unfactored and C2 is not written.
  if (m < 1) return;
  const std::size_t nm = sz(N) * sz(m);
  // This product is the only use of S21, so its storage is free afterwards; SCFGUESS relies on
  // that by passing the same array as R.
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, N, m, K, 1.0, S21, N, C1, K, 0.0, X, N);
  // dposv_ overwrites its right-hand side with the solution, and X is still needed unchanged for
  // M.
  std::copy_n(X, nm, C2);
  int info = 0;
  dposv_("U", &N, &m, S22, &N, C2, &N, &info, 1);
  if (info != 0) fatalerr(7, kGuessModule, "Unable to Convert Coeff Matrix!", info);
  // X^T C2 equals C1^T S12 S22^-1 S21 C1, the overlap of the projected orbitals in the job's
  // basis, without needing S22 again, which now holds its factor.
  cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, m, m, N, 1.0, X, N, C2, N, 0.0, M, m);
  // From here on M holds the eigenvectors by columns, with the lowest eigenvalue in e[0]. The
  // negated comparison below also stops on a NaN, which a plain "less than or equal" test would
  // let through.
  eigsym(M, m, W, nullptr, e, info);
  if (info != 0) fatalerr(8, kGuessModule, "Unable to Diagonalize Composite Overlap!", info);
  // Dependent projected orbitals would give an infinite inverse square root: refuse them.
  if (!(e[0] > kProjMinEigen))
    fatalerr(11, kGuessModule,
             "Projected guess orbitals are linearly dependent in the new basis (lowest overlap "
             "eigenvalue " + fmt::E(e[0], 12, 4) + "): give fewer orbitals to carry over");
  // R = V diag(1/sqrt(lambda)) V^T, with W = V diag(1/sqrt(lambda)).
  for (int k = 0; k < m; ++k) {
    // The check on e[0] keeps the root real and bounds the factor: an eigenvalue just above 1e-10
    // gives just under 1e5.
    const double f = 1.0 / std::sqrt(e[k]);
    for (int i = 0; i < m; ++i) W[sz(i) + sz(m) * sz(k)] = M[sz(i) + sz(m) * sz(k)] * f;
  }
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, m, m, m, 1.0, W, m, M, m, 0.0, R, m);
  // The product cannot write over its own input, so the unorthogonalised orbitals move to X, whose
  // earlier content is no longer needed.
  std::copy_n(C2, nm, X);
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, N, m, m, 1.0, X, N, R, m, 0.0, C2, N);
}

namespace {

// The semi-empirical SCF on the valence counts na, nb, its orbitals
// expanded into the Gaussian guess basis with core shells. False when the
// SCF did not converge.
bool semi_route(int iout, const GuessAtoms& atoms, const GuessRun& run, const std::string& method,
                int na, int nb, const GuessSwaps& sw, GuessBasis& guess, GuessOrbitals& orb,
                std::int64_t nscr, double* scratch) {
  // n is the number of valence functions and t the length of a packed triangle, 55 for n = 10.
  // Everything is 64-bit so that the word count below cannot wrap for large models.
  const std::int64_t n = run.m, t = n * (n + 1) / 2, a = atoms.n, d1 = run.ndiis + 1;
  std::int64_t need = 4 * n + 3 * a + run.t + 7 * t + n * n + d1 * d1;
  if (nb > 0) need += 3 * t + n * n + d1 * d1;
  // need counts 8-byte words and the message takes an int, hence the factor 8 and the clamp to
  // INT32_MAX.
  if (need > nscr) errstopi(int(std::min<std::int64_t>(8 * need, INT32_MAX)), 5, "SCFGUESS");
  // Valence orbitals (n x n, alpha then beta) at the start of the scratch.
  double* va = scratch;
  double* vb = scratch + sz(n) * sz(n);
  int status = 0;
  semguess(atoms.n, method, atoms.iz, atoms.xyz, run.charge, na, nb, run.iprint, orb.ea, va, orb.eb,
           vb, status);
  if (status != 0) return false;
  if (run.iprint >= 4) {
    print_orbitals(iout, " Converged Semiempirical Molecular Orbitals:", na, int(n), va);
    if (nb > 0) print_orbitals(iout, " Converged Semiempirical Beta Molecular Orbitals:", nb, int(n), vb);
  }
  SemZeta zeta;
  setzeta(method, zeta);
  int nfun = int(n), ncs = 0;
  std::vector<int> flags(27 * sz(atoms.n));
  sto3gmin(atoms.n, atoms.iz, atoms.xyz, zeta.s.data(), zeta.p.data(), nfun, ncs, guess.basdat,
           guess.inx, flags.data(), guess.core);
  // sto3gmin puts core functions beside the n valence ones and returns the total in nfun, so c is
  // the number of core functions added.
  const int c = nfun - int(n);
  if (run.iprint >= 1) {
    auto to_hartree = [&](double* e) {
      // Shifts the energies up by c places within the same array, and must run from the top down
      // or it would overwrite values not yet moved. With n = 6 and c = 1, e[5] goes to e[6] first
      // and e[0] to e[1] last; then e[0] is set to zero for the core.
      for (int k = int(n); k >= 1; --k) e[k + c - 1] = e[k - 1] * 0.0367493088271763;
      std::fill_n(e, c, 0.0);
    };
    to_hartree(orb.ea);
    if (nb > 0) to_hartree(orb.eb);
  }
  out(iout, " Semiempirical Guess   Method: " + method.substr(0, 5));
  int refer = std::max({sw.swap[1], sw.swab[1], sw.mix[1]});
  // The sum serves only as a test for whether a further pair was given; its size has no meaning.
  refer = std::max(refer, std::accumulate(sw.pairs, sw.pairs + 12, 0));
  // The projection later reads the columns that swaps or mixing name, and all of them from iprint
  // 2 up. In those cases all n orbitals are expanded, otherwise only the na occupied ones.
  const int k = refer > 0 || run.iprint >= 2 ? int(n) : na;
  embedcor(int(n), nfun, k, va, flags.data(), orb.cag);
  if (nb > 0) embedcor(int(n), nfun, k, vb, flags.data(), orb.cbg);
  if (run.iprint >= 4) {
    print_orbitals(iout, " Expanded Valence Guess Molecular Orbitals:", run.nalpha, nfun, orb.cag);
    if (nb > 0) print_orbitals(iout, " Expanded Valence Guess Beta Molecular Orbitals:", run.nbeta, nfun, orb.cbg);
  }
  // SCFGUESS takes its Ng and the shell count for the overlaps from these two, so they must be set
  // before a successful return.
  guess.ncf = nfun;
  guess.ncs = ncs;
  return true;
}

}  // namespace

// Runs in a fixed order: resolve the default swap pairs, obtain orbitals in the guess basis,
// compute the overlaps, project, then swap and mix in the job's basis. The model routes compact
// atoms in place, so the caller's atom list may be shorter on return.
void SCFGUESS(GuessAtoms& atoms, const GuessRun& run, GuessBasis& job, GuessBasis& guess,
              double* S22, double* S21, GuessOrbitals& orb, GuessSwaps& sw, std::int64_t nscr,
              double* scratch, int& result) {
  // Set first so that each early return below reports failure; only the last statement changes it
  // to 0.
  result = -1;
  const int iout = getivalf(key::iout);
  const int nalpha = run.nalpha, nbeta = run.nbeta;
  const bool beta = nbeta > 0;
  if (beta && nalpha == nbeta) out(iout, " System is a UHF Singlet");
  // A first entry of -1 asks for the frontier orbitals: with nalpha = 5 the pair becomes 5 and 6.
  // This must precede the routes and the column counts, which read the second entries.
  if (sw.swap[0] == -1) sw.swap[0] = nalpha, sw.swap[1] = nalpha + 1;
  if (sw.swab[0] == -1) sw.swab[0] = nbeta, sw.swab[1] = nbeta + 1;
  if (sw.mix[0] == -1) sw.mix[0] = nalpha, sw.mix[1] = nbeta + 1;
  int ecp_pairs = 0;

  // Atomic numbers of the centres as the job's basis numbers them (before compaction).
  const std::vector<int> centre_z(atoms.iz, atoms.iz + atoms.n);
  const GuessRoute route = guess_route(run.word);
  const bool read = route == GuessRoute::Read;
  bool huckel = false;
  if (read) {
    out(iout, " SCF Guess from Previous Calculation");
  } else {
    // Ghost centres leave the model; their core counts go with them.
    const int pairs = model_ecp_cores(atoms.n, atoms.charges, job.core, guess.core);
    if (job.npseud > 0) ecp_pairs = pairs;
    semrmdum(atoms.n, atoms.labels, atoms.iz, atoms.charges, atoms.xyz);
    bool fallback = route == GuessRoute::Huckel;
    if (route == GuessRoute::Semiempirical) {
      // Only the word "default" may fall back to the Hückel route. A semi-empirical method named
      // by the user that fails ends the routine with result still -1.
      const bool is_default = run.word.compare(0, 7, "default") == 0;
      const std::string method = pad(is_default ? "pm3" : run.word.substr(0, 8), 20);
      int na = nalpha, nb = nbeta, status = 0;
      semchkel(method, atoms.n, atoms.iz, na, nb, status);
      // The ECP cores left the job's counts; the model's core removal takes them again.
      na += ecp_pairs;
      nb = beta ? nb + ecp_pairs : 0;
      // An open shell without beta valence electrons (an alkali doublet) has
      // no beta orbitals the model could give.
      if (status != 0 || (beta && nb <= 0)) {
        // status can still be 0 here, when the model accepts the elements but no beta valence
        // electrons remain, so the failure has to be recorded by hand.
        status = -1;
        out(iout, " Semiempirical Guess not Possible for this System");
      } else if (job.npseud > 0 && (ecpdepth(atoms.n, atoms.iz, guess.core, status), status != 0)) {
        // ecpdepth has already left a non-zero status through the comma expression above, so the
        // fallback test below sees this failure too.
        out(iout, " ECP too deep for Semiempirical Guess");
      } else if (!semi_route(iout, atoms, run, method, na, nb, sw, guess, orb, nscr, scratch)) {
        out(iout, " Semiempirical Guess Failed");
        status = -1;
      }
      if (status != 0 && !is_default) return;
      fallback = status != 0;
    }
    if (fallback) {
      if (!huckel_route(iout, atoms, run, ecp_pairs, guess, orb)) return;
      huckel = true;
    }
  }

  // Projection onto the job's basis.
  const int N = job.ncf, Ng = guess.ncf;
  basnorm(job.ncs, job.inx, job.basdat);
  if (!huckel) basnorm(guess.ncs, guess.inx, guess.basdat);
  const int smax = std::max(job.ncs, guess.ncs), fmax = std::max(N, Ng);
  memneed(nscr, 13LL * smax + fmax, 8, "SCFGUESS");
  {
    std::vector<int> iw1(sz(smax)), iw2(sz(12 * smax));
    std::vector<int> fmap(sz(fmax));
    // Uses the saved centre_z because semrmdum may have shortened atoms.iz, while the job's shells
    // still count the original centres.
    reorder(job.ncs, job.inx, fmap.data(), iw1.data(), iw2.data(), centre_z.data());
    if (read && run.wavefunc.compare(0, 7, "Semiemp") != 0)
      reorder(guess.ncs, guess.inx, fmap.data(), iw1.data(), iw2.data(), centre_z.data());
  }
  memneed(nscr, kOvlWork, 8, "SCFGUESS");
  ovl2bas(0, atoms.n, S21, job.inx, guess.inx, 0, 0, job.basdat, guess.basdat, nullptr, nullptr,
          job.ncs, guess.ncs, N, Ng, scratch);
  ovl2bas(0, atoms.n, S22, job.inx, job.inx, 0, 0, job.basdat, job.basdat, nullptr, nullptr,
          job.ncs, job.ncs, N, N, scratch);

  // Orbitals to project: the occupied ones and every one a swap or the mix
  // names (the mix combines alpha and beta orbitals i and j of both spins).
  int ma = nalpha, mb = nbeta;
  // The mix has no required order, so both entries are looked at. For swaps the second entry is
  // enough, since swap_pair ignores a pair whose first is not the smaller: with nalpha = 5, a swap
  // of 4 and 8 raises ma to 8.
  const int mix = std::max(sw.mix[0], sw.mix[1]);
  ma = std::max({ma, sw.swap[1], mix, sw.pairs[1], sw.pairs[3], sw.pairs[5]});
  if (beta) mb = std::max({mb, sw.swab[1], mix, sw.pairs[7], sw.pairs[9], sw.pairs[11]});
  if (std::max(ma, mb) > Ng)
    fatalerr(5, kGuessModule, "More MOs requested than basis functions in guess basis");
  if (std::max(ma, mb) > N)
    fatalerr(5, kGuessModule, "More MOs requested than basis functions in the job's basis");
  // Comes after the limit checks, which therefore test only the orbitals the job itself needs.
  if (run.iprint >= 2) ma = mb = Ng;
  if (!beta) mb = 0;
  // Columns the earlier file did not hold stay zero.
  if (run.read_columns >= 0) ma = std::min(ma, run.read_columns), mb = std::min(mb, run.read_columns);
  // The alpha and beta projections run one after the other in the same scratch, so it is sized for
  // the larger set.
  const std::int64_t m = std::max(ma, mb);
  memneed(nscr, std::int64_t(N) * m + m * m + std::int64_t(N) * N + m, 8, "SCFGUESS");
  double* X = scratch;
  double* M = X + sz(N) * sz(m);
  double* W = M + sz(m) * sz(m);
  double* e = W + std::max(sz(m) * sz(m), sz(10));

  OverlapFile keep(N, Ng);
  // Must precede the first projcoef call, which leaves the Cholesky factor in S22 and uses S21 as
  // its R.
  if (beta || run.iprint >= 1) keep.write(S22, S21);
  projcoef(ma, N, Ng, S22, S21, orb.cag, X, M, W, S21, e, orb.ca);
  if (beta) {
    if (huckel) {
      std::copy_n(orb.ca, sz(N) * sz(ma), orb.cb);
    } else {
      // Brings back the overlaps the alpha projection destroyed; the beta one would otherwise
      // start from a factor and a scratch matrix.
      keep.read(S22, S21);
      projcoef(mb, N, Ng, S22, S21, orb.cbg, X, M, W, S21, e, orb.cb);
    }
  }

  swap_pair(iout, orb.ca, N, sw.swap, false);
  if (beta) swap_pair(iout, orb.cb, N, sw.swab, true);
  // Works on the columns as the swaps above left them, so a swapped orbital is mixed under its new
  // number. Only column i of each spin changes; column j is just read.
  if (beta && sw.mix[0] >= 1 && sw.mix[1] >= 1) {
    const int i = sw.mix[0], j = sw.mix[1];
    const double th = sw.angle * 3.141592653589793 / 180.0;
    const double c = std::cos(th), s = std::sin(th);
    double* ai = orb.ca + sz(N) * sz(i - 1);
    double* bi = orb.cb + sz(N) * sz(i - 1);
    const double* aj = orb.ca + sz(N) * sz(j - 1);
    const double* bj = orb.cb + sz(N) * sz(j - 1);
    for (int k = 0; k < N; ++k) {
      // The old values are taken first because i may equal j. Then aj is the same column as ai,
      // and the beta line would otherwise use the alpha value just changed.
      const double a_i = ai[k], b_i = bi[k], a_j = aj[k], b_j = bj[k];
      // At the default 30 degrees, alpha i becomes 0.866 a_i + 0.5 b_j and beta i becomes 0.866
      // b_i - 0.5 a_j. The opposite signs make the two spins differ even when they started out
      // equal.
      ai[k] = c * a_i + s * b_j;
      bi[k] = c * b_i - s * a_j;
    }
    out(iout, " Alpha Orbital " + fmt::I(i, 4) + " and Beta Orbital " + fmt::I(j, 4) + " Mixed");
    out(iout, "   Rotation Angle " + fmt::F(sw.angle, 9, 4) + " degrees");
  }
  // Pair p sits at pairs[2p] and pairs[2p + 1], so p = 1 reads entries 2 and 3, and beta starts at
  // entry 6. These exchanges follow the mixing and can move a mixed column.
  for (int p = 0; p < 3; ++p) swap_pair(iout, orb.ca, N, sw.pairs + 2 * p, false);
  if (beta)
    for (int p = 3; p < 6; ++p) swap_pair(iout, orb.cb, N, sw.pairs + 2 * p, true);

  if (run.iprint >= 4) {
    print_orbitals(iout, " Final Alpha/Closed-Shell Guess MOs:", nalpha, N, orb.ca);
    if (beta) print_orbitals(iout, " Final Beta Guess MOs:", nbeta, N, orb.cb);
  }
  // Hands the caller the overlaps themselves in place of the projection's leftovers; it has to
  // happen before keep goes out of scope and closes the file.
  if (keep.written()) keep.read(S22, S21);
  result = 0;
}

}  // namespace xal
