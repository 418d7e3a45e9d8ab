/*
 * Builds the grid contribution to the first-order Fock matrices in one pass over the grid atoms.
 * The control file settles the functional and shell type, one pool area is carved into the
 * kernels' tables, and the active perturbations are moved to the front of every packed run so that
 * the kernels need only a count. The kernels are then called atom by atom, and the same exchange
 * of runs puts the matrices back in atom order. The kept batch offset survives between calls and
 * decides when the call counter, and with it the making of grid files, starts afresh.
 */
#include "derivatives/cphf/cphfxc.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "dft/becke.h"
#include "dft/dftcphf.h"
#include "dft/dftmem.h"
#include "dft/gridfile.h"
#include "dft/xcfock.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "jobfiles/resultsec.h"
#include "scf/scfdft.h"

namespace xal {

namespace {

constexpr int kCtl = 1;          // control-file unit
constexpr int kBatch = 50;       // grid points per batch
// Coordinates and weights of the angular table: 3390 words at xleb, then 1130 at wleb.
constexpr int kLeb = 3390 + 1130;
int g_offset = 0;                // batch offset of the previous call
int g_grid[3] = {0, 0, 0};       // grid-size settings handed to the kernels

// Either order of the indices finds the same stored element: (3, 1) and (1, 3) both give 3*4/2 + 1
// = 7.
std::size_t elem(int i, int j) {  // 0-based packed element of 0-based i, j
  return i >= j ? std::size_t(i) * (i + 1) / 2 + j : std::size_t(j) * (j + 1) / 2 + i;
}

// abs_of takes a flat index into the matrix, which lets one loop serve both shell types. Only the
// first 3 nact components of a run are looked at, so the active perturbations must already stand
// in front. An element (i, j) is stored once but belongs to row i and to row j, hence the two
// updates.
template <class Abs>
void rowmax(int n3, int nact, int ncf, Abs abs_of, double* dmaxf) {
  std::fill(dmaxf, dmaxf + ncf, 0.0);
  for (int i = 0; i < ncf; ++i)
    for (int j = 0; j <= i; ++j) {
      const std::size_t e = elem(i, j) * n3;
      double m = 0.0;
      for (int c = 0; c < 3 * nact; ++c) m = std::max(m, abs_of(e + c));
      dmaxf[i] = std::max(dmaxf[i], m);
      dmaxf[j] = std::max(dmaxf[j], m);
    }
}

// A null MB prints the one set M. Rows are broken after six values: a row of eight elements takes
// a line of six and a line of two.
void print_set(int iout, const char* heading, const double* M, const double* MB, int natb, int ncf,
               const char* what) {
  io::write_line(iout, heading);
  const int n3 = 3 * natb;
  const char* axes[3] = {"X", "Y", "Z"};
  for (int a = 0; a < natb; ++a) {
    io::write_line(iout, fmt::ld({" Atom:", a + 1}));
    for (int c = 0; c < 3; ++c)
      for (int spin = 0; spin < (MB ? 2 : 1); ++spin) {
        const double* m = spin ? MB : M;
        io::write_line(iout, std::string(spin ? " beta " : " ") + axes[c] + "-derivative " + what +
                                 " matrix is:");
        for (int i = 0; i < ncf; ++i)
          for (int j0 = 0; j0 <= i; j0 += 6) {
            std::vector<fmt::FArg> v;
            for (int j = j0; j <= std::min(i, j0 + 5); ++j) v.emplace_back(m[elem(i, j) * n3 + 3 * a + c]);
            io::write_line(iout, fmt::ff("(1X,6(2X,F10.6))", v));
          }
      }
  }
}

}  // namespace

void swapxyz(double* M, const int* iswap, int natb, int ncf, int nact) {
  const int n3 = 3 * natb;
  const std::size_t ntri = std::size_t(ncf) * (ncf + 1) / 2;
  // The partners are distinct and lie beyond nact, so no run is moved twice in one call; this is
  // what makes a second call undo the first.
  for (int i = 1; i <= nact; ++i) {
    const int j = iswap[i - 1];
    if (j == 0) continue;
    for (std::size_t e = 0; e < ntri; ++e)
      for (int c = 0; c < 3; ++c) std::swap(M[e * n3 + 3 * (i - 1) + c], M[e * n3 + 3 * (j - 1) + c]);
  }
}

void d1rowmax(int n3, int nact, int ncf, const double* D, double* dmaxf) {
  rowmax(n3, nact, ncf, [&](std::size_t k) { return std::abs(D[k]); }, dmaxf);
}
void d1rowmaxu(int n3, int nact, int ncf, const double* DA, const double* DB, double* dmaxf) {
  rowmax(n3, nact, ncf, [&](std::size_t k) { return std::max(std::abs(DA[k]), std::abs(DB[k])); },
         dmaxf);
}

void cphfdft_reset() {
  g_offset = 0;
  g_grid[0] = g_grid[1] = g_grid[2] = 0;
}

void CPHFDFT(int na, int natb, const int* atflag, int offset, int ngrid, const int* list,
             double* DA, double* DB, double* FA, double* FB, double thrC, int& ncall) {
  jfio::open_or_fail(kCtl, jfio::job_file(".control"), io::Status::Old, "CPHFDFT");
  int ifun = 0;
  RdDFT(kCtl, ifun);
  int mult = 1, nbeta = 0;
  if (ifun > 0) {
    mult = ctl_int(kCtl, "$multiplicity");
    ctl_int(kCtl, "$nalpha");
    nbeta = ctl_int(kCtl, "$nbeta");
  }
  jfio::close(kCtl);
  if (ifun <= 0) return;
  // Both conditions are needed: a singlet with a nonzero beta count takes the open-shell road and
  // needs DB, FB and the beta density.
  const bool closed = mult == 1 && nbeta == 0;
  const int ncf = getivalf(key::ncf), ncs = getivalf(key::ncs), nsh = getivalf(key::nsh);
  const double* basdat = bl(getivalf(key::ibas));
  const int* inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(ncs)).data();
  const double* P = bl(getivalf(key::ldensi));
  const double* PB = closed ? nullptr : bl(getivalf(key::ldensB));

