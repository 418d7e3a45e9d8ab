// The magnetic CPHF: response kernels, the uncoupled densities, the solver.
#include "nmr/nmrcphf.h"

#include <cblas.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfalloc.h"
#include "derivatives/cphf/cphfiter.h"
#include "derivatives/cphf/cphfset.h"
#include "derivatives/force/ldcommon.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/textutil.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/fock/intdisk.h"
#include "integrals/fock/intstore.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "jobfiles/tapes.h"
#include "nmr/nmrrec.h"
#include "vibrations/atomtens.h"
#include "vibrations/respkern.h"

namespace xal {

namespace {

// Computes the first-order densities of a uniform magnetic field from packed antisymmetric Fock
// and overlap matrices, one field component at a time. cphfmagn reads those matrices from units 61
// and 62, has d1const form the uncoupled densities, and then either iterates or takes them as the
// answer. During the iterations cphfiter calls Magn::respond, which builds the Fock response of a
// trial density and turns it into a new density through d1resp. Both routes end in d1uncpl and
// d1tail, where Q1 and Q2 are reused in a fixed order and Q2 finally holds the first-order
// coefficients.
constexpr int kFock1 = 61, kOver1 = 62, kDcon = 65;
using std::size_t;

void put(int iout, std::string_view s) { io::write_lines(iout, s); }

// Takes seconds and gives minutes with two decimals, so cpu = 90 appears as 1.50.
std::string minutes(double cpu, double wall) {
  return fmt::F(cpu / 60.0, 8, 2) + "  Elapsed = " + fmt::F(wall / 60.0, 8, 2) + " min";
}

// U := Q2 Cvirt, the denominators, C1 := Cvirt U^T, D1k := packasym(-f C1 Cocc^T).
void d1tail(double f, int ncf, int nocc, double shift, const double* C, const double* e,
            double* D1k, double* Q1, double* Q2, const double* M) {
  const int nv = ncf - nocc;
  const double* Cv = C + size_t(ncf) * nocc;
  // Without occupied or virtual orbitals there is nothing to mix, so density and coefficients are
  // zero. Returning here also keeps nocc = 0 from reaching BLAS as a leading dimension.
  if (nv == 0 || nocc == 0) {
    std::fill_n(D1k, size_t(ncf) * (ncf + 1) / 2, 0.0);
    std::fill_n(Q2, size_t(ncf) * nocc, 0.0);
    return;
  }
  // Q2 enters as nocc x ncf and is used up here, which frees it for the ncf x nocc coefficients.
  // Q1 likewise holds U first and the full square product later, so these steps cannot be
  // reordered.
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, nocc, nv, ncf, 1.0, Q2, nocc, Cv, ncf,
              0.0, Q1, nocc);
  if (M != nullptr)
    malkdiv(nocc, nv, e, e + nocc, shift, M, Q1);
  else
    DivEDIF(nocc, nv, e, e + nocc, shift, Q1);
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, ncf, nocc, nv, 1.0, Cv, ncf, Q1, nocc, 0.0,
              Q2, ncf);
  // The minus sign fits the square forms, whose lower triangle is -P: expanded again, the density
  // there is +f C1 Cocc^T minus its transpose. Only the first nocc columns of C are read.
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, ncf, ncf, nocc, -f, Q2, ncf, C, ncf, 0.0,
              Q1, ncf);
  packasym(ncf, Q1, D1k);
}

// Q := Cocc^T (square form of P), nocc x ncf; W: ncf^2 scratch.
void occ_rows(int ncf, int nocc, const double* P, const double* C, double* W, double* Q) {
  tri2sq(P, W, -1.0, ncf);
  cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, nocc, ncf, ncf, 1.0, C, ncf, W, ncf, 0.0, Q,
              std::max(nocc, 1));
}

}  // namespace

void malkdiv(int nocc, int nvirt, const double* eocc, const double* evirt, double shift,
             const double* M, double* U) {
  // U and M are stored transposed to each other: with nocc = 2 and nvirt = 3, the pair i = 1, a =
  // 0 is U[1] but M[3]. For energies -0.5 and 0.1, shift 0.1 and M = 0.05 the divisor is -0.75, so
  // a positive shift moves it away from zero.
  for (int a = 0; a < nvirt; ++a)
    for (int i = 0; i < nocc; ++i)
      U[size_t(i) + size_t(a) * nocc] /=
          eocc[i] - evirt[a] - shift - M[size_t(a) + size_t(i) * nvirt];
}

void packasym(int n, const double* M, double* P) {
  // k walks the lower triangle by rows. For n = 2 with M(1,0) = 3 and M(0,1) = 1 the result is 0,
  // 2, 0; the diagonal always cancels.
  size_t k = 0;
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q, ++k) P[k] = M[size_t(p) + size_t(q) * n] - M[size_t(q) + size_t(p) * n];
}

