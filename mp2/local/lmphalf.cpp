#include "mp2/local/lmphalf.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "mp2/canonical/mp2half.h"
#include "mp2/local/lmpfiles.h"

namespace xal {

LmpHalfWork::LmpHalfWork(int nbf, int nocc, int a)
    : block(std::size_t(nbf) * std::size_t(nbf)),
      touched(std::size_t(nocc)),
      ycol(std::size_t(nocc)),
      out(std::size_t(std::max(a - 1, 1)) * std::size_t(nocc)),
      y(std::size_t(nbf) * std::size_t(nocc)),
      g(std::size_t(nocc) * std::size_t(nbf)),
      h(std::size_t(nocc) * std::size_t(nocc)) {
  rows.reserve(std::size_t(nbf));
  cols.reserve(std::size_t(nbf));
}

void lmp_htr_write(LmpHtrStream& h, std::int64_t r) {
  const DirectPlace p = lmp_direct_place(r, h.u0, h.nfiles, h.per_file, ".htr");
  if (io::write_direct(p.unit, p.record, std::as_bytes(std::span<const std::int32_t>(h.rec))) != 0)
    fatalerr(1, "remzero", "Writing record " + std::to_string(r) + " failed on " + io::unit_path(p.unit));
}

void lmp_htr_read(const LmpHtrStream& h, std::int64_t r, std::span<std::int32_t> words) {
  const DirectPlace p = lmp_direct_place(r, h.u0, h.nfiles, h.per_file, ".htr");
  if (io::read_direct(p.unit, p.record, std::as_writable_bytes(words)) != 0)
    fatalerr(1, "binsloc", "Reading record " + std::to_string(r) + " failed on " + io::unit_path(p.unit));
}

void lmp_htr_decode(std::span<const std::int32_t> words, std::vector<LmpHtrEntry>& entries) {
  const auto lo = [](std::int32_t v) { return int(std::int16_t(std::uint32_t(v) & 0xffffu)); };
  const auto hi = [](std::int32_t v) { return int(std::int16_t(std::uint32_t(v) >> 16)); };
  for (std::size_t k = 0; k + 2 < words.size() && words[k] != -1; k += 3)
    entries.push_back({lo(words[k]), hi(words[k]), hi(words[k + 1]), lo(words[k + 1]), words[k + 2]});
}

void remzero(std::span<const double> out, double thr2, int lambda, int sigma, int am1, std::span<const int> touched,
             int m, std::span<const int> partners, int a, LmpHtrStream& h) {
  const int L = int(h.rec.size());
  for (int p = 0; p < m; ++p) {
    const int i = touched[std::size_t(p)];
    const int* pt = partners.data() + std::size_t(a) * std::size_t(i - 1);
    const int pi = pt[0] - 1;
    h.nvalues += pi;
    for (int q = 1; q <= pi; ++q) {
      const int j = pt[q];
      if (lambda == sigma && j < i) continue;
      const double v = out[std::size_t(q - 1) + std::size_t(am1) * std::size_t(p)];
      if (!(std::fabs(v) > thr2)) continue;
      // +2^31 itself does not fit a 4-byte integer either
      if (std::fabs(v) > 2147483648.0 || v >= 2147483648.0) {
        io::write_line(6, fmt::ld({"elem=", v}));
        fatalerr(1, "remzero",
                 "integral too large (beyond 2**31 units of the integral threshold: the first value of the lmp2 "
                 "card's thre option is too small for this molecule)",
                 j, i);
      }
      if (h.fill + 3 >= L) {
        h.rec[std::size_t(h.fill)] = -1;
        lmp_htr_write(h, ++h.nrec);
        h.fill = 0;
      }
      const auto pack = [](int lo, int hi) {
        return std::int32_t(std::uint32_t(std::uint16_t(lo)) | (std::uint32_t(std::uint16_t(hi)) << 16));
      };
      h.rec[std::size_t(h.fill)] = pack(lambda, sigma);
      h.rec[std::size_t(h.fill) + 1] = pack(j, i);
      h.rec[std::size_t(h.fill) + 2] = std::int32_t(std::trunc(v));
      h.fill += 3;
    }
  }
}

void skriv(LmpHtrStream& h) {
  if (h.fill <= 0) return;
  const int L = int(h.rec.size());
  if (L - h.fill <= 0) fatalerr(1, "skriv", "wrong wordcount", L, h.fill);
  h.rec[std::size_t(h.fill)] = -1;
  h.fill = 0;
  lmp_htr_write(h, ++h.nrec);
}

void lmphalf(int nbf, int nocc, int lam0, int lam1, int sig0, int sig1, const double* X,
             std::span<const int> rowlist, std::span<const int> collist, bool smal, const LmpHalfTables& tab,
             double s, double t1, double t2, LmpHalfWork& w, LmpHtrStream& h) {
  const double thr1 = t1 / s, thr2 = t2 / s, cmax = tab.cmax;
  const std::size_t nb = std::size_t(nbf), no = std::size_t(nocc), a = std::size_t(tab.a);
  const std::size_t am1 = a - 1;
  const double* C = tab.C;
  const auto coef = [C, no](int i, int mu) { return C[std::size_t(i - 1) + no * std::size_t(mu - 1)]; };
  const auto best = [&](int mu) { return coef(tab.istab[no * std::size_t(mu - 1)], mu); };
  if (w.bestp.empty()) {
    w.bestp.resize(no * nb);
    for (std::size_t nu = 0; nu < nb; ++nu)
      for (std::size_t i = 0; i < no; ++i)
        w.bestp[i + no * nu] = std::fabs(coef(tab.istab1[1 + a * (i + no * nu)], int(nu + 1)));
    w.csort.resize(no * nb);
    w.order0.resize(no * nb);
    for (std::size_t mu = 0; mu < nb; ++mu)
      for (std::size_t k = 0; k < no; ++k) {
        w.csort[k + no * mu] = coef(tab.istab[k + no * mu], int(mu + 1));
        w.order0[k + no * mu] = tab.istab[k + no * mu] - 1;
      }
  }
  for (int lam = lam0; lam <= lam1; ++lam)
    for (int sig = sig0; sig <= std::min(sig1, lam); ++sig) {
      int nr = 0, nc = 0;
      if (smal)
        lmpgblk(nbf, lam, sig, lam0, sig0, sig1, X, w.block.data(), rowlist, collist, nr, nc, w.rows, w.cols);
      else
        lmpxblk(nbf, lam, sig, lam0, sig0, sig1, X, w.block.data(), rowlist, collist, nr, nc, w.rows, w.cols);
      if (nr == 0 || nc == 0) continue;
      double xmax = 0.0;
      for (int c = 0; c < nc; ++c)
        for (int r = 0; r < nr; ++r) xmax = std::max(xmax, std::fabs(w.block[std::size_t(r) + nb * std::size_t(c)]));
      if (cmax * (cmax * xmax) < thr1) continue;
      std::fill(w.ycol.begin(), w.ycol.end(), nullptr);
      int m = 0;
      for (int r = 0; r < nr; ++r) {
        const int mu = w.rows[std::size_t(r)];
        const double cmu = best(mu);
        if (std::fabs(cmu * (cmax * xmax)) < thr1) continue;
        const int* order = w.order0.data() + no * std::size_t(mu - 1);
        for (int c = 0; c < nc; ++c) {
          const int nu = w.cols[std::size_t(c)];
          const double x = w.block[std::size_t(r) + nb * std::size_t(c)];
          const double cnu = best(nu);
          if (std::fabs(x) < 1.0 || std::fabs(cnu * x * cmu) < thr1) continue;
          const double* bp = w.bestp.data() + no * std::size_t(nu - 1);
          const double* cs = w.csort.data() + no * std::size_t(mu - 1);
          for (std::size_t k = 0; k < no; ++k) {
            const double t = cs[k] * x;
            if (std::fabs(cnu * t) < thr1) break;
            const int i0 = order[k];
            if (bp[i0] * std::fabs(t) < thr1) continue;
            double*& col = w.ycol[std::size_t(i0)];
            if (col == nullptr) {
              w.touched[std::size_t(m)] = i0 + 1;
              col = w.y.data() + std::size_t(nc) * std::size_t(m++);
              std::fill_n(col, nc, 0.0);
            }
            // the terms kept, summed over mu first: out(p, i) is then
            // sum over nu of y(nu, i) C(partner p, nu)
            col[c] += t;
          }
        }
      }
      if (m > 0) {
        for (int c = 0; c < nc; ++c)
          std::copy_n(C + no * std::size_t(w.cols[std::size_t(c)] - 1), no, w.g.begin() + std::ptrdiff_t(no * std::size_t(c)));
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, nocc, m, nc, 1.0, w.g.data(), nocc, w.y.data(), nc, 0.0,
                    w.h.data(), nocc);
        for (int q = 0; q < m; ++q) {
          const int i = w.touched[std::size_t(q)];
          const int* pt = tab.partners.data() + a * std::size_t(i - 1);
          double* o = w.out.data() + am1 * std::size_t(q);
          const double* hq = w.h.data() + no * std::size_t(q);
          for (int p = 1; p < pt[0]; ++p) o[p - 1] = hq[pt[p] - 1];
        }
        const double c0 = cpusecs();
        remzero(w.out, thr2, lam, sig, int(am1), w.touched, m, tab.partners, tab.a, h);
        h.tpack += cpusecs() - c0;
      }
    }
}

}  // namespace xal
