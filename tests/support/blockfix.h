// Test support for the integral block routines: a small basis laid out as
// the basis module leaves it (shell table, basis data and nuclear data in
// the work pool, their positions in twelcom), and the pair lists and pair
// blocks of a block as the blocking leaves them.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "integrals/setup/pairlist.h"
#include "tests/support/xaltest.h"

namespace xaltest {

struct ShellSpec {
  int type = 1;                           // shell type code (1 s, 2 p, 3 sp, 4 d, ...)
  int centre = 1;                         // centre number, 0 for none
  std::vector<double> exps;               // primitive exponents
  std::vector<std::vector<double>> coef;  // coef[g][u]: contraction g (sp: s then p)
};

struct BlockBasis {
  std::vector<int> inx;     // shell table, 12 integers per shell
  int ibas = 0, inuc = 0;   // pool positions (also stored in twelcom)
  // Pair lists indexed by pair number (element 0 unused).
  std::vector<int> ishell{0}, jshell{0};
  // Adds pair (i, j), i >= j, under its packed number i(i-1)/2 + j and
  // returns that number.
  int add_pair(int i, int j);
};

// Lays out shells on centres (x, y, z each) in the pool (which must exist)
// and sets twelcom.ibas, twelcom.inuc.
BlockBasis make_block_basis(const std::vector<std::array<double, 3>>& centres,
                            const std::vector<ShellSpec>& shells);

// The basis as the basis module leaves it for a task set-up: a pool copy
// of the shell table at "ictr" and the store keys "na", "ncf", "ncs",
// "nbf", "nsh", "ibas", "inuc". Returns the shell table's position.
int store_task_basis(const BlockBasis& b, int na);
// Block table of leading dimension ldb with the given rows of pair numbers,
// and the pair counts indexed by block number (element 0 unused).
struct PairBlocks {
  int ldb = 0;
  std::vector<int> table;   // column-major ldb x maxpair
  std::vector<int> npairs;  // [b]
};
PairBlocks make_pair_blocks(const std::vector<std::vector<int>>& rows);

// A pair list of the pair-list driver (integrals/setup/pairlist.h) in the
// pool with the given blocks, each a list of packed pair indices; the map
// left empty.
xal::PairSide make_pair_side(const std::vector<std::vector<int>>& blocks);

// Nuclear data of atoms with the given charges (5 reals per atom, the rest 0).
std::vector<double> charge_rows(const std::vector<double>& z);

// A fresh job with a work pool of `words` words and the statistics unit 91
// open on "stat.txt" (twelcom.istat = 91).
class StatJob : public StateJob {
 protected:
  void SetUp() override;
  std::string stat() const;  // what unit 91 holds so far
  int pool_words = 100000;
};

// A StatJob ready for the integral task set-up: 400000 words of pool, the
// same as twelcom.lcore, and "ioffset" 0.
class TaskJob : public StatJob {
 protected:
  void SetUp() override;
};

}  // namespace xaltest
