// The body of a twelfuse_P.cpp / twelfuse_Pr.cpp file: the kernels of the
// shapes of part XAL_FUSE_PART (listed in XAL_FUSE_LIST) on route 1 when
// XAL_FUSE_ROUTE1, else route 2. Included once per such file.
#include "integrals/engine/twelfuse_k.h"

namespace xal::fuse {

namespace {

constexpr bool kRoute1 = XAL_FUSE_ROUTE1;
const Shape kShapes[] = {
#include XAL_FUSE_LIST
};

}  // namespace

template <>
std::span<const Shape> shapes<XAL_FUSE_PART, kRoute1>() {
  return kShapes;
}

}  // namespace xal::fuse
