// A geometry header that uses the platform layer, as it may.
#pragma once
#include "framework/fatal.h"
