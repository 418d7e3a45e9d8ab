// The iterations of the "lmp2" card from the set-up's tables.
#pragma once
#include <functional>
#include <string>

#include "mp2/local/lmiter.h"
#include "mp2/local/lmbins.h"
#include "mp2/local/newtransloc.h"

namespace xal {

// The arguments of mp2iter from the set-up L and the final domains, the
// ".kij" and ".orb" files open.
// wlist, wsize: the weak-pair domains of the orbitals (empty without
// weak pairs).
LmpIterArgs lmp_iter_args(const LmpSetup& L, const LmpDomains& dom, std::span<const std::int16_t> wlist,
                          std::span<const std::int16_t> wsize, LmpSeqFiles& kij, LmpSeqFiles& orb,
                          const std::string& prefix, std::vector<double>& rinv);

LmpIterResult lmp_iterate(const LmpSetup& L, const LmpDomains& dom, std::span<const std::int16_t> wlist,
                          std::span<const std::int16_t> wsize, LmpSeqFiles& kij, LmpSeqFiles& orb,
                          const std::string& prefix);

// The file sizes and the iteration limit the card's iterations use
// (smaller in tests), and what the last iterations found.
struct LmpIterLimits {
  double maxtij = 2147000000.0;
  int maxiter = 20;
  double wfreeze = 5.0e-6;
  std::function<void(const LmpIterArgs&)> inspect;  // called before the iterations
};
LmpIterLimits& lmp_iter_limits();
const LmpIterResult& lmp_last_result();

}  // namespace xal