  // The work plan (words): the kernels' area is the larger of the plan's
  // and what the kernels ask for.
  const bool gga = xc_gga(ifun);
  const PoolWord nb = kBatch;
  PoolWord nkw = nb * (2 * ncf + 6) + 3 * natb + 1;
  if (!closed) nkw += 4 * nb + 9 * natb;
  if (gga) nkw += 3 * nb * ncf + 13 * nb + 24 * natb;
  if (gga && !closed) nkw += 8 * nb + 24 * natb;
  nkw = std::max(nkw, dftcphf_words(ifun, closed, ncf, kBatch, natb) + 3 * PoolWord(na));
  // The sum must match the carving below, array by array: xyz, xgat, dmaxf, rmin, rdist, aij, the
  // angular table, xgrid with wgrid, prinorm and expmin. An array added there without its words
  // here would run past the area.
  const PoolWord nd = 3 * PoolWord(na) * 2 + ncf + PoolWord(na) + 2 * PoolWord(na) * na + kLeb +
                      4 * PoolWord(kMaxGridPts) + nsh + ncf;
  const PoolWord need = nd + 2 * PoolWord(na) + ngrid + natb + nkw;
  // The whole demand is tested before anything is taken. The figure reported is 8 need, capped at
  // the largest 32-bit integer because it is passed as an int.
  if (pool_words() < need)
    errstopi(int(std::min<PoolWord>(8 * need, 2147483647)), 7, "CPHFDFT");
  const double c0 = cpusecs(), w0 = wallsecs();
  PoolMark mark;
  int iw = 0;
  getmem(nd, iw);
  double* w = bl(iw);
  std::fill(w, w + nd, 0.0);
  double* xyz = w;                        // all atoms
  double* xgat = xyz + 3 * na;            // grid atoms
  double* dmaxf = xgat + 3 * na;
  double* rmin = dmaxf + ncf;
  double* rdist = rmin + na;
  double* aij = rdist + std::size_t(na) * na;
  double* xleb = aij + std::size_t(na) * na;
  double* wleb = xleb + 3390;
  double* xgrid = wleb + 1130;
  double* wgrid = xgrid + 3 * std::size_t(kMaxGridPts);
  double* prinorm = wgrid + kMaxGridPts;
  double* expmin = prinorm + nsh;
  std::vector<int> ian(na), gian(na), glist(list, list + ngrid), iswap(natb, 0);
  nucxyzz(na, xyz, ian.data());

  // Offset 0 equals the starting value of g_offset, so a first batch at offset 0 keeps the ncall
  // its caller set; only a change of offset restarts the count here.
  if (offset != g_offset) {
    ncall = 0;
    g_offset = offset;
  }
  int nact = 0;
  for (int i = 0; i < natb; ++i) nact += atflag[i] == 0;
  bool swapped = false;
  // Pairs each inactive place among the first nact with the next active one beyond them. For flags
  // 0 1 1 0 0, nact is 3 and places 2 and 3 get partners 4 and 5. There are as many active places
  // beyond nact as gaps before it, so the inner search stays within natb.
  if (nact > 0 && nact < natb) {
    int next = nact;
    for (int i = 1; i <= nact; ++i) {
      if (atflag[i - 1] == 0) continue;
      do ++next;
      while (atflag[next - 1] != 0);
      iswap[i - 1] = next;
      swapped = true;
    }
  }
  auto swap_all = [&] {
    swapxyz(DA, iswap.data(), natb, ncf, nact);
    swapxyz(FA, iswap.data(), natb, ncf, nact);
    // A closed shell passes the same arrays as DA and DB, and as FA and FB; exchanging them again
    // would undo the first exchange.
    if (!closed) {
      swapxyz(DB, iswap.data(), natb, ncf, nact);
      swapxyz(FB, iswap.data(), natb, ncf, nact);
    }
  };
  if (swapped) swap_all();
  if (closed)
    d1rowmax(3 * natb, nact, ncf, DA, dmaxf);
  else
    d1rowmaxu(3 * natb, nact, ncf, DA, DB, dmaxf);

