// The Windows text-stream conventions, tested on every system: CRLF read as
// LF whatever blocks the bytes arrive in, Ctrl-Z as the end of the input, and
// LF written as CRLF.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/os/line_ends.h"

namespace {

using cropcost::os::CrlfDecoder;
using cropcost::os::encode_crlf;

// All the text a decoder makes of `raw` when the raw bytes arrive in blocks
// of `block` bytes, read into a buffer of `buffer_size`.
std::string decode_in_blocks(std::string_view raw, std::size_t block, std::size_t buffer_size = 4096) {
    CrlfDecoder decoder;
    std::string text;
    std::vector<char> buffer(buffer_size);
    std::size_t reads_after_end = 0;
    for (;;) {
        const std::size_t got =
            decoder.read(buffer.data(), buffer.size(), [&](char* where, std::size_t room) {
                const std::size_t take = std::min({block, room, raw.size()});
                raw.copy(where, take);
                raw.remove_prefix(take);
                return take;
            });
        if (got == 0) {
            // Once ended, it stays ended without asking for more.
            if (++reads_after_end == 2) {
                return text;
            }
            continue;
        }
        EXPECT_EQ(reads_after_end, 0U) << "text after the end";
        text.append(buffer.data(), got);
    }
}

TEST(CrlfDecoder, ReadsLikeAWindowsTextStreamWhateverTheBlocks) {
    const struct {
        const char* name;
        std::string raw;
        std::string text;
    } cases[] = {
        {"LF alone", "2 10 20\n3 a\n", "2 10 20\n3 a\n"},
        {"CRLF", "2 10 20\r\n3 a\r\n", "2 10 20\n3 a\n"},
        {"CR alone stays", "1\r2\r", "1\r2\r"},
        {"CR CR LF", "1\r\r\n2", "1\r\n2"},
        {"LF CR", "1\n\r2", "1\n\r2"},
        {"Ctrl-Z ends the input",
         "1 a\r\n\x1a"
         "2 b\r\n",
         "1 a\n"},
        {"Ctrl-Z first",
         "\x1a"
         "1 a",
         ""},
        {"CR before Ctrl-Z stays", "1\r\x1a\n", "1\r"},
        {"nothing", "", ""},
        {"NUL and high bytes pass", std::string("a\0\xff\r\n", 5), std::string("a\0\xff\n", 4)},
    };
    for (const auto& c : cases) {
        for (const std::size_t block : {1U, 2U, 3U, 7U, 4096U}) {
            SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << block);
            EXPECT_EQ(decode_in_blocks(c.raw, block), c.text);
        }
    }
}

TEST(CrlfDecoder, HeldCrFitsASmallBuffer) {
    // A CR held back goes in front of the next block: with a 2-byte buffer
    // there is room for it and one more byte.
    EXPECT_EQ(decode_in_blocks("a\r\nb\r\rc\r", 1, 2), "a\nb\r\rc\r");
    EXPECT_EQ(decode_in_blocks("\r\n\r\n\r\n", 5, 2), "\n\n\n");
}

TEST(EncodeCrlf, WritesEveryLfAsCrlfInBoundedPieces) {
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"", ""},
        {"cost=26\n", "cost=26\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"a\r\nb", "a\r\r\nb"},
        {"no line end", "no line end"},
    };
    for (const auto& c : cases) {
        for (const std::size_t scratch_size : {2U, 3U, 5U, 64U}) {
            SCOPED_TRACE(testing::Message() << '"' << c.text << "\", scratch " << scratch_size);
            std::vector<char> scratch(scratch_size);
            std::string written;
            const bool whole =
                encode_crlf(c.text, scratch.data(), scratch.size(), [&](std::string_view piece) {
                    EXPECT_LE(piece.size(), scratch_size);
                    EXPECT_FALSE(piece.empty());
                    written += piece;
                    return true;
                });
            EXPECT_TRUE(whole);
            EXPECT_EQ(written, c.written);
        }
    }
}

TEST(EncodeCrlf, StopsWhenAPieceCannotBeWritten) {
    char scratch[4];
    int pieces = 0;
    const bool whole = encode_crlf("1\n2\n3\n4\n", scratch, sizeof scratch, [&](std::string_view) {
        ++pieces;
        return false;
    });
    EXPECT_FALSE(whole);
    EXPECT_EQ(pieces, 1);
}

}  // namespace
