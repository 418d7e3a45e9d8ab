// Atomic axial tensors, per-atom tensor completion, first-order Fock build.
#include "vibrations/atomtens.h"

#include <cblas.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfsvc.h"
#include "derivatives/cphf/nmrfiles.h"
#include "derivatives/force/vcdint.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "jobfiles/tapes.h"

namespace xal {

void AATNucl(const double* nuclei, int atom, double* N) {
  // Each centre takes 5 reals, the charge first, and atom counts from 1.
  const double* r = nuclei + 5 * std::size_t(atom - 1);
  const double q = 0.25 * r[0], x = r[1], y = r[2], z = r[3];
  // The diagonal stays 0 and the rest is antisymmetric: Q = 1 at (0, 0, 2) gives N[1] = 0.5, N[3]
  // = -0.5 and zeros elsewhere.
  std::fill(N, N + 9, 0.0);
  // N(b, a) at (b-1) + 3(a-1).
  N[1] = q * z;   // (2,1)
  N[2] = -q * y;  // (3,1)
  N[3] = -q * z;  // (1,2)
  N[5] = q * x;   // (3,2)
  N[6] = q * y;   // (1,3)
  N[7] = -q * x;  // (2,3)
}

namespace {

// sum over all elements of A o B (n x m each).
double dot_all(const double* A, const double* B, std::size_t len) {
  return cblas_ddot(int(len), A, 1, B, 1);
}

void print_term(int iout, const char* label, int slot, const double* X) {
  io::write_line(iout, label + fmt::I(slot, 3));
  // Each printed line is one displacement direction a, with the field direction b running across
  // it.
  for (int a = 0; a < 3; ++a)
    io::write_line(iout, fmt::F(X[3 * a], 8, 4) + fmt::F(X[3 * a + 1], 8, 4) + fmt::F(X[3 * a + 2], 8, 4));
}

}  // namespace

void VcdAAT(int& na, int first, int last, int offset, int n, int nocc, int /*extra*/,
            const int* slots, int buffer, double* T) {
  // na is read here as the number of slots and overwritten at the end, so the clearing has to come
  // first.
  std::fill(T, T + 9 * std::size_t(na), 0.0);
  const int printh = getivalf(key::printh), nogiao = getivalf(key::nogiao), iout = getivalf(key::iout);
  const int natoms = getivalf(key::na), ncs = getivalf(key::ncs);
  const int* inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(ncs)).data();
  const double* basdat = bl(getivalf(key::ibas));
  const double* nuclei = bl(getivalf(key::inuc));
  const double* Sp = bl(getivalf(key::lsmat));
  const double* P = bl(getivalf(key::ldensi));
  const double* C0 = bl(getivalf(key::lvec));
  double* buf = bl(buffer);
  const std::size_t nn = std::size_t(n) * n, no = std::size_t(n) * nocc;
  PoolMark mark;
  PoolWord iS = 0, icc = 0, iw1 = 0;
  getmem(PoolWord(nn), iS);
  getmem(PoolWord(no), icc);
  double* S = bl(iS);
  double* cc = bl(icc);
  // Unpacks the lower triangle into a full matrix for dgemm: i = 2, j = 1 copies Sp[4] to S[n + 2]
  // and S[2n + 1].
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) S[std::size_t(j) * n + i] = S[std::size_t(i) * n + j] = Sp[std::size_t(i) * (i + 1) / 2 + j];
  for (int A = first; A <= last; ++A) {
    // s is more than a slot of T: the integral routines and AATNucl below take it as the atom
    // number, so slots must hold 1-based atoms of the nuclear data.
    const int s = slots[A - 1];
    double* Ts = T + 9 * std::size_t(s - 1);
    getmem(3 * PoolWord(no), iw1);
    double* W1 = bl(iw1);
    slv_targets().rddirec(79, A - offset, int(3 * no), W1);
    // buf holds the field coefficients only until the next vcdint12 call writes its matrices over
    // them.
    REA(buf, int(3 * no), 2, "c1_magn");
    double X[9];
    // CmCx: T(b, a) = sum C1a_a o (S C1m_b).
    for (int b = 0; b < 3; ++b) {
      // The product for one b is formed once in cc and then contracted with all three displacement
      // directions.
      cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, nocc, n, 1.0, S, n, buf + b * no, n, 0.0, cc, n);
      for (int a = 0; a < 3; ++a) Ts[b + 3 * a] = dot_all(W1 + a * no, cc, no);
    }
    if (printh > 1) print_term(iout, "CmCx", s, Ts);
    if (nogiao == 0) {
      // CCx: X(b, a) = sum (-2 C1a_a) o (M_b C0).
      vcdint12(natoms, inx, basdat, nuclei, ncs, n, 2, 0, buf);
      // Scaling in place is allowed because the CCx term is the last use of the displacement
      // coefficients; W1 is refilled below.
      cblas_dscal(int(3 * no), -2.0, W1, 1);
      for (int b = 0; b < 3; ++b) {
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, nocc, n, 1.0, buf + b * nn, n, C0, n, 0.0, cc, n);
        for (int a = 0; a < 3; ++a) X[b + 3 * a] = dot_all(W1 + a * no, cc, no);
      }
      for (int k = 0; k < 9; ++k) Ts[k] += X[k];
      if (printh > 1) print_term(iout, "CCx", s, X);
    }
    // CmC: X(b, a) = sum C0 o (N_a C1m_b).
    vcdint12(natoms, inx, basdat, nuclei, ncs, n, 1, s, buf);
    // The field coefficients are read a second time, now into W1, because buf holds the matrices
    // N_a that they are multiplied with.
    REA(W1, int(3 * no), 2, "c1_magn");
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, nocc, n, 1.0, buf + a * nn, n, W1 + b * no, n, 0.0, cc, n);
        X[b + 3 * a] = dot_all(C0, cc, no);
      }
    for (int k = 0; k < 9; ++k) Ts[k] += X[k];
    if (printh > 1) print_term(iout, "CmC", s, X);
    // Gives back the request for W1 within the pass that made it, so the loop over atoms does not
    // pile up requests. W1 must not be used after this.
    relmem(1);
    if (nogiao == 0) {
      vcdints(natoms, inx, basdat, nuclei, ncs, n, 0, P, s, X);
      for (int k = 0; k < 9; ++k) Ts[k] += X[k];
      if (printh > 1) print_term(iout, "CC", s, X);
    }
    AATNucl(nuclei, s, X);
    for (int k = 0; k < 9; ++k) Ts[k] += X[k];
    if (printh > 1) print_term(iout, "nucl", s, X);
    if (printh > 0) print_term(iout, "Atomic Axial Tensor for atom", s, Ts);
  }
  // From here the caller's na is the atom count of the store, no longer the slot count passed in.
  na = natoms;
}

