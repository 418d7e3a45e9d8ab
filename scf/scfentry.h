// The SCF module: the "scf" card.
#pragma once
#include <string_view>

namespace xal {

// Reads $multiplicity, $nalpha, $nbeta and $guess from <job>.control and
// runs the closed-shell driver (nbeta 0, multiplicity 1) or the open-shell
// one. The deck unit stands on the "scf" card.
void scfentry(int inp);
// Reads the "scf" card at the deck unit's position as the driver scfentry
// runs would read it (the table of that driver, the value ranges, the
// functional's name) and puts the unit back: a card the SCF would refuse
// stops the job before the default guess before it writes the orbitals.
// Does nothing without <job>.control (scfentry stops on that).
void scf_card_check(int inp);

// Closed-shell Hartree-Fock driver; guess is the $guess word (20
// characters). Leaves its results in the stores, on tapes 1 and 4, in the
// MO file and in <job>.control; sets jobstat[0] (1 unconverged, 0 else).
void rhfmain(int inp, std::string_view guess);

// Open-shell driver: not built yet, stops with a message.
void scfmain(int inp, std::string_view guess);

}  // namespace xal
