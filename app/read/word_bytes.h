// Eight bytes of text as one 64-bit word, in a byte order fixed by the
// function rather than by the machine, so that word arithmetic on text gives
// the same result on every system.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace cropcost::word_bytes {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "the byte order must be little- or big-endian");

// The bytes in the other order; compilers turn this into one instruction.
constexpr std::uint64_t reversed(std::uint64_t word) {
    word = ((word & 0x00FF00FF00FF00FFU) << 8U) | ((word >> 8U) & 0x00FF00FF00FF00FFU);
    word = ((word & 0x0000FFFF0000FFFFU) << 16U) | ((word >> 16U) & 0x0000FFFF0000FFFFU);
    return (word << 32U) | (word >> 32U);
}

// bytes[0] in the low 8 bits, bytes[7] in the high 8.
inline std::uint64_t load_little_endian(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return std::endian::native == std::endian::little ? word : reversed(word);
}

// bytes[0] in the high 8 bits, bytes[7] in the low 8: the order of digits in
// a numeral, so that a carry runs from the last digit toward the first.
inline std::uint64_t load_big_endian(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return std::endian::native == std::endian::big ? word : reversed(word);
}

inline void store_big_endian(char* bytes, std::uint64_t word) {
    word = std::endian::native == std::endian::big ? word : reversed(word);
    std::memcpy(bytes, &word, sizeof word);
}

}  // namespace cropcost::word_bytes
