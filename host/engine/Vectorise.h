#pragma once

// Array loops marked with this are built twice on x86-64 Linux with GCC, for AVX2 and for the baseline, and the
// loader picks the one the processor runs: twice the lanes where available, nothing lost where not.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && !defined(TICKSIEVE_NO_VECTOR_CLONES)
#define TICKSIEVE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TICKSIEVE_VECTOR_CLONES
#endif
