// Incremental exchange-correlation build: density totals and potential
// changes of one batch, kept batch by batch in the two direct-access files
// of the grid atom (".dens." on unit 43, ".pots." on unit 41).
//
// incr: 0 or below no file is touched; 1 first cycle of a series (the
// values are stored); 2 or above a later cycle (the density passed is a
// change, stored totals are updated, stored potentials replaced and the
// potential handed on is the change). rec is the batch number within the
// atom (from 1). Gradient arrays hold x, y, z per point; functional numbers
// 1 to 3 (local) never read or write them.
//
// Record layout: one leading word (a tag and npts) followed by the values
// in the order of each routine below; a batch shorter than the record
// fills only its front. A record that cannot be read or written, lies past
// the end of the file, was never written or holds another number of
// points stops the job (routine "File IO routine <name>", message "Error
// Reading Batch file <file>" or "Error Writing Batch file <file>", with
// the record number and the iostat).
#pragma once

#include <cstdint>

namespace xal {

constexpr int kPotsUnit = 41;
constexpr int kDensUnit = 43;

// tot(k) = |rho(k)| (incr < 2) or |stored tot(k) + rho(k)| (incr >= 2);
// dtot = drho or stored dtot + drho. incr >= 1 writes record rec of
// unit 43: tot, dtot.
void DensFC(int ifun, int incr, int npts, int rec, const double* rho, const double* drho,
            double* tot, double* dtot);
// Both spins; record: tota, totb, dtota, dtotb.
void DensFU(int ifun, int incr, int npts, int rec, const double* rhoa, const double* rhob,
            const double* drhoa, const double* drhob, double* tota, double* totb, double* dtota,
            double* dtotb);

// incr >= 2: record rec of unit 41 is read into vold (vgold), the new v
// (vg) written, and v, vg replaced by new minus old; incr == 1 writes v,
// vg. Then the points with |v(k)| > thint are moved in place to the front
// of v (and vg), keep[0..nkeep-1] receiving their 1-based point numbers.
void XCPotFC(int ifun, int incr, int npts, double thint, int rec, double* vold, double* vgold,
             double* v, double* vg, int* keep, int& nkeep);
// Both spins, test |va(k)| + |vb(k)| > thint; record: va, vb, vga, vgb.
void XCPotFU(int ifun, int incr, int npts, double thint, int rec, double* vaold,
             double* vbold, double* vgaold, double* vgbold, double* va, double* vb, double* vga,
             double* vgb, int* keep, int& nkeep);

// Signed compaction without files or gradient potentials: keeps the points
// with v(k) > thr (open shell va(k) + vb(k) > thr), moving the values to
// the front and listing the 1-based point numbers in keep.
void CmpPotC(int npts, double thr, double* v, int* keep, int& nkeep);
void CmpPotU(int npts, double thr, double* va, double* vb, int* keep, int& nkeep);

// Record length in bytes of the batch files for batches of maxbatch
// points: closed or open shell, local or gradient-corrected.
std::int64_t incf_reclen(int ifun, bool closed, int maxbatch);

// Opens the ".pots." (unit 41) and ".dens." (unit 43) files of grid atom
// `atom` (from 1) for incremental mode incr >= 1, unformatted direct
// access with the record length of incf_reclen: incr 1 starts them anew,
// a later cycle needs the files of the earlier ones. A failed open stops
// the job (error 13 under "File IO routine <DFTFockC>" or <DFTFockU>,
// "Error Opening Batch file <file>").
void open_batch_files(int atom, int ifun, bool closed, int maxbatch, int incr);
// Closes both files, keeping them; a failed close stops the job.
void close_batch_files(bool closed);

}  // namespace xal
