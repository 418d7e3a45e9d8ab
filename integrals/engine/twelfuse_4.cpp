// Route 2's kernels of the shapes of twelfuse_4.inc.
#define XAL_FUSE_ROUTE1 false
#define XAL_FUSE_PART 4
#define XAL_FUSE_LIST "integrals/engine/twelfuse_4.inc"
#include "integrals/engine/twelfuse_part.h"
