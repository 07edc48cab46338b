// Runs the built cropcost as a separate process, the way a shell would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace cropcost::testing_support {

struct Finished {
    std::string out;
    std::string err;
    int exit_code = -1;  // when it exited
    int signal = 0;      // when a signal ended it
    bool timed_out = false;
    long max_rss_kib = 0;  // the program's peak resident set
};

enum class StandardOutput { pipe, dev_full, closed };
enum class BrokenPipe { default_action, ignored };

struct RunOptions {
    const char* program = CROPCOST_PROGRAM;
    StandardOutput out = StandardOutput::pipe;
    BrokenPipe sigpipe = BrokenPipe::default_action;
    std::chrono::seconds deadline{60};  // a hang detector, not a timing check
};

// Feeds `input` and closes it, collects both outputs, waits for the end.
Finished run_program(std::string_view input, const RunOptions& options = {});

// The same for input too large to hold: each call hands out the next piece,
// valid until the next call; an empty piece ends the input.
using InputPieces = std::function<std::string_view()>;
Finished run_program(const InputPieces& next_piece, const RunOptions& options = {});

// A conversation: read what the program wrote, then answer it.
class Session {
public:
    explicit Session(BrokenPipe sigpipe = BrokenPipe::default_action);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    // The next line the program writes, newline included; what arrived so
    // far if the deadline passes first.
    std::string read_line(std::chrono::seconds deadline = std::chrono::seconds{30});
    void send(std::string_view text);
    void close_input();
    void close_output();
    // Waits for the end; kills the program if it outlives the deadline.
    Finished wait(std::chrono::seconds deadline = std::chrono::seconds{60});

private:
    pid_t pid_ = -1;
    int to_program_ = -1;
    int from_program_ = -1;
    int errors_ = -1;
    std::string pending_;
};

}  // namespace cropcost::testing_support
