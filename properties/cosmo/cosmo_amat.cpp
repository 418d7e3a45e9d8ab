// The segment interaction matrix A (setamat), its packed Cholesky factor
// (cos_pchol) and the solve with it (cos_psolv); get_file.
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <vector>

#include "framework/textutil.h"
#include "framework/units.h"
#include "properties/cosmo/cosmo.h"
#include "properties/cosmo/cosmoint.h"

namespace xal {

namespace {

constexpr double kFdiagr = 3.7221530869015833;  // 1.05 * 2 sqrt(pi)
constexpr double kNear = 2.1;
constexpr double kPi = std::numbers::pi;

// 1-based position of element (i, j), i <= j, of a packed upper triangle.
inline std::size_t pk(std::size_t i, std::size_t j) { return j * (j - 1) / 2 + i; }

// Near-field kernel: 1/t beyond rho, else the linear form that is 2.1/rho
// at 0 and 1/rho at rho.
inline double near_kernel(double t, double rho) {
  if (t > rho) return 1.0 / t;
  return kNear / rho + (1.0 / rho - kNear / rho) * (t / rho);
}

inline double dist(const double* a, const double* b) {
  const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return std::sqrt(x * x + y * y + z * z);
}

// The inputs of setamat that the element routines share.
struct Cavity {
  const double* xyz;     // atom positions (3, natoms)
  const int* iatsp;      // atom of each segment, 1-based
  const double* dirvec;  // grid directions (3, nppa)
  const int* nar;        // grid points per segment
  const double* ar;      // areas
  const int* nsetf;      // first list entry per segment, 1-based
  const int* nset;       // grid point numbers, 1-based
  const double* cosurf;  // segment positions (3, npsd)
  double rsolv, routf;
  int nppa, nps, npspher;
  const double* srad;  // solvent-sphere radius per atom
  const double* tm;    // local frames (9, natoms)

