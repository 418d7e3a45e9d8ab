// An internal-coordinate header.
#pragma once
