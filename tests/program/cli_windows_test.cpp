// The built program end to end, where Windows has conventions of its own:
// CRLF line ends written and read, Ctrl-Z as the end of the input, and a
// lost reader reported as a broken pipe on a text-mode standard error.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dialogue_support.h"
#include "program_runner.h"

namespace {

using cropcost::testing_support::crop_prompt;
using cropcost::testing_support::first_prompt;
using cropcost::testing_support::native_text;
using cropcost::testing_support::run_in_memory;
using cropcost::testing_support::run_program;
using cropcost::testing_support::Session;

// What is wrong with the line ends of `bytes`; empty when every line,
// the last one too, ends in CRLF and no CR or LF stands alone.
std::string line_end_problem(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == '\n' && (at == 0 || bytes[at - 1] != '\r')) {
            return "bare LF at byte " + std::to_string(at);
        }
        if (bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n')) {
            return "bare CR at byte " + std::to_string(at);
        }
    }
    if (!bytes.ends_with("\r\n")) {
        return "the last line has no line end";
    }
    return {};
}

std::string without_cr(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        if (c != '\r') {
            text += c;
        }
    }
    return text;
}

std::string crops_of(int count, std::string_view crop) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += crop;
    }
    return text;
}

TEST(ProgramOnWindows, EveryLineItWritesEndsInCrlf) {
    const std::string cases[] = {
        "",
        "0 1 2\n",
        "2 10 20\n3 a\n2 b\n",
        // Far more than the program's output buffer, so that line ends fall
        // on the edges of its writes.
        "5000 1 2\n" + crops_of(5000, "1 a\n"),
    };
    for (const auto& input : cases) {
        SCOPED_TRACE(input.substr(0, 20));
        const auto run = run_program(input);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(line_end_problem(run.out), "");
        // Nothing but the line ends differs from the text.
        EXPECT_TRUE(without_cr(run.out) == run_in_memory(input))
            << "sizes " << run.out.size() << " and " << run_in_memory(input).size();
    }
}

struct TextCase {
    const char* name;
    std::string raw;        // the bytes on the pipe
    std::string as_text;    // the text a Windows text stream makes of them
    std::string unstopped;  // for Ctrl-Z: the text if the program read past it
};

void expect_read_as_text(const TextCase* first, const TextCase* last) {
    for (const auto* c = first; c != last; ++c) {
        SCOPED_TRACE(c->name);
        const auto run = run_program(c->raw);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, native_text(run_in_memory(c->as_text)));
        if (!c->unstopped.empty()) {
            // Otherwise the case could not tell whether Ctrl-Z stopped the reading.
            ASSERT_NE(run_in_memory(c->unstopped), run_in_memory(c->as_text));
        }
    }
}

TEST(ProgramOnWindows, ReadsCrlfAsLf) {
    const TextCase cases[] = {
        {"CRLF line ends", "2 10 20\r\n3 a\r\n2 b\r\n", "2 10 20\n3 a\n2 b\n", ""},
        {"CRLF between size and kind", "2 10 20\r\n3\r\na\r\n2\r\n\r\nb\r\n", "2 10 20\n3\na\n2\n\nb\n", ""},
        {"CRLF right after the count", "1\r\n2 4\r\n10 a\r\n", "1\n2 4\n10 a\n", ""},
        {"CR at the very end", "2 0 0\r\n4 a\r\n5 b\r", "2 0 0\n4 a\n5 b\r", ""},
        {"CR without LF between items", "1 2 4\r10\ra", "1 2 4\r10\ra", ""},
        // Far more than the program's read buffer, so that some CRLF falls
        // across the edge of a read.
        {"many CRLF", "40000 1 2\r\n" + crops_of(40000, "3\r\nb\r\n"),
         "40000 1 2\n" + crops_of(40000, "3\nb\n"), ""},
    };
    expect_read_as_text(std::begin(cases), std::end(cases));
}

