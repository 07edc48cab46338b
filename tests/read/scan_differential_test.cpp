// The reader against the C library's scanf and strtof, on inputs generated
// from the grammar where glibc keeps to the C standard. Known departures,
// left out of the generated inputs and pinned by the tables in scan_test.cpp:
// glibc takes "1e" and "1e+" as the number 1, stops NAN(chars) after "NAN",
// and glibc 2.36 rounds some hexadecimal subnormals (0x1.000001p-150) to zero.
// WASI's C library, musl's, drops the sign of "-nan", which the test puts back.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "read/scan.h"
#include "scan_support.h"

namespace {

using cropcost::testing_support::same_float;
using cropcost::testing_support::scan_text;

class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool coin() { return below(2) == 0; }

    std::string digits(int min_count, int max_count, const char* alphabet, int alphabet_size) {
        std::string text;
        const int count = min_count + below(max_count - min_count + 1);
        for (int i = 0; i < count; ++i) {
            text.push_back(alphabet[below(alphabet_size)]);
        }
        return text;
    }
    std::string decimal_digits(int min_count, int max_count) {
        return digits(min_count, max_count, "0123456789", 10);
    }
    std::string hex_digits(int min_count, int max_count) {
        return digits(min_count, max_count, "0123456789abcdefABCDEF", 22);
    }
    std::string sign() {
        const int pick = below(3);
        return pick == 0 ? "" : pick == 1 ? "+" : "-";
    }
    std::string mixed_case(std::string word) {
        for (auto& c : word) {
            if (coin()) {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return word;
    }
    std::string space() {
        static const char* const spaces[] = {"", " ", "\n", "\t", "\v\f", "  \r\n"};
        return spaces[below(6)];
    }
    // Ends an item without being part of it.
    std::string separator() {
        static const char* const separators[] = {",", ";", "]", "x"};
        return coin() ? separators[below(4)] : space() + " ";
    }

    // A matching sequence for %f, and whether it is hexadecimal.
    std::pair<std::string, bool> float_item() {
        switch (below(6)) {
            case 0:
                return {sign() + mixed_case(coin() ? "inf" : "infinity"), false};
            case 1:
                return {sign() + mixed_case("nan"), false};
            case 2: {
                std::string text = sign();
                text += coin() ? "0x" : "0X";
                if (coin()) {
                    text += hex_digits(1, 12);
                    text += '.';
                    text += hex_digits(0, 12);
                } else {
                    text += '.';
                    text += hex_digits(1, 12);
                }
                append_exponent(text, coin() ? 'p' : 'P');
                return {text, true};
            }
            default: {
                std::string text = sign();
                const int shape = below(3);
                if (shape != 2) {
                    text += decimal_digits(1, 25);
                }
                if (shape != 0) {
                    text += '.';
                    text += decimal_digits(shape == 2 ? 1 : 0, 25);
                }
                append_exponent(text, coin() ? 'e' : 'E');
                return {text, false};
            }
        }
    }

private:
    // Half the time: the marker, an optional sign and up to three digits.
    void append_exponent(std::string& text, char marker) {
        if (coin()) {
            text += marker;
            text += sign();
            text += decimal_digits(1, 3);
        }
    }

    std::mt19937 random_;
};

TEST(ScanDifferential, FloatItemsMatchSscanf) {
    Generator generate(20261215);
    int compared = 0;
    for (int i = 0; i < 200'000; ++i) {
        const auto [item, hex] = generate.float_item();
        const std::string text = generate.space() + item + generate.separator() + "7";
        float theirs = 0;
        int consumed = -1;
        ASSERT_EQ(std::sscanf(text.c_str(), "%f%n", &theirs, &consumed), 1) << text;
#if defined(__wasi__)
        // musl's scanf, in WASI's C library, drops the sign of "-nan", which
        // the C standard (and glibc) keeps.
        if (std::isnan(theirs) && item.front() == '-') {
            theirs = -theirs;
        }
#endif
        const auto ours = scan_text(text, cropcost::scan_float, 0.0F);
        if (hex && std::fabs(theirs) < FLT_MIN && std::fabs(ours.value) < FLT_MIN) {
            continue;  // glibc's hexadecimal subnormal rounding, see above
        }
        ++compared;
        ASSERT_TRUE(ours.matched) << text;
        ASSERT_TRUE(same_float(ours.value, theirs)) << text;
        ASSERT_EQ(text.size() - ours.rest.size(), static_cast<std::size_t>(consumed)) << text;
    }
    EXPECT_GT(compared, 150'000);
}

TEST(ScanDifferential, IntItemsMatchSscanf) {
    Generator generate(42);
    for (int i = 0; i < 100'000; ++i) {
        // Within int32, where scanf's behaviour is defined.
        const std::string text =
            generate.space() + generate.sign() + generate.decimal_digits(1, 9) + generate.separator() + "1";
        int theirs = 0;
        int consumed = -1;
        ASSERT_EQ(std::sscanf(text.c_str(), "%d%n", &theirs, &consumed), 1) << text;
        const auto ours = scan_text(text, cropcost::scan_int, std::int32_t{0});
        ASSERT_TRUE(ours.matched) << text;
        ASSERT_EQ(ours.value, theirs) << text;
        ASSERT_EQ(text.size() - ours.rest.size(), static_cast<std::size_t>(consumed)) << text;
    }
}

TEST(ScanDifferential, NonNumbersFailLikeSscanf) {
    for (const char* text : {"x", "a1", "b", "?", ")", "e5", "p1", "_", "\x80", "\xff"}) {
        float value = 0;
        int size = 0;
        EXPECT_EQ(std::sscanf(text, "%f", &value), 0) << text;
        EXPECT_EQ(std::sscanf(text, "%d", &size), 0) << text;
        EXPECT_FALSE(scan_text(text, cropcost::scan_float, 0.0F).matched) << text;
        EXPECT_FALSE(scan_text(text, cropcost::scan_int, std::int32_t{0}).matched) << text;
    }
}

// Long decimal numerals at, just above and just below the midpoint between
// two adjacent floats: only the far digits decide the rounding, so these
// exercise the digits the reader folds away. Each must round the way its
// place says, and as strtof rounds it.
TEST(ScanDifferential, LongNumeralsNearMidpointsMatchStrtof) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> bits(0, 0x7f7ffffe);  // finite, below FLT_MAX
    const std::string far_zeros(300, '0');
    const std::string far_nines(300, '9');
    for (int i = 0; i < 5'000; ++i) {
        const auto low = std::bit_cast<float>(bits(random));
        const float high = std::nextafter(low, INFINITY);
        const float even = (std::bit_cast<std::uint32_t>(low) & 1U) == 0 ? low : high;
        // Exact in double: two adjacent floats and their mean need 25 bits.
        const double midpoint = (static_cast<double>(low) + static_cast<double>(high)) / 2;
        // At most 113 significant digits; trailing zeros show that all are there.
        char exact[256];
        std::snprintf(exact, sizeof exact, "%.150e", midpoint);
        std::string mantissa(exact, std::strchr(exact, 'e'));
        const std::string exponent(std::strchr(exact, 'e'));
        ASSERT_EQ(mantissa.back(), '0') << exact;
        mantissa.erase(mantissa.find_last_not_of('0') + 1);

        // Just below: the last nonzero digit one less, then nines. Midpoints
        // from 2^24 up are integers and need not end in 5.
        std::string below = mantissa;
        const std::size_t last = below.find_last_not_of("0.");
        below[last] = static_cast<char>(below[last] - 1);
        const struct {
            std::string text;
            float want;
        } variants[] = {
            {mantissa + exponent, even},
            {mantissa + far_zeros + "1" + exponent, high},
            {below + far_nines + exponent, low},
        };
        for (const auto& variant : variants) {
            SCOPED_TRACE(variant.text);
            const auto ours = scan_text(variant.text, cropcost::scan_float, 0.0F);
            ASSERT_TRUE(ours.matched);
            ASSERT_TRUE(same_float(ours.value, variant.want));
            ASSERT_TRUE(same_float(std::strtof(variant.text.c_str(), nullptr), variant.want));
            ASSERT_EQ(ours.rest, "");
        }
    }
}

}  // namespace
