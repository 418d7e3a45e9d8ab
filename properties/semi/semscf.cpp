#include "properties/semi/semscf.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/keys.h"
#include "framework/linalg_lapack.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/mosfile.h"
#include "properties/semi/semdens.h"
#include "properties/semi/semdiis.h"

namespace xal {

namespace {

std::size_t sz(std::int64_t v) { return std::size_t(v); }

constexpr int kEigWork = 26;   // reals of DSYEVR's work per orbital
constexpr int kEigIwork = 10;  // integers of its work per orbital, then 2 for the support

void out(int iout, const std::string& text) { io::write_lines(iout, text); }

// A packed matrix row by row, each row on new lines of six F12.6 after one blank.
void print_packed(int iout, int n, const double* a) {
  std::size_t k = 0;
  for (int i = 1; i <= n; ++i) {
    std::vector<fmt::FArg> row(a + k, a + k + sz(i));
    out(iout, fmt::ff("(1x,6f12.6)", row));
    k += sz(i);
  }
}

// All eigenpairs of the packed matrix: eigenvectors into c, eigenvalues
// ascending into eps; z: n^2 reals, work and iwork the eigensolver's.
void diagonalise(int n, const double* fock, double* c, double* eps, double* z, double* work,
                 int* iwork) {
  pk2sq(n, fock, c);
  const double vl = 0, vu = 0, abstol = 0;
  const int il = 0, iu = 0, lwork = kEigWork * std::max(n, 1), liwork = kEigIwork * std::max(n, 1);
  int found = 0, info = 0;
  int* isuppz = iwork + sz(liwork);
  dsyevr_("V", "A", "L", &n, c, &n, &vl, &vu, &il, &iu, &abstol, &found, eps, z, &n, isuppz, work,
          &lwork, iwork, &liwork, &info, 1, 1, 1);
  if (info != 0 || found != n) fatalerr(1, "iter", " Diagonalization Failure!", info);
  std::copy_n(z, sz(n) * sz(n), c);
}

// Fock matrix of one spin: H + s (P_spin - 1), then the two-centre and the
// one-centre terms with the total density, same-spin and other-spin densities.
void build_fock(const SemScfSystem& sys, double shift, const double* pt, const double* same,
                const double* other, double* fock) {
  const std::size_t ntri = sz(sys.n) * sz(sys.n + 1) / 2;
  if (shift == 0) {
    std::copy_n(sys.h, ntri, fock);
  } else {
    for (std::size_t k = 0; k < ntri; ++k) fock[k] = sys.h[k] + shift * same[k];
    for (int i = 1; i <= sys.n; ++i) fock[sz(i) * sz(i + 1) / 2 - 1] -= shift;
  }
  semtcfock(sys.natoms, sys.method, sys.orb, sys.w, pt, same, fock);
  semfock1(*sys.par, sys.natoms, sys.iz, sys.orb, pt, same, other, fock);
}

// The starting density from the orbital files; false when they do not serve.
bool density_from_files(const SemScfSystem& sys, double* ptot, SemSpin& a, SemSpin& b,
                        double* w) {
  const bool open = sys.nbeta > 0;
  std::string amos, bmos;
  if (chvalexf(key::mos_file)) {
    amos = rtrim(getchvalf(key::mos_file));
    if (open) bmos = rtrim(getchvalf(key::mob_file));
  } else {
    const std::string job = rtrim(getchvalf(key::jobname));
    amos = job + ".mos";
    bmos = job + ".mob";
  }
  // Kind 2, the semi-empirical job's; fewer columns than occupied orbitals do not serve.
  auto read = [&](const std::string& name, double* c, int nocc) {
    int kind = 2, status = -1, nmo = 0;
    if (sys.quiet_files)
      return read_mos_file(sys.n, c, nullptr, false, name, kind, nmo) == MosRead::Ok && nmo >= nocc;
    ReadMOS(sys.n, c, nullptr, false, int(name.size()), name, kind, status, nmo);
    return status == 0 && nmo >= nocc;
  };
  const std::size_t ntri = sz(sys.n) * sz(sys.n + 1) / 2;
  if (!read(amos, a.c, sys.nalpha)) return false;
  semdens(sys.n, sys.nalpha, a.c, w, a.p);
  if (!open) {
    for (std::size_t k = 0; k < ntri; ++k) ptot[k] = 2 * a.p[k];
    return true;
  }
  if (!read(bmos, b.c, sys.nbeta)) return false;
  semdens(sys.n, sys.nbeta, b.c, w, b.p);
  for (std::size_t k = 0; k < ntri; ++k) ptot[k] = a.p[k] + b.p[k];
  return true;
}

void diagonal_start(const SemScfSystem& sys, double* ptot, SemSpin& a, SemSpin& b) {
  const bool open = sys.nbeta > 0;
  const std::size_t ntri = sz(sys.n) * sz(sys.n + 1) / 2;
  std::fill_n(ptot, ntri, 0.0);
  std::fill_n(a.p, ntri, 0.0);
  if (open) std::fill_n(b.p, ntri, 0.0);
  const double na = sys.nalpha, nb = sys.nbeta;
  for (int i = 1; i <= sys.n; ++i) {
    const std::size_t ii = sz(i) * sz(i + 1) / 2 - 1;
    const double d = sys.pdiag[i - 1];
    ptot[ii] = d;
    if (open) {
      a.p[ii] = d * na / (na + nb);
      b.p[ii] = d * nb / (na + nb);
    } else {
      a.p[ii] = d / 2;
    }
  }
}

}  // namespace

std::int64_t semscf_scratch_words(int n) {
  const std::int64_t nn = n;
  return 2 * nn + nn * nn + nn + std::max(kEigWork * std::max(nn, std::int64_t(1)), pkmatmul_words(n));
}

std::int64_t semscf_int_words(int n) { return std::int64_t(kEigIwork + 2) * std::max(n, 1); }

void semscf(const SemScfSystem& sys, const SemScfOptions& opt, double* ptot, SemSpin& a,
            SemSpin& b, std::span<double> scratch, std::span<int> iscratch, double& eel,
            int& notconv) {
  notconv = -1;
  const int n = sys.n;
  const std::size_t ntri = sz(n) * sz(n + 1) / 2;
  if (std::int64_t(scratch.size()) < semscf_scratch_words(n) ||
      std::int64_t(iscratch.size()) < semscf_int_words(n))
    fatalerr(2, "iter", "the scratch of the semi-empirical SCF is too short", n);
  // Scratch: the diagonals of the extrapolated densities (n each), then the
  // main area of n^2 + n reals, then the eigensolver's or pkmatmul's work.
  double* diag_a = scratch.data();
  double* diag_b = diag_a + n;
  double* main = diag_b + n;
  double* extra = main + sz(n) * sz(n) + sz(n);
  const double ethr = opt.ethr, tdiis = opt.diis, lshift = opt.lvsh;
  const double dthr = std::max(opt.dthr, ethr);
  const bool open = sys.nbeta > 0;
  const int iout = getivalf(key::iout);
  const int ip = sys.iprint;

  bool permit = std::abs(lshift) < 0.001, active = false;
  SemDiisState sta, stb;
  if (opt.nogu || !density_from_files(sys, ptot, a, b, main)) diagonal_start(sys, ptot, a, b);
  std::copy_n(a.p, ntri, a.pold);
  if (open) std::copy_n(b.p, ntri, b.pold);
  if (ip > 5) {
    out(iout, fmt::ff("(/,/,10x,'ONE-ELECTRON MATRIX AT ENTRANCE TO ITER')", {}));
    print_packed(iout, n, sys.h);
    out(iout, " Initial Density matrix is:");
    print_packed(iout, n, ptot);
  }

  double hprev = 0, da = 1.0, db = 0;
  bool small = false;
  for (int k = 1;; ++k) {
    double shift = lshift == 0 ? 0.0 : lshift / std::pow(double(k + 1), 1.5);
    double hf = 0, dh = 0, de = 0;
    // Fock matrices, energy and the convergence test of one pass.
    auto pass = [&] {
      build_fock(sys, shift, ptot, a.p, open ? b.p : a.p, a.fock);
      if (open) build_fock(sys, shift, ptot, b.p, a.p, b.fock);
      if (ip > 5) {
        out(iout, "   FOCK MATRIX ON ITERATION" + fmt::I(k, 4));
        print_packed(iout, n, a.fock);
        if (open) {
          out(iout, "  BETA FOCK MATRIX ON ITERATION" + fmt::I(k, 4));
          print_packed(iout, n, b.fock);
        }
      }
      eel = open ? semeelec(n, a.p, sys.h, a.fock) + semeelec(n, b.p, sys.h, b.fock)
                 : 2 * semeelec(n, a.p, sys.h, a.fock);
      hf = (eel + sys.ecore) * kSemKcalPerEv + sys.heat;
      dh = hf - hprev;
      de = std::abs(dh) / kSemKcalPerEv;
      return da < dthr && de < ethr && small;
    };
    bool converged = pass();
    if (converged && std::abs(shift) >= 1.0e-10) {
      shift = 0;  // the unshifted re-check of a converged pass
      converged = pass();
    }
    if (converged) {
      // Orbitals and energies of the final (unshifted) Fock matrices: after
      // DIIS or a level shift the last diagonalisation is out of date.
      if (active || lshift != 0) {
        diagonalise(n, a.fock, a.c, a.eps, main, extra, iscratch.data());
        if (open) diagonalise(n, b.fock, b.c, b.eps, main, extra, iscratch.data());
      }
      notconv = 0;
      return;
    }
    small = de < 10 * ethr;
    if (ip > 2)
      out(iout, " Iteration:" + fmt::I(k, 4) + " E: " + fmt::F(hf, 15, 7) + " DeltaE: " +
                    fmt::F(dh, 14, 7) + " DeltaD: " + fmt::D(std::max(da, db), 10, 4));
    hprev = hf;

    // New orbitals and densities of one spin; returns its density change.
    auto update = [&](SemSpin& s, SemDiisState& st, int unit, int nocc, const char* label,
                      double* dvec, double* ref, double& d) {
      if (active) {
        semdiis(n, s.p, s.fock, main, s.bmat, st, kSemDiisVectors, unit, ip, d);
        sempseudo(n, nocc, s.eps, s.fock, main, main + n, s.c);
      } else {
        diagonalise(n, s.fock, s.c, s.eps, main, extra, iscratch.data());
      }
      if (ip > 3) {
        std::vector<fmt::FArg> e{label, k};
        e.insert(e.end(), s.eps, s.eps + n);
        out(iout, fmt::ff("(3x,a5,'  EIGENVALUES ON ITERATION',i3,/,10(6f13.6,/))", e));
      }
      if (ip > 4) {
        out(iout, fmt::ff("(/,/,3x,a5,' EIGENVECTORS ON ITERATION',i3)", {label, k}));
        prmat6(n, n, n, s.c);
      }
      semdens(n, nocc, s.c, main, s.p);
      if (ref == nullptr) return;
      if (!active) semextrap(n, ref, s.pold, dvec, k, d);
    };
    if (!open) {
      update(a, sta, kSemDiisUnitAlpha, sys.nalpha, "     ", diag_a, nullptr, da);
      for (std::size_t q = 0; q < ntri; ++q) ptot[q] = 2 * a.p[q];
      if (!active) semextrap(n, ptot, a.pold, diag_a, k, da);
    } else {
      update(a, sta, kSemDiisUnitAlpha, sys.nalpha, "ALPHA", diag_a, a.p, da);
      update(b, stb, kSemDiisUnitBeta, sys.nbeta, " BETA", diag_b, b.p, db);
      for (std::size_t q = 0; q < ntri; ++q) ptot[q] = a.p[q] + b.p[q];
    }
    if (ip > 5) {
      out(iout, " DENSITY MATRIX ON ITERATION" + fmt::I(k, 4));
      print_packed(iout, n, ptot);
    }

    // DIIS starts after the first pass whose density change is small enough.
    const double d = da;
    if (d < ethr) permit = true;
    if (d < tdiis && permit) active = true;
    if (d < tdiis * 0.3333) permit = true;

    if (k >= opt.iter) {
      if (ip > 0) {
        out(iout, fmt::ff("(/,/,2x,'***ERROR*** SCF Did Not Converge',/)", {}));
        out(iout, fmt::ff("(/,5x,' DeltaE = ',e12.4,5x,' Delta Density = ',d10.4,/)",
                          {std::abs(dh), da}));
      }
      return;
    }
  }
}

}  // namespace xal
