// The cavity builder's state shared by its two stages (consts.cpp: the
// sphere stage and the outer segments; consts_closed.cpp: the seams and
// triple points of a closed cavity). Internal to the COSMO module.
//
// Arrays are the caller's (consts' arguments); numbers stored in them are
// 1-based (segments, atoms, list entries), the C++ indices 0-based.
#pragma once
#include <string>

namespace xal {

struct CavityBuild {
  int nratom = 0, maxnps = 0, nspa = 0, nppa = 0;
  const double* coord = nullptr;  // (3, nratom), perturbed
  const double* srad = nullptr;   // solvent-sphere radii
  double rsolv = 0.0;
  // Segments (2*maxnps entries): direction or normal, position, owner.
  double* dir = nullptr;
  double* pos = nullptr;
  int* owner = nullptr;
  int* nar = nullptr;
  int* nsetf = nullptr;
  double* ar = nullptr;
  int nps = 0;
  // Neighbours: counts per atom and the running list.
  const int* nn = nullptr;
  const int* nbr = nullptr;
  unsigned char* flags = nullptr;  // max(nppa, nratom) bytes
  const double* p = nullptr;      // direction 1 of the last atom's rotated grid
  // Seam records (4 reals, 4 integers each), capacity maxrec.
  double* seamr = nullptr;
  int* seami = nullptr;
  int maxrec = 0, nip = 0;
  // The sphere stage's sum of free points times R^2, the cavity area
  // (bohr^2, from the end of the sphere stage on) and the volume sum.
  double areasum = 0.0, area = 0.0, volsum = 0.0;
  int* status = nullptr;
  std::string* message = nullptr;
};

// Appends a segment (owner 1-based) at position x with direction or
// normal n; false, with message A, when the 2*maxnps entries are full.
bool cavity_add_segment(CavityBuild& c, int owner, const double* x, const double* n, double area);

// A triple point of a pair's intersection circle: its angle and its type,
// +1 where the circle leaves the third sphere as the angle grows, -1 where
// it enters it.
struct TriplePoint {
  double phi;
  int type;
};
constexpr int kMaxTriple = 10000;  // entries of the triple-point table

// False, with status -1 and the message, when the count of triple points
// is odd or above kMaxTriple.
bool triple_count_ok(int ntrp, int& status, std::string& message);
// Sorts t[0..n) by ascending angle (equal angles keep their order) and
// moves an entering point that leads the table past 2 pi, at most n times;
// false when the table is still led by an entering point (no free arcs).
bool order_triple_points(TriplePoint* t, int n);

// The closed-cavity stage: seam and triangle segments, the area and volume
// sums, the seam records. False when it failed (status and message set).
bool consts_closed(CavityBuild& c);

}  // namespace xal