void SymAtT33(int na, int ntrans, const int* unique, const int* images, const double* R,
              const double* T, double* Out, int* done) {
  std::fill(done, done + na, 0);
  const std::size_t ld = 3 * std::size_t(na);
  for (int i = 1; i <= na; ++i) {
    if (!unique[i - 1]) continue;
    for (int k = 1; k <= ntrans; ++k) {
      const int f = images[std::size_t(k - 1) * na + i - 1];
      // Several operations can carry i onto the same f, for example all that leave an atom in
      // place. The first one counts; without the flag the tensor would be added once for each.
      if (done[f - 1]) continue;
      done[f - 1] = 1;
      const double* Rk = R + 9 * std::size_t(k - 1);
      // T_i is a block of three rows in the (3 na, 3) array, hence the stride ld between its
      // columns.
      double W[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // W = R_k T_i
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
          for (int m = 0; m < 3; ++m) W[a + 3 * b] += Rk[a + 3 * m] * T[std::size_t(b) * ld + 3 * (i - 1) + m];
      double* O = Out + 9 * std::size_t(f - 1);
      // Reading W as (c, m) transposes it, giving R_k W^T. With R_k = diag(1, 1, -1), an element t
      // at (1, 3) of T_i arrives as -t at (3, 1). The sum goes onto what Out holds, so the caller
      // sets its start values.
      for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
          double s = 0.0;
          for (int m = 0; m < 3; ++m) s += Rk[r + 3 * m] * W[c + 3 * m];
          O[r + 3 * c] += s;
        }
    }
  }
}

void Fock1Scr(const int* basis, int n, int ntri, int ncs, const double* D1, double* buffer,
              double* /*work*/) {
  PoolMark mark;
  PoolWord imax = 0, iw = 0;
  getmem(ntri, imax);
  getmem4(n, iw);
  double* mx = bl(imax);
  // The three densities are first reduced to one packed array, from which shdenmax fills the first
  // ncs * ncs reals of buffer.
  absmax3(D1, ntri, mx);
  shdenmax(basis, n, ncs, mx, buffer, pool_start_ints(iw, n).data());
  // The record fills the second half of buffer, right behind the maxima.
  slv_targets().rddirec(69, 1, ncs * ncs, buffer + std::size_t(ncs) * ncs);
}

void Fock1Sym3(int flag, double xfac, int ctl, double* work, const int* basis, int ntri, double f,
               int ctl2, const double* D1, double* F1, int* list) {
  const int ncf = getivalf(key::ncf), ncs = getivalf(key::ncs);
  {
    // The mark and the screening buffer belong to this block: a.DM points into the buffer, so
    // slvcph2 has to finish before the block ends.
    PoolMark mark;
    PoolWord ib = 0;
    getmem(2 * PoolWord(ncs) * ncs, ib);
    double* buffer = bl(ib);
    Fock1Scr(basis, ncf, ntri, ncs, D1, buffer, work);
    const int gran = getivalf(key::gran);
    std::fill(F1, F1 + 3 * std::size_t(ntri), 0.0);
    twelcom.newden = 1;
    Cph2drvArgs a;
    a.nsblk = ctl;
    a.work = work;
    a.inx = basis;
    a.ntri = ntri;
    // f serves twice, here unscaled as thrC and after the build as the scale factor.
    a.thrC = f;
    a.DM = buffer;
    a.D = D1;
    a.F = F1;
    a.labels = list;
    a.first = 0;
    a.count = gran;
    a.ctl2 = ctl2;
    slvcph2(a);
  }
  // An xfac of 0 means no extra factor, not a zero result: f = 1e-10 with flag = 1 gives 5e-11 for
  // xfac = 0.5, but stays 1e-10 for xfac = 0.
  const double factor = flag > 0 && xfac != 0.0 ? f * xfac : f;
  dscalxyz(F1, ntri, pool_ints(twelcom.itrioff, std::max(ncf, 1)).data(), factor);
  // Symmetrisation works on the scaled matrices, and without symmetry operations F1 is final
  // already.
  if (getivalf(key::nsym) > 0)
    symfock1(getivalf(key::ngener), getivalf(key::ncf), F1, bl(getivalf(key::SymFunPr)),
             bl(getivalf(key::nsyo)));
}

}  // namespace xal
