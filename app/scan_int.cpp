#include <cstdint>

#include "scan.h"

namespace cropcost {

namespace {
constexpr bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
}  // namespace

bool scan_int(Input& in, std::int32_t& value) {
    skip_space(in);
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