  // Sphere radius of segment g (1-based).
  double radius(int g) const {
    double r = srad[iatsp[g - 1] - 1] - rsolv;
    if (g > nps) r += routf * rsolv;
    return r;
  }
  // Grid points of segment g: unrotated r d_k when local, else the global
  // X + r T^T d_k; three reals a point into out.
  void points(int g, bool local, std::vector<double>& out) const {
    const int n = nar[g - 1], first = nsetf[g - 1];
    const int a = iatsp[g - 1];
    const double r = radius(g);
    const double* T = tm + 9 * (a - 1);
    const double* X = xyz + 3 * (a - 1);
    out.resize(3 * std::size_t(n));
    for (int k = 0; k < n; ++k) {
      const double* d = dirvec + 3 * (nset[first - 1 + k] - 1);
      double* p = out.data() + 3 * k;
      if (local) {
        for (int x = 0; x < 3; ++x) p[x] = r * d[x];
      } else {
        for (int x = 0; x < 3; ++x)
          p[x] = X[x] + r * (T[3 * x] * d[0] + T[3 * x + 1] * d[1] + T[3 * x + 2] * d[2]);
      }
    }
  }
};

// Mean of 1/|p - q| over the point pairs. A pair at one place (an outer
// surface that coincides with the inner one, rsolv = 0) counts as the
// point's self-term of the diagonal, self = f_diag / r.
double mean_inverse(const std::vector<double>& p, const std::vector<double>& q, double self) {
  const std::size_t n = p.size() / 3, m = q.size() / 3;
  double s = 0.0;
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t l = 0; l < m; ++l) {
      const double d = dist(&p[3 * k], &q[3 * l]);
      s += d > 0.0 ? 1.0 / d : self;
    }
  return s / (double(n) * double(m));
}

// Row g of A (1-based segments): the diagonal (when diag) into row[g-1]
// and the elements (g, i), i = g+1..last, into row[i-1]; with need, only
// those i with need[i-1] set; with near, the positions whose distances
// decide which pairs are near (s^2 < disex2). pg, pgl, pi: work.
void amat_row(const Cavity& c, int g, int last, double disex2, double* row,
              std::vector<double>& pg, std::vector<double>& pgl, std::vector<double>& pi,
              const unsigned char* need, bool diag, const double* near = nullptr) {
  const double fdiag = 1.05 * std::sqrt(double(c.nppa));
  const int nps = c.nps, npspher = c.npspher;
  const double* ar = c.ar;
  const bool nonsph = g > npspher && g <= nps;
  const double rg = c.radius(g);
  if (diag) {
    double agg;
    if (nonsph) {
      agg = kFdiagr / std::sqrt(ar[g - 1]);
    } else {
      const std::size_t n = std::size_t(c.nar[g - 1]);
      double s = 0.0;
      for (std::size_t k = 1; k < n; ++k) {
        const double* dk = c.dirvec + 3 * (c.nset[c.nsetf[g - 1] - 1 + int(k)] - 1);
        for (std::size_t l = 0; l < k; ++l)
          s += 1.0 / dist(dk, c.dirvec + 3 * (c.nset[c.nsetf[g - 1] - 1 + int(l)] - 1));
      }
      agg = (double(n) * fdiag + 2.0 * s) / (rg * double(n) * double(n));
    }
    row[g - 1] = agg;
  }
  if (!nonsph) {
    c.points(g, true, pgl);
    c.points(g, false, pg);
  }
  const double* xg = c.cosurf + 3 * (g - 1);
  for (int i = g + 1; i <= last; ++i) {
    if (need && !need[i - 1]) continue;
    const double* xi = c.cosurf + 3 * (i - 1);
    const double s = dist(xg, xi);
    double agi;
    const double sn = near ? dist(near + 3 * (g - 1), near + 3 * (i - 1)) : s;
    if (sn * sn >= disex2) {
      agi = 1.0 / s;
    } else if (nonsph) {
      const double rho = 0.5 * (std::sqrt(ar[g - 1] / kPi) + std::sqrt(ar[i - 1] / kPi));
      agi = near_kernel(s, rho);
    } else if (i <= npspher || i > nps) {
      if (c.iatsp[g - 1] == c.iatsp[i - 1]) {
        c.points(i, true, pi);
        agi = mean_inverse(pgl, pi, fdiag / rg);
      } else {
        c.points(i, false, pi);
        agi = mean_inverse(pg, pi, fdiag / rg);
      }
    } else {
      const double rho =
          0.5 * (std::sqrt(ar[i - 1] / kPi) + std::sqrt(4.0 * rg * rg / double(c.nppa)));
      const std::size_t n = pg.size() / 3;
      double sum = 0.0;
      for (std::size_t k = 0; k < n; ++k) sum += near_kernel(dist(&pg[3 * k], xi), rho);
      agi = sum / double(n);
    }
    row[i - 1] = agi;
  }
}

}  // namespace

int get_file(int& unit, std::string& message) {
  unit = cosmo_free_unit(10, 99);
  if (unit == 0) {
    int status = 0;
    unit = -1;
    cosmo_fail(status, message, "COSMO: get_file: cannot find free filehandle");
  }
  return unit;
}

void cos_pchol(double* a, int n, int& flag) {
  flag = 0;
  for (std::size_t i = 1; i <= std::size_t(n > 0 ? n : 0); ++i) {
    for (std::size_t j = i; j <= std::size_t(n); ++j) {
      double t = a[pk(i, j) - 1];
      for (std::size_t k = 1; k < i; ++k) t -= a[pk(k, i) - 1] * a[pk(k, j) - 1];
      if (j == i) {
        // A pivot that is not positive (or not a number) fails; the
        // factor is completed with the unreduced diagonal.
        if (!(t > 0.0)) {
          flag = -1;
          t = a[pk(i, i) - 1];
        }
        a[pk(i, i) - 1] = 1.0 / std::sqrt(t);
      } else {
        a[pk(i, j) - 1] = t * a[pk(i, i) - 1];
      }
    }
  }
}

void cos_psolv(const double* u, double* x, const double* b, int n, double s) {
  for (std::size_t i = 1; i <= std::size_t(n > 0 ? n : 0); ++i) {
    double t = s * b[i - 1];
    for (std::size_t k = 1; k < i; ++k) t -= u[pk(k, i) - 1] * x[k - 1];
    x[i - 1] = t * u[pk(i, i) - 1];
  }
  for (std::size_t i = std::size_t(n > 0 ? n : 0); i >= 1; --i) {
    double t = x[i - 1];
    for (std::size_t k = i + 1; k <= std::size_t(n); ++k) t -= u[pk(i, k) - 1] * x[k - 1];
    x[i - 1] = t * u[pk(i, i) - 1];
  }
}

