// The reader's scanf directives: grammar, failures and what they consume,
// saturation, overflow and underflow, and numerals of any length.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "input.h"
#include "scan.h"
#include "scan_support.h"

namespace {

using cropcost::Input;
using cropcost::testing_support::rest_of;
using cropcost::testing_support::same_float;
using cropcost::testing_support::scan_text;

// Starting value handed in with each integer read, so that a failed directive which wrote to its
// target anyway would show. No successful row expects 12345, nor does a successful float row
// expect 1234.5, so a match that stored nothing would show too.
constexpr std::int32_t untouched_int = 12345;
constexpr float untouched_float = 1234.5F;
constexpr float inf = std::numeric_limits<float>::infinity();

struct IntCase {
    const char* text;
    bool matched;
    std::int32_t value;  // untouched_int when the directive fails
    // Checked on failure as well as on success, because failures differ in what they consume: "+a"
    // and "a" both fail and both leave "a", but the first has lost its sign.
    const char* rest;
};

TEST(ScanInt, GrammarFailuresAndSaturation) {
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    // The directive is decimal, so "0x10" stops after its zero and leaves "x10". 2147483648 is one
    // past the maximum and clamps to it, while -2147483648 is exactly the minimum: its magnitude
    // does not fit a positive int32, which makes it the edge to watch when changing how digits
    // accumulate. White space goes before the number is tried, so "   " fails with nothing left.
    const IntCase cases[] = {
        {"42", true, 42, ""},
        {" \t\n\v\f\r-7x", true, -7, "x"},
        {"+0", true, 0, ""},
        {"-0009 ", true, -9, " "},
        {"5.5", true, 5, ".5"},
        {"0x10", true, 0, "x10"},
        {"12a", true, 12, "a"},
        // A lone sign is a prefix of a number: consumed, and the read fails.
        {"-", false, untouched_int, ""},
        {"+a", false, untouched_int, "a"},
        {"- 1", false, untouched_int, " 1"},
        // Nothing that can start a number: nothing consumed.
        {"a", false, untouched_int, "a"},
        {".5", false, untouched_int, ".5"},
        {"", false, untouched_int, ""},
        {"   ", false, untouched_int, ""},
        // The int32 limits, and saturation beyond them.
        {"2147483647", true, max, ""},
        {"2147483648", true, max, ""},
        {"-2147483648", true, min, ""},
        {"-2147483649", true, min, ""},
        {"99999999999999999999999999999", true, max, ""},
        {"-99999999999999999999999999999", true, min, ""},
        {"00000000000000000000000000042", true, 42, ""},
    };
    for (const auto& c : cases) {
        // Every row fails at the same source lines, so the trace is what tells which text was
        // being read.
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        const auto got = scan_text(c.text, cropcost::scan_int, untouched_int);
        EXPECT_EQ(got.matched, c.matched);
        EXPECT_EQ(got.value, c.value);
        EXPECT_EQ(got.rest, c.rest);
    }
}

struct FloatCase {
    const char* text;
    bool matched;
    float value;  // untouched_float when the directive fails
    const char* rest;
};

// Shared by the float tables, which differ in length. The range is half open: `last` points past
// the final row and is never dereferenced.
void check_float_cases(const FloatCase* first, const FloatCase* last) {
    for (const auto* c = first; c != last; ++c) {
        SCOPED_TRACE(testing::Message() << '"' << c->text << '"');
        const auto got = scan_text(c->text, cropcost::scan_float, untouched_float);
        EXPECT_EQ(got.matched, c->matched);
        // Plain == would not do here: NaN is unequal to itself, and -0.0F equals 0.0F, so the "-0"
        // row could not detect a lost sign.
        EXPECT_TRUE(same_float(got.value, c->value));
        EXPECT_EQ(got.rest, c->rest);
    }
}

TEST(ScanFloat, DecimalGrammar) {
    // A failed exponent does not fall back to the digits before it: "1e+x" loses "1e+" and fails,
    // where strtof would return 1 and leave "e+x". In the last row the literals are split because
    // a hex escape takes every hex digit that follows, so "\x851" would be one escape instead of
    // the byte 0x85 and a '1'.
    const FloatCase cases[] = {
        {"1.5", true, 1.5F, ""},
        {" \t\n\v\f\r-2.25x", true, -2.25F, "x"},
        {"+.5", true, 0.5F, ""},
        {"5.", true, 5.0F, ""},
        {"0", true, 0.0F, ""},
        {"-0", true, -0.0F, ""},
        {"0y", true, 0.0F, "y"},
        {"00012", true, 12.0F, ""},
        {"1.5.3", true, 1.5F, ".3"},
        {"1e5", true, 1e5F, ""},
        {"1E+2,", true, 100.0F, ","},
        {"2.5e-1", true, 0.25F, ""},
        {"7.7", true, 7.7F, ""},
        {"0.3", true, 0.3F, ""},
        {"1d", true, 1.0F, "d"},
        // Prefixes of a number that are not numbers: consumed, then the read fails.
        {".", false, untouched_float, ""},
        {".e1", false, untouched_float, "e1"},
        {"-", false, untouched_float, ""},
        {"+x", false, untouched_float, "x"},
        {"1e", false, untouched_float, ""},
        {"1e+", false, untouched_float, ""},
        {"1e+x", false, untouched_float, "x"},
        {"1ex", false, untouched_float, "x"},
        {"1.e-", false, untouched_float, ""},
        // Nothing that can start a number.
        {"x", false, untouched_float, "x"},
        {"", false, untouched_float, ""},
        {"\x85"
         "1",
         false, untouched_float,
         "\x85"
         "1"},
    };
    check_float_cases(std::begin(cases), std::end(cases));
}

TEST(ScanFloat, HexadecimalGrammar) {
    // Worked values: 0X1.8P1 is 1.5 * 2 = 3, and 0xAbC is 10 * 256 + 11 * 16 + 12 = 2748. The
    // smallest subnormal is 2^-149, so 2^-151 is a quarter of it and rounds to zero.
    const FloatCase cases[] = {
        {"0x1p3", true, 8.0F, ""},
        {"0X1.8P1", true, 3.0F, ""},
        {"-0x.8", true, -0.5F, ""},
        {"0x1", true, 1.0F, ""},
        {"0xAbC", true, 2748.0F, ""},
        {"0x1p-2z", true, 0.25F, "z"},
        {"0x1.fffffep127", true, std::numeric_limits<float>::max(), ""},
        {"0x1p-149", true, std::numeric_limits<float>::denorm_min(), ""},
        {"0x1p128", true, inf, ""},
        {"0x1p-151", true, 0.0F, ""},
        // Just above half the smallest subnormal: rounds up, not to zero.
        {"0x1.000001p-150", true, std::numeric_limits<float>::denorm_min(), ""},
        {"0x1p", false, untouched_float, ""},
        {"0x1p+g", false, untouched_float, "g"},
        {"0x", false, untouched_float, ""},
        {"0xg", false, untouched_float, "g"},
        {"0x.g", false, untouched_float, "g"},
        {"0x.p1", false, untouched_float, "p1"},
    };
    check_float_cases(std::begin(cases), std::end(cases));
}

TEST(ScanFloat, InfinityAndNan) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // After "inf" another 'i' can only continue towards "infinity", so it is taken and "infix"
    // fails at the 'x', whereas "infx" stops in time and matches. Likewise "nan(ab c)" has
    // consumed "nan(ab" when the space ends it.
    const FloatCase cases[] = {
        {"inf", true, inf, ""},
        {"INF", true, inf, ""},
        {"-Infinity", true, -inf, ""},
        {"infx", true, inf, "x"},
        {"infinityx", true, inf, "x"},
        {"nan", true, nan, ""},
        {"-NaN", true, -nan, ""},
        {"nanx", true, nan, "x"},
        {"NaN(abc_12)", true, nan, ""},
        {"nan()", true, nan, ""},
        {"nan()x", true, nan, "x"},
        // "infi" and "nan(" are prefixes of longer matching sequences.
        {"infix", false, untouched_float, "x"},
        {"infinit", false, untouched_float, ""},
        {"in", false, untouched_float, ""},
        {"ix", false, untouched_float, "x"},
        {"na", false, untouched_float, ""},
        {"nan(", false, untouched_float, ""},
        {"nan(ab c)", false, untouched_float, " c)"},
        {"nan(x", false, untouched_float, ""},
    };
    check_float_cases(std::begin(cases), std::end(cases));
}

