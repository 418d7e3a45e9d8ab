// CHELP charges from the external point-property utility xalpoint.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace xal {

// Starts <xal_root>/UTILS/xalpoint (or <xal_root>/xalpoint) with the
// arguments: the job name (its first jlen characters), "-chelp", "-end",
// ">", "nul" (no shell is involved; its standard output goes to
// /dev/null), waits for it, and prints the charges that it leaves in
// <job>.chelp to units iout and ilog: one line per atom with the atom
// number (from 1), the caller's label labels[i] (8 characters) and the
// charge, then the file's summary line. An old <job>.chelp is removed
// before the utility starts. A missing utility or a missing or short
// result file gives a warning on iout; the job goes on. Uses unit 1.
void runchelp(std::string_view jobname, int jlen, int natoms, std::span<const std::string> labels,
              int iout, int ilog);

}  // namespace xal
