// Generation of the internal coordinates of a geometry: connectivity,
// primitives, constraints, delocalised coordinates and the z-matrix
// correspondence.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/textutil.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/optimizer.h"

namespace xal {

// ic(N, N) by columns.
void LinTOPO(int N, std::span<const int> ic, int ctype, primint& prim, int& ierr, int& nfull) {
  // The list is started afresh, so anything already in prim is lost.
  prim.np = 0;
  intc::Appender add{prim};
  for (int i = 2; i <= N; ++i)
    for (int j = 1; j < i; ++j)
      if (ic[std::size_t(i - 1) + std::size_t(N) * std::size_t(j - 1)] > 0)
        add(ctype == 2 ? kInvDist : kStretch, i, j);
  nfull = add.nfull();
  // An unbranched chain of N atoms has N - 1 bonds, for example 2 in carbon dioxide; a break or a
  // ring changes the number.
  if (add.count() != N - 1) {
    intc::out("\n  ***ERROR*** Something Wrong with Atom Connectivity in <LinTOPO>");
    ierr = -1;
  } else {
    ierr = 0;
  }
}

// Runs in three stages: the primitive list is generated (or kept in mode 1), its B rows are turned
// into delocalised coordinates, and for an ordinary molecule a z-matrix is matched to the list.
void MakeINTC(int N, std::span<const std::string> symbols, const double* x, int nmol,
              std::span<const int> imol, std::string_view pgrp, conrec& con, int nfix,
              std::span<const int> ifix, int nq, int ntrans, int iprnt, primint& prim,
              int& nlin, std::span<int> ic, int mode, int ctype, int notors, double& cutoff,
              double bskal, double linear, std::span<double> bd, std::span<int> bi,
              std::span<double> U, std::span<double> pval, zmatmap& zm, std::int64_t free,
              std::span<double> work, int& ierr, bool cluster_regen, int& nfull) {
  nfull = 0;
  const std::string pg = rtrim(pgrp);
  // The group name may come padded with blanks, hence the trimmed copy. Carbon dioxide gets nd =
  // 2, its stretches alone, and water 3 * 3 - 6 = 3.
  const bool linmol = pg == "c*v" || pg == "d*h";
  // A linear molecule has N - 1 coordinates, also when its list is kept.
  const int nd = linmol ? N - 1 : 3 * N - 6;
  // With more than one symmetry operation the flag makes the routine return before the z-matrix
  // stage.
  if (ntrans > 1) zm.flag = -1;
  if (mode <= 0) {
    ierr = -1;
    intc::out("\n  ***ERROR*** Redundant Internal Coordinate  Optimization Not Yet Implemented");
    return;
  }

  // A full list stops the run, or in a cluster regeneration goes back up.
  auto full = [&](std::string_view routine, int need) {
    if (need == 0) return false;
    ierr = -1;
    nfull = need;
    if (cluster_regen) return true;
    // Nothing is returned after this call, so it has to end the run.
    fatalerr(1, "MakeINTC",
             "Too Many Primitives in <" + std::string(routine) + ">: capacity and count needed",
             prim.maxprim(), need);
  };

  if (mode != 1) {
    ierr = -1;
    std::vector<std::string> lab(symbols.begin(), symbols.begin() + N);
    std::vector<int> ian(static_cast<std::size_t>(N));
    GetAtNo(N, lab, ian.data());
    ConnMAT(N, ian.data(), x, 0.85, ic.data(), ierr);
    if (ierr != 0) {
      if (iprnt >= 3)
        intc::out("\n  ***ERROR*** Unable to Fully Determine Atomic Connectivity\n"
                  "     Missing Homonuclear Bond Distance in Bond Length Table");
      return;
    }
    int need = 0;
    if (linmol) {
      LinTOPO(N, ic, ctype, prim, ierr, need);
      if (full("LinTOPO", need) || ierr != 0) return;
      nlin = prim.np;
    } else {
      // The order matters: PrimTOPO and LinBENDS read the bonds in ic, which dtopology replaces by
      // contacts and SurfLINK extends with them.
      PrimTOPO(N, nmol, imol, notors, pgrp, nq, ic, iprnt, prim, need);
      if (full("PrimTOPO", need)) return;
      // Each list has room for maxprim entries, so it can overflow only when the primitive list
      // itself would be too small.
      std::vector<int> colin(4 * std::size_t(prim.maxprim())), addtor(colin.size());
      LinBENDS(N, nmol, imol, x, linear, ctype, ic, iprnt, colin, addtor, prim, ierr, need);
      if (full("LinBENDS", need)) return;
      nlin = prim.np;
      if (ctype == 2) {
        if (iprnt >= 2) intc::out(" Inverse Distance Scaling Factor is " + fmt::F(bskal, 10, 6));
        dtopology(N, nmol, imol, x, 3 * N - 6, cutoff, iprnt, ic, prim, need);
        if (full("dtopology", need)) return;
      } else if (ctype == 1) {
        SurfLINK(N, nmol, imol, x, linear, cutoff, iprnt, ic, prim, need);
        if (full("SurfLINK", need)) return;
      }
      // The caller's count stays as it is.
      int nf = nfix;
      // Fixed atoms are matched against the primitives present, so this follows the generators
      // that append them.
      if (nfix > 0) FixATCON(N, x, nf, ifix, prim, iprnt, con);
    }
    if (con.ncon() > 0) {
      ConPRIM(con, iprnt, prim, need);
      if (full("ConPRIM", need)) return;
    }
  }

  // ConPRIM may have appended primitives, so the count is taken only now; all sizes below depend
  // on it.
  const int np = prim.np;
  std::fill_n(prim.wt.begin(), std::size_t(np), 1.0);
  // The packed matrix and 2 np places in front of it: for np = 10 that is 55 + 20 = 75 doubles.
  const std::int64_t need = std::int64_t(np) * (np + 1) / 2 + 2 * std::int64_t(np);
  const std::int64_t avail = std::min<std::int64_t>(free, std::int64_t(work.size()));
  // Holds the surplus or shortfall only for the moment; ActBMAT sets ierr anew.
  ierr = int(std::clamp<std::int64_t>(avail - need, INT_MIN, INT_MAX));
  if (avail < need && 8 * need <= INT_MAX) errstopi(int(8 * need), 12, "MakeINTC");
  memneed(avail, need, 8, "MakeINTC");
  memneed(std::int64_t(U.size()), std::int64_t(np) * nd, 8, "MakeINTC");
  memneed(std::int64_t(std::min(bd.size(), bi.size())), 12 * std::int64_t(np), 8, "MakeINTC");
  memneed(std::int64_t(pval.size()), np, 8, "MakeINTC");

  // Torsion mode 1 makes the present torsion values the references for later calls in mode 2. The
  // rows in bd and bi last only until MakeDIC, which uses them as scratch space.
  ActBMAT(N, x, prim, 1, 1, 1, bskal, iprnt, bd.data(), bi.data(), pval.data(), ierr);
  std::vector<int> ifail(static_cast<std::size_t>(np));
  double* eig = work.data();
  MakeDIC(N, np, nd, iprnt, prim.ktyp, bd.data(), bi.data(), eig + 2 * np, eig, ifail.data(),
          U.data(), ierr);
  if (ierr != 0) return;

  // The z-matrix correspondence of an ordinary molecule.
  if (zm.flag == -1) return;
  memneed(avail, std::int64_t(N) * N + 8 * std::int64_t(N), 8, "MakeINTC");
  if (ctype != 0) return;
  std::vector<int> placed(static_cast<std::size_t>(N)), iz(5 * std::size_t(N));
  zm.iord.assign(2 * std::size_t(N), 0);
  zm.iprim.assign(std::size_t(std::max(3 * N - 6, 0)), 0);
  // The values reuse the front of work and overwrite the eigenvalues, which are no longer needed.
  const std::span<double> zval = work.first(3 * std::size_t(N));
  Tor2ZN(N, mode, prim, pval.data(), x, iprnt, placed, iz, zval, zm.iord, zm.iprim, zm.flag);
  // iz is stored by columns, so the first 4 N integers are the four columns zmatmap keeps. After a
  // failure zm.iz is left as it was.
  if (zm.flag != -1) zm.iz.assign(iz.begin(), iz.begin() + 4 * std::ptrdiff_t(N));
}

}  // namespace xal
