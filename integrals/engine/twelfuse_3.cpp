// Shapes of seven Boys orders and up to three transfer levels. (L, S, MB, MT) named with the built pair first.
#include "integrals/engine/twelfuse_k.h"

namespace xal::fuse {

namespace {

const Shape kShapes[] = {
    // The larger pair built: (fd|ps), (gp|ps); (dd|pp), (fp|pp), (gs|pp),
    // (dd|ds), (fp|ds), (gs|ds).
    XAL_FUSE(7, 2, 4, 2), XAL_FUSE(7, 2, 5, 2), XAL_FUSE(7, 3, 3, 2), XAL_FUSE(7, 3, 4, 2),
    XAL_FUSE(7, 3, 5, 2), XAL_FUSE(7, 3, 3, 3), XAL_FUSE(7, 3, 4, 3), XAL_FUSE(7, 3, 5, 3),
};

}  // namespace

std::span<const Shape> shapes_3() { return kShapes; }

}  // namespace xal::fuse
