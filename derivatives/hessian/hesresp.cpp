/*
 * Adds the response part of the Hessian as traces of first-order densities with derivative Fock
 * matrices, less energy-weighted densities with derivative overlaps. There are two routes.
 * HesCphfUnq fills the rows of the unique atoms against all atoms, while HesCphfAll first writes
 * the image atoms' density records and then lets HesCphfPair treat each pair of atoms once. Both
 * work from disk records of three packed triangles an atom, x, y and z in turn, so few matrices
 * are in memory at a time. WrScrDen0 stands apart and writes a screening estimate.
 */
#include "derivatives/hessian/hesresp.h"

#include <vector>

#include "derivatives/cphf/cphfkern.h"
#include "derivatives/hessian/fderpass.h"
#include "derivatives/force/symops.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "derivatives/cphf/den1u.h"

namespace xal {

namespace {

constexpr int kFock1 = 61, kOver1 = 62, kDens1 = 63, kWens1 = 64, kScreen = 69, kFock1B = 71,
              kDens1B = 73;

void rd(int unit, int rec, int ntri, double* x) { slv_targets().rddirec(unit, rec, 3 * ntri, x); }

double tr(const double* P, const double* Q, int ncf) {
  double t = 0.0;
  trprodpk(P, Q, ncf, t);
  return t;
}

inline double& el(double* H, int N, int r, int c) { return H[std::size_t(r) + 3 * std::size_t(N) * c]; }

// Component c (0-based) of a record.
inline const double* comp(const double* rec, int ntri, int c) { return rec + std::size_t(c) * ntri; }

}  // namespace

void WrScrDen0(bool closed, int ictr, int ncf, int ncs) {
  const int* inx = pool_ints(ictr, 12 * PoolWord(ncs)).data();
  const PoolWord nsq = PoolWord(ncs) * ncs;
  PoolWord is = 0;
  getmem(nsq, is);
  den1u(inx, ncs, ncf, getivalf(key::nocc), bl(getivalf(key::lvec)), bl(getivalf(key::lval)),
        bl(is));
  if (!closed) {
    PoolWord ib = 0;
    getmem(nsq, ib);
    den1u(inx, ncs, ncf, getivalf(key::noccB), bl(getivalf(key::lvecB)),
          bl(getivalf(key::lvalB)), bl(ib));
    // The beta estimate is added in place onto the alpha one, so a single ncs x ncs record covers
    // both spins.
    vecsum(int(nsq), bl(is), bl(ib), bl(is));
    relmem(1);
  }
  slv_targets().wrdirec(kScreen, 1, int(nsq), bl(is));
  relmem(1);
}

void HesCphfUnq(bool closed, int N, int nunq, const int* unq, int ncf, int ntri, double* D,
                double* W, double* F, double* S, double* H) {
  // The traces below go into full rows, blocks left of the diagonal included, so the earlier
  // contributions in the upper triangle must be mirrored first or those blocks would lack them.
  HesSymFill(H, N);
  for (int u = 0; u < nunq; ++u) {
    const int A = unq[u];
    rd(kDens1, A, ntri, D);
    rd(kWens1, A, ntri, W);
    for (int B = 1; B <= N; ++B) {
      // B runs over every atom, so the derivative Fock and overlap records of image atoms must be
      // on disk too. They are read anew for each A, which keeps memory at four buffers of 3 ntri.
      rd(kFock1, B, ntri, F);
      rd(kOver1, B, ntri, S);
      for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
          el(H, N, 3 * (A - 1) + x, 3 * (B - 1) + y) +=
              tr(comp(D, ntri, x), comp(F, ntri, y), ncf) - tr(comp(W, ntri, x), comp(S, ntri, y), ncf);
    }
  }
  // The beta pass adds D F alone; the energy-weighted trace was subtracted once in the pass above
  // and must not be taken off again.
  if (!closed)
    for (int u = 0; u < nunq; ++u) {
      const int A = unq[u];
      rd(kDens1B, A, ntri, D);
      for (int B = 1; B <= N; ++B) {
        rd(kFock1B, B, ntri, F);
        for (int x = 0; x < 3; ++x)
          for (int y = 0; y < 3; ++y)
            el(H, N, 3 * (A - 1) + x, 3 * (B - 1) + y) += tr(comp(D, ntri, x), comp(F, ntri, y), ncf);
      }
    }
  for (int u = 0; u < nunq; ++u) {
    const int A = unq[u];
    // For two unique atoms the one earlier in unq decides: with atoms 1 and 2, block (2,1) is
    // overwritten from (1,2), and the later copy back changes nothing.
    for (int B = 1; B <= N; ++B)
      for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 3; ++r)
          el(H, N, 3 * (B - 1) + r, 3 * (A - 1) + k) = el(H, N, 3 * (A - 1) + k, 3 * (B - 1) + r);
  }
  std::vector<int> flags(std::size_t(N), 0);
  FlagUnqAt(N, nunq, unq, flags.data());
  for (int I = 1; I <= N; ++I)
    for (int J = 1; J <= N; ++J) {
      // Blocks between two image atoms received no traces, so what they hold from before is an
      // incomplete sum and is set to zero.
      if (flags[std::size_t(I - 1)] || flags[std::size_t(J - 1)]) continue;
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) el(H, N, 3 * (J - 1) + r, 3 * (I - 1) + c) = 0.0;
    }
}

