// Shapes of up to five Boys orders. (L, S, MB, MT) named with the built pair first.
#include "integrals/engine/twelfuse_k.h"

namespace xal::fuse {

namespace {

const Shape kShapes[] = {
    // No transfer: (pp|ss), (ds|ss), (dp|ss), (fs|ss), (dd|ss), (fp|ss), (gs|ss).
    XAL_FUSE(3, 1, 2, 1), XAL_FUSE(3, 1, 3, 1), XAL_FUSE(4, 1, 3, 1), XAL_FUSE(4, 1, 4, 1),
    XAL_FUSE(5, 1, 3, 1), XAL_FUSE(5, 1, 4, 1), XAL_FUSE(5, 1, 5, 1),
    // The larger pair built: (ps|ps), (pp|ps), (ds|ps), (dp|ps), (fs|ps);
    // (pp|pp), (ds|pp), (pp|ds), (ds|ds).
    XAL_FUSE(3, 2, 2, 2), XAL_FUSE(4, 2, 2, 2), XAL_FUSE(4, 2, 3, 2), XAL_FUSE(5, 2, 3, 2),
    XAL_FUSE(5, 2, 4, 2), XAL_FUSE(5, 3, 2, 2), XAL_FUSE(5, 3, 3, 2), XAL_FUSE(5, 3, 2, 3),
    XAL_FUSE(5, 3, 3, 3),
    // The smaller pair built (the switched direction): (pp|ps), (ds|ps),
    // (dp|ps), (fs|ps).
    XAL_FUSE(4, 3, 2, 2), XAL_FUSE(4, 3, 2, 3), XAL_FUSE(5, 4, 2, 3), XAL_FUSE(5, 4, 2, 4),
};

}  // namespace

std::span<const Shape> shapes_1() { return kShapes; }

}  // namespace xal::fuse
