// Densities, Fock operators and the iterations of the spherical atomic SCF.
#include <algorithm>
#include <cmath>
#include <string>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/units.h"
#include "scf/atscf.h"

namespace xal {

namespace {

inline int tri(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }
// Electrons in a full shell, 2(2g + 1): 2 for s, 6 for p, 10 for d, 14 for f.
constexpr int capacity(int g) { return 4 * g + 2; }  // g 0-based

template <class T>
T* grow(std::vector<T>& v, std::size_t n) {
  // The vectors outlive one atom, so assign also clears what the last one left: the first densdmpd
  // needs Dold zero and starcd needs C zero. At least one element keeps the pointer usable for
  // size 0.
  v.assign(std::max<std::size_t>(n, 1), T{});
  return v.data();
}

void write_line(int unit, const std::string& text) { io::write_line(unit, text); }

// The block of the failed occupation check.
void occupation_report(int iout, const AtomRecord& r) {
  write_line(iout, "");
  write_line(iout, fmt::ff("('      charge =',f10.6)", {r.zn}));
  write_line(iout, "");
  write_line(iout, "      symmetry species            s     p     d     f");
  auto row = [&](const char* label, const std::array<int, kAtSym>& v) {
    std::string line = std::string("      ") + label;
    // Six characters per entry keep the numbers under the letters of the heading; the labels must
    // stay equally long for this.
    for (int g = 0; g < r.nsymat; ++g) line += fmt::I(v[std::size_t(g)], 2) + "    ";
    write_line(iout, line);
  };
  row("number of basis functions =", r.nprimat);
  row("number of cont. functions =", r.ncont);
  row("number of closed shells   =", r.nclosed);
  row("number of open shells     =", r.nopen);
  row("open shell occupation     =", r.nelopen);
}

}  // namespace

// The first k0 columns are skipped, so closed and open orbitals can share one block. With w = 2
// and the single column (0.6, 0.8), D becomes 0.72, 1.92, 1.28, the middle value being doubled.
void densblkd(double* D, const double* C, int m, int n, double w, int k0) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double sum = 0.0;
      for (int c = k0; c < k0 + m; ++c) sum += C[i + c * n] * C[j + c * n];
      D[tri(i, j)] = (j != i ? 2.0 : 1.0) * w * sum;
    }
}

void densdmpd(double* Dt, double* Dold, double* Do, const AtomRecord& r, const double* C,
              const int* nbf, double& dmax) {
  // The first iteration has no earlier density, and nodamp asks for the plain one; both use u = 1,
  // a = 0. Otherwise u + a = 1 keeps the electron count: with damp 0.3, old 1.0 and new 2.0 give
  // 0.7 * 2.0 + 0.3 * 1.0 = 1.7.
  double u = 1.0, a = 0.0;
  if (r.iter > 1 && r.nodamp == 0) {
    u = 1.0 - r.damp;
    a = r.damp;
  }
  int poff = 0, coff = 0;
  for (int g = 0; g < r.nsymat; ++g) {
    const std::size_t gs = std::size_t(g);
    const int n = nbf[g], len = n * (n + 1) / 2;
    std::fill(Dt + poff, Dt + poff + len, 0.0);
    std::fill(Do + poff, Do + poff + len, 0.0);
    if (r.nclosed[gs] != 0) densblkd(Dt + poff, C + coff, r.nclosed[gs], n, capacity(g), 0);
    // The open orbitals follow the closed columns and are weighted with the electrons actually
    // present, not with the capacity of the shell.
    if (r.nopen[gs] != 0)
      densblkd(Do + poff, C + coff, r.nopen[gs], n, r.nelopen[gs], r.nclosed[gs]);
    poff += len;
    coff += n * n;
  }
  dmax = 0.0;
  for (int i = 0; i < poff; ++i) {
    const double v = u * (Dt[i] + Do[i]) + a * Dold[i];
    // dmax measures the damped step, 0.7 in the example above and not 1.0, so the same conv is a
    // weaker demand under heavier damping. Only the total is mixed; Do stays that of the current
    // orbitals.
    dmax = std::max(dmax, std::fabs(v - Dold[i]));
    Dt[i] = Dold[i] = v;
  }
}

