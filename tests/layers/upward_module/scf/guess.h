// An SCF header that uses the geometry module below it, as it may.
#pragma once
#include "molecule/geom.h"
