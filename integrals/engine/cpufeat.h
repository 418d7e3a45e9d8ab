// The kernels that choose their form at run time: their forms, the one
// check of the processor's vector units, and the one choice every such
// kernel reads (the processor's widest form, no wider than the environment
// variable XAL_KERNEL_FORM allows, nor than a test's KernelFormScope).
#pragma once
#include <atomic>
#include <optional>

namespace xal {

// Narrowest first: plain (portable code), avx2 (AVX2 and FMA), avx512
// (x86-64-v4: AVX-512 F, BW, CD, DQ and VL beside those).
enum class KernelForm : int { plain, avx2, avx512 };
inline constexpr KernelForm kKernelForms[] = {KernelForm::plain, KernelForm::avx2,
                                              KernelForm::avx512};

// "plain", "avx2", "avx512".
const char* kernel_form_name(KernelForm f);

// Whether the processor has form f's vector units.
bool cpu_has(KernelForm f);

// The widest form a value of XAL_KERNEL_FORM allows: a form's name; unset
// (null) or empty, no limit (avx512). Any other value: none.
std::optional<KernelForm> kernel_form_limit(const char* value);

// Whether the run allows form f: the processor has it and XAL_KERNEL_FORM
// (read once; a value that names no form allows plain alone, said once on
// stderr) does not rule it out.
bool kernel_form_allowed(KernelForm f);

namespace detail {
// The widest form on now (a KernelForm), -1 until first asked.
extern std::atomic<int> kernel_form_now;
int kernel_form_resolve();
}  // namespace detail

// Whether a kernel takes form f now (every form it has up to the widest
// on: each kernel takes its widest form that is on).
inline bool kernel_form_on(KernelForm f) {
  int w = detail::kernel_form_now.load(std::memory_order_relaxed);
  if (w < 0) [[unlikely]]
    w = detail::kernel_form_resolve();
  return static_cast<int>(f) <= w;
}

// Tests: while it lives, the kernels take no form wider than f (nor than
// the run allows); the choice before it comes back after it. Not for
// threads running kernels meanwhile.
class KernelFormScope {
 public:
  explicit KernelFormScope(KernelForm f);
  ~KernelFormScope();
  KernelFormScope(const KernelFormScope&) = delete;
  KernelFormScope& operator=(const KernelFormScope&) = delete;

 private:
  int before_;
};

}  // namespace xal
