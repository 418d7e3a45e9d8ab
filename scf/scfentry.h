// The SCF module: the "scf" card.
#pragma once
#include <string_view>

namespace xal {

// Reads $multiplicity, $nalpha, $nbeta and $guess from <job>.control and
// runs the closed-shell driver (nbeta 0, multiplicity 1) or the open-shell
// one. The deck unit stands on the "scf" card.
void scfentry(int inp);

// Closed-shell Hartree-Fock driver; guess is the $guess word (20
// characters). Leaves its results in the stores, on tapes 1 and 4, in the
// MO file and in <job>.control; sets jobstat[0] (1 unconverged, 0 else).
void rhfmain(int inp, std::string_view guess);

// Open-shell driver: not built yet, stops with a message.
void scfmain(int inp, std::string_view guess);

}  // namespace xal
