// Geometry optimizer. The services it shares with the geometry input live
// in the folders below it: the Hessian file reader RdHESS
// (jobfiles/derivfiles.h), the Hessian rotation RotHESS and the frame test
// ChkROT (framework/hessrot.h) and the connectivity matrix ConnMAT
// (molecule/connmat.h).
#pragma once

#include "framework/hessrot.h"
#include "jobfiles/derivfiles.h"
#include "molecule/connmat.h"
