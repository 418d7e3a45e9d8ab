// Readers of the foreign geometry layouts: builder (xlb), MOL, HyperChem,
// car, PDB, the older fixed-column layout (rv90) and a Z-matrix in the deck.
// Columns in comments count from 1; centre numbers are 1-based, centre i
// being the record xnuc[5*(i-1) .. 5*(i-1)+4].
#include "molecule/readforeign.h"

#include <algorithm>

#include <cmath>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/cards.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/elements.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/listread.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "molecule/readers.h"
#include "molecule/zmatconv.h"
#include "molecule/zmatfile.h"

namespace xal {

// Turns foreign geometry text into the five-word centre records of xnuc. A reader wraps its unit
// in a ReaderInput, which pads, counts and can step back over lines, cuts the fields by column or
// by word, and stores centres through put_centre. That helper does no bounds check, so
// reader_room_check has to come before it. Where the layout gives only a symbol, reader_symz
// supplies the charge; rv90 reads the charge from the line, and the Z-matrix goes through a
// scratch file and the conversion routines. Bad input stops the job, mostly with the line's place
// in the message.
int reader_symz(std::string_view sym2) {
  std::string s = lower(pad(sym2, 2));
  // Tested apart from the loop, which knows one symbol per atomic number and has "h " for 1.
  if (s == "d ") return 1;
  // Starts at 0 so that the dummy symbol is found as well. Zero is therefore a valid result, and
  // callers must test for z < 0, not z <= 0.
  for (int z = 0; z <= 94; ++z)
    if (element_symbol2(z) == s) return z;
  return -1;
}

bool fixed_real(std::string_view rec, int col, int w, int d, double& v) {
  std::string f;
  for (int c = col; c < col + w; ++c) {
    const std::size_t k = std::size_t(c - 1);
    // Column 1 is index 0. A short record gives blanks here instead of an access past its end, so
    // callers may ask for columns the line does not have.
    f += k < rec.size() && rec[k] != '\t' ? rec[k] : ' ';
  }
  return fmt::read_F(f, d, v);
}

ReaderInput::ReaderInput(int unit) : unit_(unit) {
  // The value is fetched only once it is known to exist. The flag changes the wording of messages
  // only, not the reading.
  deck_ = ivalexf(key::inp) && getivalf(key::inp) == unit;
}

int ReaderInput::get(std::string& line, int width) {
  const int rc = io::read_line(unit_, line);
  last_ok_ = rc == 0;
  if (rc != 0) {
    // The caller gets a blank line of full width even on failure, so column access stays within
    // the string. The line count is left alone.
    line.assign(std::size_t(width), ' ');
    return rc;
  }
  ++nread_;
  std::replace(line.begin(), line.end(), '\t', ' ');  // a tab is a blank in every reader
  // With width 0 the record keeps its own length, which rdpdb needs to recognise a record that is
  // too short.
  if (width > 0) line.resize(std::size_t(width), ' ');
  return 0;
}

void ReaderInput::back() {
  io::backspace(unit_);
  // The count drops only when the last get delivered a line. After five lines, back() leaves 4 and
  // the next get makes it 5 again; after a failed get the unit is still backspaced but the count
  // stays.
  if (last_ok_ && nread_ > 0) --nread_;
  last_ok_ = false;
}

std::string ReaderInput::source() const {
  if (deck_) return "deck";
  const std::string path = io::unit_path(unit_);
  return path.empty() ? "unit " + std::to_string(unit_) : "file " + path;
}

std::string ReaderInput::where() const {
  if (deck_) return "deck line " + std::to_string(nread_) + " after the geometry card";
  return source() + ", line " + std::to_string(nread_);
}

void reader_fail(int errnum, std::string_view routine, std::string_view what,
                 const ReaderInput& in) {
  fatalerr(errnum, routine, std::string(what) + " (" + in.where() + ")");
}

namespace {

// Stores one centre at 1-based position i.
void put_centre(std::span<double> xnuc, int i, double charge, double x, double y, double z,
                std::string_view sym) {
  // Centre 3 starts at xnuc[10]. The caller must have checked that i fits the room.
  double* rec = xnuc.data() + 5 * (i - 1);
  rec[0] = charge;
  rec[1] = x;
  rec[2] = y;
  rec[3] = z;
  // The label fills one 8-byte word, hence exactly eight characters, blank-padded.
  set_atom_label(rec, lower(pad(sym, 8)));
}

// Whole records only: a span of 14 doubles has room for 2 centres.
int room_of(std::span<double> xnuc) { return int(xnuc.size() / 5); }

// Reads the three coordinates of a fixed-column layout or stops naming the line.
void fixed_xyz(const std::string& line, const int (&cols)[3], int w, int d, double (&xyz)[3],
               std::string_view routine, const ReaderInput& in) {
  for (int k = 0; k < 3; ++k)
    if (!fixed_real(line, cols[k], w, d, xyz[k]))
      reader_fail(2, routine, "Coordinate is not a number", in);
}

[[noreturn]] void unidentified(std::string_view routine, std::string_view sym, int n = 0) {
  fatalerr(1, routine, "unidentified atomic symbol " + std::string(sym), n);
}

}  // namespace

void readxlb(int inp, std::span<double> xnuc, int& nat) {
  ReaderInput in(inp);
  // Applies to the centres that follow a $coord line; without such a line the coordinates are
  // stored as read.
  double factor = 1.0;
  nat = 0;
  std::string line;
  for (;;) {
    const int rc = in.get(line);
    // The end of the file is an error here, because this layout has to be closed by one of the two
    // end marks tested below.
    if (rc == io::kEof) fatalerr(1, "readxlb", "End of file when reading XLB file");
    if (rc != 0) reader_fail(3, "readxlb", "Read error in XLB file", in);
    if (line.compare(0, 6, "$coord") == 0) {
      if (!fixed_real(line, 8, 15, 10, factor))
        reader_fail(4, "readxlb", "Scale factor on the $coord line is not a number", in);
      continue;
    }
    if (line.compare(0, 13, "$connectivity") == 0 || line.compare(0, 4, "$end") == 0) return;
    // Must come after the $coord and end tests, since those lines begin with "$" too. A centre
    // line needs something in columns 1-8, or it is skipped as blank.
    if (line.compare(0, 8, std::string(8, ' ')) == 0 || line[0] == '$') continue;
    double xyz[3];
    fixed_xyz(line, {1, 17, 33}, 15, 10, xyz, "readxlb", in);
    const std::string sym = lower(line.substr(53, 2));
    const int z = reader_symz(sym);
    if (z < 0) unidentified("readxlb", sym, nat + 1);
    // Checked before nat is raised, so nat never counts a centre that was not stored.
    reader_room_check("readxlb", nat + 1, room_of(xnuc));
    ++nat;
    put_centre(xnuc, nat, z, factor * xyz[0], factor * xyz[1], factor * xyz[2], sym);
  }
}

void readmol(int inp, std::span<double> xnuc, int& nat) {
  ReaderInput in(inp);
  nat = 0;
  std::string line;
  // Blank lines, then the count line (its first eight characters).
  for (;;) {
    const int rc = in.get(line);
    if (rc == io::kEof) fatalerr(1, "readmol", "End of file when reading MOL file");
    if (rc != 0) reader_fail(3, "readmol", "Read error in MOL file", in);
    if (trim(line.substr(0, 8)).empty()) continue;
    break;
  }
  int count = 0;
  // Cut to eight characters so that whatever follows on the count line cannot run into the number.
  const std::string head = line.substr(0, 8);
  ListReader lr(head);
  if (lr.next_int(count) != 0) reader_fail(4, "readmol", "MOL count line is not a number", in);
  if (count < 1) return;
  // The whole count is checked at once, before a centre is stored, so the loop below needs no
  // check of its own.
  reader_room_check("readmol", count, room_of(xnuc));
  for (int i = 1; i <= count; ++i) {
    const int rc = in.get(line);
    if (rc == io::kEof) fatalerr(1, "readmol", "End of file when reading MOL file");
    if (rc != 0) reader_fail(3, "readmol", "Read error in MOL file", in);
    double xyz[3];
    fixed_xyz(line, {1, 11, 21}, 10, 4, xyz, "readmol", in);
    const std::string sym = lower(line.substr(31, 2));
    const int z = reader_symz(sym);
    if (z < 0) unidentified("readmol", sym);
    put_centre(xnuc, i, z, xyz[0], xyz[1], xyz[2], sym);
    nat = i;
  }
}

void readhyper(int inp, std::span<double> xnuc, int& nat) {
  ReaderInput in(inp);
  nat = 0;
  std::string line;
  for (;;) {
    int rc = in.get(line);
    if (rc == io::kEof) return;  // no "endmol" before the end: done all the same
    if (rc != 0) reader_fail(3, "readhyper", "Read error in HyperChem file", in);
    if (line.compare(0, 6, "endmol") == 0) {
      // The line after "endmol" is consumed and its content ignored. Reading then goes on, so the
      // atoms of several molecules end up in one list.
      rc = in.get(line, 3);
      if (rc == io::kEof) return;
      if (rc != 0) reader_fail(3, "readhyper", "Read error in HyperChem file", in);
      continue;
    }
    if (line.compare(0, 5, "atom ") != 0) continue;
    // Blank-separated words of columns 1-79.
    std::vector<std::string> words;
    const std::string text = line.substr(0, 79);
    for (std::size_t p = 0; p < text.size();) {
      while (p < text.size() && text[p] == ' ') ++p;
      // Without this stop, trailing blanks would add an empty last word and let a line of nine
      // words pass the count below.
      if (p >= text.size()) break;
      const std::size_t q = text.find(' ', p);
      const std::size_t e = q == std::string::npos ? text.size() : q;
      words.push_back(text.substr(p, e - p));
      p = e;
    }
    // Guards the fixed word positions used next: words[3] is the symbol, words[7] to words[9] are
    // x, y and z.
    if (words.size() < 10) reader_fail(4, "readhyper", "Atom line with fewer than 10 words", in);
    const std::string sym = lower(pad(words[3], 2));
    double xyz[3];
    for (int k = 0; k < 3; ++k)
      if (!parse_real(words[std::size_t(7 + k)], xyz[k]))
        reader_fail(2, "readhyper", "Coordinate is not a number", in);
    const int z = reader_symz(sym);
    if (z < 0) unidentified("readhyper", sym);
    reader_room_check("readhyper", nat + 1, room_of(xnuc));
    ++nat;
    put_centre(xnuc, nat, z, xyz[0], xyz[1], xyz[2], sym);
  }
}

void rdcar(int inp, std::span<double> xnuc, int& nat, int& nmol, std::span<int> nmolend,
           bool any_symbol) {
  ReaderInput in(inp);
  const bool deck = ivalexf(key::inp) && getivalf(key::inp) == inp;
  nat = 0;
  nmol = 0;
  nmolend[0] = 0;
  std::string line;
  const int nhead = deck ? 2 : 4;
  // Input that ends or fails within the header lines returns quietly with no centres and no
  // molecules.
  for (int k = 0; k < nhead; ++k)
    if (in.get(line) != 0) return;
  const int molroom = int(nmolend.size()) - 1;
  // Records the running centre count as the molecule's end, so molecule m holds centres
  // nmolend[m-1]+1 to nmolend[m]. Three centres, "end", two centres, "end", "end" give nmol = 2
  // and ends 0, 3, 5.
  auto close_molecule = [&] {
    if (nmol + 1 > molroom)
      fatalerr(2, "rdcar", "Too many molecules in car input, room for", molroom);
    ++nmol;
    nmolend[std::size_t(nmol)] = nat;
  };
  bool after_end = false;  // the last line read closed a molecule
  for (;;) {
    const int rc = in.get(line);
    if (rc == io::kEof) break;
    if (rc != 0) reader_fail(3, "rdcar", "Read error in car input", in);
    const std::string name = lower(line.substr(0, 5));
    if (name.compare(0, 3, "end") == 0) {
      // A second "end" in a row ends the input (whatever its case).
      if (after_end) break;
      close_molecule();
      after_end = true;
      continue;
    }
    after_end = false;
    double xyz[3];
    fixed_xyz(line, {6, 21, 36}, 15, 8, xyz, "rdcar", in);
    const std::string sym = lower(line.substr(71, 2));
    int z = reader_symz(sym);
    if (z < 0 && !any_symbol) unidentified("", sym);
    // A negative z gets this far only with any_symbol; the centre is then kept with charge 0.
    z = std::max(z, 0);
    reader_room_check("rdcar", nat + 1, room_of(xnuc));
    ++nat;
    put_centre(xnuc, nat, z, xyz[0], xyz[1], xyz[2], sym);
  }
  // Centres after the last "end" form a molecule of their own.
  if (nat > nmolend[std::size_t(nmol)]) close_molecule();
}

void rdpdb(int inp, std::span<double> xnuc, int& nat, bool any_symbol) {
  ReaderInput in(inp);
  nat = 0;
  std::string line;
  // Header records up to the first atom record, which is read again.
  for (;;) {
    const int rc = in.get(line);
    if (rc == io::kEof) {
      fatalerr(4, "rdpdb", "No ATOM or HETATM record found in PDB input (" + in.source() + ")");
    }
    if (rc != 0) reader_fail(3, "rdpdb", "Read error in PDB input", in);
    const std::string rec4 = lower(line.substr(0, 4));
    if (rec4 == "atom" || rec4 == "heta") break;
  }
  // The loop above has already consumed the first atom record. Without stepping back, that centre
  // would be lost.
  in.back();
  for (;;) {
    std::string raw;
    const int rc = in.get(raw, 0);
    if (rc == io::kEof) return;
    if (rc != 0) reader_fail(3, "rdpdb", "Read error in PDB input", in);
    line = pad(raw, 80);
    const std::string recname = lower(line.substr(0, 6));
    // Three characters decide, so ENDMDL stops the reading as well and only the first model of a
    // multi-model file is taken.
    if (recname.compare(0, 3, "end") == 0) return;
    if (recname != "hetatm" && recname != "atom  ") continue;
    // x, y and z must all be there (columns 31-54).
    if (rtrim(raw).size() < 54)
      reader_fail(5, "rdpdb", "PDB atom record ends before column 54", in);
    std::string sym = lower(line.substr(12, 2));
    // The element is right-justified in columns 13-14. A carbon named " CA " gives " c" and
    // becomes "c ", while calcium, written "CA" from column 13, stays "ca".
    if (sym[0] == ' ') sym = std::string(1, sym[1]) + " ";
    double xyz[3];
    fixed_xyz(line, {31, 39, 47}, 8, 3, xyz, "rdpdb", in);
    int z = reader_symz(sym);
    if (z < 0 && !any_symbol) unidentified("", sym);
    z = std::max(z, 0);
    reader_room_check("rdpdb", nat + 1, room_of(xnuc));
    ++nat;
    put_centre(xnuc, nat, z, xyz[0], xyz[1], xyz[2], sym);
  }
}

void rdrv90(int inp, std::span<double> xnuc, int& nat, bool comments) {
  ReaderInput in(inp);
  nat = 0;
  std::string line;
  for (;;) {
    int rc = in.get(line);
    if (rc == io::kEof) return;
    if (rc != 0) reader_fail(3, "rdrv90", "Read error in geometry input", in);
    if (comments && line[0] == '?') continue;
    if (lower(line.substr(0, 2)) != "n=") {
      in.back();  // the line stays for the driver
      return;
    }
    // The charge comes from the line and the symbol is not looked up, so the eight label
    // characters may be anything.
    double q = 0.0;
    if (!fixed_real(line, 11, 10, 6, q))
      reader_fail(2, "rdrv90", "Nuclear charge is not a number", in);
    double xyz[3];
    fixed_xyz(line, {21, 31, 41}, 10, 6, xyz, "rdrv90", in);
    reader_room_check("rdrv90", nat + 1, room_of(xnuc));
    ++nat;
    put_centre(xnuc, nat, q, xyz[0], xyz[1], xyz[2], line.substr(2, 8));
  }
}

void rdzmatin(int inp, int iprint, std::span<double> xnuc, int limit, int& nat,
              bool keep_angstrom) {
  ReaderInput in(inp);
  nat = 0;
  const std::string path = getchtrim(key::jobname) + ".zmat";
  io::OpenSpec spec;
  spec.status = io::Status::Unknown;
  if (io::open(1, path, spec) != 0) fatalerr(3, "GEOMETRY module", "Unable to open " + path);
  int ncopied = 0;
  std::string line;
  for (;;) {
    const int rc = in.get(line);
    if (rc == io::kEof) break;
    if (rc != 0) reader_fail(4, "GEOMETRY module", "Read error in Z-Matrix input", in);
    line = pad(ltrim(lower(line)), 80);
    if (trim(line).empty() || card_number(line.substr(0, 4)) != 0) break;
    // The opening mark is written just before the first copied line, so input without Z-matrix
    // lines leaves no section in the file.
    if (ncopied++ == 0) io::write_line(1, "$zmatrix");
    // The line that starts the variables is replaced by a blank one, which separates them from the
    // matrix.
    if (line.compare(0, 3, "var") == 0) {
      io::write_line(1, "  ");
      continue;
    }
    std::string out = rtrim(line);
    // Separators become blanks, so "r1=1.09" is written as "r1 1.09".
    for (char& c : out)
      if (c == ',' || c == '=' || c == ':') c = ' ';
    io::write_line(1, out);
  }
  if (ncopied > 0) io::write_line(1, "$end");
  io::close(1);
  in.back();  // the line that ended the copy goes back to the driver

  int natoms = 0, ierr = 0;
  ChkZMAT(natoms, ierr);
  if (ierr != 0) fatalerr(1, "GEOMETRY module", "Z-Matrix input style but no Z-Matrix found!");
  // Dummy centres count against this limit, whereas the room check further down sees only the real
  // ones.
  if (natoms > limit)
    fatalerr(2, "GEOMETRY module", "Too many Z-Matrix lines in geometry input, room for", limit,
             natoms);
  ZmatTables t(natoms);
  RdZMAT(natoms, t.zsym, t.ztok, t.zpar, t.parval, t.zval, t.iz, t.ivar, t.zvname, t.zsign, t.nvar);
  const int iout = getivalf(key::iout);
  if (iprint >= 3) PrnZMAT(iout, natoms, t.zsym, t.zval, t.iz);

  // Angstrom and degrees to bohr and radians (this style's own bohr factor).
  const double bohr = keep_angstrom ? 1.0 : kZmatBohrPerAngstrom;
  const double rad = physconst[0] / 180.0;
  for (int i = 0; i < natoms; ++i) {
    // zval holds three columns of natoms values: lengths, angles, dihedrals. With natoms = 3, the
    // second line has its length in zval[1], its angle in zval[4] and its dihedral in zval[7]. The
    // angles are converted even with keep_angstrom.
    t.zval[std::size_t(i)] *= bohr;
    t.zval[std::size_t(natoms + i)] *= rad;
    t.zval[std::size_t(2 * natoms + i)] *= rad;
  }
  std::vector<double> xyz(3 * std::size_t(natoms));
  zmatcart(natoms, t.zval, t.iz, xyz.data());
  std::vector<std::string> sym(static_cast<std::size_t>(natoms), std::string(8, ' '));
  atsymchk(natoms, t.zsym, sym);
  if (iprint >= 3) prtcoord(iout, 0, natoms, t.zsym, xyz.data());

  int nreal = 0;
  // Input and output are the same arrays, so the real centres are packed in place and only the
  // first nreal entries count afterwards.
  dropdum(natoms, sym, xyz.data(), nreal, sym, xyz.data());
  reader_room_check("rdzmatin", nreal, room_of(xnuc));
  // The extra element keeps the array non-empty when no real centre is left.
  std::vector<int> iat(std::size_t(nreal) + 1);
  std::vector<std::string> lab(sym.begin(), sym.begin() + nreal);
  GetAtNo(nreal, lab, iat.data());
  for (int i = 1; i <= nreal; ++i) {
    const double* p = xyz.data() + 3 * (i - 1);
    put_centre(xnuc, i, iat[std::size_t(i - 1)], p[0], p[1], p[2], sym[std::size_t(i - 1)]);
  }
  nat = nreal;
}

}  // namespace xal
