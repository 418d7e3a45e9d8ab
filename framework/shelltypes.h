// Shell-type codes of the basis tables, shared by the basis module, the job
// files, the SCF and the integral code.
//
// Codes 1..13 (index code-1): 1 s, 2 p, 3 l (s and p sharing exponents),
// 4 d (5 functions), 5 d6, 6 f (7), 7 f10, 8 g15, 9 h21, 10 i28, 11 g (9),
// 12 h (11), 13 i (13).
#pragma once
#include <array>
#include <string_view>

namespace xal {

constexpr int kShellTypes = 13;
// Type words of codes 1..13, as the basis files write them (unpadded).
constexpr std::array<std::string_view, kShellTypes> kShellTypeWord = {
    "s", "p", "l", "d", "d6", "f", "f10", "g15", "h21", "i28", "g", "h", "i"};
// Functions per contraction of codes 1..13.
constexpr std::array<int, kShellTypes> kShellFuncs = {1, 3, 4, 5, 6, 7, 10, 15, 21, 28, 9, 11, 13};
// Angular momentum l of codes 1..13 (an "l" shell counts as 1 here; its s
// part has l = 0).
constexpr std::array<int, kShellTypes> kShellL = {0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 4, 5, 6};
constexpr int kShellSP = 3;  // the code of the "l" (sp) shell
constexpr int kShellSphericalI = 13;  // spherical i: no spherical transformation exists

// Functions per contraction of a code, 0 outside 1..13.
constexpr int shell_functions(int type) {
  return type >= 1 && type <= kShellTypes ? kShellFuncs[std::size_t(type - 1)] : 0;
}
// Code of a type word (trailing blanks ignored), 0 when it is none.
constexpr int shell_type_of(std::string_view word) {
  const auto end = word.find_last_not_of(' ');
  word = end == std::string_view::npos ? std::string_view{} : word.substr(0, end + 1);
  for (int k = 0; k < kShellTypes; ++k)
    if (kShellTypeWord[std::size_t(k)] == word) return k + 1;
  return 0;
}

}  // namespace xal
