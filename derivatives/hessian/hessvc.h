// Services of other subsystems that the Hessian module calls, through a
// table tests may redirect (like the FORCE module's frcsvc): the
// pseudopotential first-derivative matrices and second derivatives (the
// real routines of ecp/pspderiv.h; reached only when npsp > 0), and the
// symmetry completions of the frequency and optimizer modules, a layer
// above (vibrations/symgen.h, vibrations/atomtens.h, optimizer/intcoords/optimizer.h:
// stand-ins stopping with fatal 1 "<name> is not available in this build"
// until the driver installs them, at start-up and in the per-test reset
// list).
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
  // DipSymGen and SymDIPD of vibrations/symgen.h.
  void (*dipsymgen)(int N, int ntrans, const int* done, const int* img, const double* ops,
                    int* marks, double* W, double* D);
  void (*symdipd)(int N, int ntrans, const int* img, const double* ops, double* W, double* work,
                  double thresh, double* D);
  // HesSymGen of vibrations/symgen.h: the rows of the atoms not flagged in
  // done from those of the flagged ones (ops 9 reals an operation, img
  // (N, ntrans) 1-based images).
  void (*hessymgen)(int N, int ntrans, const int* done, const int* img, const double* ops,
                    int* marks, double* W, double* H);
  // SymAtT33 of vibrations/atomtens.h: the axial tensors of the equivalent
  // atoms from the unique ones.
  void (*symatt33)(int na, int ntrans, const int* unique, const int* images, const double* R,
                   const double* T, double* Out, int* done);
  // SymHESS of optimizer/intcoords/optimizer.h: hout := the group average of hin,
  // elements below thresh 0, exactly symmetric.
  void (*symhess)(int n, int ntrans, const int* neq, const double* trans, const double* hin,
                  double* T, double* U, double thresh, double* hout);
};

HessServices& hessvc();
// The table back to its start (the per-test reset list).
void hessvc_reset();

}  // namespace xal
