// The two-electron part of the first-order Fock matrices of a CPHF pass:
// every perturbation of the pass from one pass over the integrals, closed
// shell (CphfFockC) and open shell (CphfFockU). The integrals come from the
// store in memory (one walk) or on disk (record group by record group) and
// then from the integral batches of the super-blocks the storage did not
// keep (task word "fock").
//
// Layout, perturbation index fastest: D and F are (3 natb, ntri) arrays;
// the 3 natb values of packed element p (1-based) stand at 3 natb (p - 1),
// x, y, z of the pass's first atom, then of the second, and so on. The
// packed element of functions i and j (1-based) is itri(max) + min, itri(m)
// = m(m - 1)/2 the task's triangular offsets.
//
// Units and weights: values are integrals divided by the threshold (thrC
// for computed batches, thrS for stored integrals, brought to thrC once
// the stored part is in), with the integral package's weights. Per kept
// value x of functions (i, j, k, l) and per symmetry image (i', j', k', l')
// with the sign s of its four function images:
//   closed  F(ij) += 4x D(kl), F(kl) += 4x D(ij),
//           F(ik) -= y D(jl), F(jl) -= y D(ik), F(jk) -= y D(il), F(il) -= y D(jk)
//   open    FA(ij), FB(ij) += 2x (DA + DB)(kl), FA(kl), FB(kl) += 2x (DA + DB)(ij),
//           exchange of each spin from its own density as above
// with y = ax x for a functional (idft > 0), else y = x. The caller finishes
// the matrices: closed shell times 0.5 thrC, open shell times thrC, then
// every diagonal element doubled.
#pragma once
#include <string_view>

namespace xal {

struct BatchLayout;
struct CoreStore;
struct DiskGroup;
struct PassStats;
struct TaskPlan;

// The arguments of CphfFockC and CphfFockU.
struct CphfFockArgs {
  const int* atflag = nullptr;   // per-atom flags of the pass (act only through DM)
  int natb = 0;                  // perturbed atoms of the pass: 3 natb densities
  int idft = 0;                  // functional: 0 Hartree-Fock, > 0 a functional, < 0 Coulomb only
  double ax = 0.0;               // the functional's exact-exchange fraction
  int nsblk = 0;                 // super-blocks of the integral task
  const int* inx = nullptr;      // shell table
  int ntri = 0;                  // ncf (ncf + 1)/2
  double thrC = 0.0;             // current integral threshold
  const int* fnsh = nullptr;     // shell (1-based) of every basis function
  const double* DM = nullptr;    // ncs x ncs shell-pair maxima (open shell: of |DA| + |DB|)
  const double* D = nullptr;     // closed: D; open: DA (read only)
  const double* DB = nullptr;    // open: DB
  double* F = nullptr;           // closed: F; open: FA (added to)
  double* FB = nullptr;          // open: FB
  int* labels = nullptr;         // label area of calcint2 (the task's largest)
  int first = 0;                 // 0 every super-block; > 0 a range from here; < 0 stored part only
  int count = 0;                 // super-blocks of the range (first > 0)
  std::string_view scrwd = "fock";  // screening word of the computed batches ("fock", "2pde")
  const TaskPlan* plan = nullptr;   // the integral task; null: the job's current one (twelcom)
  PassStats* stats = nullptr;       // statistics of the computed part; null: the build's own
};

// Adds the closed-shell and the open-shell first-order Fock matrices of the
// pass to F (F, FB). In a stored mode (not "full-direct") the stored
// integrals are read when the new-density word (twelcom.newden, the
// "usestored" handshake) is raised, which the build lowers; a stored mode
// without it stops (internal error naming the builder), since the stored
// blocks are left out of the computed part. F (FA, FB) must hold nothing
// else when stored integrals are read: their rescale by thrS/thrC covers
// the whole matrix. Prints the statistics of the computed part with the
// task word "fock" (none when first < 0). D is never written; the pool is
// left as found.
void CphfFockC(CphfFockArgs& a);
void CphfFockU(CphfFockArgs& a);

// dmax(p) = the largest |D(c, p)| over the components c of the atoms a
// with atflag(a) = 0 (0 when every atom is flagged or natb is 0).
void dens1max(const int* atflag, int natb, const double* D, int ntri, double* dmax);
// The same for |DA(c, p)| + |DB(c, p)|.
void dens1maxu(const int* atflag, int natb, const double* DA, const double* DB, int ntri,
               double* dmax);

// Where the builders find integrals, in their order.
enum class CphfSource { core, disk, direct };

// The kernel a builder hands a source to (by symmetry first, then by
// exchange, which is wanted for idft = 0 and for idft > 0 with ax != 0):
// its name (for example "Fock1DiskSymU"), whether it adds the symmetry
// images and whether it adds exchange.
struct CphfKernel {
  std::string_view name;
  bool sym = false, exch = false;
};
CphfKernel cphf_kernel(bool open, CphfSource source, int nsym, int idft, double ax);

// The kernels of the builders, one entry per source, each choosing its
// member by cphf_kernel (nsym and the image table "SymFunPr" from the
// depot) and adding to F (F, FB) as the build does: one batch of calcint2
// (values x in the layout l, in units of thrC); the store in memory of
// nblks blocks, then F times thrS/thrC when the two differ; one record
// group on disk (read flags from DM and thrC), and on the last group F
// times thrS/thrC when they differ. Stored values are screened with the
// six-pair bound, computed ones with the Coulomb-pair bound when no
// exchange is added.
void cphf_batch_kernel(const CphfFockArgs& a, bool open, const BatchLayout& l, const double* x);
void cphf_core_kernel(const CphfFockArgs& a, bool open, const CoreStore& st, int nblks,
                      double thrS);
void cphf_disk_kernel(const CphfFockArgs& a, bool open, const DiskGroup& g, double thrS);

}  // namespace xal
