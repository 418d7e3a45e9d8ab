// Force-field atom types: the Sybyl 5.2 table (33 entries, 0 "undefined",
// 32 "OO", the "not given" mark) and the UFF table (128 entries, 0
// "unknown", the "not given" mark), and the element defaults.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "viewer/core/elements.h"

namespace orvane {

inline constexpr int kSybylTypes = 33;
inline constexpr int kUffTypes = 128;
inline constexpr int kSybylNotGiven = 32;
inline constexpr int kUffNotGiven = 0;

// Entry n: the six-character name and its description ("C.3   carbon sp3").
extern const std::array<const char*, kSybylTypes> sybyl_config_name;
// Entry n: the type name ("C_3").
extern const std::array<const char*, kUffTypes> uff_config_name;

// The Sybyl and UFF type of each element when a file names none (0 for an
// element without a Sybyl default, which typing turns into 32).
extern const std::array<std::int32_t, config_num> sybyl_types;
extern const std::array<std::int32_t, config_num> uff_types;

// Type numbers of a name: the first entry that begins with the name (case
// ignored, over the name's length); 32 or 0 when none does (Sybyl: also
// when only entry 0 does).
int get_sybyl_type_num(std::string_view name);
int get_uff_type_num(std::string_view name);

// The type name without its description ("C.3", "" for entry 0).
std::string_view sybyl_type_name(int n);

}  // namespace orvane
