// The input buffer over real descriptors: reads that cross its refills, an
// end of input that stays ended, and output flushed before a read can wait.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "io/input.h"
#include "io/output.h"
#include "read/scan.h"
#include "scan_support.h"
#include "string_sink.h"
#include "test_descriptors.h"

namespace {

using cropcost::Input;
using cropcost::testing_support::rest_of;

// A file whose numerals straddle the 64 KiB read boundary.
class BufferBoundary : public testing::Test {
protected:
    void SetUp() override {
        file_ = cropcost::testing_support::temporary_file();
        ASSERT_NE(file_, nullptr);
    }
    void TearDown() override { std::fclose(file_); }

    int with_text(const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fflush(file_);
        std::rewind(file_);
        return cropcost::testing_support::descriptor_of(file_);
    }

    std::FILE* file_ = nullptr;
};

TEST_F(BufferBoundary, NumeralsAcrossReadsScanAsOne) {
    const std::string padding(Input::buffer_size - 3, ' ');
    Input in(with_text(padding + "123456 -0x1.8p1 7.25e1 x"));
    std::int32_t size = 0;
    float value = 0;
    ASSERT_TRUE(cropcost::scan_int(in, size));
    EXPECT_EQ(size, 123456);
    ASSERT_TRUE(cropcost::scan_float(in, value));
    EXPECT_EQ(value, -3.0F);
    ASSERT_TRUE(cropcost::scan_float(in, value));
    EXPECT_EQ(value, 72.5F);
    EXPECT_EQ(rest_of(in), " x");
}

TEST_F(BufferBoundary, EndOfInputIsSticky) {
    Input in(with_text("7"));
    EXPECT_EQ(in.peek(), '7');
    in.advance();
    EXPECT_EQ(in.peek(), Input::end_of_input);
    // More bytes appear after the end was seen; they are never read.
    std::fputs("8", file_);
    std::fflush(file_);
    EXPECT_EQ(in.peek(), Input::end_of_input);
}

TEST(Tie, PendingOutputIsWrittenBeforeTheInputIsRead) {
    const auto pipe = cropcost::testing_support::make_pipe();
    cropcost::testing_support::write_bytes(pipe.write, "56");
    cropcost::testing_support::close_descriptor(pipe.write);

    std::string screen;
    cropcost::Output out(cropcost::testing_support::into(screen));
    Input in(pipe.read);
    in.tie(&out);
    out.write("prompt\n");
    EXPECT_EQ(screen, "");
    EXPECT_EQ(in.peek(), '5');
    EXPECT_EQ(screen, "prompt\n");
    // A byte already buffered needs no read, so it forces no flush.
    out.write("more");
    in.advance();
    EXPECT_EQ(in.peek(), '6');
    EXPECT_EQ(screen, "prompt\n");
    in.advance();
    EXPECT_EQ(in.peek(), Input::end_of_input);
    EXPECT_EQ(screen, "prompt\nmore");
    cropcost::testing_support::close_descriptor(pipe.read);
}

}  // namespace
