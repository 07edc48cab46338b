#include <gtest/gtest.h>

#include "crop_prompt.h"
#include "dialogue_support.h"

namespace {

using cropcost::testing_support::crop_prompt;

TEST(CropPrompt, CountsUpThroughEveryCarry) {
    cropcost::CropPrompt prompt;
    for (long ordinal = 1; ordinal <= 100'001; ++ordinal) {
        ASSERT_EQ(prompt.text(), crop_prompt(ordinal));
        prompt.next();
    }
}

}  // namespace
