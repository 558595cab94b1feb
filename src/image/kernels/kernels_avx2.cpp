// The kernels compiled for AVX2 (x86-64). Every header is included before
// the instruction set is switched on; only the bodies below it are AVX2 code.
#include "image/kernels/kernels.h"

#if ZENTROVA_KERNELS_AVX2
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#define ZENTROVA_KERNEL_TARGET avx2
#include "image/kernels/kernel_bodies.inl"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
