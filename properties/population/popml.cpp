/*
 * Runs the population module from input card to printed analysis. rdpop stores the options in the
 * job's control file; POPML later sizes the problem, reserves one pool block, carves it into
 * arrays, and lets popmain read the data and call popanal. popread is sensitive to order, because
 * the scratch area and several matrices serve in turn as index lists, orbitals and eigenvectors.
 * The job files share one unit, so each is opened in a scope that closes before the next one
 * opens.
 */
#include "properties/population/popml.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <cblas.h>

#include "basis/basis.h"
#include "basis/setinx.h"
#include "framework/atoms.h"
#include "framework/basfun.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/optcard.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "integrals/onel/symovl.h"
#include "jobfiles/basfiles.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/mosfile.h"

namespace xal {

namespace {

// Shared by all JobFile objects, so two of them may not be alive at once.
constexpr int kUnit = 1;
constexpr long long kMinScratch = 127008;  // the overlap routine's work

// A job file opened on unit 1 for one scope (formatted, old), closed keep.
class JobFile {
 public:
  explicit JobFile(const char* ext) {
    const std::string path = rtrim(getchvalf(key::jobname)) + ext;
    if (io::open(kUnit, path, {io::Status::Old}) != 0)
      fatalerr(2, "POPML", "Unable to open file " + path);
  }
  ~JobFile() { io::close(kUnit); }
  JobFile(const JobFile&) = delete;
  JobFile& operator=(const JobFile&) = delete;
  int ival(std::string_view key) const { return ctl_int(kUnit, key); }
  double rval(std::string_view key) const { return ctl_real(kUnit, key); }
  std::string cval(std::string_view key) const {
    int i = 0;
    double r = 0.0;
    std::string c;
    // Type 3 asks for a character value; the integer and real arguments are only placeholders.
    rdcntrl(kUnit, int(key.size()), key, 3, i, r, c);
    return c;
  }
};

// Transposed, atom-ordered coefficients T (nocc x n) of the first nocc
// columns of C, then D := f T^T T.
void density(int n, int nocc, const int* fmap, const double* C, double* T, double f,
             double* D) {
  if (nocc < 1) {
    std::fill_n(D, std::size_t(n) * n, 0.0);
    return;
  }
  mocolmap(n, nocc, fmap, C, T);
  cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, n, n, nocc, f, T, nocc, T, nocc, 0.0, D,
              n);
}

}  // namespace

namespace pop_card {
enum Word { kPop, kPthr, kPrin, kWords };
constexpr OptTable<kWords> kTable{{.card = "pop", .routine = "rdpop", .first_is_card = true},
    "pop pthrprin", {21, 11, 1}};
}  // namespace pop_card

void rdpop(int inp) {
  using namespace pop_card;
  OptCard<Word, kWords> c;
  c.read(inp, kTable);
  std::string method = c.given(kPop) ? lower(c.text(kPop)).substr(0, 20) : std::string();
  // A word whose first four characters are blank counts as absent and becomes "standard".
  if (rtrim(method.substr(0, std::min<std::size_t>(4, method.size()))).empty()) method = "standard";
  const double thresh = c.given(kPthr) ? c.r(kPthr) : 0.01;
  const int iprint = c.given(kPrin) ? c.i(kPrin) : 2;
  // What the analysis reads, checked before .control is changed: the
  // nuclear charges of a geometry card and the basis file of a basis card.
  need_geometry("Population module", "pop", " (geom alone reads the earlier job's .control and .coord)");
  const std::string basis = rtrim(getchvalf(key::jobname)) + ".basis";
  if (!io::file_exists(basis))
    fatalerr(2, "POPML",
             "Unable to open file " + basis + " - the pop card analyses the orbitals of an scf card in the "
             "basis of a basis card (a semi or ffld step writes no basis file)");
  // The wrcntrl calls below write through the unit this object holds open. Their arguments are the
  // key length, the key and a type: 1 integer, 2 real, 3 text.
  JobFile f(".control");
  wrcntrl(kUnit, 4, "$pop", 3, 0, 0.0, method);
  wrcntrl(kUnit, 7, "$pthrsh", 2, 0, thresh, "");
  wrcntrl(kUnit, 6, "$print", 1, iprint, 0.0, "");
}

PopSizes popsizes() {
  PopSizes z;
  int natoms = 0, ndum1 = 0, ndum2 = 0;
  {
    JobFile f(".control");
    natoms = f.ival("$natoms");
    cntrl_ndummy(kUnit, ndum1, ndum2);
    z.nalpha = f.ival("$nalpha");
    z.nbeta = f.ival("$nbeta");
    z.open = z.nbeta > 0 || f.ival("$multiplicity") != 1;
  }
  // The dummy centres are taken off before the basis is sized, because earlier_basis_sizes works
  // with this atom count.
  z.natoms = natoms - ndum1 - ndum2;
  {
    JobFile f(".basis");  // a missing file stops here
  }
  // Read whole before anything is sized from its counts.
  const BasisSizes b = earlier_basis_sizes(z.natoms, "POPML", 6);
  z.nbf = b.nbf;
  z.nshell = b.nshell;
  z.nprim = b.nprim;
  z.scratch = popscratch(z.nbf);
  return z;
}

