// The crop loop's fast path against the exact reader: on the same bytes it
// must read the same size and kind and leave the same bytes unread, or read
// nothing and leave the line to the exact reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "crop_line.h"
#include "dialogue.h"
#include "dialogue_generator.h"
#include "dialogue_support.h"
#include "input.h"
#include "output.h"
#include "scan.h"
#include "scan_support.h"
#include "string_sink.h"
#include "test_descriptors.h"

namespace {

using cropcost::Input;
using cropcost::testing_support::rest_of;

struct Read {
    bool taken;  // for the fast path: it read the line
    bool size_read;
    std::int32_t size;
    char kind;
    std::string rest;
};

// What the crop loop's "%d %c" leaves from `text`, targets starting at -7 'z'.
Read exact_read(std::string_view text) {
    Input in(text);
    Read read{true, false, -7, 'z', {}};
    read.size_read = cropcost::scan_int(in, read.size);
    if (read.size_read) {
        cropcost::skip_space(in);
        cropcost::scan_char(in, read.kind);
    }
    read.rest = rest_of(in);
    return read;
}

Read fast_read(std::string_view text) {
    Input in(text);
    Read read{false, true, -7, 'z', {}};
    read.taken = cropcost::scan_plain_crop_line(in, read.size, read.kind);
    read.rest = rest_of(in);
    return read;
}

// The fast path either agrees with the exact reader or leaves everything
// untouched. Returns whether it took the line.
bool agrees(std::string_view text) {
    const Read fast = fast_read(text);
    if (!fast.taken) {
        EXPECT_EQ(fast.size, -7);
        EXPECT_EQ(fast.kind, 'z');
        EXPECT_EQ(fast.rest, text) << "a fallback must consume nothing";
        return false;
    }
    const Read exact = exact_read(text);
    EXPECT_TRUE(exact.size_read);
    EXPECT_EQ(fast.size, exact.size);
    EXPECT_EQ(fast.kind, exact.kind);
    EXPECT_EQ(fast.rest, exact.rest);
    return true;
}

// Eight bytes are checked at once, so the plain lines below carry the next
// line's start after them.
constexpr std::string_view next_line = "12 b\n";

TEST(PlainCropLine, TakesThePlainShapes) {
    const std::string_view lines[] = {
        "\n0 a\n", "\n7 b\n", "\n42 c\n",   "\n482 a\n",  "\n9999 b\n", "\n0070 a\n", "\n5 A\n",
        "\n5 !\n", "\n5 ~\n", "\n5 \x7f\n", "\n5 \x80\n", "\n5 \xff\n", "\n1 9\n",
    };
    for (const std::string_view line : lines) {
        const std::string text = std::string(line) + std::string(next_line);
        SCOPED_TRACE(testing::Message() << testing::PrintToString(text));
        EXPECT_TRUE(agrees(text));
    }
}

TEST(PlainCropLine, LeavesEveryOtherShapeToTheExactReader) {
    const struct {
        const char* name;
        std::string_view text;
    } cases[] = {
        {"no line end before", "482 a\n12 b\n"},
        {"a CR before", "\r482 a\n12 b\n"},
        {"a high byte before, carrying into a '/'", "\xb0/ a\n12 b\n"},
        {"a high byte before, carrying into a '9'", "\xff\x39 a\n12 b\n"},
        {"two line ends before", "\n\n482 a\n12 b\n"},
        {"a space before", "\n 482 a\n12 b\n"},
        {"minus sign", "\n-48 a\n12 b\n"},
        {"plus sign", "\n+48 a\n12 b\n"},
        {"no digits", "\n a\n12 b\n"},
        {"five digits", "\n12345 a\n12 b\n"},
        {"seven digits", "\n1234567 a\n"},
        {"digits to the window's end", "\n12345678"},
        {"two spaces", "\n48  a\n12 b\n"},
        {"a tab", "\n48\ta\n12 b\n"},
        {"kind right after the size", "\n48a\n12 b\n"},
        {"kind on the next line", "\n48 \na\n12 b\n"},
        {"kind a space", "\n48   \n12 b\n"},
        {"kind a tab", "\n48 \t\n12 b\n"},
        {"kind NUL", std::string_view("\n48 \0\n12 b\n", 11)},
        {"kind a control byte", "\n48 \x01\n12 b\n"},
        {"more after the kind", "\n48 ab\n12 b\n"},
        {"a high kind carrying into a space", "\n48 \xff \n12 b\n"},
        {"a high kind carrying into a tab", "\n48 \xa1\t12 b\n"},
        {"CR line end", "\n48 a\r\n12 b\n"},
        {"a decimal point", "\n4.8 a\n12 b\n"},
        {"short window, plain line", "\n48 a\n"},
        {"short window, seven bytes", "\n482 a\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(agrees(c.text));
    }
}

// Lines drawn from pieces of the plain shape and its near misses, so that
// each byte of the window is sometimes what the fast path wants and
// sometimes not. minstd_rand and plain modulo give the same draws everywhere.
TEST(PlainCropLine, AgreesWithTheExactReaderOnGeneratedLines) {
    std::minstd_rand engine(2026);
    const auto pick = [&engine](auto const& choices) { return choices[engine() % std::size(choices)]; };
    const std::string_view befores[] = {"\n", "\n", "\n", "", " ", "\r", "\n\n", "\n ", "\t"};
    const std::string_view signs[] = {"", "", "", "-", "+"};
    const std::string_view separators[] = {" ", " ", " ", "", "  ", "\t", "\n", " \n", "\v"};
    const char kinds[] = {'a',  'b',  'c',  'A',    '!',    '~',    '0',   ' ',
                          '\n', '\t', '\0', '\x1f', '\x7f', '\x80', '\xff'};
    const std::string_view afters[] = {"\n", "\n", "\n", "", "\r\n", " ", "x", "\n\n", "7"};
    int taken = 0;
    constexpr int lines = 200'000;
    for (int i = 0; i < lines; ++i) {
        std::string text(pick(befores));
        text += pick(signs);
        const auto digits = engine() % 7;  // 0 to 6
        for (unsigned d = 0; d < digits; ++d) {
            text += static_cast<char>('0' + engine() % 10);
        }
        text += pick(separators);
        text += pick(kinds);
        text += pick(afters);
        text += next_line.substr(0, engine() % (next_line.size() + 1));  // windows long and short
        SCOPED_TRACE(testing::Message() << testing::PrintToString(text));
        taken += agrees(text) ? 1 : 0;
        if (testing::Test::HasFailure()) {
            return;
        }
    }
    // Both sides of the branch were tried many times.
    EXPECT_GT(taken, lines / 200);
    EXPECT_LT(taken, lines / 2);
}

// A file whose crop lines straddle the 64 KiB read boundary at every offset:
// the fast path sees a short window there and the exact reader reads across.
class CropLinesAcrossRefills : public testing::TestWithParam<int> {};

TEST_P(CropLinesAcrossRefills, SameTranscriptAsInMemory) {
    std::string input = cropcost::testing_support::batch_input(12'000, 3);
    input.insert(0, static_cast<std::size_t>(GetParam()), ' ');  // moves every line past the edge
    ASSERT_GT(input.size(), Input::buffer_size + 16);

    std::FILE* const file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(input.data(), 1, input.size(), file), input.size());
    ASSERT_EQ(std::fflush(file), 0);
    std::rewind(file);
    std::string from_file;
    {
        Input in(cropcost::testing_support::descriptor_of(file));
        cropcost::Output out(cropcost::testing_support::into(from_file));
        cropcost::run_dialogue(in, out);
        out.flush();
    }
    std::fclose(file);
    EXPECT_EQ(from_file, cropcost::testing_support::run_in_memory(input));
}

// A batch line is four to six bytes: eight offsets move one across every
// position of the edge.
INSTANTIATE_TEST_SUITE_P(EveryOffset, CropLinesAcrossRefills, testing::Range(0, 8));

}  // namespace
