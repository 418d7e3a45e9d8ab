#include "mp2/local/lmiter.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/engine/listclones.h"
#include "integrals/engine/listvec.h"
#include "jobfiles/matstore.h"
#include "jobfiles/tapes.h"

namespace xal {

namespace {

constexpr int kOut = 6;
using Vec = std::vector<double>;
using List = std::span<const std::int16_t>;

void put(std::string_view s) { io::write_line(kOut, s); }

std::size_t sz(int n) { return std::size_t(n > 0 ? n : 0); }

// C := alpha op(A) op(B) + beta C, C m x n, inner dimension k.
void mm(bool ta, bool tb, int m, int n, int k, double alpha, const double* A, int lda, const double* B, int ldb,
        double beta, double* C, int ldc) {
  if (m <= 0 || n <= 0) return;
  if (k <= 0) {
    for (int c = 0; c < n; ++c)
      for (int r = 0; r < m; ++r) {
        double& x = C[sz(r) + sz(c) * sz(ldc)];
        x = beta == 0.0 ? 0.0 : beta * x;
      }
    return;
  }
  cblas_dgemm(CblasColMajor, ta ? CblasTrans : CblasNoTrans, tb ? CblasTrans : CblasNoTrans, m, n, k, alpha, A, lda,
              B, ldb, beta, C, ldc);
}

// Work of at least n values in v (its values left as they are).
double* room(Vec& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
  return v.data();
}

// The m x n submatrix A(rows, cols) into the work w.
const double* block_in(Vec& w, const double* A, int ld, List rows, int m, List cols, int n) {
  double* b = room(w, sz(m) * sz(n));
  lmsubmat(A, b, ld, m, n, rows, cols);
  return b;
}

Vec block(const double* A, int ld, List rows, int m, List cols, int n) {
  Vec b;
  block_in(b, A, ld, rows, m, cols, n);
  return b;
}

void transpose(double* A, int n) {
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < c; ++r) std::swap(A[sz(r) + sz(c) * sz(n)], A[sz(c) + sz(r) * sz(n)]);
}

// All eigenpairs of the symmetric n x n matrix A (square, its lower
// triangle read), ascending.
void eigen(const double* A, int n, Vec& E, Vec& V) {
  Vec W(sz(n) * sz(n));
  for (int c = 0; c < n; ++c)
    for (int r = 0; r <= c; ++r) W[sz(r) + sz(c) * sz(n)] = A[sz(c) + sz(r) * sz(n)];
  E.assign(sz(n), 0.0);
  V.assign(sz(n) * sz(n), 0.0);
  if (n > 0) eigselsq(W.data(), V.data(), E.data(), n, n);
}

// The eigenvectors W of C^T F C over the domain and C := C W.
void canonicalise(LmpOrbs& o, const Vec& Fd) {
  const int n = o.n, m = o.m;
  Vec XF(sz(n) * sz(m)), XFX(sz(m) * sz(m));
  mm(false, false, n, m, n, 1.0, Fd.data(), n, o.c.data(), n, 0.0, XF.data(), n);
  mm(true, false, m, m, n, 1.0, o.c.data(), n, XF.data(), n, 0.0, XFX.data(), m);
  for (int c = 0; c < m; ++c)
    for (int r = 0; r < c; ++r) {
      const double s = 0.5 * (XFX[sz(r) + sz(c) * sz(m)] + XFX[sz(c) + sz(r) * sz(m)]);
      XFX[sz(r) + sz(c) * sz(m)] = XFX[sz(c) + sz(r) * sz(m)] = s;
    }
  Vec W;
  eigen(XFX.data(), m, o.eps, W);
  Vec C(sz(n) * sz(m));
  mm(false, false, n, m, m, 1.0, o.c.data(), n, W.data(), m, 0.0, C.data(), n);
  o.c = std::move(C);
}

}  // namespace

void lmsmwarn(double smin) {
  if (smin < 1.0e-7) {
    put("");
    put("");
    put("  ********* WARNING   EIGENVALUE OF OVERLAP:" + fmt::F(smin, 15, 10));
  }
}

double lmsmhalf(const double* S, double* X, int n, const std::string& what) {
  Vec lam, U;
  eigen(S, n, lam, U);
  if (n < 1) return 1.0;
  lmsmwarn(lam[0]);
  if (!(lam[0] > 0.0))
    fatalerr(1, "lmsmhalf",
             "The overlap of the domain of " + what + " has the eigenvalue " + fmt::ldreal(lam[0]) +
                 ", not above zero: its functions are linearly dependent");
  // X = U diag(1/sqrt(lambda)) U^T
  Vec UL(U);
  for (int k = 0; k < n; ++k) scalv(UL.data() + sz(k) * sz(n), 1.0 / std::sqrt(lam[sz(k)]), n);
  mm(false, true, n, n, n, 1.0, UL.data(), n, U.data(), n, 0.0, X, n);
  return lam[0];
}

LmpOrbs lmdomorb(const double* S, const double* F, int ld, List list, int n, const std::string& what) {
  LmpOrbs o;
  o.n = o.m = n;
  const Vec Sd = block(S, ld, list, n, list, n);
  o.c.assign(sz(n) * sz(n), 0.0);
  o.smin = lmsmhalf(Sd.data(), o.c.data(), n, what);
  canonicalise(o, block(F, ld, list, n, list, n));
  return o;
}

LmpOrbs lmdomorbr(const double* S, const double* F, int ld, List list, int n, int& dropped) {
  LmpOrbs o;
  o.n = n;
  Vec s, U;
  eigen(block(S, ld, list, n, list, n).data(), n, s, U);
  int drop = 0;
  while (drop < n && s[sz(drop)] < 1.0e-6) ++drop;
  o.m = n - drop;
  o.c.assign(U.begin() + std::ptrdiff_t(sz(drop) * sz(n)), U.end());
  for (int k = 0; k < o.m; ++k) scalv(o.c.data() + sz(k) * sz(n), 1.0 / std::sqrt(s[sz(k + drop)]), n);
  dropped += drop;
  canonicalise(o, block(F, ld, list, n, list, n));
  return o;
}

namespace {

// R (ni x nj) := Ci dT Cj^T, dT(a,b) = -f (Ci^T R Cj)(a,b) / (ei(a) + ej(b) + shift);
// the largest |dT|. Ci: ni x mi, Cj: nj x mj.
double update(Vec& R, const LmpOrbs& oi, const LmpOrbs& oj, double shift, double f, int i, int j,
              const char* routine, const char* what) {
  const int ni = oi.n, mi = oi.m, nj = oj.n, mj = oj.m;
  Vec tmp(sz(mi) * sz(nj)), Rmo(sz(mi) * sz(mj));
  mm(true, false, mi, nj, ni, f, oi.c.data(), ni, R.data(), ni, 0.0, tmp.data(), mi);
  mm(false, false, mi, mj, nj, 1.0, tmp.data(), mi, oj.c.data(), nj, 0.0, Rmo.data(), mi);
  double big = 0.0;
  for (int b = 0; b < mj; ++b)
    for (int a = 0; a < mi; ++a) {
      const double d = oi.eps[sz(a)] + oj.eps[sz(b)] + shift;
      double& x = Rmo[sz(a) + sz(b) * sz(mi)];
      if (d == 0.0) {
        if (x == 0.0) continue;
        fatalerr(1, routine,
                 std::string("A zero orbital-energy denominator in the amplitude update of the ") + what + " " +
                     std::to_string(i) + "," + std::to_string(j),
                 i, j);
      }
      x = -x / d;
      big = std::max(big, std::fabs(x));
    }
  Vec t2(sz(ni) * sz(mj));
  mm(false, false, ni, mj, mi, 1.0, oi.c.data(), ni, Rmo.data(), mi, 0.0, t2.data(), ni);
  mm(false, true, ni, nj, mj, 1.0, t2.data(), ni, oj.c.data(), nj, 0.0, R.data(), ni);
  return big;
}

}  // namespace