TEST(ProgramOnWindows, CtrlZEndsTheInput) {
    const TextCase cases[] = {
        // The second crop's read fails and reuses the first one's size and kind.
        {"after the first crop",
         "2 0 0\r\n4 a\r\n\x1a"
         "7 b\r\n",
         "2 0 0\n4 a\n", "2 0 0\n4 a\n7 b\n"},
        {"before the count",
         "\x1a"
         "2 10 20\r\n3 a\r\n2 b\r\n",
         "", "2 10 20\n3 a\n2 b\n"},
        // The kind's read fails; the crop keeps the kind before it.
        {"right after a size",
         "2 10 20\r\n3 b\r\n2\x1a"
         "a\r\n",
         "2 10 20\n3 b\n2", "2 10 20\n3 b\n2a\n"},
        {"inside a size",
         "1 0 0\r\n12\x1a"
         "34 a\r\n",
         "1 0 0\n12", "1 0 0\n1234 a\n"},
        {"inside a rain value",
         "1 1\x1a"
         "5 2\r\n10 a\r\n",
         "1 1", "1 15 2\n10 a\n"},
        {"second Ctrl-Z",
         "3 0 0\r\n4 a\r\n\x1a"
         "5 b\r\n\x1a"
         "6 a\r\n",
         "3 0 0\n4 a\n", "3 0 0\n4 a\n5 b\n6 a\n"},
        // Megabytes follow, more than the pipe holds: the program must not
        // read on, and must not wait for anybody to take them either.
        {"before megabytes", "3 0 0\r\n4 a\r\n\x1a" + crops_of(400'000, "7 b\r\n"), "3 0 0\n4 a\n",
         "3 0 0\n4 a\n" + crops_of(400'000, "7 b\n")},
    };
    expect_read_as_text(std::begin(cases), std::end(cases));
}

TEST(ProgramOnWindows, CtrlZEndsTheInputWhileThePipeStaysOpen) {
    // As when typed at a console: the writer goes on, yet the input has ended.
    Session session;
    EXPECT_EQ(session.read_line(), native_text(first_prompt));
    session.send("2 0 0\r\n");
    EXPECT_EQ(session.read_line(), native_text(crop_prompt(1)));
    session.send("4 a\r\n\x1a");
    EXPECT_EQ(session.read_line(), native_text(crop_prompt(2)));
    const std::string transcript = run_in_memory("2 0 0\n4 a\n");
    const std::string cost_line = transcript.substr(transcript.rfind("cost="));
    EXPECT_EQ(session.read_line(), native_text(cost_line));
    session.send("7 b\r\n");
    session.close_input();
    const auto finished = session.wait();
    EXPECT_EQ(finished.exit_code, 0);
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, "");
}

TEST(ProgramOnWindows, CrlfSplitAcrossWritesIsOneLineEnd) {
    // The CR ends one read; only the next one shows whether an LF follows.
    // A CR alone is white space too: the only separator of two numbers here,
    // it must not be lost while held back.
    for (const char* after_cr : {"\n4\r\n10 a\r\n", "4\r\n10 a\r\n"}) {
        SCOPED_TRACE(after_cr);
        Session session;
        EXPECT_EQ(session.read_line(), native_text(first_prompt));
        session.send("1 2\r");
        // Time for the program to read the CR on its own before the rest
        // arrives; it writes nothing meanwhile, as the prepre rain is owed.
        EXPECT_EQ(session.read_line(std::chrono::seconds{1}), "");
        session.send(after_cr);
        session.close_input();
        const auto finished = session.wait();
        EXPECT_EQ(finished.exit_code, 0);
        const std::string expected = run_in_memory("1 2\n4\n10 a\n");
        EXPECT_EQ(finished.out, native_text(expected.substr(first_prompt.size())));
    }
}

TEST(ProgramOnWindows, LostReaderIsABrokenPipe) {
    // Two billion prompts are owed; the reader goes away after `lines_read`
    // of them, before the first one too. Wine's pipes, which these are, fail
    // the write that the reader leaves outright; a pipe that takes part of it
    // first is a pipe of the build machine, in lost_reader_on_a_host_pipe.cmake.
    for (const int lines_read : {0, 1, 2000}) {
        SCOPED_TRACE(lines_read);
        Session session;
        session.send("2000000000 0 0\r\n");
        session.close_input();
        for (int line = 0; line < lines_read; ++line) {
            ASSERT_EQ(session.read_line(), native_text(line == 0 ? first_prompt : crop_prompt(line)));
        }
        session.close_output();
        const auto finished = session.wait();
        EXPECT_FALSE(finished.timed_out);
        EXPECT_EQ(finished.exit_code, 1);
        // Standard error is a text stream of the C runtime: CRLF.
        EXPECT_EQ(finished.err, "cropcost: write error: Broken pipe\r\n");
    }
}

}  // namespace
