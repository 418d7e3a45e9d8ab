// Geometry readers of the foreign input styles, called by the geometry card
// for its style word (rv90, pdb, mopa, car, zmat, hin, mol, xlb).
//
// Common conventions:
// - `inp` is the unit to read: the deck (named value "inp"), positioned
//   behind the geometry card, or unit 34 on the card's "file=" file.
// - `xnuc` is the room for the nuclear-data records: five 8-byte words per
//   centre (charge, x, y, z, symbol in word 5 through set_atom_label), so a
//   room of xnuc.size() / 5 centres. Centre i (1-based) is the record at
//   xnuc[5*(i-1)]. A reader that meets more centres than the room stops
//   through reader_room_full; it never writes past the span.
// - x, y, z are left in the units of the input (angstrom), except for
//   rdzmatin, which returns bohr. The caller assigns masses and converts.
// - `nat` returns the number of centres read.
// - Fatal stops go through fatalerr with the messages of each reader.
#pragma once
#include <span>
#include <string_view>

namespace xal {

// Older fixed-column layout: lines "n=" + symbol (3-10), charge (11-20),
// x, y, z (21-50, F10.6). Ends at the first line not beginning "n=", which
// is left for the driver; with `comments` lines beginning "?" are skipped.
void rdrv90(int inp, std::span<double> xnuc, int& nat, bool comments = false);
// PDB: ATOM and HETATM records (atom name columns 13-14, x y z 31-54).
// With `any_symbol` a name that is no element is kept, with charge 0.
void rdpdb(int inp, std::span<double> xnuc, int& nat, bool any_symbol = false);
// MOPAC internal coordinates (three header lines, then one line a centre).
void readmopac(int inp, std::span<double> xnuc, int& nat);
// car file; nmol and the molecule end list nmolend(0..nmol) in
// nmolend[0..nmol] (nmolend[0] = 0; room nmolend.size() - 1 molecules).
// With `any_symbol` an element field that is no element is kept, charge 0.
void rdcar(int inp, std::span<double> xnuc, int& nat, int& nmol, std::span<int> nmolend,
           bool any_symbol = false);
// Bohr per angstrom of the Z-matrix style (its own factor).
inline constexpr double kZmatBohrPerAngstrom = 1.8897259912;
// Z-matrix in the deck: copied to <job>.zmat and converted; coordinates
// returned in bohr (kZmatBohrPerAngstrom). `limit` is the number of Z-matrix lines it has room
// for (500 from the geometry card); a longer Z-matrix stops the job.
// With `keep_angstrom` the lengths stay in angstrom (the converter's unit).
void rdzmatin(int inp, int iprint, std::span<double> xnuc, int limit, int& nat,
              bool keep_angstrom = false);
// HyperChem: "atom " lines, element in word 4, x y z in words 8-10.
void readhyper(int inp, std::span<double> xnuc, int& nat);
// MOL file: blank lines, a count line, then that many centre lines.
void readmol(int inp, std::span<double> xnuc, int& nat);
// Builder file: x y z (1-47, F15.10), symbol (54-55), up to
// "$connectivity" or "$end".
void readxlb(int inp, std::span<double> xnuc, int& nat);

// Room check shared by all geometry readers (ReadXAL included): stops the
// job when centre number `next` (1-based) does not fit a room of `room`
// centres. Message "Too many centres in geometry input, room for" with the
// room as its number, routine word `routine`.
void reader_room_check(std::string_view routine, int next, int room);

}  // namespace xal
