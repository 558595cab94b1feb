// The per-row vector kernels of the extraction, apart from the stages that
// call them, each compiled once for every instruction set the library
// carries: the baseline of the build, and AVX2 and AVX-512 on x86-64 with
// GCC (unless ZENTROVA_NO_VECTOR_CLONES is defined). A stage keeps its logic (the
// loop over rows, borders, parameters) and calls a row kernel through the
// table of the best target, picked once:
//
//   const Kernels& kernels = BestKernels();
//   for (int y = 0; y < height; ++y) kernels.contrast.deviation_row(...);
//
// An indirect call per row costs nothing next to the row; never call a
// kernel per pixel.
//
// How the pieces fit (family "foo", kernel "bar"):
//   foo_kernels.h    the table `FooKernels` (one pointer per kernel); in
//                    namespace `plain` the reference of each kernel, a
//                    straightforward loop that says what it computes; and
//                    kPlainFooKernels, the table of the references. It
//                    includes every header the bodies need.
//   foo_kernels.inl  the bodies, written once, and the constant
//                    `kFooKernels` listing them. It includes nothing: it is
//                    read inside a target's namespace, after that target's
//                    instruction set was switched on. A kernel whose plain
//                    loop is already what the vectoriser needs just calls
//                    plain::Bar, which is then compiled for the target.
//   kernel_bodies.inl  includes every family's .inl once per target and
//                    gathers their tables into that target's `Kernels`.
//   kernels_<target>.cpp  one translation unit per target.
//
// To add a kernel: a pointer member in FooKernels, its plain reference and
// its entry in kPlainFooKernels (foo_kernels.h), its body and its entry in
// kFooKernels (foo_kernels.inl), and a row in the table of
// tests/kernel_targets_test.cpp, which runs it on every target this
// processor runs against the plain reference.
// To add a family: the three steps above for its first kernel, a member
// here in Kernels, its .inl (in a namespace of its own) and table in
// kernel_bodies.inl, and its plain table in the test's kPlain.
// To add a target: an enumerator of KernelTarget, a kernels_<target>.cpp
// like kernels_avx2.cpp, and its cases in kernels.cpp.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "image/kernels/binarize_kernels.h"
#include "image/kernels/contrast_kernels.h"
#include "image/kernels/density_kernels.h"
#include "image/kernels/energy_kernels.h"
#include "image/kernels/front_end_kernels.h"
#include "image/kernels/level_kernels.h"
#include "image/kernels/mark_kernels.h"
#include "image/kernels/mean_kernels.h"
#include "image/kernels/oriented_mean_kernels.h"
#include "image/kernels/point_kernels.h"
#include "image/kernels/window_kernels.h"

// The AVX2 table is built with GCC on x86, 64-bit and 32-bit (the Windows
// DLL, which then runs it wherever the processor and system do), unless the
// build asked for the baseline only. Clang (the fuzzing build) takes the
// baseline table: it checks the calling convention of 32-byte vectors at
// every call, also into the always-inline lane helpers, which the shared
// headers declare for the baseline.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(ZENTROVA_NO_VECTOR_CLONES)
#define ZENTROVA_KERNELS_AVX2 1
#else
#define ZENTROVA_KERNELS_AVX2 0
#endif
// The AVX-512 table likewise, on x86-64 only.
#if ZENTROVA_KERNELS_AVX2 && defined(__x86_64__)
#define ZENTROVA_KERNELS_AVX512 1
#else
#define ZENTROVA_KERNELS_AVX512 0
#endif

namespace zentrova::kernels {

// Every family's table for one target.
struct Kernels {
  BinarizeKernels binarize;
  ContrastKernels contrast;
  DensityKernels density;
  EnergyKernels energy;
  FrontEndKernels front_end;
  LevelKernels level;
  MarkKernels mark;
  MeanKernels mean;
  OrientedMeanKernels oriented_mean;
  PointKernels point;
  WindowKernels window;
};

enum class KernelTarget { kBaseline, kAvx2, kAvx512 };

// Every target this build carries, baseline first.
std::span<const KernelTarget> CompiledTargets();

// "baseline", "avx2", "avx512".
const char* TargetName(KernelTarget target);

// Whether this processor runs the target's instructions.
bool ProcessorRuns(KernelTarget target);

// The table of a target; null when this build does not carry it.
const Kernels* KernelsFor(KernelTarget target);

// The table of the best target this processor runs, worked out on each call:
// the widest.
const Kernels& ChooseBestKernels();

namespace detail {
// The table the stages run: null until first use.
inline std::atomic<const Kernels*> chosen_kernels{nullptr};
}  // namespace detail

// The table of the best target this processor runs, chosen on first use and
// kept for the life of the library, as a platform library is loaded once:
// the processor does not change under a running program. Inline, so that a
// caller pays a load of the chosen table, not a call. (Every target's table
// computes the same values, so a thread that chooses at the same time as
// another, or while RunKernelTarget switches, gets the same results.)
inline const Kernels& BestKernels() {
  const Kernels* chosen = detail::chosen_kernels.load(std::memory_order_relaxed);
  if (chosen == nullptr) {
    chosen = &ChooseBestKernels();
    detail::chosen_kernels.store(chosen, std::memory_order_relaxed);
  }
  return *chosen;
}

// For tests and benchmarks that compare targets: every later stage runs the
// table of `target` instead of the best one. False, and nothing changed,
// when this build does not carry the target or the processor does not run
// it. RunBestKernels() goes back to the best.
bool RunKernelTarget(KernelTarget target);
void RunBestKernels();

}  // namespace zentrova::kernels
