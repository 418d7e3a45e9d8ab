// The exchange-correlation part of the GIAO first-order Fock matrices of a
// closed-shell Kohn-Sham wave function, and the Malkin correction matrix,
// by numerical integration over the grids of the symmetry-unique atoms.
//
// Packed matrices: lower triangle by rows, element (mu, nu), mu >= nu (from
// 1), at mu(mu-1)/2 + nu; x, y, z one after another (3 ntri). Malkin matrix
// M(a, i): nvirt rows by nocc columns, column-major. Batch layout of the
// point lists as dft/README.md: ipt[0..n], idx (functions from 1, ascending
// within a point), val, grd (3 per entry); kept-point numbers from 1.
#pragma once
#include "dft/xcfunset.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"

namespace xal {

struct DFTNMRCArgs {
  int ifun = 0;                    // functional id of the SCF
  int natoms = 0;                  // real atoms
  const double* xnuc = nullptr;    // their coordinates (3, natoms)
  const int* ian = nullptr;        // grid atomic numbers
  int nsym = 0, ngener = 0;        // symmetry operations and generators
  const int* nsyo = nullptr;       // operation codes (SymGrid)
  const int* nupr = nullptr;       // atom images (natoms, nsym)
  int iprint = 0;                  // print level
  int nrad = 0, lang = 0, iradq = 0;  // grid options (0: by the grid builder)
  double factor = 1.25;            // grid-size factor
  int nbatch = 50;                 // points per batch
  const double* rdist = nullptr;   // GridSetup tables
  const double* aij = nullptr;
  const double* xleb = nullptr;
  const double* wleb = nullptr;
  double* xgrid = nullptr;         // grid buffers (room for 400 x 434 points)
  double* wgrid = nullptr;
  double thrsh = 1.0e-10;          // the job's integral threshold
  int ncf = 0, ncs = 0;
  const double* basdat = nullptr;  // primitive table
  const int* inx = nullptr;        // shell table
  const double* prinorm = nullptr;  // PrimNorm
  const double* expmin = nullptr;   // AtMinExp
  int nocc = 0;                    // doubly occupied orbitals
  const double* cocc = nullptr;    // C^T occupied (nocc x ncf)
  const double* cvirt = nullptr;   // C^T virtual (nvirt x ncf), Malkin only
  int malk = 0;                    // Malkin functional id, 0 off
  XCCoefRec coef{}, coefm{};       // weights of the SCF and the Malkin functional
  PoolWord nwork = 0, work = 0;    // batch scratch: words and pool position
  PoolWord mwork = 0;              // Malkin scratch, nbatch (nvirt + 1) words
  double* v = nullptr;             // XC moment matrices (3 ntri), added to
  double* m = nullptr;             // Malkin matrix, added to
};

// The step of the first-order Fock build: adds the XC part to the three
// matrices at pool position `if1` and, with `malk` not 0, to the Malkin
// matrix at "imalk". Reads "ithr", "ictr", "ncs", "nmo", "ngener", "nsym",
// "SymNuPr1", "nsyo", "lvec" and the nuclear-data block; na real atoms.
// A user-defined Malkin functional (id 23) other than the SCF's stops: its
// weights come from a deck line no longer at hand.
void giaoxc(int ifun, int malk, PoolWord if1, int na, int ncf, int ibas, int iprint);

// Scratch words of DFTNMRC's batch layout (without the Malkin area).
PoolWord dftnmrc_words(bool gga, int ncf, int nbatch, int nocc);

// One batch's XC moments: V_k(mu, nu) += sum over the m kept points of
// w [v r_k phi_mu phi_nu + g . grad(r_k phi_mu phi_nu)] (g only for ids
// above 3); v, g compacted to the kept points, w and r by point.
void xcmombat(int ifun, int m, int ncf, const int* ipt, double thrsh, const double* w,
              const double* v, const double* g, const double* val, const double* grd,
              const int* idx, const int* keep, const double* xg, int ntri, double* V);

// One batch's Malkin matrix: M(a, i) += sum over the kept points p of
// 2 w (eps - v)/rho psi_i^2 psi_a^2, v uncompacted. psio (nocc, .) and
// psiv (nvirt, .) by points; sqo, sqv scratch of nocc m and nvirt m.
void malkbat(int m, int nocc, int nvirt, const double* w, const double* v, const double* psio,
             const double* psiv, const double* eps, const double* rho, const int* keep,
             double* sqo, double* sqv, double* M);

// F1 += the cross product of the centre difference with V: F1_x += d_y V_z
// - d_z V_y and cyclic, d = R_A - R_B for the atoms A of mu and B of nu.
void giaoxcadd(int na, int ncs, int ncf, int ntri, const int* inx, const double* xnuc,
               const double* V, double* F1);

}  // namespace xal