double lmupdsq(Vec& R, const LmpOrbs& o, double shift, int i, int j) {
  return update(R, o, o, shift, 1.0, i, j, "lmupdsq", "pair");
}

double pairorbs(Vec& R, const LmpOrbs& oi, const LmpOrbs& oj, double shift, int i, int j) {
  return update(R, oi, oj, shift, 2.0, i, j, "pairorbs", "weak pair");
}

double pairdot4(const double* K, const double* W, int k) { return 2.0 * lmddot(K, W, k); }

void lmaddtr(double* A, int n) {
  Vec t(A, A + sz(n) * sz(n));
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r) A[sz(r) + sz(c) * sz(n)] -= 0.5 * t[sz(c) + sz(r) * sz(n)];
}

double lmddot(const double* x, const double* y, int k) {
  double s = 0.0;
  for (int l = 0; l < k; ++l) s += x[l] * y[l];
  return s;
}

double pener(int p, int i, int j, double* K, const double* T, int n, std::int64_t off) {
  lmaddtr(K, n);
  const int nn = n * n;
  const double d = lmddot(K, T, nn);
  const double e = i == j ? 2.0 * d : 4.0 * d;
  if (e < -0.5 || e > 1.0e-7) {
    put(fmt::ld({"Pair energy absurd:", e}));
    put(fmt::ld({i, j, n, p, off}));
    const auto big = [nn](const double* x) {
      int k = 0;
      for (int l = 1; l < nn; ++l)
        if (std::fabs(x[l]) > std::fabs(x[k])) k = l;
      return k;
    };
    if (nn > 0) {
      const int kt = big(T), kr = big(K);
      put(fmt::ld({"T:", kt + 1, T[kt]}));
      put(fmt::ld({"R:", kr + 1, K[kr]}));
    }
    fatalerr(1, "pener", "energy", i, j);
  }
  return e;
}

void lmsymsgn(double* A, int n, List list, const int* funimg, int op, int s, bool trans) {
  const auto sg = [&](int r) { return funimg[sz(op - 1) + 7 * sz(list[sz(r)] - 1)] < 0 ? -1 : 1; };
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r) A[sz(r) + sz(c) * sz(n)] *= double(s * sg(r) * sg(c));
  if (trans)
    for (int c = 0; c < n; ++c)
      for (int r = 0; r < c; ++r) std::swap(A[sz(r) + sz(c) * sz(n)], A[sz(c) + sz(r) * sz(n)]);
}

std::int64_t lmampdim(std::span<const int> sizes, std::span<const int> pairuniq, std::vector<std::int64_t>& off,
                      int iprint) {
  off.assign(sizes.size(), 0);
  std::int64_t running = 0;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    off[k] = running;
    if (pairuniq[k] >= 1) running += std::int64_t(sizes[k]) * sizes[k];
  }
  if (iprint >= 3) {
    put(fmt::ld({"itst(lpar),uniq(lpar),lpar...."}));
    std::string line;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      line += " " + fmt::I(off[k], 10) + fmt::I(pairuniq[k], 5) + fmt::I(std::int64_t(k + 1), 5);
      if (k % 4 == 3 || k + 1 == sizes.size()) {
        put(line);
        line.clear();
      }
    }
  }
  return running + 1;
}

namespace {

// A run of consecutive places: the first index into the list and its length.
struct Run {
  int first, len;
};

// acc(pf[a] + ld ps[b]) += f T(a, b) for the na x nb block T (leading
// dimension na), four places at a time along each run of pf (0-based);
// each element's product and sum as the scalar x += f t.
XAL_LIST_FORMS(void, add_runs,
               (double* acc, std::size_t ld, const double* T, int na, int nb, const int* pf, const int* ps,
                std::span<const Run> runs, double f),
               (acc, ld, T, na, nb, pf, ps, runs, f)) {
  const Vec4 fv = Vec4{} + f;
  for (int b = 0; b < nb; ++b) {
    double* col = acc + ld * std::size_t(ps[b]);
    const double* t = T + std::size_t(na) * std::size_t(b);
    for (const Run& r : runs) {
      double* x = col + pf[r.first];
      const double* s = t + r.first;
      int k = 0;
      for (; k + 4 <= r.len; k += 4) at4(x + k) = at4(x + k) + fv * at4(s + k);
      for (; k < r.len; ++k) x[k] += f * s[k];
    }
  }
}

// B (n x m) := A^T for the m x n A, by 4 x 4 tiles.
XAL_LIST_FORMS(void, transpose_to, (const double* A, int m, int n, double* B), (A, m, n, B)) {
  const std::size_t lm = sz(m), ln = sz(n);
  const int m4 = m / 4 * 4, n4 = n / 4 * 4;
  for (int c = 0; c < n4; c += 4)
    for (int r = 0; r < m4; r += 4) {
      const double* a = A + sz(r) + lm * sz(c);
      const Vec4 v0 = at4(a), v1 = at4(a + lm), v2 = at4(a + 2 * lm), v3 = at4(a + 3 * lm);
      const Vec4 t0 = __builtin_shufflevector(v0, v1, 0, 4, 2, 6), t1 = __builtin_shufflevector(v0, v1, 1, 5, 3, 7);
      const Vec4 t2 = __builtin_shufflevector(v2, v3, 0, 4, 2, 6), t3 = __builtin_shufflevector(v2, v3, 1, 5, 3, 7);
      double* b = B + sz(c) + ln * sz(r);
      at4(b) = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
      at4(b + ln) = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
      at4(b + 2 * ln) = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
      at4(b + 3 * ln) = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    }
  for (int c = 0; c < n; ++c)
    for (int r = c < n4 ? m4 : 0; r < m; ++r) B[sz(c) + ln * sz(r)] = A[sz(r) + lm * sz(c)];
}

// The amplitudes of the strong pairs: in core at tfuloff, or one record a
// unique pair on the direct-access amplitude files.
struct AmpStore {
  bool core = true;
  Vec tful;
  std::vector<std::int64_t> off;
  std::vector<int> unit, rec;  // by unique number
  std::vector<int> opened;
  Vec tmax;
  int maxdom = 0;

  // the first nn values of unique pair u's record into to (tmax)
  void read_record(int u, std::size_t nn, double* to = nullptr) {
    if (io::read_direct(unit[sz(u - 1)], rec[sz(u - 1)], io::bytes_of_mut(to ? to : tmax.data(), nn)) != 0)
      fatalerr(1, "rdpairrec", "Reading the amplitudes failed on " + io::unit_path(unit[sz(u - 1)]), u);
  }
  void write_record(int u) {
    if (io::write_direct(unit[sz(u - 1)], rec[sz(u - 1)], io::bytes_of(tmax.data(), tmax.size())) != 0)
      fatalerr(1, "lmwrpair", "Writing the amplitudes failed on " + io::unit_path(unit[sz(u - 1)]), u);
  }
  // With the files: copies of the records that a group of pairs reads
  // again (kept), by unique number the slot + 1 (0: none); each write goes
  // to the copy too.
  std::vector<int> slot;
  std::vector<Vec> kept;
  std::vector<int> keptu;
  std::size_t keptwords = 0;
  int group = 0;
  static constexpr std::size_t kKeepWords = std::size_t(1) << 22;

