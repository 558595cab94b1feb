// The kernels for the build's own instruction set: what 32-bit builds and
// processors without AVX2 run.
#include "image/kernels/kernels.h"

#define ZENTROVA_KERNEL_TARGET baseline
// SSE2 on x86, whose registers hold 16 bytes (as NEON's do).
#define ZENTROVA_KERNEL_VECTOR_BYTES 16
#include "image/kernels/kernel_bodies.inl"