// The minimum rules up to nbf = 355, where 355 * 356 = 126380; from 356 on the product, 127092, is
// larger. The cast comes first so that the product cannot overflow an int.
long long popscratch(int nbf) {
  return std::max<long long>((long long)nbf * (nbf + 1), kMinScratch);
}

// Must stay in step with poplayout. The 6 na covers iz, Z, nfa and the three coordinates, the
// single nbf is v, and the four squares are S, Sh, D and W. Integers are counted at one pool word
// each.
long long popml_request(const PopSizes& z) {
  const long long n2 = (long long)z.nbf * z.nbf, na = z.natoms;
  long long r = 12LL * z.nshell + 6 * na + z.nbf + 13LL * z.nprim + na * na + 4 * n2 + z.scratch;
  if (z.open) r += 2 * n2;
  return r;
}

PopArrays poplayout(const PopSizes& z, long long at) {
  const long long start = at;
  const PoolWord n2 = PoolWord(z.nbf) * z.nbf, na = z.natoms;
  PopArrays a;
  // Both helpers move the cursor on by n words, so the order of the calls below fixes the layout.
  auto reals = [&](PoolWord n) {
    double* x = pool_doubles(at, n).data();
    at += n;
    return x;
  };
  auto ints = [&](PoolWord n) {
    int* x = pool_start_ints(at, n).data();
    at += n;
    return x;
  };
  a.iz = ints(na);
  a.Z = reals(na);
  a.xyz = reals(3 * na);
  a.basdat = reals(13 * PoolWord(z.nprim));
  a.inx = ints(12 * PoolWord(z.nshell));
  a.nfa = ints(na);
  a.S = reals(n2);
  a.Sh = reals(n2);
  a.D = reals(n2);
  a.W = reals(n2);
  a.v = reals(z.nbf);
  a.BO = reals(na * na);
  // Db is two n^2 blocks in the request, one of them for the beta
  // orbitals' transposed copy in a UHF read.
  if (z.open) {
    a.Db = reals(n2);
    // Reserves the second block without keeping its address, so that the words used match the
    // request.
    reals(n2);
  }
  // The word index is kept beside the pointer because the same area is carved again as integers
  // later.
  a.scratch_at = at;
  a.scratch = reals(z.scratch);
  a.words = at - start;
  return a;
}

