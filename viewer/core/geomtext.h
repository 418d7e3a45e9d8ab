// Geometry texts for the main program: a Z-matrix, the geometry card of an
// input deck and a "$coord" block. Coordinates come in bohr (rows of three
// doubles); symbols are the atoms' element symbols, one text per atom.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "viewer/core/rowarray.h"

namespace orvane {

// An angle in degrees above 180 as written in a Z-matrix (360 minus it).
double zmat_angle(double degrees);

// Each atom against the three before it: distance (angstrom), angle and
// torsion (degrees); references count atoms from 1.
void print_zmat(std::string& buf, const Rows2<double>& coords,
                std::span<const std::string> symbols, int n_atoms);
// "GEOM=XAL" and one line per atom in angstrom.
void print_inp(std::string& buf, const Rows2<double>& coords,
               std::span<const std::string> symbols, int n_atoms);
// "$coord 0.529177", one line per atom in bohr with its atomic number and
// mass, and "$end" without a line end; the length before "$end".
std::size_t print_coord(std::string& buf, const Rows2<double>& coords,
                        std::span<const std::string> symbols,
                        std::span<const std::int32_t> elements, int n_atoms);

}  // namespace orvane
