// A module that uses the job files and a helper beside it, as it may.
#include "jobfiles/files.h"
#include "reader.h"
