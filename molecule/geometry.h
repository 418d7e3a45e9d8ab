// GEOMETRY module: the "geom"/"nucl" card, the native input style, the
// nuclear-data block and the quantities derived from it.
//
// Nuclear-data block (pool index in the named value "inuc", centres in
// "na"): five 8-byte words per centre, centre i (1-based) at word
// 5*(i-1)+1..5*(i-1)+5 of the block: nuclear charge, x, y, z (bohr), and
// the lower-case, blank-padded 8-character symbol in word 5 (atom_label /
// set_atom_label of framework/atoms.h). Real atoms first, then the charged
// dummy centres ("ndum1"), then the uncharged ones ("ndum2"). A dummy
// centre's symbol begins with "x" (not "xe"), "du" or "q".
// Mass list (pool index "mass"): one real per centre, amu, same order.
// Molecule end list: nmolend[0] = 0, nmolend[k] = last centre of molecule k.
//
// Arrays are passed as pointers with explicit counts (records in the layout
// above) or as spans whose size is the room the callee may fill.
#pragma once
#include <span>

namespace xal {

// Entry of the module for the cards "geom" and "nucl". inp: the deck unit,
// standing on the card line. read_card false (after a QM/MM step): no card,
// style "read". Reads the centres, records the nuclear-data block, prints
// the formula and the nuclear repulsion, writes .control and .coord
// (WrGEOM) and records NAlpha, NBeta, charge, Multip, ndum1, ndum2, ndum,
// NMol, field, fieldX..Z. Leaves the deck on the line that ended the
// geometry.
void nuclrea(int inp, bool read_card);

// Upper bound for the centres of an inline native or rv90 geometry: the
// number of deck lines between the card and the next "basi", "semi",
// "ffld", "numh", "opti", "scan", "path" or "scf " card. The deck is left
// behind the geometry card. End of the deck: fatal "GEOMETRY module".
void nuclcount(int inp, int& nat);

// Moves the dummy centres behind the real atoms (charged ones first), each
// group in input order. xscr: 5*nat words, mscr: nat words, iscr: nat
// 4-byte integers in (nat+1)/2 words (iputat/igetat).
void sortdum(int nat, double* xnuc, double* xmass, double* xscr, double* mscr, double* iscr,
             int& ndum1, int& ndum2);

// Masses of every centre from the integer part of its nuclear charge
// (element 0 to 103; outside that range 0).
void atmasses(int nat, const double* xnuc, double* xmass);
// Mass of the native style for atomic number iz (0 outside 1..92).
void amass(int iz, double& mass);

// Native style. Reads centre lines from inp into xnuc (room xnuc.size()/5
// centres) and xmass, counts the molecules (nmolend room nmolend.size()-1),
// and steps the input back over the line that ended the geometry.
// Coordinates as read (angstrom unless "bohr"). iprint is not used.
// Symbols: with three numbers an element symbol followed only by digits
// and label marks, or a dummy (`symbol_element`); with four or five a
// label beginning with a letter (with four, one whose element letters the
// lookup knows). Any other symbol stops (" Unidentified Atomic Symbol"
// naming it and its line, routine "Subroutine GetAtNo", error 1) before
// anything is stored.
void ReadXAL(int inp, int iprint, std::span<double> xnuc, int& nat, std::span<double> xmass,
             int& nmol, std::span<int> nmolend);

// Empirical formula of the first n records: printed as " Empirical
// Formula: ..." on "iout" (iprint >= 1) and on "icond" (iprint >= 2).
void empform(int n, const double* xnuc, int iprint);
// Moves the n records to their centre of mass and principal axes, prints
// the rotational constants (MHz and cm-1) on "iout".
void inertfrm(int n, double* xnuc, const double* xmass);
// Records "qtot", "weig" and "eapr"; stops when two nuclei coincide.
void nucparam(int n, const double* xnuc, const double* xmass);
// nucparam over the real centres of a geometry read back by RdGEOM (natoms
// records, "ndum" dummies last) with the pool's mass list "mass"; nothing
// when "ndum" or "mass" does not exist yet.
void nucparam_read(int natoms, const double* xnuc);
// Nuclear repulsion energy (hartree) of the first n records.
void calcenuc(int n, const double* xnuc, double& enuc);
// Electron counts for a total charge and multiplicity; stops on a
// fractional electron count or an impossible multiplicity.
void chkmult(int n, const double* xnuc, double charge, int mult, int& nalpha, int& nbeta);

// Bond-length survey and coordinate listing of natoms records on "iout".
void bondsurv(int natoms, const double* xnuc);
void prtnuca(int natoms, const double* xnuc);

// External-field block kept for the rest of the job: word 1 the field
// switch (1.1 with a field, its integer part read by other modules), word 2
// the field-gradient switch, words 3-5 Fx, Fy, Fz, words 6-11 the field-
// gradient weights (xx, xy, yy, xz, yz, zz). The geometry card sets 1-5.
extern double extfield[11];

// The module's program-wide blocks (extfield and the symmetry block
// symblock of symload.h) back to their load-time zeros (tests).
void geometry_reset();

}  // namespace xal
