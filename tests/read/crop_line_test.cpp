// The crop loop's fast path against the exact reader: on the same bytes it
// must read the same size and kind and leave the same bytes unread, or read
// nothing and leave the line to the exact reader. And the crop loop, which
// takes such lines in runs, must read nothing past the bytes buffered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogue.h"
#include "dialogue_generator.h"
#include "dialogue_support.h"
#include "io/input.h"
#include "io/output.h"
#include "read/crop_line.h"
#include "read/scan.h"
#include "scan_support.h"
#include "string_sink.h"
#include "test_descriptors.h"

namespace {

using cropcost::Input;
using cropcost::testing_support::rest_of;
using cropcost::testing_support::run_in_memory;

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

    std::FILE* const file = cropcost::testing_support::temporary_file();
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

// Hands the reader a text in pieces of chosen lengths, then ends the input.
// Behind each piece it leaves in the buffer what an earlier fill could have:
// the text that follows the piece, every digit and kind changed. A crop line
// read from there has the shape of the real one and another value, so a run
// that reads past the bytes handed over prints another cost.
class PieceByPiece {
public:
    PieceByPiece(std::string_view text, std::vector<std::size_t> lengths)
        : text_(text), lengths_(std::move(lengths)) {}

    cropcost::InputSource source() { return {&PieceByPiece::read, this}; }

private:
    static char changed(char byte) {
        if (byte >= '0' && byte <= '9') {
            return static_cast<char>('0' + (byte - '0' + 5) % 10);
        }
        return byte == 'a' ? 'b' : byte == 'b' ? 'a' : byte;
    }

    static std::size_t read(void* context, char* buffer, std::size_t size) {
        auto& self = *static_cast<PieceByPiece*>(context);
        if (self.piece_ == self.lengths_.size()) {
            return 0;
        }
        const std::size_t length = self.lengths_[self.piece_++];
        const std::string_view ahead = self.text_.substr(self.offset_, size);
        std::copy_n(ahead.begin(), length, buffer);
        std::transform(ahead.begin() + static_cast<std::ptrdiff_t>(length), ahead.end(), buffer + length,
                       changed);
        self.offset_ += length;
        return length;
    }

    std::string_view text_;
    std::vector<std::size_t> lengths_;
    std::size_t piece_ = 0;
    std::size_t offset_ = 0;
};

constexpr std::size_t count_width = 7;  // zero-padded, so that the header's length is known ahead

// A dialogue of `lines` plain crop lines of `line_length` bytes (4 to 7, the
// newline included), `padding` spaces ahead of its count.
std::string plain_dialogue(std::size_t padding, std::size_t count, std::size_t lines,
                           std::size_t line_length) {
    char header[32];
    std::snprintf(header, sizeof header, "%0*zu 0 0", static_cast<int>(count_width), count);
    std::string text = std::string(padding, ' ') + header;
    for (std::size_t i = 0; i < lines; ++i) {
        text += '\n';
        for (std::size_t digit = 3; digit < line_length; ++digit) {
            text += static_cast<char>('0' + (i * 7 + digit * 3) % 10);
        }
        text += i % 2 == 0 ? " a" : " b";
    }
    return text;
}

// A run of the crop loop reads an 8-byte window per crop and trusts the
// buffered bytes for as many crops as its bound allows. Here the reads end
// at every byte of a plain line of every length: a full buffer (the spaces
// ahead of the count fill most of it), then a short read of twelve lines,
// for which the exact reader refills the buffer in the middle of a line;
// then the input ends, or three lines more come. The count stops the crops
// one line before, at, one after or far past the last kind of the short
// read. Both reads end at the same byte of a line, so the full buffer's
// first run also ends at every distance from its end, exactly at it included.
TEST(CropRuns, ReadNothingPastTheBytesHandedOver) {
    constexpr std::size_t full = Input::buffer_size;
    constexpr std::size_t header = count_width + 4;
    constexpr std::size_t lines_in_full = 40;
    constexpr std::size_t lines_in_short = 12;
    constexpr std::size_t lines_left_behind = 40;  // what the changed bytes are made of
    for (std::size_t line_length = 4; line_length <= 7; ++line_length) {
        for (std::size_t cut = 0; cut < line_length; ++cut) {
            const std::size_t first_line = full - cut - lines_in_full * line_length;
            const std::size_t short_end = full + lines_in_short * line_length;
            const std::size_t kinds_handed = (short_end - first_line) / line_length;
            for (const std::size_t count :
                 {kinds_handed - 1, kinds_handed, kinds_handed + 1, kinds_handed + 20}) {
                const std::string text =
                    plain_dialogue(first_line - header, count, kinds_handed + lines_left_behind, line_length);
                for (const std::size_t more : {std::size_t{0}, 3 * line_length}) {
                    SCOPED_TRACE(testing::Message()
                                 << line_length << "-byte lines, reads end " << cut
                                 << " bytes into one, count " << count << ", then " << more << " bytes more");
                    std::vector<std::size_t> pieces{full, short_end - full};
                    if (more != 0) {
                        pieces.push_back(more);
                    }
                    PieceByPiece source(text, pieces);
                    Input in(source.source());
                    std::string screen;
                    cropcost::Output out(cropcost::testing_support::into(screen));
                    cropcost::run_dialogue(in, out);
                    out.flush();
                    ASSERT_EQ(screen, run_in_memory(std::string_view(text).substr(0, short_end + more)));
                }
            }
        }
    }
}

}  // namespace
