// Shapes of eight Boys orders and five transfer levels (L, S, MB, MT),
// named with the built pair first.
#include "integrals/engine/twelfuse_k.h"

namespace xal::fuse {

namespace {

const Shape kShapes[] = {
    // The smaller pair built: (gs|dp), (gs|fs).
    XAL_FUSE(8, 5, 3, 5), XAL_FUSE(8, 5, 4, 5),
};

}  // namespace

std::span<const Shape> shapes_5() { return kShapes; }

}  // namespace xal::fuse
