// The kernels compiled for AVX-512 (x86-64: the foundation with the byte and
// word, double and quad word and vector length extensions, as every
// processor with AVX-512 since the first server parts has them). Every
// header is included before the instruction set is switched on; only the
// bodies below it are AVX-512 code.
#include "image/kernels/kernels.h"

#if ZENTROVA_KERNELS_AVX512
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl")

#define ZENTROVA_KERNEL_TARGET avx512
#define ZENTROVA_KERNEL_VECTOR_BYTES 64
#include "image/kernels/kernel_bodies.inl"

#pragma GCC pop_options
#endif
