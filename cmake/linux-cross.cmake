# Cross-builds for Linux on another processor with one of Debian's GNU cross
# compilers (package g++-TRIPLE), and runs what it built under qemu-user
# (package qemu-user), so that ctest can run the tests here. The target is
# chosen by its GNU triple:
#
#   cmake -DCROPCOST_TARGET_TRIPLE=aarch64-linux-gnu \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake ...
#
# The emulator is called directly with the cross sysroot (-L); nothing is
# registered with the kernel (binfmt_misc), so nothing outside the build
# changes.
set(CROPCOST_TARGET_TRIPLE "" CACHE STRING "GNU triple of the target, e.g. aarch64-linux-gnu")
# try_compile projects read this file again and need the triple too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CROPCOST_TARGET_TRIPLE)

# Debian's cross triples: the processor CMake names, and qemu-user's name for it.
set(cropcost_cross_targets
    i686-linux-gnu i686 i386
    aarch64-linux-gnu aarch64 aarch64
    arm-linux-gnueabihf armv7l arm
    s390x-linux-gnu s390x s390x
    powerpc64le-linux-gnu ppc64le ppc64le
    riscv64-linux-gnu riscv64 riscv64)
list(FIND cropcost_cross_targets "${CROPCOST_TARGET_TRIPLE}" index)
math(EXPR remainder "${index} % 3")
if(index LESS 0 OR NOT remainder EQUAL 0)
  message(FATAL_ERROR "CROPCOST_TARGET_TRIPLE is '${CROPCOST_TARGET_TRIPLE}'; this file knows i686-linux-gnu, "
                      "aarch64-linux-gnu, arm-linux-gnueabihf, s390x-linux-gnu, powerpc64le-linux-gnu and riscv64-linux-gnu")
endif()
math(EXPR index "${index} + 1")
list(GET cropcost_cross_targets ${index} processor)
math(EXPR index "${index} + 1")
list(GET cropcost_cross_targets ${index} qemu_cpu)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})
set(CMAKE_C_COMPILER ${CROPCOST_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CROPCOST_TARGET_TRIPLE}-g++)

# Libraries and headers from the cross sysroot only; programs (gzip, qemu)
# from the build machine.
set(sysroot /usr/${CROPCOST_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The program's loader and libraries are looked up under the sysroot.
find_program(CROPCOST_QEMU qemu-${qemu_cpu})
if(CROPCOST_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CROPCOST_QEMU} -L ${sysroot})
else()
  message(STATUS "qemu-${qemu_cpu} not found (package qemu-user): what is built cannot be tested here")
endif()
