# Cross-compiling for Windows x86-64 with Debian's mingw-w64 (posix threads), tests run by wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Dependencies cross-built by tools/windows/build-deps.sh live under VELMORO_WINDOWS_PREFIX.
if(DEFINED ENV{VELMORO_WINDOWS_PREFIX})
    set(VELMORO_WINDOWS_PREFIX "$ENV{VELMORO_WINDOWS_PREFIX}")
endif()
# SQLite, built by tools/windows/build-sqlite.sh, has a cache of its own.
if(DEFINED ENV{VELMORO_WINDOWS_SQLITE})
    set(VELMORO_WINDOWS_SQLITE "$ENV{VELMORO_WINDOWS_SQLITE}")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${VELMORO_WINDOWS_PREFIX} ${VELMORO_WINDOWS_SQLITE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained program: the C and C++ runtimes and winpthreads linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# GCC 12's -Wrestrict misfires inside libstdc++'s std::string when inlining at -O3 (GCC bug
# 105329); every other warning stays an error.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