void FlagUnqAt(int N, int nunq, const int* list, int* flags) {
  for (int a = 0; a < N; ++a) flags[a] = 0;
  for (int i = 0; i < nunq; ++i) flags[list[i] - 1] = 1;
}

void HesCphfAll(bool closed, int N, int ncf) {
  const int ntri = ncf * (ncf + 1) / 2;
  double* H = bl(getivalf(key::lhess));
  const PoolWord len = 6 * PoolWord(ntri);
  // b[1] serves twice, as the beta density buffer while images are made and as the Fock buffer
  // afterwards. Each block takes 6 ntri, two records, one per half.
  PoolWord b[4] = {};
  for (PoolWord& x : b) getmem(len, x);
  const int nsym = getivalf(key::nsym);
  if (nsym > 0) {
    // The operations must be set first, since Den1SymGen looks up its axis signs in OpSigns, and
    // the image records must be written before HesCphfPair reads them.
    SetSymOps(nsym, pool_ints(getivalf(key::nsyo), nsym).data());
    Den1SymGen(closed, pool_ints(getivalf(key::SymFunPr), 7 * PoolWord(ncf)).data(),
               pool_ints(getivalf(key::listall), N).data(),
               pool_ints(getivalf(key::listsym), N).data(), N, bl(b[0]), bl(b[1]), bl(b[2]), ncf,
               ntri);
  }
  HesCphfPair(closed, N, ntri, ncf, bl(b[0]), bl(b[1]), bl(b[2]), bl(b[3]), H);
  relmem(4);
  HesSymFill(H, N);
}

void Den1SymGen(bool closed, const int* symfun, const int* listall, const int* listsym, int N,
                double* D, double* DB, double* W, int ncf, int ntri) {
  const std::size_t half = 3 * std::size_t(ntri);
  for (int a = 1; a <= N; ++a) {
    if (listall[a - 1] >= 0) continue;
    // listall -2 and listsym 3 for atom 5 mean that record 5 is made from record 2 by the third
    // operation; fder_image takes that operation counted from 0.
    const int p = -listall[a - 1], op = listsym[a - 1];
    const int s[3] = {OpSigns.x[std::size_t(op - 1)], OpSigns.y[std::size_t(op - 1)],
                      OpSigns.z[std::size_t(op - 1)]};
    struct File {
      int unit;
      double* buf;
    };
    for (const File f : {File{kDens1, D}, File{kDens1B, DB}, File{kWens1, W}}) {
      if (f.unit == kDens1B && closed) continue;
      rd(f.unit, p, ntri, f.buf);
      // The parent stays in the first half and the image goes to the second, so the source is not
      // overwritten while it is being transformed.
      fder_image(ncf, ntri, symfun, op - 1, s, f.buf, f.buf + half);
      slv_targets().wrdirec(f.unit, a, 3 * ntri, f.buf + half);
    }
  }
}

void HesCphfPair(bool closed, int N, int ntri, int ncf, double* D, double* F, double* W, double* S,
                 double* H) {
  const std::size_t half = 3 * std::size_t(ntri);
  // tr(D_a,x F_b,y) - tr(W_a,x S_b,y) of the records in halves a, b.
  auto term = [&](int ha, int x, int hb, int y, bool beta) {
    const double t = tr(comp(D + ha * half, ntri, x), comp(F + hb * half, ntri, y), ncf);
    return beta ? t : t - tr(comp(W + ha * half, ntri, x), comp(S + hb * half, ntri, y), ncf);
  };
  for (int spin = 0; spin < (closed ? 1 : 2); ++spin) {
    const bool beta = spin == 1;
    const int fu = beta ? kFock1B : kFock1, du = beta ? kDens1B : kDens1;
    // Half h of every buffer belongs to one atom. In the beta pass W and S keep old contents, and
    // term returns before using them.
    auto read = [&](int A, int h) {
      rd(fu, A, ntri, F + h * half);
      rd(du, A, ntri, D + h * half);
      if (!beta) {
        rd(kOver1, A, ntri, S + h * half);
        rd(kWens1, A, ntri, W + h * half);
      }
    };
    for (int A = 1; A <= N; ++A) {
      read(A, 0);
      for (int x = 0; x < 3; ++x) {
        el(H, N, 3 * (A - 1) + x, 3 * (A - 1) + x) += term(0, x, 0, x, beta);
        // Averaging the xy and yx traces gives one value for the upper triangle; a diagonal
        // element has a single trace and takes it whole.
        for (int y = x + 1; y < 3; ++y)
          el(H, N, 3 * (A - 1) + x, 3 * (A - 1) + y) +=
              0.5 * (term(0, x, 0, y, beta) + term(0, y, 0, x, beta));
      }
    }
    for (int A = 1; A <= N; ++A) {
      read(A, 0);
      // Atom A stays in half 0 while half 1 runs through the later atoms. With B above A the sums
      // land in the upper triangle, which HesCphfAll mirrors afterwards.
      for (int B = A + 1; B <= N; ++B) {
        read(B, 1);
        for (int x = 0; x < 3; ++x)
          for (int y = 0; y < 3; ++y)
            el(H, N, 3 * (A - 1) + x, 3 * (B - 1) + y) +=
                0.5 * (term(0, x, 1, y, beta) + term(1, y, 0, x, beta));
      }
    }
  }
}

}  // namespace xal
