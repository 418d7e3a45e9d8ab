/*
 * Builds the matrices in which the local domains are treated: the projector, the overlap and Fock
 * matrices under it, and the Fock matrix over the correlated orbitals. lmpproj reads the packed
 * SCF records, expands them to squares, lets lmp_projection do the algebra and stores the results
 * as named matrices. With redu the projector stays the unit matrix, S and F are copied unchanged,
 * and S D S is formed instead.
 */
#include "mp2/local/lmpproj.h"

#include <cblas.h>

#include <algorithm>
#include <string>

#include "framework/fatal.h"
#include "framework/linalg.h"
#include "jobfiles/matstore.h"
#include "jobfiles/tapes.h"

namespace xal {

namespace {

// C = A^T B A (n x n, by columns), work n x n.
void simtr(int n, const double* A, const double* B, double* C, std::vector<double>& work) {
  // Forms B A in work first, then A^T times that, so work needs n * n elements and C must be
  // separate from A and work.
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0, B, n, A, n, 0.0, work.data(), n);
  cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, n, n, n, 1.0, A, n, work.data(), n, 0.0, C, n);
}

std::vector<double> square_record(int tape, const char* name, int n) {
  const std::size_t nn = std::size_t(n);
  // The tape is searched before the read, so a missing record stops with its name.
  if (tapefind_rescan(tape, name) == 0)
    fatalerr(1, "newtransloc", std::string("The SCF record ") + name + " is not on the tapes");
  std::vector<double> packed(nn * (nn + 1) / 2), sq(nn * nn);
  REA(packed.data(), int(packed.size()), tape, name);
  tri2sq(packed.data(), sq.data(), 1.0, n);
  return sq;
}

void define(const char* name, int n, const std::vector<double>& v) {
  matdef(name, 'q', n, n);
  std::copy(v.begin(), v.end(), matview(name).begin());
}

}  // namespace

LmpProjection lmp_projection(int ncf, int ncorr, const double* S, const double* F, const double* D, const double* occu,
                             bool redu) {
  const std::size_t nf = std::size_t(ncf), n2 = nf * nf;
  LmpProjection p;
  // Serves F occu (ncf x ncorr) as well as the square products, hence the larger of the two sizes.
  std::vector<double> work(std::max(n2, nf * std::size_t(ncorr)));
  p.floc.resize(std::size_t(ncorr) * std::size_t(ncorr));
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, ncf, ncorr, ncf, 1.0, F, ncf, occu, ncf, 0.0, work.data(),
              ncf);
  cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, ncorr, ncorr, ncf, 1.0, occu, ncf, work.data(), ncf, 0.0,
              p.floc.data(), ncorr);
  p.proj.assign(n2, 0.0);
  // The unit matrix is the final result with redu; otherwise the product below is added to it, as
  // its last factor 1.0 keeps what proj holds.
  for (std::size_t k = 0; k < nf; ++k) p.proj[k + k * nf] = 1.0;
  if (redu) {
    p.ovl.assign(S, S + n2);
    p.fck.assign(F, F + n2);
    p.sds.resize(n2);
    simtr(ncf, S, D, p.sds.data(), work);  // S^T D S = S D S
    return p;
  }
  // P = 1 - D S / 2
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, ncf, ncf, ncf, -0.5, D, ncf, S, ncf, 1.0, p.proj.data(), ncf);
  p.ovl.resize(n2);
  p.fck.resize(n2);
  simtr(ncf, p.proj.data(), S, p.ovl.data(), work);
  simtr(ncf, p.proj.data(), F, p.fck.data(), work);
  return p;
}

void lmpproj(int ncf, int ncorr, const double* occu, bool redu) {
  const std::vector<double> S = square_record(1, "s matrix", ncf);
  const std::vector<double> F = square_record(4, "fock_rhf", ncf);
  const std::vector<double> D = square_record(4, "den0_rhf", ncf);
  const LmpProjection p = lmp_projection(ncf, ncorr, S.data(), F.data(), D.data(), occu, redu);
  define("ovl", ncf, p.ovl);
  define("fck", ncf, p.fck);
  define("proj", ncf, p.proj);
  define("floc", ncorr, p.floc);
  if (redu) define("sds", ncf, p.sds);
}

}  // namespace xal
