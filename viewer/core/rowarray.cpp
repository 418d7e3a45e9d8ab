/*
 * Tells whether a float table could be had now, by allocating one gated block and freeing it.
 */
#include "viewer/core/rowarray.h"

namespace orvane {

int test_alloc_2d_float_array(int rows, int cols) {
  if (rows < 0 || cols < 0) return 0;
  const std::size_t n = std::size_t(rows) * std::size_t(cols) + std::size_t(rows);
  void* p = gated_malloc(n * sizeof(float));
  if (!p) return 0;
  gated_free(p);
  return 1;
}

}  // namespace orvane
