// giao1e and its set-up: the arrays, the gauge origin, the COSMO centres,
// the pseudopotential part, the scratch records and the timing line.
#include "nmr/giao1e.h"

#include <cblas.h>

#include <algorithm>
#include <string>

#include "derivatives/force/ldcommon.h"
#include "ecp/pspderiv.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/numeric.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"
#include "molecule/geometry.h"
#include "nmr/nmrrec.h"
#include "properties/cosmo/cosmo.h"

namespace xal {

namespace {

// The position comes from reserving one word and giving it straight back, so it is where the next
// request will start. It holds only until something else is reserved or released.
PoolWord first_free_word() {
  PoolWord f = 0;
  getmem(1, f);
  relmem(1);
  return f;
}

}  // namespace

void giao1mem(int ntri) {
  // The count is widened before the product; ncf = 4 gives ntri = 10 and so 30 reals for each
  // array.
  const PoolWord n = 3 * PoolWord(ntri);
  getmem(n, nmrarrays.fock1);
  getmem(n, nmrarrays.over1);
  // The integral routines only add to these arrays, so they have to start from zero.
  std::fill_n(pool_doubles(nmrarrays.fock1, n).data(), n, 0.0);
  std::fill_n(pool_doubles(nmrarrays.over1, n).data(), n, 0.0);
  modrec.ifree = first_free_word();
}

void gaugorg(const double* xnuc, int na, int atom, double* origin) {
  if (atom < 0 || atom > na)
    fatalerr(1, "gaugorg",
             "NMR option gaug: gauge atom " + std::to_string(atom) + " is outside 0.." +
                 std::to_string(na) + " (0: the origin of the coordinates)",
             atom, na);
  // Zero must return here, because the record formula below would point four reals before the
  // block. Atom 2 reads xnuc[6..8], just past its charge in xnuc[5].
  if (atom == 0) {
    origin[0] = origin[1] = origin[2] = 0.0;
    return;
  }
  std::copy_n(xnuc + 5 * (atom - 1) + 1, 3, origin);
}

void cosmonuc(const double* xnuc, int na, int nps, const double* segxyz, double* segq,
              double fepsi, double* ext) {
  // This changes the caller's charges, so a second call on the same segq would apply fepsi twice.
  cblas_dscal(nps, fepsi, segq, 1);
  std::fill_n(ext, 5 * std::size_t(na + nps), 0.0);
  for (int a = 0; a < na; ++a) std::copy_n(xnuc + 5 * a, 4, ext + 5 * a);
  for (int k = 0; k < nps; ++k) {
    // Segments follow the atoms in records of the same length: with na = 2 and nps = 3 the list
    // has 25 reals and the first segment starts at ext[10].
    double* r = ext + 5 * std::size_t(na + k);
    r[0] = segq[k];
    std::copy_n(segxyz + 3 * k, 3, r + 1);
  }
}

void cosmochg(int na, const double* xnuc) {
  if (!ivalexf(key::cosmo)) {
    // Storing the 0 lets giao1e read the key afterwards without testing whether it exists.
    setival(key::cosmo, 0);
    return;
  }
  if (getivalf(key::cosmo) == 0) return;
  const double fepsi = getrvalf(key::c_fepsi);
  const int nratom = getivalf(key::c_nratom), nps = getivalf(key::c_nps);
  const PoolWord next = 5 * PoolWord(nps + na);
  PoolWord iext = 0;
  // Reserved before mmark, so the relmark below drops the reading scratch but keeps this list,
  // which lives until giao1e's own relmark.
  getmem(next, iext);
  setival(key::inucosmo, pool_detail::narrow(iext));
  // The first free word stood right behind over1, where giao1mem put it, so advancing it by the
  // list's length is right only if nothing else was reserved in between.
  modrec.ifree += next;
  mmark();
  PoolWord iat = 0, iseg = 0, ival = 0, iq = 0, isint = 0, iaint = 0;
  getmem(3 * PoolWord(nratom), iat);
  getmem(3 * PoolWord(nps), iseg);
  getmem(nps, ival);
  getmem(nps, iq);
  getmem4(nps, isint);
  getmem4(nratom, iaint);
  // Only the segment coordinates and charges are used below; the other arrays are there because
  // the reading routine takes them.
  cosmo_rdata(pool_doubles(iat, 3 * PoolWord(nratom)).data(),
              pool_doubles(iseg, 3 * PoolWord(nps)).data(), pool_doubles(ival, nps).data(),
              pool_doubles(iq, nps).data(), pool_ints(isint, nps).data(),
              pool_ints(iaint, nratom).data(), nratom, nps);
  cosmonuc(xnuc, na, nps, pool_doubles(iseg, 3 * PoolWord(nps)).data(),
           pool_doubles(iq, nps).data(), fepsi, pool_doubles(iext, next).data());
  relmark();
}

void giaotime(int iout, const char* what, double cpu_s, double wall_s) {
  // The arguments are seconds: 90 s prints as 1.50.
  io::write_line(iout, std::string("Master CPU time for GIAO ") + what + " integrals = " +
                           fmt::F(cpu_s / 60.0, 8, 2) + "  Elapsed = " + fmt::F(wall_s / 60.0, 8, 2) +
                           " min");
  io::flush(iout);
}

void giao1tim(double cpu0, double cpu1, double wall0, double wall1, int iout) {
  io::write_line(iout, "");
  giaotime(iout, "1e", cpu1 - cpu0, wall1 - wall0);
}

void giao1e(const int* inx) {
  mmark();
  const int ifield = int(extfield[0]);
  const double field[3] = {extfield[2], extfield[3], extfield[4]};
  const int na = twelcom.na, ncf = twelcom.ncf, ncs = twelcom.ncs;
  const int iout = modrec.iout, iprint = nmropts.print;
  const int ntri = ncf * (ncf + 1) / 2;
  giao1mem(ntri);
  const double* xnuc = pool_doubles(twelcom.inuc, 5 * PoolWord(na)).data();
  const double* basdat = pool_doubles(twelcom.ibas, 13 * PoolWord(twelcom.nsh)).data();
  // The origin has to be set before giao1_work, which copies it into the kernels' record; a later
  // change would not reach the integrals.
  gaugorg(xnuc, na, nmropts.gauge, nmrarrays.origin);
  const double cpu0 = cpusecs(), wall0 = wallsecs();
  cosmochg(na, xnuc);
  int ncent = na;
  const double* centres = xnuc;
  // The surface segments enter only through the centre list given to giao1pot. giao1sh and pspgiao
  // still get the plain nuclear block.
  if (getivalf(key::cosmo) != 0) {
    ncent = na + getivalf(key::c_nps);
    centres = pool_doubles(getivalf(key::inucosmo), 5 * PoolWord(ncent)).data();
  }
  double* fock1 = pool_doubles(nmrarrays.fock1, 3 * PoolWord(ntri)).data();
  double* over1 = pool_doubles(nmrarrays.over1, 3 * PoolWord(ntri)).data();
  const std::unique_ptr<Giao1Work> w = giao1_work();
  giao1pot(ncent, *w, inx, basdat, centres, ncs, ntri, fock1);
  giao1sh(na, *w, inx, iprint, ifield, field, iout, basdat, xnuc, ncs, ncf, ntri, over1, fock1);
  const int npsp = getivalf(key::npsp);
  if (npsp != 0 && nmropts.nogiao == 0) {
    pspgiao(na, npsp, ncf, ncs, inx, xnuc, basdat, ntri, fock1);
    if (iprint > 2) {
      io::write_line(iout, " After psp contribution");
      prntsq(fock1, ncf, iout, "fockmatx");
      prntsq(fock1 + ntri, ncf, iout, "fockmaty");
      prntsq(fock1 + 2 * std::size_t(ntri), ncf, iout, "fockmatz");
    }
  }
  // The clocks stop before the records are written, so the timing line covers the COSMO set-up and
  // the integrals but not this output.
  const double cpu1 = cpusecs(), wall1 = wallsecs();
  // Both records must be written before relmark, which releases the two arrays.
  slv_targets().wrdirec(61, 1, 3 * ntri, fock1);
  slv_targets().wrdirec(62, 1, 3 * ntri, over1);
  giao1tim(cpu0, cpu1, wall0, wall1, iout);
  relmark();
}

}  // namespace xal
