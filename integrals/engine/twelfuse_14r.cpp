// Route 1's kernels of the shapes of twelfuse_14.inc.
#define XAL_FUSE_ROUTE1 true
#define XAL_FUSE_PART 14
#define XAL_FUSE_LIST "integrals/engine/twelfuse_14.inc"
#include "integrals/engine/twelfuse_part.h"
