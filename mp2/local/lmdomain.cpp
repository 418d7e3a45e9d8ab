/*
 * Cuts the sorted exchange matrices down to domain blocks and appends them to the output files,
 * shrinking the domains on the way. lmdomchk drives the work: diagonal pairs come first, because
 * their projected matrices decide which functions the orbital domains keep, and the pair domains
 * are then rebuilt from those. The initial pair lists are set aside, since an off-diagonal
 * projection leads from the old list to the new one. Pairs without a bin are skipped. Blocks are
 * appended in sequence, so the order of the two pair loops is the order of the records.
 */
#include "mp2/local/lmdomain.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "mp2/local/lmpairs.h"
#include "mp2/local/lmremdep.h"
#include "mp2/local/lmsym.h"

namespace xal {

namespace {

constexpr int kOut = 6;

void put(std::string_view s) { io::write_line(kOut, s); }

// C = A^T B A with A m x n (ld m), B m x m: the n x n result.
std::vector<double> project(const std::vector<double>& A, const std::vector<double>& B, int m, int n) {
  std::vector<double> BA(std::size_t(m) * std::size_t(n)), C(std::size_t(n) * std::size_t(n));
  // BLAS rejects a leading dimension of 0, so an empty domain returns here with a zero or empty
  // result.
  if (m < 1 || n < 1) return C;
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, m, n, m, 1.0, B.data(), m, A.data(), m, 0.0, BA.data(), m);
  cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, n, n, m, 1.0, A.data(), m, BA.data(), m, 0.0, C.data(), n);
  return C;
}

std::vector<double> block(const double* src, int ld, std::span<const std::int16_t> rows, int m,
                          std::span<const std::int16_t> cols, int n) {
  std::vector<double> b(std::size_t(std::max(m, 0)) * std::size_t(std::max(n, 0)));
  lmsubmat(src, b.data(), ld, m, n, rows, cols);
  return b;
}

}  // namespace

// Going through flags makes the result ascending and free of duplicates. The list needs room for
// up to nbf numbers, since completing shells can lengthen it.
void lmdomshl(std::span<std::int16_t> list, int& n, int nbf, const int* inx, int ncs) {
  std::vector<std::int16_t> flags(std::size_t(nbf), 0);
  for (int k = 0; k < n; ++k) flags[std::size_t(list[std::size_t(k)] - 1)] = 1;
  lmshlfil(flags, inx, ncs);
  n = 0;
  for (int f = 0; f < nbf; ++f)
    if (flags[std::size_t(f)] == 1) list[std::size_t(n++)] = std::int16_t(f + 1);
}

std::vector<double> lmshrink(const std::vector<double>& a, int n, std::span<const std::int16_t> list,
                             std::span<const std::int16_t> sub) {
  std::vector<std::int16_t> pos(sub.size());
  std::size_t at = 0;
  // The search never steps back, so sub must be an ascending subset of list: list 2 5 6 9 and sub
  // 5 9 give positions 2 and 4.
  for (std::size_t k = 0; k < sub.size(); ++k) {
    while (at < std::size_t(n) && list[at] != sub[k]) ++at;
    pos[k] = std::int16_t(at + 1);
  }
  return block(a.data(), n, pos, int(sub.size()), pos, int(sub.size()));
}

void writek3(std::vector<double>& rkc, int& n, std::span<std::int16_t> list, int i, double tau, int nbf,
             const int* inx, int ncs, int prin) {
  const std::size_t nn = std::size_t(n);
  std::vector<int> negl;
  for (std::size_t h = 0; h < nn; ++h) {
    bool keep = false;
    for (std::size_t l = 0; l < nn && !keep; ++l) keep = std::fabs(rkc[l + nn * h]) > tau;
    if (!keep) negl.push_back(int(h));
  }
  if (negl.empty()) return;
  const std::vector<std::int16_t> saved(list.begin(), list.begin() + std::ptrdiff_t(nn));
  int m = n;
  // Deleting from the back keeps the positions still to be deleted valid.
  for (auto it = negl.rbegin(); it != negl.rend(); ++it) {
    std::copy(list.begin() + *it + 1, list.begin() + m, list.begin() + *it);
    --m;
  }
  if (m < 1) fatalerr(0, "writek3", "dim zero", 0, n + 1);
  int ns = m;
  // Completion brings back a deleted function if its shell still has a member, so a shell goes
  // only when all its columns are negligible. If function 6 alone is negligible in a shell of 5 to
  // 7, it returns, ns equals n and nothing changes. The list must hold whole shells on entry, or
  // functions that have no row in rkc could come in.
  lmdomshl(list, ns, nbf, inx, ncs);
  if (ns == n) return;
  rkc = lmshrink(rkc, n, saved, list.subspan(0, std::size_t(ns)));
  if (prin >= 3) put(fmt::ld({"new local dimension for :", i, " - ", int(negl.size()), ns}));
  n = ns;
}

