#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "scan.h"
#include "scan_parts.h"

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

constexpr std::int64_t saturating_increment(std::int64_t counter) {
    return counter < counter_cap ? counter + 1 : counter;
}

// The significand of a numeral of any length, in constant memory.
//
// Correct rounding to float only needs the exact value's position relative
// to the floats and the midpoints between them, and each of those has at most
// 113 significant decimal digits (fewer in hex). Keeping the first
// kept_digits significant digits and folding every later nonzero digit into
// one sticky digit keeps the value strictly inside the same gap between such
// points, so it rounds the same way.
class Significand {
public:
    static constexpr int kept_digits = 128;

    // One digit character of the numeral, before or after its point.
    void add(char digit, bool after_point) {
        if (count_ == 0 && digit == '0') {
            if (after_point) {
                leading_fraction_zeros_ = saturating_increment(leading_fraction_zeros_);
            }
            return;
        }
        if (count_ < kept_digits) {
            digits_[count_++] = digit;
        } else if (digit != '0') {
            sticky_ = true;
        }
        if (!after_point) {
            integer_digits_ = saturating_increment(integer_digits_);
        }
    }

    [[nodiscard]] bool is_zero() const { return count_ == 0; }

    // The value is 0.DIGITS x base^point_shift().
    [[nodiscard]] std::int64_t point_shift() const { return integer_digits_ - leading_fraction_zeros_; }

    // Writes "0.DIGITS" (with the sticky digit) and returns the end.
    char* write_fraction(char* out) const {
        *out++ = '0';
        *out++ = '.';
        for (int i = 0; i < count_; ++i) {
            *out++ = digits_[i];
        }
        if (sticky_) {
            *out++ = '1';
        }
        return out;
    }

private:
    char digits_[kept_digits] = {};
    int count_ = 0;
    bool sticky_ = false;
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
    if (significand.is_zero()) {
        return 0.0F;
    }
    // Decimal: 0.DIGITS e E. Hex: 0.DIGITS p E, E counting binary places.
    // Past +-100000 every value is already infinite or zero.
    constexpr std::int64_t exponent_limit = 100'000;
    std::int64_t scaled = (hex ? 4 : 1) * significand.point_shift() + exponent;
    scaled = scaled > exponent_limit ? exponent_limit : scaled < -exponent_limit ? -exponent_limit : scaled;

    char text[Significand::kept_digits + 16];
    char* end = significand.write_fraction(text);
    *end++ = hex ? 'p' : 'e';
    end = std::to_chars(end, text + sizeof text, scaled).ptr;

    float value = 0.0F;
    const auto result =
        std::from_chars(text, end, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; strtof gives infinity or zero.
        // The first digit is nonzero, so the value lies in [1/10, 1) x 10^scaled
        // or [1/16, 1) x 2^scaled: at least 1/8 when scaled > 0, far from an
        // underflow, and below 1 otherwise, far from an overflow.
        return scaled > 0 ? std::numeric_limits<float>::infinity() : 0.0F;
    }
    return value;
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
    const auto digit_value = hex ? hex_digit : decimal_digit;

    Significand significand;
    for (bool after_point = false;; c = in.peek()) {
        if (digit_value(c) >= 0) {
            significand.add(static_cast<char>(c), after_point);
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