void setamat(const double* xyz, int /*natoms*/, const int* iatsp, const double* dirvec,
             const int* nar, const double* ar, double* a, const int* nsetf, const int* nset,
             const double* cosurf, double disex2, double rsolv, double routf, int nppa, int nps,
             int npspher, const double* srad, const double* tm, int& status,
             std::string& message, int npsd, double* row, std::string_view job, int len) {
  const Cavity c{xyz,   iatsp, dirvec, nar,  ar,      nsetf, nset, cosurf,
                 rsolv, routf, nppa,   nps,  npspher, srad,  tm};
  const std::string prefix(job.substr(0, std::size_t(len > 0 ? len : 0)));
  const std::string a2 = prefix + ".a2mat", a3 = prefix + ".a3mat", am = prefix + ".amat";
  io::OpenSpec spec;
  spec.form = io::Form::Unformatted;
  int u2 = 0, u3 = 0;
  if (get_file(u2, message) < 0) {
    status = -1;
    return;
  }
  if (io::open(u2, a2, spec) != 0) {
    cosmo_fail(status, message, "subroutine setamat: could not open file a2mat.tmp");
    return;
  }
  if (get_file(u3, message) < 0) {
    io::close(u2);
    status = -1;
    return;
  }
  if (io::open(u3, a3, spec) != 0) {
    io::close(u2);
    cosmo_fail(status, message, "subroutine setamat: could not open file a3mat.tmp");
    return;
  }
  std::vector<double> pg, pgl, pi;
  bool ok = true;
  for (int g = 1; g <= npsd; ++g) {
    amat_row(c, g, npsd, disex2, row, pg, pgl, pi, nullptr, true);
    if (g <= nps)
      for (int i = g; i <= nps; ++i) a[pk(std::size_t(g), std::size_t(i)) - 1] = row[i - 1];
    if (g <= nps)
      ok = ok && io::write_record(u2, {io::bytes_of(row + nps, std::size_t(npsd - nps))}) == 0;
    else
      ok = ok && io::write_record(u3, {io::bytes_of(row + g - 1, std::size_t(npsd - g + 1))}) == 0;
  }
  ok = io::close(u2) == 0 && ok;
  ok = io::close(u3) == 0 && ok;
  const std::size_t ntri = std::size_t(nps) * std::size_t(nps + 1) / 2;
  int ua = 0;
  if (get_file(ua, message) < 0) {
    status = -1;
    return;
  }
  if (io::open(ua, am, spec) != 0) {
    cosmo_fail(status, message, "COSMO setamat: could not open amat file");
    return;
  }
  ok = io::write_record(ua, {io::bytes_of(a, ntri)}) == 0 && ok;
  ok = io::close(ua) == 0 && ok;
  if (!ok) {
    cosmo_fail(status, message, "COSMO setamat: could not write the matrix files");
    return;
  }
  int flag = 0;
  cos_pchol(a, nps, flag);
  if (flag < 0) cosmo_fail(status, message, "COSMO problem: a1mat not positive definite in consts");
}

double cosmo_qaq(const CosmoCavity& cv, const double* q, const unsigned char* pick,
                 const double* near) {
  const Cavity c{cv.xyzcav.data(), cv.iatsp.data(), cv.dirvec.data(), cv.nar.data(),
                 cv.ar.data(),     cv.nsetf.data(), cv.nset.data(),   cv.cosurf.data(),
                 cv.rsolv,         cv.routf,        cv.nppa,          cv.nps,
                 cv.npspher,       cv.srad.data(),  cv.tm.data()};
  std::vector<double> row(std::size_t(cv.nps > 0 ? cv.nps : 0)), pg, pgl, pi;
  double e = 0.0;
  for (int g = 1; g <= cv.nps; ++g) {
    const bool all = !pick || pick[g - 1];
    amat_row(c, g, cv.nps, cv.disex2, row.data(), pg, pgl, pi, all ? nullptr : pick, all, near);
    double t = all ? 0.5 * q[g - 1] * row[std::size_t(g - 1)] : 0.0;
    for (int i = g + 1; i <= cv.nps; ++i)
      if (all || pick[i - 1]) t += q[i - 1] * row[std::size_t(i - 1)];
    e += q[g - 1] * t;
  }
  return e;
}

}  // namespace xal
