// The geometry card: options, input styles, the nuclear-data block and the
// molecule's job files.
//
// Centre numbers in messages and in the molecule end list are 1-based;
// arrays here are 0-based (centre i at record xnuc[5*(i-1)]).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/optcard.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/coordfile.h"
#include "molecule/geometry.h"
#include "molecule/readers.h"
#include "molecule/readforeign.h"
#include "molecule/symd2h.h"
#include "molecule/symload.h"

namespace xal {

double extfield[11] = {};

void geometry_reset() {
  std::fill(std::begin(extfield), std::end(extfield), 0.0);
  std::fill(std::begin(symblock), std::end(symblock), 0);
}

namespace {

constexpr int kFileUnit = 34;        // geometry file of "file="
constexpr int kDefaultRoom = 2000;   // centres when no count is made
constexpr int kZmatLines = 500;      // Z-matrix lines the deck reader takes
constexpr const char* kModule = "GEOMETRY module";

// Option table of the card, in table order.
enum Opt { kStyl, kBohr, kSymm, kFile, kAxes, kGeop, kChar, kMult, kPrin, kD2hs, kNoor, kNocm,
           kDist, kGeom, kNucl, kFiel, kNopt };
constexpr OptTable<kNopt> kTable{{.card = "geom", .routine = kModule, .first_is_card = true},
    "stylbohrsymmfileaxesgeopcharmultprind2hsnoornocmdistgeomnuclfiel",
                                  {21, 0, 11, 21, 0, 0, 11, 1, 1, 0, 0, 0, 11, 21, 21, 13}};

// Style numbers 0..14 by their four-character words.
int style_number(const std::string& word4) {
  static constexpr struct {
    const char* w;
    int n;
  } kStyles[] = {{"read", 0}, {"xal ", 1}, {"rv92", 1},  {"rv90", 2},  {"game", 3},
                 {"xray", 4}, {"pdb ", 5}, {"turb", 6},  {"cadp", 7},  {"gaus", 8},
                 {"mopa", 9}, {"car ", 10}, {"zmat", 11}, {"hin ", 12}, {"mol ", 13},
                 {"xlb ", 14}};
  for (const auto& s : kStyles)
    if (word4 == s.w) return s.n;
  return -1;
}

bool is_dummy(const double* rec) {
  const std::string s = atom_label(rec);
  return (s[0] == 'x' && s[1] != 'e') || (s[0] == 'd' && s[1] == 'u') || s[0] == 'q';
}

// Reads the centres of one style into the room given; coordinates come
// back in bohr and every style but the native one gets its masses here.
void readstyle(int style, int unit, bool bohr, int iprint, std::span<double> xnuc,
               std::span<double> xmass, int& nat, int& nmol, std::span<int> nmolend) {
  const double factor = (bohr || style == 11) ? 1.0 : getrvalf(key::angs);
  nat = 0;
  switch (style) {
    case 1: ReadXAL(unit, iprint, xnuc, nat, xmass, nmol, nmolend); break;
    case 2: rdrv90(unit, xnuc, nat); break;
    case 5: rdpdb(unit, xnuc, nat); break;
    case 9: readmopac(unit, xnuc, nat); break;
    case 10: rdcar(unit, xnuc, nat, nmol, nmolend); break;
    case 11: rdzmatin(unit, iprint, xnuc, kZmatLines, nat); break;
    case 12: readhyper(unit, xnuc, nat); break;
    case 13: readmol(unit, xnuc, nat); break;
    case 14: readxlb(unit, xnuc, nat); break;
    default: break;  // styles without a reader deliver no centre
  }
  // A reader may not report more centres than its room.
  const int room = int(xnuc.size() / 5);
  if (nat > room) reader_room_check("nuclrea", nat, room);
  if (style != 1) atmasses(nat, xnuc.data(), xmass.data());
  for (int i = 0; i < nat; ++i)
    for (int k = 1; k <= 3; ++k) xnuc[std::size_t(5 * i + k)] *= factor;
  // Every value goes into the coordinate file (F20.14): one that field
  // cannot hold is refused here, before any job file is written. The test
  // is on the value in bohr: a finite value in angstrom can overflow in
  // the conversion.
  for (int i = 0; i < nat; ++i) {
    const double* rec = xnuc.data() + 5 * i;
    const double v[5] = {rec[1], rec[2], rec[3], rec[0], xmass[std::size_t(i)]};
    static constexpr const char* kWhat[5] = {"x", "y", "z", "charge", "mass"};
    for (int k = 0; k < 5; ++k)
      if (!std::isfinite(v[k]) || fmt::F(v[k], 20, 14).find('*') != std::string::npos)
        fatalerr(6, kModule,
                 std::string(kWhat[k]) + (k < 3 ? " (bohr)" : "") + " of centre " +
                     std::to_string(i + 1) + " of the geometry in the " +
                     ReaderInput(unit).source() + " is " + fmt::ld({v[k]}).substr(1) +
                     ", more than the coordinate file can hold (F20.14)");
  }
}

}  // namespace

void reader_room_check(std::string_view routine, int next, int room) {
  if (next > room) fatalerr(1, routine, "Too many centres in geometry input, room for", room);
}

void nuclcount(int inp, int& nat) {
  static constexpr std::string_view kEnds[] = {"basi", "semi", "ffld", "numh",
                                               "opti", "scan", "path", "scf "};
  nat = 0;
  int nread = 0;
  std::string line;
  for (;;) {
    if (io::read_line(inp, line) != 0)
      fatalerr(1, kModule, "Problems determining number of atoms - check your input");
    ++nread;
    const std::string w = lower(pad(line, 80).substr(0, 4));
    if (std::find(std::begin(kEnds), std::end(kEnds), w) != std::end(kEnds)) break;
    ++nat;
  }
  // Back over every line read: the deck stands behind the card (and its
  // continuation lines) again.
  for (int k = 0; k < nread; ++k) io::backspace(inp);
}

void sortdum(int nat, double* xnuc, double* xmass, double* xscr, double* mscr, double* iscr,
             int& ndum1, int& ndum2) {
  // Marks: -i for a charged dummy, +i for an uncharged one, 0 a real atom.
  ndum1 = ndum2 = 0;
  for (int i = 1; i <= nat; ++i) {
    const double* rec = xnuc + 5 * (i - 1);
    int mark = 0;
    if (is_dummy(rec)) {
      if (rec[0] != 0.0) {
        mark = -i;
        ++ndum1;
      } else {
        mark = i;
        ++ndum2;
      }
    }
    iputat(iscr, i, mark);
  }
  if (ndum1 + ndum2 == 0) return;
  std::memcpy(xscr, xnuc, sizeof(double) * 5 * std::size_t(nat));
  std::memcpy(mscr, xmass, sizeof(double) * std::size_t(nat));
  int preal = 0, pchg = nat - ndum1 - ndum2, punc = nat - ndum2;  // next slots, 0-based
  for (int i = 1; i <= nat; ++i) {
    int mark;
    igetat(iscr, i, mark);
    int& p = mark == 0 ? preal : (mark < 0 ? pchg : punc);
    std::memcpy(xnuc + 5 * p, xscr + 5 * (i - 1), sizeof(double) * 5);
    xmass[p] = mscr[i - 1];
    ++p;
  }
}

void nuclrea(int inp, bool read_card) {
  const int iout = getivalf(key::iout);
  double symthr = 0.00001, charge = 0.0;
  int iprint = 2, mult = 1, nmol = 1, room = kDefaultRoom;

  OptCard<Opt, kNopt> c;
  std::string style_word;
  if (read_card) {
    c.read(inp, kTable);
    style_word = c.text(kGeom);
    if (c.given(kNucl)) style_word = c.text(kNucl);
    if (trim(style_word).empty()) style_word = "read";
    if (c.given(kStyl)) style_word = c.text(kStyl);
  } else {
    style_word = "read";
  }
  const int style = style_number(lower(pad(trim(style_word), 4)));
  if (style < 0) fatalerr(1, kModule, "Unknown input style for geometry in <nuclrea>");

  const bool bohr = c.given(kBohr);
  if (bohr && style == 11) fatalerr(2, kModule, "Z-Matrix input MUST be in angstroms and degrees");
  if (c.given(kSymm)) symthr = c.r(kSymm);
  if (symthr < 0.0)
    fatalerr(7, kModule, "Card geom, option symm: the symmetry threshold " +
                             fmt::ld({symthr}).substr(1) + " is negative");
  // The field goes into the $field line of the control file (3F10.6).
  for (int k = 0; k < 3 && c.given(kFiel); ++k)
    if (fmt::F(c.r(kFiel, k), 10, 6).find('*') != std::string::npos)
      fatalerr(8, kModule, "Card geom, option fiel: the component " +
                               fmt::ld({c.r(kFiel, k)}).substr(1) +
                               " is more than the $field line of the control file holds (F10.6)");
  if (c.given(kPrin)) iprint = c.i(kPrin);

  int unit = inp;
  const bool from_file = c.given(kFile);
  if (from_file) {
    const std::string name = trim(c.text(kFile));
    io::OpenSpec spec;
    spec.status = io::Status::Old;
    if (name.empty() || io::open(kFileUnit, name, spec) != 0) {
      io::write_line(iout, " Geometry input file " + name + " does not exist!");
      fatalerr(1, "nuclrea", "file not found");
    }
    unit = kFileUnit;
  } else if (style == 1 || style == 2) {
    nuclcount(inp, room);
  }

  // Working arrays for the bound found; the molecule end list holds
  // entries 0..room+1 (every "$" line of the bound, plus the last molecule).
  int inuc0 = 0, imass0 = 0;
  getmem(5 * room, inuc0);
  getmem(room, imass0);
  std::vector<int> nmolend(std::size_t(room) + 2, 0);
  std::span<double> xwork(bl(inuc0), std::size_t(5) * std::size_t(room));
  std::span<double> mwork(bl(imass0), std::size_t(room));

  int nat = 0, ndum1 = 0, ndum2 = 0;
  if (style == 0) {
    nmol = 0;
    RdGEOM(nat, ndum1, ndum2, xwork, mwork, nmol, nmolend, charge, mult);
    nucparam_read(nat, xwork.data());
  } else {
    readstyle(style, unit, bohr, iprint, xwork, mwork, nat, nmol, nmolend);
    // Only the native and car styles deliver molecules.
    if (style != 1 && style != 10) {
      nmol = 1;
      nmolend[1] = nat;
    }
    if (nat > 0) {
      int is1 = 0, is2 = 0, is3 = 0;
      getmem(5 * nat, is1);
      getmem(nat, is2);
      getmem4(nat, is3);
      sortdum(nat, xwork.data(), mwork.data(), bl(is1), bl(is2), bl(is3), ndum1, ndum2);
      relmem(3);
    }
  }
  if (from_file) io::close(kFileUnit);
  const int ndum = ndum1 + ndum2;
  if (nmol < 0 || std::size_t(nmol) + 1 > nmolend.size())
    fatalerr(5, kModule, "Too many molecules in geometry input, room for", room);
  relmem(2);  // the contents stay in place
  if (nat < 1) fatalerr(3, kModule, "Zero nuclei read in <nuclrea>");

  // The nuclear-data block and the mass list of the job. A first geometry
  // keeps the block where the working array began; a later one with the
  // same count is copied over the recorded block, and one with another
  // count gets a new block of its own size (the old one stays reserved).
  int have = 0;
  ivalex(key::inuc, have);
  int inuc = 0, imass = 0;
  const bool same_size = have && getivalf(key::na) == nat;
  if (same_size) {
    inuc = getivalf(key::inuc);
    imass = getivalf(key::mass);
    std::memmove(bl(inuc), bl(inuc0), sizeof(double) * 5 * std::size_t(nat));
    std::memmove(bl(imass), bl(imass0), sizeof(double) * std::size_t(nat));
  } else {
    getmem(5 * nat, inuc);  // == inuc0: the records are in place
    getmem(nat, imass);
    if (inuc != inuc0) std::memmove(bl(inuc), bl(inuc0), sizeof(double) * 5 * std::size_t(nat));
    std::memmove(bl(imass), bl(imass0), sizeof(double) * std::size_t(nat));
    setival(key::na, nat);
    setival(key::inuc, inuc);
    setival(key::mass, imass);
  }
  double* xnuc = bl(inuc);
  double* xmass = bl(imass);
  const int nreal = nat - ndum;

  if (c.given(kChar)) charge = c.r(kChar);
  if (c.given(kMult)) mult = c.i(kMult);
  empform(nreal, xnuc, iprint);
  if (c.given(kAxes)) inertfrm(nat, xnuc, xmass);
  if (c.given(kD2hs)) {
    int nsym = 0, codes[7] = {};
    SymD2h(nat, xnuc, iprint, symthr, nsym, codes);
  }
  if (c.given(kGeop)) iprint = 3;

  double dist = 0.0;
  if (c.given(kDist)) dist = c.r(kDist) > 0.0 ? c.r(kDist) : 4.0;
  // Without a card (the geometry again after a QM/MM layer step) the axes
  // stay as they are: the layer step combines the gradients of the full
  // and the model system in one frame (up to the centring's shift).
  const bool orient = read_card && !c.given(kNoor), cms = !c.given(kNocm), field = c.given(kFiel);
  const double fieldv[3] = {c.r(kFiel), c.r(kFiel, 1), c.r(kFiel, 2)};

  nucparam(nreal, xnuc, xmass);
  double enuc = 0.0;
  calcenuc(nreal, xnuc, enuc);
  if (iprint > 0)
    io::write_lines(iout, fmt::ff("(' nuclear repulsion energy is ',f16.9,' au')", {enuc}));
  int nalpha = 0, nbeta = 0;
  chkmult(nreal, xnuc, charge, mult, nalpha, nbeta);

  WrGEOM(nat, ndum1, ndum2, xnuc, nmol, std::span<const int>(nmolend.data(), std::size_t(nmol) + 1),
         xmass, charge, mult, nalpha, nbeta, iprint, dist, symthr, orient, cms, field, fieldv);

  setival(key::NAlpha, nalpha);
  setival(key::NBeta, nbeta);
  setrval(key::charge, charge);
  setival(key::Multip, mult);
  setival(key::ndum1, ndum1);
  setival(key::ndum2, ndum2);
  setival(key::ndum, ndum);
  setival(key::NMol, nmol);
  int fexists = 0;
  ivalex(key::field, fexists);
  if (!fexists) setival(key::field, field ? 1 : 0);
  if (field) {
    setrval(key::fieldX, fieldv[0]);
    setrval(key::fieldY, fieldv[1]);
    setrval(key::fieldZ, fieldv[2]);
    extfield[0] = 1.1;
    extfield[1] = 0.0;
    for (int k = 0; k < 3; ++k) extfield[2 + k] = fieldv[k];
  }
}

CardOptions card_options_geom() { return kTable.options(); }

}  // namespace xal
