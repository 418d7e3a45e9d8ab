/*
 * Runs the steps of a distributed task layer inside the calling process. Forwarders and loops
 * reach the working routines through one table, which slv_install must fill first; the empty hooks
 * never touch it. In the CPHF loops, slvcphfa and slvcphfb turn derivative matrices from the work
 * files into right-hand sides, and slvcphfc and slvcphfd turn the converged response into
 * first-order densities. Derivative matrices and first-order densities are filed under the atom
 * number, but right-hand sides under the position in the batch, so a later batch writes over those
 * of the one before.
 */
#include "framework/slv.h"

#include <cblas.h>

#include <cstddef>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/pool.h"

namespace xal {

// ---- empty hooks ----------------------------------------------------------
void slvmem(std::int64_t, std::int64_t, std::int64_t) {}
void slvflag(int) {}
void slvsync(int) {}
void slvtwel() {}
void slvintst(int, int, int) {}
void slvdone() {}
void slvreduce(double, int, int) {}
// The caller's array already holds the whole result, as no other process adds to it, so it stays
// as it is.
void slvreduce(const double*, std::int64_t) {}
void slvdftgr() {}
void slvdftcp() {}
void slvdftcp2() {}
void slvnmra(const double*) {}
void slvnmrb(const double*) {}
void slvcosrep() {}
void slvcospot() {}
void slvcosh0() {}
void slvcosrd(const double*, const double*) {}
void slvcosdp() {}
void slvna(int, int, int) {}
void slvtask(int) {}
void slvstop() {}

// ---- forwarders -----------------------------------------------------------
void slvinton(IntonArgs& a) { slv_targets().inton(a); }
// The table is looked up at each call, so an entry swapped between two calls takes effect on the
// second one.
void slvfock1(IntStoreArgs& a, int) { slv_targets().int_store(a); }
void slvintf(IntFockArgs& a, int) { slv_targets().int_fock(a); }
void slvfock(FockdrvArgs& a) { slv_targets().fockdrv(a, 0, 0); }
void slvftc(FtcCoulombArgs& a) { slv_targets().ftc_coulomb(a); }
void slvcomprc(FtcSharpSetupArgs& a) { slv_targets().ftc_sharpsetup(a); }
void slvmultp(FtcSplitbasArgs& a) { slv_targets().ftc_splitbas(a); }
void slvsharp(FtcGradSetupArgs& a) { slv_targets().ftc_gradsetup(a); }
void slvftcf(Force2eArgs& a) { slv_targets().Force2e(a, 0, 0); }
void slvftcg(FtcGradientArgs& a) { slv_targets().ftc_gradient(a); }
void slvdfock(DerFockG1Args& a) { slv_targets().DerFockG1(a, 0, 0); }
void slvhess2(Hes2eD0G2Args& a) { slv_targets().hes2eD0G2(a, 0, 0); }
void slvgiao(Giao2eArgs& a) { slv_targets().giao2e(a, 0, 0); }
void slvcph2(Cph2drvArgs& a) { slv_targets().cph2drv(a); }
void slvnmrc(NmrOrbconArgs& a) { slv_targets().nmrorbcon(a); }
void slvprop(PropmainArgs& a) { slv_targets().PROPMAIN(a); }
void slvcmp2() { slv_targets().cmp2(); }
void slvsymimg(bool reuse) { slv_targets().symimg(reuse); }
void slvldbasis(int ncs, int ibas, int nsh) { slv_targets().ldcommon_basis(ncs, ibas, nsh); }

// ---- loops ----------------------------------------------------------------
namespace {

// Stops when a caller's buffer is shorter than the loop needs.
void need(std::span<const double> buf, std::int64_t words, const char* routine, const char* what) {
  // The size is compared as a signed 64-bit number, the type in which the callers pass the needed
  // length.
  if (std::int64_t(buf.size()) < words)
    fatalerr(1, routine,
             std::string("work array ") + what + " too short: needed " + std::to_string(words) +
                 ", given " + std::to_string(buf.size()));
}

// Atom number of position `pos` (1-based) of the list.
int atom_at(std::span<const int> atoms, int pos, const char* routine) {
  // Both tests are needed: position 0 would pass the size test alone, and the subtraction below
  // would then wrap to a huge index.
  if (pos < 1 || std::size_t(pos) > atoms.size())
    fatalerr(1, routine, "position " + std::to_string(pos) + " is outside the atom list", pos,
             int(atoms.size()));
  return atoms[std::size_t(pos) - 1];
}

// Writes the three n*n results of trixyzmm as consecutive records from rec.
void write_xyz(const SlvTargets& t, int rec, int n, const double* w3) {
  // With n = 10 the components start at offsets 0, 100 and 200 of w3 and go to records rec, rec +
  // 1 and rec + 2.
  const std::size_t nsq = std::size_t(n) * std::size_t(n);
  for (int c = 0; c < 3; ++c) t.wrdirec(60, rec + c, n * n, w3 + c * nsq);
}

void check_cphf_buffers(const char* routine, int n, int ntri, std::span<const double> over1,
                        std::span<const double> fock1, std::span<const double> w3,
                        std::span<const double> w1) {
  // For n = 10 and ntri = 55, over1 and fock1 need 165 doubles and w3 needs 300. w1 needs the
  // larger of 100 and 165, because it holds first a square matrix and later three packed ones.
  const std::int64_t nsq = std::int64_t(n) * n;
  const std::int64_t t3 = 3 * std::int64_t(ntri);
  need(over1, t3, routine, "over1");
  need(fock1, t3, routine, "fock1");
  need(w3, 3 * nsq, routine, "w3");
  need(w1, nsq > t3 ? nsq : t3, routine, "w1");
}

}  // namespace

// For each atom, trixyzmm combines the derivative matrices with the matrix of record 1 into w3,
// which goes back to unit 60; Den1Upd3S then makes the densities from the same fock1 and over1.
// Inputs are read by atom number and results written by k.
void slvcphfa(int, int first, int last, std::span<const int> atoms, int n, int ntri, int nocc,
              const Den1Upd3SData& orb, std::span<double> over1, std::span<double> fock1,
              std::span<double> w3, std::span<double> w1) {
  // Leaving before the buffer checks lets a caller with an empty batch pass empty spans.
  if (last < first) return;
  const char* routine = "slvcphfa";
  check_cphf_buffers(routine, n, ntri, over1, fock1, w3, w1);
  const SlvTargets& t = slv_targets();
  const int t3 = 3 * ntri;
  const int npc = 3 * n * nocc;
  // Read once, so that the pool request, the keep argument, the writes to unit 79 and the release
  // all follow the same choice.
  const int vcd = ivalexf(key::vcd) ? 1 : 0;
  int iblk = 0;
  if (vcd) getmem(npc, iblk);
  double* blk = vcd ? bl(iblk) : nullptr;
  // The level-shift term (Prod3Pk with the overlap matrix) has factor 0
  // in this loop and is not added.
  for (int pos = first, k = 1; pos <= last; ++pos, ++k) {
    const int atom = atom_at(atoms, pos, routine);
    t.rddirec(61, atom, t3, fock1.data());
    t.rddirec(62, atom, t3, over1.data());
    // Has to be read again for each atom, since Den1Upd3S below leaves the densities in w1.
    t.rddirec(60, 1, n * n, w1.data());
    t.trixyzmm(n, ntri, w1.data(), over1.data(), fock1.data(), w3.data());
    // k = 1 writes records 2 to 4 and k = 2 records 5 to 7, so record 1, the input of every pass,
    // is never overwritten.
    write_xyz(t, 3 * k - 1, n, w3.data());
    t.Den1Upd3S(true, n, ntri, nocc, orb, fock1.data(), over1.data(), w1.data(), vcd, blk);
    t.wrdirec(65, k, t3, w1.data());
    if (vcd) t.wrdirec(79, k, npc, blk);
  }
  if (vcd) relmem(1);
}

// Does the work of slvcphfa for two spins per atom. over1 is read once and serves both, as the
// kernels take it as const; fock1, w1 and w3 are refilled for beta, so the alpha results must be
// on file before the beta part starts.
void slvcphfb(int, int first, int last, std::span<const int> atoms, int n, int ntri, int nocca,
              int noccb, const Den1Upd3SData& orba, const Den1Upd3SData& orbb,
              std::span<double> over1, std::span<double> fock1, std::span<double> w3,
              std::span<double> w1) {
  if (last < first) return;
  const char* routine = "slvcphfb";
  check_cphf_buffers(routine, n, ntri, over1, fock1, w3, w1);
  const SlvTargets& t = slv_targets();
  const int t3 = 3 * ntri;
  const int nb = last - first + 1;
  for (int pos = first, k = 1; pos <= last; ++pos, ++k) {
    const int atom = atom_at(atoms, pos, routine);
    // alpha
    t.rddirec(62, atom, t3, over1.data());
    t.rddirec(61, atom, t3, fock1.data());
    t.rddirec(60, 1, n * n, w1.data());
    // Scales only the copy in memory. The record on file keeps its values, so the factor does not
    // build up from atom to atom.
    cblas_dscal(n * n, 2.0, w1.data(), 1);
    t.trixyzmm(n, ntri, w1.data(), over1.data(), fock1.data(), w3.data());
    write_xyz(t, 3 * k - 1, n, w3.data());
    t.Den1Upd3S(false, n, ntri, nocca, orba, fock1.data(), over1.data(), w1.data(), 0, nullptr);
    t.wrdirec(65, k, t3, w1.data());
    // beta
    t.rddirec(71, atom, t3, fock1.data());
    // The beta matrix sits just behind the alpha results. With nb = 2, record 1 is the alpha
    // input, 2 to 7 the alpha results, 8 the beta input and 9 to 14 the beta results.
    t.rddirec(60, 3 * nb + 2, n * n, w1.data());
    cblas_dscal(n * n, 2.0, w1.data(), 1);
    t.trixyzmm(n, ntri, w1.data(), over1.data(), fock1.data(), w3.data());
    write_xyz(t, 3 * nb + 3 * k, n, w3.data());
    t.Den1Upd3S(false, n, ntri, noccb, orbb, fock1.data(), over1.data(), w1.data(), 0, nullptr);
    t.wrdirec(75, k, t3, w1.data());
  }
}

// Two numberings meet here: slices of in and out follow k, the place in the batch, while file
// records follow the atom number. With first = 4 and ntri = 55, position 5 has k = 2 and uses the
// slice at offset 165.
void slvcphfc(int first, int last, std::span<const int> atoms, int ntri, const SandxyzData& mats,
              std::span<double> fock1, std::span<const double> in, std::span<double> out,
              std::span<double> wens) {
  if (last < first) return;
  const char* routine = "slvcphfc";
  const std::int64_t t3 = 3 * std::int64_t(ntri);
  const std::int64_t nb = last - first + 1;
  need(fock1, t3, routine, "fock1");
  need(in, nb * t3, routine, "in");
  need(out, nb * t3, routine, "out");
  need(wens, t3, routine, "wens");
  const SlvTargets& t = slv_targets();
  for (int pos = first, k = 1; pos <= last; ++pos, ++k) {
    const int atom = atom_at(atoms, pos, routine);
    const std::size_t off = std::size_t(k - 1) * std::size_t(t3);
    t.rddirec(61, atom, int(t3), fock1.data());
    t.sandxyz(true, mats, fock1.data(), in.data() + off, out.data() + off, wens.data());
    t.wrdirec(63, atom, int(t3), out.data() + off);
    t.wrdirec(64, atom, int(t3), wens.data());
  }
}

// Runs the step of slvcphfc once per spin for each atom. fock1 serves both spins, so the alpha
// sandxyz call must come before unit 71 is read over it.
void slvcphfd(int first, int last, std::span<const int> atoms, int ntri, const SandxyzData& matsa,
              const SandxyzData& matsb, std::span<double> fock1, std::span<const double> ina,
              std::span<double> outa, std::span<const double> inb, std::span<double> outb,
              std::span<double> wensa, std::span<double> wensb) {
  if (last < first) return;
  const char* routine = "slvcphfd";
  const std::int64_t t3 = 3 * std::int64_t(ntri);
  const std::int64_t nb = last - first + 1;
  need(fock1, t3, routine, "fock1");
  need(ina, nb * t3, routine, "ina");
  need(outa, nb * t3, routine, "outa");
  need(inb, nb * t3, routine, "inb");
  need(outb, nb * t3, routine, "outb");
  need(wensa, t3, routine, "wensa");
  need(wensb, t3, routine, "wensb");
  const SlvTargets& t = slv_targets();
  for (int pos = first, k = 1; pos <= last; ++pos, ++k) {
    const int atom = atom_at(atoms, pos, routine);
    const std::size_t off = std::size_t(k - 1) * std::size_t(t3);
    t.rddirec(61, atom, int(t3), fock1.data());
    t.sandxyz(false, matsa, fock1.data(), ina.data() + off, outa.data() + off, wensa.data());
    t.rddirec(71, atom, int(t3), fock1.data());
    t.sandxyz(false, matsb, fock1.data(), inb.data() + off, outb.data() + off, wensb.data());
    // Must follow both sandxyz calls and precede the write to unit 64, which stores one weighted
    // matrix set for the two spins together.
    vecadd3(int(t3), wensa.data(), wensb.data(), wensa.data());
    t.wrdirec(63, atom, int(t3), outa.data() + off);
    t.wrdirec(73, atom, int(t3), outb.data() + off);
    t.wrdirec(64, atom, int(t3), wensa.data());
  }
}

namespace {

// The per-atom loop shared by the two exchange-correlation drivers.
template <class Args, class Call>
void atom_loop(Args& a, int natoms, std::span<const int> atoms, const char* routine, Call call) {
  if (natoms < 1) return;
  if (std::size_t(natoms) > atoms.size())
    fatalerr(1, routine, "atom count exceeds the atom list", natoms, int(atoms.size()));
  int flag = 1;
  for (int i = 1; i <= natoms; ++i) {
    // The flag is passed by reference and the callee clears it after its first-atom work, so three
    // atoms see 1, 0 and -1. A single atom keeps 1, because -1 would hide that it is the first.
    if (i == natoms && natoms >= 2) flag = -1;
    call(a, atoms[std::size_t(i) - 1], flag);
  }
}

}  // namespace

// The table is fetched before the atom count is tested, so even a call with no atoms needs an
// installed table.
void slvdftfk(DFTFockArgs& a, int natoms, std::span<const int> atoms, bool closed) {
  const SlvTargets& t = slv_targets();
  atom_loop(a, natoms, atoms, "slvdftfk", closed ? t.DFTFockC : t.DFTFockU);
}

void slvdftnmr(DFTNMRCArgs& a, int natoms, std::span<const int> atoms) {
  atom_loop(a, natoms, atoms, "slvdftnmr", slv_targets().DFTNMRC);
}

// ---- the target table -----------------------------------------------------
namespace {
SlvTargets live_targets{};
bool targets_installed = false;
}  // namespace

// Copies the whole table, so the caller's own need not outlive the call, and a second call
// replaces every entry.
void slv_install(const SlvTargets& table) {
  live_targets = table;
  targets_installed = true;
}

// Hands out the live table itself, not a copy: a change made through the reference is seen by
// later calls.
SlvTargets& slv_targets() {
  if (!targets_installed)
    fatalerr(1, "slv_targets", "the task layer has no target table installed");
  return live_targets;
}

}  // namespace xal
