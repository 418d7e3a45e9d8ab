// BASIS module: the "basi" card, the basis reader, the checks,
// normalisation and standard shell order of the basis tables.
//
// Tables (indices in the words named here are 1-based, as in the files and
// messages; C++ arrays are addressed from 0, so word w of shell s of the
// shell table is inx[12*(s-1) + w-1]):
//   shell table "ictr"   12 four-byte integers per contracted shell:
//     1 primitives before the shell's first primitive, 2 atom (centre in the
//     nuclear-data block), 3 functions per contraction, 4 general
//     contractions - 1, 5 last primitive, 6-9 zero, 10 last function,
//     11 functions before the shell, 12 shell-type code (1..13).
//   primitive table "ibas" 13 reals per primitive: 1 exponent, 2 first
//     coefficient (the s coefficient of an "l" shell), 3 the p coefficient of
//     an "l" shell or the second contraction, 4-10 contractions 3-9,
//     11-13 x, y, z of the shell's atom (bohr).
//   nuclear-data block "inuc": five words per centre (charge, x, y, z,
//     8-character symbol), see molecule/geometry.h.
// Shell-type codes, their words and function counts: framework/shelltypes.h.
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/shelltypes.h"

namespace xal {

constexpr int kMaxPrimitives = 30;   // primitives of one shell
constexpr int kMaxContractions = 9;  // contractions of one shell (words 2..10)

// Entry of the module for the card "basi"; inp is the deck unit standing on
// the card. Reads "iout", "inuc", "na", "BASDIR"; sets "stab", "ithr",
// "ith1", "iprn", "ibas", "ictr", "ncs", "nbf", "ncf", "nsh", "reor", "npsp".
// Writes .basis (.basis2), "$basis" in .control. Fatal exits "basrea" 1-6.
void basrea(int inp);

// Normalises a lower-cased basis name of len characters in place (at most
// maxlen characters) and returns its new length: "**" -> "(d,p)", "*" ->
// "(d)", then ")" and "," dropped and "(" -> "-" (6-31g** -> 6-31g-dp).
int basname(std::string& name, int len, int maxlen = 256);

// The basis names the card reads from the stored texts (no library file
// needed), in the order of the card's name table.
std::vector<std::string_view> stored_basis_names();

// Writes nlines of lines, each as one record of width characters, to unit.
void wrbastxt(std::span<const std::string_view> lines, int unit, int width, int nlines);

// Rewind the unformatted unit, then write (read) two records: the 12*ncs
// integers of the shell table and the 13*nsh reals of the primitive table.
void wrbastmp(const int* inx, const double* basdat, int ncs, int nsh, int unit);
void rdbastmp(int* inx, double* basdat, int ncs, int nsh, int unit);

// Basis reader: reads element blocks of basis text from unit and appends a
// shell per shell line and matching atom (filter: blank for every atom, else
// an 8-character label whose markers select the atoms). The counts are
// running totals; the tables grow with the input. Pseudopotential lines go
// to Rpspinp(unit, iunpsp, iunradp, ...). Leaves the unit on the line that
// ended the reading. Fatal exits "basin" 1-5.
void basin(int unit, std::string_view filter, int iprint, const double* xnuc, int& nbf, int& nsh,
           int& ncf, int& ncs, std::vector<double>& basdat, std::vector<int>& inx, int& npsp,
           int& nradp, int& nelpsp, int maxl, int iunpsp, int iunradp);

// Reads one deck line after a "basi ... next" card. label: "Finish  " (not a
// "for" line, the deck stepped back), blank (an in-deck element line, the
// deck stepped back, len 0), else the lower-cased label of columns 11-14 and
// the path of the file to read (len its length).
void rdbaslib(int inp, int iout, std::string& label, std::string& path, int& len);

// Stops ("chkbasis" 1) when the first real atom without shells has a
// nuclear charge above 1e-5 in size. iwork: na integers of scratch.
void chkbasis(int na, int* iwork, int ncs, const int* inx, const double* xnuc);
// nl = "l" shells, ngc = generally contracted shells; among the latter the
// largest type code and the largest word 4.
void baslim(int ncs, const int* inx, int& nl, int& ngc, int& maxtype, int& maxgc);
// Normalises every contraction to unit self-overlap and applies the
// per-type factor g(a); the factor (2/pi)^(3/4) a^((2l+3)/4) of each
// primitive is left to the integral code. Reads "acc".
void basnorm(int ncs, const int* inx, double* basdat);
// The per-type factor g(a) that basnorm puts on a primitive of exponent a
// (types 1..13; 1 for an "l" shell, whose p part takes the factor of type 2):
// a coefficient after basnorm divided by it is the coefficient of the
// normalised primitive.
double type_factor(int type, double a);
// Puts the shells into the standard order (type, falling primitive count,
// falling atomic number, else file order) and fills map (ncf entries: map[i-1]
// = new number of old function i). iw1: ncs, iw2: 12*ncs integers of
// scratch; iz: atomic numbers of the centres (index 0 = centre 1).
// Fatal "reorder" 1 "shell size wrong".
void reorder(int ncs, int* inx, int* map, int* iw1, int* iw2, const int* iz);
// Stability verdict: 1 fine, 0 might be unstable, -1 unstable.
void chkstab(int na, int ncs, const int* inx, const double* basdat, const double* xnuc,
             int& verdict);
// Groups the shell rows by atom (atoms 1..na, table order kept within an
// atom); work: 12*ncs integers of scratch.
void shbyatom(int na, int ncs, int* work, int* inx);

// Writes <jobname>.raw: one line per primitive of every function component
// with the coefficient as a basis text gives it. Fatal "wrbasraw" 1 for a
// shell type without component labels (codes 9..13).
void wrbasraw(int ncs, const int* inx, int unused, const double* basdat);

}  // namespace xal
