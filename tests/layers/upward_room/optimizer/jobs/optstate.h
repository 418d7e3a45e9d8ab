// A job-type header that uses the internal coordinates below it, as it may.
#pragma once
#include "optimizer/intcoords/transform.h"
