/*
 * Gathers the set-up's tables, the final domains, the open files and the limits into one argument
 * block and runs the iterations on it. lmp_iterate lets lmp_iter_args fill the block, shows it to
 * the inspect hook if one is set, and then hands it to mp2iter. The limits and the last result are
 * shared by the whole process, so a changed limit holds until it is set back.
 */
#include "mp2/local/lmpiterate.h"

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "jobfiles/tapes.h"

namespace xal {

namespace {
LmpIterResult last_result;
}  // namespace

LmpIterLimits& lmp_iter_limits() {
  static LmpIterLimits limits;
  return limits;
}

const LmpIterResult& lmp_last_result() { return last_result; }

LmpIterArgs lmp_iter_args(const LmpSetup& L, const LmpDomains& dom, std::span<const std::int16_t> wlist,
                          std::span<const std::int16_t> wsize, LmpSeqFiles& kij, LmpSeqFiles& orb,
                          const std::string& prefix, std::vector<double>& rinv) {
  const LmpPairs& P = L.pairs;
  LmpIterArgs a;
  a.ncore = L.first - 1;
  a.nbas = L.ncf;
  a.ncorr = L.ncorr;
  a.nstrong = P.nstrong;
  a.nnd = P.nnd;
  a.iprint = L.card.prin;
  a.notstrong = P.notstrong;
  a.pairorbi = P.ilist;
  a.pairorbj = P.jlist;
  a.doweak = L.weak;
  a.weaknum = L.weaknum;
  a.wdomsiz = wsize;
  a.wdomlst = wlist;
  a.pairidx = P.pindex;
  a.pairmap = L.pairmap;
  a.domsiz = dom.orbsz;
  a.domlst = dom.orb;
  // Only the first nnd entries of pairsz are passed on, so it must hold at least that many.
  a.ndsiz = std::span<const std::int16_t>(dom.pairsz.data(), std::size_t(P.nnd));
  a.ndlst = dom.pair;
  a.ndnum = L.ndnum;
  a.pairmult = L.pairmult;
  a.pairuniq = L.pairuniq;
  a.nsymop = L.nsym;
  if (L.nsym > 0) a.funimg = pool_ints(getivalf(key::SymFunPr), 7 * PoolWord(L.ncf)).data();
  a.orbimg = L.orbimg;
  a.thresh = L.card.clim;
  a.escf = L.escf;
  a.eneglect = P.eneg;
  a.nneglect = P.nneg;
  a.nweak = P.nweak;
  a.sinloop = L.card.tcou;
  a.unproj = L.card.redu;
  a.ampcore = L.card.coro;
  a.redremoved = L.card.remove;
  // A triangle of pairs with the diagonal: 4 correlated orbitals give np = 10 values.
  const int np = L.ncorr * (L.ncorr + 1) / 2;
  rinv.assign(std::size_t(np), 0.0);
  REA(rinv.data(), np, 4, "Rijinv");
  a.rinv = rinv;
  a.munik = L.unique.nsus;
  // The block holds just the addresses of the two files, so they must outlive it.
  a.kij = &kij;
  a.orb = &orb;
  a.prefix = prefix;
  a.maxtij = lmp_iter_limits().maxtij;
  a.maxiter = lmp_iter_limits().maxiter;
  a.wfreeze = lmp_iter_limits().wfreeze;
  return a;
}

LmpIterResult lmp_iterate(const LmpSetup& L, const LmpDomains& dom, std::span<const std::int16_t> wlist,
                          std::span<const std::int16_t> wsize, LmpSeqFiles& kij, LmpSeqFiles& orb,
                          const std::string& prefix) {
  std::vector<double> rinv;
  // Cleared first, so that lmp_last_result gives no values of an earlier run while the new one is
  // under way.
  last_result = LmpIterResult{};
  const LmpIterArgs a = lmp_iter_args(L, dom, wlist, wsize, kij, orb, prefix, rinv);
  if (lmp_iter_limits().inspect) lmp_iter_limits().inspect(a);
  last_result = mp2iter(a);
  return last_result;
}

}  // namespace xal
