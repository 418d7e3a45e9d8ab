/*
 * Builds optional terms into the one-electron matrix "hmat" and supplies the matching energy and
 * output lines. A field is read once into a ScfField, which then drives both the integrals added
 * to h and the nuclear energy in enf, so the two stay consistent. Pseudopotential and penalty
 * terms work through named matrices, mostly in borrowed storage. The penalty matrix lives on tape
 * 1 between calls: scf_penalty_setup must have returned a nonzero alpha before scf_penalty_energy
 * can read it back.
 */
#include "scf/scfadd.h"

#include <cblas.h>

#include <cmath>
#include <string>

#include "ecp/ecp.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "integrals/setup/settings.h"
#include "jobfiles/fileio.h"
#include "jobfiles/matstore.h"
#include "scf/scfprop.h"

namespace xal {

ScfField scf_field(int natoms, const double* nuclei) {
  ScfField f;
  f.on = ivalexf(key::field) && getivalf(key::field) != 0;
  if (!f.on) return f;
  // The components are read only with the switch on, so an input without a field needs none of
  // them.
  f.F[0] = getrvalf(key::fieldX);
  f.F[1] = getrvalf(key::fieldY);
  f.F[2] = getrvalf(key::fieldZ);
  double mun[3] = {0.0, 0.0, 0.0};
  nucdip(natoms, mun, nuclei);
  // Only the components whose integrals are added, so that the energy of
  // a neutral molecule does not depend on the origin.
  for (int c = 0; c < 3; ++c)
    if (std::abs(f.F[c]) > kScfFieldSkip) f.enf -= mun[c] * f.F[c];
  return f;
}

void addfield(const double F[3], double* h, int ncf, int natoms, const int* inx, int ibas,
              int ncs) {
  const long long ntri = (long long)ncf * (ncf + 1) / 2;
  PoolWord iscr = 0;
  bool taken = false;
  for (int c = 0; c < 3; ++c) {
    if (std::abs(F[c]) <= kScfFieldSkip) continue;
    // One request serves up to three components, since each scf_onel call refills it before the
    // daxpy. It is made at the first component above the limit, so a field of (0, 0, 0.01) takes
    // it at c = 2, and a negligible field takes nothing and must release nothing.
    if (!taken) getmem(ntri, iscr);
    taken = true;
    double* x = bl(iscr);
    scf_onel(3, c + 1, 0, x, natoms, inx, ibas, ncs);
    cblas_daxpy(int(ntri), F[c], x, 1, h, 1);
  }
  if (taken) relmem(1);
}

void scf_field_terms(const ScfField& f, double* h, int ncf, int natoms, const int* inx, int ibas,
                     int ncs, int iout) {
  if (!f.on) return;
  for (int c = 0; c < 3; ++c)
    io::write_line(iout, " The " + fmt::I(c + 1, 2) + " component of electric field is added:" +
                             fmt::F(f.F[c], 10, 6));
  addfield(f.F, h, ncf, natoms, inx, ibas, ncs);
}

void scf_psp_terms(int npsp, std::string_view scratch, int ncf, int ncs, const int* inx, int ibas,
                   int nsh, int inuc, int na, int prin) {
  if (npsp == 0) return;
  // The rename overwrites what the scratch matrix held. The later matredef must give the old name
  // back, or the caller could no longer find its matrix.
  matredef(scratch, "hpsp", 's', ncf, ncf);
  pspints(npsp, ncf, ncs, inx, pool_doubles(inuc, 5 * PoolWord(na)).data(),
          pool_doubles(ibas, 13 * PoolWord(nsh)).data(), onethr, matview("hpsp").data());
  if (prin >= 4) matprint("hpsp", 6);
  matadd("hpsp", "hmat");
  matredef("hpsp", scratch, 's', ncf, ncf);
}

void scf_field_line(const ScfField& f, int iout) {
  if (!f.on) return;
  io::write_line(iout, " electric field                  =" + fmt::F(f.F[0], 10, 6) +
                           fmt::F(f.F[1], 10, 6) + fmt::F(f.F[2], 10, 6));
  io::write_line(iout, "");
}

// With tlin = 1e-6 and xlows = 1e-7 the result is 1e-12 * 1e-8 = 1e-20; xlows equal to tlin
// already gives 0.
double penalty_strength(double xlows, double tlin) {
  return xlows >= tlin ? 0.0 : tlin * tlin * 1.0e-8;
}

double scf_penalty_setup(double xlows, double tlin, int ncf, int iout) {
  const double alpha = penalty_strength(xlows, tlin);
  if (alpha == 0.0) return 0.0;
  io::write_line(iout, fmt::ld({"Penalty function is used to remove redundant ",
                                "basis function linear combinations"}));
  io::write_line(iout, fmt::ld({"alpha=", alpha}));
  // u := alpha U^-1 U^-T U^-1 U^-T = alpha S^-2 (column-major ncf x ncf).
  matwrite("u", 1, 0, "u mtrx");
  matcopy("uinv", "u");
  double* u = matview("u").data();
  const double* ui = matview("uinv").data();
  // Starting from U^-1, the three right multiplications append U^-T, U^-1 and U^-T in that order.
  // As S^-1 = U^-1 U^-T, this is S^-2; alpha enters in the first product only.
  cblas_dtrmm(CblasColMajor, CblasRight, CblasUpper, CblasTrans, CblasNonUnit, ncf, ncf, alpha,
              ui, ncf, u, ncf);
  cblas_dtrmm(CblasColMajor, CblasRight, CblasUpper, CblasNoTrans, CblasNonUnit, ncf, ncf, 1.0,
              ui, ncf, u, ncf);
  cblas_dtrmm(CblasColMajor, CblasRight, CblasUpper, CblasTrans, CblasNonUnit, ncf, ncf, 1.0, ui,
              ncf, u, ncf);
  matdef("s**-2", 's', ncf, ncf);
  // The packed copy must be taken before matread puts the old "u" back over the product.
  matcopy("u", "s**-2");
  matread("u", 1, "u mtrx");
  matwrite("s**-2", 1, 0, "s**-2");
  matadd("s**-2", "hmat");
  matrem("s**-2");
  return alpha;
}

double scf_penalty_energy(std::string_view dens, std::string_view borrow, int ncf, int prin) {
  // The name is laid over the storage of `borrow`, whose contents are lost, so `borrow` must not
  // be the density itself. matdisc later drops only the name.
  matconn("s**-2", 's', ncf, ncf, mataddr(borrow));
  matread("s**-2", 1, "s**-2");
  double p = 0.0;
  matprodtr("s**-2", dens, p);
  if (prin >= 1) io::write_line(6, fmt::ld({"penalty=", p}));
  matdisc("s**-2");
  return p;
}

}  // namespace xal
