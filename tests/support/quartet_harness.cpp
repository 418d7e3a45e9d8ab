#include "tests/support/quartet_harness.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "framework/depot.h"
#include "integrals/datlog.h"
#include "integrals/qprim.h"
#include "integrals/qrtclass.h"
#include "integrals/settings.h"
#include "integrals/ssint.h"
#include "integrals/trfbk.h"
#include "integrals/twelblk.h"

namespace xaltest {

namespace {

using std::size_t;

// One side's pair data, as the pair-data set-up lays them out.
struct Side {
  int n = 0, npA = 0, npB = 0, npp = 0;
  std::vector<double> pdp, pdr;  // route 1 (n, npp), route 2 (npp)
  std::vector<double> rp;        // (n, npp)
  std::vector<double> p1, p2, p3, p6;  // (n, 3, npp)
  std::vector<double> p4, p5;          // (n, npp)
  std::vector<double> ratioA, ratioB;  // sp s/p ratios: route 1 (n, np), route 2 (np)
  std::vector<double> twob;            // 2 beta / max(1, alpha) (n, npp)
};

Side make_side(const std::vector<HPair>& pairs, int La, int Lb, int cls, bool general, double s8,
               int route) {
  Side s;
  s.n = int(pairs.size());
  s.npA = int(pairs[0].a->exps.size());
  s.npB = int(pairs[0].b->exps.size());
  s.npp = s.npA * s.npB;
  const size_t n = size_t(s.n), npp = size_t(s.npp);
  s.pdp.assign(n * npp, 0.0);
  s.pdr.assign(n * npp, 0.0);
  s.rp.assign(n * npp, 0.0);
  for (auto* v : {&s.p1, &s.p2, &s.p3, &s.p6}) v->assign(n * 3 * npp, 0.0);
  s.p4.assign(n * npp, 0.0);
  s.p5.assign(n * npp, 0.0);
  s.twob.assign(n * npp, 0.0);
  s.ratioA.assign(n * size_t(s.npA), 0.0);
  s.ratioB.assign(n * size_t(s.npB), 0.0);
  for (size_t t = 0; t < n; ++t) {
    const HShell& a = *pairs[t].a;
    const HShell& b = *pairs[t].b;
    const double f = a.id == b.id ? 0.5 : 1.0;
    double r2 = 0.0;
    for (int u = 0; u < 3; ++u) r2 += (a.c[u] - b.c[u]) * (a.c[u] - b.c[u]);
    auto cw = [](const HShell& x, int u) { return x.code == 3 ? x.coefs[1][u] : x.coefs[0][u]; };
    auto cm = [](const HShell& x, int u) {
      double w = std::abs(x.coefs[0][u]);
      if (x.code == 3) w = std::max(w, std::abs(x.coefs[1][u]));
      return w;
    };
    for (int u = 0; u < s.npA; ++u)
      if (a.code == 3) s.ratioA[t + n * u] = a.coefs[0][u] / a.coefs[1][u];
    for (int v = 0; v < s.npB; ++v)
      if (b.code == 3) s.ratioB[t + n * v] = b.coefs[0][v] / b.coefs[1][v];
    for (int u = 0; u < s.npA; ++u)
      for (int v = 0; v < s.npB; ++v) {
        const size_t pp = size_t(u * s.npB + v);
        const double al = a.exps[u], be = b.exps[v];
        const double p = al + be, rp = 1.0 / p;
        const double x = al * be * rp * r2;
        const double K = x > 32.0 ? 0.0 : std::pow(std::sqrt(std::sqrt(al * be)), 3) * rp * std::exp(-x);
        s.pdp[t + n * pp] = p;
        s.pdr[t + n * pp] = rp;
        s.rp[t + n * pp] = rp;
        s.twob[t + n * pp] = 2.0 * be / std::max(1.0, al);
        double m = 1.0;
        for (int c = 0; c < 3; ++c) {
          const size_t at = t + n * (size_t(c) + 3 * pp);
          const double P = (al * a.c[c] + be * b.c[c]) * rp;
          const double R = La < Lb ? b.c[c] : a.c[c];
          s.p1[at] = P;
          s.p2[at] = (al <= 0 || be <= 0) ? 0.0 : P - R;
          m = std::max(m, std::abs(P - R));
          s.p3[at] = al * a.c[c] + be * b.c[c];
          double off = La < Lb ? al * (a.c[c] - b.c[c]) : -be * (a.c[c] - b.c[c]);
          if ((La < Lb ? al : be) <= 0) off = 0.0;
          if (cls == 2 && (a.code > 1 || b.code > 1)) off *= rp;
          s.p6[at] = off;
        }
        const double w = general ? f : cm(a, u) * cm(b, v);
        s.p4[t + n * pp] = general ? f * s8 * K : f * cw(a, u) * cw(b, v) * s8 * K;
        s.p5[t + n * pp] = (w * K * m) * (w * K * m);
      }
  }
  if (route != 1) {
    // One exponent set per primitive pair (the first pair's).
    std::vector<double> p(npp), r(npp), ra(size_t(s.npA)), rb(size_t(s.npB));
    for (size_t pp = 0; pp < npp; ++pp) {
      p[pp] = s.pdp[n * pp];
      r[pp] = s.pdr[n * pp];
    }
    for (int u = 0; u < s.npA; ++u) ra[size_t(u)] = s.ratioA[n * size_t(u)];
    for (int v = 0; v < s.npB; ++v) rb[size_t(v)] = s.ratioB[n * size_t(v)];
    s.pdp = p;
    s.pdr = r;
    s.ratioA = ra;
    s.ratioB = rb;
  }
  return s;
}

struct Setup {
  bool diag = false;
  int nij = 0, nkl = 0, nq = 0, npos = 0;
  Side bra, ket;
  xal::BlockPairs bp;
  xal::QprimIn in;
  std::vector<int> mask, qi1;
  std::vector<double> dens, ketmax;
  HPositions pos;
};

void set_up(const HBlock& blk, Setup& s, bool general) {
  const HPair& b0 = blk.bra[0];
  const HPair& k0 = blk.ket.empty() ? blk.bra[0] : blk.ket[0];
  const int codes[4] = {b0.a->code, b0.b->code, k0.a->code, k0.b->code};
  xal::datlog(std::max({codes[0], codes[1], codes[2], codes[3]}));
  xal::qrtlims(codes[0], codes[1], codes[2], codes[3], blk.word);
  xal::QrtClass& q = xal::qrtclass;
  const HShell* sh[4] = {b0.a, b0.b, k0.a, k0.b};
  q.NGCQ = 1;
  for (int k = 0; k < 4; ++k) {
    q.ICODE[size_t(k)] = codes[k];
    q.NGC[size_t(k)] = int(sh[k]->coefs.size()) - (codes[k] == 3 ? 1 : 0);
    q.NGCM[size_t(k)] = q.NGC[size_t(k)] - 1;
    q.NGCQ *= q.NGC[size_t(k)];
    q.NPRIM[size_t(k)] = int(sh[k]->exps.size());
  }
  const int drop = blk.word == "forc" ? 1 : blk.word == "hess" ? 2 : 0;
  q.MIJ = std::max(q.MIJ - drop, 1);
  q.MKL = std::max(q.MKL - drop, 1);
  const bool gen = q.NGCQ > 1;
  s.diag = blk.ket.empty();
  s.bra = make_side(blk.bra, q.LA, q.LB, q.LT, gen, 1.0, blk.route);
  s.ket = s.diag ? s.bra
                 : make_side(blk.ket, q.LC, q.LD, q.LT, gen, xal::twelcom.thr8, blk.route);
  s.nij = s.bra.n;
  s.nkl = s.ket.n;
  xal::BlockPairs& bp = s.bp;
  bp.nij = s.nij;
  bp.nkl = s.nkl;
  bp.npij = s.bra.npp;
  bp.npkl = s.ket.npp;
  bp.bnpij = s.nij;
  bp.bnpkl = s.nkl;
  bp.pdpij = s.bra.pdp.data();
  bp.pdrij = s.bra.pdr.data();
  bp.pdpkl = s.ket.pdp.data();
  bp.pdrkl = s.ket.pdr.data();
  bp.ppij1 = s.bra.p1.data();
  bp.ppij2 = s.bra.p2.data();
  bp.ppij3 = s.bra.p3.data();
  bp.ppij4 = s.bra.p4.data();
  bp.ppij5 = s.bra.p5.data();
  bp.ppij6 = s.bra.p6.data();
  bp.ppkl1 = s.ket.p1.data();
  bp.ppkl2 = s.ket.p2.data();
  bp.ppkl3 = s.ket.p3.data();
  bp.ppkl4 = s.ket.p4.data();
  bp.ppkl5 = s.ket.p5.data();
  bp.ppkl6 = s.ket.p6.data();
  // Quartets, mask, positions.
  s.nq = 0;
  for (int i = 1; i <= s.nij; ++i) s.nq += s.diag ? i : s.nkl;
  s.mask = blk.mask.empty() ? std::vector<int>(size_t(s.nq), 1) : blk.mask;
  s.dens = blk.dens.empty() ? std::vector<double>(size_t(s.nq), 1.0) : blk.dens;
  s.qi1.assign(size_t(s.nq), 0);
  int k = 0;
  for (int i = 1; i <= s.nij; ++i)
    for (int j = 1; j <= (s.diag ? i : s.nkl); ++j, ++k)
      if (s.mask[size_t(k)] != 0) {
        s.pos.bra.push_back(i);
        s.pos.ket.push_back(j);
        s.qi1[size_t(k)] = int(s.pos.bra.size());
      }
  s.npos = int(s.pos.bra.size());
  s.ketmax.assign(size_t(s.ket.npp), 0.0);
  for (int pp = 0; pp < s.ket.npp; ++pp)
    for (int j = 0; j < s.nkl; ++j)
      s.ketmax[size_t(pp)] = std::max(s.ketmax[size_t(pp)], s.ket.p5[size_t(j + s.nkl * pp)]);
  xal::QprimIn& in = s.in;
  in.diag = s.diag ? 0 : 1;
  in.mask = s.mask.data();
  in.dens = s.dens.data();
  in.qi1 = s.qi1.data();
  in.ketmax = s.ketmax.data();
  // Stability maxima of the block.
  auto mx = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
  xal::setrval("boamax", mx(s.bra.twob));
  xal::setrval("rapbmax", mx(s.bra.rp));
  xal::setrval("docmax", mx(s.ket.twob));
  xal::setrval("rcpdmax", mx(s.ket.rp));
  (void)general;
}

// Per-quartet arrays of one list, nq quartets, nm orders, NT functions.
struct ListArrays {
  std::vector<int> qi5;
  std::vector<double> w1, w3, w4, w5, w6, w7, c1, c2, c3, c4, c5, m1, m2, cm;
  xal::QuartetList ql;
  ListArrays(size_t nq, size_t nm, size_t NT, const HPositions& pos)
      : qi5(nq), w1(nq), w3(nq), w4(nq), w5(nq), w6(nq), w7(nq), c1(3 * nq), c2(3 * nq),
        c3(3 * nq), c4(3 * nq), c5(3 * nq), m1(nq * nm), m2(nq * nm), cm(nq * 3 * NT) {
    ql = {qi5.data(), pos.bra.data(), pos.ket.data(), w1.data(), w3.data(), w4.data(),
          w5.data(), w6.data(), w7.data(), c1.data(), c2.data(), c3.data(), c4.data(),
          c5.data(), m1.data(), m2.data(), cm.data()};
  }
};

double col_max(const Side& s, int pp) {
  double m = 0.0;
  for (int t = 0; t < s.n; ++t) m = std::max(m, s.twob[size_t(t + s.n * pp)]);
  return m;
}

}  // namespace

HPositions run_general_block(
    const HBlock& blk,
    const std::function<void(int, int, int, const int*, const double*, const xal::TwelCase&)>& fn) {
  Setup s;
  set_up(blk, s, true);
  xal::twelcom.taskwd = blk.word;
  xal::twelcom.iroute = blk.route;
  const xal::QrtClass& q = xal::qrtclass;
  const bool r1 = blk.route == 1;
  const int L = xal::twel_order_count(blk.word, q.LT);
  const int NT = xal::c3(L + 1), nm = q.LT;
  const int lt = q.LT, nfw = xal::c3(q.LT);
  auto side = [&](int from) {
    int t = 0;
    for (int m = from; m <= q.LT; ++m) t += xal::c3(m) * xal::c3(q.LT + 1 - m);
    return t;
  };
  const int tsize = std::max(side(q.LIJ), side(q.LKL));
  const size_t nq = size_t(std::max(s.npos, 1));
  ListArrays la(nq, size_t(nm), size_t(NT), s.pos);
  xal::QuartetList& ql = la.ql;
  std::vector<int>& qi5 = la.qi5;
  std::vector<double>&w5 = la.w5, &c1 = la.c1, &c3v = la.c3, &m1 = la.m1, &m2 = la.m2, &cm = la.cm;
  std::vector<double> recm(nq * size_t(lt) * size_t(nfw)), recef(nq * size_t(q.NIJ * q.NKL)),
      recsum(nq * size_t(tsize));
  const xal::TwelWork w{recm.data(), recef.data(), recsum.data()};
  const bool stable = xal::blkstab(blk.word);
  const xal::TwelCase nat = xal::twel_natural_case();
  const bool bra_nat = q.LIJ >= q.LKL;
  const xal::TwelCase other = bra_nat ? xal::TwelCase{q.LIJ - 2, q.LT - 2, q.SPKL > 0 ? 3 : 4}
                                      : xal::TwelCase{q.LT - 2, q.LKL - 2, q.SPIJ > 0 ? 1 : 2};
  const xal::LogicTables& T = xal::logtab;
  for (int ijp = 1; ijp <= s.bra.npp; ++ijp) {
    xal::setrval("boa_max", col_max(s.bra, ijp - 1));
    for (int klp = 1; klp <= s.ket.npp; ++klp) {
      xal::setrval("doc_max", col_max(s.ket, klp - 1));
      const int n = r1 ? xal::qprim_g1(s.bp, s.in, ijp, klp, ql)
                       : xal::qprim_g2(s.bp, s.in, ijp, klp, ql);
      if (n == 0) continue;
      xal::TwelCase tc = nat;
      if (blk.path == HPath::automatic && !stable) {
        tc = r1 ? xal::qstab_g1(n, s.bp, ijp, klp, ql, blk.word)
                : xal::qstab_g2(n, s.bp, ijp, klp, ql, blk.word);
      } else {
        (r1 ? xal::qest_g1 : xal::qest_g2)(n, s.bp, ijp, klp, ql);
        if (blk.path == HPath::switched) {
          tc = other;
          // The ratio of the other direction.
          const int nr = r1 ? n : 1;
          for (int i = 0; i < nr; ++i) w5[size_t(i)] = 1.0 / w5[size_t(i)];
        }
      }
      // The block routine's gathers: P - R, k/(2 zeta), g_u/(2 eta).
      const size_t nn = size_t(n);
      for (size_t i = 0; i < nn; ++i) {
        const int pos = qi5[i];
        const size_t p = size_t(s.pos.bra[size_t(pos - 1)] - 1), qq = size_t(s.pos.ket[size_t(pos - 1)] - 1);
        for (size_t u = 0; u < 3; ++u) {
          c1[i + nn * u] = s.bra.p2[p + size_t(s.nij) * (u + 3 * size_t(ijp - 1))];
          c3v[i + nn * u] = s.ket.p2[qq + size_t(s.nkl) * (u + 3 * size_t(klp - 1))];
        }
        const double rz = s.bra.rp[p + size_t(s.nij) * size_t(ijp - 1)];
        const double re = s.ket.rp[qq + size_t(s.nkl) * size_t(klp - 1)];
        if (r1) {
          for (int k = 1; k <= nm; ++k) {
            m1[i + nn * size_t(k - 1)] = k * rz / 2;
            m2[i + nn * size_t(k - 1)] = k * re / 2;
          }
          for (int g = 1; g <= NT; ++g)
            for (int u = 1; u <= 3; ++u)
              cm[i + nn * (size_t(u - 1) + 3 * size_t(g - 1))] = T.xnxyz[size_t(g)][size_t(u)] * re;
        } else if (i == 0) {
          for (int k = 1; k <= nm; ++k) {
            m1[size_t(k - 1)] = k * rz / 2;
            m2[size_t(k - 1)] = k * re / 2;
          }
          for (int g = 1; g <= NT; ++g)
            for (int u = 1; u <= 3; ++u)
              cm[size_t(u - 1) + 3 * size_t(g - 1)] = T.xnxyz[size_t(g)][size_t(u)] * re;
        }
      }
      xal::twelblk(ql, w, n, lt, nfw, tsize, tc.d, tc.e, tc.icase);
      fn(ijp, klp, n, qi5.data(), recef.data(), tc);
    }
  }
  return s.pos;
}

std::vector<double> run_low_block(const HBlock& blk, HPositions& pos) {
  Setup s;
  set_up(blk, s, false);
  pos = s.pos;
  const xal::QrtClass& q = xal::qrtclass;
  const bool r1 = blk.route == 1;
  const bool gen = q.NGCQ > 1;
  const int ncomp = q.NQ;
  const size_t nq = size_t(std::max(s.npos, 1));
  ListArrays la(nq, 1, 1, s.pos);
  xal::QuartetList& ql = la.ql;
  std::vector<double> vals(nq * 4), gw(2 * nq), w2(nq);
  const int ncomb = q.NGCQ;
  std::vector<double> buf(size_t(ncomb) * size_t(s.npos) * size_t(ncomp), -7.0);
  std::vector<double> coef(size_t(ncomb) * nq);
  bool first = true;
  for (int ijp = 1; ijp <= s.bra.npp; ++ijp)
    for (int klp = 1; klp <= s.ket.npp; ++klp) {
      const int n = r1 ? xal::qprim_s1(s.bp, s.in, ijp, klp, ql)
                       : xal::qprim_s2(s.bp, s.in, ijp, klp, ql);
      if (n == 0) continue;
      const int prim[4] = {(ijp - 1) / s.bra.npB + 1, (ijp - 1) % s.bra.npB + 1,
                           (klp - 1) / s.ket.npB + 1, (klp - 1) % s.ket.npB + 1};
      xal::SsintIn in;
      in.count = n;
      in.list = la.qi5.data();
      in.qw6 = la.w6.data();
      in.qw7 = la.w7.data();
      in.qc2 = la.c2.data();
      in.qc4 = la.c4.data();
      in.values = vals.data();
      in.gwork = gw.data();
      in.qw2 = w2.data();
      in.qi3 = s.pos.bra.data();
      in.qi4 = s.pos.ket.data();
      in.nij = s.nij;
      in.nkl = s.nkl;
      in.prim = {prim[0], prim[1], prim[2], prim[3]};
      in.ratio = {s.bra.ratioA.data(), s.bra.ratioB.data(), s.ket.ratioA.data(),
                  s.ket.ratioB.data()};
      if (!gen) {
        (r1 ? xal::ssint_s1 : xal::ssint_s2)(first, s.npos, in, buf.data());
        continue;
      }
      // Coefficient products of every position for every combination.
      for (int p = 0; p < s.npos; ++p) {
        const int i = s.pos.bra[size_t(p)] - 1, j = s.pos.ket[size_t(p)] - 1;
        const HPair& bpr = blk.bra[size_t(i)];
        const HPair& kpr = blk.ket.empty() ? blk.bra[size_t(j)] : blk.ket[size_t(j)];
        const HShell* sh[4] = {bpr.a, bpr.b, kpr.a, kpr.b};
        int u = 0;
        for (int g1 = 0; g1 < q.NGC[0]; ++g1)
          for (int g2 = 0; g2 < q.NGC[1]; ++g2)
            for (int g3 = 0; g3 < q.NGC[2]; ++g3)
              for (int g4 = 0; g4 < q.NGC[3]; ++g4, ++u)
                coef[size_t(u) + size_t(ncomb) * size_t(p)] =
                    sh[0]->coefs[size_t(g1)][size_t(prim[0] - 1)] *
                    sh[1]->coefs[size_t(g2)][size_t(prim[1] - 1)] *
                    sh[2]->coefs[size_t(g3)][size_t(prim[2] - 1)] *
                    sh[3]->coefs[size_t(g4)][size_t(prim[3] - 1)];
      }
      xal::ssfmint(first, s.npos, in, ncomb, coef.data(), ncomp, buf.data());
    }
  return buf;
}

}  // namespace xaltest
