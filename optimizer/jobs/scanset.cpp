// The set-up of a pass of the "scan" loop: sizes, primitive estimate,
// memory check, the point, the memory status.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/fileio.h"
#include "jobfiles/resultsec.h"
#include "molecule/connmat.h"
#include "molecule/zmatfile.h"
#include "optimizer/jobs/looppass.h"
#include "optimizer/intcoords/optimizer.h"
#include "optimizer/jobs/scan.h"

namespace xal {

namespace {

constexpr int kUnit = 1;

// The primitive estimate of the molecule in .coord, torsions counted.
int estimate_primitives(int N) {
  std::vector<std::string> labels(std::size_t(N), std::string(8, ' '));
  std::vector<double> x(3 * std::size_t(N), 0.0);
  std::vector<int> b(2, 0);
  jfio::open_or_fail(40, jfio::job_file(".coord"), io::Status::Old, "SCAN Module");
  RdCoord(40, N, labels, x.data(), -1, b);
  jfio::close(40);
  std::vector<int> ian(std::size_t(N), 0), ic(std::size_t(N) * std::size_t(N), 0);
  GetAtNo(N, labels, ian.data());
  int ierr = 0;
  ConnMAT(N, ian.data(), x.data(), 0.85, ic.data(), ierr);
  if (ierr != 0) fatalerr(1, "SCAN Module", "**ERROR FORMING CONNECTIVITY MATRIX**");
  int count = 0;
  NumPRIM(N, true, ic, count);
  return count;
}

}  // namespace

// Only sizes are settled here: they come from .control, .sym and, for a z-matrix scan, ChkZMAT,
// and the pool is checked against them before ScanPOINT does the work and sets done.
void SCANSET(int nfree, double* /*work*/, bool& done, int /*natoms*/) {
  done = false;
  ScanSizes sz;
  ScanDef d;
  jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, "SCAN Module");
  // Two atom counts are kept apart: this one covers all centres, dummies included, while the
  // $natoms of .sym further down counts the real atoms.
  sz.na = ctl_int(kUnit, "$natoms");
  sz.nmol = ctl_int(kUnit, "$nmol");
  RdSCAN(kUnit, d.zmat, d.word, d.atoms[0], d.atoms[1], d.atoms[2], d.atoms[3], d.start, d.end, d.step);
  jfio::close(kUnit);
  jfio::open_or_fail(kUnit, jfio::job_file(".sym"), io::Status::Old, "SCAN Module");
  sz.n = ctl_int(kUnit, "$natoms");
  sz.ntrans = ctl_int(kUnit, "$ntrans");
  jfio::close(kUnit);

  if (d.zmat) {
    int ierr = 0;
    ChkZMAT(sz.nz, ierr);
    if (ierr == -1 || sz.nz <= 0) fatalerr(2, "SCAN module", "Z-Matrix Scan Requested but there is NO Z Matrix!!");
    need_zmat_geometry("SCAN module", 14, "scan");
    sz.np = 0;
  } else {
    if (sz.n == 2) fatalerr(3, "SCAN module", "Sorry! Scans on Diatomic Molecules MUST Use a Z Matrix");
    // np is a capacity: ScanPOINT refuses a .scan holding more primitives. The first point stores
    // its own count in "npscan", so later passes skip the estimate.
    sz.np = ivalexf(key::npscan) ? getivalf(key::npscan) : estimate_primitives(sz.n);
    // ScanPOINT tells the two kinds of scan apart by nz > 0, so it must be 0 here.
    sz.nz = 0;
  }

  // 64-bit copies keep the products from overflowing int: NP = 40000 already makes 2 NP^2 equal
  // 3.2e9.
  const long long N = sz.n, NA = sz.na, NP = sz.np, NZ = sz.nz, NT = sz.ntrans;
  const long long W = 2 * NP * NP + 3 * NP + 6 * N * NP + 12 * N;
  // With N = NA = 3, NP = 3, one molecule, one operation and no z-matrix, W is 117 and block 101,
  // so need is 218 words.
  const long long block = sz.nmol + 6 * NA + 9 * NT + 7 + 10 * NZ + 8 * NP + NT * N + 3 * N * NP + N * N +
                          std::max(NP, 3 * NZ);
  const long long need = block + W;
  // The byte count is capped before the cast to int.
  if (nfree < need) errstopi(int(std::min<long long>(8 * need, INT32_MAX)), 4, "SCAN");
  memneed(nfree, need, 4, "SCAN");
  PoolWord at = 0;
  getmem(PoolWord(block), at);
  // The W words are checked but not allocated; PotSCAN receives their number as free.
  sz.scratch = W;
  ScanPOINT(sz, done);
  relmem(1);
  loop_memory_status("Potential Scan", block);
}

}  // namespace xal
