// The shielding set-up and print.
#include "nmr/nmrsetup.h"

#include <cblas.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "derivatives/force/ldcommon.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/setup/settings.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/fileio.h"
#include "jobfiles/symfile.h"
#include "jobfiles/tapes.h"
#include "nmr/giao1e.h"
#include "nmr/nmrorbcon.h"
#include "nmr/nmrrec.h"

namespace xal {

namespace {

constexpr int kUnit = 1;
using std::size_t;

void put(int unit, std::string_view s) { io::write_lines(unit, s); }
const std::string kRule(72, '-');

}  // namespace

// Drops the centres numbered nreal+1 to nreal+ndum1 from the list, in place and in order; n
// becomes the new length. With nreal = 3 and ndum1 = 2, the list 1, 4, 6 becomes 1, 6. Entries
// past n keep stale values, so the caller has to shorten its vector.
void nmrdumm(int nreal, int ndum1, int& n, int* list) {
  int m = 0;
  for (int k = 0; k < n; ++k)
    if (list[k] <= nreal || list[k] > nreal + ndum1) list[m++] = list[k];
  n = m;
}

// Builds three tables indexed by the 1-based atom number, slot 0 unused: rep is the unique atom
// standing for it, op the operation leading there from rep (0 for the atom itself), pos the place
// in the unique list and so in S. Zeros in rep and pos mean the centre has no representative.
// nuniq and unique are extended for the caller as well.
NmrEquiv nmrequiv(int na, int ndum2, int nreal, int& nuniq, std::vector<int>& unique, int ntrans,
                  std::span<const int> images) {
  NmrEquiv e;
  e.rep.assign(size_t(na) + 1, 0);
  e.op.assign(size_t(na) + 1, 0);
  e.pos.assign(size_t(na) + 1, 0);
  // With as many unique atoms as real ones each atom represents itself, and the images are not
  // consulted.
  if (nuniq == nreal) {
    for (int a = 1; a <= na; ++a) e.rep[size_t(a)] = e.pos[size_t(a)] = a;
  } else {
    for (int u = 1; u <= nuniq; ++u) {
      const int a = unique[size_t(u - 1)];
      e.rep[size_t(a)] = a;
      e.pos[size_t(a)] = u;
    }
    // Counts the real atoms assigned so far; both loops end once it reaches nreal.
    int count = nuniq;
    for (int u = 1; u <= nuniq && count < nreal; ++u) {
      const int a = unique[size_t(u - 1)];
      for (int g = 1; g <= ntrans && count < nreal; ++g) {
        // One run of nreal entries per operation: with nreal = 3, the image of atom 1 under
        // operation 2 is at index 3.
        const int b = images[size_t(nreal) * (g - 1) + size_t(a - 1)];
        if (b < 1 || b > nreal) continue;
        // The first operation that reaches an atom is kept; later ones leading to the same atom
        // are ignored, so count rises once per atom.
        if (b != a && e.rep[size_t(b)] == 0) {
          e.rep[size_t(b)] = a;
          e.op[size_t(b)] = g;
          e.pos[size_t(b)] = u;
          ++count;
        }
      }
    }
    // A lower count means some real atom is no image of a unique one and would have no tensor to
    // take over, so the job stops.
    if (count != nreal)
      fatalerr(1, "NMR Chemical Shifts", "Problems making atom/operation equivalence list", count,
               nreal);
  }
  // The last ndum2 centres take no part in symmetry and are appended as unique atoms of their own.
  // With na = 6, ndum2 = 1 and nuniq = 2, centre 6 gets position 3.
  for (int c = na - ndum2 + 1; c <= na; ++c) {
    ++nuniq;
    if (unique.size() < size_t(nuniq)) unique.resize(size_t(nuniq));
    unique[size_t(nuniq - 1)] = c;
    e.rep[size_t(c)] = c;
    e.op[size_t(c)] = 0;
    e.pos[size_t(c)] = nuniq;
  }
  return e;
}

void nmruniq(int iout, std::span<const int> unique) {
  put(iout, fmt::ld({" "}));
  put(iout, fmt::ld({" Symmetry unique atoms :"}));
  put(iout, fmt::ld({" "}));
  std::vector<fmt::FArg> v(unique.begin(), unique.end());
  put(iout, fmt::ff("(15(I3,1X))", std::span<const fmt::FArg>(v)));
}

// Tensors are nine values by rows, so the trace sits at 0, 4 and 8. Mode "blank" prints A
// (diamagnetic) and B (paramagnetic) side by side; "total" and the one-line form used for any
// other mode read A alone, so the caller must have added B to it first.
void nmrtprt(int atom, const double* B, const double* A, int unit, std::string_view mode) {
  const auto rows = [&](std::string_view f, bool both) {
    for (int r = 0; r < 3; ++r) {
      const double* a = A + 3 * r;
      const double* b = B + 3 * r;
      if (both)
        put(unit, fmt::ff(f, {a[0], a[1], a[2], b[0], b[1], b[2]}));
      else
        put(unit, fmt::ff(f, {a[0], a[1], a[2]}));
    }
  };
  if (mode == "blank") {
    put(unit, fmt::ff("('--',10X,'Diamagnetic ',7X,'ATOM ',I2,13X,'Paramagnetic',6X,' --')", {atom}));
    put(unit, kRule);
    rows("(F10.4,2(2X,F10.4),1X,'*',1X,F10.4,2(2X,F10.4))", true);
    put(unit, kRule);
    put(unit, fmt::ff("('- AVERAGE =',F12.5,25X,F12.5,9X,'  -')",
                      {(A[0] + A[4] + A[8]) / 3.0, (B[0] + B[4] + B[8]) / 3.0}));
  } else if (mode == "total") {
    put(unit, kRule);
    put(unit, fmt::ff("('--',18X,' Total shielding for atom no ',I2,18X,' --')", {atom}));
    put(unit, kRule);
    rows("(18X,F10.4,2(2X,F10.4))", false);
    put(unit, kRule);
    put(unit, fmt::ff("('-',' AVERAGE =',18X,F12.5,28X,'  -')", {(A[0] + A[4] + A[8]) / 3.0}));
    put(unit, kRule);
  } else {
    put(unit, fmt::ff("('Isotropic shielding of atom ',I4,' = ',F10.4)",
                      {atom, (A[0] + A[4] + A[8]) / 3.0}));
  }
}

// Prints principal values, direction cosines, average and anisotropy of the listed atoms, in
// ascending atom number whatever the order of the list; a repeated entry prints once. S is changed
// on the way: for a representative atom the total replaces the diamagnetic part.
void nmrprint(int na, double* S, std::span<const std::string> symbols, std::span<const double> ops,
              const NmrEquiv& eq, std::span<const int> list, int iout, int ilog, int print,
              bool converged) {
  // Approximate shieldings: the step did not do all its work (exit status 2).
  if (!converged) step_incomplete("NMR module", "CPHF not converged: shieldings are approximate");
  put(iout, kRule);
  put(iout, "--                     The Total Shielding Tensor                     --");
  put(iout, "--         in principal axes and direction cosines between            --");
  put(iout, "--           molecular and laboratory coordinate systems              --");
  put(iout, kRule);
  put(ilog, kRule);
  put(ilog, std::string(30, ' ') + "NMR SHIELDINGS");
  if (rvalexf(key::xlvsh)) {
    const double s = getrvalf(key::xlvsh);
    if (std::abs(s) > 1e-8) {
      put(iout, fmt::ld({"Level shift=", s}));
      put(ilog, fmt::ld({"Level shift=", s}));
    }
  }
  put(ilog, kRule);
  for (int i = 1; i <= na; ++i) {
    if (std::find(list.begin(), list.end(), i) == list.end()) continue;
    const int u = eq.pos[size_t(i)];
    double* A = S + 9 * size_t(u - 1);
    double* B = S + 9 * size_t(na) + 9 * size_t(u - 1);
    double T[9], W[9], E[3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        T[r + 3 * c] = 0.5 * (A[r + 3 * c] + B[r + 3 * c] + A[c + 3 * r] + B[c + 3 * r]);
    eigql(3, 3, T, E, T);
    // The anisotropy takes E[2] as the largest value and so relies on ascending eigenvalues. For
    // 10, 20, 60 the average is 30 and the anisotropy 60 - 15 = 45.
    const double iso = (E[0] + E[1] + E[2]) / 3.0, aniso = E[2] - 0.5 * (E[0] + E[1]);
    const int g = eq.op[size_t(i)];
    if (g != 0) {
      const double* R = ops.data() + 9 * size_t(g - 1);
      cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, 3, 3, 3, 1.0, R, 3, T, 3, 0.0, W, 3);
      cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, 3, 3, 3, 1.0, W, 3, R, 3, 0.0, T, 3);
    } else {
      // The separate parts have to be printed before the next step merges them.
      if (print > 0) nmrtprt(i, B, A, iout, "blank");
      // A becomes the total and B zero, so A + B stays the same. Equivalent atoms read this same S
      // position, and get the same sum whether they come before or after their representative.
      cblas_daxpy(9, 1.0, B, 1, A, 1);
      std::fill_n(B, 9, 0.0);
      if (print > 0) {
        nmrtprt(i, B, A, iout, "total");
        nmrtprt(i, B, A, ilog, "short");
      }
    }
    const std::string sym = size_t(i) <= symbols.size() ? symbols[size_t(i - 1)] : "";
    put(iout, fmt::ff("('--   Shielding',6X,A2,' Atom ',I4,15X,'Direction Cosines',6X,'--')",
                      {sym, i}));
    put(iout, kRule);
    for (int k = 0; k < 3; ++k)
      put(iout, fmt::ff("('--  ',F13.5,12X,3(F12.7,1X),'  --')",
                        {E[k], T[3 * k], T[3 * k + 1], T[3 * k + 2]}));
    put(iout, fmt::ff("(/,'-- Average =',F12.5,' , Anisotropy=',F12.5,20X,'--')", {iso, aniso}));
    put(iout, kRule);
    put(ilog, fmt::ff("(A2,2X,'Atom=',I4,' Isotropic shielding=',F12.5,' Anisotropy=',F12.5)",
                      {sym, i, iso, aniso}));
  }
  put(ilog, kRule);
}

