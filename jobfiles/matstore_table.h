// Internal to the matrix store: the table entries and shared helpers.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace xal::matstore {

enum Shape { kV = 1, kQ = 2, kS = 3, kA = 4, kR = 5, kD = 6 };

using Name8 = std::array<char, 8>;

struct Entry {
  Name8 name{};
  int shape = 1;
  int owner = 0;    // own index (matdef), parent (matsub), 0 (matconn)
  int rows = 0;
  int cols = 0;
  std::int64_t address = 0;  // 1-based pool word
  std::int64_t length = 0;   // words of the matrix in its current shape
  int width = 8;
  std::int64_t storage = 0;  // words the entry describes (matdef: its pool request)
};

Name8 pad8(std::string_view name);
std::string name_text(const Name8& n);  // the 8 characters
int count();                            // nmat
Entry& entry(int i);                    // 1-based
// Shape letter to code, 0 when not one of v q s a r d (either case).
int shape_code(char letter);
// Appends an entry (stops under `routine` when the table is full).
int append(const Entry& e, std::string_view routine);
// Pointer to the first element.
double* data(const Entry& e);
// The length as a count for a 32-bit BLAS or tape call; stops under
// `routine` ("matrix too long for one call") beyond it.
int length32(const Entry& e, std::string_view routine);
// True when the storage of the two entries shares a word.
bool overlaps(const Entry& a, const Entry& b);

}  // namespace xal::matstore
