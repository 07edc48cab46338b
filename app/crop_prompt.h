// The numbered crop prompt, kept as text: the ordinal is incremented in place
// instead of being formatted anew for each of possibly millions of crops.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "word_bytes.h"

namespace cropcost {

class CropPrompt {
public:
    // The longest prompt, rounded up so that it can be copied as a block of
    // constant size.
    static constexpr std::size_t block_size = 64;
    using Block = char[block_size];

    // The prompt for crop `ordinal`, 1 to INT32_MAX.
    explicit CropPrompt(std::int32_t ordinal = 1);

    // "enter size and kind (a=apple,b=banana) of crop no. N\n"
    [[nodiscard]] std::string_view text() const { return {text_, length_}; }

    // text() followed by filler up to block_size bytes.
    [[nodiscard]] const Block& block() const { return text_; }

    // N + 1, for N below INT32_MAX. Inline: the crop loop's every pass.
    void next() {
        // The ordinal is an int32 count; NDEBUG builds, the hot loop's, drop this.
        assert(text().substr(lead.size()) != "2147483647\n");
        if (word_steps_left_ == 0) {
            next_by_bytes();
            return;
        }
        --word_steps_left_;
        // The eight bytes before the newline: the last digits, and for a short
        // ordinal the lead's tail, which has no '9'. A carry ends before the
        // first byte that is not a '9', and word_steps_left_ promises that
        // this is a digit. So "1299" -> "1300": each trailing '9' (a zero byte
        // after the XOR) drops by 9 to '0' and the byte before them rises by
        // one, with no branch per digit; a batch would otherwise mispredict the
        // carry about once in ten crops.
        char* const window = text_ + length_ - 1 - word_digits;
        std::uint64_t word = word_bytes::load_big_endian(window);
        constexpr std::uint64_t all_nines = 0x3939393939393939U;
        constexpr std::uint64_t all_nine_steps = 0x0909090909090909U;
        // The top bit only keeps the count below 64 without a test for zero;
        // a byte that is not a '9' comes before it.
        constexpr std::uint64_t top_bit = std::uint64_t{1} << 63U;
        const auto carry_bits = static_cast<unsigned>(std::countr_zero((word ^ all_nines) | top_bit)) & ~7U;
        const std::uint64_t carry = std::uint64_t{1} << carry_bits;
        word = word - ((carry - 1) & all_nine_steps) + carry;
        word_bytes::store_big_endian(window, word);
    }

private:
    static constexpr std::string_view lead = "enter size and kind (a=apple,b=banana) of crop no. ";
    static constexpr std::size_t max_ordinal_digits = 10;  // INT32_MAX
    static_assert(lead.size() + max_ordinal_digits + 1 <= block_size);
    static constexpr std::size_t word_digits = 8;
    static_assert(lead.size() >= word_digits);

    void next_by_bytes();
    void count_word_steps();

    Block text_ = {};
    std::size_t length_ = 0;
    // How many more increments stay inside the last eight bytes of digits
    // with no carry out of the ordinal's digits: next() then changes one
    // word. The others (to 10, 100, ..., and past 8 digits) go byte by byte.
    std::uint32_t word_steps_left_ = 0;
};

}  // namespace cropcost
