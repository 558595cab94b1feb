# Cross build of Zentrova.dll for 32-bit Windows with Debian's MinGW-w64.
# The -posix compilers: the -win32 ones have no std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZENTROVA_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZENTROVA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZENTROVA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZENTROVA_MINGW_TRIPLET}-windres)
set(CMAKE_DLLTOOL ${ZENTROVA_MINGW_TRIPLET}-dlltool)

# SSE2 is the baseline of every 32-bit Windows machine in use; without it
# GCC warns that the vector types change the ABI. The kernels' AVX2 table is
# built beside the baseline one and chosen where the processor and system
# run it, as on x86-64 (eight vector registers instead of sixteen); the
# AVX-512 table is x86-64 only.
set(CMAKE_C_FLAGS_INIT -msse2)
set(CMAKE_CXX_FLAGS_INIT -msse2)

# Every program and DLL carries its own copy of the compiler's runtime, so
# that it needs no DLL beyond the system's.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_FIND_ROOT_PATH /usr/${ZENTROVA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine; the wrapper keeps Wine's own chatter out of
# the test output.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
