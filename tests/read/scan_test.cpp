// The reader's scanf directives: grammar, failures and what they consume,
// saturation, overflow and underflow, and numerals of any length.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "io/input.h"
#include "read/scan.h"
#include "scan_support.h"

namespace {

using cropcost::Input;
using cropcost::testing_support::rest_of;
using cropcost::testing_support::same_float;
using cropcost::testing_support::scan_text;

// Sentinels that the targets hold before a read. A row for a failing read expects its sentinel
// back, so a directive that stores a partial result before it fails is caught. The two numbers
// must stay out of the values that matching rows expect; otherwise a read that reports success but
// stores nothing could pass.
constexpr std::int32_t untouched_int = 12345;
constexpr float untouched_float = 1234.5F;
constexpr float inf = std::numeric_limits<float>::infinity();
// 0x1.fffffep127. The next step up would be 2^128, which a float cannot hold, so rounding past the
// midpoint between the two gives infinity.
constexpr float max_float = std::numeric_limits<float>::max();
// For floating types min() is the smallest positive normal value, 2^-126, not the most negative
// one. Below it the spacing stays fixed and precision is lost bit by bit.
constexpr float min_normal = std::numeric_limits<float>::min();
// 2^-149, which is also the distance between neighbouring subnormals. The tables therefore write
// the next values up as 2 * min_subnormal and 4 * min_subnormal.
constexpr float min_subnormal = std::numeric_limits<float>::denorm_min();

// One row of input and outcome. `rest` is the unread remainder, so a row pins how much a failed
// read consumes as well as whether it fails. The text ends at its first NUL, so a NUL byte cannot
// be tested through this table.
struct IntCase {
    const char* text;
    bool matched;
    std::int32_t value;  // untouched_int when the directive fails
    const char* rest;
};

// Runs %d on its own over grammar, failure and range. White space is skipped ahead of the sign but
// not after it: "- 1" loses the minus, fails and leaves " 1". The base is ten, so "0x10" reads 0
// and leaves "x10".
TEST(ScanInt, GrammarFailuresAndSaturation) {
    // The two limits differ in magnitude by one. 2147483648 saturates when positive but is exact
    // when negative, so clamping the magnitude before applying the sign would turn "-2147483648"
    // into -2147483647. Saturation goes by value, not by digit count: a long run of zeros ahead of
    // 42 still reads 42.
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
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
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        // The third argument is what the target holds before the read, so the value check below
        // also covers rows that must leave it alone.
        const auto got = scan_text(c.text, cropcost::scan_int, untouched_int);
        EXPECT_EQ(got.matched, c.matched);
        EXPECT_EQ(got.value, c.value);
        EXPECT_EQ(got.rest, c.rest);
    }
}

// The float counterpart of IntCase. Expected values are float constants, so a row demands one
// exact result, not one within a tolerance.
struct FloatCase {
    const char* text;
    bool matched;
    float value;  // untouched_float when the directive fails
    const char* rest;
};

// Checks the half-open range [first, last), which lets tables of different lengths share one loop.
// It uses EXPECT, so a bad row does not hide the rows after it. Failures from all the tables are
// reported at the same lines here, and the trace with the row's text tells them apart.
void check_float_cases(const FloatCase* first, const FloatCase* last) {
    for (const auto* c = first; c != last; ++c) {
        SCOPED_TRACE(testing::Message() << '"' << c->text << '"');
        const auto got = scan_text(c->text, cropcost::scan_float, untouched_float);
        EXPECT_EQ(got.matched, c->matched);
        // A plain == would not do: NaN compares unequal to itself, which would fail the NaN rows,
        // and -0.0 equals 0.0, which would hide a lost sign.
        EXPECT_TRUE(same_float(got.value, c->value));
        EXPECT_EQ(got.rest, c->rest);
    }
}

// A byte that could continue the number is consumed before it is known whether the number
// completes. "1d" matches as 1 because 'd' continues nothing, while "1ex" has already given up its
// 'e' and fails with "x" left, not falling back to 1. The literal "\x85" "1" is split because a
// hexadecimal escape takes in all the hex digits that follow it.
TEST(ScanFloat, DecimalGrammar) {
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

// The prefix commits the read: "0y" in the decimal table matches as 0, but "0xg" fails, since the
// 'x' is already consumed when no hex digit follows. The exponent is a power of two written in
// decimal, so 0X1.8P1 is 1.5 x 2 = 3.
TEST(ScanFloat, HexadecimalGrammar) {
    const FloatCase cases[] = {
        {"0x1p3", true, 8.0F, ""},
        {"0X1.8P1", true, 3.0F, ""},
        {"-0x.8", true, -0.5F, ""},
        {"0x1", true, 1.0F, ""},
        {"0xAbC", true, 2748.0F, ""},
        {"0x1p-2z", true, 0.25F, "z"},
        {"0x1.fffffep127", true, max_float, ""},
        {"0x1p-149", true, min_subnormal, ""},
        {"0x1p128", true, inf, ""},
        {"0x1p-151", true, 0.0F, ""},
        // Just above half the smallest subnormal: rounds up, not to zero.
        {"0x1.000001p-150", true, min_subnormal, ""},
        {"0x1p", false, untouched_float, ""},
        {"0x1p+g", false, untouched_float, "g"},
        {"0x", false, untouched_float, ""},
        {"0xg", false, untouched_float, "g"},
        {"0x.g", false, untouched_float, "g"},
        {"0x.p1", false, untouched_float, "p1"},
    };
    check_float_cases(std::begin(cases), std::end(cases));
}

// Letters match in either case, and the word may stop at "inf" or run to "infinity" but not end
// between them: "infix" consumes "infi" and fails with "x" left. The parentheses after "nan" may
// be empty, but once opened they must be closed, with letters, digits and underscores between.
TEST(ScanFloat, InfinityAndNan) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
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
        {"nan(z{)", false, untouched_float, "{)"},  // '{' follows 'z'
        {"nan(x", false, untouched_float, ""},
    };
    check_float_cases(std::begin(cases), std::end(cases));
}

