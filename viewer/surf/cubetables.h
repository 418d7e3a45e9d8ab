// The strip tables of the surface walk (written by tools/make_orvane_cubes.py).
// A cube's case has bit x + 2y + 4z set for each corner below the level;
// corners are numbered 0 (0,0,0) 1 (1,0,0) 2 (1,1,0) 3 (0,1,0) 4 (0,0,1)
// 5 (1,0,1) 6 (1,1,1) 7 (0,1,1). The list of case c is corner[count[c]] up to
// corner[count[c + 1]]: pairs of corners naming a crossed edge, -1 between
// strips. Cases 0 and 255 have no list.
#pragma once
#include <cstdint>

namespace orvane::mc {

inline constexpr int kCornerLength = 3296;
extern const std::int32_t count[256];
extern const std::int32_t corner[kCornerLength];

}  // namespace orvane::mc
