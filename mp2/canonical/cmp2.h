// The canonical MP2 module of the "mp2" card: the closed-shell MP2
// correlation energy on the RHF orbitals of the job tape, with its
// opposite-spin, same-spin, singlet and triplet parts, SCS-MP2 and a
// user-scaled energy, and for a following MP2 gradient the .Tij and .Kov
// files.
#pragma once

namespace xal {

// Reads its card from the deck; writes $wavefunc and $energy to the
// control file. Stops through fatalerr on bad input or a missing record.
void cmp2();

}  // namespace xal
