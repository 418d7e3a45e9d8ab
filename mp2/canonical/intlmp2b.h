// The large-memory MP2 integral route: every (ij|kl) of one shell pair,
// i over the functions of icsh and k of kcsh, j and l over every partner,
// as compact X matrices over the j and l functions that occur: the batches
// straight into X where X over the lists' bounds fits its room, otherwise
// by way of a packed copy of all integrals of the pair in two caller
// buffers; the records are written either way.
//
// Packed records: six 16-bit ints, j, l, first k, last k, first i, last i
// (j the function sharing i's pair, l sharing k's, the two ranges those of
// the contraction part the record comes from); each record owns the next
// (last k - first k + 1)(last i - first i + 1) values of the value buffer,
// k outer, i inner, each (ij|kl) / thresh. The task's function numbers fit
// the fields (twoinitm refuses a basis of more).
//
// Compact X(nl, nj, nfk, nfi), column-major: X(p, r, k - k1 + 1, i - i1 +
// 1) = (ij|kl) / thresh for j = jlist(r), l = llist(p); 0 for a (j, l) no
// record carries. Readings of a quartet part, the i and k positions first,
// then j and l:
//   reading  1    2    3    4    5    6    7    8
//   i, k     A C  A D  B C  B D  C A  D A  C B  D B
//   j, l     B D  B C  A D  A C  D B  C B  D A  C A
// every one that fits applied, in this order. Where several records carry
// one element of X, the first holds (as on the small route).
#pragma once
#include <cstdint>
#include <vector>

#include "mp2/canonical/mp2blkset.h"
#include "mp2/canonical/mp2scat.h"

namespace xal {

struct BlockState;
struct BatchLayout;

// The buffers and counts of one call. The counts are not reset here: the
// caller zeroes them before every call.
struct Lmp2Buffers {
  std::int16_t* records = nullptr;  // 6 per record
  double* values = nullptr;
  double* X = nullptr;
  std::int64_t reccap = 0, valcap = 0, xcap = 0;  // room in records, values, reals of X
  std::int64_t nrec = 0, nval = 0;               // records and values of the pass
  bool full = false;  // a record or its values did not fit: nothing more stored
};

// The lists the pass builds in order of first appearance (ncf entries
// each, 1-based positions in the maps, the maps zeroed at the first
// record) and, on the direct way, X: the batches straight into X over the
// bounds lb, jb of the two lists, no values packed.
struct Lmp2Lists {
  int ncf = 0;
  int *llist = nullptr, *jlist = nullptr, *lmap = nullptr, *jmap = nullptr;
  int nl = 0, nj = 0;
  int lb = 0, jb = 0;  // the most functions each list can take
  bool direct = false;
  bool zeroed = false;  // X zeroed (at the first batch with records)
  Mp2Slabs x;           // direct: X(lb, jb, k1:k2, i1:i2)
  // Direct without general contractions (every reading then reaches every
  // slab): the (l, j) list positions stored, mp2words(lb) words per j
  // position (mp2scat.h's map, clear at the start); X is then not zeroed
  // first but where nothing was stored once compacted.
  std::uint64_t* written = nullptr;
};

// The pair's results. nint 0: nothing delivered (the lists, the maps, nj,
// nl and X then as they were).
struct Lmp2Ints {
  std::int64_t nint = 0;
  int nj = 0, nl = 0;
  std::int64_t records = 0, values = 0;  // int_lmp2b_pair: the records and values the pass packed
};

// llist, jlist (out, first appearance over super-block, batch, quartet,
// part, reading, l outer and j inner), lmap, jmap (ncf ints each: the
// position of a function in its list, 0 when absent). A value or record
// count at or above its room after the pass, or an X of n_l n_j nfk nfi at
// or above its room, writes " memory problems :", " Use SMAL option or
// increase memory" and the record count, value count, record room and
// value room (list-directed) on the output and stops (fatal 1,
// "int_lmp2b", "overflow", with the value count and room, or the X size and
// room); the pass counts past the rooms but stores nothing past them.
// iprint < 0 dumps the compact X with its lists (mp2intsml.h). Where X
// over the bounds of the lists (the partners of icsh in the bra pairs, of
// kcsh in the ket pairs) fits below xcap, the batches go straight into X
// and the values are counted, not packed; otherwise packed and scattered.
Lmp2Ints int_lmp2b(BlockState& st, Mp2Routes& r, const int* inx, double thresh, int icsh,
                   int kcsh, const int* fnsh, const double* dsmx, int iprint, int* llist,
                   int* jlist, int* lmap, int* jmap, Lmp2Buffers& buf);

// The pass over the pair's super-blocks 1..nsuper: per super-block
// dmax_find_4b ("mp2 ") and calcint2l ("lmp2"), every batch through
// lmp2bqrt; the integrals counted into nint.
void lmp2bblk(BlockState& st, const int* inx, double thresh, int icsh, int kcsh, int* labels,
              int nsuper, const int* fnsh, const double* dsmx, std::int64_t& nint,
              Lmp2Buffers& buf, Lmp2Lists& li);

// Every quartet (outer) and part of one batch into records (lmp2bpack);
// on the direct way then the batch into X.
void lmp2bqrt(const BatchLayout& l, const double* v, const int* fnsh, int icsh, int kcsh,
              Lmp2Buffers& buf, Lmp2Lists& li);

// The readings of quartet q, part p that fit, as records, values (not on
// the direct way) and list entries.
void lmp2bpack(const BatchLayout& l, const double* v, int q, int p, const int* fnsh, int icsh,
               int kcsh, Lmp2Buffers& buf, Lmp2Lists& li);

// The packed values into X by the maps, k1 and i1 the first functions of
// kcsh and icsh, nk and ni their counts.
void lmp2bscat(const Lmp2Buffers& buf, const int* lmap, const int* jmap, int nl, int nj, int k1,
               int nk, int i1);

// The large route's pass of one shell pair with its buffers: the packed
// values in a block of 4 dL pool words taken for the call and released
// after it, the records in `records` (6 per record, its room
// records.size() / 6), X at pool word xstore (4 dL reals); lmap and jmap
// (ncf each) cleared first; the integral walk inside a pool mark.
Lmp2Ints int_lmp2b_pair(BlockState& st, Mp2Routes& r, const int* inx, double thresh, int icsh, int kcsh,
                        const int* fnsh, const double* dsmx, int* llist, int* jlist, std::vector<int>& lmap,
                        std::vector<int>& jmap, std::vector<std::int16_t>& records, std::int64_t xstore,
                        std::int64_t dL);

// Functions of a contracted shell (shell table word 4 + 1 contractions of
// word 3 functions); also returned.
int shsize(const int* inx, int shell, int& size);

}  // namespace xal
