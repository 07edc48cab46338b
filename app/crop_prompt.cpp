#include "crop_prompt.h"

#include <algorithm>
#include <cassert>
#include <charconv>

namespace cropcost {

CropPrompt::CropPrompt(std::int32_t ordinal) {
    assert(ordinal >= 1);
    char* const end = std::copy(lead.begin(), lead.end(), text_);
    char* const digits_end = std::to_chars(end, text_ + block_size, ordinal).ptr;
    *digits_end = '\n';
    length_ = static_cast<std::size_t>(digits_end + 1 - text_);
    count_word_steps();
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
    count_word_steps();
}

void CropPrompt::count_word_steps() {
    // Increments left until the last min(digits, 8) digits are all nines.
    const std::size_t digits = std::min(length_ - 1 - lead.size(), word_digits);
    std::uint32_t low = 0;
    std::uint32_t span = 1;
    for (const char* d = text_ + length_ - 1 - digits; d != text_ + length_ - 1; ++d) {
        low = low * 10 + static_cast<std::uint32_t>(*d - '0');
        span *= 10;
    }
    word_steps_left_ = span - 1 - low;
}

}  // namespace cropcost
