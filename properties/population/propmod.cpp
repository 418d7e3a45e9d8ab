// The "prop" card and the module of the properties at the nuclei.
#include "properties/population/propmod.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/setinx.h"
#include "dft/becke.h"
#include "dft/carve.h"
#include "dft/dftmem.h"
#include "dft/lebedev.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/numeric.h"
#include "framework/optcard.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/basfiles.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/jobscope.h"
#include "jobfiles/mosfile.h"
#include "jobfiles/resultsec.h"
#include "jobfiles/symfile.h"
#include "properties/population/nucprop.h"
#include "properties/population/propsym.h"

namespace xal {

namespace {

// Every job file here opens on this one unit, so two JobFile scopes must not overlap. The bare
// blocks in PROPERTY and PropRun end one scope before the next file opens.
constexpr int kUnit = 1;
constexpr const char* kCardModule = "PROPERTY Module";
constexpr const char* kModule = "Properties module";

std::string g_word(20, ' ');

// A job file opened on unit 1 for one scope.
class JobFile : public JobFileScope {
 public:
  JobFile(const char* ext, const char* routine) : JobFileScope(kUnit, ext, routine) {}
};

// Cuts as well as pads: a string longer than 20 characters loses its tail.
std::string pad20(std::string s) {
  s.resize(20, ' ');
  return s;
}

// nsym of the store put back when the field-gradient step ends, also when
// a kernel stops.
class NsymRestore {
 public:
  // The constructor notes whether nsym was in the store at all, because 0 is also a legal stored
  // value and could not mark an absent one.
  NsymRestore() : had_(ivalexf(key::nsym)), nsym_(had_ ? getivalf(key::nsym) : 0) {}
  ~NsymRestore() {
    if (had_) setival(key::nsym, nsym_);
  }
  // A copy would write nsym back a second time, at the end of its own life, so copying is ruled
  // out.
  NsymRestore(const NsymRestore&) = delete;
  NsymRestore& operator=(const NsymRestore&) = delete;

