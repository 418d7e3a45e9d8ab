// Route 1's kernels of the shapes of twelfuse_18.inc.
#define XAL_FUSE_ROUTE1 true
#define XAL_FUSE_PART 18
#define XAL_FUSE_LIST "integrals/engine/twelfuse_18.inc"
#include "integrals/engine/twelfuse_part.h"