void fockatd(AtomRecord& r, double* Pf, double* Qf, double* Fc, double* Fo, const double* S,
             const double* V, const double* T, const double* H, const double* Do,
             const double* Dt, const double* C, double* Wt, double* Wu, int ld) {
  // Must come first: the loops below read the Pf and Qf it fills.
  coulexd(r, Pf, Qf, V, T, Dt, Do);
  // t = S c and u = Qf c for every occupied orbital, column = its number over the atom.
  int toff = 0, coff = 0, col = 0;
  for (int g = 0; g < r.nsymat; ++g) {
    const std::size_t gs = std::size_t(g);
    const int n = r.nprimat[gs];
    for (int c = 0; c < r.nclosed[gs] + r.nopen[gs]; ++c, ++col) {
      const double* cc = C + coff + c * n;
      for (int j = 0; j < n; ++j) {
        double t = 0.0, u = 0.0;
        for (int q = 0; q < n; ++q) {
          t += S[toff + tri(j, q)] * cc[q];
          u += Qf[toff + tri(j, q)] * cc[q];
        }
        Wt[j + col * ld] = t;
        Wu[j + col * ld] = u;
      }
    }
    toff += r.ntrip[gs];
    coff += n * n;
  }
  toff = 0;
  col = 0;
  for (int g = 0; g < r.nsymat; ++g) {
    const std::size_t gs = std::size_t(g);
    const int n = r.nprimat[gs], ncl = r.nclosed[gs], nop = r.nopen[gs];
    // Coupling factors of the open shell: two p electrons give N = 6, ne = 2, rho = 1.5 and sigma
    // = 0.5. The open shell must not be full, or N - ne would be zero.
    double rho = 1.0, sigma = 0.0;
    if (nop != 0) {
      const double N = capacity(g), ne = r.nelopen[gs];
      rho = N / (N - ne);
      sigma = ne / (N - ne);
    }
    for (int j = 0; j < n; ++j)
      for (int k = 0; k <= j; ++k) {
        // Both sums have the form t u^T + u t^T, which is symmetric, so the lower triangle is
        // enough.
        double sc = 0.0, so = 0.0;
        for (int c = 0; c < ncl; ++c) {
          const int cl = col + c;
          sc += Wt[j + cl * ld] * Wu[k + cl * ld] + Wu[j + cl * ld] * Wt[k + cl * ld];
        }
        if (nop != 0) {
          // Just one open orbital per symmetry is read, the column right after the closed ones.
          const int cl = col + ncl;
          so = Wt[j + cl * ld] * Wu[k + cl * ld] + Wu[j + cl * ld] * Wt[k + cl * ld];
        }
        const int e = toff + tri(j, k);
        // The terms cross over: the closed-shell operator receives the open orbital's term, and
        // the open-shell operator that of the closed orbitals.
        Fc[e] = H[e] + Pf[e] + sigma * so;
        Fo[e] = H[e] + Pf[e] - Qf[e] + rho * sc;
      }
    toff += r.ntrip[gs];
    col += ncl + nop;
  }
}

void atsetd(AtomRecord& r, AtomWork& w, int& status, int iout, double zc, double z, int lmax,
            const int* nprsh, const int* nprl, const int* nshl, const double* expo,
            const double* coef, double* result, double conv) {
  // atomd takes the nuclear charge from zn and then replaces it by zc, so it has to be set again
  // for each atom.
  r.zn = z;
  r.nprimat.fill(0);
  r.ncont.fill(0);
  int nprim = 0;
  for (int g = 0; g < kAtSym; ++g) {
    const std::size_t gs = std::size_t(g);
    r.nprsh[gs].clear();
    // Symmetries from lmax on keep zero counts and an empty list, with nothing left over from the
    // atom before.
    if (g >= lmax) continue;
    r.nprimat[gs] = nprl[g];
    r.ncont[gs] = nshl[g];
    for (int k = 0; k < nshl[g]; ++k) r.nprsh[gs].push_back(nprsh[g + 6 * k]);
    nprim += nprl[g];
  }
  r.zeta.assign(expo, expo + nprim);
  r.ccoef.assign(coef, coef + nprim);
  atomd(r, w, status, iout, zc, lmax, result, conv);
}