  jfio::open_or_fail(kCtl, jfio::job_file(".control"), io::Status::Old, "CPHFDFT");
  const double factor = ctl_real(kCtl, "$factor");
  const int iprint = ctl_int(kCtl, "$print");
  jfio::close(kCtl);

  // With all atoms present the grid list keeps its numbers. A shorter list is packed and
  // renumbered, since the kernels index xgat by it: for list 2, 5 the coordinates of atoms 2 and 5
  // fill places 1 and 2, and glist becomes 1, 2.
  if (ngrid >= na) {
    std::copy(xyz, xyz + 3 * na, xgat);
    gian = ian;
  } else {
    for (int k = 0; k < ngrid; ++k) {
      std::copy(xyz + 3 * (list[k] - 1), xyz + 3 * list[k], xgat + 3 * k);
      gian[k] = ian[list[k] - 1];
      glist[k] = k + 1;
    }
  }
  const int ng = std::min(ngrid, na);
  GridSetup(ng, xgat, gian.data(), rmin, rdist, aij, xleb, wleb);
  AtMinExp(0, ncs, basdat, inx, expmin);
  PrimNorm(ncs, basdat, inx, prinorm);
  ++ncall;

  int ik = 0;
  getmem(nkw, ik);
  DFTCphfArgs a;
  a.ifun = ifun;
  a.nat = ng;
  a.npass = natb;
  a.nact = nact;
  // xbas covers all na atoms, whereas xnuc, ian and nat describe just the grid atoms.
  a.xbas = xyz;
  a.xnuc = xgat;
  a.ian = gian.data();
  a.iprint = iprint;
  a.nrad = g_grid[0];
  a.lang = g_grid[1];
  a.iradq = g_grid[2];
  a.factor = factor;
  a.nbatch = kBatch;
  a.aij = aij;
  a.rdist = rdist;
  a.rmin = rmin;
  a.xleb = xleb;
  a.wleb = wleb;
  a.xgrid = xgrid;
  a.wgrid = wgrid;
  a.maxpts = kMaxGridPts;
  // Never looser than the SCF's Vxc: the kernel is its derivative, and a
  // looser cut breaks the Hessian's translational invariance.
  a.thrsh = std::min(thrC, kScfXcThresh);
  a.ncf = ncf;
  a.ncs = ncs;
  a.basdat = basdat;
  a.inx = inx;
  a.prinorm = prinorm;
  a.expmin = expmin;
  a.p = P;
  a.pb = PB;
  a.d1 = DA;
  a.d1b = closed ? nullptr : DB;
  a.dhat = dmaxf;
  a.nwork = nkw;
  // The work area is handed over as a pool offset, not as a pointer like the tables above.
  a.work = ik;
  a.f1 = FA;
  a.f1b = closed ? nullptr : FB;
  // Relies on the increment of ncall above: the first call of a batch sees 1 here and asks for new
  // grids.
  a.newgrid = ncall == 1 ? 1 : 0;
  // Marks the place in the loop: three grid atoms give 1, 0, -1, and a single one gives 1.
  int flag = 1;
  for (int j = 1; j <= ng; ++j) {
    if (j > 1) flag = j == ng ? -1 : 0;
    if (closed)
      DFTCphfC(a, glist[j - 1], flag);
    else
      DFTCphfU(a, glist[j - 1], flag);
  }
  // F goes back along with D, and before the printing, which numbers the atoms in the caller's
  // order.
  if (swapped) swap_all();

  const int iout = getivalf(key::iout);
  if (iprint >= 5) {
    print_set(iout, " 1st-order density matrices are:", DA, closed ? nullptr : DB, natb, ncf, "density");
    print_set(iout, " Partial Fock matrices are:", FA, closed ? nullptr : FB, natb, ncf, "Fock");
  }
  if (iprint >= 3)
    io::write_line(iout, "Master CPU time for XC part of CPHF Fock matrices  =" +
                             fmt::F((cpusecs() - c0) / 60.0, 8, 2) + " Elapsed = " +
                             fmt::F((wallsecs() - w0) / 60.0, 8, 2) + " min");
}

}  // namespace xal
