#include "inpmaker/memory.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "viewer/core/elements.h"

namespace inpmaker {

namespace {

// Words of a step beside its matrices (integral blocks, grid batches, the
// DFT Hessian's fixed arrays): a 9-atom DFT Hessian in 6-31G* takes 2.01
// million words in all, a 20-atom one 1.93 million.
constexpr long long kFixedWords = 3000000;
// Words per atom and squared basis function: the Hessian holds the three
// derivative matrices of every atom (Fock and overlap, response vectors,
// alpha and beta) at once, 3 x 3 x 2 triangles, with room to spare.
constexpr long long kWordsPerAtomFunction2 = 30;

enum Family { kMinimal, kSplit, kPolarised, kTriple, kQuadruple, kFamilies };

// Cartesian functions of the largest set of a family, by row: H-He, Li-Ne,
// Na-Ar, K-Kr, the elements beyond.
constexpr std::array<std::array<int, 5>, kFamilies> kFunctions = {{
    {1, 5, 9, 18, 27},
    {2, 9, 13, 23, 32},
    {5, 15, 19, 29, 38},
    {15, 40, 45, 60, 70},
    {35, 75, 90, 110, 130},
}};

int row_of(int element) {  // element index from 0 (hydrogen)
  const int z = element + 1;
  if (z <= 2) return 0;
  if (z <= 10) return 1;
  if (z <= 18) return 2;
  if (z <= 36) return 3;
  return 4;
}

bool has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

Family family_of(std::string_view name) {
  if (has(name, "qz") || has(name, "5z")) return kQuadruple;
  if (has(name, "tz") || has(name, "311")) return kTriple;
  if (has(name, "sto") || has(name, "mini")) return kMinimal;
  if (has(name, "*") || has(name, "dzp") || has(name, "dz2p") || has(name, "svp") ||
      has(name, "pvdz") || has(name, "(d"))
    return kPolarised;
  return kSplit;
}

// The element of an atom that carries basis functions, -1 for others.
int element_of(const std::string& symbol) {
  std::string s = symbol;
  if (s.empty() || s[0] == 'x' || s[0] == 'X' || s[0] == 'q' || s[0] == 'Q') return -1;
  const int e = orvane::get_atom_type_num(s);
  return e >= 0 && e < orvane::config_num - 4 ? e : -1;
}

}  // namespace

int real_atoms(const Geometry& g) {
  return int(std::count_if(g.symbols.begin(), g.symbols.end(),
                           [](const std::string& s) { return element_of(s) >= 0; }));
}

long long basis_function_bound(std::string_view basis, const Geometry& g) {
  std::string name(basis);
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  // a basis file by the name it has in the folder
  if (name.size() > 4 && name.ends_with(".bas")) {
    name.resize(name.size() - 4);
    name.erase(0, name.rfind('/') + 1);
  }
  const bool known = has(name, "sto") || has(name, "mini") || has(name, "midi") || has(name, "-") ||
                     has(name, "z");
  const Family f = known ? family_of(name) : kQuadruple;
  const bool diffuse = !known || has(name, "aug") || has(name, "+");
  long long n = 0;
  for (const std::string& s : g.symbols)
    if (const int e = element_of(s); e >= 0) n += kFunctions[f][std::size_t(row_of(e))];
  return diffuse ? 2 * n : n;
}

long long memory_card_millions(const JobSettings& js, const Geometry& g) {
  long long functions = 0;
  for (int s = 1; s <= js.n_steps; ++s)
    if (is_set(js.step(s).basis)) functions = std::max(functions, basis_function_bound(js.step(s).basis, g));
  if (functions == 0) return 0;
  // in floating point: a large molecule passes the largest card long before
  // the product would overflow
  const double words = double(kFixedWords) + double(kWordsPerAtomFunction2) * real_atoms(g) *
                                                 double(functions) * double(functions);
  return std::min(kLargestMemoryCard, (long long)std::ceil(std::min(words, 1e15) / 1e6));
}

}  // namespace inpmaker