void atomd(AtomRecord& r, AtomWork& w, int& status, int iout, double zc, int lmax,
           double* result, double conv) {
  // A centre without charge carries no electrons: its density is zero and no SCF is run.
  if (std::fabs(r.zn) < 1e-8) {
    r.nsymat = lmax;
    int len = 0;
    for (int g = 0; g < lmax; ++g) len += r.ncont[std::size_t(g)] * (r.ncont[std::size_t(g)] + 1) / 2;
    std::fill(result, result + len, 0.0);
    return;
  }
  const double z = r.zn;
  r.psup.clear();
  r.qsup.clear();
  atcond(z, r.nclosed, r.nopen, r.nelopen, r.coup, r.nsymat, zc);
  // atcond needs the full charge, but the electrons outside the core see zc, which oneintd reads
  // from zn. The local z keeps the full charge for the damping choice and the warning.
  r.zn = zc;

  // Bookkeeping over the symmetries in use.
  int ndim = 0, nsq = 0, csq = 0, ctri = 0, ldw = 1;
  r.noccat = 0;
  // Running sums of the contraction lengths: 3, 1, 2 give 0, 3, 4, 6, so function k owns
  // primitives ifirst[k] to ifirst[k + 1] - 1.
  r.ifirst.assign(1, 0);
  for (int g = 0; g < kAtSym; ++g) {
    const std::size_t gs = std::size_t(g);
    if (g >= r.nsymat) {
      r.ntrip[gs] = 0;
      continue;
    }
    const int np = r.nprimat[gs], nc = r.ncont[gs];
    r.ntrip[gs] = np * (np + 1) / 2;
    ndim += r.ntrip[gs];
    nsq += np * np;
    csq += nc * nc;
    ctri += nc * (nc + 1) / 2;
    ldw = std::max(ldw, np);
    r.noccat += r.nclosed[gs] + r.nopen[gs];
    for (int k = 0; k < nc; ++k) r.ifirst.push_back(r.ifirst.back() + r.nprsh[gs][std::size_t(k)]);
  }
  bool fits = true;
  for (int g = 0; g < r.nsymat; ++g) {
    const std::size_t gs = std::size_t(g);
    // Each occupied orbital needs a contracted function of its own symmetry.
    if (r.nclosed[gs] + r.nopen[gs] > r.ncont[gs]) fits = false;
  }
  if (!fits) {
    status = -1;
    // Leads the misfit, after its report, into the same stop as an atom without primitives.
    ndim = 0;
    occupation_report(iout, r);
  }
  if (ndim == 0) fatalerr(1, "atomd", "ndim is 0");

  double* S = grow(w.S, std::size_t(ndim));
  double* S2 = grow(w.S2, std::size_t(ndim));
  double* V = grow(w.V, std::size_t(ndim));
  double* T = grow(w.T, std::size_t(ndim));
  double* H = grow(w.H, std::size_t(ndim));
  double* Pf = grow(w.Pf, std::size_t(ndim));
  double* Qf = grow(w.Qf, std::size_t(ndim));
  double* Dold = grow(w.Dold, std::size_t(ndim));
  double* Do = grow(w.Do, std::size_t(ndim));
  double* Dt = grow(w.W, std::size_t(ndim));  // the total density over primitives
  double* Sc = grow(w.Sc, std::size_t(ndim));
  double* Sx = grow(w.Sx, std::size_t(ndim));
  double* Fc = grow(w.Fc, std::size_t(ndim));
  double* Fo = grow(w.Fo, std::size_t(ndim));
  double* X = grow(w.X, std::size_t(csq));
  double* C = grow(w.C, std::size_t(nsq));
  double* Co = grow(w.Co, std::size_t(csq));
  double* Cp = grow(w.Cp, std::size_t(nsq));
  double* Wt = grow(w.Wt, std::size_t(ldw) * std::size_t(std::max(r.noccat, 1)));
  double* Wu = grow(w.Wu, std::size_t(ldw) * std::size_t(std::max(r.noccat, 1)));
  const std::size_t nmax = std::size_t(std::max(ldw, 1));
  double* ec = grow(w.ec, nmax);
  double* eo = grow(w.eo, nmax);
  double* rowmax = grow(w.rowmax, nmax);
  int* rowcol = grow(w.rowcol, nmax);
  int* rank = grow(w.rank, nmax);
  std::vector<double> scratch(static_cast<std::size_t>(ndim));
  // Contracts in place, which is why Sc, Sx, Fc and Fo have the primitive size although only their
  // leading part is used afterwards.
  auto contract = [&](double* M) {
    primcond(r.nsymat, r.nprimat.data(), ndim, M, r.ncont.data(), r.ccoef.data(),
             r.ifirst.data(), scratch.data());
  };

  oneintd(r, S, S2, V, T, H);
  // Two copies, because shalfd overwrites Sx with its inverse square root, while starcd and the
  // final scaling still need the overlap itself.
  std::copy(S2, S2 + ndim, Sc);
  std::copy(S2, S2 + ndim, Sx);
  contract(Sc);
  contract(Sx);
  {
    int po = 0, so = 0;
    for (int g = 0; g < r.nsymat; ++g) {
      const std::size_t gs = std::size_t(g);
      const int n = r.ncont[gs];
      if (n == 0) continue;
      shalfd(Sx + po, X + so, n, kAtMaxCont);
      starcd(C + so, Sc + po, n, r.nclosed[gs], r.nopen[gs]);
      po += n * (n + 1) / 2;
      so += n * n;
    }
  }

  // The previous atom left this flag set.
  r.nodamp = 0;
  int limit = 100;
  r.damp = 0.3;
  // With damp 0.9 only a tenth of the new density enters per step, hence the doubled iteration
  // limit.
  if (z == 30.0) {
    r.damp = 0.9;
    limit = 200;
  }
  r.iter = 0;
  bool converged = false;
  for (;;) {
    ++r.iter;
    orbexpd(r, Cp, C, nsq);
    double dmax = 0.0;
    densdmpd(Dt, Dold, Do, r, Cp, r.nprimat.data(), dmax);
    // The iteration is still completed, so the final orbitals come from the Fock operators of the
    // converged density; nodamp then ends the loop at its foot.
    if (dmax <= conv) {
      r.nodamp = 1;
      converged = true;
    }
    // Reports the last iterations, from 80 on with limit 100. etot is still that of the previous
    // iteration, as fockatd runs below.
    if (r.iter + 20 >= limit)
      write_line(iout, fmt::ff("(' it.',i4,'  energy',d19.10,'  div.',d13.5)", {r.iter, r.etot, dmax}));
    fockatd(r, Pf, Qf, Fc, Fo, S2, V, T, H, Do, Dt, Cp, Wt, Wu, ldw);
    contract(Fc);
    contract(Fo);
    int po = 0, so = 0;
    for (int g = 0; g < r.nsymat; ++g) {
      const std::size_t gs = std::size_t(g);
      const int n = r.ncont[gs], len = n * (n + 1) / 2;
      if (n == 0) continue;
      if (r.nclosed[gs] > 0) {
        simtrd(Fc + po, X + so, scratch.data(), len, n, ec);
        // Starting the rotations from X instead of a unit matrix leaves X times the eigenvectors
        // in C, that is, coefficients over the contracted functions without a back transformation.
        // ec is mere work space for simtrd until the eigenvalues are stored.
        std::copy(X + so, X + so + n * n, C + so);
        jacdiagd(Fc + po, C + so, n, rowmax, rowcol);
      }
      if (r.nopen[gs] > 0) {
        simtrd(Fo + po, X + so, scratch.data(), len, n, eo);
        std::copy(X + so, X + so + n * n, Co + so);
        jacdiagd(Fo + po, Co + so, n, rowmax, rowcol);
      }
      for (int i = 0; i < n; ++i) {
        ec[i] = Fc[po + tri(i, i)];
        eo[i] = Fo[po + tri(i, i)];
      }
      eigsrtd(C + so, n, n, rank, ec);
      if (r.nopen[gs] > 0) {
        eigsrtd(Co + so, n, n, rank, eo);
        // Replaces the open columns by those of the open-shell operator: with one closed and one
        // open shell, column 0 stays from Fc and column 1 comes from Fo. Without closed shells C
        // was not renewed above, and this copy supplies its occupied columns.
        colcpyd(C + so, Co + so, r.nclosed[gs], n, r.nopen[gs]);
      }
      po += len;
      so += n * n;
    }
    if (r.iter >= limit) {
      // Makes the final densdmpd take the undamped density here too.
      r.nodamp = 1;
      break;
    }
    if (r.nodamp == 1) break;
  }
  if (!converged)
    warnmsg("**WARNING from routine <atomd>",
            "  Atomic SCF not converged; nuclear charge and iterations", int(z + 0.1), r.iter);

  // Final densities over contracted functions, for functions of unit norm.
  double dmax = 0.0;
  // Now over contracted functions, hence C and ncont instead of Cp and nprimat. Dold and Do are
  // only scratch at this point.
  densdmpd(result, Dold, Do, r, C, r.ncont.data(), dmax);
  int po = 0;
  for (int g = 0; g < r.nsymat; ++g) {
    const int n = r.ncont[std::size_t(g)];
    // Scaling a function to unit norm divides it by sqrt(Sii), so its density elements are
    // multiplied by that root; 0.5 undoes the doubling of the off-diagonal elements.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j)
        result[po + tri(i, j)] *= std::sqrt(Sc[po + tri(i, i)] * Sc[po + tri(j, j)]) * (j != i ? 0.5 : 1.0);
    po += n * (n + 1) / 2;
  }
}

}  // namespace xal
