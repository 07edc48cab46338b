// Strict reading of the benchmark tools' arguments.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

namespace cropcost::bench {

// `text` as a whole decimal number from `min` to `max`; nothing for a sign
// the type cannot take, white space, trailing bytes, or a value out of range.
template <typename T>
std::optional<T> parse_number(const char* text, T min, T max) {
    const char* const end = text + std::strlen(text);
    T value{};
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc{} || stop != end || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

// The usage on standard error, and exit status 2.
[[noreturn]] inline void exit_with_usage(const char* usage) {
    std::fputs(usage, stderr);
    std::exit(2);
}

// parse_number, or, for anything it rejects, the usage and exit status 2.
template <typename T>
T number_or_usage(const char* text, T min, T max, const char* usage) {
    const std::optional<T> value = parse_number(text, min, max);
    if (!value) {
        std::fprintf(stderr, "bad argument '%s'\n", text);
        exit_with_usage(usage);
    }
    return *value;
}

}  // namespace cropcost::bench
