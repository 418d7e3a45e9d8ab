/*
 * Collects every listed shape's kernel into one table during static initialisation, then answers
 * lookups by index; a null result sends the caller to the generic path.
 */
#include "integrals/engine/twelfuse.h"

#include "integrals/engine/cpufeat.h"
#include "integrals/engine/twelfuse_k.h"

namespace xal {

namespace {

// The kernels by (route 1, kb, L, S, MB, MT), filled once.
constexpr int kKeyL = 11, kKeyS = 7, kKeyM = 9;
struct Table {
  // The constructor stores without a range check, so a shape with L above 10, S above 6, or MB or
  // MT above 8 needs larger bounds here first.
  FuseKernel f[2][2][kKeyL][kKeyS][kKeyM][kKeyM]{};
  Table() {
    // The lists hold only constants and function addresses, so they are ready before this
    // constructor runs, whatever the link order.
    for (auto part : {fuse::shapes<1, false>(), fuse::shapes<2, false>(),
                      fuse::shapes<3, false>(), fuse::shapes<4, false>(),
                      fuse::shapes<5, false>(), fuse::shapes<1, true>(), fuse::shapes<2, true>(),
                      fuse::shapes<3, true>(), fuse::shapes<4, true>(), fuse::shapes<5, true>(),
                      fuse::shapes<6, true>(), fuse::shapes<7, true>(), fuse::shapes<8, true>(),
                      fuse::shapes<9, true>(), fuse::shapes<10, true>(), fuse::shapes<11, true>(),
                      fuse::shapes<12, true>(), fuse::shapes<13, true>(), fuse::shapes<14, true>(),
                      fuse::shapes<15, true>(), fuse::shapes<16, true>(), fuse::shapes<17, true>(),
                      fuse::shapes<18, true>()})
      for (const fuse::Shape& s : part) f[s.r1][s.kb][s.L][s.S][s.MB][s.MT] = s.f;
  }
};
const Table kTable;

}  // namespace

FuseKernel twel_fused(bool r1, bool kb, int L, int S, int MB, int MT) {
  if (!kernel_form_on(KernelForm::avx2)) return nullptr;
  if (L < 0 || L >= kKeyL || S < 0 || S >= kKeyS || MB < 0 || MB >= kKeyM || MT < 0 ||
      MT >= kKeyM)
    return nullptr;
  // In-range keys that no shape filled still hold the null from the {} initialiser.
  return kTable.f[r1][kb][L][S][MB][MT];
}

}  // namespace xal
