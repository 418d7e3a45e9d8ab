// A geometry routine that reaches up to the SCF, a later chemistry folder.
#include "molecule/geom.h"
#include "scf/guess.h"
