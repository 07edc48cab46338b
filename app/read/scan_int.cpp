#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "read/scan.h"
#include "read/scan_parts.h"

namespace cropcost {

namespace {

using scan_parts::decimal_digit;

// The common case of a batch: a short numeral that ends inside the buffer.
// Up to nine digits cannot overflow, so no saturation check is needed.
bool scan_buffered_digits(Input& in, std::int64_t& magnitude) {
    const std::string_view window = in.buffered();
    constexpr std::size_t max_digits = 9;
    const std::size_t count = std::min(window.size(), max_digits);
    std::int32_t sum = 0;
    std::size_t at = 0;
    for (; at < count; ++at) {
        const int digit = decimal_digit(window[at]);
        if (digit < 0) {
            break;
        }
        sum = sum * 10 + digit;
    }
    // The item must visibly end here: a byte that is not a digit follows.
    if (at == 0 || at == window.size() || decimal_digit(window[at]) >= 0) {
        return false;
    }
    in.consume(at);
    magnitude = sum;
    return true;
}

}  // namespace

bool scan_int(Input& in, std::int32_t& value) {
    skip_space(in);
    const bool negative = scan_parts::scan_sign(in);
    // Capped one past INT32_MAX, so that both limits are reachable.
    constexpr std::int64_t cap = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    // Long numerals and reads across the end of the buffer go byte by byte.
    if (!scan_buffered_digits(in, magnitude) && !scan_parts::scan_capped_digits(in, cap, magnitude)) {
        return false;  // empty item, or a lone sign (consumed)
    }
    const std::int64_t signed_magnitude = negative ? -magnitude : magnitude;
    value = static_cast<std::int32_t>(
        std::min<std::int64_t>(signed_magnitude, std::numeric_limits<std::int32_t>::max()));
    return true;
}

}  // namespace cropcost
