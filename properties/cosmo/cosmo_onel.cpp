// The one-electron side of COSMO: the potential integrals V(i) of a unit
// charge at a segment (cosmo_inton), their direct-access file
// (cosmo_surfrep), the potential of a density at the segments (cosmo_pot)
// and the solvation operator (cosmo_h0).
#include <cstddef>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/units.h"
#include "integrals/onel/inton.h"
#include "properties/cosmo/cosmo.h"
#include "properties/cosmo/cosmoint.h"

namespace xal {

namespace {

bool direct_mode() { return getchtrim(key::c_onel) == "direct"; }

// The integral file on a free unit from 20 to 99 (fatal 2 under routine
// when none is free), records of ntri reals.
int open_onel(std::string_view routine, io::Status st, int ntri) {
  const int unit = cosmo_free_unit(20, 99);
  if (unit == 0) fatalerr(2, routine, "cannot find a free channel");
  io::OpenSpec spec;
  spec.status = st;
  spec.form = io::Form::Unformatted;
  spec.access = io::Access::Direct;
  spec.reclen = 8 * std::int64_t(ntri);
  const std::string name = getchtrim(key::c_onel);
  if (io::open(unit, name, spec) != 0)
    fatalerr(1, routine, "COSMO: cannot open the integral file " + name);
  return unit;
}

void read_onel(int unit, int rec, double* v, int ntri, std::string_view routine) {
  if (io::read_direct(unit, rec, io::bytes_of_mut(v, std::size_t(ntri))) != 0) {
    io::close(unit);
    fatalerr(1, routine, "COSMO: integral file " + getchtrim(key::c_onel) + ": record " +
                             std::to_string(rec) + " cannot be read");
  }
}

// V(i) of segment i (1-based) into v: from the file on unit (file mode) or
// computed (unit 0).
void segment_matrix(int unit, int i, double* v, const double* basis, const int* inx,
                    const double* cosurf, int ncs, int ntri, std::string_view routine) {
  if (unit != 0)
    read_onel(unit, i, v, ntri, routine);
  else
    cosmo_inton(i, v, basis, inx, cosurf, ncs);
}

}  // namespace

void cosmo_inton(int i, double* v, const double* basis, const int* inx, const double* cosurf,
                 int ncs) {
  const double* s = cosurf + 3 * (i - 1);
  const double centre[5] = {1.0, s[0], s[1], s[2], 0.0};
  // inton's own print is replaced by this routine's.
  const int iprn = getivalf(key::iprn);
  if (iprn == 1) setival(key::iprn, 0);
  inton(6, 1, v, inx, 0, 0, basis, centre, ncs);
  if (iprn != 1) return;
  setival(key::iprn, iprn);
  if (ncs < 1) return;
  print_onel_matrix(getivalf(key::iout), " Matrix from cosmo_inton", v);
}

void cosmo_surfrep(double* work, const double* cosurf, const double* basis, const int* inx, int n,
                   int ncs, int /*nbf*/, int ntri) {
  constexpr std::string_view kRoutine = "cosmo_surfrep";
  if (direct_mode()) return;
  const int unit = open_onel(kRoutine, io::Status::Unknown, ntri);
  for (int i = 1; i <= n; ++i) {
    cosmo_inton(i, work, basis, inx, cosurf, ncs);
    if (io::write_direct(unit, i, io::bytes_of(work, std::size_t(ntri))) != 0) {
      io::close(unit);
      fatalerr(1, kRoutine, "COSMO: cannot write the integral file " + getchtrim(key::c_onel));
    }
  }
  io::close(unit);
}

void cosmo_pot(const double* d, const double* basis, const int* inx, const double* phin,
               double* phi, const double* cosurf, double* work, int n, int nbf, int ncs,
               int ntri) {
  constexpr std::string_view kRoutine = "cosmo_pot";
  const int unit = direct_mode() ? 0 : open_onel(kRoutine, io::Status::Old, ntri);
  for (int i = 1; i <= n; ++i) {
    segment_matrix(unit, i, work, basis, inx, cosurf, ncs, ntri, kRoutine);
    double t = 0.0;
    trprodpk(d, work, nbf, t);
    phi[i - 1] = phin[i - 1] - t;
  }
  if (unit != 0) io::close(unit);
}

void cosmo_h0(double* h, double* work, const double* basis, const int* inx, const double* cosurf,
              const double* q, double f, int n, int /*nbf*/, int ncs, int ntri) {
  constexpr std::string_view kRoutine = "cosmo_h0";
  const int unit = direct_mode() ? 0 : open_onel(kRoutine, io::Status::Old, ntri);
  for (int k = 0; k < ntri; ++k) h[k] = 0.0;
  for (int i = 1; i <= n; ++i) {
    segment_matrix(unit, i, work, basis, inx, cosurf, ncs, ntri, kRoutine);
    axpyv(work, -f * q[i - 1], h, ntri);
  }
  if (unit != 0) io::close(unit);
}

}  // namespace xal
