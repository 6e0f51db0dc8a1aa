# Linux arm64 with Debian's cross compiler and the :arm64 libraries that multiarch installs
# (scripts/build-cross installs both). Programs built here run on this machine through qemu's
# user-mode emulator, which is also what runs the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VX_TRIPLET aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${VX_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VX_TRIPLET}-g++)
set(CMAKE_STRIP ${VX_TRIPLET}-strip)
set(CMAKE_OBJDUMP ${VX_TRIPLET}-objdump)

# Headers and libraries of the target only; programs (python, cmake) of the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VX_TRIPLET})
set(CMAKE_LIBRARY_ARCHITECTURE ${VX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${VX_TRIPLET}/pkgconfig:/usr/share/pkgconfig)

# The multiarch loader and libraries sit at their usual paths, so the emulator needs no prefix.
find_program(VX_QEMU qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VX_QEMU})
