// Symmetry of the localized orbitals and of their pairs (Abelian groups).
//
// funimg: the image of basis function f under operation op at
// (op-1) + 7 (f-1), negative for a sign change. orbimg: ncorr x nsym by
// columns, (o, op) at (o-1) + ncorr (op-1): +j when op carries orbital o
// into orbital j, -j into minus it, 0 for no image. Orbital and pair
// numbers are 1-based throughout.
#pragma once
#include <cstdint>
#include <span>

namespace xal {

// +1 when the overlap s of the image of orbital o under op with the
// orbital whose S-product is sc (= S C(:, j)) is within tau of 1, -1 when
// within tau of -1 (strict), else 0. C: nbas x ncorr by columns.
int lmorbimg(int o, std::span<const double> sc, const double* C, int nbas, const int* funimg, int op, double tau);

// Fills orbimg for the ncorr orbitals C (nbas x ncorr) with the overlap S
// (nbas x nbas). An orbital without image under some operation prints its
// line and the warning block and sets nsym to 0 (symmetry off).
void lmsymorb(int nbas, int ncorr, int& nsym, const double* C, const double* S, const int* funimg,
              std::span<int> orbimg, int iprint, double tau);

// The orbital symmetry records, two per orbital at 2(i-1) and 2(i-1)+1: a
// representative (the highest orbital of its set) gets its unique number
// and 0, an image minus its representative and the operation.
void lmuniqmo(std::span<int> records, int ncorr, int nsym, std::span<const int> orbimg, int iprint);

// Gives each image orbital the domain of its representative mapped
// through the operation (ld entries per orbital in lists).
void lmsymdom(std::span<const int> records, const int* funimg, std::span<std::int16_t> lists,
              std::span<std::int16_t> sizes, int ncorr, int ld, int iprint);

// The unique pairs and their images (see the tables): pairmult two per
// pair number (multiplicity and 0, or minus the unique pair and the
// operation), pairuniq the running unique number (0 for an image).
// notstrong and pairidx: ncorr x ncorr; pairmap: the strong number by pair
// index (0 for others); weaknum from lmpairmat. Stops "not strong" or "not
// weak" when symmetry maps a pair onto one of another class.
struct EquipCounts {
  int nsus = 0;   // unique strong pairs
  int nsu = 0;    // unique pairs, strong and weak
  int nsund = 0;  // unique off-diagonal strong pairs
};
EquipCounts equip(std::span<int> pairmult, std::span<int> pairuniq, int ncorr, std::span<const int> orbimg, int nsym,
                  std::span<const std::int8_t> notstrong, std::span<const int> pairidx, std::span<const int> pairmap,
                  int iprint, std::span<const std::int16_t> weaknum, bool doweak, int nstrong);

}  // namespace xal
