# Windows x64 with Debian's MinGW-w64 cross compiler (the POSIX threads flavour, whose C++ runtime
# has std::thread). The libraries Debian has no MinGW build of are built by scripts/cross-deps
# into one prefix, VX_CROSS_DEPS (by default the build folder's deps/), which scripts/build-cross
# fills before configuring. Programs built here run on this machine under wine, which is also what
# runs the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(VX_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VX_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VX_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VX_TRIPLET}-windres)
set(CMAKE_STRIP ${VX_TRIPLET}-strip)
set(CMAKE_OBJDUMP ${VX_TRIPLET}-objdump)

# Windows 10's API, and the wide (UTF-16) forms of the functions that come in two.
set(VX_WINDOWS_DEFINES "-D_WIN32_WINNT=0x0A00 -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX")
set(CMAKE_C_FLAGS_INIT "${VX_WINDOWS_DEFINES}")
set(CMAKE_CXX_FLAGS_INIT "${VX_WINDOWS_DEFINES}")

# The configure checks' own projects read this file again, in a folder of their own.
if(NOT VX_CROSS_DEPS)
  set(VX_CROSS_DEPS ${CMAKE_BINARY_DIR}/deps CACHE PATH "The prefix of the libraries built for Windows")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VX_CROSS_DEPS)

# Headers, libraries and packages of the target only (the prefix and the MinGW sysroot, never the
# host's /usr/include); programs of the host.
set(CMAKE_FIND_ROOT_PATH ${VX_CROSS_DEPS} /usr/${VX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${VX_CROSS_DEPS}/lib/pkgconfig)
# Everything links statically: zlib's archive, not the import library of zlib1.dll that CMake
# would otherwise prefer.
set(ZLIB_USE_STATIC_LIBS ON)
set(ENV{PKG_CONFIG_PATH} "")

# wine's 64-bit loader, started directly: the wine64 wrapper script is not installed on Debian.
# The tests start through a script that starts a program again when wine did not start it.
find_program(VX_WINE wine64 HINTS /usr/lib/wine REQUIRED)
get_filename_component(VX_UNDER_WINE ${CMAKE_CURRENT_LIST_DIR}/../../tests/cross/under_wine.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VX_UNDER_WINE} ${VX_WINE})
