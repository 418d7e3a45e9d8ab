// Shapes of seven Boys orders and four or five transfer levels, and of eight. (L, S, MB, MT) named with the built pair first.
#include "integrals/engine/twelfuse_k.h"

namespace xal::fuse {

namespace {

const Shape kShapes[] = {
    // The larger pair built: (dp|dp), (fs|dp), (fs|fs), (gs|dp), (gs|fs).
    XAL_FUSE(7, 4, 3, 3), XAL_FUSE(7, 4, 4, 3), XAL_FUSE(7, 4, 4, 4), XAL_FUSE(8, 4, 5, 3),
    XAL_FUSE(8, 4, 5, 4),
    // The smaller pair built: (fs|dp), (gs|pp), (gs|ds).
    XAL_FUSE(7, 4, 3, 4), XAL_FUSE(7, 5, 2, 5), XAL_FUSE(7, 5, 3, 5),
};

}  // namespace

std::span<const Shape> shapes_4() { return kShapes; }

}  // namespace xal::fuse