  // pair number q, unique number u
  // The values in place: in core, a kept copy, or read into the record
  // buffer (valid until the next read).
  const double* view(int q, int u, int n) {
    if (core) return tful.data() + off[sz(q - 1)];
    if (const int k = slot[sz(u - 1)]; k != 0) return kept[sz(k - 1)].data();
    read_record(u, sz(n) * sz(n));
    return tmax.data();
  }
  // view(), keeping a copy of a record read while there is room.
  const double* keep_view(int q, int u, int n) {
    const std::size_t nn = sz(n) * sz(n);
    if (core || slot[sz(u - 1)] != 0 || keptwords + nn > kKeepWords) return view(q, u, n);
    if (keptu.size() == kept.size()) kept.emplace_back();
    Vec& c = kept[keptu.size()];
    c.resize(nn);
    read_record(u, nn, c.data());
    keptu.push_back(u);
    slot[sz(u - 1)] = int(keptu.size());
    keptwords += nn;
    return c.data();
  }
  // the kept copies dropped when the group (an orbital) changes
  void regroup(int g) {
    if (g == group) return;
    group = g;
    for (int u : keptu) slot[sz(u - 1)] = 0;
    keptu.clear();
    keptwords = 0;
  }
  Vec get(int q, int u, int n) {
    const double* t = view(q, u, n);
    return Vec(t, t + sz(n) * sz(n));
  }
  void add(int q, int u, const Vec& d, bool fresh) {
    if (core) {
      addvec(d.data(), tful.data() + off[sz(q - 1)], int(d.size()));
      return;
    }
    const int k = slot[sz(u - 1)];
    if (fresh) {
      std::copy(d.begin(), d.end(), tmax.begin());
    } else {
      if (k != 0)
        std::copy(kept[sz(k - 1)].begin(), kept[sz(k - 1)].begin() + std::ptrdiff_t(d.size()), tmax.begin());
      else
        read_record(u, d.size());
      addvec(d.data(), tmax.data(), int(d.size()));
    }
    write_record(u);
    if (k != 0) std::copy(tmax.begin(), tmax.begin() + std::ptrdiff_t(d.size()), kept[sz(k - 1)].begin());
  }
};

// A coupled amplitude block: nr x nc over the functions rows and cols.
struct Blk {
  Vec T;
  std::vector<std::int16_t> rows, cols;
  int nr = 0, nc = 0;
};

struct Iter {
  const LmpIterArgs& a;
  const double *ovl = nullptr, *fck = nullptr, *floc = nullptr, *sds = nullptr;
  Vec eval;
  AmpStore amps;
  // The coupled blocks' sum over the union of their functions (nu x nu),
  // the union place (0-based) of each function (-1 outside), and the work
  // of one block: its places, runs and signed or transposed copy.
  Vec acc;
  int nu = 0;
  std::vector<int> upos, pf, ps;
  std::vector<Run> runs;
  Vec tw, tt;
  Vec wsr, wsc, woxm, wfcs, wfd, wsd, wft;  // work of project() and lmresid()
  double tcoup = 0.0, tmult = 0.0, tres = 0.0, tupd = 0.0, torb = 0.0;
  std::vector<int> rank;      // keep-redundant mode: orbitals by strong number
  std::vector<LmpOrbs> worb;  // the weak-pair domain orbitals by orbital
  Vec wtful;                  // the weak pairs' amplitudes
  std::vector<std::int64_t> woff;  // by weak number

  explicit Iter(const LmpIterArgs& args) : a(args) {}

  std::size_t nb() const { return sz(a.nbas); }
  bool diag(int q) const { return a.ndnum[sz(q - 1)] == 0; }
  int orbi(int q) const { return a.pairorbi[sz(q - 1)]; }
  int orbj(int q) const { return a.pairorbj[sz(q - 1)]; }
  int size(int q) const {
    return diag(q) ? a.domsiz[sz(orbi(q) - 1)] : a.ndsiz[sz(a.ndnum[sz(q - 1)] - 1)];
  }
  List list(int q) const {
    return diag(q) ? a.domlst.subspan(nb() * sz(orbi(q) - 1), nb())
                   : a.ndlst.subspan(nb() * sz(a.ndnum[sz(q - 1)] - 1), nb());
  }
  int wsize(int i) const { return a.wdomsiz[sz(i - 1)]; }
  List wlist(int i) const { return a.wdomlst.subspan(nb() * sz(i - 1), nb()); }
  std::size_t at(int r, int s) const { return sz(r - 1) + sz(a.ncorr) * sz(s - 1); }
  int strong(int r, int s) const {
    if (a.notstrong[at(r, s)] != 0) return 0;
    return a.pairmap[sz(a.pairidx[at(r, s)] - 1)];
  }
  int weak(int r, int s) const { return a.doweak ? a.weaknum[at(r, s)] : 0; }
  double F(int r, int s) const { return floc[at(r, s)]; }
  bool computed(int q) const { return a.pairuniq[sz(q - 1)] >= 1; }
  double shift(int i, int j) const { return -eval[sz(a.ncore + i - 1)] - eval[sz(a.ncore + j - 1)]; }
  double shift(int q) const { return shift(orbi(q), orbj(q)); }

  // image functions of list(1..n) under op
  std::vector<std::int16_t> images(List l, int n, int op) const {
    std::vector<std::int16_t> f(sz(n));
    for (int r = 0; r < n; ++r) f[sz(r)] = std::int16_t(std::abs(a.funimg[sz(op - 1) + 7 * sz(l[sz(r)] - 1)]));
    return f;
  }
  int sign(int f, int op) const { return a.funimg[sz(op - 1) + 7 * sz(f - 1)] < 0 ? -1 : 1; }

  // The stored block of strong pair q (rows on its first orbital) and its
  // functions; an image from its unique pair (gettkl).
  Blk fetch(int q, bool values = true) {
    Blk b;
    const int n = size(q);
    b.nr = b.nc = n;
    if (computed(q)) {
      const List l = list(q);
      b.rows.assign(l.begin(), l.begin() + n);
      if (values) b.T = amps.get(q, a.pairuniq[sz(q - 1)], n);
    } else {
      const int u = -a.pairmult[2 * sz(q - 1)], op = a.pairmult[2 * sz(q - 1) + 1];
      const List lu = list(u);
      b.rows = images(lu, n, op);
      if (values) {
        const int t1 = a.orbimg[sz(orbi(u) - 1) + sz(a.ncorr) * sz(op - 1)];
        const int t2 = a.orbimg[sz(orbj(u) - 1) + sz(a.ncorr) * sz(op - 1)];
        b.T = amps.get(u, a.pairuniq[sz(u - 1)], n);
        lmsymsgn(b.T.data(), n, lu, a.funimg, op, t1 * t2 < 0 ? -1 : 1, !diag(q) && std::abs(t1) != orbi(q));
      }
    }
    b.cols = b.rows;
    return b;
  }

  // The stored block of weak pair w (rows on the larger orbital); an image
  // from its unique pair with the signs of the functions (gettklw).
  Blk fetchw(int w, bool values = true) {
    Blk b;
    const int p = a.nstrong + w;
    const int i = orbi(p), j = orbj(p);
    b.nr = wsize(i);
    b.nc = wsize(j);
    if (computed(p)) {
      b.rows.assign(wlist(i).begin(), wlist(i).begin() + b.nr);
      b.cols.assign(wlist(j).begin(), wlist(j).begin() + b.nc);
      if (values) b.T.assign(wtful.begin() + woff[sz(w - 1)], wtful.begin() + woff[sz(w - 1)] + sz(b.nr) * sz(b.nc));
      return b;
    }
    const int u = -a.pairmult[2 * sz(p - 1)], op = a.pairmult[2 * sz(p - 1) + 1];
    const int c1 = orbi(u), c2 = orbj(u), wu = u - a.nstrong;
    const int t1 = a.orbimg[sz(c1 - 1) + sz(a.ncorr) * sz(op - 1)];
    const int t2 = a.orbimg[sz(c2 - 1) + sz(a.ncorr) * sz(op - 1)];
    const int n1 = wsize(c1), n2 = wsize(c2);
    const std::vector<std::int16_t> r1 = images(wlist(c1), n1, op), r2 = images(wlist(c2), n2, op);
    Vec T;
    if (values) {
      const int s = t1 * t2 < 0 ? -1 : 1;
      T.assign(wtful.begin() + woff[sz(wu - 1)], wtful.begin() + woff[sz(wu - 1)] + sz(n1) * sz(n2));
      const List l1 = wlist(c1), l2 = wlist(c2);
      for (int c = 0; c < n2; ++c)
        for (int r = 0; r < n1; ++r) T[sz(r) + sz(c) * sz(n1)] *= double(s * sign(l1[sz(r)], op) * sign(l2[sz(c)], op));
    }
    if (std::abs(t1) == i) {
      b.nr = n1;
      b.nc = n2;
      b.rows = r1;
      b.cols = r2;
      b.T = std::move(T);
    } else {
      b.nr = n2;
      b.nc = n1;
      b.rows = r2;
      b.cols = r1;
      if (values) {
        b.T.assign(T.size(), 0.0);
        for (int c = 0; c < n2; ++c)
          for (int r = 0; r < n1; ++r) b.T[sz(c) + sz(r) * sz(n2)] = T[sz(r) + sz(c) * sz(n1)];
      }
    }
    return b;
  }