void d1uncpl(double f, int ncf, int nocc, double shift, const double* F1k, const double* S1k,
             const double* C, const double* e, double* D1k, double* Q1, double* Q2, double* Q3,
             const double* M) {
  occ_rows(ncf, nocc, F1k, C, Q1, Q2);
  // The energy-weighted overlap must be subtracted while Q2 still has one row per occupied
  // orbital, before d1tail transforms it. Q3 is touched only here, which is why d1resp can pass
  // null for it.
  if (S1k != nullptr) {
    occ_rows(ncf, nocc, S1k, C, Q1, Q3);
    SubDiagX(nocc, ncf, e, Q3, Q2);
  }
  d1tail(f, ncf, nocc, shift, C, e, D1k, Q1, Q2, M);
}

void d1resp(double f, int ncf, int nocc, double shift, const double* Gk, const double* C,
            const double* e, double* D1k, double* Q1, double* Q2, const double* M) {
  d1uncpl(f, ncf, nocc, shift, Gk, nullptr, C, e, D1k, Q1, Q2, nullptr, M);
}

void d1ovlp(double* T1, double* T2, double* T3, int ncf, const double* D0, const double* S1k,
            double* D1k) {
  const int n = ncf;
  tri2sq(D0, T1, 1.0, n);
  tri2sq(S1k, T2, -1.0, n);
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0, T1, n, T2, n, 0.0, T3, n);
  // T2 gives up the square S1k to receive the final product, whose inputs are T3 and T1 alone. T3
  // is left intact because d1const needs it for the coefficients.
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, n, n, 0.5, T3, n, T1, n, 0.0, T2, n);
  size_t k = 0;
  // The product is antisymmetric and its upper element (q, p) has the sign of the packed form;
  // reading (p, q) would reverse the term.
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q, ++k) D1k[k] += T2[size_t(q) + size_t(p) * n];
}

namespace {

// The orbitals and settings of one magnetic solve.
struct Magn {
  int ncf = 0, nocc = 0, ntri = 0, idft = 0;
  double cx = 0.0, shift = 0.0;
  const double *C = nullptr, *e = nullptr, *D0 = nullptr, *M = nullptr;
  double* c1 = nullptr;  // 3 ncf nocc first-order coefficients (vcd), else null
  const int* inx = nullptr;
  int nsblk = 0;
  int* labels = nullptr;
  // Scratch for respond, empty until cphfmagn sizes it for the coupled solve.
  std::vector<double> Q1, Q2;

  // D := R(G(D)) per component (the Fock step at threshold thrC); with
  // `add` the step's coefficients are added to c1.
  void respond(double* D, double* G, double thrC, bool add) {
    // D is both input and output: the Fock step takes all three components before the loop
    // overwrites them one by one.
    Fock1Sym3(idft, cx, nsblk, bl(), inx, ntri, thrC, 0, D, G, labels);
    for (int k = 0; k < 3; ++k) {
      d1resp(2.0, ncf, nocc, shift, G + size_t(k) * ntri, C, e, D + size_t(k) * ntri, Q1.data(),
             Q2.data(), M);
      // Q2 now holds this component's C1, and c1 already carries the uncoupled part. The solver's
      // final flag arrives as add, so responses of earlier iterates are not piled on top.
      if (add && c1 != nullptr)
        cblas_daxpy(ncf * nocc, 1.0, Q2.data(), 1, c1 + size_t(k) * ncf * nocc, 1);
    }
  }
};

// The uncoupled densities D (3 ntri) and, with c1, their coefficients.
void d1const(const Magn& m, const double* F1, const double* S1, double* D) {
  const int n = m.ncf, nocc = m.nocc, ntri = m.ntri;
  {
    std::vector<double> Q1(size_t(n) * n), Q2(size_t(n) * std::max({nocc, n - nocc, 1})),
        Q3(size_t(n) * std::max(nocc, 1));
    for (int k = 0; k < 3; ++k) {
      d1uncpl(2.0, n, nocc, m.shift, F1 + size_t(k) * ntri, S1 + size_t(k) * ntri, m.C, m.e,
              D + size_t(k) * ntri, Q1.data(), Q2.data(), Q3.data(), m.M);
      if (m.c1 != nullptr) std::copy_n(Q2.data(), size_t(n) * nocc, m.c1 + size_t(k) * n * nocc);
    }
  }
  std::vector<double> T1(size_t(n) * n), T2(T1.size()), T3(T1.size());
  for (int k = 0; k < 3; ++k) {
    d1ovlp(T1.data(), T2.data(), T3.data(), n, m.D0, S1 + size_t(k) * ntri, D + size_t(k) * ntri);
    // With the closed-shell D0 = 2 Cocc Cocc^T and c = 0.25 D0 S1 Cocc, 2 (c Cocc^T - transpose)
    // equals 0.5 D0 S1 D0, the term d1ovlp has just added to the density. T3 must therefore come
    // from the same k.
    if (m.c1 != nullptr && nocc > 0)
      cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, nocc, n, 0.25, T3.data(), n, m.C,
                  n, 1.0, m.c1 + size_t(k) * n * nocc, n);
  }
}

}  // namespace

