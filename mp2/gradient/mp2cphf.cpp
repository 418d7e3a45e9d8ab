/*
 * Solves the Z-vector equations by iteration in a small subspace, then adds the orbital-relaxation
 * terms to the density and the energy-weighted matrix. mp2cphf runs mp2zsolve and then mp2zrelax
 * with the same integral build, a callback that turns the named matrix "DP" into "Gmat". The two
 * stages share their data through named matrices: the solver leaves "Zai" and its work matrices
 * defined, and mp2zrelax uses and finally removes them, so it must follow the solver. Trial
 * vectors and their responses G(Z) sit on two direct-access files, where record k belongs to
 * subspace vector k.
 */
#include "mp2/gradient/mp2cphf.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/linalg_lapack.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "mp2/gradient/mp2gbins.h"
#include "mp2/gradient/mp2gmat.h"
#include "mp2/gradient/mp2zic.h"

namespace xal {

namespace {

constexpr int kMaxIter = 40;
// Compared with the largest absolute change of an element of Z.
constexpr double kConverged = 1.0e-5;
// Once the change of Z falls below this, the loose integral threshold gives way to the final one.
constexpr double kTighten = 0.000416;

double maxabs(std::span<const double> v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

double dot(std::span<const double> a, std::span<const double> b) {
  return cblas_ddot(int(a.size()), a.data(), 1, b.data(), 1);
}

void iteration_line(int it, double maxdz, double minutes, double thr) {
  io::write_line(6, fmt::ff("(1X,I3,6X,F10.8,4X,F6.3,5X,E10.2)", {it, maxdz, minutes, thr}));
}

}  // namespace

int zsubspace_max(int ncf) { return ncf > 600 ? 6 : 7; }

// Respreads the (n-1) x (n-1) matrix at the front of the array to leading dimension n and leaves
// row and column n for the caller to fill. For n = 3, element (1, 1) counted from zero moves from
// index 3 to index 4; a forward loop in place would overwrite it with element (0, 1) first.
void bexpand(double* bnew, const double* bold, int n) {
  const std::size_t m = std::size_t(n - 1), ld = std::size_t(n);
  // from the last column back, so bnew may be bold
  for (std::size_t j = m; j-- > 0;)
    for (std::size_t i = m; i-- > 0;) bnew[i + ld * j] = bold[i + m * j];
}

void zdiagmul(const double* z, double* r, int nvirt, int nocc, const double* ea, const double* ei) {
  const std::size_t nv = std::size_t(nvirt);
  for (std::size_t i = 0; i < std::size_t(nocc); ++i)
    for (std::size_t a = 0; a < nv; ++a) r[a + nv * i] = (ea[a] - ei[i]) * z[a + nv * i];
}

// Solves the diagonal part for Z with the response held fixed: -(L + G) / (e_a - e_i), or -G /
// (e_a - e_i) without with_l, when l is not read. The gap is the divisor, so no virtual energy may
// equal an occupied one.
void zupdate(double* z, const double* l, const double* g, const double* ea, const double* ei, int nvirt,
             int nocc, bool with_l) {
  const std::size_t nv = std::size_t(nvirt);
  for (std::size_t i = 0; i < std::size_t(nocc); ++i)
    for (std::size_t a = 0; a < nv; ++a) {
      const std::size_t k = a + nv * i;
      z[k] = -((with_l ? l[k] : 0.0) + g[k]) / (ea[a] - ei[i]);
    }
}

// Updates the subspace matrix after vector n is replaced by the combination sum c_k z_k. Only the
// last row and column of dst are written, so dst must already hold a copy of src. For n = 2, c =
// (0.5, 2) and src = (4 1; 1 3), the new off-diagonal element is 4 * 0.5 + 1 * 2 = 4 and the new
// diagonal 12 + 1 + 2 = 15.
void bmatupd(const double* c, const double* src, double* dst, int n) {
  const std::size_t ld = std::size_t(n), last = ld - 1;
  for (std::size_t k = 0; k < last; ++k) {
    double s = 0.0;
    for (std::size_t l = 0; l < ld; ++l) s += src[k + ld * l] * c[l];
    dst[k + ld * last] = dst[last + ld * k] = s;
  }
  double nn = c[last] * c[last] * src[last + ld * last];
  for (std::size_t k = 0; k < last; ++k) {
    for (std::size_t l = 0; l < last; ++l) nn += c[k] * c[l] * src[k + ld * l];
    // The factor 2 covers both the row and the column element, which relies on src being
    // symmetric.
    nn += 2.0 * c[k] * c[last] * src[k + ld * last];
  }
  dst[last + ld * last] = nn;
}

void wrzrec(int unit, int rec, const double* v, int len) { wrdirec(unit, rec, len, v); }
void rdzrec(int unit, int rec, double* v, int len) { rddirec(unit, rec, len, v); }

void symadd(double* m, int n, std::span<double> scratch) {
  const std::size_t nn = std::size_t(n) * std::size_t(n);
  // The transpose is formed in the copy, because adding it within m would pick up elements that
  // are already sums.
  std::copy(m, m + nn, scratch.begin());
  sqtransp(scratch.data(), n);
  for (std::size_t k = 0; k < nn; ++k) m[k] += scratch[k];
}

ZSolve mp2zsolve(int ncf, int nvirt, std::span<const double> eocc, std::span<const double> evir, int nocc,
                 double thresh, int iprint, int zunit, int gunit, const GmatBuild& gbuild) {
  const int nmax = zsubspace_max(ncf);
  const int len = nvirt * nocc;
  matdef("Gmat", 's', ncf, ncf);
  matdef("DP", 's', ncf, ncf);
  matdef("GZ", 'r', nvirt, nocc);
  matdef("dptm", 'q', ncf, ncf);
  matdef("DelZ", 'r', nvirt, nocc);
  matdef("Gzold", 'r', nvirt, nocc);
  matdef("ttxx", 'r', ncf, nocc);
  matdef("DZ", 'r', nvirt, nocc);
  const std::span<double> z = matview("Zai"), delz = matview("DelZ"), gzold = matview("Gzold"),
                          dz = matview("DZ"), dptm = matview("dptm");
  const std::span<const double> l = matview("Yai"), gz = matview("GZ");
  const double* ea = evir.data();
  const double* ei = eocc.data();
  const std::size_t nm = static_cast<std::size_t>(nmax);
  std::vector<double> bmat(nm * nm), btmp(nm * nm), c(nm);
  std::vector<double> zkeep(static_cast<std::size_t>(len)), scratch(static_cast<std::size_t>(ncf) * ncf);
  std::vector<int> ipiv(nm);

  const double thrf = std::min(thresh, 1.0e-10);
  // With thresh = 1e-9 the final threshold is 1e-10 and the iterations start at 1e-7.
  double thr = 1000.0 * thrf;
  zupdate(z.data(), l.data(), l.data(), ea, ei, nvirt, nocc, false);  // -L / (e_a - e_i)
  // The starting vector counts as a change from zero, so the first build gives its whole response.
  std::copy(z.begin(), z.end(), delz.begin());
  io::write_line(6, fmt::ld({" Start CPHF"}));
  io::write_line(6, "");
  io::write_line(6, fmt::ld({" Initial Integral Threshold:  ", thr}));
  io::write_line(6, "");
  io::write_line(6, fmt::ld({" Iter    Max DeltaZ  Elapsed Time   Threshold"}));
  wrzrec(zunit, 1, z.data(), len);
  const double cpu0 = cpusecs();
  ZSolve r;
  int it = 1, n = 0;
  bool loose = true;
  double maxdz = 0.0;
  for (; it <= kMaxIter; ++it) {
    const double w0 = wallsecs();
    // n counts the vectors of the present subspace and returns to 0 at a restart, while it runs on
    // through restarts.
    ++n;
    // the response to the change
    matmult("virt", "DelZ", "ttxx");
    matmmul2("ttxx", "occa", "dptm", 'n', 't', 'n');
    // Together with the scaling this gives (C_v DelZ C_o^T + transpose) / 2, the symmetric density
    // that can go into the packed "DP".
    symadd(dptm.data(), ncf, scratch);
    matscal("dptm", 0.5);
    matcopy("dptm", "DP");
    mmark();
    gbuild(thr);
    relmark();
    matdef("ztmp", 'r', nvirt, ncf);
    matmmul2("virt", "Gmat", "ztmp", 't', 'n', 'n');
    matmult("ztmp", "occa", "GZ");
    matrem("ztmp");
    matscal("GZ", 4.0);
    if (n > 1) bexpand(bmat.data(), bmat.data(), n);
    zdiagmul(z.data(), dz.data(), nvirt, nocc, ea, ei);
    if (n == 1) {
      std::copy(gz.begin(), gz.end(), gzold.begin());
    } else {
      // G is linear and record n-1 holds the response of the last subspace solution, so adding the
      // response to the change gives that of the current vector.
      rdzrec(gunit, n - 1, gzold.data(), len);
      for (int k = 0; k < len; ++k) gzold[std::size_t(k)] += gz[std::size_t(k)];
    }
    wrzrec(gunit, n, gzold.data(), len);
    // row and column n of the subspace matrix
    const std::size_t ld = std::size_t(n);
    // The loop below reads older trial vectors into z, so the current one is set aside and put
    // back afterwards.
    std::copy(z.begin(), z.end(), zkeep.begin());
    for (int k = n; k >= 1; --k) {
      if (k < n) rdzrec(zunit, k, z.data(), len);
      // Element (k, n) is z_k times the full operator on z_n. One product fills both triangles, as
      // the operator is symmetric.
      const double b = dot(z, dz) + dot(z, gzold);
      bmat[std::size_t(k - 1) + ld * (ld - 1)] = bmat[(ld - 1) + ld * std::size_t(k - 1)] = b;
      // The right-hand side is rebuilt for the whole subspace in each iteration, since dgesv_
      // overwrites c with the solution.
      c[std::size_t(k - 1)] = -dot(z, l);
    }
    std::copy(zkeep.begin(), zkeep.end(), z.begin());
    // dgesv_ replaces its matrix by the LU factors, while bmat is still needed for the update
    // below.
    std::copy(bmat.begin(), bmat.begin() + std::ptrdiff_t(ld * ld), btmp.begin());
    const int one = 1;
    int info = 0;
    dgesv_(&n, &one, btmp.data(), &n, ipiv.data(), c.data(), &n, &info);
    if (info > 0) fatalerr(2, "DGESV", "singular matrix", info, n);
    if (info < 0) fatalerr(1, "DGESV", "wrong argument", info, n);
    if (iprint >= 4) {
      io::write_line(6, fmt::ld({" Coefficients:"}));
      std::string row;
      for (int k = 0; k < n; ++k) {
        row += fmt::F(c[std::size_t(k)], 10, 7);
        if (k % 5 == 4 || k == n - 1) {
          io::write_line(6, " " + row);
          row.clear();
        }
      }
    }
    // the subspace solution
    for (double& x : z) x *= c[ld - 1];
    for (int k = 1; k < n; ++k) {
      // dz serves as a read buffer from here on; its diagonal product has already gone into bmat.
      rdzrec(zunit, k, dz.data(), len);
      cblas_daxpy(len, c[std::size_t(k - 1)], dz.data(), 1, z.data(), 1);
    }
    // The subspace solution takes the place of trial vector n, so record n-1 in the test below is
    // the previous subspace solution.
    wrzrec(zunit, n, z.data(), len);
    if (n >= 2) {
      rdzrec(zunit, n - 1, delz.data(), len);
      for (int k = 0; k < len; ++k) delz[std::size_t(k)] = z[std::size_t(k)] - delz[std::size_t(k)];
      maxdz = maxabs(delz);
      const double minutes = (wallsecs() - w0) / 60.0;
      if (maxdz < kConverged) {
        r.converged = true;
        iteration_line(it, maxdz, minutes, thr);
        io::write_line(6, fmt::ld({" CPHF has converged "}));
        break;
      }
      // The switch to the final threshold comes once, when the change is small or after nmax
      // iterations at the latest. A full subspace restarts in either case, so n never exceeds nmax
      // and bmat never outgrows its nmax x nmax storage.
      const bool tighten = loose && (maxdz < kTighten || it >= nmax);
      if (tighten || n >= nmax) {
        iteration_line(it, maxdz, minutes, thr);
        if (tighten) {
          thr = thrf;
          io::write_line(6, fmt::ld({" Switching to integral threshold: ", thr}));
          io::write_line(6, fmt::ld({" Restarting DIIS"}));
          loose = false;
        } else {
          io::write_line(6, fmt::ld({"Switching to full Z and restarting DIIS"}));
        }
        // After a restart the next build takes the whole Z as its change, which drops the error
        // that incremental builds at the old threshold have gathered.
        std::copy(z.begin(), z.end(), delz.begin());
        wrzrec(zunit, 1, z.data(), len);
        n = 0;
        maxdz = 0.0;
        continue;
      }
    }
    // the subspace kept consistent with the replaced vector n
    std::copy(bmat.begin(), bmat.begin() + std::ptrdiff_t(ld * ld), btmp.begin());
    // bmat must describe the vectors now on file, and record n has become the combination. The
    // copy above supplies the leading block that bmatupd leaves alone.
    bmatupd(c.data(), bmat.data(), btmp.data(), n);
    std::swap(bmat, btmp);
    matdef("Gzk", 'r', nvirt, nocc);
    matdef("Gzkp", 'r', nvirt, nocc);
    {
      const std::span<double> gk = matview("Gzk"), gsum = matview("Gzkp");
      // The response record gets the same combination as the vector, so record n of both files
      // stays a matching pair without another integral build.
      rdzrec(gunit, n, gsum.data(), len);
      for (double& x : gsum) x *= c[ld - 1];
      for (int k = 1; k < n; ++k) {
        rdzrec(gunit, k, gk.data(), len);
        cblas_daxpy(len, c[std::size_t(k - 1)], gk.data(), 1, gsum.data(), 1);
      }
      wrzrec(gunit, n, gsum.data(), len);
    }
    matrem("Gzkp");
    matrem("Gzk");
    // the next trial vector
    rdzrec(gunit, n, gzold.data(), len);
    // The next trial vector comes from inserting the response of the subspace solution into the
    // equations.
    zupdate(z.data(), l.data(), gzold.data(), ea, ei, nvirt, nocc, true);
    wrzrec(zunit, n + 1, z.data(), len);
    rdzrec(zunit, n, delz.data(), len);
    // This difference is both the second convergence test and the input of the next build.
    for (int k = 0; k < len; ++k) delz[std::size_t(k)] = z[std::size_t(k)] - delz[std::size_t(k)];
    const double d = maxabs(delz);
    if (d < kConverged) {
      io::write_line(6, fmt::ld({"Convergence criterion met"}));
      maxdz = d;
      r.converged = true;
    }
    // For the first vector of a subspace no subspace change was computed, so the line shows 0
    // unless the test above has just set maxdz.
    iteration_line(it, maxdz, (wallsecs() - w0) / 60.0, thr);
    if (r.converged) {
      io::write_line(6, fmt::ld({" CPHF has converged "}));
      break;
    }
  }
  if (!r.converged) {
    io::write_line(6, fmt::ld({" CPHF did not converge: Max diff :", maxdz}));
    warnmsg("MP2 gradient", "CPHF did not converge in 40 iterations: the gradient uses the last Z vector");
  }
  const double cpu = cpusecs() - cpu0;
  io::flush(6);
  matrem("DZ");
  io::write_lines(6, fmt::ff("(1X,/,'Elapsed time for ',I2,' CPHF iterations:',F10.2,' min.')", {it, cpu / 60.0}));
  r.iterations = it;
  r.maxdz = maxdz;
  return r;
}

// Must run while the solver's named matrices are still defined, and it changes "DDT" and "W" in
// place. The core-active block joins the same density before the build, so one integral build
// serves both.
void mp2zrelax(int ncf, int nvirt, int nocc, int nact, int ncore, std::span<const double> eocc, double thresh,
               const GmatBuild& gbuild) {
  std::vector<double> scratch(static_cast<std::size_t>(ncf) * ncf);
  // out := factor sym(left mid right^T), through tmp := left mid
  auto sym_product = [&](const char* left, const char* mid, const char* tmp, const char* right, const char* out,
                         double factor) {
    matmult(left, mid, tmp);
    matmmul2(tmp, right, out, 'n', 't', 'n');
    symadd(matview(out).data(), ncf, scratch);
    if (factor != 1.0) matscal(out, factor);
  };
  // the relaxation densities of Z and of the core-active block
  sym_product("virt", "Zai", "ttxx", "occa", "dptm", 0.5);
  matrem("ttxx");
  matadd("dptm", "DDT");
  const bool core = ncore > 0;
  if (core) {
    matdef("zicao", 'q', ncf, ncf);
    matdef("zictm", 'r', ncf, ncore);
    sym_product("occu", "Zic", "zictm", "coro", "zicao", 0.5);
    matadd("zicao", "DDT");
  }
  // "DP" takes the density before "dptm" is reused as a work matrix for the product with "den0".
  matcopy("dptm", "DP");
  if (core) matadd("zicao", "DP");
  mmark();
  gbuild(thresh);
  relmark();
  matmult("Gmat", "den0", "dptm");
  matscal("dptm", -0.5);
  matmmul2("den0", "dptm", "W", 'n', 'n', 'a');
  // the energy-weighted terms
  matdef("Ztilda", 'q', ncf, ncf);
  matdef("ztemp", 'r', ncf, nocc);
  matdef("ztil", 'r', nvirt, nocc);
  {
    const std::span<const double> z = matview("Zai");
    const std::span<double> zt = matview("ztil");
    const std::size_t nv = std::size_t(nvirt);
    // The energy factor belongs to the occupied index, so column i of Z is scaled by e_i.
    for (std::size_t i = 0; i < std::size_t(nocc); ++i)
      for (std::size_t a = 0; a < nv; ++a) zt[a + nv * i] = z[a + nv * i] * eocc[i];
  }
  sym_product("virt", "ztil", "ztemp", "occa", "Ztilda", 1.0);
  matadds("Ztilda", -0.5, "W");
  matrem("ztil");
  matrem("ztemp");
  matrem("Ztilda");
  if (core) {
    matdef("zict", 'r', nact, ncore);
    zicweps(matview("zict").data(), matview("Zic").data(), eocc.data(), nact, ncore);
    sym_product("occu", "zict", "zictm", "coro", "zicao", 1.0);
    matadds("zicao", -0.5, "W");
    matrem("zict");
    matrem("zictm");
    matrem("zicao");
  }
  // The matrices go in the reverse of the order in which mp2zsolve defined them; "DZ" and "ttxx"
  // are already gone.
  for (const char* name : {"Gzold", "DelZ", "dptm", "GZ", "DP", "Gmat"}) matrem(name);
}

// The build callback fixes the names "DP" and "Gmat", which both stages fill and read. eocc must
// cover the frozen orbitals too, since nocc counts them.
ZSolve mp2cphf(int ncf, int nact, int nvirt, std::span<const double> eocc, std::span<const double> evir,
               int nocc, double thresh, int iprint, int ncore, int zunit, int gunit) {
  const GmatBuild build = [&](double thr) { mp2gmat(ncf, nocc, thr, "DP", "Gmat"); };
  const ZSolve r = mp2zsolve(ncf, nvirt, eocc, evir, nocc, thresh, iprint, zunit, gunit, build);
  mp2zrelax(ncf, nvirt, nocc, nact, ncore, eocc, thresh, build);
  return r;
}

}  // namespace xal