  static void flip(Blk& b) {
    if (!b.T.empty()) {
      Vec t(b.T.size());
      transpose_to(b.T.data(), b.nr, b.nc, t.data());
      b.T = std::move(t);
    }
    std::swap(b.rows, b.cols);
    std::swap(b.nr, b.nc);
  }

  // The coupled block c T(rs) (rows on r): strong, or weak (its block W =
  // 2T, so times 1/2) when weak ones take part (withweak); false when the
  // pair takes no part.
  bool coupled(int r, int s, double c, bool withweak, bool values, Blk& b) {
    double f = c;
    if (const int q = strong(r, s); q != 0) {
      b = fetch(q, values);
    } else if (const int w = withweak ? weak(r, s) : 0; w != 0) {
      b = fetchw(w, values);
      f = 0.5 * c;
    } else {
      return false;
    }
    if (r < s) flip(b);
    if (values) scalv(b.T.data(), f, b.nr * b.nc);
    return true;
  }

  // R (m x n over Di, Dj) += S(Di, rows) X S(cols, Dj) (X nr x nc), and
  // the transpose too when both (then Di = Dj).
  void project(Vec& R, List Di, int m, List Dj, int n, const Vec& X, List rows, int nr, List cols, int nc,
               bool both) {
    const double t0 = cpusecs();
    const double* Sr = block_in(wsr, ovl, a.nbas, Di, m, rows, nr);
    const double* Sc = block_in(wsc, ovl, a.nbas, cols, nc, Dj, n);
    double* oxm = room(woxm, sz(m) * sz(nc));
    double* FCS = room(wfcs, sz(m) * sz(n));
    mm(false, false, m, nc, nr, 1.0, Sr, m, X.data(), nr, 0.0, oxm, m);
    mm(false, false, m, n, nc, 1.0, oxm, m, Sc, nc, 0.0, FCS, m);
    tmult += cpusecs() - t0;
    addvec(FCS, R.data(), m * n);
    if (both) {
      transpose(FCS, m);
      addvec(FCS, R.data(), m * n);
    }
  }

  // The stored block that coupled(r, s) takes when it is a computed pair's
  // own: its values in place (when values), functions and the factor on c.
  // A strong image's block is its unique pair's, times f sgn(r) sgn(c) and
  // transposed when trans, over the image functions.
  struct Stored {
    const double* T = nullptr;
    List rows, cols;
    int nr = 0, nc = 0;
    double f = 1.0;
    bool trans = false;
    std::vector<std::int16_t> img;
    Vec sgn;  // empty for a computed pair
  };
  // 0: the pair takes no part; 1: a block in st; 2: a weak image.
  // keep: the values through keep_view.
  int stored(int r, int s, bool withweak, bool values, Stored& st, bool keep = false) {
    if (const int q = strong(r, s); q != 0) {
      st.f = 1.0;
      st.trans = false;
      st.sgn.clear();
      const int n = size(q);
      st.nr = st.nc = n;
      // the values of computed pair p (q or its image's source)
      const auto values_of = [&](int p) {
        const int u = a.pairuniq[sz(p - 1)];
        return keep ? amps.keep_view(p, u, n) : amps.view(p, u, n);
      };
      if (computed(q)) {
        st.rows = st.cols = list(q);
        if (values) st.T = values_of(q);
        return 1;
      }
      const int u = -a.pairmult[2 * sz(q - 1)], op = a.pairmult[2 * sz(q - 1) + 1];
      const List lu = list(u);
      st.img = images(lu, n, op);
      st.rows = st.cols = st.img;
      if (values) {
        const int t1 = a.orbimg[sz(orbi(u) - 1) + sz(a.ncorr) * sz(op - 1)];
        const int t2 = a.orbimg[sz(orbj(u) - 1) + sz(a.ncorr) * sz(op - 1)];
        st.T = values_of(u);
        st.trans = !diag(q) && std::abs(t1) != orbi(q);
        if (t1 * t2 < 0) st.f = -1.0;
        st.sgn.resize(sz(n));
        for (int x = 0; x < n; ++x) st.sgn[sz(x)] = double(sign(lu[sz(x)], op));
      }
      return 1;
    }
    const int w = withweak ? weak(r, s) : 0;
    if (w == 0) return 0;
    const int p = a.nstrong + w;
    if (!computed(p)) return 2;
    st.nr = wsize(orbi(p));
    st.nc = wsize(orbj(p));
    st.rows = wlist(orbi(p));
    st.cols = wlist(orbj(p));
    st.f = 0.5;
    if (values) st.T = wtful.data() + woff[sz(w - 1)];
    return 1;
  }