void lmkii(int i, const std::vector<double>& K, const double* proj, const double* ovl, const LmpSetup& L,
           LmpDomains& d, LmpSeqFiles& files, LmpDomCounts& c) {
  const int nbf = L.ncf;
  const std::size_t nb = std::size_t(nbf);
  std::span<std::int16_t> D(d.orb.data() + nb * std::size_t(i - 1), nb);
  int n = d.orbsz[std::size_t(i - 1)];
  const double t0 = cpusecs();
  const std::vector<double> xloc = block(K.data(), nbf, D, n, D, n);
  const std::vector<double> pfi = block(proj, nbf, D, n, D, n);
  std::vector<double> rkc = project(pfi, xloc, n, n);
  c.tproj += cpusecs() - t0;
  const int* inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(L.ncs)).data();
  writek3(rkc, n, D, i, L.card.trunc_proj, nbf, inx, L.ncs, L.card.prin);
  d.orbsz[std::size_t(i - 1)] = std::int16_t(n);
  if (!L.card.remove) {
    lmp_append(files, rkc.data(), n);
    return;
  }
  // lmremorb, then lmkiiwr
  const std::vector<std::int16_t> saved(D.begin(), D.begin() + n);
  const int nsaved = n;
  // lmremdep edits D in place, and saved keeps the order of the columns of rkc so that lmshrink
  // can pick out the survivors. For an orbital that is not unique D stays as it is, and the shrink
  // is a plain copy.
  if (L.uniqmo[2 * std::size_t(i - 1)] >= 1) lmremdep(n, D, ovl, nbf, 1.0e-7, i, L.card.prin, c.ndiag, c.tdiag);
  d.orbsz[std::size_t(i - 1)] = std::int16_t(n);
  const std::vector<double> kij = lmshrink(rkc, nsaved, saved, D.subspan(0, std::size_t(n)));
  lmp_append(files, kij.data(), n);
}

void lmkij(std::span<const std::int16_t> Ds, int ns, std::span<const std::int16_t> D, int n,
           const std::vector<double>& K, const double* proj, int nbf, LmpSeqFiles& files, LmpDomCounts& c) {
  const double t0 = cpusecs();
  const std::vector<double> xloc = block(K.data(), nbf, Ds, ns, Ds, ns);
  // Rows follow the old domain and columns the new one: with ns = 40 and n = 25 the 40 x 40
  // exchange block becomes 25 x 25.
  const std::vector<double> pfi = block(proj, nbf, Ds, ns, D, n);
  const std::vector<double> rkc = project(pfi, xloc, ns, n);
  c.tproj += cpusecs() - t0;
  lmp_append(files, rkc.data(), n);
}

void lmpairdom(const LmpSetup& L, LmpDomains& d) {
  const std::size_t nb = std::size_t(L.ncf), no = std::size_t(L.ncorr);
  std::vector<std::int16_t> flag(nb * no, 0);
  for (std::size_t i = 0; i < no; ++i)
    for (int k = 0; k < d.orbsz[i]; ++k) flag[std::size_t(d.orb[k + nb * i] - 1) + nb * i] = 1;
  std::size_t k = 0;
  for (std::size_t i = 0; i < no; ++i)
    for (std::size_t j = 0; j < i; ++j) {
      if (L.pairs.notstrong[i + no * j] != 0) continue;
      // k counts the off-diagonal strong pairs with j running inside i, the same order as od in
      // lmdomchk. The two must stay alike, because k selects the column of d.pair in both.
      std::int16_t* col = d.pair.data() + nb * k;
      int m = 0;
      for (std::size_t mu = 0; mu < nb; ++mu)
        if (flag[mu + nb * i] + flag[mu + nb * j] >= 1) col[m++] = std::int16_t(mu + 1);
      d.pairsz[k++] = std::int16_t(m);
    }
}

