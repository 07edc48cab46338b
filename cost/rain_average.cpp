/*
 * Averages two floats in double, where even two FLT_MAX values cannot overflow.
 */
#include "cost.h"
#include "numeric_model.h"

namespace cropcost {

double rain_average(float pre, float prepre) {
    return (static_cast<double>(pre) + static_cast<double>(prepre)) / 2.0;
}

}  // namespace cropcost
