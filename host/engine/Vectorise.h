#pragma once

// Array loops marked with this are built twice on x86-64 Linux with GCC, for AVX2 and for the baseline, and the
// loader picks the one the processor runs: twice the lanes where available, nothing lost where not. Never inlined:
// GCC would otherwise inline a template's baseline build into its caller and never reach the AVX2 one.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) &&                           \
    !defined(TICKSIEVE_NO_VECTOR_CLONES)
#define TICKSIEVE_VECTOR_CLONES __attribute__((target_clones("avx2", "default"), noinline))
// A loop that gains from fused multiply-adds is built once more for AVX2 with them, and the caller picks that build
// where the processor has both.
#define TICKSIEVE_FMA_BUILD 1
#define TICKSIEVE_AVX2_FMA __attribute__((target("avx2,fma"), noinline))
#else
#define TICKSIEVE_VECTOR_CLONES
#endif

// Two and four doubles as one value (the GCC and Clang vector extension): every operation is the scalar one per
// lane, in one instruction where the processor has it. Comparisons give a mask of all ones or zeros per lane.
using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));
using QuadMask = long long __attribute__((vector_size(32)));