bool cphfmagn(int idft, double cx, const int* inx) {
  const int iout = modrec.iout;
  const int ncf = twelcom.ncf, ntri = ncf * (ncf + 1) / 2, t3 = 3 * ntri;
  PoolMark mark;
  double noccw[2] = {0.0, 0.0};
  REA(noccw, 1, 4, "nocc_rhf");
  Magn m;
  m.ncf = ncf;
  m.ntri = ntri;
  m.nocc = int(noccw[0]);
  m.idft = idft;
  m.cx = cx;
  m.inx = inx;
  m.C = bl(nmrarrays.lvec);
  m.e = bl(nmrarrays.lval);
  m.D0 = bl(nmrarrays.lden);
  m.shift = getrvalf(key::xlvsh);
  const int malk = ivalexf(key::malk) ? getivalf(key::malk) : 0;
  if (malk != 0) m.M = bl(getivalf(key::imalk));
  std::vector<double> D0c(t3, 0.0), X(t3, 0.0), F1(t3), S1(t3);
  slv_targets().rddirec(kFock1, 1, t3, F1.data());
  slv_targets().rddirec(kOver1, 1, t3, S1.data());
  const bool vcd = ivalexf(key::vcd);
  std::vector<double> c1(vcd ? 3 * size_t(ncf) * m.nocc : 0);
  if (vcd) m.c1 = c1.data();
  {
    PoolWord f = 0;
    // Taking one word and returning it shows the next free pool position. With f = 1001 and ncf =
    // 100, need is 1601; the message subtracts base so that both figures count from the pool's
    // start.
    getmem(1, f);
    relmem(1);
    const PoolWord need = f + 6 * PoolWord(ncf), avail = twelcom.lcore;
    if (need >= avail) {
      int nreq = 0, nmark = 0;
      PoolWord lastw = 0, left = 0, highw = 0, base = 0;
      memstat(nreq, nmark, lastw, left, highw, base);
      put(iout, fmt::ff("(1X,' more memory needed in CPHF : needed=',I5,'  available=',I5)",
                        {need - base, avail - base}));
      fatalerr(1, "CPHF ", "Memory: needed and available ", need - base, avail - base);
    }
  }
  const int ncphf = getivalf(key::ncphf);

  // magnsolv
  const double c0 = cpusecs(), w0 = wallsecs();
  d1const(m, F1.data(), S1.data(), D0c.data());
  slv_targets().wrdirec(kDcon, 1, t3, D0c.data());
  put(iout, "Master CPU time for D1 constant part  = " + minutes(cpusecs() - c0, wallsecs() - w0));
  bool converged = true;
  // An antisymmetric density couples back only through exact exchange. Hartree-Fock enters
  // whatever ncphf says, a functional with cx = 0.2 only when ncphf is 1, and one with cx = 0
  // never.
  if (idft == 0 || (cx != 0.0 && ncphf == 1)) {
    put(iout, "");
    put(iout, std::string(72, '-'));
    put(iout, fmt::ld({" "}));
    put(iout, fmt::ld({"            The CPHF Solver "}));
    m.Q1.resize(size_t(ncf) * ncf);
    m.Q2.resize(size_t(ncf) * std::max({m.nocc, ncf - m.nocc, 1}));
    CphfSettings s = cphf_settings(true);
    const TaskResult tr =
        twoinit(getivalf(key::ictr), nmropts.ncache, nmropts.print, s.thrfinal, 1, 1);
    (void)tr;
    PoolMark lmark;
    int lbl = 0;
    cphfalloc(m.nsblk, lbl);
    m.labels = pool_ints(lbl, std::max(twelcom.maxsize, 1)).data();
    const bool stored = rtrim(twelcom.intmode) != "full-direct";
    if (stored) pstore(m.nsblk, inx, s.thrfinal, m.labels);
    CphfLoop3 loop;
    loop.set = s;
    loop.ntri = ntri;
    loop.final_threshold = nmropts.trsl == 3;
    std::vector<double> V(t3);
    converged = cphfiter(
        loop, [&](double* D, double* G, double thrC, bool final) { m.respond(D, G, thrC, final); },
        V.data(), F1.data(), X.data(), D0c.data());
    if (stored && getivalf(key::indisk) > 0) intfdel();
  } else {
    X = D0c;
  }
  if (vcd) WRI(c1.data(), int(c1.size()), 2, 0, "c1_magn");
  WRI(X.data(), t3, 4, 0, "den1_rhf");
  // The results are written even if the iterations failed, so the caller has to check this flag.
  // The uncoupled route leaves it true.
  return converged;
}

}  // namespace xal
