// The BASIS module driver `basrea`, the basis-name normalisation and the
// scratch copies of the stored texts and of the reading tables.
//
// Units: 45 library and basis files, 55/56 pseudopotential scratch files,
// 57 the table scratch file, 99 the stored-text scratch file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/basis_internal.h"
#include "basis/bastexts.h"
#include "basis/psp.h"
#include "basis/segbasis.h"
#include "basis/setinx.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/optcard.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/basfiles.h"

namespace xal {


namespace {

// Turns the "basi" card into the basis tables of the job. Shells from a named basis, a file and
// deck lines are added up in one Reading, whose vectors then move into pool memory of the exact
// size. After that the tables are checked, segmented if needed, written to the basis file and read
// back, normalised, put into standard order and tested for stability. The steps share their
// results through depot keys (counts and pool positions), so local copies must be fetched again
// after a step that replaces a table.
constexpr std::string_view kModule = "basrea";
constexpr int kUnitBasis = 45;
constexpr int kUnitPsp = 55;
constexpr int kUnitRadp = 56;
constexpr int kUnitTables = 57;
constexpr int kUnitTexts = 99;
constexpr int kMaxlPsp = 6;  // highest angular momentum of a pseudopotential row

// Basis names known without a library file (compared whole, 8 characters,
// first match). Entries 1-16 combine stored texts; 17-52 have none.
constexpr std::array<std::string_view, 52> kNames = {
    "sto-3g",   "3-21g",    "4-21g",    "4-31g",    "6-31g",    "3-21g(*)", "4-21g*",
    "4-21g(*)", "4-31g*",   "4-31g(*)", "6-31g*",   "6-31g**",  "6-311g",   "6-311gd",
    "6-311gdp", "6-311g2d", "4-21+g",   "4-31+g",   "6-31+g",   "6-31+g*",  "6-311+g",
    "4-21+g*",  "4-31+g*",  "6-31+g*",  "6-311+gd", "6-311+gp", "6-311gex", "mini",
    "midi",     "dz",       "dzp",      "dz2p",     "tz",       "tzp",      "tz2p",
    "tz3p",     "qz3p",     "dgcdz",    "dgctz",    "dgcqz",    "dgcdz+",   "dgctz+",
    "dgcqz+",   "dgcdzp",   "dgctzp",   "dgcdz2p",  "dgctz2p",  "dgcqz2p",  "dgctz3p",
    "dgcqz3p",  "dgc5zext", "xxxxxxx"};

// Up to three stored texts that make up one basis, in reading order. Unused places are empty
// views, and the first empty one ends the list.
struct Combination {
  std::array<std::string_view, 3> texts;
};
// Row k belongs to name k of kNames, so the two orders must stay in step. Entry 12, "6-31g**",
// takes b631g, bpold6 and bpolhp.
constexpr std::array<Combination, 16> kTexts = {{
    {{"bsto3g"}},
    {{"b321g"}},
    {{"b421g"}},
    {{"b431g"}},
    {{"b631g"}},
    {{"b321g", "bpold8"}},
    {{"b421g", "bpold"}},
    {{"b421g", "bpold8"}},
    {{"b431g", "bpold6"}},
    {{"b431g", "bpold8"}},
    {{"b631g", "bpold6"}},
    {{"b631g", "bpold6", "bpolhp"}},
    {{"b6311g"}},
    {{"b6311g", "bpol6311"}},
    {{"b6311g", "bpol6311", "bpolhp75"}},
    {{"b6311g", "bpol2d"}},
}};

// Entries of the 4-21G names: the program holds no 4-21G numbers.
constexpr bool is_421g(int entry) { return entry == 3 || entry == 7 || entry == 8; }

void say(int iout, std::initializer_list<fmt::FArg> items) { io::write_line(iout, fmt::ld(items)); }

}  // namespace

std::vector<std::string_view> stored_basis_names() {
  std::vector<std::string_view> names;
  // Runs over the 16 names that have a text row and drops entries 3, 7 and 8, which leaves 13
  // names.
  for (std::size_t k = 0; k < kTexts.size(); ++k)
    if (!is_421g(int(k) + 1)) names.push_back(kNames[k]);
  return names;
}

namespace {

// Running state of the reading: counts and the growing tables.
struct Reading {
  // basin takes these by reference and adds to them, so several sources can be read one after
  // another. Between reads inx holds 12*ncs integers and basdat 13*nsh reals; resetting a count
  // without its table would break the ranges basin fills in at its end.
  int nbf = 0, nsh = 0, ncf = 0, ncs = 0, npsp = 0, nradp = 0, nelpsp = 0;
  std::vector<double> basdat;
  std::vector<int> inx;
  int iprint = 0;
  // Points into the pool's nuclear-data block and is not owned; it must be set before the first
  // read.
  const double* xnuc = nullptr;

