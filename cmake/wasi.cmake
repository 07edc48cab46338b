# Builds WebAssembly for WASI (preview 1) with Debian's clang 14 and the
# sysroot of Debian's wasi-libc (packages clang, lld, wasi-libc,
# libc++-14-dev-wasm32, libc++abi-14-dev-wasm32, libclang-rt-14-dev-wasm32),
# and runs what it built under Node's node:wasi (tests/support/run-wasi.mjs),
# so that ctest can run the tests here. One .wasm runs unchanged under any
# WASI runtime: Node, wasmtime, wasmer, on any system.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_VERSION 1)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

find_program(CROPCOST_WASI_CLANG NAMES clang-14 clang REQUIRED)
find_program(CROPCOST_WASI_CLANGXX NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_C_COMPILER ${CROPCOST_WASI_CLANG})
set(CMAKE_CXX_COMPILER ${CROPCOST_WASI_CLANGXX})
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)

# Debian installs the WASI C library's headers and libraries under /usr, in
# include/wasm32-wasi and lib/wasm32-wasi (libc++ as well), where Debian's
# clang looks for them with --target=wasm32-wasi: no --sysroot is needed.
# Nothing is looked up on the build machine but programs (node, zip).
set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libc++ for wasm32 is built without exceptions and WebAssembly has no
# threads here: everything compiled for this target does without both.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
# Linked programs only: try_compile checks need no runtime.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

find_program(CROPCOST_NODE node)
if(CROPCOST_NODE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CROPCOST_NODE} ${CMAKE_CURRENT_LIST_DIR}/../tests/support/run-wasi.mjs)
else()
  message(STATUS "node not found (package nodejs): what is built cannot be tested here")
endif()
