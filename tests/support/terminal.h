// Runs the built cropcost on a pseudo-terminal, as a person at a terminal
// meets it: the terminal in the mode a login shell leaves it (line editing,
// echo, Ctrl-C, Ctrl-Z, Ctrl-S), and the program started by a small stand-in
// shell as the foreground job of the terminal's session, so that the keys
// that signal and a hang-up reach it as they would. POSIX only.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace cropcost::testing_support {

struct TerminalOptions {
    const char* program = CROPCOST_PROGRAM;
    // The terminal's file left O_NONBLOCK, as another program can leave it.
    bool nonblocking = false;
    // The program starts with SIGHUP ignored, as under nohup.
    bool hang_up_ignored = false;
};

// A change in the job, as the shell's waitpid(WUNTRACED) saw it.
struct JobState {
    int status = 0;
    std::chrono::microseconds cpu{0};  // user and system time, once it has ended
};

// Keys as a keyboard sends them.
namespace keys {
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view erase = "\x7f";
inline constexpr std::string_view kill_line = "\x15";  // Ctrl-U
inline constexpr std::string_view ctrl_c = "\x03";
inline constexpr std::string_view ctrl_d = "\x04";
inline constexpr std::string_view ctrl_q = "\x11";
inline constexpr std::string_view ctrl_s = "\x13";
inline constexpr std::string_view ctrl_z = "\x1a";
}  // namespace keys

// What the terminal shows for `text` written to it: every LF as CR LF.
std::string on_screen(std::string_view text);

bool same_mode(const termios& a, const termios& b);

// Every wait has a deadline, so a fault fails the test instead of hanging it.
class Terminal {
public:
    using Deadline = std::chrono::milliseconds;
    static constexpr Deadline hang_detector{30'000};

    // A new terminal in a login shell's mode, nothing running on it yet.
    explicit Terminal(const TerminalOptions& options = {});
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    ~Terminal();

    // Types `text` at the keyboard, reading the screen meanwhile.
    void type(std::string_view text, Deadline deadline = hang_detector);
    // Starts the program as the terminal's foreground job.
    void start(Deadline deadline = hang_detector);
    // Reads the screen until it ends with `text`; false if the deadline
    // passes first.
    bool wait_for_screen_to_end_with(std::string_view text, Deadline deadline = hang_detector);
    // The job's next stop or end; the screen is read meanwhile unless
    // `watch_screen` is false. Empty if the deadline passes first.
    std::optional<JobState> wait_for_job(Deadline deadline = hang_detector, bool watch_screen = true);
    // As a shell's `fg`: gives the terminal back to the stopped job and
    // continues it.
    void continue_in_foreground();
    // Closes the terminal's master side, as a closed terminal window does.
    void hang_up();
    // After the job has ended: reads the screen until nobody has the
    // terminal open any more; false if the deadline passes first.
    bool read_to_the_end(Deadline deadline = hang_detector);

    const std::string& screen() const { return screen_; }
    termios mode() const;

private:
    // Reads what the screen shows within `timeout_ms`; false once no one
    // has the terminal open.
    bool read_screen(int timeout_ms);

    TerminalOptions options_;
    int master_ = -1;
    int terminal_ = -1;  // the terminal itself, handed to the shell
    int shell_events_ = -1;
    int shell_commands_ = -1;
    pid_t shell_ = -1;
    pid_t job_ = -1;
    bool job_ended_ = false;
    std::string screen_;
};

}  // namespace cropcost::testing_support
