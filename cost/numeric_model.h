// Compile-time guards for the numeric model the formulas depend on.
#pragma once

#include <cfloat>
#include <limits>

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<float>::digits == 24,
              "float must be IEEE 754 binary32");
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "double must be IEEE 754 binary64");

// Wider intermediate precision (x87) would round twice.
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "the formulas need FLT_EVAL_METHOD == 0 (e.g. SSE2 arithmetic on x86)"
#endif

// Fast-math reassociates and drops the roundings the results depend on.
#if defined(__FAST_MATH__)
#error "the formulas must not be compiled with -ffast-math"
#endif
