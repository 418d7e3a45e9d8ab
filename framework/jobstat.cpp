#include "framework/jobstat.h"

namespace xal {

int jobstat[kJobstatLen] = {};

}  // namespace xal
