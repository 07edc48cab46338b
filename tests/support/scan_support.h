// Runs one scan directive on bytes in memory and reports what it left.
#pragma once

#include <string>
#include <string_view>

#include "input.h"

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

}  // namespace cropcost::testing_support
