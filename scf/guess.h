// GUESS module: the "gues" card, the module driver and the orbital driver.
//
// The guess hands its result to the SCF through files only: <job>.mos and
// <job>.mob (kind 1 orbitals, or kind 3 for the atomic-density guess), the
// named values "mos-file" and "mob-file", "$guess" and "$nbeta" in
// <job>.control, and <job>.basis2, the basis the orbitals are expressed in.
//
// Stops carry the module word "GUESS module".
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "framework/optcard.h"

namespace xal {

// Words of the GUESS card, by their position in its option table (0-based).
namespace guessopt {
enum Word : int {
  Gues, Swap, Swab, Mix, Angl, Uhfs, File, Prin, Swa1, Swa2, Swa3, Swb1, Swb2, Swb3, kNopt
};
// The orbital numbers go into the .control lines as I4, the angle as
// F8.4: a value those fields cannot hold is refused at the card.
inline constexpr std::string_view kPairWhat = "an orbital number, I4 in the control file";
inline constexpr OptionRange kGuessRanges[] = {
    {"swap", 0, -999, 9999, kPairWhat}, {"swap", 1, -999, 9999, kPairWhat},
    {"swab", 0, -999, 9999, kPairWhat}, {"swab", 1, -999, 9999, kPairWhat},
    {"mix ", 0, -999, 9999, kPairWhat}, {"mix ", 1, -999, 9999, kPairWhat},
    {"swa1", 0, -999, 9999, kPairWhat}, {"swa1", 1, -999, 9999, kPairWhat},
    {"swa2", 0, -999, 9999, kPairWhat}, {"swa2", 1, -999, 9999, kPairWhat},
    {"swa3", 0, -999, 9999, kPairWhat}, {"swa3", 1, -999, 9999, kPairWhat},
    {"swb1", 0, -999, 9999, kPairWhat}, {"swb1", 1, -999, 9999, kPairWhat},
    {"swb2", 0, -999, 9999, kPairWhat}, {"swb2", 1, -999, 9999, kPairWhat},
    {"swb3", 0, -999, 9999, kPairWhat}, {"swb3", 1, -999, 9999, kPairWhat},
    {"angl", 0, -99.9999, 999.9999, "the mixing angle in degrees, F8.4 in the control file"}};
inline constexpr OptTable<kNopt> kTable{{.card = "gues", .routine = "GUESS module", .first_is_card = true},
                                        "guesswapswabmix angluhfsfileprinswa1swa2swa3swb1swb2swb3",
                                        {21, 2, 2, 2, 11, 0, 21, 1, 2, 2, 2, 2, 2, 2}, kGuessRanges};
}  // namespace guessopt

// Reads the "gues" card from the deck unit inp (read_card) or takes the
// default options (the guess before an "scf" card): stores "guess" and
// "mosfname", writes $print and the guess section of <job>.control and
// prepares <job>.basis2.
void guessinp(int inp, bool read_card);

// The module: reads the counts from .control and .basis, picks the route
// from $guess and makes the starting orbitals. work: nfree pool words.
void guessmain(int nfree, double* work, int natom);

// Functions, shells and primitives of the minimal guess basis of the atoms
// iz[0..n-1]; an atom above Xe stops the job.
void guesschk(int n, const int* iz, int& nfun, int& nshell, int& nprim);

// -1 at the first atom whose core counts differ, else 0.
int ecpmatch(int n, const int* core1, const int* core2);

}  // namespace xal
