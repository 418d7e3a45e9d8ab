// Shapes of six Boys orders. (L, S, MB, MT) named with the built pair first.
#include "integrals/engine/twelfuse_k.h"

namespace xal::fuse {

namespace {

const Shape kShapes[] = {
    // No transfer: (fd|ss), (gp|ss).
    XAL_FUSE(6, 1, 4, 1), XAL_FUSE(6, 1, 5, 1),
    // The larger pair built: (dd|ps), (fp|ps), (gs|ps); (dp|pp), (fs|pp),
    // (dp|ds), (fs|ds).
    XAL_FUSE(6, 2, 3, 2), XAL_FUSE(6, 2, 4, 2), XAL_FUSE(6, 2, 5, 2), XAL_FUSE(6, 3, 3, 2),
    XAL_FUSE(6, 3, 4, 2), XAL_FUSE(6, 3, 3, 3), XAL_FUSE(6, 3, 4, 3),
    // The smaller pair built: (dp|pp), (fs|pp), (dp|ds), (fs|ds), (gs|ps).
    XAL_FUSE(6, 4, 2, 3), XAL_FUSE(6, 4, 2, 4), XAL_FUSE(6, 4, 3, 3), XAL_FUSE(6, 4, 3, 4),
    XAL_FUSE(6, 5, 2, 5),
};

}  // namespace

std::span<const Shape> shapes_2() { return kShapes; }

}  // namespace xal::fuse
