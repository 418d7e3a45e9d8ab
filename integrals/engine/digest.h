// Digestion of primitive integral batches into the contracted batches of
// a block, once per primitive quartet inside a block routine's loops.
//
// Arrays are column-major, first index fastest, indices 1-based in meaning:
//   bufp (nlist, nfij, nfkl)  the primitive batch; row m is quartet qlist(m)
//   qlist (nlist)             ascending positions 1..nbls of the listed quartets
//   bufc (nbls, nfij, nfkl)   contracted batch (segmented)
//   bufg (ngcon, nbls, nfij, nfkl)  one value per contraction part
//   qcoef (ngcon, nbls)       coefficient products of the current primitives
// Ranges (class record): bra components c3(MIJ-1)+1 .. nfij, ket
// c3(MKL-1)+1 .. nfkl; "shif" raises LIJ and LKL by one.
// flag / ifirst: odd while the block has no digested batch (store), then 0
// (add).
#pragma once
#include <cstddef>
#include <string_view>

#include "integrals/engine/ddvec.h"

namespace xal {

struct BlockState;
struct QrtClass;

// Segmented kernel of "fock" and "shif". The flag is cleared after an odd
// call, also when every range is empty. The odd call of the double form
// sets the digested columns' rows of unlisted quartets to zero; later calls
// and the double-double form leave them as they are.
void digfock(const BlockState& st, int& flag, int nbls, int nlist, const double* bufp, int nfij,
             int nfkl, double* bufc, const int* qlist);
// The same with bufp's quartet entries ld apart (nlist of a longer list).
void digfock_ld(const BlockState& st, int& flag, int nbls, int nlist, const double* bufp,
                std::ptrdiff_t ld, int nfij, double* bufc, const int* qlist);
// The same from double-double into double-double (a wide class,
// integrals/engine/twelblk.h; integrals/engine/ddvec.h).
void digfock(const BlockState& st, int& flag, int nbls, int nlist, DDv bufp, int nfij, int nfkl,
             DDv bufc, const int* qlist);

// Segmented entry (the block state's class, work positions, task word and
// route): bufp at blkwork.recef, qlist at blkwork.qi5, bufc at
// blkwork.blkbuf2 (a wide class: bufp double-double in the words of
// blkwork.recsum, bufc double-double, see integrals/engine/blkwork.h). "fock" digests, and a class
// with sp shells runs the sp-shell step of its route after the kernel
// (integrals/engine/spdig.h); "forc" takes a kernel of integrals/deriv/digforc.h by
// route, complete batch and first batch into bufq at blkwork.blkbuf
// (factors: route 2 primb1a, primb1b, primk1c; route 1 blkwork.qexa..qexc);
// "hess" takes dighess / dighess2 by the cache size (route 2) or dighess1
// (route 1) of integrals/deriv/dighess.h into bufq at blkwork.blkbuf;
// "shif" and any other word stop the job.
void intdig1(BlockState& st, int& ifirst, int nbls, int nlist, int nfij, int nfkl, int ia, int ib,
             int ic, int id, int ijord, int klord, int nij, int nkl);

// Route 1's "forc" digestion of one primitive batch into bufq (the
// layouts of integrals/deriv/digforc.h, factors qexa..qexc by list row):
// digforc1c for a complete batch, else digforc1ls on a first batch (the
// unlisted quartets' regions zeroed) or digforc1la; ifirst as intdig1's.
void digforc1(const QrtClass& c, int& ifirst, int nbls, int nlist, const double* bufp, int nfij,
              int nfkl, double* bufq, const int* qlist, const double* qexa, const double* qexb,
              const double* qexc);

// General-contraction kernel of "fock" and "shif": bufg(t, q, e, f) =
// (first call) or += (later) bufp(m, e, f) * qcoef(t, q). A zero integral
// stores zeros on the first call and is skipped later; any other value,
// NaN included, is multiplied in.
void gdigfock(const QrtClass& c, int& ifirst, const double* bufp, int nfij, int nfkl, int nbls,
              double* bufg, const int* qlist, int nlist, int ngcon, const double* qcoef);

// General entry: qcoef at blkwork.qgv, bufg at pool word gbuf. "fock"
// digests; "forc" forms the weights and, on a first batch that lists
// fewer than nbls, clears the others (4 ngcon values each) before
// gdigforc; "hess" likewise with gwthess1/2, 10 ngcon values and
// gdighess; "shif", a class with sp shells and any other word stop the
// job.
void intdigg(BlockState& st, int& ifirst, int nbls, int nlist, int nfij, int nfkl, int ia, int ib,
             int ic, int id, int ngcon, int gbuf);

// Stops the job unless the task word `word` is one of the four digestion words;
// stops with "<word> digestion is not available in this build" for the
// word whose path is not built ("shif"). Returns normally for "fock",
// "forc" and "hess".
void digword_check(std::string_view word, const char* routine);

}  // namespace xal
