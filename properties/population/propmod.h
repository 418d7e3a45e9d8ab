// The "prop" card and the module of the properties at the nuclei: charge
// (and spin) densities and electric field gradients of the orbitals in the
// job files.
#pragma once
#include <string>

namespace xal {

// The module body's sizes and arrays (laid out by PROPERTY in one pool
// request). N atoms, nbf functions, ns shells, nps primitive shells, nt
// operations of .sym (identity included), na/nb occupied alpha/beta
// orbitals; integer arrays hold one integer per word.
struct PropmainArgs {
  int natoms = 0, nbf = 0, nshell = 0, nprim = 0, nps = 0, ntrans = 0, nalpha = 0, nbeta = 0;
  bool closed = true;
  double fact = 1.25, radf = 0.35;
  int lmax = 4, nrad = 0, nang = 0;
  long long nscratch = 0;
  double* charge = nullptr;   // 2N: delta, Rassolov-Chipman
  double* spin = nullptr;     // 2N, open shell
  double* efg = nullptr;      // 9N
  int* ian = nullptr;         // N
  double* zq = nullptr;       // N
  double* xyz = nullptr;      // 3N
  int* unique = nullptr;      // N
  double* rot = nullptr;      // 9 nt
  int* images = nullptr;      // nt N
  double* basdat = nullptr;   // 13 np
  int* inx = nullptr;         // 12 ns
  double* ca = nullptr;       // na nbf
  int* chara = nullptr;       // 7 na
  double* cb = nullptr;       // nb nbf
  int* charb = nullptr;       // 7 nb
  double* expmin = nullptr;   // ns
  double* prinorm = nullptr;  // nps
  double* aij = nullptr;      // N^2
  double* rmin = nullptr;     // N
  double* rdist = nullptr;    // N^2
  double* rr = nullptr;       // R
  double* wr = nullptr;       // R
  double* xleb = nullptr;     // 3390
  double* wleb = nullptr;     // 1130
  double* ylm = nullptr;      // (L+1)(2L+1)
  double* proja = nullptr;    // na (L+1)(2L+1)
  double* projb = nullptr;    // nb (L+1)(2L+1)
  double* scratch = nullptr;  // nscratch
};

// The card: $prop, $prop_grid and $print into .control.
void rdprop(int inp);
// Plans and reserves the module's arrays from the nfree free words and
// runs the body through the task layer.
void PROPERTY(int nfree, double* work);

// The properties word the card keeps between cards of one run (20
// characters), and its reset to the blank word of program start.
std::string& prop_word();
void prop_module_reset();

}  // namespace xal