 private:
  // Must stay declared before nsym_: members are initialised in declaration order and the
  // initialiser of nsym_ reads had_.
  bool had_;
  int nsym_;
};

// The second write is skipped when both units are the same, which would print each line twice, or
// when the icon unit is not open.
void both(int iout, int icon, const std::string& line) {
  io::write_line(iout, line);
  if (icon != iout && io::is_open(icon)) io::write_line(icon, line);
}

// Pads before cutting, so short symbols keep the columns aligned: atom 7 with symbol H gives "   7
// H   ", nine characters.
std::string atom_label(int a, const std::string& sym) {
  return fmt::I(a, 4) + " " + fmt::A(pad20(sym).substr(0, 4), 4);
}

}  // namespace

std::string& prop_word() { return g_word; }
void prop_module_reset() { g_word.assign(20, ' '); }

// ---------------------------------------------------------------- card

namespace prop_card {
// The order is that of the four-character slots in the word string of kTable and of its list of
// type codes. A new word has to go into all three at the same position; "efg " carries a blank to
// fill its slot.
enum Word { kProp, kSpin, kEfg, kThre, kFact, kRadf, kLmax, kNrad, kNang, kPrin, kWords };
// The $prop_grid line holds fact and radf as F7.4 (a value below its last
// decimal would read back as 0).
constexpr OptionRange kRanges[] = {
    {"fact", 0, 0.0001, 99.9999, "radial grid factor, F7.4 on $prop_grid"},
    {"radf", 0, 0.0001, 99.9999, "radial scale factor, F7.4 on $prop_grid"},
    {"nrad", 0, 0.0, 400.0, "radial points, 0 by row"},
    {"nang", 0, 0.0, 7.0, "angular grid level, 0 by row"},
};
constexpr OptTable<kWords> kTable{{.card = "prop", .routine = "PROPERTY Module", .first_is_card = true},
                                  "propspinefg threfactradflmaxnradnangprin",
                                  {21, 0, 0, 11, 11, 11, 1, 1, 1, 1}, kRanges};
}  // namespace prop_card

CardOptions card_options_prop() { return prop_card::kTable.options(); }

// Everything that can refuse the card comes before the first write, so a refused card leaves both
// the kept word and .control as they were.
void rdprop(int inp) {
  using namespace prop_card;
  OptCard<Word, kWords> c;
  c.read(inp, kTable);
  // These starting values are repeated in PROPERTY and in PropmainArgs; change them together.
  double fact = 1.25, radf = 0.35;
  int lmax = 4, nrad = 0, nang = 0, iprint = 1;
  c.take(kFact, fact);
  c.take(kRadf, radf);
  c.take(kLmax, lmax);
  c.take(kNrad, nrad);
  c.take(kNang, nang);
  c.take(kPrin, iprint);
  const bool spin = c.given(kSpin), efg = c.given(kEfg);
  // With neither spin nor efg on the card, the word kept from an earlier card stays in force and
  // is written again.
  std::string word = g_word;
  if (spin && efg) word = pad20("spin   efg");
  else if (spin) word = pad20("spin");
  else if (efg) word = pad20("efg");
  // The kernels divide by the radial factors and size their arrays by lmax.
  if (lmax < 0) option_refused(kCardModule, "prop", "lmax", std::to_string(lmax) + " is below 0");
  // Written as !(v > 0.0) rather than v <= 0.0 so that a NaN is refused too.
  for (const auto& [w, v] : {std::pair{"fact", fact}, std::pair{"radf", radf}})
    if (!(v > 0.0))
      option_refused(kCardModule, "prop", w, option_value_text(v) + " must be above 0");
  // The module reads the nuclear charges of a geometry card and the basis
  // tables of a basis card of this job: checked before .control changes.
  need_geometry(kCardModule, "prop");
  need_basis(kCardModule, "prop", " (it reads the basis tables of this job, not an earlier job's basis file)");
  g_word = word;
  JobFile f(".control", kCardModule);
  wrcntrl(kUnit, 5, "$prop", 3, 0, 0.0, word);
  WrPGRID(kUnit, fact, radf, lmax, nrad, nang);
  wrcntrl(kUnit, 6, "$print", 1, iprint, 0.0, "");
}

// ---------------------------------------------------------------- module

void PROPERTY(int nfree, double* /*work*/) {
  // The sizes come from the job files and not from the card, so the module works from what
  // .control, .sym and .basis hold when it runs.
  int natoms = 0, nd1 = 0, nd2 = 0, mult = 1, na = 0, nb = 0, lmax = 4, nrad = 0, nang = 0;
  double fact = 1.25, radf = 0.35;
  {
    JobFile f(".control", "PROPERTY");
    natoms = f.ival("$natoms");
    cntrl_ndummy(kUnit, nd1, nd2);
    mult = f.ival("$multiplicity");
    na = f.ival("$nalpha");
    nb = f.ival("$nbeta");
    RdPGRID(kUnit, fact, radf, lmax, nrad, nang);
  }
  int nt = 0;
  {
    JobFile f(".sym", "PROPERTY");
    nt = f.ival("$ntrans");
  }
  {
    JobFile f(".basis", "PROPERTY");  // a missing file stops here
  }
  // Both counts from cntrl_ndummy come off the total, and N is the only atom count used from here
  // on: 12 atoms with counts 1 and 2 give N = 9.
  const int N = natoms - nd1 - nd2;
  // Read whole before anything is sized from its counts.
  const BasisSizes sizes = earlier_basis_sizes(N, "PROPERTY", 9);
  const int nbf = sizes.nbf, ns = sizes.nshell, np = sizes.nprim;
  const int nps = getivalf(key::nsh);
  // A singlet counts as closed only without beta orbitals of its own. Multiplicity 1 with nalpha =
  // nbeta = 5 takes the open path, with beta and spin arrays.
  const bool closed = mult == 1 && nb == 0;
  const bool open = !closed;
  // The radial arrays get at least 400 points, the card's upper limit for nrad, so they also hold
  // a grid whose size is left open by nrad = 0. All sizes are long long because products such as
  // nbf * nbf can pass the int range.
  const long long L = std::max(lmax, 0), R = std::max(nrad, 400);
  // Size of one harmonic table Y(l, m), unused corners included: lmax = 4 gives 5 * 9 = 45 words.
  const long long nang_work = (L + 1) * (2 * L + 1);
  const long long n = N, f = nbf;
  // The leading nbf * nbf + nbf words serve read_orbitals as coefficient matrix and first work
  // vector; the part sized by the shells follows them.
  long long nscr = f * f + f + 13LL * ns + 5 * n;
  if (open) nscr += f + 3LL * nb + 3;
  // The terms stand in the order of the carves below, one for each array. An array that is added,
  // dropped or resized must change in both places, or the count passed to memneed no longer agrees
  // with T.
  const long long T = 2 * n + (open ? 2 * n : 0) + 9 * n + n + n + 3 * n + n + 9LL * nt +
                      nt * n + 13LL * np + 12LL * ns + f * na + 7LL * na +
                      (open ? f * nb + 7LL * nb : 0) + ns + nps + n * n + n + n * n + 2 * R +
                      3 * kLebTotal + kLebTotal + nang_work + na * nang_work +
                      (open ? nb * nang_work : 0) + nscr;
  // T counts words of 8 bytes and the message takes an int, hence the cap: 300 million words would
  // be 2,400,000,000 bytes, above INT_MAX. The test comes before getmem, so nothing is reserved
  // when it stops.
  if (T > nfree) errstopi(int(std::min<long long>(8 * T, INT_MAX)), 8, "PROPERTY");

  PoolWord at = 0;
  getmem(T, at);
  PoolCarve c(at);
  PropmainArgs a;
  a.natoms = N;
  a.nbf = nbf;
  a.nshell = ns;
  a.nprim = np;
  a.nps = nps;
  a.ntrans = nt;
  a.nalpha = na;
  a.nbeta = nb;
  a.closed = closed;
  a.fact = fact;
  a.radf = radf;
  a.lmax = lmax;
  a.nrad = nrad;
  a.nang = nang;
  a.nscratch = nscr;
  a.charge = c.reals(2 * n);
  // For a closed shell spin, cb, charb and projb stay null, and their words are missing from T as
  // well. Code that touches them must test for the open case first.
  if (open) a.spin = c.reals(2 * n);
  a.efg = c.reals(9 * n);
  a.ian = c.ints(n);
  a.zq = c.reals(n);
  a.xyz = c.reals(3 * n);
  a.unique = c.ints(n);
  a.rot = c.reals(9LL * nt);
  a.images = c.ints(nt * n);
  a.basdat = c.reals(13LL * np);
  a.inx = c.ints(12LL * ns);
  a.ca = c.reals(f * na);
  a.chara = c.ints(7LL * na);
  if (open) {
    a.cb = c.reals(f * nb);
    a.charb = c.ints(7LL * nb);
  }
  a.expmin = c.reals(ns);
  a.prinorm = c.reals(nps);
  a.aij = c.reals(n * n);
  a.rmin = c.reals(n);
  a.rdist = c.reals(n * n);
  a.rr = c.reals(R);
  a.wr = c.reals(R);
  a.xleb = c.reals(3 * kLebTotal);
  a.wleb = c.reals(kLebTotal);
  a.ylm = c.reals(nang_work);
  a.proja = c.reals(na * nang_work);
  if (open) a.projb = c.reals(nb * nang_work);
  a.scratch = c.reals(nscr);
  // Compares the plan with the words really carved, before the body writes into any of the arrays.
  memneed(T, c.at() - at, 8, "PROPMAIN");
  slvprop(a);
  // Gives back the one getmem request above; every array in a points into it and is dead from here
  // on.
  relmem(1);
}

namespace {

// One run of the module body: the counts, files, requests and symmetry data
// the stages hand on.
struct PropRun {
  explicit PropRun(PropmainArgs& args);

