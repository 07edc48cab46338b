#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scan.h"

namespace cropcost {

namespace {
constexpr bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// The common case of a batch: a short numeral that ends inside the buffer.
// Up to nine digits cannot overflow, so no saturation check is needed.
bool scan_buffered_int(Input& in, std::int32_t& value) {
    const std::string_view window = in.buffered();
    std::size_t at = 0;
    const bool negative = !window.empty() && window[0] == '-';
    if (!window.empty() && (window[0] == '-' || window[0] == '+')) {
        ++at;
    }
    const std::size_t first_digit = at;
    std::int32_t magnitude = 0;
    while (at < window.size() && is_digit(window[at]) && at - first_digit < 9) {
        magnitude = magnitude * 10 + (window[at] - '0');
        ++at;
    }
    // The item must visibly end here: a byte that is not a digit follows.
    if (at == first_digit || at == window.size() || is_digit(window[at])) {
        return false;
    }
    in.consume(at);
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

bool scan_int(Input& in, std::int32_t& value) {
    skip_space(in);
    if (scan_buffered_int(in, value)) {
        return true;
    }
    // Anything else, byte by byte: long numerals, failures, reads across
    // the end of the buffer.
    int c = in.peek();
    const bool negative = c == '-';
    if (c == '-' || c == '+') {
        in.advance();
        c = in.peek();
    }
    if (!is_digit(c)) {
        return false;  // empty item, or a lone sign (consumed)
    }
    // Accumulate the magnitude, capped one past INT32_MAX so that both limits
    // are reachable and any number of digits fits.
    constexpr std::int64_t cap = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    do {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > cap) {
            magnitude = cap;
        }
        in.advance();
        c = in.peek();
    } while (is_digit(c));
    if (negative) {
        value = static_cast<std::int32_t>(-magnitude);
    } else {
        value = static_cast<std::int32_t>(magnitude == cap ? cap - 1 : magnitude);
    }
    return true;
}

}  // namespace cropcost
