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

// The band formulas are exact in double for any float net amount: the only
// rounding in the tariff is the final truncation.
double tariff(double net) {
    if (net < 5.0) {
        return net * 4.0;
    }
    if (net <= 15.0) {  // 5 <= net <= 15; 15 itself goes here, not to band 3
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
