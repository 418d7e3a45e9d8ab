/*
 * Builds the two-electron matrix of a density and adds the COSMO solvent's share when there is
 * one. An Mp2Solvent publishes its response through a file-wide pointer for its lifetime, and
 * mp2gmat looks at that pointer after each Fock build. Callers of mp2gmat therefore do not pass
 * the solvent, but the object must be alive while they run.
 */
#include "mp2/gradient/mp2gmat.h"

#include <algorithm>
#include <vector>

#include "derivatives/force/frconee.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "integrals/fock/intfock.h"
#include "integrals/setup/twelopts.h"
#include "jobfiles/matstore.h"
#include "properties/cosmo/cosmo.h"

namespace xal {

namespace {

CosmoResponse* solvent = nullptr;  // the live Mp2Solvent's response

}  // namespace

void mp2gmat(int ncf, int nocc, double thr, std::string_view d, std::string_view g) {
  const int ncs = getivalf("ncs");
  TwelOpts o;
  o.thresh = thr;
  o.task = 1;
  o.storage_flag = 0;
  o.closed = -1;
  o.nalpha = nocc;
  // This call comes before the lines below because they take the block count and the label
  // buffer's length from what it leaves in o.
  twelopts(o);
  std::vector<int> labels(std::size_t(std::max(o.maxlabels, 1)));
  matzero(g);
  IntFockArgs a;
  a.nsupbl = o.nblocks;
  a.nfock = 1;
  a.closed = true;
  a.ncf = ncf;
  a.inx = pool_ints(getivalf("ictr"), 12 * PoolWord(ncs)).data();
  a.thr = thr;
  a.dt = a.d = matview(d).data();
  a.f = matview(g).data();
  a.labels = labels.data();
  fockbld(a, 1);
  if (solvent) solvent->add_response(matview(d).data(), matview(g).data(), true);
}

Mp2Solvent::Mp2Solvent() {
  if (!ivalexf(key::cosmo) || getivalf(key::cosmo) == 0) return;
  const int ncs = getivalf(key::ncs), nsh = getivalf(key::nsh);
  r_ = std::make_unique<CosmoResponse>(pool_doubles(getivalf(key::ibas), 13 * PoolWord(nsh)).data(),
                                       pool_ints(getivalf(key::ictr), 12 * PoolWord(ncs)).data(), ncs,
                                       getivalf(key::ncf));
  solvent = r_.get();
}

Mp2Solvent::~Mp2Solvent() {
  // r_ is destroyed only after this body, so clearing the pointer first leaves no moment at which
  // mp2gmat could follow it to a dead response.
  if (r_) solvent = nullptr;
}

void Mp2Solvent::add_forces(std::span<const double> P, std::span<const double> D, std::span<double> force,
                            int natoms) const {
  if (!r_) return;
  const int ncs = getivalf(key::ncs), nsh = getivalf(key::nsh), ncf = getivalf(key::ncf);
  const int nps = r_->nps();
  std::vector<double> qp(std::size_t(std::max(nps, 0))), qm(qp.size()), dp(P.size()), dm(P.size());
  r_->charges(P.data(), false, qp.data());
  const double* q = r_->scf_charges();
  // qm has to be formed before qp is overwritten: with q = 2 and q(P) = 0.5, qm becomes 1.5 and
  // then qp 2.5.
  for (std::size_t i = 0; i < qp.size(); ++i) {
    qm[i] = q[i] - qp[i];
    qp[i] += q[i];
  }
  for (std::size_t k = 0; k < P.size(); ++k) {
    dp[k] = D[k] + P[k];
    dm[k] = D[k] - P[k];
  }
  const int* inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(ncs)).data();
  const double* basis = pool_doubles(getivalf(key::ibas), 13 * PoolWord(nsh)).data();
  cosmo_forces(inx, basis, dp.data(), qp.data(), 0.5, force.data(), natoms, ncs, ncf, 0);
  cosmo_forces(inx, basis, dm.data(), qm.data(), -0.5, force.data(), natoms, ncs, ncf, 0);
}

}  // namespace xal
