// The kernels compiled for AVX2 (x86-64). Every header is included before
// the instruction set is switched on; only the bodies below it are AVX2 code.
#include "image/kernels/kernels.h"

#if ZENTROVA_KERNELS_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")

#define ZENTROVA_KERNEL_TARGET avx2
#define ZENTROVA_KERNEL_VECTOR_BYTES 32
#include "image/kernels/kernel_bodies.inl"

#pragma GCC pop_options
#endif
