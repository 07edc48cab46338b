// The fast path of the crop loop: the line a batch is made of.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "io/input.h"
#include "read/word_bytes.h"

namespace cropcost {

namespace crop_line {

// The bytes the fast path reads at once, and the most a plain line consumes:
// its leading newline, four digits, the space and the kind.
constexpr std::size_t window_size = 8;
constexpr std::size_t longest_line = 7;

constexpr std::uint64_t ones = 0x0101010101010101U;
constexpr std::uint64_t high_bits = ones * 0x80U;

// What a plain line whose space is byte `space_at` (the table's index; the
// digits are bytes 1 to space_at - 1) fixes in the 8-byte window: byte 0 the
// newline, the space, a set high bit for the kind byte (see above_space),
// and the newline after the kind.
// Also how far to shift the digits left to right-align them in four bytes.
struct Shape {
    std::uint64_t mask;
    std::uint64_t bytes;
    unsigned digits_shift;
};

constexpr std::array<Shape, 8> shapes = [] {
    std::array<Shape, 8> table{};
    for (unsigned space_at = 0; space_at < table.size(); ++space_at) {
        const unsigned digits = space_at - 1;
        if (space_at < 2 || digits > 4) {
            table[space_at] = {0, 1, 0};  // matches no window
            continue;
        }
        const unsigned space = 8 * space_at;
        const unsigned kind = space + 8;
        const unsigned end = kind + 8;
        table[space_at] = {0xFFU | (std::uint64_t{0xFF} << space) | (std::uint64_t{0x80} << kind) |
                               (std::uint64_t{0xFF} << end),
                           '\n' | (std::uint64_t{' '} << space) | (std::uint64_t{0x80} << kind) |
                               (std::uint64_t{'\n'} << end),
                           8 * (4 - digits)};
    }
    return table;
}();

}  // namespace crop_line

// Reads "%d %c" when the bytes buffered for reading, from `next`, start with
// the previous line's end and a whole plain crop line: 1 to 4 decimal
// digits, one space, a kind byte above the space, a newline ("\n482 a\n").
// Returns how many bytes the directives would consume (the first newline up
// to the kind, leaving the second) and sets both values; otherwise returns 0
// and sets nothing, and the exact reader takes over. Nothing here can need a
// read, so output is flushed no differently. Why: the general reader goes
// byte by byte with a branch each, a loop exit per numeral that a processor
// mispredicts; here one 8-byte word is checked and converted with no branch
// on its digits: the two branches (a short window, a shape that is not
// plain) go the same way for every line of a batch. Lines that fall back: a
// sign, a tab, a CR, more digits or blanks, a line split across the buffer's
// end. Reads crop_line::window_size bytes at `next`: the caller makes sure
// that they are buffered.
inline std::size_t scan_plain_crop_line(const char* next, std::int32_t& size, char& kind) {
    using crop_line::high_bits;
    using crop_line::ones;
    const std::uint64_t word = word_bytes::load_little_endian(next);

    // Per byte, in its high bit: not '0'..'9' (at or above 0x80, below '0',
    // or above '9'). Only a byte at or above 0xB0, itself flagged, carries
    // into the next; before the digits there is only byte 0, which the shape
    // check below requires to be a newline.
    const std::uint64_t not_digit =
        (word | ~(word + ones * (0x80U - '0')) | (word + ones * (0x80U - '9' - 1))) & high_bits;
    // The word with the high bit also set in each byte above ' ': the
    // newlines and the space keep it clear, a kind byte must have it. A
    // carry comes only out of a byte at or above 0xA1, here only the kind,
    // and the newline after it is compared whole: a set high bit fails it.
    const std::uint64_t above_space = word | ((word + ones * (0x80U - ' ' - 1)) & high_bits);
    // Byte 0 is the newline, so the digits are bytes 1 up to the first byte
    // after it that is not a digit, which must be the space. The top bit
    // keeps its place at 7 or below without a test for zero.
    constexpr std::uint64_t top_bit = std::uint64_t{1} << 63U;
    constexpr std::uint64_t after_byte_0 = ~std::uint64_t{0xFF};
    // A size_t, so that the offsets from it below fold into addressing.
    const auto space_at =
        static_cast<std::size_t>(std::countr_zero((not_digit & after_byte_0) | top_bit)) / 8U;

    const crop_line::Shape& shape = crop_line::shapes[space_at];
    if ((above_space & shape.mask) != shape.bytes) {
        return 0;
    }
    // The digits right-aligned in four bytes (leading zero bytes are zero
    // digits): "482" -> 0 4 8 2. One multiply forms 10 x a digit + the next
    // in every byte, the odd bytes holding the two pairs (04, 82); another
    // forms 100 x the first pair + the second in the high half. No sum
    // reaches the next byte or half.
    const std::uint32_t four = (static_cast<std::uint32_t>(word >> 8U) << shape.digits_shift) & 0x0F0F0F0FU;
    const std::uint32_t pairs = ((four * (1U + (10U << 8U))) >> 8U) & 0x00FF00FFU;
    size = static_cast<std::int32_t>((pairs * ((100U << 16U) + 1U)) >> 16U);
    kind = next[space_at + 1U];  // one load, where taking it from the word is a shift and a move
    return space_at + 2U;
}

// The same on the bytes buffered for reading, which may be too few: then 0.
inline std::size_t scan_plain_crop_line(std::string_view buffered, std::int32_t& size, char& kind) {
    return buffered.size() < crop_line::window_size ? 0 : scan_plain_crop_line(buffered.data(), size, kind);
}

// The same on an Input, consuming what it reads; returns whether it read.
inline bool scan_plain_crop_line(Input& in, std::int32_t& size, char& kind) {
    const std::size_t length = scan_plain_crop_line(in.buffered(), size, kind);
    in.consume(length);
    return length != 0;
}

}  // namespace cropcost
