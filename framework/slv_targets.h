// Working routines that the serial task layer (framework/slv.h) calls.
//
// The long argument lists of the integral, FTC, gradient, Hessian, NMR and
// property routines travel as one argument block per routine. Each block
// type is only declared here; the module that owns the routine defines it
// in its own header, and callers fill it there. The layer passes the block
// on by reference without looking inside.
//
// Until a module lands, its routines here are placeholders (in
// driver/slv_placeholders.cpp) that stop the job with
// "<routine> is not available in this build". The owner deletes the
// placeholder when the real routine arrives, keeping the signature or
// changing it together with the forwarder and the table below.
//
// Record I/O (rddirec, wrdirec) already works: it reads and writes n doubles
// as record `rec` (from 1) of a direct-access unformatted unit and stops
// with a named fatal message on an I/O error.
#pragma once
#include <cstdint>

namespace xal {

// Argument blocks, defined by the owning modules.
struct IntonArgs;          // one-electron integrals
struct IntStoreArgs;       // integral storage pass
struct IntFockArgs;        // Fock build from stored integrals
struct FockdrvArgs;        // direct Fock build
struct FtcCoulombArgs;     // FTC Coulomb
struct FtcSharpSetupArgs;  // FTC sharp-set set-up
struct FtcSplitbasArgs;    // FTC basis split
struct FtcGradSetupArgs;   // FTC gradient set-up
struct Force2eArgs;        // two-electron gradient
struct FtcGradientArgs;    // FTC gradient
struct DerFockG1Args;      // derivative Fock matrices
struct Hes2eD0G2Args;      // two-electron Hessian
struct Giao2eArgs;         // GIAO two-electron step
struct Cph2drvArgs;        // CPHF two-electron step
struct NmrOrbconArgs;      // NMR orbital contributions
struct PropmainArgs;       // property module
struct SandxyzData;        // caller's matrices for sandxyz (passed through)
// The orbital arrays a caller hands to Den1Upd3S through the task layer:
// C (n x n), e (n), P the zeroth-order density (packed).
struct Den1Upd3SData {
  const double* C = nullptr;
  const double* e = nullptr;
  const double* P = nullptr;
};
struct DFTFockArgs;        // exchange-correlation Fock build
struct DFTNMRCArgs;        // exchange-correlation NMR matrices

// Slice selector: first item and item count; (0, 0) means all of the work.
void inton(IntonArgs& a);
void int_store(IntStoreArgs& a);
void int_fock(IntFockArgs& a);
void fockdrv(FockdrvArgs& a, int first, int count);
void ftc_coulomb(FtcCoulombArgs& a);
void ftc_sharpsetup(FtcSharpSetupArgs& a);
void ftc_splitbas(FtcSplitbasArgs& a);
void ftc_gradsetup(FtcGradSetupArgs& a);
void Force2e(Force2eArgs& a, int first, int count);
void ftc_gradient(FtcGradientArgs& a);
void DerFockG1(DerFockG1Args& a, int first, int count);
void hes2eD0G2(Hes2eD0G2Args& a, int first, int count);
void giao2e(Giao2eArgs& a, int first, int count);
void cph2drv(Cph2drvArgs& a);
void nmrorbcon(NmrOrbconArgs& a);
void PROPMAIN(PropmainArgs& a);
void cmp2();

// CPHF kernels. Packed symmetric matrices hold ntri = n(n+1)/2 doubles; the
// x, y, z components are stacked (3*ntri). Square matrices are n*n, by
// columns.
// R_c = F_c - A*S_c - S_c*A^T (c = x, y, z): A square, S and F stacked
// packed, R three stacked squares (3*n*n, out).
void trixyzmm(int n, int ntri, const double* A, const double* S, const double* F, double* R);
// Uncoupled first-order densities of three perturbations: F1, S1 stacked
// packed; D1 out (3*ntri); with keep != 0 also the first-order coefficients
// in keep_block (3*n*nocc). Closed shell: factors 0.5 and 2.0.
void Den1Upd3S(bool closed, int n, int ntri, int nocc, const Den1Upd3SData& orb, const double* F1,
               const double* S1, double* D1, int keep, double* keep_block);
// First-order density (out_slice, 3*ntri) and its energy-weighted part
// (weighted, 3*ntri) from the Fock-derivative matrices and the converged
// response (in_slice, 3*ntri).
void sandxyz(bool closed, const SandxyzData& mats, const double* fock1, const double* in_slice,
             double* out_slice, double* weighted);

// Exchange-correlation contributions of one grid atom (atom numbers from 1).
// `flag` is 1 at the first call (the callee sets it to 0 after its
// first-atom work), -1 at the last of two or more calls, else 0.
void DFTFockC(DFTFockArgs& a, int atom, int& flag);
void DFTFockU(DFTFockArgs& a, int atom, int& flag);
void DFTNMRC(DFTNMRCArgs& a, int atom, int& flag);

void rddirec(int unit, int rec, int n, double* a);
void wrdirec(int unit, int rec, int n, const double* a);

// The symmetry images of the basis (integrals/onel/symimg.h) and the basis
// copies of the derivative modules' record (derivatives/force/ldcommon.h), for the
// geometry and basis modules below them.
void symimg(bool reuse);
void ldcommon_basis(int ncs, int ibas, int nsh);

// The table the task layer calls through. It starts on the routines above;
// tests swap entries for doubles and restore the table afterwards.
struct SlvTargets {
  void (*inton)(IntonArgs&);
  void (*int_store)(IntStoreArgs&);
  void (*int_fock)(IntFockArgs&);
  void (*fockdrv)(FockdrvArgs&, int, int);
  void (*ftc_coulomb)(FtcCoulombArgs&);
  void (*ftc_sharpsetup)(FtcSharpSetupArgs&);
  void (*ftc_splitbas)(FtcSplitbasArgs&);
  void (*ftc_gradsetup)(FtcGradSetupArgs&);
  void (*Force2e)(Force2eArgs&, int, int);
  void (*ftc_gradient)(FtcGradientArgs&);
  void (*DerFockG1)(DerFockG1Args&, int, int);
  void (*hes2eD0G2)(Hes2eD0G2Args&, int, int);
  void (*giao2e)(Giao2eArgs&, int, int);
  void (*cph2drv)(Cph2drvArgs&);
  void (*nmrorbcon)(NmrOrbconArgs&);
  void (*PROPMAIN)(PropmainArgs&);
  void (*cmp2)();
  void (*trixyzmm)(int, int, const double*, const double*, const double*, double*);
  void (*Den1Upd3S)(bool, int, int, int, const Den1Upd3SData&, const double*, const double*,
                    double*, int, double*);
  void (*sandxyz)(bool, const SandxyzData&, const double*, const double*, double*, double*);
  void (*DFTFockC)(DFTFockArgs&, int, int&);
  void (*DFTFockU)(DFTFockArgs&, int, int&);
  void (*DFTNMRC)(DFTNMRCArgs&, int, int&);
  void (*rddirec)(int, int, int, double*);
  void (*wrdirec)(int, int, int, const double*);
  void (*symimg)(bool);
  void (*ldcommon_basis)(int, int, int);
};

// The live table: the driver installs the routines above at program start
// (tests may replace entries). Using it before any table was installed
// stops the job.
void slv_install(const SlvTargets& table);
SlvTargets& slv_targets();

}  // namespace xal
