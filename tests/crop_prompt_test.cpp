#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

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

// Carries past the last three digits, which count in a table, up to a ninth
// and tenth digit; and from 0, where the crop loop starts.
TEST(CropPrompt, CountsUpThroughLongOrdinals) {
    const std::int32_t starts[] = {
        99'999'990,    100'000'000,   109'999'990, 199'999'990, 999'999'990, 1'000'000'000, 1'099'999'990,
        1'999'999'990, 2'147'483'630, 0,           9,           99,          9'999'999,     99'999'999};
    for (const std::int32_t start : starts) {
        cropcost::CropPrompt prompt(start);
        const std::int64_t last = std::min<std::int64_t>(start + std::int64_t{19}, 2'147'483'647);
        for (std::int64_t ordinal = start; ordinal <= last; ++ordinal) {
            ASSERT_EQ(prompt.text(), crop_prompt(static_cast<long>(ordinal)));
            if (ordinal < last) {
                prompt.next();
            }
        }
    }
}

}  // namespace
