// The numbered crop prompt, kept as text: the ordinal is incremented in place
// instead of being formatted anew for each of possibly millions of crops.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace cropcost {

class CropPrompt {
public:
    // The longest prompt, rounded up so that it can be copied as a block of
    // constant size.
    static constexpr std::size_t block_size = 64;
    using Block = char[block_size];

    // The prompt for crop `ordinal`, 1 to INT32_MAX, or 0 (no crop's) for a
    // loop that calls next() before each prompt it writes.
    explicit CropPrompt(std::int32_t ordinal = 1);

    // "enter size and kind (a=apple,b=banana) of crop no. N\n"
    [[nodiscard]] std::string_view text() const { return {text_, length_}; }

    // text() followed by filler up to block_size bytes.
    [[nodiscard]] const Block& block() const { return text_; }

    // N + 1, for N below INT32_MAX. Inline: the crop loop's every pass.
    void next() {
        // The ordinal is an int32 count; NDEBUG builds, the hot loop's, drop this.
        assert(text().substr(lead.size()) != "2147483647\n");
        if (table_steps_left_ == 0) {
            next_by_bytes();
            return;
        }
        // Only the last three digits change: they and the newline are one
        // 4-byte row of a table. A carry past them comes once in a thousand
        // crops, so the branch above is all but always predicted.
        --table_steps_left_;
        const LastDigitsLine& line = countdown_lines[table_steps_left_];
        std::memcpy(text_ + length_ - line.size(), line.data(), line.size());
    }

private:
    static constexpr std::string_view lead = "enter size and kind (a=apple,b=banana) of crop no. ";
    static constexpr std::size_t max_ordinal_digits = 10;  // INT32_MAX
    static_assert(lead.size() + max_ordinal_digits + 1 <= block_size);
    // The last three digits and the newline, "042\n".
    static constexpr std::size_t table_digits = 3;
    using LastDigitsLine = std::array<char, table_digits + 1>;
    // Row k: the line of last digits of 999 - k, so that the row to write
    // is the number of table steps left.
    static constexpr std::array<LastDigitsLine, 1000> countdown_lines = [] {
        std::array<LastDigitsLine, 1000> lines{};
        for (unsigned k = 0; k < lines.size(); ++k) {
            const unsigned last = 999 - k;
            lines[k] = {static_cast<char>('0' + last / 100), static_cast<char>('0' + last / 10 % 10),
                        static_cast<char>('0' + last % 10), '\n'};
        }
        return lines;
    }();

    void next_by_bytes();
    void count_table_steps();

    Block text_ = {};
    std::size_t length_ = 0;
    // How many more increments change only the last three digits, of an
    // ordinal of three digits or more: next() then writes one table row. The
    // others (the carries past them, and the ordinals below 100) go byte by byte.
    std::uint32_t table_steps_left_ = 0;
};

}  // namespace cropcost