// Every build converts floats the same way, whether through from_chars or
// strtof: these hold each one to the correctly rounded result.
TEST(ScanFloat, RoundsCorrectlyAndSaturatesLikeStrtof) {
    // From 2^24 to 2^25 floats are 2 apart, so 16777217 lies midway between 16777216 and 16777218
    // and goes to the even significand, 16777216. With .000000001 added it must go up. A double
    // cannot hold that extra digit, so converting through double would restore the tie and give
    // 16777216.
    const FloatCase cases[] = {
        // Halfway cases round to even; anything past halfway rounds up.
        {"16777217", true, 16777216.0F, ""},
        {"16777219", true, 16777220.0F, ""},
        {"16777217.000000001", true, 16777218.0F, ""},
        {"3.4028235e38", true, max_float, ""},
        // Halfway between the largest float and 2^128: even is 2^128, infinite.
        {"340282356779733661637539395458142568448", true, inf, ""},
        {"340282356779733661637539395458142568447.999999999999999999999999", true, max_float, ""},
        {"3.5e38", true, inf, ""},
        {"-1e39", true, -inf, ""},
        {"1e-45", true, min_subnormal, ""},
        // 2^-150, half the smallest subnormal: the tie goes to zero.
        {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181"
         "060791015625e-46",
         true, 0.0F, ""},
        {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181"
         "060791015625001e-46",
         true, min_subnormal, ""},
        // 3 x 2^-150: halfway between one and two subnormal steps, two is even.
        {"2.10194769648722560638559437493487419692039291281477365763560242583468662402879090222995728254"
         "3182373046875e-45",
         true, 2 * min_subnormal, ""},
        // Halfway between the largest subnormal and the smallest normal.
        {"1.17549428075736429172788299103576651332285899275899042768296311842500306496517303855853242566"
         "80905818939208984375e-38",
         true, min_normal, ""},
        {"1e-50", true, 0.0F, ""},
        {"-1e-50", true, -0.0F, ""},
        {"1e99999999999999999999999", true, inf, ""},
        {"1e-99999999999999999999999", true, 0.0F, ""},
        {"0e999999999999", true, 0.0F, ""},
        {"0x1p99999999999999999999", true, inf, ""},
        {"0x1p-99999999999999999999", true, 0.0F, ""},
    };
    check_float_cases(std::begin(cases), std::end(cases));
}

// A hexadecimal significand is rounded by the reader itself: ties, the bits
// past the ones it gathers, subnormals and both ends of the range.
TEST(ScanFloat, HexadecimalRoundsCorrectly) {
    // Ties are worked in units of the last place. 0x1.000003p0 is 1.5 units of 2^-23 above 1 and
    // goes to 2 units, 0x1.000004p0. Subnormals have the fixed unit 2^-149: 0xffffffp-150 is
    // 8388607.5 units and goes to 8388608, the smallest normal. Rounding first to 24 bits and then
    // again to the subnormal unit could go wrong; 0x1.00000000000000000000000001p-150 would become
    // an exact half and drop to zero.
    const FloatCase cases[] = {
        {"0x1.000001p0", true, 1.0F, ""},
        {"0x1.000003p0", true, 0x1.000004p0F, ""},
        {"0x1.0000010000000000001p0", true, 0x1.000002p0F, ""},
        {"0x1.000000fffffffffffffffp0", true, 1.0F, ""},
        {"0x1.000001000001p0", true, 0x1.000002p0F, ""},
        {"0x1fffffe.8p0", true, 0x1fffffep0F, ""},
        {"0x0000.00001p20", true, 1.0F, ""},
        {"0x.00000000000000000000001p92", true, 1.0F, ""},
        {"0x1.00000100000001p0", true, 0x1.000002p0F, ""},
        {"0x1.000001000000001p0", true, 0x1.000002p0F, ""},
        {"0xf.fffff8p0", true, 16.0F, ""},
        {"0xf.fffff7ffffffffffffffffp0", true, 0xf.fffffp0F, ""},
        {"0x1.fffffefffffffffffffffffp127", true, max_float, ""},
        {"0x1.ffffffp127", true, inf, ""},
        {"-0x1p128", true, -inf, ""},
        {"0x1p-126", true, min_normal, ""},
        {"0xffffffp-150", true, min_normal, ""},
        {"0xfffffdp-150", true, 0x1.fffff8p-127F, ""},
        {"0x1.000001p-127", true, 0x1p-127F, ""},
        {"0x1.000002p-127", true, 0x1p-127F, ""},
        {"0x1.000006p-127", true, 0x1.000008p-127F, ""},
        {"0x1p-149", true, min_subnormal, ""},
        {"0x.8p-148", true, min_subnormal, ""},
        {"0x1.4p-149", true, min_subnormal, ""},
        {"0x1.8p-149", true, 2 * min_subnormal, ""},
        {"0x2.8p-149", true, 2 * min_subnormal, ""},
        {"0x3.8p-149", true, 4 * min_subnormal, ""},
        {"0x1p-150", true, 0.0F, ""},
        {"-0x1p-150", true, -0.0F, ""},
        {"0x1.000001p-150", true, min_subnormal, ""},
        {"0x1.00000000000000000000000001p-150", true, min_subnormal, ""},
        {"0x1.fffffffffp-151", true, 0.0F, ""},
    };
    check_float_cases(std::begin(cases), std::end(cases));
}

