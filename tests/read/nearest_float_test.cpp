// The power-of-two scaling the hexadecimal rounding ends with, against the
// maths library's ldexpf over every exponent it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "read/nearest_float.h"
#include "scan_support.h"

namespace {

using cropcost::scale_by_power_of_two;
using cropcost::testing_support::same_float;

TEST(ScaleByPowerOfTwo, AgreesWithLdexpfOnEveryExponent) {
    // Significands a float holds exactly: the ends of the 24 bits, odd ones
    // whose low bits a subnormal result must round away (ties among them),
    // and wide ones with trailing zeros.
    constexpr std::uint32_t significands[] = {0,        1,        2,          3,          5,
                                              0x7FFFFF, 0x800000, 0x800001,   0xFFFFFF,   0x1000000,
                                              0xC00001, 0xAAAAAB, 0xFFFFFF00, 0x80000000, 0x7FFFFF80};
    constexpr double largest = std::numeric_limits<float>::max();
    for (const std::uint32_t significand : significands) {
        const auto as_float = static_cast<float>(significand);
        ASSERT_EQ(static_cast<std::uint32_t>(as_float), significand);
        for (int exponent = -1022; exponent <= 1023; ++exponent) {
            if (std::ldexp(static_cast<double>(significand), exponent) > largest) {
                break;  // overflow is the caller's to rule out
            }
            SCOPED_TRACE(testing::Message() << significand << " x 2^" << exponent);
            EXPECT_TRUE(
                same_float(scale_by_power_of_two(significand, exponent), std::ldexp(as_float, exponent)));
        }
    }
}

}  // namespace
