// Shapes of seven Boys orders and up to three transfer levels, and of
// eight without transfer. (L, S, MB, MT) named with the built pair first.
#include "integrals/engine/twelfuse_k.h"

namespace xal::fuse {

namespace {

const Shape kShapes[] = {
    // No transfer: (ff|ss), (gd|ss), (gf|ss).
    XAL_FUSE(7, 1, 4, 1), XAL_FUSE(7, 1, 5, 1), XAL_FUSE(8, 1, 5, 1),
    // The larger pair built: (fd|ps), (gp|ps); (dd|pp), (fp|pp), (gs|pp),
    // (dd|ds), (fp|ds), (gs|ds).
    XAL_FUSE(7, 2, 4, 2), XAL_FUSE(7, 2, 5, 2), XAL_FUSE(7, 3, 3, 2), XAL_FUSE(7, 3, 4, 2),
    XAL_FUSE(7, 3, 5, 2), XAL_FUSE(7, 3, 3, 3), XAL_FUSE(7, 3, 4, 3), XAL_FUSE(7, 3, 5, 3),
};

}  // namespace

std::span<const Shape> shapes_3() { return kShapes; }

}  // namespace xal::fuse
