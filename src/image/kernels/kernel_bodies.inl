// Every family's kernel bodies, read once by each target's translation unit
// with ZENTROVA_KERNEL_TARGET naming the target's namespace and
// ZENTROVA_KERNEL_VECTOR_BYTES the width of its vector registers; the headers they
// use are already included, before the target's instruction set was
// switched on, so that no inline function of a shared header is ever
// compiled for a wider instruction set than the build's (the linker keeps
// one copy of such a function for the whole library). Each family's bodies
// sit in a namespace of their own, so that their helpers may share names.

// Vector values pass by value only into helpers that are always inlined into
// a kernel, so the calling convention of vector arguments (which differs
// between the baseline and the AVX2 build) never applies. GCC warns of it at
// the end of the translation unit, hence for all of it.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zentrova::kernels::ZENTROVA_KERNEL_TARGET {
namespace {

#include "image/kernels/target_lanes.inl"

namespace binarize {
#include "image/kernels/binarize_kernels.inl"
}
namespace contrast {
#include "image/kernels/contrast_kernels.inl"
}
namespace density {
#include "image/kernels/density_kernels.inl"
}
namespace energy {
#include "image/kernels/energy_kernels.inl"
}
namespace front_end {
#include "image/kernels/front_end_kernels.inl"
}
namespace level {
#include "image/kernels/level_kernels.inl"
}
namespace mark {
#include "image/kernels/mark_kernels.inl"
}
namespace mean {
#include "image/kernels/mean_kernels.inl"
}
namespace point {
#include "image/kernels/point_kernels.inl"
}
namespace oriented_mean {
#include "image/kernels/oriented_mean_kernels.inl"
}
namespace window {
#include "image/kernels/window_kernels.inl"
}

}  // namespace

extern const Kernels kKernels;
const Kernels kKernels = {
    .binarize = binarize::kBinarizeKernels,
    .contrast = contrast::kContrastKernels,
    .density = density::kDensityKernels,
    .energy = energy::kEnergyKernels,
    .front_end = front_end::kFrontEndKernels,
    .level = level::kLevelKernels,
    .mark = mark::kMarkKernels,
    .mean = mean::kMeanKernels,
    .oriented_mean = oriented_mean::kOrientedMeanKernels,
    .point = point::kPointKernels,
    .window = window::kWindowKernels,
};

}  // namespace zentrova::kernels::ZENTROVA_KERNEL_TARGET
