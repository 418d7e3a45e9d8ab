// Checkpoint records of the finite-difference loops (.hesschk, .polchk)
// and the unperturbed results they keep in .control.
//
// A checkpoint is a file of unformatted records (jobfiles/ckptfile.h).
// Each file begins with a fingerprint record (its kind, the atom and centre
// counts), so a file left by another loop or molecule is refused before its
// records are read.
#pragma once
#include "jobfiles/ckptfile.h"
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xal {

// The results of the unperturbed molecule in .control (unit open):
// $energy, $escf (with_escf), $dipole and $<s2>, each with a flag.
struct SavedResults {
  bool has_energy = false, has_escf = false, has_dipole = false, has_s2 = false;
  double energy = 0.0, escf = 0.0, s2[2] = {0.0, 0.0}, dipole[3] = {0.0, 0.0, 0.0};
};
void save_results(int unit, bool with_escf, SavedResults& s);
// Writes back what was there and deletes what was not.
void restore_results(int unit, bool with_escf, const SavedResults& s);
// The fields of the saved results, either direction.
template <class Io>
void results_record(Io& r, SavedResults& s) {
  r.io(s.has_energy);
  r.io(s.has_escf);
  r.io(s.has_dipole);
  r.io(s.has_s2);
  r.io(s.energy);
  r.io(s.escf);
  r.io(s.s2[0]);
  r.io(s.s2[1]);
  r.io(std::span<double>(s.dipole, 3));
}

// The symmetry of a loop's first pass, kept in its checkpoint: at most
// kMaxOps operations (9 reals each), the images (nat per operation), the
// count of independent coordinates, the orientation and the group name.
struct LoopSym {
  int ntrans = 1, ndeg = 0;
  std::vector<double> ops;
  std::vector<int> images;
  double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::string group;
};
// Reads .sym into s (sized here for nat atoms); uniq receives the
// symmetry-unique atoms, nuniq their count. More than kMaxOps operations
// stop the job.
void read_loop_sym(int nat, LoopSym& s, int& nuniq, std::vector<int>& uniq);
template <class Io>
void sym_record(Io& r, LoopSym& s) {
  r.io(s.ntrans);
  r.io(std::span<double>(s.ops));
  r.io(std::span<int>(s.images));
  r.io(s.ndeg);
  r.io(std::span<double>(s.R, 9));
  r.io(s.group, 4);
}

}  // namespace xal
