// The built program end to end, on any system: bytes on its real standard
// streams, prompts that arrive before the program waits, and output that
// cannot be written.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dialogue_support.h"
#include "program_runner.h"

namespace {

using cropcost::testing_support::crop_prompt;
using cropcost::testing_support::first_prompt;
using cropcost::testing_support::native_text;
using cropcost::testing_support::run_program;
using cropcost::testing_support::Session;
using cropcost::testing_support::StandardInput;
using cropcost::testing_support::StandardOutput;
using cropcost::testing_support::transcript;

TEST(Program, WritesTheDialogueByteForByte) {
    const struct {
        const char* input;
        long crops;
        long cost;
    } cases[] = {
        {"0 1 2\n", 0, -6},
        {"1 2 4\n10 a\n", 1, 72},
        {"2 10 20\n3 a\n2 b\n", 2, 26},
        {"2 7.7 0.3\n1 a\n0 a\n", 2, -1},
        {"2 0 0\n4 a\n", 2, 68},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto run = run_program(c.input);
        EXPECT_EQ(run.out, native_text(transcript(c.crops, c.cost)));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_code, 0);
    }
}

TEST(Program, LargeBatchMatchesTheDialogueRunInMemory) {
    // Enough input and output to cross many read and write buffers.
    std::mt19937 random(1);
    std::string input = "200000 3.25 -1.5\n";
    for (int i = 0; i < 200'000; ++i) {
        input += std::to_string(static_cast<int>(random() % 2001) - 1000);
        input += (random() % 4 == 0) ? "\n" : " ";
        input += "abc"[random() % 3];
        input += '\n';
    }
    const std::string expected = native_text(cropcost::testing_support::run_in_memory(input));

    const auto run = run_program(input);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.out == expected) << "outputs differ; sizes " << run.out.size() << " and "
                                     << expected.size();
}

TEST(Program, EachPromptArrivesBeforeTheProgramWaits) {
    // Over plain pipes nothing is line buffered: a prompt still sitting in a
    // buffer would leave both sides waiting, and read_line would time out.
    Session session;
    EXPECT_EQ(session.read_line(), native_text(first_prompt));
    session.send("2 10 ");
    session.send("20\n");
    EXPECT_EQ(session.read_line(), native_text(crop_prompt(1)));
    session.send("3 a\n");
    EXPECT_EQ(session.read_line(), native_text(crop_prompt(2)));
    session.send("2\n");
    session.send("b\n");
    EXPECT_EQ(session.read_line(), native_text("cost=26\n"));
    session.close_input();
    const auto finished = session.wait();
    EXPECT_EQ(finished.exit_code, 0);
    EXPECT_EQ(finished.out, "");
}

TEST(Program, WriteErrorIsReportedWithStatusOne) {
#if defined(CROPCOST_PROGRAM_UNDER_NODE)
    GTEST_SKIP() << "Node, which runs the WASI program, opens /dev/null in place of a closed standard output";
#endif
    const auto run = run_program("1 2 4\n10 a\n", {.out = StandardOutput::closed});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, native_text("cropcost: write error: Bad file descriptor\n"));
}

TEST(Program, ReadErrorIsReportedWithStatusOne) {
#if defined(CROPCOST_PROGRAM_UNDER_NODE)
    GTEST_SKIP() << "Node, which runs the WASI program, opens /dev/null in place of a closed standard input "
                    "(ProgramOnPosix.DirectoryAsInputIsAReadError gives it a read error)";
#endif
    // The dialogue goes on as at the end of the input: the count is 0.
    const auto run = run_program("", {.in = StandardInput::closed});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, native_text(first_prompt + "cost=0\n"));
    EXPECT_EQ(run.err, native_text("cropcost: read error: Bad file descriptor\n"));
}

TEST(Program, StopsWhenNobodyReadsTheOutput) {
    // Two billion prompts are owed, the input has ended, and the reader goes
    // away after the first line: the program must stop, not write on.
    Session session;
    session.send("2000000000 0 0\n");
    session.close_input();
    EXPECT_EQ(session.read_line(), native_text(first_prompt));
    session.close_output();
    const auto finished = session.wait();
    EXPECT_TRUE(cropcost::testing_support::stopped_for_lost_reader(finished))
        << "exit " << finished.exit_code << ", signal " << finished.signal << ", timed out "
        << finished.timed_out << ", stderr: " << finished.err;
}

}  // namespace
