/*
 * Assembles the dipole-moment derivatives from nuclear charges, traces of first-order densities
 * with dipole integrals, and the one-electron part. DipDerHess computes the first two for the
 * symmetry-unique atoms, spreads them over the molecule and adds the last. That part comes from
 * the text file read by RdDerivTemp or, on a restart, from the record DipSave1E stored, once
 * Hess1SigCheck has accepted the file. DipDerWrite comes last because it deletes the inputs.
 */
#include "derivatives/hessian/dipder.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "derivatives/hessian/cphffiles.h"
#include "derivatives/hessian/hesresp.h"
#include "derivatives/hessian/hessvc.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "integrals/onel/inton.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/symfile.h"

namespace xal {

namespace {

constexpr int kDens1 = 63, kDens1B = 73, kHess1 = 68;

// Gives 4 + 4N numbers, 16 for three atoms. The fifth real of each atom in xnuc is left out, so a
// change there does not block a restart.
std::vector<double> signature(bool closed, int N, int ncf, int ncs, const double* xnuc) {
  std::vector<double> s{double(N), double(ncf), double(ncs), closed ? 1.0 : 0.0};
  for (int a = 0; a < N; ++a)
    for (int w = 0; w < 4; ++w) s.push_back(xnuc[5 * a + w]);
  return s;
}

}  // namespace

std::string deriv_temp_path() { return hess_scratch_file(".deriv_temp"); }

void RdDerivTemp(int N, double* Q) {
  const std::string path = deriv_temp_path();
  std::ifstream in(path);
  if (!in) fatalerr(1, "Analytical Hessian Module", "cannot open the dipole scratch file " + path);
  std::string line;
  for (int r = 0; r < 3 * N; ++r) {
    // Seventy columns are 10 blanks and three fields of 20. Checking the length first keeps the
    // substr calls below within the line.
    bool ok = static_cast<bool>(std::getline(in, line)) && line.size() >= 70;
    // The second condition refuses a blank field: for k = 1 a non-blank character must occur in
    // columns 30 to 49, counted from 0. A search that finds nothing returns npos, which fails the
    // test as well.
    for (int k = 0; ok && k < 3; ++k)
      ok = fmt::read_F(std::string_view(line).substr(10 + 20 * k, 20), 14,
                       Q[std::size_t(r) + 3 * std::size_t(N) * k]) &&
           line.find_first_not_of(' ', 10 + 20 * k) < std::size_t(30 + 20 * k);
    if (!ok)
      fatalerr(1, "Analytical Hessian Module",
               "line " + std::to_string(r + 1) + " of " + path +
                   " is short or not three numbers (dipole derivatives)",
               r + 1);
  }
}

void DipSave1E(bool closed, int N, int ncf, int ncs, const double* xnuc) {
  std::vector<double> Q(9 * std::size_t(N));
  RdDerivTemp(N, Q.data());
  slv_targets().wrdirec(kHess1, 2, 9 * N, Q.data());
  const std::vector<double> s = signature(closed, N, ncf, ncs, xnuc);
  slv_targets().wrdirec(kHess1, 3, int(s.size()), s.data());
}

void Hess1SigCheck(bool closed, int N, int ncf, int ncs, const double* xnuc) {
  const std::vector<double> want = signature(closed, N, ncf, ncs, xnuc);
  std::vector<double> got(want.size());
  slv_targets().rddirec(kHess1, 3, int(got.size()), got.data());
  bool same = true;
  // The tolerance is absolute up to 1 and relative above: a coordinate of 250 may differ by
  // 2.5e-8. A NaN in the record compares false and so counts as a mismatch.
  for (std::size_t i = 0; i < want.size(); ++i)
    same = same && std::abs(got[i] - want[i]) <= 1e-10 * std::max(1.0, std::abs(want[i]));
  if (!same)
    fatalerr(2, "Analytical Hessian Module",
             "Restart Specified and the <hess1> File " + hess_kept_file(".hess1") +
                 " was saved for another molecule, basis or wave function");
}

void DipDerHess(bool closed, bool restart, int N, int ncf, int ntri, int ncs, int na,
                const int* inx, double* P, double* Q, double* D, double* DB, double* mu,
                const double* basdat, const double* xnuc) {
  // The symmetry file.
  int nfile = N, ntrans = 0, ndeg = 0, nunq = 0;
  double R[9];
  std::string group;
  std::vector<int> unique(std::size_t(N), 0), images(120 * std::size_t(N), 0), flags(std::size_t(N), 0),
      marks(std::size_t(N), 0);
  std::vector<double> ops(1080);
  RdSYM(true, nfile, R, group, ntrans, ndeg, nunq, unique, ops, images);
  for (int k = 1; k <= 3; ++k)
    inton(3, na, mu + std::size_t(k - 1) * ntri, inx, k, 0, basdat, xnuc, ncs);
  // All of P is cleared, as the loop below fills only the rows of the unique atoms.
  for (int e = 0; e < 9 * N; ++e) P[e] = 0.0;
  for (int u = 1; u <= nunq; ++u) {
    int A = 0;
    PickInt(u, A, unique.data());
    slv_targets().rddirec(kDens1, A, 3 * ntri, D);
    if (!closed) {
      slv_targets().rddirec(kDens1B, A, 3 * ntri, DB);
      // Adding beta to alpha makes the trace below run over the total first-order density.
      for (int e = 0; e < 3 * ntri; ++e) D[e] += DB[e];
    }
    for (int k = 0; k < 3; ++k)
      for (int x = 0; x < 3; ++x) {
        // For N = 3, atom 2, x = 0 and k = 2 this is element 3 + 0 + 18 = 21.
        double& p = P[std::size_t(3 * (A - 1) + x) + 3 * std::size_t(N) * k];
        // A nucleus adds Z X to the dipole, so its derivative is Z where the two directions agree
        // and zero elsewhere.
        if (x == k) p += xnuc[5 * (A - 1)];
        double t = 0.0;
        trprodpk(D + std::size_t(x) * ntri, mu + std::size_t(k) * ntri, ncf, t);
        // Subtracted because the electrons carry negative charge.
        p -= t;
      }
  }
  FlagAtList(flags.data(), unique.data(), N, nunq);
  double W[9];
  std::vector<double> work(9 * std::size_t(N));
  // The flags tell which atoms are already done, so they are set first. The averaging in symdipd
  // needs the rows of all atoms and therefore follows.
  hessvc().dipsymgen(N, ntrans, flags.data(), images.data(), ops.data(), marks.data(), W, P);
  hessvc().symdipd(N, ntrans, images.data(), ops.data(), W, work.data(), 1.0e-6, P);
  if (restart) {
    // The signature is checked before record 2 is used, so data saved for another molecule stops
    // the job instead of entering P.
    Hess1SigCheck(closed, N, ncf, ncs, xnuc);
    slv_targets().rddirec(kHess1, 2, 9 * N, Q);
  } else {
    RdDerivTemp(N, Q);
  }
  // Q is added after the symmetry steps, so neither the average nor the 1e-6 cut-off touches it.
  for (int e = 0; e < 9 * N; ++e) P[e] += Q[e];
}

void DipDerWrite(bool closed, int N, const double* P) {
  WrDERIV(3 * N, P, nullptr, true, false);
  io::close(kDens1, true);
  if (!closed) io::close(kDens1B, true);
  std::error_code ec;
  // The error code is ignored on purpose of the overload: a file that is not there, as can happen
  // on a restart, does not stop the job.
  std::filesystem::remove(deriv_temp_path(), ec);
}

// k counts from 1: the list 1, 4 with k = 2 gives 4.
void PickInt(int k, int& value, const int* list) { value = list[k - 1]; }

void FlagAtList(int* flags, const int* list, int N, int count) { FlagUnqAt(N, count, list, flags); }

}  // namespace xal
