#include <array>

#include "cost.h"
#include "numeric_model.h"

namespace cropcost {

namespace {
// Nearest doubles to the decimal factors; the products are formed in double.
constexpr double size_factor = 2.3;
constexpr double apple_factor = 1.2;
constexpr double banana_factor = 3.5;
constexpr double other_kind_value = -1.0;

// A kind's component is size x factor + constant. Apple and banana add 0 to
// a product that is never -0 (it is +0 only for size 0), other kinds add -1
// to size x 0 (+0 or -0): each sum is exactly the product or -1. So a batch's
// random kinds pick a row, not a branch the processor keeps mispredicting.
// One row per byte, so the kind is an index as it stands.
struct KindTerms {
    double factor;
    double constant;
};
constexpr auto kind_terms = [] {
    std::array<KindTerms, 256> terms{};
    terms.fill({0.0, other_kind_value});
    terms[static_cast<unsigned char>('a')] = {apple_factor, 0.0};
    terms[static_cast<unsigned char>('b')] = {banana_factor, 0.0};
    return terms;
}();
}  // namespace

float size_component(std::int32_t size) {
    // int32 -> double is exact; the single narrowing is the one the model asks for.
    return static_cast<float>(static_cast<double>(size) * size_factor);
}

double kind_component(std::int32_t size, char kind) {
    const KindTerms& terms = kind_terms[static_cast<unsigned char>(kind)];
    return static_cast<double>(size) * terms.factor + terms.constant;
}

double crop_value(std::int32_t size, char kind) {
    // Two roundings: the product inside kind_component, then this sum. Built
    // with -ffp-contract=off so the compiler cannot fuse them into one FMA.
    return kind_component(size, kind) + static_cast<double>(size_component(size));
}

}  // namespace cropcost
