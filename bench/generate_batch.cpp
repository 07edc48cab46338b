// Writes seeded dialogue input to standard output: a batch of crops for
// timing by hand, or one varied dialogue, the kind the tests check the
// program with, for feeding the same dialogue to several builds.
//   cropcost_generate_batch [CROPS [SEED]] > in.txt
//   cropcost_generate_batch --varied SEED > dialogue.txt
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "arguments.h"
#include "dialogue_generator.h"

namespace {

constexpr const char* usage =
    "usage: cropcost_generate_batch [CROPS [SEED]]\n"
    "       cropcost_generate_batch --varied SEED\n"
    "  CROPS 0 to 2147483647 (default 1000000), SEED 0 to 4294967295 (default 2026)\n";

std::int32_t crops(const char* text) {
    return cropcost::bench::number_or_usage<std::int32_t>(text, 0, std::numeric_limits<std::int32_t>::max(),
                                                          usage);
}

std::uint32_t seed(const char* text) {
    return cropcost::bench::number_or_usage<std::uint32_t>(text, 0, std::numeric_limits<std::uint32_t>::max(),
                                                           usage);
}

std::string dialogue(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--varied") {
        if (argc != 3) {
            cropcost::bench::exit_with_usage(usage);
        }
        return cropcost::testing_support::varied_input(seed(argv[2]));
    }
    if (argc > 3) {
        cropcost::bench::exit_with_usage(usage);
    }
    return cropcost::testing_support::batch_input(argc > 1 ? crops(argv[1]) : 1'000'000,
                                                  argc > 2 ? seed(argv[2]) : 2026);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string text = dialogue(argc, argv);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::perror("cropcost_generate_batch: write error");
        return 1;
    }
    return 0;
}
