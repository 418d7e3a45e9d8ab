// Pseudopotential data of the job and its scratch files.
//
// The table (pool index "iiecpdat", "npsp" rows) holds maxlpsp + 6 four-byte
// integers per row, row after row, read with igetat (jobfiles/basfiles.h
// get_psp_centre reads the centre): column 1 Lmax, 2 core
// electrons, 3 centre (1-based), 4 first local term, 5.. channel starts
// (l = 0..maxlpsp, 0 above Lmax), maxlpsp + 6 last term. Term indices are
// 1-based positions in the term arrays: powers ("inrrad", four-byte
// integers), exponents ("iarad") and coefficients ("icrad", reals).
//
// Scratch files (units 55 and 56, "<scrf>.psp" and "<scrf>.radp"): three
// header lines, then one line per row (I7, then 1X,I7 for each further
// integer) and one line per term (I7,1X,E25.17,1X,E25.17: power, exponent,
// coefficient).
#pragma once

namespace xal {

// Reads both scratch files back (rewound, three lines skipped): npsp rows of
// maxl + 6 integers into table and nradp terms into powers (four-byte
// integers), exponents and coefficients. The core electrons of the rows
// must sum to nelpsp, else fatal "Psptmpread", "Inconsistency detected".
void Psptmpread(int iunpsp, int iunradp, int npsp, int nradp, int nelpsp, double* table,
                double* powers, double* exponents, double* coefficients, int maxl);

// Rewrites <job>.coord with the charge of every centre taken from word 1 of
// its record in the nuclear-data block xnuc (natoms centres, at most 10000).
void Pspupdatech(int natoms, const double* xnuc);

// Writes "$nalpha" and "$nbeta" into <job>.control.
void Pspupdateab(int nalpha, int nbeta);

}  // namespace xal