  // The union of the functions of the blocks loops first..last take, its
  // places in upos and the sum acc cleared on it.
  std::vector<std::int16_t> loop_union(int i, int j, int first, int last, bool withweak) {
    std::vector<std::int16_t> mark(nb(), 0), uni;
    Blk b;
    Stored st;
    for (int x = (first - 1) * a.ncorr + 1; x <= last * a.ncorr; ++x) {
      const int loop = (x - 1) / a.ncorr + 1, k = x - (loop - 1) * a.ncorr;
      const int r = loop == 1 ? k : i, s = loop == 1 ? j : k;
      if (const int kind = stored(r, s, withweak, false, st); kind == 1) {
        for (int x = 0; x < st.nr; ++x) mark[sz(st.rows[sz(x)] - 1)] = 1;
        for (int x = 0; x < st.nc; ++x) mark[sz(st.cols[sz(x)] - 1)] = 1;
        continue;
      }
      if (!coupled(r, s, 1.0, withweak, false, b)) continue;
      for (std::int16_t x : b.rows) mark[sz(x - 1)] = 1;
      for (std::int16_t x : b.cols) mark[sz(x - 1)] = 1;
    }
    for (int m = 1; m <= a.nbas; ++m)
      if (mark[sz(m - 1)] != 0) uni.push_back(std::int16_t(m));
    nu = int(uni.size());
    for (int x = 0; x < nu; ++x) upos[sz(uni[sz(x)] - 1)] = x;
    acc.assign(sz(nu) * sz(nu), 0.0);
    return uni;
  }
  void clear_union(List uni) {
    for (std::int16_t f : uni) upos[sz(f - 1)] = -1;
  }
  // acc(row, col) += f T(z, y) over the functions rows (z) and cols (y) of
  // the nr x nc block T, or acc(col, row) when trans; sgn (when not empty)
  // the sign of each function, times both.
  void add_block(const double* T, List rows, int nr, List cols, int nc, double f, bool trans,
                 std::span<const double> sgn) {
    const double* src = T;
    if (!sgn.empty()) {
      // the signs are exact, so the copy's product is the scalar one
      tw.resize(sz(nr) * sz(nc));
      for (int y = 0; y < nc; ++y)
        for (int z = 0; z < nr; ++z) tw[sz(z) + sz(y) * sz(nr)] = sgn[sz(y)] * sgn[sz(z)] * T[sz(z) + sz(y) * sz(nr)];
      src = tw.data();
    }
    if (trans) {
      tt.resize(sz(nr) * sz(nc));
      transpose_to(src, nr, nc, tt.data());
      src = tt.data();
    }
    const List fast = trans ? cols : rows, slow = trans ? rows : cols;
    const int na = trans ? nc : nr, nbk = trans ? nr : nc;
    pf.resize(sz(na));
    ps.resize(sz(nbk));
    for (int x = 0; x < na; ++x) pf[sz(x)] = upos[sz(fast[sz(x)] - 1)];
    for (int x = 0; x < nbk; ++x) ps[sz(x)] = upos[sz(slow[sz(x)] - 1)];
    runs.clear();
    for (int x = 0; x < na; ++x)
      if (x > 0 && pf[sz(x)] == pf[sz(x - 1)] + 1)
        ++runs.back().len;
      else
        runs.push_back({x, 1});
    add_runs(acc.data(), sz(nu), src, na, nbk, pf.data(), ps.data(), runs, f);
  }
  void scatter(const Blk& b) { add_block(b.T.data(), b.rows, b.nr, b.cols, b.nc, 1.0, false, {}); }
  // acc += c T(rs) (rows on r) as coupled() then scatter() add it, a
  // computed pair's block read in place (kept when keep); false when the
  // pair takes no part.
  bool scatter_coupled(int r, int s, double c, bool withweak, Blk& b, bool keep) {
    Stored st;
    const int kind = stored(r, s, withweak, true, st, keep);
    if (kind == 0) return false;
    if (kind == 2) {
      coupled(r, s, c, withweak, true, b);
      scatter(b);
      return true;
    }
    // a transposed block has its rows on the columns' functions
    add_block(st.T, st.rows, st.nr, st.cols, st.nc, st.f * c, st.trans != (r < s), st.sgn);
    return true;
  }

  // The coupling terms of the strong pair q over its domain D (n).
  void coupling(Vec& R, int q, List D, int nd) {
    const int i = orbi(q), j = orbj(q), loops = i == j ? 1 : 2;
    Blk b;
    if (a.sinloop) {
      for (int loop = 1; loop <= loops; ++loop)
        for (int k = 1; k <= a.ncorr; ++k) {
          const int r = loop == 1 ? k : i, s = loop == 1 ? j : k;
          const double c = loop == 1 ? -F(i, k) : -F(k, j);
          if (coupled(r, s, c, a.doweak, true, b)) project(R, D, nd, D, nd, b.T, b.rows, b.nr, b.cols, b.nc, i == j);
        }
      return;
    }
    // both sums over one union, projected once
    // the second sum's blocks T(i, k) are the next pairs' (i, j') too
    const std::vector<std::int16_t> uni = loop_union(i, j, 1, loops, a.doweak);
    if (loops == 2) amps.regroup(i);
    for (int loop = 1; loop <= loops; ++loop)
      for (int k = 1; k <= a.ncorr; ++k) {
        const int r = loop == 1 ? k : i, s = loop == 1 ? j : k;
        scatter_coupled(r, s, loop == 1 ? -F(i, k) : -F(k, j), a.doweak, b, loop == 2);
      }
    if (nu > 0) project(R, D, nd, D, nd, acc, uni, nu, uni, nu, i == j);
    clear_union(uni);
  }

  // R(ij) = K + F T S + S T F - sum_k S (F_ik T_kj + F_kj T_ik) S over the
  // pair's domain; K read from the next ".kij" record.
  Vec lmresid(int q, int iter, int kunit) {
    const double t0 = cpusecs();
    const int n = size(q);
    const List D = list(q);
    Vec R(sz(n) * sz(n));
    lmrdrec(R.data(), n * n, kunit);
    // the pair's values in place, used before coupling() reads others
    const double* T = amps.view(q, a.pairuniq[sz(q - 1)], n);
    if (a.unproj) {
      const double* l = block_in(wsd, sds, a.nbas, D, n, D, n);
      mm(false, false, n, n, n, 1.0, l, n, T, n, 1.0, R.data(), n);
      if (a.iprint >= 3) put(fmt::ld({"S D S term of pair", orbi(q), orbj(q)}));
      if (iter <= 5) return R;
    }
    const double* Fd = block_in(wfd, fck, a.nbas, D, n, D, n);
    const double* Sd = block_in(wsd, ovl, a.nbas, D, n, D, n);
    double* FT = room(wft, sz(n) * sz(n));
    mm(false, false, n, n, n, 1.0, Fd, n, T, n, 0.0, FT, n);
    mm(false, false, n, n, n, 1.0, FT, n, Sd, n, 1.0, R.data(), n);
    mm(false, false, n, n, n, 1.0, Sd, n, T, n, 0.0, FT, n);
    mm(false, false, n, n, n, 1.0, FT, n, Fd, n, 1.0, R.data(), n);
    const double tc = cpusecs();
    coupling(R, q, D, n);
    tcoup += cpusecs() - tc;
    tres += cpusecs() - t0;
    return R;
  }

  // The coupling of the weak pair (i, j) to the strong pairs (tcouplw):
  // S(Di,U) (X - X^T/2) S(U,Dj) for each half.
  void tcouplw(Vec& R, int i, int j) {
    const int ni = wsize(i), nj = wsize(j);
    const List Di = wlist(i), Dj = wlist(j);
    Blk b;
    Stored st0;
    for (int loop = 1; loop <= 2; ++loop) {
      const std::vector<std::int16_t> uni = loop_union(i, j, loop, loop, false);
      if (loop == 2) amps.regroup(i);
      for (int k = 1; k <= a.ncorr; ++k) {
        const int r = loop == 1 ? k : i, s = loop == 1 ? j : k;
        const double c = loop == 1 ? -F(i, k) : -F(k, j);
        if (i == j && stored(r, s, false, false, st0) != 0) fatalerr(96, "tcouplw", "error", 0, 0);
        scatter_coupled(r, s, c, false, b, loop == 2);
      }
      clear_union(uni);
      if (nu == 0) continue;
      lmaddtr(acc.data(), nu);
      project(R, Di, ni, Dj, nj, acc, uni, nu, uni, nu, false);
    }
  }

