#include <cmath>
#include <cstdint>
#include <limits>

#include "cost.h"
#include "numeric_model.h"

namespace cropcost {

namespace {

// Truncation toward zero, defined for every double: converting a value
// outside int32 (or NaN) with a plain cast is undefined behaviour.
std::int32_t truncate_saturating(double value) {
    constexpr double above_max = 2147483648.0;   // 2^31
    constexpr double below_min = -2147483649.0;  // -(2^31) - 1
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= above_max) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= below_min) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

// The band formulas are exact in double for every float net below 2^55,
// negative ones included: times 4 only moves the exponent; in bands 2 and 3
// every value is a multiple of 2^-21 below 64; in band 4, net - 20 and the
// sum are multiples of 4, or of net's finer float spacing, below 2^55, which
// 53 bits hold. So the truncation is the only rounding; above 2^55, where
// net - 20 can round, the cost saturates anyway. The bands meet at 5, 15 and
// 20 with the same value from either side (20, 50, 60), so which band owns an
// edge changes no cost.
double tariff(double net) {
    if (net < 5.0) {
        return net * 4.0;
    }
    if (net <= 15.0) {
        return (net - 5.0) * 3.0 + 20.0;
    }
    if (net <= 20.0) {
        return (net - 15.0) * 2.0 + 50.0;
    }
    return (net - 20.0) * 1.0 + 60.0;  // net > 20, and NaN, which truncates to 0
}

}  // namespace

std::int32_t compute_cost(float net) {
    return truncate_saturating(tariff(static_cast<double>(net)));
}

}  // namespace cropcost