void popread(const PopSizes& z, PopArrays& a) {
  const int n = z.natoms, nbf = z.nbf, ncs = z.nshell;
  // Orbital file names: the base up to its last non-blank, ".mos"/".mob".
  const std::string base =
      rtrim(chvalexf(key::mosfname) ? getchvalf(key::mosfname) : getchvalf(key::jobname));
  const std::string mosname = base + ".mos";
  const std::string mobname = base + ".mob";
  {
    JobFile f(".control");
    a.thresh = f.rval("$pthrsh");
    a.iprint = f.ival("$print");
    a.method = f.cval("$pop").substr(0, 8);
  }
  a.symbols.assign(std::size_t(n), std::string());
  {
    JobFile f(".coord");
    int b[2] = {0, 0};
    RdCoord(kUnit, n, a.symbols, a.xyz, 1, b);
  }
  // Two uses of the scratch as integers must fit: n atom entries plus four per shell, then nbf map
  // entries plus thirteen per shell.
  memneed(z.scratch, std::max<long long>(n + 4LL * ncs, nbf + 13LL * ncs), 5, "POPML");
  int* sint = pool_start_ints(a.scratch_at, z.scratch).data();
  int* shells = sint + n;
  {
    JobFile f(".basis");
    RdBASIS(kUnit, n, a.symbols, a.xyz, {sint, std::size_t(n)}, {shells, 4 * std::size_t(ncs)},
            {a.basdat, 13 * std::size_t(z.nprim)});
  }
  setinx(n, ncs, shells, a.inx);
  basnorm(ncs, a.inx, a.basdat);
  nfunat(n, ncs, shells, a.nfa);
  GetAtNo(n, a.symbols, a.iz);
  nucchrg(n, a.Z);
  // The map overlays the atom and shell lists read from the basis file, so setinx and nfunat must
  // be finished with them by now.
  int* fmap = sint;  // file order -> atom order, left in the scratch
  {
    int* iw1 = sint + nbf;
    int* iw2 = iw1 + ncs;
    reorder(ncs, a.inx, fmap, iw1, iw2, a.iz);
    // Starts on the work arrays of reorder, which are free again once that call has returned.
    int* inx0 = sint + nbf;
    int* perm = inx0 + 12 * ncs;
    SortBAS2(ncs, inx0, perm, fmap, a.inx);
  }
  int kind = 1, status = 0;
  if (pop_choice(a.method, a.iprint).orbitals()) stop_other_orbitals("Population module", mosname);
  ReadMOS(nbf, a.W, nullptr, false, int(mosname.size()), mosname, kind, status);
  if (status != 0) fatalerr(1, "Population module", "MOS File Does Not Exist");
  if (z.open) {
    // No beta electrons: no beta orbitals to read, Db is 0.
    if (z.nbeta > 0) {
      // ReadMOS takes kind by reference, so it is set again before the second read.
      kind = 1;
      ReadMOS(nbf, a.S, nullptr, false, int(mobname.size()), mobname, kind, status);
      if (status != 0) fatalerr(1, "Population module", "MOB File Does Not Exist");
    }
    // S and Sh do not hold overlap data yet: S carries the beta orbitals and Sh the transposed
    // copy. With nbeta = 0 the second call clears Db without looking at S.
    density(nbf, z.nalpha, fmap, a.W, a.Sh, 1.0, a.D);
    density(nbf, z.nbeta, fmap, a.S, a.Sh, 1.0, a.Db);
  } else {
    density(nbf, z.nalpha, fmap, a.W, a.Sh, 2.0, a.D);
  }
  // Overwrites the beta orbitals in S and the function map in the scratch, so both densities have
  // to be complete before this call.
  ovl2bas(0, n, a.S, a.inx, a.inx, 0, 0, a.basdat, a.basdat, nullptr, nullptr, ncs, ncs, nbf, nbf,
          a.scratch);

  // S^1/2 = U diag(sqrt(lambda)) U^T, U in W, U diag(sqrt(lambda)) in the scratch.
  const std::size_t n2 = std::size_t(nbf) * nbf;
  // The solver replaces its input by the eigenvectors, and S itself is still needed for the
  // Mulliken product.
  std::copy_n(a.S, n2, a.W);
  int info = 0;
  eigsym(a.W, nbf, a.Sh, nullptr, a.v, info);
  if (info != 0)
    fatalerr(2, "Population Analysis module", "Unable to Diagonalize Overlap Matrix!");
  // Relies on ascending eigenvalues, the smallest first and the largest last. With a largest value
  // of 5 the smallest must exceed 5e-12, which also keeps the square roots below real.
  const double lmax = nbf > 0 ? a.v[nbf - 1] : 0.0;
  a.sqrt_ok = nbf > 0 && a.v[0] > 1e-12 * lmax;
  if (!a.sqrt_ok) return;
  // The integrals are done with the scratch, and its nbf (nbf + 1) words hold the nbf x nbf
  // product.
  double* US = a.scratch;
  for (int k = 0; k < nbf; ++k) {
    a.v[k] = std::sqrt(a.v[k]);
    for (int i = 0; i < nbf; ++i)
      US[i + std::size_t(k) * nbf] = a.W[i + std::size_t(k) * nbf] * a.v[k];
  }
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, nbf, nbf, nbf, 1.0, US, nbf, a.W, nbf, 0.0,
              a.Sh, nbf);
  // Exactly symmetric, as the lower triangle mirrored.
  for (int j = 0; j < nbf; ++j)
    for (int i = j + 1; i < nbf; ++i)
      a.Sh[j + std::size_t(i) * nbf] = a.Sh[i + std::size_t(j) * nbf];
}

void popmain(const PopSizes& z, PopArrays& a) {
  popread(z, a);
  // The start of the scratch is carved once more, as natoms integers for the list of bond
  // partners.
  popanal(a.method, z.natoms, a.symbols, a.Z, z.nbf, z.nalpha, z.open, a.thresh, a.iprint, a.nfa,
          a.D, a.Db, a.S, a.Sh, a.W, pool_start_ints(a.scratch_at, z.natoms).data(),
          a.v, a.BO, a.sqrt_ok);
}

void POPML(int nfree, double* work) {
  (void)work;  // the block is reserved from the first free word
  const PopSizes z = popsizes();
  const long long need = popml_request(z);
  // The shortage is reported in bytes and capped at the largest int: 300 million words would be
  // 2.4e9 bytes, above 2147483647.
  if ((long long)nfree < need) errstopi(int(std::min(8 * need, (long long)INT32_MAX)), 5, "POPML");
  PoolWord base = 0;
  getmem(need, base);
  PopArrays a = poplayout(z, base);
  // Checks the words actually carved against the request before anything is read into them.
  memneed(need, a.words, 5, "POPML");
  popmain(z, a);
  {
    JobFile f(".control");
    wrcntrl(kUnit, 6, "$print", 1, 1, 0.0, "");
  }
  // Gives back the one block taken by getmem; the pointers in a are dead from here on.
  relmem(1);
}

CardOptions card_options_pop() { return pop_card::kTable.options(); }

}  // namespace xal