  void read(int unit, std::string_view filter) {
    basin(unit, filter, iprint, xnuc, nbf, nsh, ncf, ncs, basdat, inx, npsp, nradp, nelpsp,
          kMaxlPsp, kUnitPsp, kUnitRadp);
  }
  // A second pass over a library or basis file for its pseudopotentials. The callers rewind the
  // unit first, because read() leaves it on the line that ended the shells.
  void read_psp(int unit, std::string_view filter, int na) {
    int iout = 0;
    Rpsplib(unit, kUnitPsp, kUnitRadp, filter, na, npsp, nradp, nelpsp, kMaxlPsp, iprint, iout);
  }
};

bool open_old(int unit, const std::string& path) {
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  return io::open(unit, path, spec) == 0;
}

// Library file or stored texts of the named basis. Returns the name kept
// for the "$basis" key.
std::string named_basis(Reading& r, const std::string& value, int na, int iout) {
  // The library file is tried first and the stored texts only when it does not exist, so a file in
  // BASDIR overrides a stored basis of the same name.
  const std::string dir = getchtrim(key::BASDIR);
  std::string name = lower(rtrim(value));
  // The file name uses the normalised form: "6-31G**" looks for 6-31g-dp.bas.
  const int nl = basname(name, int(name.size()));
  name.resize(std::size_t(nl));
  if (dir.size() + std::size_t(nl) > 256)
    fatalerr(1, kModule, "basis set full pathname exceeds 256 characters", int(dir.size()), nl);
  const std::string path = dir + name + ".bas";
  const std::string blank(8, ' ');
  if (io::file_exists(path)) {
    if (!open_old(kUnitBasis, path))
      fatalerr(10, kModule, "cannot open the basis library file " + path);
    io::rewind(kUnitBasis);
    r.read(kUnitBasis, blank);
    say(iout, {"Basis set ", name, " from library"});
    io::rewind(kUnitBasis);
    r.read_psp(kUnitBasis, blank, na);
    io::close(kUnitBasis);
    return name;
  }

  // The table lookup uses the name as given on the card, not the normalised one: kNames spells out
  // stars and brackets, so "6-31g-dp" would not match "6-31g**".
  const std::string key = pad(value, 8);
  const std::string low = lower(key);
  // 1-based position in kNames, 0 when not found. The loop stops at the first match, so "6-31+g*",
  // listed twice, gives 20 and not 24.
  int entry = 0;
  for (std::size_t k = 0; k < kNames.size() && entry == 0; ++k)
    if (pad(kNames[k], 8) == low) entry = int(k) + 1;

  io::OpenSpec spec;
  spec.status = io::Status::Scratch;
  if (io::open(kUnitTexts, "", spec) != 0)
    fatalerr(6, kModule, "cannot open the scratch file for the stored basis texts");
  // Closes the scratch file before stopping. The code below relies on the fatal exit not
  // returning: with entry 0, the index entry - 1 would lie before the start of kTexts.
  const auto no_such = [&](std::string_view why) {
    io::close(kUnitTexts, true);
    fatalerr(2, kModule,
             "no such basis " + rtrim(key) + " - no library file " + name + ".bas in " + dir +
                 std::string(why),
             0, int(kNames.size()));
  };
  if (entry == 0) no_such(" and no stored basis of that name");
  // Has to be tested separately, since entries 3, 7 and 8 lie within kTexts and would pass the
  // size test below.
  if (is_421g(entry)) {
    io::close(kUnitTexts, true);
    fatalerr(5, kModule, "basis " + rtrim(key) + " is not available: no 4-21G basis is stored",
             entry, 0);
  }
  // A known name without stored data would give no atom a shell.
  if (entry > int(kTexts.size())) no_such(", and the stored basis of that name is not available");
  say(iout, {"Internally stored basis ", key});
  for (std::string_view routine : kTexts[std::size_t(entry - 1)].texts) {
    if (routine.empty()) break;
    const auto lines = stored_text(routine);
    if (lines.empty()) {
      io::close(kUnitTexts, true);
      fatalerr(7, kModule, "stored basis text " + std::string(routine) + " is missing", entry, 0);
    }
    // The texts follow one another in a single file and basin reads them as one. A block must
    // therefore run straight into the "for" line of the next, as a line that is neither a shell
    // nor a "for" line ends the reading. Width 40 covers the type word, the label, the exponent
    // and two coefficients (columns 11-40), which is enough for an "l" shell.
    wrbastxt(lines, kUnitTexts, 40, int(lines.size()));
  }
  io::rewind(kUnitTexts);
  r.read(kUnitTexts, blank);
  io::close(kUnitTexts, true);
  // Here the name is kept as given and padded, whereas the library branch returns the normalised
  // name.
  return key;
}

// Caution block of a basis with both "l" and generally contracted shells.
void caution(int iout, int nl, int ngc) {
  say(iout, {std::string(46, ' ')});
  say(iout, {"               *** CAUTION ***               "});
  io::write_line(iout, "");
  say(iout, {"   There are ", nl, " l-shells and ", ngc, " gc-shells"});
  say(iout, {"   program cannot handle a basis set containing"});
  say(iout, {"   both: L-shells and General Contracted shells"});
  say(iout, {"   L-shells have been segmented into S,P-shells"});
}

// Segmentation changes the number of shells and may put the tables elsewhere. Without this,
// shell_table() in basrea would go on using the old position and length.
void refetch(int& ncs, int& ibas, int& nsh, int& ictr) {
  ncs = getivalf(key::ncs);
  ibas = getivalf(key::ibas);
  nsh = getivalf(key::nsh);
  ictr = getivalf(key::ictr);
}

}  // namespace

int basname(std::string& name, int len, int maxlen) {
  // A length beyond the string is cut to it, and a negative one counts as 0.
  len = std::clamp(len, 0, int(name.size()));
  const std::string copy = name.substr(0, std::size_t(len));
  // 1-based access that gives a blank outside 1..len, so looking one character ahead at the end is
  // allowed.
  auto at = [&](int i) { return i >= 1 && i <= len ? copy[std::size_t(i - 1)] : ' '; };
  std::string out;
  if (len >= 1) out.push_back(copy[0]);
  for (int i = 2; i <= len; ++i) {
    // The second star of a pair was already covered by "(d,p)". In "6-31g**", i = 6 appends
    // "(d,p)" and i = 7 is skipped; the rebuilding below then turns "6-31g(d,p)" into "6-31g-dp",
    // 8 characters.
    if (at(i - 1) == '*' && at(i) == '*') continue;
    if (at(i) == '*' && at(i + 1) == '*')
      out += "(d,p)";
    else if (at(i) == '*')
      out += "(d)";
    else
      out.push_back(at(i));
  }
  std::string rebuilt;
  for (char c : out) {
    if (c == ')' || c == ',') continue;
    rebuilt.push_back(c == '(' ? '-' : c);
  }
  if (int(rebuilt.size()) > maxlen) rebuilt.resize(std::size_t(std::max(maxlen, 0)));
  const int n = int(rebuilt.size());
  // The string never gets shorter: what is left of the old name becomes blanks, and callers cut it
  // to the returned length.
  name.assign(std::max<std::size_t>(name.size(), rebuilt.size()), ' ');
  name.replace(0, rebuilt.size(), rebuilt);
  return n;
}

void wrbastxt(std::span<const std::string_view> lines, int unit, int width, int nlines) {
  for (int i = 0; i < nlines && i < int(lines.size()); ++i)
    io::write_line(unit, pad(lines[std::size_t(i)], std::size_t(width)));
}

void wrbastmp(const int* inx, const double* basdat, int ncs, int nsh, int unit) {
  io::rewind(unit);
  // Shell table first, then primitives; rdbastmp must read in this order and with the same counts.
  io::write_record(unit, {io::bytes_of(inx, std::size_t(12) * std::size_t(ncs))});
  io::write_record(unit, {io::bytes_of(basdat, std::size_t(13) * std::size_t(nsh))});
}

void rdbastmp(int* inx, double* basdat, int ncs, int nsh, int unit) {
  io::rewind(unit);
  if (io::read_record(unit, {io::bytes_of_mut(inx, std::size_t(12) * std::size_t(ncs))}) != 0 ||
      io::read_record(unit, {io::bytes_of_mut(basdat, std::size_t(13) * std::size_t(nsh))}) != 0)
    fatalerr(8, kModule, "cannot read back the basis tables from their scratch file", ncs, nsh);
}

namespace basi_card {
// The order must match the four-letter words in the string below and the list of codes after them;
// kWords is their number.
enum Word { kBasi, kFile, kNext, kDumm, kPrin, kSegm, kWords };
constexpr OptTable<kWords> kTable{{.card = "basi", .routine = kModule, .first_is_card = true},
    "basifilenextdummprinsegm", {21, 21, 0, 0, 1, 0}};
}  // namespace basi_card

void basrea(int inp) {
  // 1. Start.
  if (!ivalexf(key::inuc))
    fatalerr(1, kModule, "No Geometry has been Defined - the basis card needs a geometry card before it");
  const int iout = getivalf(key::iout);
  // Defaults are set before the card is read; the value of "stab" is replaced by the verdict at
  // the end.
  setival(key::stab, 1);
  setrval(key::ithr, 1e-10);
  setival(key::ithrcard, 0);
  setrval(key::ith1, 1e-7);
  setival(key::iprn, 0);
  const int inuc = getivalf(key::inuc);
  const int na = getivalf(key::na);

  Reading r;
  // Used only while reading; later steps ask for bl(inuc) again.
  r.xnuc = bl(inuc);

  using namespace basi_card;
  OptCard<Word, kWords> c;
  c.read(inp, kTable);

  // Comes before any source is read, since basin and Rpsplib are given both units for
  // pseudopotential data.
  WrPSP(kUnitPsp, kUnitRadp, kMaxlPsp);
  // Giving the print option turns printing on even with a value of 0, which is raised to 1.
  r.iprint = c.given(kPrin) ? std::max(c.i(kPrin), 1) : 0;

  // 3. Named basis.
  std::string kept(8, ' ');
  // The name, file= and next are not alternatives: each one given adds shells after those already
  // read. Only a card with none of them is refused.
  if (pad(c.text(kBasi), 4) != "    ")
    kept = named_basis(r, c.text(kBasi), na, iout);
  else if (!c.given(kFile) && !c.given(kNext))
    fatalerr(2, kModule,
             "no such basis: the card names none (basis= is empty) and gives no file= and no next "
             "lines",
             0, int(kNames.size()));

  // 4. Basis file of the card.
  const std::string blank(8, ' ');
  if (c.given(kFile)) {
    const std::string path = rtrim(c.text(kFile));
    if (path.empty() || !open_old(kUnitBasis, path))
      fatalerr(3, kModule, "basis set file " + path + " does not exist");
    // The file is read twice, once for shells and once for pseudopotentials, with a rewind before
    // each pass.
    io::rewind(kUnitBasis);
    r.read(kUnitBasis, blank);
    io::rewind(kUnitBasis);
    r.read_psp(kUnitBasis, blank, na);
    say(iout, {"Basis set augmented from file ", rtrim(c.text(kFile))});
    io::close(kUnitBasis);
  }

  // 5. Deck lines after the card.
  if (c.given(kNext)) {
    std::string label, path;
    int len = 0;
    while (true) {
      rdbaslib(inp, iout, label, path, len);
      if (label == "Finish  ") break;
      // A blank label means that the element block stands in the deck itself. rdbaslib has stepped
      // back, so basin reads the "for" line again and consumes the block; the next call then looks
      // at the line where basin stopped.
      if (label == blank) {
        r.read(inp, blank);
        say(iout, {"Basis set augmented from input"});
        continue;
      }
      if (path.empty() || !open_old(kUnitBasis, path))
        fatalerr(4, kModule, "basis set file " + path + " does not exist");
      io::rewind(kUnitBasis);
      // The label limits the reading to atoms that match this deck line, unlike the blank filter
      // used for file=.
      r.read(kUnitBasis, label);
      io::rewind(kUnitBasis);
      r.read_psp(kUnitBasis, label, na);
      io::close(kUnitBasis);
    }
  }

  // 6. Compaction: tables of the exact size in the pool.
  io::OpenSpec scratch;
  scratch.status = io::Status::Scratch;
  scratch.form = io::Form::Unformatted;
  if (io::open(kUnitTables, "", scratch) != 0)
    fatalerr(9, kModule, "cannot open the scratch file for the basis tables");
  // The tables go to disk and the vectors are freed before the pool memory is requested, so the
  // two copies need not be in memory together.
  wrbastmp(r.inx.data(), r.basdat.data(), r.ncs, r.nsh, kUnitTables);
  // Swapping with an empty vector releases the storage, which clear() would not have to do.
  std::vector<double>().swap(r.basdat);
  std::vector<int>().swap(r.inx);
  int ibas = 0, ictr = 0;
  getmem(13 * r.nsh, ibas);
  getmem4(12 * r.ncs, ictr);
  setival(key::ibas, ibas);
  setival(key::ictr, ictr);
  rdbastmp(pool_ints(ictr, 12 * PoolWord(r.ncs)).data(), bl(ibas), r.ncs, r.nsh, kUnitTables);
  io::close(kUnitTables, true);
  int ncs = r.ncs, nsh = r.nsh;
  // Fixed from here on, while ncs and nsh may change. The function map is sized from ncf, so
  // segmentation has to keep the total: an "l" shell split into s and p gives 1 + 3 = 4 functions.
  const int ncf = r.ncf, nbf = r.nbf;
  setival(key::ncs, ncs);
  setival(key::nbf, nbf);
  setival(key::ncf, ncf);
  setival(key::nsh, nsh);
  // The current shell table (ictr and ncs change when shells are segmented).
  const auto shell_table = [&] { return pool_ints(ictr, 12 * PoolWord(ncs)).data(); };

  // 7. Every real atom must have shells.
  if (!c.given(kDumm)) {
    // At least one element, so that data() has storage behind it even with no atoms.
    std::vector<int> work(std::size_t(std::max(na, 1)));
    chkbasis(na, work.data(), ncs, shell_table(), bl(inuc));
  }

  // 8. Segmentation of "l" shells and general contractions.
  int nl = 0, ngc = 0, maxtype = 0, maxgc = 0;
  baslim(ncs, shell_table(), nl, ngc, maxtype, maxgc);
  int flag = 0;
  // A mixed basis always has its "l" shells split, whether or not the card asks for segmentation.
  if (nl > 0 && ngc > 0) {
    caution(iout, nl, ngc);
    SegLsh(true, bl(), shell_table(), ictr, flag, "basiss");
    refetch(ncs, ibas, nsh, ictr);
  }
  if (c.given(kSegm)) {
    // nl and ngc still hold the counts from before any splitting. In a mixed basis the "l" shells
    // are already gone and this branch treats the rest; the other branch needs ngc = 0, so "l"
    // shells are not split twice.
    if (ngc > 0) {
      SegGcsh(true, bl(), shell_table(), ictr, flag, "basiss");
      refetch(ncs, ibas, nsh, ictr);
      io::write_line(iout, "");
      say(iout, {"   General Contracted shells have been segmented"});
    } else if (nl > 0) {
      SegLsh(true, bl(), shell_table(), ictr, flag, "basiss");
      refetch(ncs, ibas, nsh, ictr);
      io::write_line(iout, "");
      say(iout, {"   L-shells have been segmented into S,P-shells"});
    }
  }

  // 9. Summary.
  const std::int64_t t = std::int64_t(ncf) * (ncf + 1) / 2;
  io::write_line(iout, "");
  say(iout, {nbf, " gaussians ", nsh, " shells ", ncf, " contr. gaussians ", ncs,
             " contr. shells"});
  // t counts function pairs and this line counts pairs of pairs: 7 functions give t = 28 and 406
  // integrals. The count needs 64 bits, as 400 functions already give 3216060100.
  say(iout, {t * (t + 1) / 2, " integrals (less symmetry or", " neglect)"});
  io::write_line(iout, "");

  // 10. Basis file, read back, normalisation and standard order.
  int reor = 0;
  getmem4(ncf, reor);
  setival(key::reor, reor);
  // Shells from a file or the deck may have been added to a named basis, so the name alone no
  // longer describes it.
  if (c.given(kFile) || c.given(kNext)) kept = "nonstandard";
  {
    std::vector<int> iwork(std::size_t(std::max(na, 1)));
    WrBasCtl(ncf, ncs, nsh, r.npsp, iwork, shell_table(), bl(ibas), pad(kept, 256), kUnitPsp);
  }
  {
    std::vector<int> shells(4 * std::size_t(std::max(ncs, 1)));
    // Refills the primitive table from the basis file, and setinx then rebuilds the shell rows
    // from four integers per shell. Normalisation has to come afterwards, or the reading would
    // overwrite it.
    RdBasCrd(na, ncs, nsh, shells, bl(ibas));
    setinx(na, ncs, shells.data(), shell_table());
  }
  // Must run exactly once per table: a second call would multiply the type factor in again.
  basnorm(ncs, shell_table(), bl(ibas));
  {
    std::vector<double> xyz(3 * std::size_t(std::max(na, 1)));
    std::vector<int> iz(std::size_t(std::max(na, 1)));
    nucxyzz(na, xyz.data(), iz.data());
    std::vector<int> iw1(std::size_t(std::max(ncs, 1))), iw2(12 * std::size_t(std::max(ncs, 1)));
    // Moves shell rows only. Each row keeps its primitive range, so the primitive table stays in
    // its old order, and the map in "reor" links old function numbers to new ones.
    reorder(ncs, shell_table(), pool_ints(reor, ncf).data(), iw1.data(), iw2.data(), iz.data());
  }

  // 11. Numerical stability.
  int verdict = 1;
  chkstab(na, ncs, shell_table(), bl(ibas), bl(inuc), verdict);
  if (verdict == 0) {
    say(iout, {"Basis might be numerically unstable", " - check results carefully"});
    // A verdict of 0 only prints the warning and is stored as 1, so "stab" ends up as 1 or -1.
    verdict = 1;
  } else if (verdict == -1) {
    say(iout, {"Basis may be numerically unstable", " - integral stability switched on"});
  }
  setival(key::stab, verdict);

  // 12. Symmetry images of shells and functions.
  slvsymimg(false);

  // 13. Pseudopotentials.
  if (r.npsp != 0) PspFinish(kUnitPsp, kUnitRadp, r.npsp, r.nradp, r.nelpsp);
  // The scratch units are closed only after PspFinish has had its chance to use them; they are
  // closed without pseudopotentials too.
  io::close(kUnitPsp, true);
  io::close(kUnitRadp, true);
  setival(key::npsp, r.npsp);
}

CardOptions card_options_basi() { return basi_card::kTable.options(); }

}  // namespace xal
