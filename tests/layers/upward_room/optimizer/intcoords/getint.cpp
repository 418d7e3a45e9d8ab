// An internal-coordinate routine that reaches up to the job types, a later
// sub-folder of the same top folder.
#include "optimizer/intcoords/transform.h"
#include "optimizer/jobs/optstate.h"