  // The weak pair's residual (pairresid); K read from kunit. With T = W/2
  // and the pair's Fock blocks shifted by -(f_ii + f_jj)/2 S:
  // R = K + F T S + S T F - (f_ii + f_jj) S T S - 1/2 (F T^T S + S T^T F
  // - (f_ii + f_jj) S T^T S)(Di, Dj) + C.
  Vec pairresid(int w, int kunit) {
    const double t0 = cpusecs();
    const int p = a.nstrong + w, i = orbi(p), j = orbj(p);
    const int ni = wsize(i), nj = wsize(j);
    const List Di = wlist(i), Dj = wlist(j);
    Vec R(sz(ni) * sz(nj));
    lmrdrec(R.data(), ni * nj, kunit);
    Vec T(wtful.begin() + woff[sz(w - 1)], wtful.begin() + woff[sz(w - 1)] + sz(ni) * sz(nj));
    scalv(T.data(), 0.5, ni * nj);
    const double h = 0.5 * shift(i, j);
    Vec Fii = block(fck, a.nbas, Di, ni, Di, ni), Sjj = block(ovl, a.nbas, Dj, nj, Dj, nj);
    Vec Sii = block(ovl, a.nbas, Di, ni, Di, ni), Fjj = block(fck, a.nbas, Dj, nj, Dj, nj);
    Vec Fij = block(fck, a.nbas, Di, ni, Dj, nj), Sij = block(ovl, a.nbas, Di, ni, Dj, nj);
    axpyv(Sii.data(), h, Fii.data(), ni * ni);
    axpyv(Sjj.data(), h, Fjj.data(), nj * nj);
    axpyv(Sij.data(), h, Fij.data(), ni * nj);
    Vec X(sz(ni) * sz(nj)), Y(sz(ni) * sz(ni));
    mm(false, false, ni, nj, ni, 1.0, Fii.data(), ni, T.data(), ni, 0.0, X.data(), ni);
    mm(false, false, ni, nj, nj, 1.0, X.data(), ni, Sjj.data(), nj, 1.0, R.data(), ni);
    mm(false, false, ni, nj, ni, 1.0, Sii.data(), ni, T.data(), ni, 0.0, X.data(), ni);
    mm(false, false, ni, nj, nj, 1.0, X.data(), ni, Fjj.data(), nj, 1.0, R.data(), ni);
    mm(false, true, ni, ni, nj, 1.0, Fij.data(), ni, T.data(), ni, 0.0, Y.data(), ni);
    mm(false, false, ni, nj, ni, -0.5, Y.data(), ni, Sij.data(), ni, 1.0, R.data(), ni);
    mm(false, true, ni, ni, nj, 1.0, Sij.data(), ni, T.data(), ni, 0.0, Y.data(), ni);
    mm(false, false, ni, nj, ni, -0.5, Y.data(), ni, Fij.data(), ni, 1.0, R.data(), ni);
    const double tc = cpusecs();
    tcouplw(R, i, j);
    tcoup += cpusecs() - tc;
    tres += cpusecs() - t0;
    return R;
  }
};

std::string pair_line(int i, int j, double e, int mult, double dist) {
  return " " + fmt::I(i, 6) + fmt::I(j, 6) + fmt::F(e, 13, 8) + fmt::X(15) + fmt::I(mult, 3) + fmt::X(2) +
         fmt::F(dist, 7, 4);
}

std::string class_line(double dist, double e) {
  return " Average distance: " + fmt::F(dist, 7, 4) + " energy: " + fmt::F(e, 12, 7);
}

// The iterations' state: the kernels' record, the files and units, the
// order of the records and what one pass hands to the next.
struct Mp2Iter : Iter {
  LmpSeqFiles& kij;
  LmpSeqFiles& orb;
  const int nfiles;
  int maxdom = 0;
  std::vector<int> order;   // the computed strong pairs in the order of their records
  std::vector<int> worder;  // the computed weak pairs likewise
  double dtmax = 0.0, dtmaxw = 0.0;
  bool ampconv = false, once = false, twice = false, last = false, frozen = false;
  double eprev = 0.0, estrong = 0.0, eweak = 0.0, ewprev = 0.0;
  int k = 1;

  explicit Mp2Iter(const LmpIterArgs& args) : Iter(args), kij(*args.kij), orb(*args.orb), nfiles(args.kij->nfiles) {}

  void open_amplitudes();
  void layout();
  void read_energies();
  void first_order();
  void strong_energies(bool printing);
  void weak_energies(bool printing);
  bool energies();
  void sweep();
  LmpIterResult summary();
  void timings() const;

