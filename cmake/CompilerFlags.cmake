# Every compiler and linker flag the project sets, chosen by compiler: the
# GCC/Clang family (mingw-w64 included) or MSVC.

# cropcost_exact_arithmetic: linked by the code that computes costs and reads
# numbers. The results depend on every product and sum being rounded on its
# own, so no multiply and add may be fused into one FMA. Target options come
# after the user's CMAKE_CXX_FLAGS, so this also wins over -ffp-contract=fast,
# GCC's default for C++.
add_library(cropcost_exact_arithmetic INTERFACE)
# Lets a header of inline formulas refuse code built without these options.
target_compile_definitions(cropcost_exact_arithmetic INTERFACE CROPCOST_EXACT_ARITHMETIC)

# cropcost_runtime_free: linked by the program's own code. Without exceptions
# and RTTI it needs nothing from the C++ runtime, so the program loads none,
# and nothing can bring either back unnoticed. The tests keep both.
add_library(cropcost_runtime_free INTERFACE)

if(MSVC)
  add_compile_options(/W4 /permissive- /utf-8)
  target_compile_options(cropcost_runtime_free INTERFACE /EHs-c- /GR-)
  target_compile_definitions(cropcost_runtime_free INTERFACE _HAS_EXCEPTIONS=0)
  # /fp:precise never contracts unless /fp:contract is given as well.
  target_compile_options(cropcost_exact_arithmetic INTERFACE /fp:precise)
  if(CROPCOST_SANITIZE OR CROPCOST_FUZZ)
    message(FATAL_ERROR "CROPCOST_SANITIZE and CROPCOST_FUZZ need GCC or Clang")
  endif()
  return()
endif()

add_compile_options(-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
target_compile_options(cropcost_exact_arithmetic INTERFACE -ffp-contract=off)
target_compile_options(cropcost_runtime_free INTERFACE -fno-exceptions -fno-rtti)

# Only the libraries a program uses are recorded in it: the compiler driver
# names the C++ runtime and libm for every C++ program, and each costs its
# loading at every start.
if(CMAKE_SYSTEM_NAME MATCHES "Linux|BSD")
  add_link_options(LINKER:--as-needed)
endif()

# Reproducible packages: the source and build directories are mapped out of
# everything compiled (__FILE__, debug information), so two builds of the same
# commit in different directories make the same bytes. GCC tries the maps
# last first, so the build tree, usually inside the source tree, is mapped as
# such.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)

# The Linux tarball: one program that needs no library at all, so it runs on
# any Linux of its processor, musl-based ones included.
option(CROPCOST_STATIC "Link the program fully statically, as the Linux tarball needs" OFF)
if(CROPCOST_STATIC)
  add_link_options(-static)
elseif(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # The C++ runtime linked in, as for the tests: the program uses none of it,
  # so nothing of it is copied in.
  add_link_options(-static-libstdc++ -static-libgcc)
endif()

# 32-bit x86: GCC and clang default to x87 arithmetic there, which keeps
# intermediates in 80 bits (FLT_EVAL_METHOD 2) and rounds twice. SSE2 rounds
# every float and double operation to its own type, as the model needs. The
# whole build uses it, so that the tests' expected values are computed alike.
# The program then needs a processor with SSE2 (Pentium 4 and later).
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^([iI][3-6]86|x86|X86|x86_64|AMD64|amd64)$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()

# mingw-w64: one self-contained .exe that needs no DLL besides the system's
# (no libstdc++, libgcc or winpthread DLL beside it).
if(MINGW)
  add_link_options(-static)
endif()

# WASI: wasm-ld gives a program 64 KiB of stack, placed below its static
# data, so that running past its end overwrites that data unnoticed. The
# stack goes first instead, where running past it traps, and has 1 MiB, what
# MSVC gives a Windows program: main keeps its two 64 KiB buffers on the
# stack, and so do the tests.
if(WASI)
  add_link_options(-Wl,--stack-first -Wl,-z,stack-size=1048576)
endif()

# GCC leaves float-cast-overflow out of "undefined"; the tariff's conversion
# to int32 is exactly where that would bite, so it is named.
set(CROPCOST_SANITIZERS address,undefined,float-cast-overflow)
if(CROPCOST_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CROPCOST_FUZZ needs clang for libFuzzer")
  endif()
  # Coverage feedback from all the code; only the fuzzer links libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(CROPCOST_SANITIZE OR CROPCOST_FUZZ)
  add_compile_options(-fsanitize=${CROPCOST_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${CROPCOST_SANITIZERS})
endif()
