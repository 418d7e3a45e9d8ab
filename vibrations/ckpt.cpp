// Checkpoint records of the finite-difference loops.
#include "vibrations/ckpt.h"

#include <cstring>
#include <filesystem>

#include "framework/fatal.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/resultsec.h"
#include "jobfiles/symfile.h"
#include "molecule/symframe.h"

namespace xal {

void save_results(int unit, bool with_escf, SavedResults& s) {
  // fdcntrl reports a found key with flag 0. The has_ flags set here only go to true, so s should
  // come in freshly made.
  int iv = 0, flag = 1;
  std::string cv;
  fdcntrl(unit, 7, "$energy", flag);
  if (flag == 0) {
    rdcntrl(unit, 7, "$energy", 2, iv, s.energy, cv);
    s.has_energy = true;
  }
  if (with_escf) {
    fdcntrl(unit, 5, "$escf", flag);
    if (flag == 0) {
      rdcntrl(unit, 5, "$escf", 2, iv, s.escf, cv);
      s.has_escf = true;
    }
  }
  RdDIPOLE(unit, s.dipole, s.has_dipole);
  RdS2(unit, s.s2[0], s.s2[1], s.has_s2);
}

void restore_results(int unit, bool with_escf, const SavedResults& s) {
  // Type 2 writes a real, -1 removes the key, so a value that a displaced step left behind does
  // not survive as the unperturbed one.
  wrcntrl(unit, 7, "$energy", s.has_energy ? 2 : -1, 0, s.energy, "");
  if (with_escf) wrcntrl(unit, 5, "$escf", s.has_escf ? 2 : -1, 0, s.escf, "");
  if (s.has_dipole)
    WrDIPOLE(unit, s.dipole);
  else
    wrcntrl(unit, 7, "$dipole", -1, 0, 0.0, "");
  if (s.has_s2)
    WrS2(unit, s.s2[0], s.s2[1]);
  else
    wrcntrl(unit, 6, "$<s2>", -1, 0, 0.0, "");
}

void read_loop_sym(int nat, LoopSym& s, int& nuniq, std::vector<int>& uniq) {
  // The operation count is known only after RdSYM, so the arrays take their largest size;
  // sym_record also moves them at that full length.
  s.ops.assign(9 * kMaxOps, 0.0);
  s.images.assign(std::size_t(kMaxOps) * nat, 0);
  uniq.assign(std::size_t(nat), 0);
  int n = nat;
  RdSYM(true, n, s.R, s.group, s.ntrans, s.ndeg, nuniq, uniq, s.ops, s.images);
  if (s.ntrans > kMaxOps)
    fatalerr(4, "FREQUENCY module", "The symmetry file holds more than 120 operations", s.ntrans);
  // sym_record stores the name as 4 characters, so "c2" is padded with two blanks.
  s.group.resize(4, ' ');
}

}  // namespace xal
