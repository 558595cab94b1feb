// Every family's kernel bodies, read once by each target's translation unit
// with ZENTROVA_KERNEL_TARGET naming the target's namespace; the headers they
// use are already included, before the target's instruction set was
// switched on, so that no inline function of a shared header is ever
// compiled for a wider instruction set than the build's (the linker keeps
// one copy of such a function for the whole library).
namespace zentrova::kernels::ZENTROVA_KERNEL_TARGET {
namespace {
#include "image/kernels/contrast_kernels.inl"
#include "image/kernels/mean_kernels.inl"
}  // namespace

extern const Kernels kKernels;
const Kernels kKernels = {
    .contrast = kContrastKernels,
    .mean = kMeanKernels,
};

}  // namespace zentrova::kernels::ZENTROVA_KERNEL_TARGET
