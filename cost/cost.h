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

// The four-band tariff on the net amount, truncated toward zero. Saturates
// at the int32 limits beyond them; NaN costs 0.
std::int32_t compute_cost(float net);

}  // namespace cropcost