TEST(ScanFloat, RoundsCorrectlyAndSaturatesLikeStrtof) {
    // From 2^24 = 16777216 floats are 2 apart, so 16777217 is a tie and goes down to the even
    // neighbour, while 16777219 goes up to 16777220. Rounding to double first would drop the
    // 0.000000001 and turn the third row back into a tie. The longest exponents overflow even 64
    // bits, and a zero numeral must stay zero whatever its exponent.
    const FloatCase cases[] = {
        // Halfway cases round to even; anything past halfway rounds up.
        {"16777217", true, 16777216.0F, ""},
        {"16777219", true, 16777220.0F, ""},
        {"16777217.000000001", true, 16777218.0F, ""},
        {"3.4028235e38", true, std::numeric_limits<float>::max(), ""},
        {"3.5e38", true, inf, ""},
        {"-1e39", true, -inf, ""},
        {"1e-45", true, std::numeric_limits<float>::denorm_min(), ""},
        {"1e-50", true, 0.0F, ""},
        {"-1e-50", true, -0.0F, ""},
        {"1e99999999999999999999999", true, inf, ""},
        {"1e-99999999999999999999999", true, 0.0F, ""},
        {"0e999999999999", true, 0.0F, ""},
        {"0x1p99999999999999999999", true, inf, ""},
    };
    check_float_cases(std::begin(cases), std::end(cases));
}

