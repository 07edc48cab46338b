/*
 * Subtracts in double before narrowing: 3.5 less 3.9999999 costs -1, less 4 costs -2.
 */
#include "cost.h"
#include "numeric_model.h"

namespace cropcost {

float net_amount(float total, double average) {
    return static_cast<float>(static_cast<double>(total) - average);
}

}  // namespace cropcost