  void close_amps() {
    for (int u : amps.opened) io::close(u, true);
    amps.opened.clear();
  }
  void rewind_all() {
    for (int f = 1; f <= nfiles; ++f) {
      io::rewind(kij.u0 + f);
      io::rewind(orb.u0 + f);
    }
    kij.file = 1;
    kij.words = 0.0;
  }
  int next_file(int n) { return kij.next(n, a.maxkij) - kij.u0; }
};

// The units and files of the amplitudes (past the ".orb" units and any
// unit in use), the matrices of the store.
void Mp2Iter::open_amplitudes() {
  int maxdom1 = 0;
  for (std::int16_t s : a.domsiz) maxdom1 = std::max(maxdom1, int(s));
  maxdom = maxdom1;
  for (std::int16_t s : a.ndsiz) maxdom = std::max(maxdom, int(s));
  const int dbl = getivalf(key::double_);
  const double L = double(maxdom) * double(maxdom) * double(dbl);
  const double total_bytes = L * double(a.munik);
  const int nT = a.ampcore ? 0 : int(1.0 + total_bytes / a.maxtij);
  int W = orb.u0 + nfiles + 1;
  for (bool clash = true; clash && nT <= 11;) {
    clash = false;
    for (int x = 0; x < nT; ++x)
      if (io::is_open(W + x)) {
        W += x + 1;
        clash = true;
        break;
      }
  }
  put(fmt::ld({"kij: ", kij.u0 + 1}));
  put(fmt::ld({"orb: ", orb.u0 + 1}));
  put(fmt::ld({"Tij: ", W}));
  put(fmt::ld({"nfiles=", nfiles}));
  put(fmt::ld({"max local domain: ", maxdom1}));
  put(fmt::ld({"max local domain: ", maxdom}));

  ovl = matview("ovl").data();
  fck = matview("fck").data();
  floc = matview("floc").data();
  if (a.unproj) sds = matview("sds").data();

  AmpStore& st = amps;
  st.core = a.ampcore;
  st.maxdom = maxdom;
  if (a.ampcore) return;
  put(fmt::ld({"munik=", a.munik, std::int64_t(L), dbl, total_bytes}));
  put(fmt::ld({nT, " files needed for amplitudes", W}));
  // the count before any file is opened
  if (nT > 11) {
    put(fmt::ld({nT, " files needed but only 11 allowed"}));
    fatalerr(1, "mp2iter", "too many files", nT);
  }
  const io::OpenSpec spec{io::Status::Unknown, io::Form::Unformatted, io::Access::Direct,
                          std::int64_t(maxdom) * maxdom * std::int64_t(sizeof(double))};
  for (int x = 0; x < nT; ++x) {
    const std::string name = lmp_file_name(a.prefix, ".Tij", x);
    if (io::open(W + x, name, spec) != 0) fatalerr(1, "mp2iter", "Unable to open file " + name);
    st.opened.push_back(W + x);
  }
  const int p = a.munik / nT + 1;
  st.unit.assign(sz(a.munik), 0);
  st.rec.assign(sz(a.munik), 0);
  for (int u = 1; u <= a.munik; ++u) {
    st.unit[sz(u - 1)] = W + (u - 1) / p;
    st.rec[sz(u - 1)] = (u - 1) % p + 1;
  }
  st.tmax.assign(sz(maxdom) * sz(maxdom), 0.0);
  st.slot.assign(sz(a.munik), 0);
}

// The offsets of the strong and weak blocks, the weak pairs' domain
// orbitals, the order of the records.
void Mp2Iter::layout() {
  std::vector<int> sizes(sz(a.nstrong));
  for (int q = 1; q <= a.nstrong; ++q) sizes[sz(q - 1)] = size(q);
  const std::int64_t total = lmampdim(sizes, a.pairuniq, amps.off, a.iprint);
  if (a.iprint >= 2) put(fmt::ld({"tful", total}));
  if (a.ampcore) amps.tful.assign(sz(int(total)), 0.0);
  // the weak pairs: always in core, by weak number
  if (a.doweak) {
    std::int64_t run = 0, weakstore = 0;
    woff.assign(sz(a.nweak), 0);
    for (int w = 1; w <= a.nweak; ++w) {
      const int p = a.nstrong + w;
      woff[sz(w - 1)] = run;
      if (!computed(p)) continue;
      const std::int64_t n = std::int64_t(wsize(orbi(p))) * wsize(orbj(p));
      run += n;
      weakstore += n;
      worder.push_back(w);
    }
    wtful.assign(sz(int(run + 1)), 0.0);
    if (a.iprint >= 2) put(fmt::ld({"Additional storage for weak pairs: ", weakstore}));
    double s = 0.0;
    for (std::int16_t d : a.wdomsiz) s += d;
    const float avg = float(s / double(a.ncorr));
    put(fmt::ld({"Average domains-size for weak pairs:", avg, float(avg * 100.0f / float(a.nbas - a.ncorr - a.ncore)),
                 "% of full"}));
    worb.resize(sz(a.ncorr));
    for (int i = 1; i <= a.ncorr; ++i)
      worb[sz(i - 1)] = lmdomorb(ovl, fck, a.nbas, wlist(i), wsize(i), "the weak pairs of orbital " + std::to_string(i));
  }
  // diagonal pairs first, then the rest
  for (int pass = 0; pass < 2; ++pass)
    for (int q = 1; q <= a.nstrong; ++q)
      if (computed(q) && diag(q) == (pass == 0)) order.push_back(q);
}

// The orbital energies, the work matrix and the domain sizes printed.
void Mp2Iter::read_energies() {
  const int nocc = a.ncore + a.ncorr;
  eval.assign(sz(nocc), 0.0);
  std::vector<double> nr(2);
  REA(nr.data(), 2, 4, "nocc_rhf");
  std::vector<double> e(sz(std::max(nocc, int(nr[0]))));
  REA(e.data(), int(e.size()), 4, "eloc_rhf");
  std::copy_n(e.begin(), nocc, eval.begin());
  upos.assign(sz(a.nbas), -1);
  double s = 0.0;
  for (std::int16_t d : a.domsiz) s += d;
  for (std::int16_t d : a.ndsiz) s += d;
  const float avg = float(s / double(a.ncorr + a.nnd));
  const float pct = float(avg / float(a.nbas - a.ncore - a.ncorr) * 100.0f);
  put(fmt::ld({"Average dimension of local domains: ", avg}));
  put(fmt::ld({pct, " % of full"}));
  io::flush(kOut);
}

// The domain orbitals (to the ".orb" files) and the first-order amplitudes
// of the strong and weak pairs; the table's head.
void Mp2Iter::first_order() {
  rewind_all();
  int dropped = 0;
  rank.assign(sz(a.nstrong), 0);
  const double torb0 = cpusecs();
  // a domain that recurs takes the orbitals of its first pair: the uses
  // left of each recurring list, and the orbitals while some are left
  using Key = std::vector<std::int16_t>;
  const auto key = [&](int q) { return Key(list(q).begin(), list(q).begin() + size(q)); };
  std::map<Key, int> uses;
  for (const int q : order) ++uses[key(q)];
  std::erase_if(uses, [](const auto& u) { return u.second < 2; });
  std::map<Key, LmpOrbs> again;
  for (std::size_t x = 0; x < order.size(); ++x) {
    const int q = order[x], n = size(q);
    const int f = next_file(n);
    const std::string what = "pair " + std::to_string(orbi(q)) + "," + std::to_string(orbj(q));
    const double t0 = cpusecs();
    const double* S = ovl;
    Vec smaq;
    if (a.unproj) {
      Vec sp(sz(a.nbas) * sz(a.nbas + 1) / 2);
      REA(sp.data(), int(sp.size()), 1, "s matrix");
      smaq.assign(sz(a.nbas) * sz(a.nbas), 0.0);
      tri2sq(sp.data(), smaq.data(), 1.0, a.nbas);
      S = smaq.data();
    }
    LmpOrbs o;
    const int ou = a.redremoved ? orb.u0 + f : orb.u0 + nfiles;
    const Key kq = uses.empty() ? Key() : key(q);
    const auto u = uses.find(kq);
    if (const auto g = again.find(kq); g != again.end()) {
      o = g->second;
      if (a.redremoved)
        lmsmwarn(o.smin);
      else
        dropped += o.n - o.m;
      if (--u->second == 0) again.erase(g);
    } else {
      o = a.redremoved ? lmdomorb(S, fck, a.nbas, list(q), n, what) : lmdomorbr(ovl, fck, a.nbas, list(q), n, dropped);
      if (u != uses.end()) {
        again.emplace(kq, o);
        --u->second;
      }
    }
    rank[sz(q - 1)] = o.m;
    lmwrrec(o.c.data(), n * o.m, ou);
    lmwrrec(o.eps.data(), o.m, ou);
    torb += cpusecs() - t0;
    Vec R(sz(n) * sz(n));
    lmrdrec(R.data(), n * n, kij.u0 + f);
    dtmax = std::max(dtmax, lmupdsq(R, o, shift(q), orbi(q), orbj(q)));
    amps.add(q, a.pairuniq[sz(q - 1)], R, true);
    if (a.iprint >= 2 && (x + 1 == order.size() || diag(q) != diag(order[x + 1])))
      put(fmt::ld({"dtmax= ", dtmax}));
  }
  if (a.iprint >= 2) put(fmt::ld({"A total of ", dropped, "redundant basis functions ignored"}));
  for (const int w : worder) {
    const int p = a.nstrong + w, i = orbi(p), j = orbj(p);
    const int ni = wsize(i), nj = wsize(j);
    Vec R(sz(ni) * sz(nj));
    lmrdrec(R.data(), ni * nj, kij.next_words(double(ni) * nj, a.maxkij));
    dtmaxw = std::max(dtmaxw, pairorbs(R, worb[sz(i - 1)], worb[sz(j - 1)], shift(i, j), i, j));
    addvec(R.data(), wtful.data() + woff[sz(w - 1)], ni * nj);
  }
  if (a.iprint >= 2 && a.doweak) put(fmt::ld({"dtmaxw= ", dtmaxw, worder.empty() ? 0 : a.nstrong + worder.back()}));
  put(fmt::ld({"Construction of MO-basis: ", (cpusecs() - torb0) / 60.0, " min."}));
  put(fmt::ld({"Start MP2 - iterations "}));
  put(a.doweak ? " ITER         ESTRONG            EWEAK       DELTAT     DELTATW" : " ITER          EMP2         DELTAT ");
  io::flush(kOut);
}

// The strong pairs' energies into estrong, listed when printing.
void Mp2Iter::strong_energies(bool printing) {
  rewind_all();
  double ediag = 0.0, end = 0.0, rsum = 0.0;
  int ndiag = 0;
  for (std::size_t x = 0; x < order.size(); ++x) {
    const int q = order[x], n = size(q), i = orbi(q), j = orbj(q);
    const int f = next_file(n);
    Vec K(sz(n) * sz(n));
    lmrdrec(K.data(), n * n, kij.u0 + f);
    const Vec T = amps.get(q, a.pairuniq[sz(q - 1)], n);
    const double e = pener(q, i, j, K.data(), T.data(), n, a.ampcore ? amps.off[sz(q - 1)] : 0);
    const int mult = a.pairmult[2 * sz(q - 1)];
    double dist = 0.0;
    if (i != j) dist = 0.529167 / a.rinv[sz(a.pairidx[sz(i - 1) + sz(a.ncorr) * sz(j - 1)] - 1)];
    if (printing) put(pair_line(i, j, e, mult, dist));
    if (i == j) {
      ediag += mult * e;
      ndiag += mult;
    } else {
      end += mult * e;
      if (printing) rsum += mult * dist;
    }
    const bool last_diag = i == j && (x + 1 == order.size() || !diag(order[x + 1]));
    if (printing && last_diag) {
      put(fmt::ld({ndiag, " diagonal pairs"}));
      put(class_line(0.0, ediag));
    }
  }
  if (printing) {
    put(fmt::ld({a.nnd, " nondiagonal strong pairs"}));
    put(class_line(a.nnd > 0 ? rsum / a.nnd : 0.0, end));
  }
  estrong = ediag + end;
}

// The weak pairs' energies into eweak, listed when printing; the weak
// pairs freeze once their sum moves by at most wfreeze.
void Mp2Iter::weak_energies(bool printing) {
  eweak = 0.0;
  if (a.doweak) {
    double wsum = 0.0;
    for (const int w : worder) {
      const int p = a.nstrong + w, i = orbi(p), j = orbj(p);
      const int nn = wsize(i) * wsize(j);
      Vec K(sz(nn));
      lmrdrec(K.data(), nn, kij.next_words(double(nn), a.maxkij));
      const double e = pairdot4(K.data(), wtful.data() + woff[sz(w - 1)], nn);
      const int mult = a.pairmult[2 * sz(p - 1)];
      const double dist = 0.529167 / a.rinv[sz(a.pairidx[at(i, j)] - 1)];
      if (printing) {
        put(pair_line(i, j, e, mult, dist));
        wsum += mult * dist;
      }
      eweak += mult * e;
    }
    if (std::fabs(eweak - ewprev) <= a.wfreeze) frozen = true;
    if (printing) {
      put(fmt::ld({a.nweak, " weak pairs"}));
      put(class_line(a.nweak > 0 ? wsum / a.nweak : 0.0, eweak));
    }
  }
}

// Iteration k's pair energies (listed on the passes that print them) and
// its line of the table; true when the iterations end here.
bool Mp2Iter::energies() {
  const bool printing = ampconv || last || once || a.iprint >= 3;
  if (ampconv || last || once) put("      I    J    PAIR-ENERGY      MULTIPLICITY");
  strong_energies(printing);
  weak_energies(printing);
  const double etot = estrong + eweak;
  if (once && std::fabs(eprev - etot) < 1.0e-6)
    twice = true;
  else if (std::fabs(eprev - etot) < 1.0e-6)
    once = true;
  eprev = etot;
  if (a.doweak)
    put(" " + fmt::I(k, 4) + fmt::X(5) + fmt::F(estrong, 12, 7) + fmt::X(5) + fmt::F(eweak, 12, 7) + fmt::X(5) +
        fmt::F(dtmax, 9, 7) + fmt::X(5) + fmt::F(dtmaxw, 9, 7));
  else
    put(" " + fmt::I(k, 4) + fmt::X(5) + fmt::F(estrong, 12, 7) + fmt::X(5) + fmt::F(dtmax, 9, 7));
  io::flush(kOut);
  return twice || ampconv || last;
}

// The residuals and updates of the strong pairs (each update in place
// before the next pair's residual), then of the weak ones unless frozen.
void Mp2Iter::sweep() {
  rewind_all();
  dtmax = 0.0;
  for (const int q : order) {
    const int n = size(q);
    const int f = next_file(n);
    Vec R = lmresid(q, k, kij.u0 + f);
    const double t0 = cpusecs();
    LmpOrbs o;
    o.n = n;
    o.m = a.redremoved ? n : rank[sz(q - 1)];
    const int ou = a.redremoved ? orb.u0 + f : orb.u0 + nfiles;
    o.c.assign(sz(n) * sz(o.m), 0.0);
    o.eps.assign(sz(o.m), 0.0);
    lmrdrec(o.c.data(), n * o.m, ou);
    lmrdrec(o.eps.data(), o.m, ou);
    dtmax = std::max(dtmax, lmupdsq(R, o, shift(q), orbi(q), orbj(q)));
    amps.add(q, a.pairuniq[sz(q - 1)], R, false);
    tupd += cpusecs() - t0;
  }
  dtmaxw = 0.0;
  if (a.doweak && !frozen)
    for (const int w : worder) {
      const int p = a.nstrong + w, i = orbi(p), j = orbj(p);
      const int ni = wsize(i), nj = wsize(j);
      Vec R = pairresid(w, kij.next_words(double(ni) * nj, a.maxkij));
      const double t0 = cpusecs();
      dtmaxw = std::max(dtmaxw, pairorbs(R, worb[sz(i - 1)], worb[sz(j - 1)], shift(i, j), i, j));
      addvec(R.data(), wtful.data() + woff[sz(w - 1)], ni * nj);
      tupd += cpusecs() - t0;
    }
  if (a.thresh > dtmax && a.thresh > dtmaxw) ampconv = true;
  ewprev = eweak;
  if (k + 1 >= a.maxiter) last = true;
}

// The summary on the output and the log, the convergence lines.
LmpIterResult Mp2Iter::summary() {
  const int iout = getivalf(key::iout), icond = getivalf(key::icond);
  const std::string dash(49, '-');
  const double ecorr = estrong + eweak + a.eneglect;
  io::write_line(iout, dash);
  io::write_line(iout, a.doweak ? "                Final SCF/MP2 results " : "           SCF/MP2 results for strong pairs");
  io::write_line(iout, "");
  io::write_line(iout, "        Total SCF Energy         =" + fmt::F(a.escf, 15, 8));
  io::write_line(iout, dash);
  put(fmt::ld({a.nstrong, " Strong Pairs:"}));
  for (int u : {iout, icond}) io::write_line(u, "        MP2 correlation Energy   =" + fmt::F(estrong, 15, 8));
  if (a.doweak) {
    put(fmt::ld({a.nweak, " Weak Pairs:"}));
    for (int u : {iout, icond}) io::write_line(u, "        Weak pairs:              =" + fmt::F(eweak, 15, 8));
    put(fmt::ld({a.nneglect, " Neglected Pairs:"}));
  } else {
    put(fmt::ld({a.nweak + a.nneglect, " Neglected Pairs:"}));
  }
  for (int u : {iout, icond}) io::write_line(u, "        Neglected Pairs (est.):  =" + fmt::F(a.eneglect, 15, 8));
  io::write_line(iout, dash);
  for (int u : {iout, icond}) io::write_line(u, "        MP2 correlation Energy   =" + fmt::F(ecorr, 15, 8));
  io::write_line(iout, dash);
  for (int u : {iout, icond}) io::write_line(u, "        Total MP2 Energy         =" + fmt::F(a.escf + ecorr, 15, 8));
  io::write_line(iout, dash);
  if (twice && !ampconv) {
    put(fmt::ld({"WARNING: The correlation energy seem to be converged"}));
    put(fmt::ld({"but not the amplitudes"}));
  }
  LmpIterResult res;
  res.estrong = estrong;
  res.eweak = eweak;
  res.ecorr = ecorr;
  res.iterations = k;
  res.converged = ampconv || twice;
  if (res.converged) {
    put(fmt::ld({"Convergence after ", k, "iterations"}));
  } else {
    put(fmt::ld({"No Convergence EMP2=", ecorr}));
    warnmsg("Local MP2", "The local MP2 iterations did not converge in " + std::to_string(a.maxiter) +
                             " iterations: the energy printed is not converged");
  }
  return res;
}

void Mp2Iter::timings() const {
  if (a.iprint >= 2) {
    put(fmt::ld({"time generating orbitals: ", torb / 60.0, " min."}));
    put(fmt::ld({"calculation of coupling terms:", tcoup / 60.0, " min."}));
    put(fmt::ld({"matrix multiplications", tmult / 60.0}));
    put(fmt::ld({"Generation of MP2-residua: ", tres / 60.0, " min."}));
    put(fmt::ld({"Updating of amplitudes: ", tupd / 60.0, " min."}));
  }
  io::flush(kOut);
}

}  // namespace

LmpIterResult mp2iter(const LmpIterArgs& a) {
  Mp2Iter it(a);
  it.open_amplitudes();
  it.layout();
  it.read_energies();
  it.first_order();
  for (;; ++it.k) {
    if (it.energies()) break;
    it.sweep();
  }
  const LmpIterResult res = it.summary();
  it.close_amps();
  it.timings();
  return res;
}

}  // namespace xal
