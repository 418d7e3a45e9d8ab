/*
 * Prepares the orbitals and the singles energy of a dual-basis MP2. The small-basis density is
 * carried into the extended basis, a Fock matrix is built from it, and diagonalising that matrix
 * with the occupied space projected out gives the virtual orbitals. The occupied orbitals and
 * their energies are then taken from the small-basis SCF instead. Tape 4 carries the projector,
 * the Cholesky factor and the unprojected Fock matrix between the steps, because the work matrices
 * holding them are overwritten or dropped.
 */
#include "mp2/canonical/mp2getmix.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "ecp/ecp.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/fock/intfock.h"
#include "integrals/onel/inton.h"
#include "integrals/setup/twelopts.h"
#include "jobfiles/matstore.h"
#include "jobfiles/tapes.h"
#include "properties/cosmo/cosmo.h"
#include "scf/diagfock.h"

namespace xal {

void dual_threshold(double& t, double emin, int iout) {
  const double e2 = emin * emin;
  if (!(e2 < t)) return;
  io::write_line(iout, "  Near Linear Dependency in Big Basis Set");
  // The threshold changes only when it lies between about 1e-11 and 1e-10; otherwise just the
  // message is written. With t = 1e-10, emin = 5e-6 gives 2.5e-11, while emin = 1e-7 gives 1e-14
  // and is held at the floor of 1e-12.
  if (int(-std::log10(t)) == 10) {
    t = std::max(e2, 1.0e-12);
    io::write_line(iout, "  Sharpening integral threshold to " + fmt::E(t, 14, 6));
  } else {
    io::write_line(iout, "  integral threshold would be sharpened");
    io::write_line(iout, "  (if not overwritten from the input)");
  }
  io::flush(iout);
}

double mixesing(int nmo, int nvirt, const double* fockov, const double* eps) {
  double e = 0.0;
  for (int a = 0; a < nvirt; ++a)
    for (int i = 0; i < nmo; ++i) {
      const double f = fockov[std::size_t(i) + std::size_t(nmo) * std::size_t(a)];
      // eps holds the nmo occupied energies first, then the virtual ones. A single element of 0.1
      // across a gap of 0.5 adds 0.02 here and so -0.04 to the result.
      e += f * f / (eps[nmo + a] - eps[i]);
    }
  return -2.0 * e;
}

namespace {

double* m(std::string_view name) { return matview(name).data(); }

// densb(maf(r), maf(c)) = densm(r, c) for c <= r; both packed by rows.
void mixdens(std::span<const int> maf, const double* densm, double* densb) {
  const std::size_t n = maf.size();
  for (std::size_t r = 1; r <= n; ++r)
    for (std::size_t c = 1; c <= r; ++c) {
      // The packed index needs R >= C, which holds because the map increases. With maf = {1, 3},
      // element (2, 1) moves from offset 1 to offset 3. Places of functions outside the small
      // basis keep the zeros set by the caller.
      const std::size_t R = std::size_t(maf[r - 1]), C = std::size_t(maf[c - 1]);
      densb[R * (R - 1) / 2 + C - 1] = densm[r * (r - 1) / 2 + c - 1];
    }
}

}  // namespace

int get_mix(const int* inx, double& t, int ncf, int ncf_sm, int ncs, std::span<const int> maf, double* cano,
            double* epsi) {
  const int iout = getivalf(key::iout);
  const int na = getivalf(key::na), nsh = getivalf(key::nsh), npsp = getivalf(key::npsp);
  const double* basis = pool_doubles(getivalf(key::ibas), 13 * PoolWord(nsh)).data();
  const double* nuclei = pool_doubles(getivalf(key::inuc), 5 * PoolWord(na)).data();
  if (!ivalexf(key::cosmo)) setival(key::cosmo, 0);
  const bool cosmo = getivalf(key::cosmo) != 0;
  if (const std::string why =
          cosmo_scf_refusal(cosmo, "The dual-basis MP2 with COSMO", "The dual-basis MP2 without COSMO", true);
      !why.empty())
    fatalerr(1, "get_mix", why);
  const std::size_t nf = std::size_t(ncf);

  PoolMark mark;
  matmark();
  const double cpu0 = cpusecs(), wall0 = wallsecs();

  // the small-basis density in the extended basis
  matdef("densb", 's', ncf, ncf);
  matdef("densm", 's', ncf_sm, ncf_sm);
  matread("densm", 4, "den0_rhf");
  matzero("densb");
  mixdens(maf, m("densm"), m("densb"));
  matrem("densm");

  // the overlap, the projector I - 1/2 D S and the Cholesky factor of S
  matdef("smat", 's', ncf, ncf);
  matzero("smat");
  inton(0, na, m("smat"), inx, 0, 0, basis, nuclei, ncs);
  matdef("u", 'q', ncf, ncf);
  matzero("u");
  // Starting from -2 I, the product D S is added and the sum scaled by -1/2, which leaves I - 1/2
  // D S.
  for (std::size_t k = 0; k < nf; ++k) m("u")[k * nf + k] = -2.0;
  matmmul2("densb", "smat", "u", 'n', 'n', 'a');
  matscal("u", -0.5);
  // The projector must be saved now, because the Cholesky factor goes into the same matrix u.
  matwrite("u", 4, 0, "projector");
  double emin = 0.0;
  Cholesky("smat", "u", ncf, emin);
  matwrite("u", 4, 0, "umatrix");
  matdisc("u");  // their memory goes with the mark
  matdisc("smat");
  // This has to come before the Fock build, which takes t both for its task setup and as its
  // integral threshold. The caller sees the changed t too.
  dual_threshold(t, emin, iout);

  // the Fock matrix of the small-basis density: two-electron part, then
  // the one-electron Hamiltonian and the pseudopotential
  matdef("fockmp2", 's', ncf, ncf);
  matzero("fockmp2");
  const double fcpu0 = cpusecs(), fwall0 = wallsecs();
  {
    PoolMark task;
    TwelOpts tw;
    tw.thresh = t;
    tw.task = 1;
    tw.storage_flag = 0;
    tw.closed = -1;
    twelopts(tw);
    matdef("h0mat", 's', ncf, ncf);
    matzero("h0mat");
    inton(1, na, m("h0mat"), inx, 0, 0, basis, nuclei, ncs);
    if (npsp != 0) {
      matdef("h0psp", 's', ncf, ncf);
      matzero("h0psp");
      pspints(npsp, ncf, ncs, inx, nuclei, basis, 0.01 * getivalf(key::ithr), m("h0psp"));
      matadd("h0psp", "h0mat");
      matrem("h0psp");
    }
    PoolWord ilab = 0;
    // At least one label is requested, so the buffer exists even when the task reports a label
    // length of zero.
    getmem4(std::max(1, tw.maxlabels), ilab);
    IntFockArgs fa{.nsupbl = tw.nblocks,
                   .nfock = 1,
                   .closed = true,
                   .ncf = ncf,
                   .inx = inx,
                   .thr = t,
                   .dt = m("densb"),
                   .f = m("fockmp2"),
                   .d = m("densb"),
                   .labels = pool_ints(ilab, std::max(1, tw.maxlabels)).data()};
    {
      PoolMark build;
      fockbld(fa, 1);
    }
    // The solvent of the small-basis SCF: the charges of the density with
    // the nuclei and their operator in the extended basis (its integral
    // file removed with the response).
    if (cosmo) {
      CosmoResponse solvent(basis, inx, ncs, ncf);
      std::vector<double> q(std::size_t(std::max(solvent.nps(), 0)));
      solvent.charges(m("densb"), true, q.data());
      solvent.add_operator(q.data(), 1.0, m("fockmp2"), true);
    }
    // fockmp2 now holds the two-electron and one-electron parts, with the pseudopotential and
    // solvent terms where they apply.
    matadd("h0mat", "fockmp2");
    matdisc("h0mat");
  }
  const double fcpu = cpusecs() - fcpu0, fwall = wallsecs() - fwall0;
  // Saved before the projection overwrites fockmp2, since the singles energy needs the unprojected
  // matrix.
  matwrite("fockmp2", 4, 0, "fockmp2 ");

  // the projected Fock matrix in the orthonormal basis of S
  matdef("u", 'q', ncf, ncf);
  matdef("uinv", 'q', ncf, ncf);
  matread("u", 4, "projector");
  matsimtr("fockmp2", "u", "fockmp2");
  matread("u", 4, "umatrix");
  // u now holds the Cholesky factor in place of the projector, so the projection above must be
  // finished first.
  U_inverse("u", "uinv", ncf);
  matdef("cano", 'q', ncf, ncf);
  matdef("epsi", 'd', ncf, ncf);
  diagfock("fockmp2", "u", "uinv", "epsi", "cano", "densb", 0.0, 0, 'U');
  const int nmo = getivalf(key::nmo);
  // For D = 2 C C^T with orthonormal occupied orbitals, the projector sends each of them to zero,
  // so they appear as zero eigenvalues. The first nmo must be these, because their columns are
  // replaced below and the remaining ones are taken as virtuals.
  for (int i = 1; i <= nmo; ++i)
    if (std::fabs(m("epsi")[i - 1]) > 1.0e-8)
      fatalerr(1, "get_mix", "one of the first nmo  eigenvalues is non-zero", i, i);

  // the occupied orbitals of the small basis
  std::copy_n(m("cano"), nf * nf, cano);
  std::copy_n(m("epsi"), nf, epsi);
  {
    std::vector<double> csm(std::size_t(ncf_sm) * std::size_t(ncf_sm)), esm(static_cast<std::size_t>(ncf_sm));
    REA(csm.data(), ncf_sm * ncf_sm, 4, "evec_rhf");
    REA(esm.data(), ncf_sm, 4, "eval_rhf");
    // Only the first nmo energies are replaced; the virtual ones from the projected matrix stay.
    std::copy_n(esm.data(), nmo, epsi);
    for (int k = 0; k < nmo; ++k) {
      double* col = cano + nf * std::size_t(k);
      // The column still holds an eigenvector of the projected matrix. It is cleared first so that
      // functions absent from the small basis get coefficient zero.
      std::fill_n(col, nf, 0.0);
      for (int f = 0; f < ncf_sm; ++f) col[maf[std::size_t(f)] - 1] = csm[std::size_t(f) + std::size_t(ncf_sm) * k];
    }
  }

  // the occupied-virtual block of the unprojected Fock matrix
  const int nvirt = ncf - nmo;
  // Without occupied or virtual orbitals the energy stays 0, and it is still stored below.
  double esing = 0.0;
  if (nvirt > 0 && nmo > 0) {
    matread("fockmp2", 4, "fockmp2 ");
    std::vector<double> F(nf * nf), tempor(std::size_t(nmo) * nf), fockov(std::size_t(nmo) * std::size_t(nvirt));
    const double* p = m("fockmp2");
    // The packed triangle is spread into a full symmetric matrix for the general matrix products.
    for (std::size_t r = 1; r <= nf; ++r)
      for (std::size_t c = 1; c <= r; ++c) F[(r - 1) + nf * (c - 1)] = F[(c - 1) + nf * (r - 1)] = p[r * (r - 1) / 2 + c - 1];
    // tempor = occupied^T F, fockov = tempor virtuals
    cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, nmo, ncf, ncf, 1.0, cano, ncf, F.data(), ncf, 0.0,
                tempor.data(), nmo);
    // The virtual orbitals start at column nmo of cano, so the result is the nmo by nvirt block
    // that mixesing expects, occupied index running fastest.
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, nmo, nvirt, ncf, 1.0, tempor.data(), nmo,
                cano + nf * std::size_t(nmo), ncf, 0.0, fockov.data(), nmo);
    esing = mixesing(nmo, nvirt, fockov.data(), epsi);
  }
  setrval("esing_exc", esing);

  const auto line = [](double c, double w) { return fmt::F(c / 60, 8, 2) + " and " + fmt::F(w / 60, 8, 2) + " minutes"; };
  io::write_line(iout, "");
  io::write_line(iout, " CPU & Elapsed timings in dual basis set Fock ");
  io::write_line(iout, "");
  io::write_line(iout, "  Integral calculations =" + line(fcpu, fwall));
  io::write_line(iout, "  Total for Fock build  =" + line(cpusecs() - cpu0, wallsecs() - wall0));
  io::write_line(iout, "");
  // Releases the matrices defined since matmark. The results survive because cano and epsi were
  // copied into the caller's arrays.
  matremark();
  return nmo;
}

}  // namespace xal
