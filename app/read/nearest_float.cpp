#include "read/nearest_float.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <system_error>

namespace cropcost {

namespace {

// strtof rounds decimals correctly in glibc, musl and the BSDs' C libraries,
// and is part of the C library the program loads anyway; from_chars for float
// would load the C++ runtime. mingw-w64's strtof rounds some subnormals
// wrongly (3 x 2^-150 to 2^-126 instead of 2^-148), so Windows, where the
// program links everything statically, uses from_chars.
#if defined(CROPCOST_FLOAT_VIA_FROM_CHARS)

float float_from_text(const char* first, const char* last, int exponent) {
    float value = 0.0F;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone where strtof gives infinity or
        // zero. The text is 0.DIGITS x 10^exponent with a nonzero first digit,
        // in [0.1, 1) x 10^exponent: at least 1 when exponent > 0, so an
        // overflow, and below 1 otherwise, so an underflow.
        return exponent > 0 ? std::numeric_limits<float>::infinity() : 0.0F;
    }
    return value;
}

#else

float float_from_text(const char* first, const char* /*last*/, int /*exponent*/) {
    // Out of range, strtof returns HUGE_VALF (infinity) or, where the C
    // library rounds decimals correctly as glibc does, the nearest subnormal
    // or zero, and sets errno; the reader reports no range errors, so errno
    // is left as it was. The program never leaves the "C" locale, so the
    // decimal point is '.'.
    const int saved_errno = errno;
    const float value = std::strtof(first, nullptr);
    errno = saved_errno;
    return value;
}

#endif

}  // namespace

float nearest_float_decimal(const SignificantDigits& digits, int exponent) {
    if (digits.empty()) {
        return 0.0F;
    }
    // "0.", the digits, the sticky digit, 'e', the exponent and a NUL.
    char text[SignificantDigits::kept_digits + 24];
    char* out = text;
    *out++ = '0';
    *out++ = '.';
    for (const unsigned char digit : digits.kept()) {
        *out++ = static_cast<char>('0' + digit);
    }
    if (digits.sticky()) {
        *out++ = '1';
    }
    out += std::snprintf(out, static_cast<std::size_t>(std::end(text) - out), "e%d", exponent);
    return float_from_text(text, out, exponent);
}

// A hexadecimal significand is an exact binary fraction, so rounding it is
// integer work: the bits a float keeps, the next bit, whether any later bit
// is set, then one exact scaling. Every build runs this same code, so all
// agree, whatever their C library does (glibc 2.36's strtof rounds some
// hexadecimal subnormals wrongly).
float nearest_float_hex(const SignificantDigits& digits, int exponent) {
    const auto kept = digits.kept();
    if (kept.empty()) {
        return 0.0F;
    }
    // Up to 15 digits in one word; when more follow, the word holds at least
    // 57 significant bits, more than the 24 a float keeps plus the round bit,
    // so later digits only count as nonzero or not.
    constexpr std::size_t word_digits = 15;
    const std::size_t in_word = std::min(kept.size(), word_digits);
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < in_word; ++i) {
        bits = bits << 4U | kept[i];
    }
    bool sticky = digits.sticky() || std::any_of(kept.begin() + static_cast<std::ptrdiff_t>(in_word),
                                                 kept.end(), [](unsigned char d) { return d != 0; });

    // Leading one at bit 62: value = bits x 2^(top - 62), in [2^top, 2^(top + 1)).
    const int shift = std::countl_zero(bits) - 1;
    bits <<= static_cast<unsigned>(shift);
    const int top = exponent - 4 * static_cast<int>(in_word) - shift + 62;

    // A normal float keeps 24 bits; below 2^-126 the spacing stays that of
    // the smallest subnormal, 2^-149, so fewer bits remain.
    constexpr int precision = std::numeric_limits<float>::digits;
    constexpr int lowest_bit = std::numeric_limits<float>::min_exponent - precision;
    const int kept_bits = std::min(precision, top - lowest_bit + 1);
    if (kept_bits < 0) {
        return 0.0F;  // below half the smallest subnormal
    }
    const auto dropped = static_cast<unsigned>(63 - kept_bits);  // 39 to 63
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    std::uint64_t rounded = bits >> dropped;
    sticky = sticky || (bits & (half - 1)) != 0;
    if ((bits & half) != 0 && (sticky || (rounded & 1U) != 0)) {
        ++rounded;  // past the midpoint, or on it with an odd last bit
    }
    // The result is rounded x 2^scale: rounded is at most 2^24, which a float
    // holds, and scale is at least -149, so once overflow is ruled out the
    // value is a float, and a power-of-two scaling gives it exactly.
    const int scale = top - kept_bits + 1;
    if (static_cast<int>(std::bit_width(rounded)) + scale > std::numeric_limits<float>::max_exponent) {
        return std::numeric_limits<float>::infinity();
    }
    return scale_by_power_of_two(static_cast<std::uint32_t>(rounded), scale);
}

}  // namespace cropcost
