// Arrays taken one after another from a work area of the pool, as the DFT
// drivers lay out their scratch.
#pragma once
#include "framework/pool.h"

namespace xal {

class PoolCarve {
 public:
  explicit PoolCarve(PoolWord at) : at_(at) {}
  // n reals from the running position.
  double* reals(PoolWord n) {
    double* x = pool_doubles(at_, n).data();
    at_ += n;
    return x;
  }
  // n integers in n words (one word each), their lifetime started.
  int* ints(PoolWord n) {
    int* x = pool_start_ints(at_, n).data();
    at_ += n;
    return x;
  }
  void skip(PoolWord n) { at_ += n; }
  PoolWord at() const { return at_; }

 private:
  PoolWord at_;
};

}  // namespace xal
