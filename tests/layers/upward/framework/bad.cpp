// A platform service that reaches up to the job files.
#include "framework/fatal.h"
#include "jobfiles/files.h"
