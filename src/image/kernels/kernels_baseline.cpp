// The kernels for the build's own instruction set: what 32-bit builds and
// processors without AVX2 run.
#include "image/kernels/kernels.h"

#define ZENTROVA_KERNEL_TARGET baseline
#include "image/kernels/kernel_bodies.inl"