// Runs the shielding step from the stored densities to the printout. It needs nmrarrays.lden set
// and the first-order density record "den1_rhf" on tape 4. Symmetry reduces the work to unique
// atoms, and nmrprint then serves the listed atoms from their representatives' tensors.
void nmrsetup(const int* inx, bool converged) {
  const int na = twelcom.na, ncf = twelcom.ncf, ncs = twelcom.ncs;
  const int ntri = ncf * (ncf + 1) / 2;
  const int iout = modrec.iout;
  const int ilog = ivalexf(key::icond) ? getivalf(key::icond) : 8;
  PoolMark mark;
  // nmrdens
  const double* D0 = bl(nmrarrays.lden);
  PoolWord iS = 0, ih = 0, id = 0;
  getmem(18 * PoolWord(na), iS);
  getmem(3 * PoolWord(ntri), ih);
  getmem(3 * PoolWord(ntri), id);
  double* S = bl(iS);
  // Cleared once for all atoms, because nmrorbcon adds its diamagnetic sums to what is there.
  std::fill_n(S, 18 * size_t(na), 0.0);
  std::fill_n(bl(ih), 3 * size_t(ntri), 0.0);
  REA(bl(id), 3 * ntri, 4, "den1_rhf");
  const double* xnuc = bl(twelcom.inuc);
  // The gauge origin is stored in the shared record before the integral work starts, as
  // nmrorbcon's integrals take it from there and not from an argument.
  gaugorg(xnuc, na, nmropts.gauge, nmrarrays.origin);

  jfio::open_or_fail(kUnit, jfio::job_file(".sym"), io::Status::Old, "NMR Chemical Shifts");
  const int ntrans = ctl_int(kUnit, "$ntrans");
  jfio::close(kUnit);
  int ndum1 = 0, ndum2 = 0;
  jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, "NMR Chemical Shifts");
  cntrl_ndummy(kUnit, ndum1, ndum2);
  jfio::close(kUnit);
  // Centres are numbered with the real atoms first, then the ndum1 group, then the ndum2 group;
  // nmrdumm and nmrequiv depend on this order.
  const int nreal = na - ndum1 - ndum2;

  // One operation means the identity alone, so the run goes without symmetry and the tables keep a
  // minimal size.
  const bool sym = ntrans != 1;
  std::vector<int> unique(size_t(na), 0), images(sym ? size_t(na) * ntrans : 1, 0);
  std::vector<double> ops(sym ? 9 * size_t(ntrans) : 9, 0.0);
  if (!sym) ops = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double R[9];
  std::string group;
  int n = nreal, t = 0, f = 0, nuniq = 0;
  RdSYM(sym, n, R, group, t, f, nuniq, unique, ops, images);
  // Without symmetry the unique list is simply the real atoms in order.
  if (!sym)
    for (int a = 1; a <= nreal; ++a) unique[size_t(a - 1)] = a;
  std::vector<int> list(nmropts.atoms.begin(), nmropts.atoms.begin() + nmropts.natoms);
  int nlist = int(list.size());
  if (ndum1 > 0) {
    // Only the ndum1 group is removed; centres of the ndum2 group stay in the list and get
    // shieldings like atoms.
    nmrdumm(nreal, ndum1, nlist, list.data());
    list.resize(size_t(nlist));
  }
  // This call may lengthen the unique list and raise nuniq, so the printout and the loop below
  // must come after it.
  const NmrEquiv eq = nmrequiv(na, ndum2, nreal, nuniq, unique, ntrans, images);
  if (ntrans > 1) nmruniq(iout, std::span<const int>(unique.data(), size_t(nuniq)));

  // The order matters: slvnmra with the density first, then one slvnmrc for each wanted unique
  // atom, then slvnmrb with S; S is not read for printing before that.
  slvnmra(D0);
  const double c0 = cpusecs(), w0 = wallsecs();
  for (int u = 1; u <= nuniq; ++u) {
    const int a = unique[size_t(u - 1)];
    bool wanted = false;
    // A unique atom is computed when any listed atom is represented by it: if atom 3 alone is
    // listed and rep[3] is 1, atom 1 is computed. The range test comes first because it protects
    // the table lookup.
    for (int b : list) wanted |= b >= 1 && b <= na && eq.rep[size_t(b)] == a;
    if (!wanted) continue;
    NmrOrbconArgs o;
    o.na = na;
    o.inx = inx;
    o.iprint = nmropts.print;
    o.iout = iout;
    o.basdat = bl(twelcom.ibas);
    o.xnuc = xnuc;
    o.ncs = ncs;
    o.ncf = ncf;
    o.ntri = ntri;
    o.natoms = nlist;
    o.D0 = D0;
    o.D1 = bl(id);
    o.S = S;
    o.h01 = bl(ih);
    o.u = u;
    o.a = a;
    // The partition needs pool positions as well as the pointers above; both must refer to the
    // same areas.
    o.id1 = id;
    o.ih01 = ih;
    slvnmrc(o);
  }
  slvnmrb(S);
  slvflag(0);
  put(iout, "Master CPU time for GIAO 1e integrals = " + fmt::F((cpusecs() - c0) / 60.0, 8, 2) +
                "  Elapsed = " + fmt::F((wallsecs() - w0) / 60.0, 8, 2) + " min");
  put(iout, "");

  // Symbols from .coord, upper case, two characters.
  std::vector<std::string> symbols(static_cast<size_t>(na));
  {
    const size_t nc = size_t(na);
    std::vector<double> xyz(3 * nc), q(nc), m(nc);
    int b0[1] = {0};
    jfio::open_or_fail(kUnit, jfio::job_file(".coord"), io::Status::Old, "NMR Chemical Shifts");
    RdCoordF(kUnit, na, symbols, xyz.data(), -1, b0, q.data(), m.data());
    jfio::close(kUnit);
    for (std::string& s : symbols) {
      // Padding to two characters keeps one-letter symbols aligned in the A2 fields.
      s.resize(2, ' ');
      for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    }
  }
  nmrprint(na, S, symbols, ops, eq, list, iout, ilog, nmropts.print, converged);
}

}  // namespace xal
