// Runs the built cropcost as a separate process, the way a shell would. One
// interface, with a POSIX and a Windows side.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cropcost::testing_support {

struct Finished {
    std::string out;  // the bytes as written: CRLF line ends on Windows
    std::string err;
    int exit_code = -1;  // when it exited
    int signal = 0;      // when a signal ended it (POSIX only)
    bool timed_out = false;
    long max_rss_kib = 0;  // the program's peak resident set (working set on Windows)
};

enum class StandardInput {
    pipe,
    nonblocking_pipe,  // POSIX only: a pipe whose file is O_NONBLOCK, as a terminal can be
    closed,            // no descriptor 0 at all: every read fails with EBADF
    directory,         // POSIX only: the root directory, which read() refuses with EISDIR
};
enum class StandardOutput {
    pipe,
    closed,
    dev_full,          // POSIX only: every write fails with ENOSPC
    nonblocking_pipe,  // POSIX only: a pipe whose file is O_NONBLOCK, as a terminal can be
};
enum class BrokenPipe { default_action, ignored };  // SIGPIPE's disposition; POSIX only

struct RunOptions {
    const char* program = CROPCOST_PROGRAM;
    StandardInput in = StandardInput::pipe;
    StandardOutput out = StandardOutput::pipe;
    BrokenPipe sigpipe = BrokenPipe::default_action;
    std::chrono::seconds deadline{60};  // a hang detector, not a timing check
    // POSIX only: NAME=VALUE strings added to the test's own environment.
    std::vector<std::string> environment{};
};

// The command line that starts `program`, the one both POSIX runners, over
// pipes and at a terminal, use.
std::vector<std::string> program_command(const char* program);

// The bytes a text stream of this system writes for `text`: the text itself
// on POSIX, every LF as CRLF on Windows.
std::string native_text(std::string_view text);

// Whether the program stopped as it should when the reader of its output
// went away: killed by SIGPIPE (its default) or, where that signal is
// ignored or does not exist, exit status 1 with the write error message.
bool stopped_for_lost_reader(const Finished& finished);

// Feeds `input` and closes it, collects both outputs, waits for the end.
Finished run_program(std::string_view input, const RunOptions& options = {});

// The same for input too large to hold: each call hands out the next piece,
// valid until the next call; an empty piece ends the input.
using InputPieces = std::function<std::string_view()>;
Finished run_program(const InputPieces& next_piece, const RunOptions& options = {});

// A conversation: read what the program wrote, then answer it.
class Session {
public:
    explicit Session(const RunOptions& options = {});
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    // The next line the program writes, line end included; what arrived so
    // far if the deadline passes first.
    std::string read_line(std::chrono::seconds deadline = std::chrono::seconds{30});
    void send(std::string_view text);
    void close_input();
    void close_output();
    // Waits until the program's output pipe is full and nobody has read it
    // (POSIX only); false if the deadline passes first.
    bool wait_until_output_is_full(std::chrono::seconds deadline = std::chrono::seconds{30});
    // Waits until the program sleeps in the kernel (Linux only, as /proc
    // shows it); false if the deadline passes first. Once it has written all
    // it writes before a read, that is the wait for its input.
    bool wait_until_asleep(std::chrono::seconds deadline = std::chrono::seconds{30});
    // Waits for the end; kills the program if it outlives the deadline.
    Finished wait(std::chrono::seconds deadline = std::chrono::seconds{60});

private:
    // The first whole line of what has arrived, taken out of it; empty when
    // no line is whole yet.
    std::string take_line();

    struct Process;  // the platform's handles
    std::unique_ptr<Process> process_;
    std::string pending_;
};

}  // namespace cropcost::testing_support
