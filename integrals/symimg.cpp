/*
 * Builds the symmetry image tables through symfunov, and switches symmetry off and on by parking
 * the operation count under "nsymC", so symoff has to run before symon.
 */
#include "integrals/symimg.h"

#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/symovl.h"
#include "jobfiles/coordfile.h"

namespace xal {

void symimg(bool reuse) {
  const int ncs = getivalf("ncs");
  const int ncf = getivalf("ncf");
  const int nsh = getivalf("nsh");
  const int inuc = getivalf("inuc");
  const int ibas = getivalf("ibas");
  const int ictr = getivalf("ictr");
  int ifp = 0, isp = 0;
  int have = 0;
  // Without reuse, have stays 0 and new tables are taken even if the names exist.
  if (reuse) ivalex("SymFunPr", have);
  if (reuse && have) {
    getival("SymFunPr", ifp);
    getival("SymShPr", isp);
    const int na = getivalf("na");
    // The shell table holds 4-byte integers in its pool words.
    GetCoord(na, 0, ncs, reinterpret_cast<const int*>(bl(ictr)), bl(inuc), bl(ibas));
  } else {
    getmem4(7 * ncf, ifp);
    getmem4(7 * ncs, isp);
    setival("SymFunPr", ifp);
    setival("SymShPr", isp);
  }
  double* shtab = bl(isp);
  // On reuse the shell table still holds the previous images.
  for (int k = 1; k <= 7 * ncs; ++k) iputat(shtab, k, 0);
  double acc = 0.0;
  getrval("acc", acc);
  const double tol = 1000.0 * acc;
  int iw = 0;
  getmem(13 * nsh, iw);
  int nops = 0;
  const int* ops = symblock_ops(nops);
  // The shell and image tables hold 4-byte integers in their pool words.
  symfunov(ncs, nsh, ncf, nops, ops, bl(inuc), bl(ibas), bl(iw),
           reinterpret_cast<const int*>(bl(ictr)), reinterpret_cast<int*>(bl(ifp)),
           reinterpret_cast<int*>(shtab), tol);
  // Frees just the scratch iw; the tables stay, since the store keeps their addresses.
  relmem(1);
}

void symoff() {
  // Save before zeroing "nsym"; a second symoff before symon would save 0.
  setival("nsymC", getivalf("nsym"));
  symcopies_set(0, 1.0);
  setival("nsym", 0);
}

void symon() {
  const int n = getivalf("nsymC");
  // For n = 3 the weight is 1/4.
  symcopies_set(n, 1.0 / (n + 1));
  setival("nsym", n);
}

}  // namespace xal
