// Atomic-density guess: the job's basis atom by atom, one spherical atomic
// SCF per atom, the atoms' densities placed into the molecular density,
// which goes to <job>.mos (and .mob) as a kind-3 matrix.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "framework/atoms.h"
#include "framework/basfun.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/basfiles.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/mosfile.h"
#include "scf/atguess.h"
#include "scf/atomden.h"
#include "scf/atscf.h"
#include "basis/setinx.h"

namespace xal {

namespace {

constexpr int kAtUnit = 1;

// Spherical-to-Cartesian d (6 x 5) and f (10 x 7), by columns.
constexpr std::array<double, 30> kTd = {
    -0.2886751345948129, -0.2886751345948129, 0.5773502691896258, 0, 0, 0,  // 3zz-rr
    0.5, -0.5, 0, 0, 0, 0,                                                // xx-yy
    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
constexpr std::array<double, 70> kTf = {
    0, 4, 0, 0, 0, 0, -1, 0, -1, 0,   // column 1
    0, 0, 4, 0, 0, 0, 0, -1, 0, -1,   // 2
    -1, 0, 0, 4, 0, -1, 0, 0, 0, 0,   // 3
    0, 0, -1, 0, 0, 0, 0, 4, 0, -1,   // 4
    -1, 0, 0, -1, 0, 4, 0, 0, 0, 0,   // 5
    0, -1, 0, 0, 0, 0, -1, 0, 4, 0,   // 6
    0, 0, 0, 0, 1, 0, 0, 0, 0, 0};    // 7

// Blocks b T_i T_j^T of the shells i >= j of one symmetry; T the identity
// for nsph components, else the ncart x nsph matrix T.
void place_shells(int nbasis, int nshell, const int* comp, int pos, const double* P, int nsph,
                  int ncart, const double* T, double* D) {
  std::vector<int> start(static_cast<std::size_t>(nshell));
  for (int k = 0, p = pos; k < nshell; p += comp[k], ++k) start[std::size_t(k)] = p;
  auto t = [&](int c, int row, int m) {  // element (row, m) of the shell's transformation
    return c == nsph ? (row == m ? 1.0 : 0.0) : T[row + m * ncart];
  };
  for (int i = 0; i < nshell; ++i)
    for (int j = 0; j <= i; ++j) {
      const double b = P[i * (i + 1) / 2 + j] / nsph;
      for (int r = 0; r < comp[i]; ++r)
        for (int c = 0; c < comp[j]; ++c) {
          double v = 0.0;
          for (int m = 0; m < nsph; ++m) v += t(comp[i], r, m) * t(comp[j], c, m);
          const int row = start[std::size_t(i)] + r, col = start[std::size_t(j)] + c;
          if (row >= col) D[row + std::size_t(col) * nbasis] = b * v;
        }
    }
}

// Opens an existing job file on unit 1; a missing one stops naming it.
void open_job_file(const std::string& path, const char* what) {
  if (!io::file_exists(path))
    fatalerr(1, "ATOM_Den", std::string("The ") + what + " file " + path + " does not exist");
  if (io::open(kAtUnit, path, {io::Status::Old}) != 0)
    fatalerr(1, "ATOM_Den", std::string("Unable to open the ") + what + " file " + path);
}

struct CloseUnit {
  ~CloseUnit() { io::close(kAtUnit); }
};

}  // namespace

void primbas(int a, int nshell, const int* inx, const double* basdat, int* nprsh, int* nprl,
             int* nshl, std::vector<double>& expo, std::vector<double>& coef, int* spos,
             int* ppos, int* dcomp, int* fcomp, int& lmax) {
  lmax = 1;
  std::fill(nshl, nshl + 6, 0);
  std::fill(nprl, nprl + 6, 0);
  int ns = 0, np = 0, nd = 0, nf = 0;
  auto add = [&](int g, int npr) {
    nprsh[g + 6 * nshl[g]] = npr;
    ++nshl[g];
    nprl[g] += npr;
  };
  for (int s = 0; s < nshell; ++s) {
    const int* row = inx + 12 * s;
    if (row[1] != a) continue;
    const int npr = row[4] - row[0], type = row[11], ngen = row[3] + 1;
    if (type < 1) fatalerr(1, "primbas", "impossible type", type);
    if (type == 3 && ngen > 1) fatalerr(2, "primbas", "generally contracted sp shell", s + 1);
    for (int c = 0; c < ngen; ++c) switch (type) {
        case 1:
          spos[ns] = ns + 1;
          ++ns;
          add(0, npr);
          break;
        case 2:
          ppos[np] = np == 0 ? ns + 1 : ppos[np - 1] + 3;
          ++np;
          add(1, npr);
          break;
        case 3:
          if (np == 0)
            spos[ns] = ns == 0 ? 1 : spos[ns - 1] + 1;
          else
            spos[ns] = ppos[np - 1] + 3;
          ppos[np] = spos[ns] + 1;
          ++ns;
          ++np;
          add(1, npr);
          add(0, npr);
          break;
        case 4:
        case 5:
          dcomp[nd++] = type == 4 ? 5 : 6;
          add(2, npr);
          break;
        case 6:
        case 7:
          fcomp[nf++] = type == 6 ? 7 : 10;
          add(3, npr);
          break;
        default:  // g and higher: no density
          break;
      }
  }
  std::array<int, 6> first{};
  for (int g = 1; g < 6; ++g) first[std::size_t(g)] = first[std::size_t(g - 1)] + nprl[g - 1];
  for (int g = 1; g < 6; ++g)
    if (nprl[g] >= 1) lmax = g + 1;
  const int total = first[5] + nprl[5];
  expo.assign(std::size_t(std::max(total, 1)), 0.0);
  coef.assign(std::size_t(std::max(total, 1)), 0.0);
  auto put = [&](int g, double alpha, double c) {
    const std::size_t k = std::size_t(first[std::size_t(g)]++);
    expo[k] = alpha;
    coef[k] = c;
  };
  for (int s = 0; s < nshell; ++s) {
    const int* row = inx + 12 * s;
    const int type = row[11];
    if (row[1] != a || type > 7) continue;
    const int g = type == 3 ? 0 : kShellL[std::size_t(type - 1)];
    for (int c = 0; c <= row[3]; ++c)
      for (int p = row[0]; p < row[4]; ++p) {
        const double* b = basdat + 13 * std::size_t(p);
        put(g, b[0], b[1 + c] / type_factor(type, b[0]));
        if (type == 3) put(1, b[0], b[2] / type_factor(2, b[0]));
      }
  }
}

void atdcart(int nbasis, int nd, const int* dcomp, int pos, const double* P, double* D) {
  place_shells(nbasis, nd, dcomp, pos, P, 5, 6, kTd.data(), D);
}

void atfcart(int nbasis, int nf, const int* fcomp, int pos, const double* P, double* D) {
  place_shells(nbasis, nf, fcomp, pos, P, 7, 10, kTf.data(), D);
}

void ATOM_Den(int natoms, int nbasis, int nshell, int nprim, int npseud, int nbeta,
              std::span<std::string> symbols, int lcore, double* /*the block comes from getmem*/,
              int& status) {
  const std::int64_t n2 = std::int64_t(nbasis) * nbasis;
  const std::int64_t scr = std::max<std::int64_t>(n2 + 70, 13 * std::int64_t(nshell));
  const std::int64_t need = n2 + scr + 8 * std::int64_t(natoms) + 9 * std::int64_t(nbasis) +
                            14 * std::int64_t(nshell) + 17 * std::int64_t(nprim) + 12;
  if (lcore < need) {
    status = int(std::max<std::int64_t>(lcore - need, -2147483647));
    errstopi(int(std::min<std::int64_t>(8 * need, 2147483647)), 8, "ATOM_Den");
  }
  PoolWord base = 0;
  getmem(need, base);
  auto dbl = pool_doubles(base, need);
  std::fill(dbl.begin(), dbl.end(), 0.0);
  // Layout of the block (words): integer arrays take one word per entry.
  PoolWord at = base;
  auto take = [&](std::int64_t n) {
    const PoolWord w = at;
    at += n;
    return w;
  };
  auto ints = [&](std::int64_t n) { return pool_start_ints(take(n), n).data(); };
  auto reals = [&](std::int64_t n) { return bl(take(n)); };
  int* iz = ints(natoms);
  double* xyz = reals(3 * std::int64_t(natoms));
  double* charge = reals(natoms);
  double* mass = reals(natoms);
  double* basdat = reals(13 * std::int64_t(nprim));
  int* inx = ints(12 * std::int64_t(nshell));
  int* core = ints(natoms);
  int* nfa = ints(natoms);
  int* perm = ints(nbasis);
  int* spos = ints(nbasis);
  int* ppos = ints(nbasis);
  take(2 * std::int64_t(nshell));  // d and f component counts: one per contraction, below
  std::vector<int> dcv(std::size_t(std::max(nbasis, 1))), fcv(std::size_t(std::max(nbasis, 1)));
  int* dcomp = dcv.data();
  int* fcomp = fcv.data();
  int* nprsh = ints(6 * std::int64_t(nbasis));
  take(4 * std::int64_t(nprim));  // exponents and coefficients: grown with the atom (general contractions)
  int* nprl = ints(6);
  int* nshl = ints(6);
  double* D = reals(n2);
  const PoolWord scratch_at = take(scr);
  std::fill(core, core + natoms, 0);

  const std::string job = rtrim(getchvalf(key::jobname));
  const int iout = getivalf(key::iout);
  {
    const std::string path = job + ".coord";
    open_job_file(path, "coordinate");
    CloseUnit closer;
    int b0[1] = {0};
    RdCoordF(kAtUnit, natoms, symbols, xyz, -1, b0, charge, mass);
  }
  // The basis reader's atom list and shell records, then reorder's and
  // SortBAS2's tables, in the scratch.
  int* sint = pool_start_ints(scratch_at, 2 * scr).data();
  int* atomlist = sint;
  int* shells = sint + natoms;
  {
    const std::string path = job + ".basis";
    open_job_file(path, "basis");
    CloseUnit closer;
    RdBASIS(kAtUnit, natoms, symbols, xyz, {atomlist, std::size_t(natoms)},
            {shells, 4 * std::size_t(nshell)}, {basdat, 13 * std::size_t(nprim)});
    if (npseud >= 1) {
      const std::vector<int> c = psp_core_electrons(kAtUnit, natoms, "ATOM_Den");
      std::copy(c.begin(), c.end(), core);
    }
  }
  setinx(natoms, nshell, shells, inx);
  basnorm(nshell, inx, basdat);
  nfunat(natoms, nshell, shells, nfa);
  GetAtNo(natoms, symbols, iz);
  {
    int* map = sint;
    int* iw1 = map + nbasis;
    int* iw2 = iw1 + nshell;
    reorder(nshell, inx, map, iw1, iw2, iz);
    int* inx0 = sint;
    int* sperm = inx0 + 12 * nshell;
    SortBAS2(nshell, inx0, sperm, perm, inx);
  }

  status = -1;
  io::write_line(iout, " Superposition of Atomic Densities Guess");
  AtomRecord rec;
  AtomWork work;
  std::vector<double> expo, coef;
  double* P = bl(scratch_at);
  int scf_status = 0, off = 0;
  for (int a = 1; a <= natoms; ++a) {
    const int nf = nfa[a - 1];
    // The basis module lowers the .coord charge of a pseudopotential centre
    // to Z - core; the configuration needs the element's own Z.
    double z = charge[a - 1], zc = z;
    if (npseud >= 1 && core[a - 1] != 0 && z >= 0.99) {
      z = iz[a - 1];
      zc = z - core[a - 1];
    }
    // The atom's pseudopotential, so that its valence electrons stay out
    // of the core region the potential replaces.
    PspAtom psp;
    const bool with_psp = zc != z && psp_of_atom(a, psp) && psp.core == core[a - 1];
    for (int g = 0; g < kAtSym; ++g)
      rec.psp[std::size_t(g)] = with_psp ? atom_psp_terms(psp, g) : std::vector<PspRadialTerm>{};
    int lmax = 1;
    primbas(a, nshell, inx, basdat, nprsh, nprl, nshl, expo, coef, spos, ppos, dcomp, fcomp, lmax);
    std::fill(P, P + std::int64_t(nf) * nf, 0.0);
    atsetd(rec, work, scf_status, iout, zc, z, lmax, nprsh, nprl, nshl, expo.data(), coef.data(), P);
    // s and p on the component diagonal, d and f shell by shell.
    const int ns = nshl[0], np = nshl[1], nd = lmax >= 3 ? nshl[2] : 0, nfs = lmax >= 4 ? nshl[3] : 0;
    const double* Ps = P;
    const double* Pp = Ps + ns * (ns + 1) / 2;
    const double* Pd = Pp + np * (np + 1) / 2;
    const double* Pf = Pd + nd * (nd + 1) / 2;
    for (int i = 0; i < ns; ++i)
      for (int j = 0; j <= i; ++j)
        D[off + spos[i] - 1 + std::size_t(off + spos[j] - 1) * nbasis] = Ps[i * (i + 1) / 2 + j];
    for (int i = 0; i < np; ++i)
      for (int j = 0; j <= i; ++j)
        for (int m = 0; m < 3; ++m)
          D[off + ppos[i] - 1 + m + std::size_t(off + ppos[j] - 1 + m) * nbasis] =
              Pp[i * (i + 1) / 2 + j] / 3.0;
    int dlen = 0;
    for (int k = 0; k < nd; ++k) dlen += dcomp[k];
    if (nd > 0) atdcart(nbasis, nd, dcomp, off + ns + 3 * np, Pd, D);
    if (nfs > 0) atfcart(nbasis, nfs, fcomp, off + ns + 3 * np + dlen, Pf, D);
    off += nf;
  }

  // Back to the job's function order, as a full symmetric square.
  for (int i = 0, e = 0; i < nbasis; ++i)
    for (int j = 0; j <= i; ++j, ++e) {
      const int u = perm[i] - 1, w = perm[j] - 1;
      P[e] = D[std::max(u, w) + std::size_t(std::min(u, w)) * nbasis];
    }
  pk2sq(nbasis, P, D);

  const std::string mos = job + ".mos", mob = job + ".mob";
  setchval(key::mos_file, mos);
  setchval(key::mob_file, mob);
  // WriteMOS only warns when it cannot write: read each file back, so a
  // failed write is reported to the caller instead of an older file being
  // taken as the guess.
  auto write = [&](const std::string& name) {
    WriteMOS(nbasis, nbasis, D, nullptr, false, int(name.size()), name, 3);
    int kind = 3, st = 0;
    ReadMOS(nbasis, P, nullptr, false, int(name.size()), name, kind, st);
    return st == 0 && std::equal(D, D + n2, P);
  };
  if (nbeta >= 1)
    for (std::int64_t k = 0; k < n2; ++k) D[k] *= 0.5;
  const bool written = (nbeta < 1 || write(mob)) && write(mos);
  relmem(1);
  status = written ? 0 : 1;
}

}  // namespace xal
