// The crop valuation, rain average and cost tariff.
//
// Numeric model: every expression is evaluated in double precision with its
// operands widened exactly; a value is narrowed to float only where a
// function's return type says so. Evaluating the same formulas in float, or
// fusing a multiply and an add into one rounding, prints different costs for
// ordinary inputs, so the formulas are compiled with contraction off.
#pragma once

#include <cstdint>

namespace cropcost {

// size x 2.3, rounded to the nearest float.
float size_component(std::int32_t size);

// size x 1.2 for kind 'a', size x 3.5 for kind 'b', -1 for any other byte.
double kind_component(std::int32_t size, char kind);

// kind_component + size_component, in double precision, not narrowed.
double crop_value(std::int32_t size, char kind);

// Mean of the two rain values, in double precision, not narrowed.
double rain_average(float pre, float prepre);

// The crops' total less the rain average, in double precision, narrowed to
// float: the average stays double until the subtraction.
float net_amount(float total, double average);

// The tariff's four bands, by net amount: 1 below 5, 2 from 5 to 15, 3 above
// 15 up to 20, 4 above 20. NaN, which is below or above nothing, is in band
// 4, where its value stays NaN.
std::int32_t tariff_band(float net);

// A band's line: from `start` on, the value is (net - start) x factor + base.
// The first band starts at 0 with base 0: its value is net x 4.
struct TariffTerms {
    double start;
    double factor;
    double base;
};

// The terms of band 1..4 (tariff_band's numbering).
TariffTerms tariff_terms(std::int32_t band);

// The tariff's value at net, before truncation: the terms of net's band,
// evaluated in double. Exact below 2^55 (see compute_cost.cpp).
double tariff_value(float net);

// The four-band tariff on the net amount, truncated toward zero. Saturates
// at the int32 limits beyond them; NaN costs 0.
std::int32_t compute_cost(float net);

}  // namespace cropcost
