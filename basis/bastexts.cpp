// The internal basis library: the stored texts by routine name.
#include <array>

#include "basis/bastexts.h"

namespace xal {

namespace {

#include "basis/bastexts_data.inc"

struct StoredText {
  std::string_view routine;
  std::span<const std::string_view> lines;
};

// No source holds the 4-21G numbers: "b421g" has no lines.
const std::array<StoredText, 18> kStored = {{
    {"bsto3g", bsto3g},     {"b321g", b321g},       {"b421g", {}},        {"b431g", b431g},
    {"b631g", b631g},       {"b6311g", b6311g},     {"bpold6", bpold6},   {"bpold", bpold},
    {"bpolhp", bpolhp},     {"bpol6311", bpol6311}, {"bpol2d", bpol2d},   {"bpolhdf", bpolhdf},
    {"bpol3p3d", bpol3p3d}, {"bpolhp75", bpolhp75}, {"bpolh2p", bpolh2p}, {"bdifsp", bdifsp},
    {"bdifs", bdifs},       {"bpold8", bpold8},
}};

}  // namespace

std::span<const std::string_view> stored_text(std::string_view routine) {
  for (const StoredText& t : kStored)
    if (t.routine == routine) return t.lines;
  return {};
}

}  // namespace xal
