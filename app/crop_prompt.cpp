#include "crop_prompt.h"

#include <algorithm>
#include <cassert>

namespace cropcost {

CropPrompt::CropPrompt() : length_(lead.size() + 2) {
    std::copy(lead.begin(), lead.end(), text_);
    text_[lead.size()] = '1';
    text_[lead.size() + 1] = '\n';
}

void CropPrompt::next() {
    // The ordinal is an int32 count; NDEBUG builds, the hot loop's, drop this.
    assert(text().substr(lead.size()) != "2147483647\n");
    char* const first = text_ + lead.size();
    char* digit = text_ + length_ - 2;  // last digit, before the newline
    for (;;) {
        if (*digit != '9') {
            ++*digit;
            return;
        }
        *digit = '0';
        if (digit == first) {
            break;
        }
        --digit;
    }
    // All nines: one more digit, "99\n" -> "100\n".
    *first = '1';
    text_[length_ - 1] = '0';
    text_[length_] = '\n';
    ++length_;
}

}  // namespace cropcost
