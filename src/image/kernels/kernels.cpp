/*
 * Finds the processor's best compiled kernel table by walking the compiled targets in order,
 * testing each against the processor and looking up its table.
 */
#include "image/kernels/kernels.h"

namespace zentrova::kernels {

// Each target's table, defined in that target's translation unit.
namespace baseline {
// Without `extern`, a namespace-scope const would have internal linkage and could not refer to the
// table in the other translation unit.
extern const Kernels kKernels;
}
#if ZENTROVA_KERNELS_AVX2
namespace avx2 {
extern const Kernels kKernels;
}
#endif

namespace {

// Ordered from least to most preferred, since ChooseBestKernels keeps the last target that runs.
constexpr KernelTarget kCompiledTargets[] = {
    KernelTarget::kBaseline,
#if ZENTROVA_KERNELS_AVX2
    KernelTarget::kAvx2,
#endif
};

}  // namespace

std::span<const KernelTarget> CompiledTargets() {
  return kCompiledTargets;
}

const char* TargetName(KernelTarget target) {
  switch (target) {
    case KernelTarget::kBaseline:
      return "baseline";
    case KernelTarget::kAvx2:
      return "avx2";
  }
  return "unknown";
}

bool ProcessorRuns(KernelTarget target) {
  switch (target) {
    case KernelTarget::kBaseline:
      return true;
    case KernelTarget::kAvx2:
#if ZENTROVA_KERNELS_AVX2
      // Must precede the query when this runs before constructors, as from a static initialiser.
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

const Kernels* KernelsFor(KernelTarget target) {
  switch (target) {
    case KernelTarget::kBaseline:
      return &baseline::kKernels;
    case KernelTarget::kAvx2:
#if ZENTROVA_KERNELS_AVX2
      return &avx2::kKernels;
#else
      return nullptr;
#endif
  }
  return nullptr;
}

const Kernels& ChooseBestKernels() {
  // Baseline is the fallback; KernelsFor cannot give null below, because the loop visits compiled
  // targets only.
  const Kernels* chosen = &baseline::kKernels;
  for (const KernelTarget target : kCompiledTargets)
    if (ProcessorRuns(target)) chosen = KernelsFor(target);
  return *chosen;
}

}  // namespace zentrova::kernels
