// The crop valuation as inline functions, for the crop loop to inline: one
// call per crop costs more than the formulas. cost.h's functions are these;
// add_crop is the crop loop's step, taken by the program and by the page's
// explanation of a cost alike.
//
// Only code built with the exact-arithmetic options may include this: inlined
// into code built without them, the compiler could fuse the kind's product
// with the sum after it into one FMA and round once instead of twice.
#pragma once

#if !defined(CROPCOST_EXACT_ARITHMETIC)
#error "crop_formulas.h needs the cropcost_exact_arithmetic options (link that target)"
#endif

#include <array>
#include <cstdint>

#include "numeric_model.h"

namespace cropcost::formulas {

// Nearest doubles to the decimal factors; the products are formed in double.
inline constexpr double size_factor = 2.3;
inline constexpr double apple_factor = 1.2;
inline constexpr double banana_factor = 3.5;
inline constexpr double other_kind_value = -1.0;

// A kind's component is size x factor + constant. Apple and banana add 0 to
// a product that is never -0 (it is +0 only for size 0), other kinds add -1
// to size x 0 (+0 or -0): each sum is exactly the product or -1, and even a
// fused multiply-add would give the same. So a batch's random kinds pick a
// row, not a branch the processor keeps mispredicting. One row per byte, so
// the kind is an index as it stands.
struct KindTerms {
    double factor;
    double constant;
};
inline constexpr auto kind_terms = [] {
    std::array<KindTerms, 256> terms{};
    terms.fill({0.0, other_kind_value});
    terms[static_cast<unsigned char>('a')] = {apple_factor, 0.0};
    terms[static_cast<unsigned char>('b')] = {banana_factor, 0.0};
    return terms;
}();

inline float size_component(std::int32_t size) {
    // int32 -> double is exact; the single narrowing is the one the model asks for.
    return static_cast<float>(static_cast<double>(size) * size_factor);
}

inline double kind_component(std::int32_t size, char kind) {
    const KindTerms& terms = kind_terms[static_cast<unsigned char>(kind)];
    return static_cast<double>(size) * terms.factor + terms.constant;
}

inline double crop_value(std::int32_t size, char kind) {
    // Two roundings: the product inside kind_component, then this sum.
    return kind_component(size, kind) + static_cast<double>(size_component(size));
}

// The crops' total with one more crop: a float, narrowed after every crop,
// never accumulated wider.
inline float add_crop(float total, std::int32_t size, char kind) {
    return static_cast<float>(static_cast<double>(total) + crop_value(size, kind));
}

}  // namespace cropcost::formulas