struct LongCase {
    // Labels the trace in place of the text, which can exceed a million characters.
    const char* name;
    std::string text;
    float value;
};

TEST(ScanFloat, NumeralsOfAnyLength) {
    const std::string zeros(1'000'000, '0');
    // Digits that are not kept must still count towards the scale. In "0." + zeros + "15e1000001"
    // the 15 ends 1000002 places after the point, giving 15 * 10^-1 = 1.5. Each hex digit is worth
    // 4 binary places, so the million zeros and the final 1 are cancelled by p-4000004, leaving
    // 16777217 plus a trace that breaks the tie.
    const LongCase cases[] = {
        {"a million integer digits", "1" + zeros, inf},
        {"leading integer zeros", zeros + "2.5", 2.5F},
        {"leading fraction zeros", "0." + zeros + "1", 0.0F},
        {"exponent brings a tiny numeral back", "0." + zeros + "15e1000001", 1.5F},
        {"exponent brings a huge numeral back", "1" + zeros + "e-1000000", 1.0F},
        {"a far digit breaks a tie upwards", "16777217." + zeros + "1", 16777218.0F},
        {"far zeros keep a tie", "16777217." + zeros, 16777216.0F},
        {"hex digits past the kept ones", "0x1000001" + zeros + "1p-4000004", 16777218.0F},
        {"hex digits past the kept ones, tie", "0x1000001" + zeros + "p-4000000", 16777216.0F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = scan_text(c.text, cropcost::scan_float, untouched_float);
        EXPECT_TRUE(got.matched);
        EXPECT_TRUE(same_float(got.value, c.value));
        EXPECT_EQ(got.rest, "");
    }
}

TEST(ScanChar, TakesAnyOneByte) {
    // The NUL is built by count, since std::string("\0") would be empty. Space and newline are
    // here because this directive, unlike the numeric ones, must not skip white space.
    for (const std::string& text :
         {std::string("a"), std::string(1, '\0'), std::string("\xff"), std::string(" "), std::string("\n")}) {
        const auto got = scan_text(text + "z", cropcost::scan_char, 'q');
        EXPECT_TRUE(got.matched);
        EXPECT_EQ(got.value, text[0]);
        EXPECT_EQ(got.rest, "z");
    }
    // With no byte to take, the read fails and the starting 'q' survives.
    const auto at_end = scan_text("", cropcost::scan_char, 'q');
    EXPECT_FALSE(at_end.matched);
    EXPECT_EQ(at_end.value, 'q');
}

TEST(SkipSpace, SkipsTheCLocaleSpacesOnly) {
    // 0xa0 is a no-break space in Latin-1 but not a space in the C locale, so skipping must stop
    // there. The 'x' after it is not a hex digit and so ends the escape.
    Input in(" \t\n\v\f\r\xa0x");
    cropcost::skip_space(in);
    EXPECT_EQ(rest_of(in), "\xa0x");
}

}  // namespace
