/*
 * Matches the targets this build compiled against what the processor reports, and selects the
 * table of row kernels the stages run. ChooseBestKernels asks ProcessorRuns about each compiled
 * target and takes the table from KernelsFor. RunKernelTarget and RunBestKernels store their
 * choice in detail::chosen_kernels, which BestKernels reads on each call, so a reference a stage
 * already holds keeps pointing at the earlier table.
 */
#include "image/kernels/kernels.h"

namespace zentrova::kernels {

// Each target's table, defined in that target's translation unit.
namespace baseline {
// Without extern, a const object at namespace scope has internal linkage and could not be defined
// in another translation unit.
extern const Kernels kKernels;
}
#if ZENTROVA_KERNELS_AVX2
namespace avx2 {
extern const Kernels kKernels;
}
#endif
#if ZENTROVA_KERNELS_AVX512
namespace avx512 {
extern const Kernels kKernels;
}
#endif

namespace {

// Keep this ordered from narrowest to widest: ChooseBestKernels takes the last entry the processor
// runs.
constexpr KernelTarget kCompiledTargets[] = {
    KernelTarget::kBaseline,
#if ZENTROVA_KERNELS_AVX2
    KernelTarget::kAvx2,
#endif
#if ZENTROVA_KERNELS_AVX512
    KernelTarget::kAvx512,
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
    case KernelTarget::kAvx512:
      return "avx512";
  }
  return "unknown";
}

bool ProcessorRuns(KernelTarget target) {
  switch (target) {
    case KernelTarget::kBaseline:
      return true;
    case KernelTarget::kAvx2:
#if ZENTROVA_KERNELS_AVX2
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
    case KernelTarget::kAvx512:
#if ZENTROVA_KERNELS_AVX512
      // (The processor's test also asks whether the system keeps the
      // registers' state.)
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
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
    case KernelTarget::kAvx512:
#if ZENTROVA_KERNELS_AVX512
      return &avx512::kKernels;
#else
      return nullptr;
#endif
  }
  return nullptr;
}

const Kernels& ChooseBestKernels() {
  const Kernels* chosen = &baseline::kKernels;
  // With all three compiled, a processor with AVX2 but not AVX-512 goes from baseline to avx2 and
  // stays there. KernelsFor gives no null here, since its cases and the list depend on the same
  // macros.
  for (const KernelTarget target : kCompiledTargets)
    if (ProcessorRuns(target)) chosen = KernelsFor(target);
  return *chosen;
}

bool RunKernelTarget(KernelTarget target) {
  const Kernels* kernels = KernelsFor(target);
  if (kernels == nullptr || !ProcessorRuns(target)) return false;
  detail::chosen_kernels.store(kernels, std::memory_order_relaxed);
  return true;
}

void RunBestKernels() {
  detail::chosen_kernels.store(&ChooseBestKernels(), std::memory_order_relaxed);
}

}  // namespace zentrova::kernels
