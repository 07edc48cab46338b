// The built program with its system calls made to fail or fall short
// (support/fault_injector.cpp, loaded with LD_PRELOAD): interrupted and
// would-block calls and short transfers must change nothing, and a read or
// poll that fails must be reported, never a result made of part of the input
// passed off as a success. Linux only, on the build machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dialogue_generator.h"
#include "dialogue_support.h"
#include "program_runner.h"

namespace {

using cropcost::testing_support::run_in_memory;
using cropcost::testing_support::run_program;

// Enough crops that the output crosses the 64 KiB buffer several times and
// the input its own buffer's end; 1-byte transfers of it still run fast.
const std::string input = cropcost::testing_support::batch_input(3000, 25);

cropcost::testing_support::Finished run_with_faults(std::vector<std::string> faults) {
    faults.emplace_back("LD_PRELOAD=" CROPCOST_FAULT_INJECTOR);
    // A sanitized program wants its runtime loaded first; the interposer
    // passes every call on to it.
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    faults.emplace_back(std::string("ASAN_OPTIONS=") + (asan_options != nullptr ? asan_options : "") +
                        ":verify_asan_link_order=0");
    return run_program(input, {.deadline = std::chrono::seconds{30}, .environment = faults});
}

struct Harmless {
    const char* name;
    std::vector<std::string> faults;
};

TEST(ProgramUnderFaults, InterruptedWouldBlockAndShortCallsChangeNothing) {
    const Harmless cases[] = {
        {"interrupted reads", {"CROPCOST_FAULT_READ=eintr"}},
        {"would-block reads", {"CROPCOST_FAULT_READ=eagain"}},
        {"would-block reads, interrupted polls", {"CROPCOST_FAULT_READ=eagain", "CROPCOST_FAULT_POLL=eintr"}},
        {"1-byte reads", {"CROPCOST_FAULT_READ=short:1"}},
        // One byte short of the fast path's 8-byte window, and odd sizes
        // that end reads inside lines and numerals.
        {"7-byte reads", {"CROPCOST_FAULT_READ=short:7"}},
        {"4097-byte reads", {"CROPCOST_FAULT_READ=short:4097"}},
        {"interrupted writes", {"CROPCOST_FAULT_WRITE=eintr"}},
        {"would-block writes", {"CROPCOST_FAULT_WRITE=eagain"}},
        {"would-block writes, interrupted polls",
         {"CROPCOST_FAULT_WRITE=eagain", "CROPCOST_FAULT_POLL=eintr"}},
        {"1-byte writes", {"CROPCOST_FAULT_WRITE=short:1"}},
        {"writes one byte short of the buffer", {"CROPCOST_FAULT_WRITE=short:65535"}},
        {"4093-byte writes", {"CROPCOST_FAULT_WRITE=short:4093"}},
    };
    const std::string clean = run_in_memory(input);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_with_faults(c.faults);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_TRUE(run.out == clean)
            << "outputs differ; sizes " << run.out.size() << " and " << clean.size();
    }
}

struct Failing {
    const char* name;
    std::vector<std::string> faults;
    std::string out;  // what standard output must hold
    const char* err;
};

TEST(ProgramUnderFaults, FailedReadsAndPollsAreReported) {
    const std::string prompt = cropcost::testing_support::first_prompt;
    const std::size_t mid_line = input.find('\n', 100) + 3;  // inside a crop's size
    const Failing cases[] = {
        // The input ends where the read failed: the dialogue goes on as at
        // its end, every prompt and the cost written.
        {"a read error at once",
         {"CROPCOST_FAULT_READ=eio-after:0"},
         run_in_memory(""),
         "cropcost: read error: Input/output error\n"},
        {"a read error inside a line",
         {"CROPCOST_FAULT_READ=eio-after:" + std::to_string(mid_line)},
         run_in_memory(std::string_view(input).substr(0, mid_line)),
         "cropcost: read error: Input/output error\n"},
        // Waiting for input that is not there yet fails: nothing more can
        // be read. It must end, not retry for ever.
        {"a failed poll for input",
         {"CROPCOST_FAULT_READ=eagain", "CROPCOST_FAULT_POLL=fail"},
         run_in_memory(""),
         "cropcost: read error: Cannot allocate memory\n"},
        {"a failed poll for output",
         {"CROPCOST_FAULT_WRITE=eagain", "CROPCOST_FAULT_POLL=fail"},
         "",
         "cropcost: write error: Cannot allocate memory\n"},
        // Nothing is read once the output has failed, so the read failed
        // first; both are said, in that order.
        {"a read error, then a write error",
         {"CROPCOST_FAULT_READ=eio-after:0",
          "CROPCOST_FAULT_WRITE=enospc-after:" + std::to_string(prompt.size())},
         prompt,
         "cropcost: read error: Input/output error\ncropcost: write error: No space left on device\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_with_faults(c.faults);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_TRUE(run.out == c.out)
            << "outputs differ; sizes " << run.out.size() << " and " << c.out.size();
    }
}

}  // namespace
