// A hand-made basis for tests of the shell tables: a general contraction,
// an L shell, d, s and p shells on three atoms (12 primitives, 19 functions).
#pragma once
#include <array>

namespace xaltest {

// Shells: type, primitives, atom, additional contractions.
inline constexpr std::array<int, 4 * 7> kHandShells = {1, 3, 1, 1, 3, 2, 1, 0, 4, 1, 1, 0, 1, 2,
                                                       2, 0, 1, 2, 3, 0, 2, 1, 2, 0, 2, 1, 3, 0};
// Their shell index table, written by hand. Words 1-12 of each shell:
// first primitive - 1, atom, functions of the type, contractions - 1, last
// primitive, 0 0 0 0, last function, first function - 1, type.
inline constexpr std::array<int, 12 * 7> kHandInx = {
    0,  1, 1, 1, 3,  0, 0, 0, 0, 2,  0,  1,  //
    3,  1, 4, 0, 5,  0, 0, 0, 0, 6,  2,  3,  //
    5,  1, 5, 0, 6,  0, 0, 0, 0, 11, 6,  4,  //
    6,  2, 1, 0, 8,  0, 0, 0, 0, 12, 11, 1,  //
    8,  3, 1, 0, 10, 0, 0, 0, 0, 13, 12, 1,  //
    10, 2, 3, 0, 11, 0, 0, 0, 0, 16, 13, 2,  //
    11, 3, 3, 0, 12, 0, 0, 0, 0, 19, 16, 2};

}  // namespace xaltest
