// The same dialogue written the textbook way, with stdio: the yardstick for
// speed and, since glibc's scanf agrees with the reader on standard input,
// an oracle for the real program's output.
#include <cstdint>
#include <cstdio>

#include "cost.h"

namespace {

float sum_crops(std::int32_t count) {
    float total = 0.0F;
    int size = 0;
    char kind = '\0';
    for (std::int32_t pass = 0; pass < count; ++pass) {
        std::printf("enter size and kind (a=apple,b=banana) of crop no. %d\n", pass + 1);
        std::fflush(stdout);
        const int items = std::scanf("%d %c", &size, &kind);
        static_cast<void>(items);
        total = static_cast<float>(static_cast<double>(total) + cropcost::crop_value(size, kind));
    }
    return total;
}

}  // namespace

int main() {
    std::printf("enter num of crops, and pre and prepre rain\n");
    std::fflush(stdout);
    int count = 0;
    float pre = 0.0F;
    float prepre = 0.0F;
    const int items = std::scanf("%d%f%f", &count, &pre, &prepre);
    static_cast<void>(items);
    const float total = sum_crops(count);
    const auto net = static_cast<float>(static_cast<double>(total) - cropcost::rain_average(pre, prepre));
    std::printf("cost=%d\n", cropcost::compute_cost(net));
    return 0;
}
