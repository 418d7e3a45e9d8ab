// Per-atom scratch files of the DFT grids: the finished grid of each atom
// (<scrf>.grid.NNN) and the two incremental batch files (<scrf>.pots.NNN,
// <scrf>.dens.NNN). NNN is the atom number (from 1) with at least three
// digits, leading zeros: .007, .045, .123, .1000.
//
// Grid file: unformatted sequential on unit 40, record 1 NPoints as a
// 4-byte integer, record 2 XGrid(3, NPoints) then WGrid(NPoints), 8-byte
// reals (32 NPoints bytes).
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace xal {

constexpr int kGridUnit = 40;
constexpr int kMaxGridPts = 400 * 434;  // largest atomic grid

// The scratch prefix (named text "scrf", trailing blanks removed), then
// "." kind "." and the atom number: kind is "grid", "pots" or "dens".
std::string AtomFileName(std::string_view kind, int atom);

// Writes the grid file `name`, replacing an old one. A failed open or write
// is a warning ("**WARNING from routine <WrGRID>"); the job goes on.
void WrGRID(const std::string& name, int npoints, const double* xgrid, const double* wgrid);

// Reads the grid file `name`. xgrid takes 3 npoints reals, wgrid npoints
// (room for kMaxGridPts is enough). A missing file, a count outside
// 0..kMaxGridPts or more than the room, or a record not of its full length
// stops the job: error 13, "Error Reading Grid file <name>".
void RdGRID(const std::string& name, int& npoints, std::span<double> xgrid,
            std::span<double> wgrid);

// For each entry k (0-based) selected (selector -1, or second[k] equal to
// the selector): deletes the grid file of atoms[k] and, when incr >= 1, its
// .pots. and .dens. files. Missing files are skipped; reports nothing.
void DelGrdF(int selector, int n, const int* atoms, const int* second, int incr);

}  // namespace xal
