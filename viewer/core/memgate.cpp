/*
 * Routes allocation, growth and release through one process-wide gate, which can refuse a request
 * before the C library sees it.
 */
#include "viewer/core/memgate.h"

#include <cstdlib>

namespace orvane {

namespace {
AllocGate g_gate = nullptr;
void* g_gate_data = nullptr;

bool allowed(std::size_t bytes) { return !g_gate || g_gate(bytes, g_gate_data); }
}  // namespace

void set_alloc_gate(AllocGate gate, void* data) {
  g_gate = gate;
  g_gate_data = data;
}

void* gated_malloc(std::size_t bytes) {
  if (!allowed(bytes)) return nullptr;
  // A zero-byte request becomes one byte, as malloc(0) may return null, which callers would read
  // as failure.
  return std::malloc(bytes ? bytes : 1);
}

void* gated_realloc(void* p, std::size_t bytes) {
  if (!allowed(bytes)) return nullptr;
  // realloc to zero bytes may free the block, so at least one byte is asked for.
  return std::realloc(p, bytes ? bytes : 1);
}

void gated_free(void* p) { std::free(p); }

}  // namespace orvane
