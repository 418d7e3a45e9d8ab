// The Hessian's direct-access work files under the job's scratch prefix
// ("scrf" and the extension), one record per atom or perturbation:
//   60 .brill  8 ncf^2     61 .fock1  24 ntri    62 .over1  24 ntri
//   63 .dens1  24 ntri     64 .wens1  24 ntri    65 .dcon1  24 ntri
//   66 .resi1  24 ntri     67 .lasd1  24 ntri    68 .hess1  72 N^2
//   69 .screen 8 ncs^2     open shell: 71 .fock1B, 73 .dens1B, 75 .dcon1B,
//   76 .resi1B, 77 .lasd1B (24 ntri);  with "vcd": 79 .pcoef 24 nocc ncf
// (record lengths in bytes). .hess1 holds the Hessian before the CPHF
// stage (record 1), the one-electron dipole part (record 2) and the
// signature of the run that saved it (record 3).
#pragma once
#include <string>
#include <string_view>

namespace xal {

inline constexpr int kUnitBrill = 60, kUnitFock1 = 61, kUnitOver1 = 62, kUnitDens1 = 63,
                     kUnitWens1 = 64, kUnitHess1 = 68, kUnitScreen = 69, kUnitFock1B = 71,
                     kUnitDens1B = 73, kUnitPcoef = 79;

// The scratch file of the job with this extension (".deriv_temp", ".hess1").
std::string hess_scratch_file(std::string_view ext);
// The file of this extension that a "save" run keeps for a later restart
// (under the keep prefix, which outlives the run folder; the scratch file
// without one).
std::string hess_kept_file(std::string_view ext);

// Opens the files of the table ("resta" set: .hess1 must exist, else fatal
// 2 "Restart Specified and old <hess1> File Does Not Exist"); .pcoef only
// when "vcd" exists. Reads "scrf", "resta", "nocc".
void OpenCphfFiles(int ncs, int ncf, int ntri, int N, bool closed);

// Closes units 60..69 (and 71, 73, 75, 76, 77 for an open shell): kept
// for a later restart with "savef" set, deleted otherwise; .pcoef is
// closed (kept) when "vcd" exists.
void CphfFilesEnd(bool closed);

}  // namespace xal
