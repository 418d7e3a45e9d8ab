#include "integrals/fock/cphffock.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "integrals/fock/fock1pass.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "integrals/engine/batch.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/fock/fockcore.h"
#include "integrals/fock/intstore.h"
#include "integrals/fock/storewalk.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"

namespace xal {

namespace {

using Pos = std::int64_t;

// What the kernels of one build read. Offsets into D and F are element
// positions times n3.
struct Kern {
  int n3 = 0;                  // 3 natb
  const int* tri = nullptr;    // tri[i - 1] = i(i - 1)/2
  const int* fnsh = nullptr;   // shell of function i at fnsh[i - 1]
  const double* DM = nullptr;  // ncs x ncs
  std::size_t ncs = 0;
  int nsym = 0;
  const int* sym = nullptr;    // function images, 7 per function
  double xf = 1.0;             // exchange factor: ax for a functional, else 1
  const double* D = nullptr;   // closed D; open DA
  const double* DB = nullptr;
  double* F = nullptr;         // closed F; open FA
  double* FB = nullptr;
};

// Offset of the packed element of functions i and j (1-based).
[[gnu::always_inline]] inline Pos at(const Kern& k, int i, int j) {
  const Pos p = i >= j ? Pos(k.tri[i - 1]) + j - 1 : Pos(k.tri[j - 1]) + i - 1;
  return p * k.n3;
}

// The updates of one value (or image) with Coulomb value c and exchange
// value y at the element offsets of the six pairs.
template <bool Open, bool Exch>
[[gnu::always_inline]] inline void update(const Kern& k, double c, double y, Pos ij, Pos kl,
                                          Pos ik, Pos il, Pos jk, Pos jl) {
  const int n = k.n3;
  const double *D = k.D, *DB = k.DB;
  double *F = k.F, *FB = k.FB;
  // One pass over the columns. Two columns are the same or apart, so an
  // iteration touches value m of each and nothing else: no dependence
  // between iterations (the updates of one element keep their order).
#pragma GCC ivdep
  for (int m = 0; m < n; ++m) {
    if constexpr (Open) {
      const double a = c * (D[kl + m] + DB[kl + m]), b = c * (D[ij + m] + DB[ij + m]);
      F[ij + m] += a;
      FB[ij + m] += a;
      F[kl + m] += b;
      FB[kl + m] += b;
    } else {
      F[ij + m] += c * D[kl + m];
      F[kl + m] += c * D[ij + m];
    }
    if constexpr (Exch) {
      F[ik + m] -= y * D[jl + m];
      F[jl + m] -= y * D[ik + m];
      F[jk + m] -= y * D[il + m];
      F[il + m] -= y * D[jk + m];
      if constexpr (Open) {
        FB[ik + m] -= y * DB[jl + m];
        FB[jl + m] -= y * DB[ik + m];
        FB[jk + m] -= y * DB[il + m];
        FB[il + m] -= y * DB[jk + m];
      }
    }
  }
}

// The images of a kept value x of (i, j, kk, l) under the symmetry
// operations, each with the sign of its four function images.
template <bool Open, bool Exch>
void images(const Kern& k, double c, double y, int i, int j, int kk, int l) {
  const int* si = k.sym + 7 * std::size_t(i - 1);
  const int* sj = k.sym + 7 * std::size_t(j - 1);
  const int* sk = k.sym + 7 * std::size_t(kk - 1);
  const int* sl = k.sym + 7 * std::size_t(l - 1);
  for (int t = 0; t < k.nsym; ++t) {
    int I = si[t], J = sj[t], K = sk[t], L = sl[t];
    double s = 1.0;
    if (I < 0) I = -I, s = -s;
    if (J < 0) J = -J, s = -s;
    if (K < 0) K = -K, s = -s;
    if (L < 0) L = -L, s = -s;
    update<Open, Exch>(k, s * c, s * y, at(k, I, J), at(k, K, L), at(k, I, K), at(k, I, L),
                       at(k, J, K), at(k, J, L));
  }
}

// Screening bound of a quartet from the shells of its first functions:
// six pairs (4 on the Coulomb pairs), or the Coulomb pairs alone.
double bound(const Kern& k, const int* o, bool six) {
  const std::size_t s1 = k.fnsh[o[0]] - 1, s2 = k.fnsh[o[1]] - 1, s3 = k.fnsh[o[2]] - 1,
                    s4 = k.fnsh[o[3]] - 1;
  auto dm = [&](std::size_t a, std::size_t b) { return k.DM[a + k.ncs * b]; };
  const double coul = 4.0 * std::max(dm(s1, s2), dm(s3, s4));
  if (!six) return coul;
  return std::max({coul, dm(s1, s3), dm(s1, s4), dm(s2, s3), dm(s2, s4)});
}

// One quartet: functions o[q] + 1 .. o[q] + n[q], shell 4 fastest, its
// values stride apart from x; a value counts when |x| e > 0.5.
template <bool Open, bool Sym, bool Exch, class T>
void quartet(const Kern& k, const int* o, const int* n, double e, const T* x, std::size_t stride) {
  std::size_t v = 0;
  for (int i = o[0] + 1; i <= o[0] + n[0]; ++i)
    for (int j = o[1] + 1; j <= o[1] + n[1]; ++j) {
      const Pos ij = at(k, i, j);
      for (int kk = o[2] + 1; kk <= o[2] + n[2]; ++kk) {
        const Pos ik = at(k, i, kk), jk = at(k, j, kk);
        for (int l = o[3] + 1; l <= o[3] + n[3]; ++l, v += stride) {
          const double t = double(x[v]);
          if (!(std::abs(t) * e > 0.5)) continue;
          const double c = Open ? t + t : 4.0 * t, y = k.xf * t;
          update<Open, Exch>(k, c, y, ij, at(k, kk, l), ik, at(k, i, l), jk, at(k, j, l));
          if constexpr (Sym) images<Open, Exch>(k, c, y, i, j, kk, l);
        }
      }
    }
}

bool exchange_wanted(int idft, double ax) { return idft == 0 || (idft > 0 && ax != 0.0); }

// The stored contributions in units of thrS to those of thrC.
void rescale(const Kern& k, std::size_t ntri, double thrS, double thrC) {
  if (thrS == thrC) return;
  const double f = thrS / thrC;
  const std::size_t m = std::size_t(k.n3) * ntri;
  for (std::size_t q = 0; q < m; ++q) k.F[q] *= f;
  if (k.FB)
    for (std::size_t q = 0; q < m; ++q) k.FB[q] *= f;
}

// The kernel data of a build or a kernel call.
Kern kern_of(const CphfFockArgs& a, bool open) {
  const TaskPlan& plan = a.plan ? *a.plan : twelcom;
  const int ncf = plan.ncf;
  Kern k;
  k.n3 = 3 * a.natb;
  k.tri = pool_ints(plan.itrioff, std::max(ncf, 1)).data();
  k.fnsh = a.fnsh;
  k.DM = a.DM;
  k.ncs = std::size_t(plan.ncs);
  k.nsym = getivalf(key::nsym);
  if (k.nsym > 0) k.sym = pool_ints(getivalf(key::SymFunPr), 7 * PoolWord(ncf)).data();
  k.xf = a.idft > 0 ? a.ax : 1.0;
  k.D = a.D;
  k.F = a.F;
  if (open) k.DB = a.DB, k.FB = a.FB;
  return k;
}

// fn(open, sym, exch) as compile-time constants, the kernel of the source.
template <class Fn>
void with_kernel(const Kern& k, const CphfFockArgs& a, bool open, CphfSource src, Fn&& fn) {
  const CphfKernel kind = cphf_kernel(open, src, k.nsym, a.idft, a.ax);
  using T = std::true_type;
  using N = std::false_type;
  auto spin = [&](auto S, auto X) { open ? fn(T{}, S, X) : fn(N{}, S, X); };
  if (kind.sym)
    kind.exch ? spin(T{}, T{}) : spin(T{}, N{});
  else
    kind.exch ? spin(N{}, T{}) : spin(N{}, N{});
}

// The three sources: a batch (values x in layout l), the store in memory,
// one record group on disk (values in units of thrS, rescaled at the end).
void batch_pass(const Kern& k, const CphfFockArgs& a, bool open, const BatchLayout& l,
                const double* x) {
  with_kernel(k, a, open, CphfSource::direct, [&](auto O, auto S, auto X) {
    const std::size_t stride = l.stride();
    for_each_part(l, [&](int q, int p, const int* o) {
      quartet<O.value, S.value, X.value>(k, o, l.sizes, bound(k, o, X.value), x + l.first(q, p),
                                         stride);
    });
  });
}

void core_pass(const Kern& k, const CphfFockArgs& a, bool open, const CoreStore& st, int nblks,
               double thrS) {
  with_kernel(k, a, open, CphfSource::core, [&](auto O, auto S, auto X) {
    walk_core_quartets(st, nblks, [&](const int* o, const int* n, const double* x) {
      quartet<O.value, S.value, X.value>(k, o, n, bound(k, o, true), x, 1);
    });
  });
  rescale(k, std::size_t(a.ntri), thrS, a.thrC);
}

void disk_pass(const Kern& k, const CphfFockArgs& a, bool open, const DiskGroup& g,
               double thrS) {
  with_kernel(k, a, open, CphfSource::disk, [&](auto O, auto S, auto X) {
    walk_disk_group(g, a.thrC, [&](const int* o, const int* n, const auto* x) {
      quartet<O.value, S.value, X.value>(k, o, n, bound(k, o, true), x, 1);
    });
  });
  if (g.last) rescale(k, std::size_t(a.ntri), thrS, a.thrC);
}

void build(CphfFockArgs& a, bool open, const char* routine) {
  const double t0 = cpusecs();
  const TaskPlan& plan = a.plan ? *a.plan : twelcom;
  const Kern k = kern_of(a, open);
  PassStats own;
  const Fock1Pass p = fock1_pass_of(a, routine, plan, a.stats ? *a.stats : own, a.scrwd);
  Fock1Sources s;
  s.core = [&](double thrS) { core_pass(k, a, open, core_store(), intstore.nblocks, thrS); };
  s.disk = [&](DiskGroup& g, double thrS) { disk_pass(k, a, open, g, thrS); };
  s.batch = [&](const BatchView& v) { batch_pass(k, a, open, v.layout(1), v.values); };
  double t1 = 0.0;
  if (!fock1_pass(p, s, t1)) return;
  intstats(plan, *p.stats, a.thrC, cpusecs() - t1, t1 - t0, "fock");
}

}  // namespace

void CphfFockC(CphfFockArgs& a) { build(a, false, "CphfFockC"); }
void CphfFockU(CphfFockArgs& a) { build(a, true, "CphfFockU"); }

void cphf_batch_kernel(const CphfFockArgs& a, bool open, const BatchLayout& l, const double* x) {
  batch_pass(kern_of(a, open), a, open, l, x);
}
void cphf_core_kernel(const CphfFockArgs& a, bool open, const CoreStore& st, int nblks,
                      double thrS) {
  core_pass(kern_of(a, open), a, open, st, nblks, thrS);
}
void cphf_disk_kernel(const CphfFockArgs& a, bool open, const DiskGroup& g, double thrS) {
  disk_pass(kern_of(a, open), a, open, g, thrS);
}

void dens1max(const int* atflag, int natb, const double* D, int ntri, double* dmax) {
  const std::size_t n3 = 3 * std::size_t(std::max(natb, 0));
  for (std::size_t p = 0; p < std::size_t(std::max(ntri, 0)); ++p) {
    double m = 0.0;
    for (int at = 0; at < natb; ++at) {
      if (atflag[at] != 0) continue;
      const double* d = D + n3 * p + 3 * std::size_t(at);
      m = std::max({m, std::abs(d[0]), std::abs(d[1]), std::abs(d[2])});
    }
    dmax[p] = m;
  }
}

void dens1maxu(const int* atflag, int natb, const double* DA, const double* DB, int ntri,
               double* dmax) {
  const std::size_t n3 = 3 * std::size_t(std::max(natb, 0));
  for (std::size_t p = 0; p < std::size_t(std::max(ntri, 0)); ++p) {
    double m = 0.0;
    for (int at = 0; at < natb; ++at) {
      if (atflag[at] != 0) continue;
      const std::size_t e = n3 * p + 3 * std::size_t(at);
      for (int c = 0; c < 3; ++c) m = std::max(m, std::abs(DA[e + c]) + std::abs(DB[e + c]));
    }
    dmax[p] = m;
  }
}

CphfKernel cphf_kernel(bool open, CphfSource source, int nsym, int idft, double ax) {
  const bool sym = nsym > 0, exch = exchange_wanted(idft, ax);
  // [source][sym][exch], closed shell; the open-shell names end in U.
  static constexpr std::string_view kNames[3][2][2] = {
      {{"Fock1CoreJC", "Fock1CoreC"}, {"Fock1CoreSymJC", "Fock1CoreSymC"}},
      {{"Fock1DiskJC", "Fock1DiskC"}, {"Fock1DiskJSymC", "Fock1DiskSymC"}},
      {{"CphfCoulC", "CphfCoulExC"}, {"CphfCoulSymC", "CphfCoulExSymC"}}};
  static constexpr std::string_view kOpen[3][2][2] = {
      {{"Fock1CoreJU", "Fock1CoreU"}, {"Fock1CoreSymJU", "Fock1CoreSymU"}},
      {{"Fock1DiskJU", "Fock1DiskU"}, {"Fock1DiskJSymU", "Fock1DiskSymU"}},
      {{"CphfCoulU", "CphfCoulExU"}, {"CphfCoulSymU", "CphfCoulExSymU"}}};
  const auto& t = open ? kOpen : kNames;
  return {t[int(source)][sym][exch], sym, exch};
}

}  // namespace xal
