// The quartet-list kernels are built twice, for AVX2 and for any x86-64,
// and the loader picks one by the processor; no FMA, so both round alike.
#pragma once

#if defined(__x86_64__)
#define XAL_LIST_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define XAL_LIST_CLONES
#endif
