// libFuzzer target: the whole dialogue in memory on arbitrary bytes. Whatever
// the bytes, the run must write exactly the transcript_check.h shape, and the
// same bytes read through a pipe must give the same output.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dialogue.h"
#include "dialogue_support.h"
#include "io/input.h"
#include "io/output.h"
#include "transcript_check.h"

namespace {

// More crops only repeat the loop: they slow the fuzzer down and reach no
// new code.
constexpr std::int32_t max_count = 5000;

// Pipe capacity is at least this, so writing the input before reading it
// cannot block.
constexpr std::size_t max_piped = 4096;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_dialogue: %s\n", what.c_str());
    std::abort();
}

// The descriptor reader, with its refills and the flushes of the output tied
// to it, which reading from memory never takes.
std::string run_through_pipe(std::string_view bytes) {
    int fds[2];
    if (pipe(fds) != 0) {
        fail("pipe failed");
    }
    if (!bytes.empty() && write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        fail("write to the pipe failed");
    }
    close(fds[1]);
    std::string screen;
    cropcost::Output out(cropcost::testing_support::into(screen));
    cropcost::Input in(fds[0]);
    in.tie(&out);
    cropcost::run_dialogue(in, out);
    out.flush();
    close(fds[0]);
    return screen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::int32_t count = cropcost::testing_support::count_read_from(bytes);
    if (count > max_count) {
        return -1;  // keep it out of the corpus
    }
    const std::string screen = cropcost::testing_support::run_in_memory(bytes);
    const std::string problem = cropcost::testing_support::transcript_problem(screen, count);
    if (!problem.empty()) {
        fail(problem);
    }
    if (size <= max_piped && run_through_pipe(bytes) != screen) {
        fail("the same bytes through a pipe give a different output");
    }
    return 0;
}
