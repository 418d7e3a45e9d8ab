// The job status words live in the framework layer, where the modules that
// set them can reach them.
#pragma once
#include "framework/jobstat.h"
