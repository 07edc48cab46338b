#include <gtest/gtest.h>

#include <string>

#include "crop_prompt.h"

namespace {

std::string prompt_for(int ordinal) {
    return "enter size and kind (a=apple,b=banana) of crop no. " + std::to_string(ordinal) + "\n";
}

TEST(CropPrompt, CountsUpThroughEveryCarry) {
    cropcost::CropPrompt prompt;
    for (int ordinal = 1; ordinal <= 100'001; ++ordinal) {
        ASSERT_EQ(prompt.text(), prompt_for(ordinal));
        prompt.next();
    }
}

}  // namespace
