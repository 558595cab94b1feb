// Loads Zentrova.dll as an application would, finds every export of the
// export list by its undecorated name and calls it through a pointer of its
// documented convention, measuring the stack pointer around the call: a
// callee that removes its arguments leaves it where it was before they were
// pushed, a caller-cleans callee leaves them on the stack. A wrong
// convention, on either side, shows as a stack pointer that moved by the
// wrong amount. Every call is made at each of the four 4-byte alignments of
// the stack, as applications of other compilers may call.
//
// usage: export_loader DLL EXPORT_LIST
// Numbers are passed as 0 and pointers as a zeroed scratch buffer, which
// every export turns away or handles without harm.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "export_list.h"

extern "C" {
// Calls function with count 32-bit arguments (arguments[0] first) on a stack
// lowered by skew bytes from a 16-byte boundary, and stores in *moved how far
// the call left the stack pointer from where it was before the arguments
// went on: 0 when the callee removed them, -4 * count when it did not.
// Returns the function's result.
int32_t MeasureCall(const void* function, const uint32_t* arguments, int32_t count, int32_t skew,
                    int32_t* moved);
}

asm(R"(
    .text
    .globl _MeasureCall
    .def _MeasureCall; .scl 2; .type 32; .endef
_MeasureCall:
    pushl %ebp
    movl  %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl  8(%ebp), %edi
    movl  12(%ebp), %esi
    movl  16(%ebp), %ecx
    andl  $-16, %esp
    subl  20(%ebp), %esp
    movl  %esp, %ebx
1:  testl %ecx, %ecx
    jz    2f
    decl  %ecx
    pushl (%esi,%ecx,4)
    jmp   1b
2:  call  *%edi
    movl  %esp, %ecx
    subl  %ebx, %ecx
    movl  %ebx, %esp
    movl  24(%ebp), %edx
    movl  %ecx, (%edx)
    leal  -12(%ebp), %esp
    popl  %edi
    popl  %esi
    popl  %ebx
    popl  %ebp
    ret
)");

namespace {

int32_t __stdcall CalleeCleans(int32_t a, int32_t b) {
  return a - b;
}
int32_t __cdecl CallerCleans(int32_t a, int32_t b) {
  return a - b;
}

// The stack movement a call of that convention and argument count leaves.
int32_t ExpectedMove(bool callee_cleans, size_t count) {
  return callee_cleans ? 0 : -4 * int32_t(count);
}

// The measurement itself tells the two conventions apart, and the arguments
// arrive in order.
bool MeasurementWorks() {
  const uint32_t arguments[] = {7, 3};
  bool ok = true;
  for (int32_t skew = 0; skew < 16; skew += 4) {
    int32_t moved_callee = 1, moved_caller = 1;
    const int32_t a = MeasureCall(reinterpret_cast<const void*>(&CalleeCleans), arguments, 2, skew,
                                  &moved_callee);
    const int32_t b = MeasureCall(reinterpret_cast<const void*>(&CallerCleans), arguments, 2, skew,
                                  &moved_caller);
    ok = ok && a == 4 && b == 4 && moved_callee == ExpectedMove(true, 2) &&
         moved_caller == ExpectedMove(false, 2);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: export_loader DLL EXPORT_LIST\n");
    return 2;
  }
  if (!MeasurementWorks()) {
    std::fprintf(stderr,
                 "export_loader: the stack measurement does not tell the conventions apart\n");
    return 1;
  }
  const std::vector<zentrova_test::Export> exports = zentrova_test::ReadExportList(argv[2]);
  if (exports.empty()) {
    std::fprintf(stderr, "export_loader: no exports listed in %s\n", argv[2]);
    return 1;
  }
  const HMODULE library = LoadLibraryA(argv[1]);
  if (library == nullptr) {
    std::fprintf(stderr, "export_loader: cannot load %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }

  // Large enough for every buffer an export may write: a capture's image.
  std::vector<uint8_t> scratch(1 << 20, 0);
  int failures = 0;
  for (const zentrova_test::Export& e : exports) {
    const FARPROC function = GetProcAddress(library, e.name.c_str());
    if (!e.well_formed || function == nullptr) {
      std::printf("%-24s %s\n", e.name.c_str(), e.well_formed ? "not exported" : "malformed entry");
      ++failures;
      continue;
    }
    std::vector<uint32_t> arguments;
    for (const char kind : e.arguments)
      arguments.push_back(kind == 'p' ? uint32_t(reinterpret_cast<uintptr_t>(scratch.data())) : 0);
    const int32_t expected = ExpectedMove(e.callee_cleans, arguments.size());
    for (int32_t skew = 0; skew < 16; skew += 4) {
      std::fill(scratch.begin(), scratch.end(), 0);
      int32_t moved = 0;
      const int32_t result = MeasureCall(reinterpret_cast<const void*>(function), arguments.data(),
                                         int32_t(arguments.size()), skew, &moved);
      const bool ok = moved == expected;
      if (!ok || skew == 0) {
        std::printf("%-24s %-7s stack moved %4d (expected %4d) at skew %2d, result %d%s\n",
                    e.name.c_str(), e.callee_cleans ? "stdcall" : "cdecl", moved, expected, skew,
                    result, ok ? "" : "  WRONG CONVENTION");
      }
      failures += ok ? 0 : 1;
    }
  }
  FreeLibrary(library);
  std::printf("%zu exports, %d failures\n", exports.size(), failures);
  return failures == 0 ? 0 : 1;
}
