// Pieces the two block drivers share (the generic one of blkdrv.cpp and
// the pair-list one of calcint2l.cpp); internal to the engine.
#pragma once
#include <string>
#include <string_view>

#include "framework/fatal.h"
#include "framework/pool.h"
#include "integrals/engine/blkdrv.h"
#include "integrals/engine/blkstate.h"

namespace xal {

struct BlockState;

// Open pool requests; the pool's first free word (one request taken and
// given back).
int requests();
PoolWord first_free();

// A block after its screening: nq flagged quartets (flags, density factors
// at pool word idens) of bra positions ij1..ij2 of bra block ib against ket
// positions kl1..kl2 of ket block kb (kl2 = 0: the triangle of the bra
// pairs; nkl then 0 and nklx = nij), the two pair tables with their leading
// dimensions, the shells of a packed pair index (ishell, jshell, element
// 0 unused), the request count n0 to return to.
struct BlockTail {
  int nq, nij, nklx, nkl, ib, kb, ij1, ij2, kl1, kl2;
  int* flags;
  int idens, n0;
  const int* inx;
  const int *bra;
  int ldb;
  const int* ket;
  int ldk;
  const int *ishell, *jshell;
  bool pairlist;  // the pair-list driver's pair estimates and block routines
};

// The start of a driver call: callwd := word, taskwd := its task word
// ("sch1" .. "sch4" and, for the pair-list driver, "lmp2" and "spec"
// mapped), qsize := 0; a super-block number below 1 stops (" negative
// block number; can not do it", "calcint2"). The record with more as
// given.
IntBatch driver_start(BlockState& st, int isbl, std::string_view word, bool more, bool pairlist);
// The state's batch into the record.
void driver_result(const BlockState& st, IntBatch& out);
// Whether the task word produces integrals ("fock", "shif", "forc",
// "hess"); the caller's "sch4", and "shif" for the pair-list driver, stop
// as not available.
bool integral_word(const BlockState& st, bool pairlist);
// The pool's first free word against the one at the super-block's start
// (" WRONG memory allocations ", "blocint1").
void pool_top_check(const BlockState& st);

// The class of the block state as shell type words, "(l s|p s)".
std::string class_text(const BlockState& st);

// "forc", "hess" and "shif": a class with sp shells stops (routine, naming
// the class); the one-centre test of the block (for "shif" the pair data),
// test(bracen, ketcen) with scratch of nij and nklx ints.
template <class Test>
void onecentre(BlockState& st, const char* routine, int nij, int nklx, Test&& test) {
  const std::string_view tw = st.taskwd;
  if (tw != "forc" && tw != "hess" && tw != "shif") return;
  if (st.qrtclass.NSP != 0)
    fatalerr(1, routine,
             "\"" + st.taskwd + "\" integrals over sp shells are not available: split them (class " +
                 class_text(st) + ")");
  int ibc = 0, ikc = 0;
  getmem4(nij, ibc);
  getmem4(nklx, ikc);
  test(pool_start_ints(ibc, nij).data(), pool_start_ints(ikc, nklx).data());
  relmem(2);
}

// Selection, the ket bounds of the primitive pairs (pairlist: pairesti),
// the symmetry arrays, the block routine, the spherical transformation,
// the labels and the batch record; releases every request back to n0.
void block_tail(BlockState& st, const BlockTail& t, int* labels);

}  // namespace xal
