// Runs one scan directive on bytes in memory and reports what it left.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "io/input.h"

namespace cropcost::testing_support {

// Everything the input still holds.
inline std::string rest_of(Input& in) {
    std::string rest;
    for (int c = in.peek(); c != Input::end_of_input; c = in.peek()) {
        rest.push_back(static_cast<char>(c));
        in.advance();
    }
    return rest;
}

template <typename T>
struct Scanned {
    bool matched;
    T value;
    std::string rest;
};

// Scans `text` with `scan` into a target that starts as `initial`.
template <typename T, typename Scan>
Scanned<T> scan_text(std::string_view text, Scan scan, T initial) {
    Input in(text);
    T value = initial;
    const bool matched = scan(in, value);
    return {matched, value, rest_of(in)};
}

// The same float bit for bit, so that -0 and +0 differ; a NaN matches any
// NaN of the same sign.
inline ::testing::AssertionResult same_float(float got, float want) {
    const bool same = std::isnan(want)
                          ? std::isnan(got) && std::signbit(got) == std::signbit(want)
                          : std::bit_cast<std::uint32_t>(got) == std::bit_cast<std::uint32_t>(want);
    if (same) {
        return ::testing::AssertionSuccess();
    }
    char text[64];
    std::snprintf(text, sizeof text, "%a vs %a", static_cast<double>(got), static_cast<double>(want));
    return ::testing::AssertionFailure() << text;
}

}  // namespace cropcost::testing_support
