// Module entries that the job driver calls, one per card action.
//
// Conventions for every entry below:
// - `inp` is the deck unit (the working deck, unit 30). The driver has
//   stepped the deck back over the card, so an entry that reads its card
//   reads the card's own line first, then its continuation or data lines,
//   and leaves the deck on the first line that is not its own.
// - `nfree` is the number of free pool words from `work` on (the driver's
//   memory request minus the first free word index); `work` points at the
//   first free word of the work pool.
// - "done" and "go-back" flags are outputs; counters are the driver's loop
//   counters, passed by reference where the callee may update them.
// - Entries called without the deck unit that handle a card (FrcDrive,
//   hessmain, polarmain, newtransloc, nmrshift, cosmo_init, dynamain) take
//   it from the named value "inp" and consume their card's line.
//
// Every entry comes from its module's own header; a card no module serves
// ("anfc", "corr") stops through `card_not_available` (placeholders.cpp).
#pragma once
#include <string_view>

#include "basis/basis.h"        // basrea
#include "derivatives/force/frcdrive.h"  // FrcDrive
#include "derivatives/hessian/hessmain.h"  // hessmain
#include "integrals/setup/intecard.h" // intecard
#include "mp2/local/newtransloc.h"  // newtransloc
#include "molecule/geometry.h"  // nuclrea
#include "molecule/geomprep.h"  // geomprep
#include "molecule/symload.h"   // symload
#include "optimizer/jobs/dynamics.h" // dynamain
#include "optimizer/intcoords/optimizer.h" // optcard, OPTGEOM
#include "optimizer/jobs/rpath.h"    // pathcard, PATHSET
#include "optimizer/jobs/scan.h"     // scancard, SCANSET
#include "nmr/nmrshift.h"     // nmrshift
#include "properties/cosmo/cosmo.h"  // cosmo_init
#include "properties/population/nbo.h"  // nborun
#include "properties/population/popml.h"  // rdpop, POPML
#include "properties/population/propmod.h"  // rdprop, PROPERTY
#include "properties/semi/semi.h"    // rdsemi, SEMIEMP
#include "properties/ffld/ffcard.h"  // rdffld, FFIELD
#include "properties/ffld/qmmm.h"    // rdqmmm, qmmmdrv
#include "scf/guess.h"          // guessinp, guessmain
#include "scf/scfentry.h"       // scfentry
#include "vibrations/freq.h"    // freqcard, FREQ
#include "vibrations/numhess.h" // numhcard, HESSNUM
#include "vibrations/numpol.h"  // numpcard, POLNUM
#include "vibrations/polar.h"   // polarmain
