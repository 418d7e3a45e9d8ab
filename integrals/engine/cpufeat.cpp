/*
 * Settles how wide a kernel may run: the smaller of the processor's widest form and the
 * environment's limit, computed once in run_widest. kernel_form_resolve publishes it in an atomic,
 * and KernelFormScope replaces that value for its lifetime. All comparisons rely on KernelForm
 * running from narrow to wide.
 */
#include "integrals/engine/cpufeat.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace xal {

namespace {

// The processor's widest form.
int cpu_widest() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("x86-64-v4")) return static_cast<int>(KernelForm::avx512);
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    return static_cast<int>(KernelForm::avx2);
#endif
  return static_cast<int>(KernelForm::plain);
}

// The widest form the run allows (the processor's, XAL_KERNEL_FORM's).
int run_widest() {
  // A function-local static is initialised once even with several threads, so later changes of the
  // variable have no effect.
  static const int w = [] {
    const char* v = std::getenv("XAL_KERNEL_FORM");
    const std::optional<KernelForm> lim = kernel_form_limit(v);
    if (!lim)
      std::fprintf(stderr, "XAL_KERNEL_FORM=%s names no kernel form (plain, avx2, avx512): "
                           "the plain forms run\n", v);
    // An avx512 processor limited to avx2 gives min(2, 1) = 1, that is avx2.
    return std::min(cpu_widest(), static_cast<int>(lim.value_or(KernelForm::plain)));
  }();
  return w;
}

}  // namespace

const char* kernel_form_name(KernelForm f) {
  switch (f) {
    case KernelForm::plain: return "plain";
    case KernelForm::avx2: return "avx2";
    case KernelForm::avx512: return "avx512";
  }
  return "?";
}

bool cpu_has(KernelForm f) { return static_cast<int>(f) <= cpu_widest(); }

std::optional<KernelForm> kernel_form_limit(const char* value) {
  if (!value || !*value) return KernelForm::avx512;
  for (KernelForm f : kKernelForms)
    if (std::string_view(value) == kernel_form_name(f)) return f;
  return std::nullopt;
}

bool kernel_form_allowed(KernelForm f) { return static_cast<int>(f) <= run_widest(); }

namespace detail {
std::atomic<int> kernel_form_now{-1};

int kernel_form_resolve() {
  const int w = run_widest();
  int unset = -1;
  // Only the unset value -1 is replaced, so a choice stored meanwhile by another thread survives;
  // hence the reload instead of returning w.
  kernel_form_now.compare_exchange_strong(unset, w, std::memory_order_relaxed);
  return kernel_form_now.load(std::memory_order_relaxed);
}
}  // namespace detail

// Resolving first keeps -1 out of before_. The new limit is capped by the run, not by an enclosing
// scope.
KernelFormScope::KernelFormScope(KernelForm f) : before_(detail::kernel_form_resolve()) {
  detail::kernel_form_now.store(std::min(static_cast<int>(f), run_widest()),
                                std::memory_order_relaxed);
}

KernelFormScope::~KernelFormScope() {
  detail::kernel_form_now.store(before_, std::memory_order_relaxed);
}

}  // namespace xal
