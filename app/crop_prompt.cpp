#include "crop_prompt.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

namespace cropcost {

CropPrompt::CropPrompt(std::int32_t ordinal) {
    assert(ordinal >= 0);
    char* const end = std::copy(lead.begin(), lead.end(), text_);
    // snprintf, not to_chars: libc++ keeps to_chars's digits in its shared
    // library, which the program would then load.
    const int written =
        std::snprintf(end, static_cast<std::size_t>(text_ + block_size - end), "%d\n", ordinal);
    length_ = static_cast<std::size_t>(end - text_ + written);
    count_table_steps();
}

void CropPrompt::next_by_bytes() {
    char* const first = text_ + lead.size();
    char* digit = text_ + length_ - 2;  // last digit, before the newline
    for (;;) {
        if (*digit != '9') {
            ++*digit;
            break;
        }
        *digit = '0';
        if (digit == first) {
            // All nines: one more digit, "99\n" -> "100\n".
            *first = '1';
            text_[length_ - 1] = '0';
            text_[length_] = '\n';
            ++length_;
            break;
        }
        --digit;
    }
    count_table_steps();
}

void CropPrompt::count_table_steps() {
    // Increments left until the last three digits are all nines.
    const std::size_t digits = length_ - 1 - lead.size();
    if (digits < table_digits) {
        table_steps_left_ = 0;
        return;
    }
    std::uint32_t low = 0;
    for (const char* d = text_ + length_ - 1 - table_digits; d != text_ + length_ - 1; ++d) {
        low = low * 10 + static_cast<std::uint32_t>(*d - '0');
    }
    table_steps_left_ = 999 - low;
}

}  // namespace cropcost
