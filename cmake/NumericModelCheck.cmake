# Stops at configure time, with the reason, when this compiler and target
# with the flags chosen so far cannot compute the way the formulas need. It
# compiles the compile-time guards of cost/numeric_model.h themselves, so
# the two checks cannot drift apart; those guards stay in the code as the
# last line of defence.
function(cropcost_check_numeric_model)
  get_directory_property(directory_options COMPILE_OPTIONS)
  get_target_property(arithmetic_options cropcost_exact_arithmetic INTERFACE_COMPILE_OPTIONS)
  if(NOT arithmetic_options)
    set(arithmetic_options "")
  endif()
  # Compiled, not linked: sanitizer and fuzzer flags need their link options.
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  set(check_dir ${CMAKE_BINARY_DIR}/numeric_model_check)
  file(WRITE ${check_dir}/check.cpp "#include \"numeric_model.h\"\n")
  try_compile(holds ${check_dir}/build
    SOURCES ${check_dir}/check.cpp
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}/cost"
    COMPILE_DEFINITIONS ${directory_options} ${arithmetic_options}
    CXX_STANDARD 20
    OUTPUT_VARIABLE output)
  if(holds)
    return()
  endif()
  # The compiler's own lines name the guard that failed.
  string(REGEX MATCHALL "[^\n]*error[^\n]*" reasons "${output}")
  list(JOIN reasons "\n" reasons)
  message(FATAL_ERROR
    "${CMAKE_CXX_COMPILER} for ${CMAKE_SYSTEM_PROCESSOR}, with the flags of this build, "
    "cannot compute costs exactly:\n${reasons}\n"
    "The formulas need IEEE 754 float and double, every operation rounded to its own "
    "type (FLT_EVAL_METHOD 0, not the 80-bit intermediates of x87), and no -ffast-math. "
    "Remove -ffast-math or -mfpmath=387 from CMAKE_CXX_FLAGS if they are there. On x86 "
    "use SSE2 arithmetic (-msse2 -mfpmath=sse); the build adds it by itself for 32-bit "
    "x86 (32-bit pointers and CMAKE_SYSTEM_PROCESSOR an x86 name such as i686).")
endfunction()

cropcost_check_numeric_model()
