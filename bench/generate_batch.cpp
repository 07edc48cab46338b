// Writes a seeded batch of crops to standard output, for timing by hand:
//   cropcost_generate_batch [CROPS [SEED]] > in.txt
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogue_generator.h"

int main(int argc, char** argv) {
    const long crops = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1'000'000;
    const auto seed = static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2026);
    if (crops < 0 || crops > 2'147'483'647) {
        std::fprintf(stderr, "cropcost_generate_batch: crops must be 0 to 2147483647\n");
        return 2;
    }
    const std::string text = cropcost::testing_support::batch_input(static_cast<std::int32_t>(crops), seed);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::perror("cropcost_generate_batch: write error");
        return 1;
    }
    return 0;
}
