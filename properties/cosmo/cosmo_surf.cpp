// The cavity driver (cosmo_surf): point sets, solvent-sphere radii, the
// builder's work arrays from the pool, the surface's named values and its
// three report lines.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "properties/cosmo/cosmo.h"
#include "properties/cosmo/cosmoint.h"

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

// The construction on the caller's arrays: point sets (status 1, 2, 3
// for a count that is not allowed), cavity coordinates and radii, the
// builder's work arrays from the pool (status 4 for a failure of the
// construction or of the seam file, written when seam_file is set).
struct Built {
  int nps = 0, npspher = 0;
  double disex2 = 0.0, area = 0.0, volume = 0.0;
};
int construct(int nratom, int maxnps, int nspa, int nsph, int nppa, const double* coord,
              const int* iz, const double* crad, double* cosurf, double* ar, int* iatsp,
              double* dirsm, double* dirsmh, double* dirvec, double* dirtm, double* xyzcav,
              double* srad, double* tm, int* nar, int* nsetf, int* nset, bool seam_file,
              Built& b, std::string& message) {
  // 1-3. The point sets.
  int status = 0;
  message.assign(kCosmoMsgLen, ' ');
  cosmo_sphpts(nspa, dirsm, status, message);
  if (status != 0) return 1;
  cosmo_sphpts(nsph, dirsmh, status, message);
  if (status != 0) return 2;
  if (nppa == 1082) {
    cosmo_sph1082(dirvec);
  } else {
    cosmo_sphpts(nppa, dirvec, status, message);
    if (status != 0) return 3;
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
  consts(xyzcav, iz, srad, cosurf, iatsp, dirsm, dirsmh, dirvec, nar, ar, dirtm, nsetf, nset,
         nratom, maxnps, nspa, nsph, nppa, disex, b.disex2, rsolv, routf, b.nps, b.npspher, b.area,
         b.volume, phsran, ampran, lcavit, tm, status, message, din,
         pool_doubles(ixsp, 6 * PoolWord(maxnps)).data(), pool_doubles(iseamr, 4 * maxrec).data(),
         pool_ints(inn, nratom).data(), pool_ints(inbr, maxnbr).data(),
         pool_ints(iseami, 4 * maxrec).data(), pool_ints(inear, 3 * PoolWord(nratom)).data(),
         int(maxnbr), int(maxrec), seam_file);
  return status != 0 ? 4 : 0;
}

}  // namespace

void cosmo_surf(int nratom, int maxnps, int nspa, int nsph, int nppa, const double* coord,
                const int* iz, const double* crad, double* cosurf, double* ar, int* iatsp,
                double* dirsm, double* dirsmh, double* dirvec, double* dirtm, double* xyzcav,
                double* srad, double* tm, int* nar, int* nsetf, int* nset) {
  Built b;
  std::string message;
  const int err = construct(nratom, maxnps, nspa, nsph, nppa, coord, iz, crad, cosurf, ar, iatsp,
                            dirsm, dirsmh, dirvec, dirtm, xyzcav, srad, tm, nar, nsetf, nset, true,
                            b, message);
  if (err != 0) fatalerr(err, kRoutine, rtrim(message));
  // 10, 11. The surface's values and report.
  setival(key::c_nps, b.nps);
  setival(key::c_npsphe, b.npspher);
  setival(key::c_npsd, b.nps + b.npspher);
  setrval(key::c_disex2, b.disex2);
  setrval(key::c_area, b.area);
  setrval(key::c_volume, b.volume);
  const int iout = getivalf(key::iout);
  io::write_line(iout, fmt::ff("(6X,A,I10)", {"No. of surface segments =", b.nps}));
  io::write_line(iout, fmt::ff("(6X,A,F15.4)", {"Surface area (au)       =", b.area}));
  io::write_line(iout, fmt::ff("(6X,A,F15.4)", {"Cavity volume (au)      =", b.volume}));
  io::write_line(iout, fmt::ld({}));
}

bool cosmo_cavity_build(int nratom, const double* coord, const int* iz, const double* crad,
                        CosmoCavity& c, std::string& message) {
  const int maxnps = cosmo_segment_room(nratom, crad, coord, getivalf(key::c_maxnps));
  const int nspa = getivalf(key::c_nspa), nsph = getivalf(key::c_nsph);
  c.nratom = nratom;
  c.nppa = getivalf(key::c_nppa);
  c.rsolv = getrvalf(key::c_rsolv);
  c.routf = getrvalf(key::c_routf);
  const std::size_t m2 = 2 * std::size_t(maxnps);
  c.cosurf.assign(3 * m2, 0.0);
  c.ar.assign(m2, 0.0);
  c.iatsp.assign(m2, 0);
  c.nar.assign(m2, 0);
  c.nsetf.assign(m2, 0);
  c.nset.assign(std::size_t(nratom) * std::size_t(c.nppa), 0);
  c.xyzcav.assign(3 * std::size_t(nratom), 0.0);
  c.srad.assign(std::size_t(nratom), 0.0);
  c.tm.assign(9 * std::size_t(nratom), 0.0);
  c.dirvec.assign(3 * std::size_t(c.nppa), 0.0);
  std::vector<double> dirsm(3 * std::size_t(nspa)), dirsmh(3 * std::size_t(nsph)),
      dirtm(3 * std::size_t(c.nppa));
  Built b;
  const int err = construct(nratom, maxnps, nspa, nsph, c.nppa, coord, iz, crad, c.cosurf.data(),
                            c.ar.data(), c.iatsp.data(), dirsm.data(), dirsmh.data(),
                            c.dirvec.data(), dirtm.data(), c.xyzcav.data(), c.srad.data(),
                            c.tm.data(), c.nar.data(), c.nsetf.data(), c.nset.data(), false, b,
                            message);
  c.nps = b.nps;
  c.npspher = b.npspher;
  c.disex2 = b.disex2;
  return err == 0;
}

}  // namespace xal
