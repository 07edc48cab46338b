// Seeded generators of dialogue input.
#pragma once

#include <cstdint>
#include <string>

namespace cropcost::testing_support {

// A batch as people pipe it: "N pre prepre", then one "size kind" line per
// crop, sizes 0..999, kinds mostly a and b.
std::string batch_input(std::int32_t crops, std::uint32_t seed);

// A dialogue drawn from the whole input grammar where the C library keeps
// to the standard: varied white space, signs, decimal and hexadecimal rain,
// INF and NAN, unknown kinds, junk that makes reads fail, early ends.
std::string varied_input(std::uint32_t seed);

}  // namespace cropcost::testing_support