  void orbital_files();
  void read_symmetry();
  void read_requests();
  void print_title() const;
  void molecule_and_basis();
  void symmetry_record();
  void read_orbitals();
  void integration_data() const;
  void densities() const;
  void print_densities() const;
  void field_gradients() const;
  void print_field_gradients() const;

  NucMolecule molecule() const { return {N, a.xyz, a.ian, a.zq}; }
  NucBasis basis() const { return {nbf, ns, a.basdat, a.inx, a.prinorm, a.expmin}; }
  NucOptions options() const;
  NucGrid grid() const { return {a.rdist, a.aij, a.xleb, a.wleb, a.rr, a.wr}; }
  // Takes a 0-based index and prints the 1-based atom number. The symbols are filled in
  // molecule_and_basis, so it must not be called earlier.
  std::string label(int i) const { return atom_label(i + 1, symbols[std::size_t(i)]); }

  PropmainArgs& a;
  const int iout, icon;
  const double thresh = 1.0e-12;
  const int nbf, ns, na, nb;
  const bool open;
  int N;
  std::string mos, mob;
  std::string group;
  int nuniq = 0, nt = 0;
  bool grid_group = false;
  int iprint = 1;
  std::string word;
  bool want_spin = false, want_efg = false;
  std::vector<std::string> symbols;
  int ngener0 = 0, nsym0 = 0;
  // Views into pool tables that this struct does not own. They stay null unless the store holds
  // nsym of at least 1.
  const int* codes = nullptr;
  const int* nupr = nullptr;
  const int* symf = nullptr;
  // use_group says that the group and the stored operations allow the use of symmetry; pass says
  // that the orbitals do too. densities needs both.
  bool use_group = false, pass = false;
};

// For a closed shell nb is set to 0 whatever the arguments say, which keeps read_orbitals from
// looking for a beta file.
PropRun::PropRun(PropmainArgs& args)
    : a(args),
      iout(getivalf(key::iout)),
      icon(getivalf(key::icon)),
      nbf(args.nbf),
      ns(args.nshell),
      na(args.nalpha),
      nb(args.closed ? 0 : args.nbeta),
      open(!args.closed),
      N(args.natoms) {}

NucOptions PropRun::options() const {
  NucOptions opt;
  opt.iprint = iprint;
  opt.nrad = a.nrad;
  opt.nang = a.nang;
  opt.lmax = a.lmax;
  opt.fact = a.fact;
  opt.radf = a.radf;
  opt.thresh = thresh;
  return opt;
}

// 2. Orbital files: ".mos" appended; the beta name ends in "b".
void PropRun::orbital_files() {
  // A name stored under mosfname wins over the job name. Trailing blanks go first, or they would
  // end up between the name and its extension.
  const std::string base =
      chvalexf(key::mosfname) ? rtrim(getchvalf(key::mosfname)) : rtrim(getchvalf(key::jobname));
  mos = base + ".mos";
  mob = mos;
  // Only the last letter changes: "job.mos" becomes "job.mob".
  mob.back() = 'b';
}

// 3. Symmetry file: unique atoms and images only with operations.
void PropRun::read_symmetry() {
  nuniq = N;
  nt = std::max(a.ntrans, 0);
  {
    int n = N, t = 0, fdeg = 0;
    double Rm[9];
    // The count includes the identity, so nt = 1 means no symmetry and the tables of the file are
    // not asked for.
    const bool usesym = nt > 1;
    RdSYM(usesym, n, Rm, group, t, fdeg, nuniq, {a.unique, std::size_t(N)},
          {a.rot, 9 * std::size_t(nt)}, {a.images, std::size_t(nt) * std::size_t(N)});
    // The arrays were sized with N, so a different count on .sym would not fit them and ends the
    // run.
    if (n != N) fatalerr(1, kCardModule, "Atom count on .sym differs from .control", n, N);
    if (!usesym) {
      nuniq = N;
      // Without operations each atom stands for itself, so loops over the unique atoms visit all
      // of them.
      for (int i = 0; i < N; ++i) a.unique[i] = i + 1;
    }
  }
  group = rtrim(group);
  // These are the point groups beyond c1 whose operations only flip signs of coordinates, which is
  // what the codes 1 to 7 in propsym can describe. A group with a threefold axis, such as c3v,
  // leaves grid_group false.
  grid_group = group == "cs" || group == "ci" || group == "c2" || group == "c2v" ||
               group == "c2h" || group == "d2" || group == "d2h";
}

// 4. Print level and the properties word.
void PropRun::read_requests() {
  {
    JobFile f(".control", "PROPMAIN");
    iprint = f.ival("$print");
    // Padding keeps the compares at fixed columns, and the substr calls in print_title, inside the
    // string even when the file holds a short word.
    word = pad20(f.cval("$prop"));
  }
  want_spin = word.compare(0, 4, "spin") == 0;
  want_efg = word.compare(0, 3, "efg") == 0 || word.compare(4, 3, "efg") == 0;
}

// 5. Title and settings.
void PropRun::print_title() const {
  both(iout, icon, "");
  both(iout, icon, std::string(26, ' ') + "** NUCLEAR PROPERTIES **");
  if (iprint >= 2) {
    io::write_line(iout, fmt::ld({" Rassolov/Chipman radial factor: ", a.radf}));
    io::write_line(iout, fmt::ld({" maximum angular order (LMax):    ", a.lmax}));
    io::write_line(iout, fmt::ld({" radial grid factor:             ", a.fact}));
    io::write_line(iout, fmt::ld({" properties to be computed:  ", word.substr(0, 4), "  ",
                                  word.substr(4, 3)}));
  }
}

// 6. - 7. Molecule and basis; shell table, normalisation, atomic numbers,
// charges, standard order.
void PropRun::molecule_and_basis() {
  // At least one element is allocated here and in the vectors below, so that data() yields a
  // usable pointer even for a count of 0.
  symbols.assign(std::size_t(std::max(N, 1)), std::string());
  {
    JobFile f(".coord", "PROPMAIN");
    int b[2] = {0, 0};
    RdCoord(kUnit, N, {symbols.data(), std::size_t(N)}, a.xyz, 1, b);
  }
  std::vector<int> atomlist(std::size_t(std::max(N, 1))), shells(4 * std::size_t(std::max(ns, 1)));
  {
    JobFile f(".basis", "PROPMAIN");
    RdBASIS(kUnit, N, {symbols.data(), std::size_t(N)}, a.xyz, {atomlist.data(), std::size_t(N)},
            {shells.data(), 4 * std::size_t(ns)}, {a.basdat, 13 * std::size_t(a.nprim)});
  }
  // The steps build on each other: setinx turns the four integers per shell into the twelve of
  // inx, basnorm works through inx, and reorder takes the atomic numbers, so GetAtNo has to come
  // before it.
  setinx(N, ns, shells.data(), a.inx);
  basnorm(ns, a.inx, a.basdat);
  GetAtNo(N, {symbols.data(), std::size_t(N)}, a.ian);
  nucchrg(N, a.zq);
  // Checks that the scratch area covers the matrix and the vectors which read_orbitals lays over
  // it.
  memneed(a.nscratch, (long long)nbf * nbf + nbf + 13LL * ns, 8, "PROPMAIN");
  {
    std::vector<int> map(std::size_t(std::max(nbf, 1))), iw1(std::size_t(std::max(ns, 1))),
        iw2(12 * std::size_t(std::max(ns, 1)));
    reorder(ns, a.inx, map.data(), iw1.data(), iw2.data(), a.ian);
  }
}

// 8. The shared symmetry record.
void PropRun::symmetry_record() {
  // A key missing from the store counts as 0, which means no symmetry.
  ngener0 = ivalexf(key::ngener) ? getivalf(key::ngener) : 0;
  nsym0 = ivalexf(key::nsym) ? getivalf(key::nsym) : 0;
  if (nsym0 >= 1) {
    codes = pool_ints(getivalf(key::nsyo), 7).data();
    nupr = pool_ints(getivalf(key::SymNuPr1), PoolWord(N) * nsym0).data();
    // Always seven entries per function, however many operations there are, since OrbSymChk steps
    // through the table as k + 7 * f.
    symf = pool_ints(getivalf(key::SymFunPr), 7 * PoolWord(nbf)).data();
  }
  use_group = grid_group && nsym0 >= 1;
}

// 9. - 10. Orbitals, their characters, the occupied columns transposed.
void PropRun::read_orbitals() {
  // Layout of the scratch area: with nbf = 10 the coefficients take words 0 to 99, w1 takes 100 to
  // 109 and w2 starts at 110.
  double* scr = a.scratch;
  double* C = scr;
  double* w1 = scr + std::ptrdiff_t(nbf) * nbf;
  double* w2 = scr + std::ptrdiff_t(nbf) * nbf + nbf;  // into the shell-table part
  // Reads a full orbital set into C, checks its characters and copies the occupied part to dst.
  // The check expects orbitals by columns, so it works on C and not on the transposed copy. The
  // next call overwrites C, so each set must be copied out before another is read.
  auto read_set = [&](const std::string& name, const char* missing, int nocc, double* dst,
                      int* chars, bool check) {
    int kind = 1, status = -1;
    ReadMOS(nbf, C, nullptr, false, int(name.size()), name, kind, status);
    if (status != 0) fatalerr(1, kModule, missing);
    if (check) OrbSymChk(nbf, nocc, nsym0, codes, symf, C, w1, w2, chars, pass);
    blkcopy(C, nbf, dst, nocc);
  };
  stop_other_orbitals(kModule, mos);
  read_set(mos, "MOS File Does Not Exist", na, a.ca, a.chara, use_group);
  // Beta orbitals are checked only after the alpha set has passed, and the check then sets pass
  // anew. In the end pass is true only if every set read has passed; without a check it keeps its
  // initial false.
  if (nb >= 1) read_set(mob, "MOB File Does Not Exist", nb, a.cb, a.charb, use_group && pass);
}

// 11. Integration data.
void PropRun::integration_data() const {
  // Runs after molecule_and_basis because it needs the coordinates, the atomic numbers and the
  // shell table in its final order.
  GridSetup(N, a.xyz, a.ian, a.rmin, a.rdist, a.aij, a.xleb, a.wleb);
  AtMinExp(0, ns, a.basdat, a.inx, a.expmin);
  PrimNorm(ns, a.basdat, a.inx, a.prinorm);
}

// 12. - 13. Densities of the unique atoms, copied to their images.
void PropRun::densities() const {
  const NucMolecule mol = molecule();
  const NucBasis bas = basis();
  const NucOptions opt = options();
  const NucGrid grd = grid();
  // The operation count is handed on only if the group qualifies and the orbitals passed their
  // check; otherwise the kernels get 0.
  const NucSymmetry sym{use_group && pass ? nsym0 : 0, ngener0, codes, nupr};
  const NucOrbSet alpha{na, a.ca, a.chara, a.proja};
  const NucOrbSet beta{nb, a.cb, a.charb, a.projb};
  for (int i = 0; i < nuniq; ++i) {
    const int A = a.unique[i];
    if (open)
      NucSPINU(A, mol, bas, sym, opt, grd, alpha, beta, a.ylm, a.nscratch, a.scratch, a.charge,
               a.spin);
    else
      NucSPINC(A, mol, bas, sym, opt, grd, alpha, a.ylm, a.nscratch, a.scratch, a.charge);
  }
  // Fills in the atoms that the loop above left out. For water with atoms O 1, H 2, H 3 and unique
  // atoms 1 and 2, the image of atom 2 is B = 3: charge[2] is copied from charge[1], and charge[5]
  // from charge[4] for the second kind of density.
  if (nt >= 2)
    for (int i = 0; i < nuniq; ++i) {
      const int A = a.unique[i];
      for (int k = 0; k < nt; ++k) {
        const int B = a.images[(A - 1) + std::ptrdiff_t(N) * k];
        // Skips operations that leave the atom in place, and entries that are no atom number,
        // which would write outside the arrays.
        if (B == A || B < 1 || B > N) continue;
        a.charge[B - 1] = a.charge[A - 1];
        a.charge[N + B - 1] = a.charge[N + A - 1];
        if (open) {
          a.spin[B - 1] = a.spin[A - 1];
          a.spin[N + B - 1] = a.spin[N + A - 1];
        }
      }
    }
}

void PropRun::print_densities() const {
  both(iout, icon, "");
  both(iout, icon, " <== CHARGE AND SPIN DENSITY AT THE NUCLEUS  (atomic units)  ==>");
  both(iout, icon, "");
  if (open) {
    both(iout, icon, std::string(20, ' ') + "CHARGE  DENSITY" + std::string(20, ' ') +
                         "SPIN  DENSITY");
    both(iout, icon,
         "  Atom     Delta Function  Rassolov/Chipman  Delta Function  Rassolov/Chipman");
  } else {
    both(iout, icon, "                    CHARGE  DENSITY");
    both(iout, icon, "    Atom     Delta Function  Rassolov/Chipman");
  }
  for (int i = 0; i < N; ++i) {
    std::string row = label(i) + "  ";
    row += fmt::F(a.charge[i], 12, 5) + "     " + fmt::F(a.charge[N + i], 12, 5) + "     ";
    if (open) row += fmt::F(a.spin[i], 12, 5) + "     " + fmt::F(a.spin[N + i], 12, 5) + "     ";
    both(iout, icon, row);
  }
}

// 14. Field gradients over all atoms, symmetry switched off.
void PropRun::field_gradients() const {
  std::fill(a.efg, a.efg + 9 * std::ptrdiff_t(N), 0.0);
  const NucMolecule mol = molecule();
  const NucBasis bas = basis();
  const NucOptions opt = options();
  const NucGrid grd = grid();
  // Must exist before setival below, since it saves the value of nsym at this point and puts it
  // back on leaving the method.
  NsymRestore keep;
  int nsym = nsym0, ngener = ngener0, nlist = 0;
  // Overwrites a.unique with 1 to N. The densities need the real list of unique atoms, so they
  // have to be finished before this.
  SetNoSym(N, nsym, ngener, nlist, a.unique);
  setival(key::nsym, nsym);
  const int shell = a.closed ? 1 : 0;
  for (int A = 1; A <= N; ++A)
    NucEFGC(A, mol, bas, nlist, a.unique, opt, 0, grd, shell, na, a.ca, nb, a.cb, a.nscratch,
            a.scratch, a.efg);
}

// The components (xy, xz and yz times 3), then the eigenvalues.
void PropRun::print_field_gradients() const {
  both(iout, icon, "");
  both(iout, icon, " ELECTRIC FIELD GRADIENT COMPONENTS in atomic units (Tensor Representation)");
  both(iout, icon, "  Atom       3XX-RR     3YY-RR     3ZZ-RR      3XY        3XZ        3YZ");
  for (int i = 0; i < N; ++i) {
    double* T = a.efg + 9 * std::ptrdiff_t(i);
    // Scales in place, and the eigenvalue loop below relies on it: the diagonal already holds
    // 3XX-RR and the like, so the off-diagonal elements need the factor 3 to belong to the same
    // tensor. A second call would multiply them again.
    T[1] *= 3.0;
    T[3] *= 3.0;
    T[4] *= 3.0;
    std::string row = label(i) + " ";
    // T is a packed triangle in the order xx, xy, yy, xz, yz, zz. The indices 0, 2, 5 pick the
    // diagonal and 1, 3, 4 the rest, to match the column headings.
    for (const int k : {0, 2, 5, 1, 3, 4}) row += fmt::F(T[k], 10, 5) + " ";
    both(iout, icon, row);
  }
  both(iout, icon, "");
  both(iout, icon, " INVARIANT EIGENVALUES OF THE EFG TENSOR");
  both(iout, icon, "  Atom" + std::string(15, ' ') + "Eigenvalues");
  for (int i = 0; i < N; ++i) {
    double S[9], E[3], W[10], spare = 0;
    pk2sq(3, a.efg + 9 * std::ptrdiff_t(i), S);
    int info = 0;
    eigsym(S, 3, W, &spare, E, info);
    // A failed diagonalisation costs only the row of this atom; the message goes to iout alone and
    // the loop goes on.
    if (info != 0) {
      io::write_line(iout, "  ***ERROR*** Unable to diagonalize EFG tensor for atom: " +
                               fmt::I(i + 1, 4));
      continue;
    }
    std::string row = label(i) + " ";
    for (int k = 0; k < 3; ++k) row += fmt::F(E[k], 10, 5) + " ";
    both(iout, icon, row);
  }
}

}  // namespace

// The order of the stages is fixed, as each one uses what earlier ones left in run: read_orbitals,
// for example, needs the file names, the tables of symmetry_record and the scratch size checked in
// molecule_and_basis.
void PROPMAIN(PropmainArgs& a) {
  PropRun run(a);
  run.orbital_files();
  run.read_symmetry();
  run.read_requests();
  run.print_title();
  run.molecule_and_basis();
  run.symmetry_record();
  run.read_orbitals();
  run.integration_data();
  if (run.want_spin) {
    run.densities();
    run.print_densities();
  }
  if (run.want_efg) {
    run.field_gradients();
    run.print_field_gradients();
  }
}

}  // namespace xal
