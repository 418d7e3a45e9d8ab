// The builder-file writer and the equivalent builder file of a job (the
// readers of builder and fragment files are declared in readers.h).
#pragma once
#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>

#include "viewer/core/model.h"
#include "viewer/core/readers.h"

namespace orvane {

// The length factor of the "$coord" line the writer puts (bohr in angstrom).
inline constexpr const char* kXlbFactor = "0.52917706";

// The whole builder file into `buf`: coordinates in bohr as stored, the
// caller's symbol and type-name texts, bonds counted from 1. The length of
// the text before the final "$end" line.
std::size_t print_xlb(std::string& buf, const Rows2<double>& coords,
                      std::span<const std::string> symbols, std::span<const std::string> sybyl,
                      std::span<const std::string> uff, const Rows2<std::int32_t>& bonds,
                      int n_atoms, int n_bonds);

// The builder file of the job `file` (the one its deck names, then the name
// cut at "-inp" with ".xlb", then its extension replaced by ".xlb"), when it
// has bonds and both type sets for the same atoms: its types and bonds go
// into `m` (the bond table grows first), `out_name` names it and the result
// is 1; else 0 and an empty name.
int xlb_detect(const std::string& file, std::string& out_name, Model& m, std::ostream& err);

}  // namespace orvane
