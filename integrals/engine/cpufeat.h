// The processor's vector units, for the kernels that choose their form at
// run time. Callers cache the answer in a constant of their own file, so
// that file's other start-up objects see it set.
#pragma once

namespace xal {

// AVX2.
inline bool cpu_avx2() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

// AVX2 and FMA.
inline bool cpu_avx2_fma() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
#else
  return false;
#endif
}

}  // namespace xal
