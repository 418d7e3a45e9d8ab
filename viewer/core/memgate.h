// Every allocation of the molecule records and their arrays goes through
// one gate, so that a test can make any of them fail as if memory had run
// out; the routines then take their failure paths.
#pragma once
#include <cstddef>
#include <memory>
#include <new>

namespace orvane {

// The gate: called with the size of each allocation; false refuses it.
using AllocGate = bool (*)(std::size_t bytes, void* data);

// Installs a gate (none: every allocation goes ahead). For tests.
void set_alloc_gate(AllocGate gate, void* data);

// malloc, realloc and free behind the gate; null on refusal or exhaustion.
// A refused or failed realloc leaves the block as it was.
void* gated_malloc(std::size_t bytes);
void* gated_realloc(void* p, std::size_t bytes);
void gated_free(void* p);

// A new value-initialised T, or null when the gate refuses or memory runs out.
template <class T>
std::unique_ptr<T> gated_make() {
  void* p = gated_malloc(sizeof(T));
  if (!p) return nullptr;
  gated_free(p);  // the gate has agreed; the record itself comes from operator new
  try {
    return std::make_unique<T>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Installs a gate for the life of the object (tests).
class GateScope {
 public:
  GateScope(AllocGate gate, void* data) { set_alloc_gate(gate, data); }
  ~GateScope() { set_alloc_gate(nullptr, nullptr); }
  GateScope(const GateScope&) = delete;
  GateScope& operator=(const GateScope&) = delete;
};

}  // namespace orvane
