#include <algorithm>
#include <cstdint>
#include <limits>

#include "read/nearest_float.h"
#include "read/scan.h"
#include "read/scan_parts.h"

namespace cropcost {

namespace {

using scan_parts::decimal_digit;

constexpr int to_lower(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

constexpr int hex_digit(int c) {
    const int lower = to_lower(c);
    if (lower >= 'a' && lower <= 'f') {
        return lower - 'a' + 10;
    }
    return decimal_digit(c);
}

// The characters of NAN(n-char-sequence): digits, letters and underscore.
constexpr bool is_nan_char(int c) {
    const int lower = to_lower(c);
    return decimal_digit(c) >= 0 || (lower >= 'a' && lower <= 'z') || c == '_';
}

// Counters that megabytes of digits cannot overflow: far beyond any
// exponent that still changes a float, far below what int64 holds.
constexpr std::int64_t counter_cap = 1'000'000'000'000;

// No test reaches the cap: it takes 10^12 digits, a terabyte of input.
constexpr std::int64_t saturating_increment(std::int64_t counter) {
    return counter < counter_cap ? counter + 1 : counter;  // GCOVR_EXCL_BR_LINE
}

// The significand of a numeral of any length, and where its point is.
class Significand {
public:
    // One digit of the numeral, before or after its point.
    void add(int digit, bool after_point) {
        if (digits_.empty() && digit == 0) {
            if (after_point) {
                leading_fraction_zeros_ = saturating_increment(leading_fraction_zeros_);
            }
            return;
        }
        digits_.append(digit);
        if (!after_point) {
            integer_digits_ = saturating_increment(integer_digits_);
        }
    }

    [[nodiscard]] const SignificantDigits& digits() const { return digits_; }

    // The value is 0.DIGITS x base^point_shift().
    [[nodiscard]] std::int64_t point_shift() const { return integer_digits_ - leading_fraction_zeros_; }

private:
    SignificantDigits digits_;
    std::int64_t integer_digits_ = 0;          // significant digits before the point
    std::int64_t leading_fraction_zeros_ = 0;  // zeros between the point and the first significant digit
};

// Consumes the letters of `rest` case-insensitively; false at the first byte
// that differs, which stays unread.
bool match_letters(Input& in, const char* rest) {
    for (; *rest != '\0'; ++rest) {
        if (to_lower(in.peek()) != *rest) {
            return false;
        }
        in.advance();
    }
    return true;
}

// The exponent after 'e' or 'p': an optional sign and at least one digit.
// "1e" and "1e+" are only prefixes of a number.
bool scan_exponent(Input& in, std::int64_t& exponent) {
    const bool negative = scan_parts::scan_sign(in);
    std::int64_t magnitude = 0;
    if (!scan_parts::scan_capped_digits(in, counter_cap, magnitude)) {
        return false;
    }
    exponent = negative ? -magnitude : magnitude;
    return true;
}

float to_float(const Significand& significand, bool hex, std::int64_t exponent) {
    // Decimal: 0.DIGITS e E. Hex: 0.DIGITS p E, E counting binary places.
    // Past +-100000 every value is already infinite or zero.
    constexpr std::int64_t exponent_limit = 100'000;
    const std::int64_t scaled =
        std::clamp((hex ? 4 : 1) * significand.point_shift() + exponent, -exponent_limit, exponent_limit);
    const auto binary_or_decimal_exponent = static_cast<int>(scaled);
    return hex ? nearest_float_hex(significand.digits(), binary_or_decimal_exponent)
               : nearest_float_decimal(significand.digits(), binary_or_decimal_exponent);
}

// A decimal or hexadecimal numeral without its sign.
bool scan_numeral(Input& in, float& magnitude) {
    int c = in.peek();
    if (decimal_digit(c) < 0 && c != '.') {
        return false;
    }
    bool hex = false;
    bool any_digit = false;
    if (c == '0') {
        in.advance();
        c = in.peek();
        if (to_lower(c) == 'x') {
            in.advance();
            c = in.peek();
            hex = true;  // "0x" is a prefix: a hex digit must follow
        } else {
            any_digit = true;
        }
    }

    Significand significand;
    for (bool after_point = false;; c = in.peek()) {
        if (const int digit = hex ? hex_digit(c) : decimal_digit(c); digit >= 0) {
            significand.add(digit, after_point);
            any_digit = true;
        } else if (c == '.' && !after_point) {
            after_point = true;
        } else {
            break;
        }
        in.advance();
    }
    if (!any_digit) {
        return false;  // ".", "0x", "0x." are only prefixes of a number
    }

    std::int64_t exponent = 0;
    if (to_lower(c) == (hex ? 'p' : 'e')) {
        in.advance();
        if (!scan_exponent(in, exponent)) {
            return false;
        }
    }
    magnitude = to_float(significand, hex, exponent);
    return true;
}

}  // namespace

bool scan_float(Input& in, float& value) {
    skip_space(in);
    const bool negative = scan_parts::scan_sign(in);
    const int c = in.peek();
    float magnitude = 0.0F;
    switch (to_lower(c)) {
        case 'i':
            in.advance();
            if (!match_letters(in, "nf")) {
                return false;
            }
            // "INFI" is a prefix of "INFINITY": once the i is there, all of it must be.
            if (to_lower(in.peek()) == 'i') {
                in.advance();
                if (!match_letters(in, "nity")) {
                    return false;
                }
            }
            magnitude = std::numeric_limits<float>::infinity();
            break;
        case 'n':
            in.advance();
            if (!match_letters(in, "an")) {
                return false;
            }
            if (in.peek() == '(') {
                in.advance();
                while (is_nan_char(in.peek())) {
                    in.advance();
                }
                if (in.peek() != ')') {
                    return false;
                }
                in.advance();
            }
            magnitude = std::numeric_limits<float>::quiet_NaN();
            break;
        default:
            if (!scan_numeral(in, magnitude)) {
                return false;
            }
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace cropcost
