/*
 * Compiles the inline crop formulas out of line, so callers built without the exact-arithmetic
 * options still get both roundings.
 */
#include "cost.h"
#include "crop_formulas.h"

namespace cropcost {

float size_component(std::int32_t size) {
    return formulas::size_component(size);
}

double kind_component(std::int32_t size, char kind) {
    return formulas::kind_component(size, kind);
}

double crop_value(std::int32_t size, char kind) {
    return formulas::crop_value(size, kind);
}

}  // namespace cropcost
