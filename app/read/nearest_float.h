// Rounding the significand of a decimal or hexadecimal numeral to the
// nearest float, ties to even, over the whole range: infinity past the
// largest float, subnormals, and zero at or below half the smallest one.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace cropcost {

// The significant digits 0.D1 D2 D3 ... of a numeral, D1 nonzero, as digit
// values (0 to 15), in constant memory.
//
// Correct rounding to float only needs the exact value's position relative
// to the floats and the midpoints between them, and each of those has at most
// 113 significant decimal digits (fewer in hex). Keeping the first
// kept_digits digits and folding every later nonzero digit into one sticky
// digit keeps the value strictly inside the same gap between such points, so
// it rounds the same way.
class SignificantDigits {
public:
    static constexpr int kept_digits = 128;

    // The next digit; the first must not be 0.
    void append(int digit) {
        if (count_ < kept_digits) {
            digits_[count_++] = static_cast<unsigned char>(digit);
        } else if (digit != 0) {
            sticky_ = true;
        }
    }

    [[nodiscard]] bool empty() const { return count_ == 0; }
    [[nodiscard]] std::span<const unsigned char> kept() const {
        return {digits_, static_cast<std::size_t>(count_)};
    }
    // Whether a nonzero digit follows the kept ones.
    [[nodiscard]] bool sticky() const { return sticky_; }

private:
    unsigned char digits_[kept_digits] = {};
    int count_ = 0;
    bool sticky_ = false;
};

// significand x 2^exponent, as ldexpf gives it, without the maths library:
// the product is exact in double (at most 32 significant bits, and every
// power of two from 2^-1022 to 2^1023 is a normal double), so narrowing it
// rounds once, exactly when the value is no float. The exponent lies in
// [-1022, 1023] and the result must not overflow a float.
constexpr float scale_by_power_of_two(std::uint32_t significand, int exponent) {
    constexpr int exponent_bias = 1023;
    constexpr int significand_bits = 52;
    const auto power =
        std::bit_cast<double>(static_cast<std::uint64_t>(exponent + exponent_bias) << significand_bits);
    return static_cast<float>(static_cast<double>(significand) * power);
}

// The float nearest to 0.DIGITS x 10^exponent; 0 when there are no digits.
float nearest_float_decimal(const SignificantDigits& digits, int exponent);

// The float nearest to 0.DIGITS x 2^exponent, DIGITS hexadecimal; 0 when
// there are no digits.
float nearest_float_hex(const SignificantDigits& digits, int exponent);

}  // namespace cropcost
