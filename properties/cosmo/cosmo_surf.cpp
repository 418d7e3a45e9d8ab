// The cavity driver (cosmo_surf): point sets, solvent-sphere radii, the
// builder's work arrays from the pool, the surface's named values and its
// three report lines.
#include <algorithm>
#include <cmath>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "properties/cosmo/cosmo.h"

namespace xal {

namespace {

constexpr std::string_view kRoutine = "cosmo_surf";

// Ordered atom pairs whose solvent spheres may meet once the coordinates
// are perturbed by at most |ampran| each: the neighbour list never needs
// more entries, the seam records never more than half as many.
long long neighbour_bound(int nratom, const double* coord, const double* srad, double ampran) {
  const double margin = 2.0 * std::sqrt(3.0) * std::abs(ampran) + 1e-6;
  long long n = 0;
  for (int i = 0; i < nratom; ++i)
    for (int j = i + 1; j < nratom; ++j) {
      const double* a = coord + 3 * i;
      const double* b = coord + 3 * j;
      const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
      const double r = srad[i] + srad[j] + margin;
      if (dx * dx + dy * dy + dz * dz < r * r) n += 2;
    }
  return n;
}

}  // namespace

void cosmo_surf(int nratom, int maxnps, int nspa, int nsph, int nppa, const double* coord,
                const int* iz, const double* crad, double* cosurf, double* ar, int* iatsp,
                double* dirsm, double* dirsmh, double* dirvec, double* dirtm, double* xyzcav,
                double* srad, double* tm, int* nar, int* nsetf, int* nset) {
  // 1-3. The point sets.
  int status = 0;
  std::string message(kCosmoMsgLen, ' ');
  cosmo_sphpts(nspa, dirsm, status, message);
  if (status != 0) fatalerr(1, kRoutine, rtrim(message));
  cosmo_sphpts(nsph, dirsmh, status, message);
  if (status != 0) fatalerr(2, kRoutine, rtrim(message));
  if (nppa == 1082) {
    cosmo_sph1082(dirvec);
  } else {
    cosmo_sphpts(nppa, dirvec, status, message);
    if (status != 0) fatalerr(3, kRoutine, rtrim(message));
  }
  // 4, 5. The cavity's coordinates and solvent-sphere radii.
  std::copy(coord, coord + 3 * nratom, xyzcav);
  const double rsolv = getrvalf(key::c_rsolv);
  for (int a = 0; a < nratom; ++a) srad[a] = crad[a] + rsolv;
  const double disex = getrvalf(key::c_disex), routf = getrvalf(key::c_routf);
  const double phsran = getrvalf(key::c_phsran), ampran = getrvalf(key::c_ampran);
  const int lcavit = getivalf(key::c_lcavit);

  // 6. The work arrays, sized for this molecule.
  const long long nbr_need = neighbour_bound(nratom, coord, srad, ampran);
  const PoolWord maxnbr = std::max<PoolWord>(1, nbr_need), maxrec = std::max<PoolWord>(1, nbr_need / 2);
  int nps = 0, npspher = 0;
  double disex2 = 0.0, area = 0.0, volume = 0.0;
  {
    PoolMark mark;
    PoolWord ixsp = 0, iseamr = 0, idin = 0, inn = 0, inbr = 0, iseami = 0, inear = 0;
    getmem(6 * PoolWord(maxnps), ixsp);
    getmem(4 * maxrec, iseamr);
    getmem1(std::max(nppa, nratom), idin);
    getmem4(nratom, inn);
    getmem4(maxnbr, inbr);
    getmem4(4 * maxrec, iseami);
    getmem4(3 * PoolWord(nratom), inear);
    // Bytes may view any storage; the request holds nothing else.
    unsigned char* din = reinterpret_cast<unsigned char*>(
        pool_doubles(idin, (std::max(nppa, nratom) + 7) / 8).data());
    // 7, 8. The construction.
    status = 0;
    consts(xyzcav, iz, srad, cosurf, iatsp, dirsm, dirsmh, dirvec, nar, ar, dirtm, nsetf, nset,
           nratom, maxnps, nspa, nsph, nppa, disex, disex2, rsolv, routf, nps, npspher, area,
           volume, phsran, ampran, lcavit, tm, status, message, din,
           pool_doubles(ixsp, 6 * PoolWord(maxnps)).data(), pool_doubles(iseamr, 4 * maxrec).data(),
           pool_ints(inn, nratom).data(), pool_ints(inbr, maxnbr).data(),
           pool_ints(iseami, 4 * maxrec).data(), pool_ints(inear, 3 * PoolWord(nratom)).data(),
           int(maxnbr), int(maxrec));
    if (status != 0) fatalerr(4, kRoutine, rtrim(message));
  }
  // 10, 11. The surface's values and report.
  setival(key::c_nps, nps);
  setival(key::c_npsphe, npspher);
  setival(key::c_npsd, nps + npspher);
  setrval(key::c_disex2, disex2);
  setrval(key::c_area, area);
  setrval(key::c_volume, volume);
  const int iout = getivalf(key::iout);
  io::write_line(iout, fmt::ff("(6X,A,I10)", {"No. of surface segments =", nps}));
  io::write_line(iout, fmt::ff("(6X,A,F15.4)", {"Surface area (au)       =", area}));
  io::write_line(iout, fmt::ff("(6X,A,F15.4)", {"Cavity volume (au)      =", volume}));
  io::write_line(iout, fmt::ld({}));
}

}  // namespace xal
