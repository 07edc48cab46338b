// The numbered crop prompt, kept as text: the ordinal is incremented in place
// instead of being formatted anew for each of possibly millions of crops.
#pragma once

#include <cstddef>
#include <string_view>

namespace cropcost {

class CropPrompt {
public:
    CropPrompt();

    // "enter size and kind (a=apple,b=banana) of crop no. N\n"
    [[nodiscard]] std::string_view text() const { return {text_, length_}; }

    // N + 1, for N below INT32_MAX.
    void next();

private:
    static constexpr std::string_view lead = "enter size and kind (a=apple,b=banana) of crop no. ";
    static constexpr std::size_t max_ordinal_digits = 10;  // INT32_MAX

    char text_[lead.size() + max_ordinal_digits + 1] = {};
    std::size_t length_;
};

}  // namespace cropcost
