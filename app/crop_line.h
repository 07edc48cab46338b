// The fast path of the crop loop: the line a batch is made of.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

#include "input.h"
#include "word_bytes.h"

namespace cropcost {

// Reads "%d %c" when the buffered bytes start with the previous line's end
// and a whole plain crop line: 1 to 4 decimal digits, one space, a kind byte
// above the space, a newline ("\n482 a\n"). It consumes exactly what the
// directives would (the first newline up to the kind, leaving the second)
// and sets both values; otherwise it consumes nothing and returns false, and
// the exact reader takes over. Nothing here can need a read, so output is
// flushed no differently. Why: the general reader goes byte by byte with a
// branch each, a loop exit per numeral that a processor mispredicts; here
// one 8-byte word is checked and converted with a single branch, taken when
// any byte differs from the plain shape (a sign, a tab, a CR, more digits or
// blanks, a line split across the buffer's end).
inline bool scan_plain_crop_line(Input& in, std::int32_t& size, char& kind) {
    const std::string_view window = in.buffered();
    constexpr std::size_t word_size = 8;
    if (window.size() < word_size) {
        return false;
    }
    const std::uint64_t word = word_bytes::load_little_endian(window.data());

    // 0x80 in each byte that is not '0'..'9': bytes at or above 0x80, below
    // '0', or above '9' (bytes 0..7F plus 0x50 or 0x46 stay below 0x100).
    constexpr std::uint64_t ones = 0x0101010101010101U;
    constexpr std::uint64_t high_bits = ones * 0x80U;
    const std::uint64_t low7 = word & (ones * 0x7FU);
    const std::uint64_t not_digit =
        (word | ~(low7 + ones * (0x80U - '0')) | (low7 + ones * (0x80U - '9' - 1))) & high_bits;
    // Byte 0 is the newline, so the digits are bytes 1..digits. The top bit
    // keeps the count at 7 or below without a test for zero.
    constexpr std::uint64_t top_bit = std::uint64_t{1} << 63U;
    const auto digits = static_cast<unsigned>(std::countr_zero((not_digit >> 8U) | top_bit)) / 8U;

    // Bytes after the digits. For 7 digits, too many anyway, the mask keeps
    // the shift below 64 (and puts the newline where the space must be).
    const std::uint64_t after = word >> (8U * ((digits + 1U) & 7U));
    const auto separator = static_cast<unsigned char>(after & 0xFFU);
    const auto kind_byte = static_cast<unsigned char>((after >> 8U) & 0xFFU);
    const auto line_end = static_cast<unsigned char>((after >> 16U) & 0xFFU);
    const bool plain =
        (word & 0xFFU) == '\n' && digits - 1U < 4U && separator == ' ' && kind_byte > ' ' && line_end == '\n';
    if (!plain) {
        return false;
    }
    // The digits right-aligned in four bytes (leading zero bytes are zero
    // digits), then pairs and the pair of pairs combined: "482" -> 0482.
    const std::uint32_t four = (static_cast<std::uint32_t>(word >> 8U) << (8U * (4U - digits))) & 0x0F0F0F0FU;
    const std::uint32_t pairs = (four * 10U + (four >> 8U)) & 0x00FF00FFU;
    size = static_cast<std::int32_t>((pairs * 100U + (pairs >> 16U)) & 0xFFFFU);
    kind = static_cast<char>(kind_byte);
    in.consume(digits + 3U);
    return true;
}

}  // namespace cropcost
