/*
 * Writes the derivative Fock and overlap integrals that the gradient later contracts with its
 * density and energy-weighted matrices. mp2fxsx fetches the basis tables, opens the two files
 * through fxsxopen and lets fxsx1e accumulate and write the records. One array serves both files
 * in turn, so the Fock records must be written before it is cleared for the overlap.
 */
#include "mp2/gradient/mp2fxsx.h"

#include <algorithm>
#include <string>
#include <vector>

#include "derivatives/force/ldcommon.h"
#include "derivatives/force/prmemav.h"
#include "derivatives/hessian/cphfio.h"
#include "derivatives/hessian/fder1e.h"
#include "ecp/pspderiv.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "molecule/geometry.h"

namespace xal {

void seqlist(int n, int* list) {
  for (int k = 1; k <= n; ++k) list[k - 1] = k;
}

void fxsxopen(int reclen, int iprint, int ufock, int uover) {
  const std::string prefix = getchtrim("scrf");
  // The record length is in bytes, 8 for each real: 10 functions give a triangle of 55 elements,
  // 165 reals for x, y and z, and 1320 bytes.
  const io::OpenSpec spec{io::Status::Unknown, io::Form::Unformatted, io::Access::Direct, 8 * std::int64_t(reclen)};
  for (const auto& [unit, ext] : {std::pair{ufock, ".fock1"}, std::pair{uover, ".over1"}}) {
    const std::string path = prefix + ext;
    if (io::open(unit, path, spec) != 0) fatalerr(1, "fxsxopen", "Unable to open file " + path);
  }
  if (iprint >= 2) io::write_line(6, fmt::ld({" files", ufock, uover, " opened for Fx and SX"}));
}

void fxsx1e(int na, const int* inx, const double* basdat, const double* xnuc, int ncs, int ncf, int npsp,
            int iprint, int ufock, int uover) {
  const int printh = getivalf("printh");
  const double c0 = cpusecs(), w0 = wallsecs();
  const int ntri = ncf * (ncf + 1) / 2;
  std::vector<int> list(static_cast<std::size_t>(std::max(na, 1)));
  seqlist(na, list.data());
  // f holds the three derivative triangles of all atoms at once, so memory grows as 3 na ntri,
  // while scratch has the size of a single record.
  std::vector<double> f(3 * std::size_t(na) * std::size_t(ntri), 0.0), scratch(3 * std::size_t(ntri));
  const int sw1 = int(extfield[0]), sw2 = int(extfield[1]);
  // The first two entries of extfield act as integer switches, and the values from the third on
  // are passed along as they are.
  FderKin(1, na, inx, sw1, sw2, extfield + 2, basdat, ncs, list.data(), f.data());
  if (printh >= 6) {
    io::write_line(6, fmt::ld({" Derivative Fock after 1st-order Kinetic "}));
    PrFDER(f.data(), na, ntri, 1.0);
  }
  FderVne(na, 1, na, inx, basdat, xnuc, ncs, list.data(), f.data());
  if (printh >= 6) {
    io::write_line(6, fmt::ld({" Derivative Fock after 1st-order Ele-Nuc  "}));
    PrFDER(f.data(), na, ntri, 1.0);
  }
  // The pseudopotential part goes into the same array, so the Fock records carry the complete
  // one-electron sum.
  if (npsp >= 1) {
    pspfderd(true, na, 1, na, npsp, ncf, ncs, inx, xnuc, basdat, list.data(), f.data(), f.data());
    if (printh >= 7) {
      io::write_line(6, fmt::ld({" Derivative Fock after pseudopotentials"}));
      PrFDER(f.data(), na, ntri, 1.0);
    }
  }
  FderReord(ufock, na, ntri, scratch.data(), f.data());
  // Without this the overlap derivatives would be added on top of the Fock sums.
  std::fill(f.begin(), f.end(), 0.0);
  FderOvl(1, na, inx, basdat, ncs, list.data(), f.data());
  if (printh >= 6) {
    io::write_line(6, fmt::ld({" 1st-order Overlap          "}));
    PrFDER(f.data(), na, ntri, 1.0);
  }
  FderReord(uover, na, ntri, scratch.data(), f.data());
  if (iprint >= 2)
    io::write_line(getivalf("iout"), fmt::ff("('Master CPU time for Sx and 1e-part of FX=',F8.2,' Elapsed = ',F8.2,' min')",
                                             {(cpusecs() - c0) / 60.0, (wallsecs() - w0) / 60.0}));
}

void mp2fxsx(int na, int iprint, int ufock, int uover) {
  int ictr = 0;
  mmark();
  // ictr gets the pool address of the shell table here, and the pool_ints call below depends on
  // it.
  ldcommon(-1, ictr);
  const int ncf = getivalf("ncf"), ncs = getivalf("ncs");
  fxsxopen(3 * (ncf * (ncf + 1) / 2), iprint, ufock, uover);
  fxsx1e(na, pool_ints(ictr, 12 * PoolWord(ncs)).data(), bl(getivalf("ibas")), bl(getivalf("inuc")), ncs, ncf,
         getivalf("npsp"), iprint, ufock, uover);
  relmark();
}

}  // namespace xal
