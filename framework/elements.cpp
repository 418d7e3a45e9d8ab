/*
 * Two constant tables indexed by atomic number, one string of packed two-character symbols and one
 * array of masses, answer the lookups without any changing state. Element z starts at character
 * 2*z of the string, so z = 6 reads characters 12 and 13, "c ". Each lookup tests the range before
 * it touches a table, and gives an empty or zero result outside it.
 */
#include "framework/elements.h"

namespace xal {
namespace {

// Symbols of elements 0..103, two characters each.
constexpr std::string_view kSym =
    "x h helibeb c n o f nenamgalsip s clark casctiv crmnfeconicuzngageassebrkrrbsry zrnbmotc"
    "rurhpdagcdinsnsbtei xecsbalaceprndpmsmeugdtbdyhoertmybluhftaw reosirptauhgtlpbbipoatrnfr"
    "raacthpau nppuamcmbkcfesfmmdnolr";
// A blank lost from the packed string would shift the symbols after it; the length must be 2 * 104
// = 208.
static_assert(kSym.size() == 2 * (kMaxElement + 1));

// Atomic masses (amu) by element number 0..103.
constexpr double kMass[kMaxElement + 1] = {
    0.0,        1.00794,   4.0026,    6.941,      9.012182,  10.811,     12.01115,  14.00674,
    15.9994,    18.998403, 20.1797,   22.989768,  24.305,    26.981539,  28.0855,   30.973762,
    32.066,     35.4527,   39.948,    39.098,     40.078,    44.95591,   47.867,    50.9415,
    51.9961,    54.938047, 55.847,    58.933198,  58.693,    63.546,     65.39,     69.723,
    72.61,      74.921594, 78.96,     79.904,     83.8,      85.4678,    87.62,     88.905,
    91.224,     92.906377, 95.94,     97.907215,  101.07,    102.9055,   106.42,    107.8682,
    112.411,    114.818,   118.71,    121.757,    127.6,     126.904473, 131.29,    132.905,
    137.327,    138.906,   140.116,   140.908,    144.24,    145.0,      150.36,    151.964,
    157.25,     158.925,   162.5,     164.93,     167.26,    168.934,    173.04,    174.967,
    178.49,     180.947,   183.84,    186.207,    190.23,    192.217,    195.078,   196.967,
    200.59,     204.383,   207.2,     208.98,     209.0,     210.0,      222.0,     223.0,
    226.0,      227.0,     232.038,   231.036,    238.029,   237.0,      244.0,     243.0,
    247.0,      247.0,     251.0,     252.0,      257.0,     258.0,      259.0,     262.0};

}  // namespace

std::string_view element_symbol2(int z) {
  if (z < 0 || z > kMaxElement) return {};
  return kSym.substr(std::size_t(2 * z), 2);
}

// Zero is refused here, unlike in element_symbol2, so the dummy entry never comes out as "X".
std::string element_symbol(int z) {
  if (z < 1 || z > kMaxElement) return {};
  std::string s(kSym.substr(std::size_t(2 * z), 2));
  if (s[1] == ' ') s.pop_back();
  // The shift to a capital relies on the table being lower-case.
  s[0] = char(s[0] - 'a' + 'A');
  return s;
}

double element_mass(int z) { return (z < 0 || z > kMaxElement) ? 0.0 : kMass[z]; }

}  // namespace xal
