// Pieces the reader's numeric directives share: digits, signs, and a
// decimal magnitude that any number of digits cannot overflow.
#pragma once

#include <algorithm>
#include <cstdint>

#include "io/input.h"

namespace cropcost::scan_parts {

// The value of a decimal digit of the "C" locale, or -1 for any other byte.
constexpr int decimal_digit(int c) {
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// An optional '-' or '+', consumed; true for '-'. A sign is the start of a
// number's item, so it stays consumed whatever follows it.
inline bool scan_sign(Input& in) {
    const int c = in.peek();
    if (c != '-' && c != '+') {
        return false;
    }
    in.advance();
    return c == '-';
}

// A run of decimal digits, its value held at `cap` once it exceeds it, so
// that both limits stay reachable and any number of digits fits; `cap` must
// stay below INT64_MAX / 10. False, consuming nothing, when no digit is next.
inline bool scan_capped_digits(Input& in, std::int64_t cap, std::int64_t& magnitude) {
    int digit = decimal_digit(in.peek());
    if (digit < 0) {
        return false;
    }
    std::int64_t sum = 0;
    do {
        sum = std::min(sum * 10 + digit, cap);
        in.advance();
        digit = decimal_digit(in.peek());
    } while (digit >= 0);
    magnitude = sum;
    return true;
}

}  // namespace cropcost::scan_parts
