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

// One row a band, in tariff_band's order. The bands meet at 5, 15 and 20
// with the same value from either side (20, 50, 60), so which band owns an
// edge changes no cost.
constexpr TariffTerms bands[] = {
    {0.0, 4.0, 0.0},
    {5.0, 3.0, 20.0},
    {15.0, 2.0, 50.0},
    {20.0, 1.0, 60.0},
};

}  // namespace

std::int32_t tariff_band(float net) {
    const auto wide = static_cast<double>(net);
    if (wide < bands[1].start) {
        return 1;
    }
    if (wide <= bands[2].start) {
        return 2;
    }
    if (wide <= bands[3].start) {
        return 3;
    }
    return 4;  // above 20, and NaN
}

TariffTerms tariff_terms(std::int32_t band) {
    return bands[band - 1];
}

// The band formulas are exact in double for every float net below 2^55,
// negative ones included: in band 1, net - 0 is net and times 4 only moves
// the exponent; in bands 2 and 3 every value is a multiple of 2^-21 below 64;
// in band 4, net - 20 and the sum are multiples of 4, or of net's finer float
// spacing, below 2^55, which 53 bits hold; adding a base of 0 or multiplying
// by 1 changes nothing. So the truncation is the only rounding; above 2^55,
// where net - 20 can round, the cost saturates anyway. NaN stays NaN, which
// truncates to 0.
double tariff_value(float net) {
    const TariffTerms terms = tariff_terms(tariff_band(net));
    return (static_cast<double>(net) - terms.start) * terms.factor + terms.base;
}

std::int32_t compute_cost(float net) {
    return truncate_saturating(tariff_value(net));
}

}  // namespace cropcost
