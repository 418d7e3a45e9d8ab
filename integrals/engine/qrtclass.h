// Quartet class of the integral block being evaluated: shell data, the
// angular-momentum limits for the block's task word, and which shells are
// sp shells. The block state holds one (integrals/engine/blkstate.h),
// overwritten for every block.
//
// Shells A, B (bra) and C, D (ket). The per-shell fields are arrays indexed
// 0..3 for A..D. Counts of angular momentum are stored as l + 1. Angular
// codes: 1 s, 2 p, 3 sp, l + 2 for d and higher (4 d .. 8 i), spherical and
// Cartesian alike. c3(n) = n(n+1)(n+2)/6 (integrals/engine/datlog.h).
#pragma once
#include <array>
#include <string_view>

namespace xal {

struct QrtClass {
  // Written by qrttype.
  std::array<int, 4> ITYPE{};  // shell types (shell table word 12)
  std::array<int, 4> ICODE{};  // angular codes
  std::array<int, 4> NFSH{};   // functions of one contraction (word 3)
  std::array<int, 4> NCSH{};   // Cartesian components of the angular code
  std::array<int, 4> NGCM{};   // general contractions - 1 (word 4)
  std::array<int, 4> NGC{};    // NGCM + 1
  int NGCQ = 0;                // product of the four NGC
  std::array<int, 4> NPRIM{};  // primitives (word 5 - word 1)
  int NPAB = 0, NPCD = 0;      // primitive pairs of the bra and of the ket

  // Written by qrtlims (angdrop lowers LIJ, LKL and what follows from them).
  int LA = 0, LB = 0, LC = 0, LD = 0;  // highest l + 1 (sp: 2)
  int LIJ = 0, LKL = 0;      // LA + LB - 1, LC + LD - 1, raised by the task word
  int LT = 0;                // LIJ + LKL - 1: Boys orders of the class
  int NA = 0, NB = 0, NC = 0, ND = 0;  // Cartesian components (= NCSH)
  int NQ = 0;                // NA*NB*NC*ND
  int NIJ = 0, NKL = 0;      // c3(LIJ), c3(LKL)
  int LIJ1 = 0, LKL1 = 0;    // LIJ + 1, LKL + 1
  int MIJ = 0, MKL = 0;      // max(LA, LB), max(LC, LD)
  int MIJ1 = 0, MKL1 = 0;    // MIJ + 1, MKL + 1
  int ISTIJ = 0, ISTKL = 0;  // first bra (ket) function after the horizontal transfer
  int NSP = 0;               // sp shells among A..D
  int SPIJ = 0, SPKL = 0;    // 1 if A (C) is sp, + 2 if B (D) is sp
  int SPAC = 0, SPAD = 0, SPBC = 0, SPBD = 0;      // both shells sp
  int SPABC = 0, SPABD = 0, SPACD = 0, SPBCD = 0;  // all three shells sp
  int SPCASE = 0;            // 1..16: which shells are sp
};

// Copies the class data of the quartet (ij|kl) of a block: A = pairA[ij],
// B = pairB[ij], C = pairA[kl], D = pairB[kl]. inx is the shell table (12
// integers per shell); pairA and pairB are indexed by the 1-based pair
// number (element 0 unused) and hold 1-based shell numbers. Needs the
// tables of datlog.
void qrttype(QrtClass& q, const int* inx, const int* pairA, const int* pairB, int ij, int kl);

// Angular limits of the class of the four angular codes for the 4-character
// task word: "shif" and "forc" raise LIJ and LKL by 1, "hess" by 2, any
// other word by nothing. Needs the tables of datlog built for the codes.
void qrtlims(QrtClass& q, int codeA, int codeB, int codeC, int codeD, std::string_view word);

// Lowers LIJ by dij and LKL by dkl and updates LT, NIJ, NKL, LIJ1 and LKL1;
// nothing else changes.
void angdrop(QrtClass& q, int dij, int dkl);

}  // namespace xal
