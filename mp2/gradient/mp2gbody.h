// The closed-shell MP2 gradient: the body that runs the steps in their
// order, and the driver the FORCE module calls.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "derivatives/force/frcsvc.h"

namespace xal {

// The body: the A-terms, the X, W and Y terms, Y += 4 G(DDT) C_occ, the
// reversed sort, the D1 terms, .fock1/.over1, the Z vector, the A2 terms
// (the force scaled by 4 thresh), the X and W terms and the MP2 dipole,
// all added into force (3 natoms reals, the FORCE module's two-electron
// array, zero on entry). The named matrices of mp2grad exist; the scratch
// files are gone afterwards.
void mp2gbody(int ncf, int nact, int nvirt, int iprint, double thresh, int nocc, int natoms,
              std::span<double> force, int ncore);

// The driver (natoms centres, nreal real atoms, rhf: a closed-shell
// reference, ictr: the FORCE module's shell table): the SCF matrices,
// the segmented basis, the body, SumForce into .grad, the basis restored.
void mp2grad(int natoms, int nreal, bool rhf, int ictr);

// Why an MP2 gradient cannot follow the last MP2 step (open shell, no
// gradient files written, a dual-basis MP2, .Tij or .Kov missing or short):
// the fatal's number, routine text and message; an empty message when it
// can run. Nothing is touched.
ForceRefusal mp2grad_refusal(bool rhf, std::string_view wavefunc);

// The integral limits of the gradient's own integral tasks (limxmem,
// limblks, limpair), set for the lifetime of the guard.
class Mp2GradLimits {
 public:
  Mp2GradLimits();
  ~Mp2GradLimits();
  Mp2GradLimits(const Mp2GradLimits&) = delete;
  Mp2GradLimits& operator=(const Mp2GradLimits&) = delete;

 private:
  int xmem_, blks_, pair_;
};

}  // namespace xal
