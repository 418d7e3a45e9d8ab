// Basis files <job>.basis and <job>.basis2 (the previous basis).
//
// Layout: "$nbasis" 1X I6, "$nshell" 1X I6, "$nprim" 2X I6; with
// pseudopotentials "$npseud" 1X I6 and one line 2(1X,I4) (centre, core
// electrons) each; "$basis"; per distinct cleaned atom label, in order of
// first appearance, "for" + 7 blanks + the label, then the shells of the
// label's first atom: first primitive (A3,3X,F20.7,9(2X,F10.7)) with the
// type word, further primitives (6X,F20.7,9(2X,F10.7)); "$end". A number
// that F20.7 or F10.7 does not give back takes more decimals in the same
// columns (a fraction drops its leading zero for one more), so that the
// nine decimals of a library field survive.
//
// Arrays (1-based in the words named here):
//   inx     12 integers per shell: 1 first primitive - 1, 2 atom, 3 functions
//           of the type, 4 additional general contractions, 5 last
//           primitive, 10 last function, 11 first function - 1, 12 type;
//   basdat  13 doubles per primitive: 1 exponent, 2-10 coefficients (an L
//           shell: 2 s, 3 p), 11-13 the centre;
//   shells  4 integers per shell: type, primitives, atom, additional
//           contractions;
//   atoms   five words per atom: charge, x, y, z, label;
//   ecpdat  the pseudopotential table in the pool: rows of maxlpsp + 6 four-byte
//           integers (igetat), word 2 the core electrons, word 3 the centre.
// Shell types 1..13: s p l d d6 f f10 g15 h21 i28 g h i.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xal {

// Records $basis in .control, keeps an existing .basis as .basis2 and
// writes .basis. iwork holds at least one integer per atom. ipsp is the
// open pseudopotential table file (the BASIS module uses unit 55): three
// header lines, then one row per pseudopotential (Lmax, core electrons,
// centre, ...).
void WrBasCtl(int nbf, int ncs, int nprim, int npsp, std::span<int> iwork, const int* inx,
              const double* basdat, std::string_view basname, int ipsp);
// Reads <job>.coord and <job>.basis and rebuilds shells (room for ncs
// shells) and basdat for every atom; nprim is not used. The file must give
// exactly ncs shells. The caller builds inx from shells (setinx).
void RdBasCrd(int natoms, int ncs, int nprim, std::span<int> shells, double* basdat);
// Reads the $basis section of the open unit for the atoms' labels and
// coordinates (xyz(3, natoms)); atomlist is natoms integers of scratch.
// shells and basdat must have room for the shells and primitives of all
// atoms (the call stops when they do not).
void RdBASIS(int iunit, int natoms, std::span<const std::string> labels, const double* coords,
             std::span<int> atomlist, std::span<int> shells, std::span<double> basdat);
// What the $basis section of the open unit gives the atoms' labels, without
// storing: shells and primitives over all atoms, the label of the first
// block no atom carries (empty when none) and the first atom (1-based)
// that gets no shell (0 when none).
// Line offsets count from the "$basis" line (1: the line after it).
struct BasisFit {
  int nshell = 0, nprim = 0, bare_atom = 0;
  long long nfun = 0;  // functions of the shells listed (general contractions counted)
  std::string stray_label;
  int stray_offset = 0;  // the "for" line of stray_label
  int orphan_offset = 0; // the first shell line before any "for" line (0 when none)
};
BasisFit basis_fit(int iunit, int natoms, std::span<const std::string> labels);
// The counts of <job>.basis, the basis of an earlier step, read whole for
// the labels of the first natoms centres of <job>.coord (units 1 and 2,
// closed again): $nbasis, $nshell and $nprim must be counts and equal what
// the $basis section gives those atoms, every shell must follow a "for"
// line and every atom have a shell. Otherwise the job stops (fatal
// errnum, routine word `routine`) naming the file and, where one is to
// blame, its line: a lost primitive or "for" line, a damaged count, or the
// file of another molecule, before anything is sized from it.
struct BasisSizes {
  int nbf = 0, nshell = 0, nprim = 0;
};
BasisSizes earlier_basis_sizes(int natoms, std::string_view routine, int errnum);
// The core electrons of each of natoms atoms (0 without a pseudopotential)
// from the $npseud section of the basis file open on iunit: one line
// "centre core" per pseudopotential, written from the pseudopotential
// table whose core counts lower the centres' charges (pspzeff) and so the
// SCF's electron counts. No $npseud key: all 0. A section that ends early,
// a line that does not read as two integers or a centre outside
// 1..natoms stops naming routine, file and line. `listed` (when given)
// gets the centres of the lines, in file order.
std::vector<int> psp_core_electrons(int iunit, int natoms, std::string_view routine,
                                    std::vector<int>* listed = nullptr);
// Effective nuclear charges of pseudopotential centres, from the table in
// the pool and from the $npseud sections of .basis and .basis2 (opened on
// iunit).
void RdBasPsp(int iunit, double* atoms, int natoms);
// centre = column 3 of row n (1-based) of ecpdat. n outside 1..npsp: fatal
// "get_psp_centre", "n is out of range" with n and npsp.
void get_psp_centre(const double* table, int maxlpsp, int npsp, int n, int& centre);
// Charge of atom icentre = its atomic number less the core electrons of
// the last pseudopotential on that centre (none: the atomic number).
void pspzeff(int icentre, const double* ecpdat, int maxlpsp, int npsp, double* atoms);

}  // namespace xal
