#include "cost.h"
#include "numeric_model.h"

namespace cropcost {

namespace {
// Nearest doubles to the decimal factors; the products are formed in double.
constexpr double size_factor = 2.3;
constexpr double apple_factor = 1.2;
constexpr double banana_factor = 3.5;
constexpr double other_kind_value = -1.0;
}  // namespace

float size_component(std::int32_t size) {
    // int32 -> double is exact; the single narrowing is the one the model asks for.
    return static_cast<float>(static_cast<double>(size) * size_factor);
}

double kind_component(std::int32_t size, char kind) {
    switch (kind) {
        case 'a':
            return static_cast<double>(size) * apple_factor;
        case 'b':
            return static_cast<double>(size) * banana_factor;
        default:
            return other_kind_value;
    }
}

double crop_value(std::int32_t size, char kind) {
    // Two roundings: the product inside kind_component, then this sum. Built
    // with -ffp-contract=off so the compiler cannot fuse them into one FMA.
    return kind_component(size, kind) + static_cast<double>(size_component(size));
}

}  // namespace cropcost