// Has no `matched` or `rest`, since these numerals must all match and be consumed to the end. The
// text is a std::string because it is assembled at run time.
struct LongCase {
    const char* name;
    std::string text;
    float value;
};

TEST(ScanFloat, NumeralsOfAnyLength) {
    // A million digits is far more than Input::buffer_size bytes, so the digits that decide a
    // result lie well beyond one buffer's length.
    const std::string zeros(1'000'000, '0');
    const std::string nines(1'000'000, '9');
    // Range can be judged only after the exponent is combined with the position of the digits. In
    // "0.", a million zeros, "15e1000001", the digits stand for 15 x 10^-1000002, and the exponent
    // brings that to 1.5. In the hexadecimal rows each digit moves the point by four bits: the
    // 1000001 digits after 0x1000001 are undone by p-4000004, leaving just over 16777217, which
    // rounds up to 16777218.
    const LongCase cases[] = {
        {"a million integer digits", "1" + zeros, inf},
        {"leading integer zeros", zeros + "2.5", 2.5F},
        {"leading fraction zeros", "0." + zeros + "1", 0.0F},
        {"exponent brings a tiny numeral back", "0." + zeros + "15e1000001", 1.5F},
        {"exponent brings a huge numeral back", "1" + zeros + "e-1000000", 1.0F},
        {"a far digit breaks a tie upwards", "16777217." + zeros + "1", 16777218.0F},
        {"far zeros keep a tie", "16777217." + zeros, 16777216.0F},
        {"a far digit lifts half the smallest subnormal",
         "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181"
         "060791015625" +
             zeros + "1e-46",
         min_subnormal},
        {"far nines stay below the largest float's midpoint",
         "340282356779733661637539395458142568447." + nines, max_float},
        {"a far digit lifts the largest float's midpoint",
         "340282356779733661637539395458142568448." + zeros + "1", inf},
        {"hex digits past the kept ones", "0x1000001" + zeros + "1p-4000004", 16777218.0F},
        {"hex digits past the kept ones, tie", "0x1000001" + zeros + "p-4000000", 16777216.0F},
        {"a far hex digit lifts half the smallest subnormal", "0x1." + zeros + "1p-150", min_subnormal},
    };
    for (const auto& c : cases) {
        // Traces the name, not the text, which would put a million digits into a failure message.
        SCOPED_TRACE(c.name);
        const auto got = scan_text(c.text, cropcost::scan_float, untouched_float);
        EXPECT_TRUE(got.matched);
        EXPECT_TRUE(same_float(got.value, c.value));
        EXPECT_EQ(got.rest, "");
    }
}

// Unlike the number directives, this one does not skip white space: a space or a line end is
// itself the result. A caller that wants the next visible character must call skip_space first.
TEST(ScanChar, TakesAnyOneByte) {
    for (const std::string& text :
         {std::string("a"), std::string(1, '\0'), std::string("\xff"), std::string(" "), std::string("\n")}) {
        // The added 'z' shows that exactly one byte is taken, even when that byte is NUL.
        const auto got = scan_text(text + "z", cropcost::scan_char, 'q');
        EXPECT_TRUE(got.matched);
        EXPECT_EQ(got.value, text[0]);
        EXPECT_EQ(got.rest, "z");
    }
    // The end of the input is the one way this read fails here, and the target keeps its earlier
    // value.
    const auto at_end = scan_text("", cropcost::scan_char, 'q');
    EXPECT_FALSE(at_end.matched);
    EXPECT_EQ(at_end.value, 'q');
}

TEST(SkipSpace, SkipsTheCLocaleSpacesOnly) {
    // The six C-locale spaces come first, then 0xA0, a no-break space in Latin-1, which must stop
    // the skipping. The escape ends before 'x' because that is not a hex digit, so the literal
    // needs no split.
    Input in(" \t\n\v\f\r\xa0x");
    cropcost::skip_space(in);
    EXPECT_EQ(rest_of(in), "\xa0x");
}

}  // namespace
