// Serial task layer.
//
// All work runs in the one computational process, so every slv routine is
// one of three kinds:
// - an empty hook: returns at once and ignores its arguments (the arguments
//   are accepted only so that callers keep their call structure; ask for an
//   overload here when a caller needs another shape);
// - a forwarder: calls the routine that does the work (framework/
//   slv_targets.h) with the caller's argument block, sometimes adding the
//   slice selector (0, 0) = all of the work;
// - a loop: does the whole distributed step in order.
// Forwarders and loops call through the table slv_targets(), which tests may
// redirect. The layer never reads "nslv" and keeps no state.
#pragma once
#include <cstdint>
#include <span>

#include "framework/slv_targets.h"

namespace xal {

// ---- empty hooks ----------------------------------------------------------
void slvmem(std::int64_t total, std::int64_t incore, std::int64_t disk);
void slvflag(int code = 0);
void slvsync(int k = 0);
void slvtwel();
void slvintst(int a = 0, int b = 0, int c = 0);
void slvdone();
void slvreduce(double factor = 0.0, int code = 0, int n = 0);
void slvreduce(const double* result, std::int64_t n);
void slvdftgr();
void slvdftcp();
void slvdftcp2();
void slvnmra(const double* dens = nullptr);
void slvnmrb(const double* result = nullptr);
void slvcosrep();
void slvcospot();
void slvcosh0();
void slvcosrd(const double* a = nullptr, const double* b = nullptr);
void slvcosdp();
void slvna(int a = 0, int b = 0, int c = 0);
void slvtask(int code = 0);
void slvstop();

// ---- forwarders -----------------------------------------------------------
void slvinton(IntonArgs& a);                // inton
void slvfock1(IntStoreArgs& a, int arg8);   // int_store; arg8 (slave code) not passed
void slvintf(IntFockArgs& a, int arg7);     // int_fock; arg7 (message code) not passed
void slvfock(FockdrvArgs& a);               // fockdrv(a, 0, 0)
void slvftc(FtcCoulombArgs& a);             // ftc_coulomb
void slvcomprc(FtcSharpSetupArgs& a);       // ftc_sharpsetup
void slvmultp(FtcSplitbasArgs& a);          // ftc_splitbas
void slvsharp(FtcGradSetupArgs& a);         // ftc_gradsetup
void slvftcf(Force2eArgs& a);               // Force2e(a, 0, 0)
void slvftcg(FtcGradientArgs& a);           // ftc_gradient
void slvdfock(DerFockG1Args& a);            // DerFockG1(a, 0, 0)
void slvhess2(Hes2eD0G2Args& a);            // hes2eD0G2(a, 0, 0)
void slvgiao(Giao2eArgs& a);                // giao2e(a, 0, 0)
void slvcph2(Cph2drvArgs& a);               // cph2drv
void slvnmrc(NmrOrbconArgs& a);             // nmrorbcon
void slvprop(PropmainArgs& a);              // PROPMAIN
void slvcmp2();                             // cmp2 (the "mp2" card)
// Services of higher modules that lower ones call (the geometry and basis
// modules sit below the integral code and the module record).
void slvsymimg(bool reuse);                 // symimg
void slvldbasis(int ncs, int ibas, int nsh);  // ldcommon_basis

// ---- loops ----------------------------------------------------------------
// Positions first..last (1-based) of `atoms` (atoms[k-1] is the atom number,
// from 1, of position k); K = 1, 2, ... counts the positions of the batch.
// An empty range (last < first) touches no file and no pool word.
// Work files (direct access, records from 1): 60 .brill (n*n doubles),
// 61 .fock1, 62 .over1, 63 .dens1, 64 .wens1, 65 .dcon1, 71 .fock1B,
// 73 .dens1B, 75 .dcon1B (3*ntri doubles), 79 .pcoef (3*n*nocc doubles).
// Buffers: over1 and fock1 hold 3*ntri doubles, w3 3*n*n, w1 max(n*n,
// 3*ntri) (it takes a .brill matrix and then the 3*ntri densities); a
// shorter span stops the job.

// Closed-shell right-hand sides: reads 61, 62 (record = atom) and 60
// record 1; writes 60 records 3K-1..3K+1 and 65 record K; with the named
// value "vcd" also 79 record K from a pool block of 3*n*nocc words.
// `flag` is not used.
void slvcphfa(int flag, int first, int last, std::span<const int> atoms, int n, int ntri, int nocc,
              const Den1Upd3SData& orb, std::span<double> over1, std::span<double> fock1,
              std::span<double> w3, std::span<double> w1);
// Open-shell right-hand sides: alpha as slvcphfa (60 record 1 scaled by 2,
// no "vcd" block), beta from 71 and 60 record 3nb+2 into 60 records
// 3nb+3K..3nb+3K+2 and 75 record K (nb = batch size).
void slvcphfb(int flag, int first, int last, std::span<const int> atoms, int n, int ntri,
              int nocca, int noccb, const Den1Upd3SData& orba, const Den1Upd3SData& orbb,
              std::span<double> over1, std::span<double> fock1, std::span<double> w3,
              std::span<double> w1);
// Closed-shell first-order densities: for position K (atom a) reads 61
// record a, runs sandxyz on slice K of `in`/`out` (3*ntri doubles each) and
// writes the out slice as 63 record a and `wens` as 64 record a.
void slvcphfc(int first, int last, std::span<const int> atoms, int ntri, const SandxyzData& mats,
              std::span<double> fock1, std::span<const double> in, std::span<double> out,
              std::span<double> wens);
// Open-shell first-order densities: alpha from 61, beta from 71; writes
// 63 (alpha), 73 (beta) and 64 (wensa + wensb, left in wensa).
void slvcphfd(int first, int last, std::span<const int> atoms, int ntri, const SandxyzData& matsa,
              const SandxyzData& matsb, std::span<double> fock1, std::span<const double> ina,
              std::span<double> outa, std::span<const double> inb, std::span<double> outb,
              std::span<double> wensa, std::span<double> wensb);

// Exchange-correlation loops over atoms[0..natoms-1] (atom numbers from 1):
// DFTFockC (closed) or DFTFockU per atom, DFTNMRC per atom. The position
// flag starts at 1 and is set to -1 before the last call when natoms >= 2.
void slvdftfk(DFTFockArgs& a, int natoms, std::span<const int> atoms, bool closed);
void slvdftnmr(DFTNMRCArgs& a, int natoms, std::span<const int> atoms);

}  // namespace xal