void lmdomchk(const LmpSetup& L, LmpDomains& d, const LmpBins& bins, const double* proj, const double* ovl,
              const int* funimg, LmpSeqFiles& files, LmpDomCounts& c) {
  const int nbf = L.ncf, no = L.ncorr;
  const std::size_t nb = std::size_t(nbf);
  const LmpPairs& P = L.pairs;
  const bool redu = L.card.redu;
  if (L.card.prin >= 3) {
    put(fmt::ld({"******Local Domains after checking******"}));
    put(fmt::ld({"Thresholds = ", L.card.trunc_proj, 1.0e-7}));
  }
  std::vector<double> K(nb * nb);
  const auto label = [&](int i, int j) {
    const int sp = P.pclass[std::size_t(P.pindex[std::size_t(i - 1) + std::size_t(no) * std::size_t(j - 1)] - 1)];
    // The label has to be the bin number that binsloc filed the pair under, as readbin looks it up
    // in the directory.
    return L.pairuniq[std::size_t(sp - 1)];
  };
  for (int i = 1; i <= no; ++i) {
    const int b = label(i, i);
    if (b < 1) continue;
    readbin(nbf, b, bins, L.card.thr, K);
    if (redu) {
      const std::span<const std::int16_t> D(d.orb.data() + nb * std::size_t(i - 1), nb);
      const int n = d.orbsz[std::size_t(i - 1)];
      lmp_append(files, block(K.data(), nbf, D, n, D, n).data(), n);
    } else {
      lmkii(i, K, proj, ovl, L, d, files, c);
    }
  }
  // This has to precede lmpairdom: a unique pair can contain an image orbital, whose domain must
  // already match the trimmed one.
  if (L.nsym >= 1) lmsymdom(L.uniqmo, funimg, d.orb, d.orbsz, no, nbf, L.card.prin);
  put(fmt::ld({"Diagonal pairs:"}));
  put(fmt::ld({c.ndiag, c.tdiag / 60.0}));

  // Copied before lmpairdom overwrites the lists, because lmkij still needs the functions on which
  // K was collected.
  const std::vector<std::int16_t> saved = d.pair, savedsz = d.pairsz;
  lmpairdom(L, d);
  // the off-diagonal strong pairs in order, with their bins
  std::vector<std::pair<int, int>> od;
  for (int i = 1; i <= no; ++i)
    for (int j = 1; j < i; ++j)
      if (P.notstrong[std::size_t(i - 1) + std::size_t(no) * std::size_t(j - 1)] == 0) od.emplace_back(i, j);
  if (!redu && L.card.remove) {
    // pair domains are unions of orbital domains: many start alike
    LmremMemo memo;
    for (std::size_t k = 0; k < od.size(); ++k) {
      if (label(od[k].first, od[k].second) < 1) continue;
      int n = d.pairsz[k];
      // Pairs go in under negative numbers, orbitals in lmkii under positive ones.
      lmremdep(n, std::span<std::int16_t>(d.pair.data() + nb * k, nb), ovl, nbf, 1.0e-7, -int(k + 1), L.card.prin,
               c.ndiag, c.tdiag, &memo);
      d.pairsz[k] = std::int16_t(n);
    }
  }
  if (L.nsym >= 1 && !od.empty())
    lmpairlst(L.pairmult, d.pair, d.pairsz, no, nbf, P.notstrong, L.ndnum);
  for (std::size_t k = 0; k < od.size(); ++k) {
    const int b = label(od[k].first, od[k].second);
    if (b < 1) continue;
    readbin(nbf, b, bins, L.card.thr, K);
    const std::span<const std::int16_t> D(d.pair.data() + nb * k, nb);
    const int n = d.pairsz[k];
    // With redu the block of K is stored unprojected on the rebuilt domain, and the saved lists
    // are not used.
    if (redu)
      lmp_append(files, block(K.data(), nbf, D, n, D, n).data(), n);
    else
      lmkij(std::span<const std::int16_t>(saved.data() + nb * k, nb), savedsz[k], D, n, K, proj, nbf, files, c);
  }
  put(fmt::ld({"Projection: ", c.tproj / 60.0}));
}

}  // namespace xal
