// Services of other subsystems that the Hessian module calls, through a
// table tests may redirect (like the FORCE module's frcsvc): the
// pseudopotential first-derivative matrices and second derivatives (the
// real routines of ecp/pspderiv.h, reached only when the basis has
// pseudopotentials), and the symmetry completions of the frequency and
// optimizer modules (vibrations/symgen.h, vibrations/atomtens.h,
// optimizer/optimizer.h), which lie above this folder: stand-ins that stop
// ("<name> is not available in this build") until the program installs
// the real ones (the driver, hess_install_services).
#pragma once

namespace xal {

struct HessServices {
  // Pseudopotential derivative matrices of the atoms at positions
  // natb..nate (map: position list) added to fda (and fdb, open shell).
  void (*pspfderd)(bool closed, int na, int natb, int nate, int npsp, int ncf, int ncs,
                   const int* inx, const double* xnuc, const double* basdat, const int* map,
                   double* fda, double* fdb);
  // Pseudopotential second derivatives with the density D added to H.
  void (*psphessd)(int na, int npsp, int ncf, int ncs, const int* inx, const double* xnuc,
                   const double* basdat, const double* D, double* H);
  // The rows of the atoms not flagged in done from those of the flagged
  // ones (ops 9 reals an operation, img (N, ntrans) 1-based images).
  void (*HesSymGen)(int N, int ntrans, const int* done, const int* img, const double* ops,
                    int* marks, double* W, double* H);
  void (*DipSymGen)(int N, int ntrans, const int* done, const int* img, const double* ops,
                    int* marks, double* W, double* D);
  void (*SymDIPD)(int N, int ntrans, const int* img, const double* ops, double* W, double* work,
                  double thresh, double* D);
  // The axial tensors of the equivalent atoms from the unique ones.
  void (*SymAtT33)(int na, int ntrans, const int* unique, const int* images, const double* R,
                   const double* T, double* Out, int* done);
  // hout := the group average of hin, elements below thresh 0, symmetric.
  void (*SymHESS)(int n, int ntrans, const int* neq, const double* trans, const double* hin,
                  double* T, double* U, double thresh, double* hout);
};

HessServices& hessvc();
// The table back to its start: the real pseudopotential routines and the
// stand-ins (the per-test reset list, which then installs the program's).
void hessvc_reset();

}  // namespace xal
