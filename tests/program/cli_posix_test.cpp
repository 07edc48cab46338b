// The built program end to end, where POSIX gives it more ways to fail: a
// full device, SIGPIPE at its default or ignored, and a standard input or
// output left non-blocking by another program.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "dialogue_support.h"
#include "program_runner.h"

namespace {

using cropcost::testing_support::BrokenPipe;
using cropcost::testing_support::first_prompt;
using cropcost::testing_support::run_program;
using cropcost::testing_support::Session;
using cropcost::testing_support::StandardInput;
using cropcost::testing_support::StandardOutput;

TEST(ProgramOnPosix, FullDeviceIsAWriteError) {
    const auto run = run_program("1 2 4\n10 a\n", {.out = StandardOutput::dev_full});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "cropcost: write error: No space left on device\n");
}

TEST(ProgramOnPosix, FullDeviceEndsTheRunWithoutWaitingForInput) {
    // Standard input stays open with nothing in it, as a terminal nobody
    // types at: the prompt is lost, so nobody will answer it, and the
    // program must report at once rather than wait.
    Session session({.out = StandardOutput::dev_full});
    const auto finished = session.wait(std::chrono::seconds{20});
    ASSERT_FALSE(finished.timed_out) << "it waited for input after its prompt was lost";
    EXPECT_EQ(finished.exit_code, 1);
    EXPECT_EQ(finished.err, "cropcost: write error: No space left on device\n");
}

TEST(ProgramOnPosix, DirectoryAsInputIsAReadError) {
#if defined(CROPCOST_PROGRAM_UNDER_NODE)
    // Node hands the WASI program a directory as a descriptor it may not read.
    const char* reason = "Bad file descriptor";
#else
    const char* reason = "Is a directory";
#endif
    const auto run = run_program("", {.in = StandardInput::directory});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, first_prompt + "cost=0\n");
    EXPECT_EQ(run.err, std::string("cropcost: read error: ") + reason + "\n");
}

TEST(ProgramOnPosix, LostReaderEndsItBySigpipeOrStatusOne) {
    for (const auto sigpipe : {BrokenPipe::default_action, BrokenPipe::ignored}) {
        Session session({.sigpipe = sigpipe});
        session.send("2000000000 0 0\n");
        session.close_input();
        EXPECT_EQ(session.read_line(), first_prompt);
        session.close_output();
        const auto finished = session.wait();
        ASSERT_FALSE(finished.timed_out);
#if defined(CROPCOST_PROGRAM_UNDER_NODE)
        // Node, which runs the WASI program, ignores SIGPIPE whatever it
        // inherits: the write fails with EPIPE either way.
        const bool killed_by_sigpipe = false;
#else
        const bool killed_by_sigpipe = sigpipe == BrokenPipe::default_action;
#endif
        if (killed_by_sigpipe) {
            EXPECT_EQ(finished.signal, SIGPIPE);
        } else {
            EXPECT_EQ(finished.exit_code, 1);
            EXPECT_EQ(finished.err, "cropcost: write error: Broken pipe\n");
        }
    }
}

TEST(ProgramOnPosix, NonBlockingOutputWaitsForASlowReader) {
    // 3000 prompts are far more than a pipe holds. With the pipe's file
    // non-blocking, a write into the full pipe fails with EAGAIN; the program
    // must wait for the reader and finish, not stop with an error.
    std::string input = "3000 0 0\n";
    for (int crop = 0; crop < 3000; ++crop) {
        input += "1 a\n";
    }
    Session session({.out = StandardOutput::nonblocking_pipe});
    session.send(input);
    session.close_input();
    // Nobody reads until the pipe is full, so the program meets EAGAIN.
    ASSERT_TRUE(session.wait_until_output_is_full());
    const auto finished = session.wait();
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(finished.exit_code, 0);
    const std::string expected = cropcost::testing_support::run_in_memory(input);
    EXPECT_TRUE(finished.out == expected)
        << "outputs differ; sizes " << finished.out.size() << " and " << expected.size();
}

TEST(ProgramOnPosix, NonBlockingInputIsWaitedForAndEnds) {
    // The first read finds the pipe empty and fails with EAGAIN; the program
    // must wait for the lines, and at the end of the input (a third crop is
    // asked for), a read of 0 bytes with errno still EAGAIN from before,
    // finish rather than wait again.
    const std::string input = "3 10 20\n3 a\n2 b\n";
    Session session({.in = StandardInput::nonblocking_pipe});
    EXPECT_EQ(session.read_line(), first_prompt);
    // Asleep after its prompt, it has met the empty pipe and waits in poll().
    ASSERT_TRUE(session.wait_until_asleep());
    session.send(input);
    session.close_input();
    const auto finished = session.wait();
    EXPECT_FALSE(finished.timed_out);
    EXPECT_EQ(finished.exit_code, 0);
    EXPECT_EQ(first_prompt + finished.out, cropcost::testing_support::run_in_memory(input));
}

}  // namespace
