// Route 1's kernels of the shapes of twelfuse_13.inc.
#define XAL_FUSE_ROUTE1 true
#define XAL_FUSE_PART 13
#define XAL_FUSE_LIST "integrals/engine/twelfuse_13.inc"
#include "integrals/engine/twelfuse_part.h"
