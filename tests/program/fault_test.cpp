// The built program on hostile input: cut-off dialogues, bytes no prompt
// asks for, infinities, numbers beyond 32 bits and numerals of megabytes.
// Whatever it gets, it must answer with the whole transcript and status 0.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dialogue_support.h"
#include "program_runner.h"
#include "transcript_check.h"

namespace {

using cropcost::testing_support::count_read_from;
using cropcost::testing_support::crop_prompt;
using cropcost::testing_support::first_prompt;
using cropcost::testing_support::InputPieces;
using cropcost::testing_support::native_text;
using cropcost::testing_support::run_in_memory;
using cropcost::testing_support::run_program;
using cropcost::testing_support::RunCase;
using cropcost::testing_support::Session;
using cropcost::testing_support::transcript;
using cropcost::testing_support::transcript_problem;

constexpr long int32_max = 2147483647;
constexpr long int32_min = -2147483647 - 1;

TEST(Faults, EveryPrefixOfADialogueIsAWholeRun) {
    const std::string_view dialogues[] = {
        "3 10 20\n3 a\n2 b\n1 c\n",
        "12 7.7 0.3\n1 a 0 a\n",
        "2 0x1.8p1 -inf\r\n5.5 a\r\n7 b\r\n",
        "-3 nan(1) 1e-2\n4 b\n",
    };
    for (const auto dialogue : dialogues) {
        for (std::size_t length = 0; length <= dialogue.size(); ++length) {
            const auto prefix = dialogue.substr(0, length);
            SCOPED_TRACE(testing::Message() << '"' << prefix << '"');
            const auto run = run_program(prefix);
            EXPECT_EQ(run.exit_code, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(transcript_problem(run_in_memory(prefix), count_read_from(prefix)), "");
            EXPECT_EQ(run.out, native_text(run_in_memory(prefix)));
        }
    }
}

void expect_runs(const RunCase* first, const RunCase* last) {
    for (const auto* c = first; c != last; ++c) {
        SCOPED_TRACE(c->name);
        const auto run = run_program(c->input);
        EXPECT_EQ(run.out, native_text(transcript(c->crops, c->cost)));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(native_text(run_in_memory(c->input)), run.out);
    }
}

TEST(Faults, NulHighBytesAndLineEnds) {
    using namespace std::string_view_literals;
    const RunCase cases[] = {
        // A byte that is neither space nor the start of a number stops every
        // read that meets it; as a kind it is worth -1.
        // Read as the end of the input, the NUL would leave the kind at 'a'.
        {"NUL as the kind", std::string("2 0 0\n3 a\n3\0\n"sv), 2, 52},
        {"NUL before the count", std::string(1, '\0') + "2 10 20\n3 a\n2 b\n", 0, 0},
        {"NUL after the count", std::string("2\0 10 20\n3 a\n2 b\n"sv), 2, -8},
        {"high bytes as kinds", "2 10 20\n3 \xff\n2 \x80\n", 2, -22},
        {"UTF-8 letter as the kind", "1 2 4\n10 \xc3\xa1\n", 1, 58},
        {"no-break space before the count", std::string("\xa0") + "1 2 4\n10 a\n", 0, 0},
        {"high byte inside the rain", std::string("1 2\xff") + "4\n10 a\n", 1, -8},
        {"only high bytes", "\x80\x81\xfe\xff", 0, 0},
        // White space of any kind separates items, before a kind letter too.
        {"LF", "2 10 20\n3 a\n2 b\n", 2, 26},
        {"CRLF", "2 10 20\r\n3 a\r\n2 b\r\n", 2, 26},
        {"CR alone", "2 10 20\r3 a\r2 b\r", 2, 26},
        {"CRLF between size and kind", "2 10 20\r\n3\r\na\r\n2\r\n\r\nb\r\n", 2, 26},
        {"vertical tab and form feed", "2\v10\f20\v3\fa 2\vb", 2, 26},
    };
    expect_runs(std::begin(cases), std::end(cases));
}

TEST(Faults, InfinityAndNanAsRain) {
    const RunCase cases[] = {
        // total - average: an infinite average sends the net the other way.
        {"inf", "0 inf 0\n", 0, int32_min},
        {"-infinity", "0 -INFINITY 0\n", 0, int32_max},
        {"overflow to inf", "0 1e39 0\n", 0, int32_min},
        {"finite sum beyond float", "0 3.4e38 3.4e38\n", 0, int32_min},
        {"inf with crops", "2 inf 0\n3 a\n2 b\n", 2, int32_min},
        // NaN, directly or as inf + -inf, costs 0.
        {"opposite infinities", "0 inf -inf\n", 0, 0},
        {"nan", "1 nan 5\n10 a\n", 1, 0},
        {"-nan with chars", "0 -NaN(0x7f_A) 5\n", 0, 0},
        {"nan as prepre", "0 5 nan\n", 0, 0},
        // Cut short, they are no numbers: the rain read fails and stays 0.
        {"infin", "0 infin 4\n", 0, 0},
        {"nan(", "0 4 nan(\n", 0, -8},
    };
    expect_runs(std::begin(cases), std::end(cases));
}

TEST(Faults, SizesAndCountsBeyond32BitsSaturate) {
    const RunCase cases[] = {
        // Wrapped to 32 bits, these would be sizes 1 and 1.
        {"size 2^32 + 1", "1 0 0\n4294967297 a\n", 1, int32_max},
        {"size -(2^32 - 1)", "1 0 0\n-4294967295 a\n", 1, int32_min},
        {"size of 29 digits", "1 0 0\n99999999999999999999999999999 b\n", 1, int32_max},
        // Wrapped, these would ask for 1 crop and 0 crops.
        {"count -(2^32 - 1)", "-4294967295 0 0\n", 0, 0},
        {"count of 20 digits, negative", "-99999999999999999999 1 2\n", 0, -6},
    };
    expect_runs(std::begin(cases), std::end(cases));
}

TEST(Faults, LargeCountsAreNotWrapped) {
    // 2^32 + 2 wrapped would be 2 and 2^31 wrapped would be negative; both
    // saturate at 2^31 - 1 crops. Three prompts tell the difference; then the
    // reader goes away, as nobody waits for two billion.
    for (const char* count : {"4294967298", "2147483648", "99999999999999999999"}) {
        SCOPED_TRACE(count);
        Session session;
        session.send(std::string(count) + " 0 0\n");
        session.close_input();
        EXPECT_EQ(session.read_line(), native_text(first_prompt));
        for (long ordinal = 1; ordinal <= 3; ++ordinal) {
            EXPECT_EQ(session.read_line(), native_text(crop_prompt(ordinal)));
        }
        session.close_output();
        EXPECT_TRUE(cropcost::testing_support::stopped_for_lost_reader(session.wait()));
    }
}

// head, then `length` copies of `digit`, then tail, handed out a block at a
// time so the test never holds the whole input either.
InputPieces repeated_digit(std::string_view head, char digit, std::size_t length, std::string_view tail) {
    constexpr std::size_t block_size = std::size_t{64} * 1024;
    return [head, tail, left = length, stage = 0, block = std::string(block_size, digit)]() mutable {
        switch (stage) {
            case 0:
                stage = 1;
                return head;
            case 1:
                if (left > 0) {
                    const std::size_t piece = left < block.size() ? left : block.size();
                    left -= piece;
                    return std::string_view(block).substr(0, piece);
                }
                stage = 2;
                return tail;
            default:
                return std::string_view{};
        }
    };
}

TEST(Faults, FiftyMegabyteNumeralsInConstantMemory) {
    constexpr std::size_t length = std::size_t{50} << 20;
    const struct {
        const char* name;
        std::string_view head;
        char digit;
        std::string_view tail;
        long cost;  // crops: always 2
    } cases[] = {
        // Each reads as the 10 or 3 of "2 10 20\n3 a\n2 b\n", which costs 26.
        {"leading zeros of a rain value", "2 ", '0', "10 20\n3 a\n2 b\n", 26},
        {"nines that round to 10", "2 9.", '9', " 20\n3 a\n2 b\n", 26},
        {"leading zeros of a size", "2 10 20\n", '0', "3 a\n2 b\n", 26},
        // 1e-1 as pre: (20 + 0.1) / 2 off a total of 22.1.
        {"zeros of an exponent", "2 1e-", '0', "1 20\n3 a\n2 b\n", 41},
        {"size beyond 32 bits", "2 10 20\n3", '0', " a\n2 b\n", int32_max},
    };
    const long baseline_kib = run_program("2 10 20\n3 a\n2 b\n").max_rss_kib;
    ASSERT_GT(baseline_kib, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_program(repeated_digit(c.head, c.digit, length, c.tail));
        EXPECT_EQ(run.out, native_text(transcript(2, c.cost)));
        EXPECT_EQ(run.exit_code, 0);
        // Holding the numeral would take 50 MiB more than a short run; 8 MiB
        // is noise (under AddressSanitizer a run once took 4,128 KiB more).
        // Under qemu-user the figure is the emulator's, whose resident memory
        // holds the program's: it still shows a held numeral.
        EXPECT_LT(run.max_rss_kib, baseline_kib + 8192);
    }
}

}  // namespace
