// Reports of the frequency module: the normal-mode tables on the output and
// the condensed table on the log.
//
// Conventions: m modes; disp(3N, m) normalised Cartesian displacements as
// columns; freqs(m) in cm-1 (imaginary ones negative); IR(m), Raman(m),
// depol(m), rot(m) the mode properties; dmu(3, m) the dipole derivatives
// along the modes; labels and activities 3-character texts.
#pragma once
#include <span>
#include <string>

namespace xal {

void PrtMODES(int iout, int natoms, std::span<const std::string> symbols, int m,
              const double* disp, const double* freqs, bool havedip, const double* IR,
              bool havepol, const double* raman, const double* depol, bool haveaat,
              const double* rot, std::span<const std::string> labels,
              std::span<const std::string> iract, std::span<const std::string> ramact,
              const double* dmu, int dispflag);

// One line per mode, the highest first. The intensity text is 39 columns:
// the IR intensity (F10.3) in columns 1-10, the Raman activity and
// depolarisation (F10.3, F8.4) in 11-28, the rotational strength (F10.3)
// in 30-39; blanks where there is no data.
void PrtFREQ(int icond, int m, const double* freqs, bool havedip, const double* IR,
             bool havepol, const double* raman, const double* depol, bool haveaat,
             const double* rot, std::span<const std::string> labels,
             std::span<const std::string> iract, std::span<const std::string> ramact);

}  // namespace xal
