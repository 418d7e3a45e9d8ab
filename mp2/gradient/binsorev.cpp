/*
 * Back-transforms the amplitudes of each occupied pair to basis functions and regroups them by
 * function pair. BinSoRev looks up the shell table and hands over to tijaosort, whose binning pass
 * reads one pair record at a time, lets tijtoao transform it in the shared buffers, and scatters
 * the result into the bins. The named matrices "tao", "tmo" and "tvir" exist only while tijaosort
 * runs, and tijtoao relies on them.
 */
#include "mp2/gradient/binsorev.h"

#include <algorithm>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "mp2/canonical/mp2pack.h"
#include "mp2/canonical/mp2pass.h"
#include "mp2/gradient/mp2gbins.h"

namespace xal {

// The spans hold nvirt^2 values on entry and ncf^2 on return, so they must have room for the
// larger count. Overwriting them is possible because the input is fully unpacked into "tmo" before
// anything is packed.
void tijtoao(int ncf, int nvirt, std::span<std::int32_t> ints, std::span<std::int8_t> codes, double thresh) {
  const std::size_t nv2 = std::size_t(nvirt) * std::size_t(nvirt), n2 = std::size_t(ncf) * std::size_t(ncf);
  mp2unpack_array(codes.first(nv2), ints.first(nv2), thresh, matview("tmo"));
  matsimtr("tmo", "tvir", "tao");
  mp2pack_array(matview("tao"), 1.0 / thresh, codes.first(n2), ints.first(n2));
}

std::int64_t tijaosort(int ncf, int nact, int nbp, int tij, int bins, int f, int npass, int nvirt,
                       double thresh, int iprint, const int* inx, int ncs) {
  matdef("tao", 'q', ncf, ncf);
  matdef("tmo", 'q', nvirt, nvirt);
  matdef("tvir", 'r', nvirt, ncf);
  // matsimtr applies its transformation as tvir^T tmo tvir, so storing virt transposed yields virt
  // T virt^T.
  matpose2("virt", "tvir", 'n');
  const std::size_t n2 = std::size_t(ncf) * std::size_t(ncf), nv2 = std::size_t(nvirt) * std::size_t(nvirt);
  GradBins set(nbp, f, npass);
  Mp2Record rec(0, std::int64_t(nv2));
  std::vector<std::int32_t> ri(std::max(n2, nv2));
  std::vector<std::int8_t> rc(ri.size());
  double tcpu = 0.0, twall = 0.0;
  const std::size_t ld = std::size_t(ncf);
  const int npair = nact * (nact + 1) / 2;
  const std::int64_t written = binsort_pass(set, bins, npair, [&](int p, int pos) {
    // The buffers may be longer than a record, so the read gets just the first nvirt^2 elements.
    if (rec.read(tij, p, {}, std::span(rc.data(), nv2), std::span(ri.data(), nv2)) != 0)
      fatalerr(1, "tijaosort", "Unable to read record " + std::to_string(p) + " of file " + io::unit_path(tij));
    // These timers cover the transformation alone, not the record read or the scatter into bins.
    const double c0 = cpusecs(), w0 = wallsecs();
    tijtoao(ncf, nvirt, ri, rc, thresh);
    tcpu += cpusecs() - c0;
    twall += wallsecs() - w0;
    for (int ics = 1; ics <= ncs; ++ics)
      for (int jcs = 1; jcs <= ics; ++jcs) {
        int i1, i2, j1, j2;
        shpairlim(inx, ics, jcs, i1, i2, j1, j2);
        // The cap at mu matters when both shells are the same: for functions 3 to 5, mu = 4 takes
        // nu = 3 and 4, with nu = 3 going to bin 4*3/2 + 3 = 9. Each unordered pair is thus stored
        // once, with both orders in its two slots.
        for (int mu = i1; mu <= i2; ++mu)
          for (int nu = j1; nu <= std::min(j2, mu); ++nu) {
            const std::size_t e = set.at(mu * (mu - 1) / 2 + nu, pos);
            const std::size_t mn = std::size_t(mu - 1) + ld * std::size_t(nu - 1);
            const std::size_t nm = std::size_t(nu - 1) + ld * std::size_t(mu - 1);
            set.ints[e] = ri[mn];
            set.codes[e] = rc[mn];
            set.ints[e + 1] = ri[nm];
            set.codes[e + 1] = rc[nm];
          }
      }
  });
  if (iprint >= 2) {
    io::write_line(6, fmt::ld({" Virtual to AO transformation: "}));
    io::write_line(6, fmt::ff("(1X,F8.2,' minutes ',F8.2,' minutes ')", {tcpu / 60.0, twall / 60.0}));
    io::write_line(6, fmt::ld({" Number of bins written: ", written, " length ", 10LL * f}));
  }
  matrem("tvir");
  matrem("tmo");
  matrem("tao");
  return written;
}

void BinSoRev(int ncf, int nact, int iprint, int tij, int bins, double thresh, int nvirt, int nbp, int f,
              int npass) {
  const int ncs = getivalf("ncs");
  tijaosort(ncf, nact, nbp, tij, bins, f, npass, nvirt, thresh, iprint,
            pool_ints(getivalf("ictr"), 12 * PoolWord(ncs)).data(), ncs);
}

}  // namespace xal
