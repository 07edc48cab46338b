// The program against the textbook stdio version of the same dialogue on
// generated dialogues: where glibc's scanf keeps to the C standard, the two
// must write the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "dialogue_generator.h"
#include "program_runner.h"

namespace {

using cropcost::testing_support::run_program;

TEST(Oracle, GeneratedDialoguesMatchTheTextbookVersion) {
    int crop_prompts = 0;
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        const std::string input = cropcost::testing_support::varied_input(seed);
        const auto ours = run_program(input);
        const auto theirs = run_program(input, {.program = CROPCOST_TEXTBOOK});
        ASSERT_EQ(ours.exit_code, 0) << input;
        ASSERT_EQ(theirs.exit_code, 0) << input;
        ASSERT_EQ(ours.out, theirs.out) << "seed " << seed << ", input:\n" << input;
        for (std::size_t at = ours.out.find("crop no."); at != std::string::npos;
             at = ours.out.find("crop no.", at + 1)) {
            ++crop_prompts;
        }
    }
    // The generator must keep producing real dialogues, not just empty runs.
    EXPECT_GT(crop_prompts, 1000);
}

}  // namespace
