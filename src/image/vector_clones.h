// Hot per-pixel loops marked ZENTROVA_VECTOR_CLONES are compiled twice on
// x86-64: for the baseline instruction set and for AVX2, the wider one picked
// once when the library loads on a processor that has it. Both versions do
// the same integer arithmetic, so results are identical on every machine.
// Define ZENTROVA_NO_VECTOR_CLONES to build the baseline version only.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(ZENTROVA_NO_VECTOR_CLONES)
#define ZENTROVA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZENTROVA_VECTOR_CLONES
#endif
